// The shop over the map, played by the game module with the host's input
// script as a person plays it: a fast burst of clicks buys, opens or closes
// only what the player has seen. A click that goes on from the one that
// opened an item's pop-up does nothing there (the pop-up's Buy or Back has
// come up under the pointer), and one that goes on from the click that
// closed a pop-up (its Buy or its Back, each over a tile) opens no tile.
#include <gtest/gtest.h>

#include <string>

#include "played_level.h"

using namespace hog_game;

namespace {

constexpr At kMapShop{112, 48};    // GUIMapShopButton at (-400, -336)
constexpr At kPostcard{242, 474};  // itemButton4 at (-270, 90): the postcard, 20 coins
constexpr At kBuy{422, 524};       // shopItemBuyButton at (-90, 140), over itemButton5: the teacup, 30 coins
constexpr At kBack{602, 524};      // shopItemCloseButton at (90, 140), over itemButton6: the pocket watch, 120
// Between the tiles of the top row: the shop's brown panel, or the item
// pop-up's blue while one is open.
constexpr At kPopUpPanel{512, 230};

struct ShopClicks : PlayedLevel {};

TEST_F(ShopClicks, AFastBurstOfClicksBuysOpensOrClosesOnlyWhatWasSeen) {
  const struct {
    const char* name;
    At opening;  // the tile tapped first, alone, to open its pop-up; none at x 0
    At burst;
    int clicks;
    const char* souvenirs;
    const char* currency;
    bool popUpLeft;
  } cases[] = {
      // The first buys the postcard and closes its pop-up; the others fall
      // on the teacup's tile.
      {"a triple click on Buy", kPostcard, kBuy, 3, "postcard;", "180", false},
      // The first closes the postcard's pop-up; the second falls on the
      // pocket watch's tile.
      {"a double click on Back", kPostcard, kBack, 2, "absent", "200", false},
      // The first opens the pocket watch's pop-up, whose Back comes up
      // under the second.
      {"a double click on a tile where Back comes up", {0, 0}, kBack, 2, "absent", "200", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SavedGameAt("map", {"maplev = \"library\",", "currency = \"200\","});
    PlayScript s;
    s.Wait(1500).Tap(kMenuContinue).Settle(1500).Tap(kMapShop).Settle(800);
    if (c.opening.x != 0) s.Tap(c.opening).Settle(800);
    s.Line("pointer-move " + PlayScript::Xy(c.burst)).Frames(2);
    // Clicks a frame apart each, press and release: as fast as the game
    // reads its buttons.
    for (int click = 0; click < c.clicks; ++click)
      for (const char* event : {"pointer-down", "pointer-up"}) {
        s.text += std::to_string(s.frame) + " " + event + " 1 " + PlayScript::Xy(c.burst) + "\n";
        s.frame += 1;
      }
    s.Settle(1000).Snapshot("after");
    Play(s.Close());

    EXPECT_EQ(UserValue("souvenir"), c.souvenirs) << Work("user0.txt");
    EXPECT_EQ(UserValue("currency"), c.currency) << Work("user0.txt");
    const uint32_t panel = Rgb(Shot("after"), kPopUpPanel);
    const bool blue = (panel & 0xff) > (panel >> 16);
    EXPECT_EQ(blue, c.popUpLeft) << std::hex << panel;
    EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
  }
}

}  // namespace
