// The path a person takes through the whole game, shared by the headless run
// and the one on a real X11 window: the canvas pixels of the buttons pressed
// (the canvas centre is 512, 384), the attic's items and the colours read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/settings_entry.h"

namespace whole_game {

// Canvas pixels of the layouts' buttons (the canvas centre is 512, 384).
struct At {
  int x, y;
};
constexpr At kCasual{312, 314};          // NewPlayerCasual at (-200, -70): the tutorial
constexpr At kChallenge{312, 364};       // NewPlayerChallenge at (-200, -20): no tutorial
constexpr At kMan{312, 444};             // NewPlayerMale at (-200, 60)
constexpr At kWoman{312, 494};           // NewPlayerFemale at (-200, 110)
constexpr At kNewPlayerOk{512, 584};     // NewPlayerOKButton, alone for the first player, at (0, 200)
constexpr At kConversation{812, 684};    // the attic's opening lines
constexpr At kChest{412, 494};           // SUB1, the attic's close-up
constexpr At kOutsideCloseUp{30, 380};
constexpr At kRoundScoreContinue{622, 534};
constexpr At kMapContinue{912, 720};     // GUIMapContinueButton at (400, 336)
constexpr At kFirstVisitContinue{422, 564};
constexpr At kHudMenu{976, 48};          // gameGuiMenuButton at (464, -336)
constexpr At kPauseShop{332, 564};       // PauseShopButton at (-180, 180)
constexpr At kPauseAwards{512, 564};     // PauseAchievementsButton at (0, 180)
constexpr At kPauseBack{512, 304};       // PauseResumeButton at (0, -80)
constexpr At kPauseQuit{512, 464};       // PauseQuitButton at (0, 80)
constexpr At kShopFirstItem{242, 274};   // itemButton0 at (-270, -110): the hint pack
constexpr At kShopBuy{422, 524};         // shopItemBuyButton at (-90, 140)
constexpr At kShopBack{512, 624};
constexpr At kAwardsOk{512, 574};        // AchievementsScreenDoneButton at (0, 190)
constexpr At kMenuContinue{512, 264};    // MainMenuContinueButton at (0, -120)
constexpr At kMenuQuit{512, 544};        // MainMenuQuitButton at (0, 160)
constexpr At kMenuChoosePlayer{512, 334};  // MainMenuChoosePlayerButton at (0, -50)
constexpr At kSlot0{512, 244};           // PlayerSlotButton0 at (0, -140)
constexpr At kSlot1{512, 314};           // PlayerSlotButton1 at (0, -70)
constexpr At kSlot2{512, 384};           // PlayerSlotButton2 at (0, 0)
constexpr At kChoosePlayerOk{332, 504};  // ChoosePlayerOKButton at (-180, 120)
constexpr At kChoosePlayerDelete{512, 504};  // ChoosePlayerDeleteButton at (0, 120)
constexpr At kChoosePlayerBack{512, 584};    // ChoosePlayerBackButton at (0, 200)
constexpr At kConfirmYes{422, 454};      // ConfirmBoxYesButton at (-90, 70)
constexpr At kEndContinue{512, 454};     // endScreenGUIContinueButton at (0, 70)

// The attic's findable items on the main picture (a pixel of each that is
// opaque) and in its close-up; the pick list takes them in a random order, so
// every round taps them all.
inline const std::vector<At> kAtticItems = {{312, 184}, {572, 584}, {92, 264},  {452, 344}, {662, 174},
                                     {732, 444}, {262, 564}, {432, 174}, {212, 384}, {950, 328},
                                     {772, 584}};
// The pearl is tapped right of its middle: there a tap that comes once the
// chest has gone (nothing left in it) meets nothing in the attic.
inline const std::vector<At> kCloseUpItems = {{392, 404}, {676, 354}, {692, 494}};

// Colours the snapshots are read for.
constexpr At kNameFieldEdge{352, 234};   // NewPlayerField at (0, -150), 320 x 48, its left edge
constexpr uint32_t kFieldGold = 0xc8b070;
constexpr At kShopIcon{212, 249};
constexpr uint32_t kHintPackIcon = 0x3a6ea5;
constexpr At kBoughtHint{794, 48};       // the ring of the bought-hint button at (300, -336)
constexpr uint32_t kBoughtHintShown = 0x7a3aa0;
constexpr At kHawkEyeIcon{324, 314};     // achievement1 at (-160, -70)
constexpr uint32_t kHawkEye = 0x2a9d8f;
// The main menu's buttons are green, their panel almost black; a pixel of
// its Quit button left of its text.
constexpr uint32_t kMenuButton = 0x214929;
constexpr At kMenuButtonSample{380, 544};

// The value of an entry of a user file (keys stand in lower case), or "absent".
inline std::string UserValue(const std::string& user, const std::string& key) {
  return vkt_test::SettingsEntry(user, key).value_or("absent");
}

// Two 0xRRGGBB colours within a few steps of each other in every channel.
inline bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > 12 || d < -12) return false;
  }
  return true;
}

}  // namespace whole_game
