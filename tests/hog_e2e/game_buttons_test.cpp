// The game folder's ways into the shop and the collection screens, in the real
// host with the probe module: the level HUD's menu button opens the pause
// menu, whose buttons open the shop, the achievements and the lost-and-found
// collection; the bought-hint button on the HUD shows the player's
// "hintCount", does nothing at none and spends one a hint; the map's HUD has a
// shop button of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_folder_run.h"
#include "tests/platform/png_reader.h"

using namespace hog_game;

namespace {

// The attic's opening conversation, its three lines clicked through.
const std::string kConversation =
    "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
    "pointer down 812 684\npointer up 812 684\nwait frames 3\n";

std::string Click(int x, int y) {
  return "pointer down " + std::to_string(x) + " " + std::to_string(y) + "\nwait frames 1\npointer up " +
         std::to_string(x) + " " + std::to_string(y) + "\nwait frames 3\n";
}

// The bought-hint button at (300, -336) on the top bar; the shop's first
// item button (the hint pack) at (-270, -110) with its icon 25 above, and its
// pop-up's "Buy" at (-90, 140).
constexpr int kHintPackX = 812, kHintPackY = 48;
constexpr int kFirstButtonX = 242, kFirstButtonY = 274, kFirstIconX = 212, kFirstIconY = 249;
constexpr int kBuyX = 422, kBuyY = 524;
constexpr uint32_t kHintPackIcon = 0x3a6ea5ff;
// The bought-hint button's colours: purple with some left, grey at none.
constexpr uint32_t kHintPackShown = 0x7a3aa0ff, kHintPackNone = 0x505050ff;
// A point of the button's ring left of its "?".
constexpr int kHintPackSampleX = kHintPackX - 18, kHintPackSampleY = kHintPackY;

struct GameButtons : GameFolderRun {
  void RunOk(const std::string& script) {
    ProgramResult r = Run(script);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
  std::vector<std::string> Texts() const { return Dumped(dump, "text"); }
};

TEST_F(GameButtons, TheBoughtHintButtonShowsTheCountDoesNothingAtNoneAndSpendsOneAHint) {
  RunOk("profile create ann\ndestroy splashScreen\nset user currency 100\nscene attic\nawaitbuilt attic\n"
        "wait ms 1200\n" + kConversation +
        "dump text commodityCount\nread none.rgba\n" + Click(kHintPackX, kHintPackY) +
        "wait ms 300\ndump key user hintCount\ndump notifications\n"
        // The pause menu from the HUD, the shop from the pause menu.
        "press gameGuiMenuButton\nawait PauseMenuWindow shown\npress PauseShopButton\nawait shopMenuWindow shown\n"
        "wait ms 300\nread shop.rgba\n" + Click(kFirstButtonX, kFirstButtonY) + "wait ms 200\n" + Click(kBuyX, kBuyY) +
        "wait ms 200\ndump key user hintCount\ndump key user currency\ndump text commodityCount\n"
        "press shopMenuBackButton\nwait frames 3\npress PauseResumeButton\nwait frames 3\ndump tree hogGui\n"
        "read three.rgba\n" + Click(kHintPackX, kHintPackY) +
        "wait ms 300\ndump key user hintCount\ndump text commodityCount\ndump key user succesiveHintFreeLevel\nquit\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"commodityCount 0", "commodityCount 3", "commodityCount 2"})) << dump;
  // None in hand: the press gave no hint and no notice.
  EXPECT_EQ(Dumped(dump, "notification").size(), 0u) << dump;
  const size_t bought = dump.find("hintCount=3\n");
  ASSERT_NE(bought, std::string::npos) << dump;
  EXPECT_LT(dump.find("hintCount absent\n"), bought) << dump;
  EXPECT_NE(dump.find("currency=70\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("hintCount=2\n", bought), std::string::npos) << dump;
  // The hint given ends the level's hint-free run.
  EXPECT_NE(dump.find("succesiveHintFreeLevel=-1\n"), std::string::npos) << dump;
  EXPECT_EQ(Occurrences(log, "Hint at "), 1) << log;
  // Both windows closed again.
  EXPECT_EQ(Occurrences(dump, "PauseMenuWindow"), 0) << dump;
  EXPECT_EQ(Occurrences(dump, "shopMenuWindow"), 0) << dump;

  const Frame none = Read("none.rgba"), shop = Read("shop.rgba"), three = Read("three.rgba");
  EXPECT_TRUE(Near(none.At(kHintPackSampleX, kHintPackSampleY), kHintPackNone))
      << std::hex << none.At(kHintPackSampleX, kHintPackSampleY);
  EXPECT_TRUE(Near(shop.At(kFirstIconX, kFirstIconY), kHintPackIcon)) << std::hex << shop.At(kFirstIconX, kFirstIconY);
  EXPECT_TRUE(Near(three.At(kHintPackSampleX, kHintPackSampleY), kHintPackShown))
      << std::hex << three.At(kHintPackSampleX, kHintPackSampleY);
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// The achievements screen's first icon (hawkEye) at (-160, -70) and the
// lost-and-found's first slot (the owl) at (-240, -90), as drawn once earned.
constexpr int kHawkEyeX = 324, kHawkEyeY = 314;
constexpr uint32_t kHawkEye = 0x2a9d8fff;
constexpr int kOwlX = 272, kOwlY = 302;
constexpr uint32_t kOwlFound = 0x8a6a4aff;

TEST_F(GameButtons, ThePauseMenuOpensTheAchievementsAndTheCollectionAndTheMapsHudTheShop) {
  RunOk("profile create ann\ndestroy splashScreen\nset user achievement hawkEye;\nset user wildlife BSL-owl2;\n"
        "scene attic\nawaitbuilt attic\nwait ms 1200\n" + kConversation +
        "press gameGuiMenuButton\nawait PauseMenuWindow shown\npress PauseAchievementsButton\n"
        "await achievementsScreen shown\nwait ms 600\nread achievements.rgba\npress AchievementsScreenDoneButton\n"
        "wait frames 3\ndump tree PauseMenuWindow\npress PauseCollectionButton\nawait lostAndFoundScreen shown\n"
        "wait ms 600\nread collection.rgba\npress lostAndFoundGuiBackButton\nwait frames 3\ndump tree PauseMenuWindow\n"
        "press PauseResumeButton\nwait frames 3\ndump tree hogGui\nquit\n");
  const Frame achievements = Read("achievements.rgba"), collection = Read("collection.rgba");
  EXPECT_TRUE(Near(achievements.At(kHawkEyeX, kHawkEyeY), kHawkEye)) << std::hex << achievements.At(kHawkEyeX, kHawkEyeY);
  EXPECT_TRUE(Near(collection.At(kOwlX, kOwlY), kOwlFound)) << std::hex << collection.At(kOwlX, kOwlY);
  // Each screen closed back to the pause menu, and Back closed that.
  EXPECT_EQ(Occurrences(dump, "tree PauseMenuWindow\n"), 2) << dump;
  EXPECT_EQ(Occurrences(dump, "achievementsScreen"), 0) << dump;
  EXPECT_EQ(Occurrences(dump, "lostAndFoundScreen"), 0) << dump;
  EXPECT_EQ(Occurrences(dump, "PauseMenuWindow"), 2) << dump;
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;

  // The map's HUD opens the shop under itself.
  RunOk("profile create ann\ndestroy splashScreen\nset user currency 100\nscene map\nawaitbuilt map\n"
        "await mapHud shown\nwait ms 800\npress GUIMapShopButton\nawait shopMenuWindow shown\nwait ms 300\n"
        "read mapshop.rgba\ndump tree mapHud\nquit\n");
  const Frame mapShop = Read("mapshop.rgba");
  EXPECT_TRUE(Near(mapShop.At(kFirstIconX, kFirstIconY), kHintPackIcon)) << std::hex << mapShop.At(kFirstIconX, kFirstIconY);
  EXPECT_NE(dump.find("tree   shopMenuWindow\n"), std::string::npos) << dump;
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// The bought-hint count stands clear of the button's "?", at one digit and
// two and at the 32-bit top the player's file may hold, which the badge
// shows as "99+": every pixel of the "?" (the box its white strokes fill on
// the button's picture) shows as the picture has it, and the count is drawn,
// white, on the dark badge at the button's lower right.
TEST_F(GameButtons, TheBoughtHintCountStandsClearOfTheQuestionMark) {
  vkt::test::PngImage button;
  ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "gui/hoggui/hintpackbutton.png").string(), &button), "");
  const int left = kHintPackX - button.width / 2, top = kHintPackY - button.height / 2;
  auto white = [](uint32_t rgb) { return (rgb >> 16) > 0xe0 && ((rgb >> 8) & 0xff) > 0xe0 && (rgb & 0xff) > 0xe0; };
  auto pictureAt = [&](int x, int y) {
    const uint8_t* p = button.Pixel(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  int markLeft = button.width, markRight = -1, markTop = button.height, markBottom = -1;
  for (int y = 0; y < button.height; ++y)
    for (int x = 0; x < button.width; ++x)
      if (white(pictureAt(x, y))) {
        markLeft = std::min(markLeft, x), markRight = std::max(markRight, x);
        markTop = std::min(markTop, y), markBottom = std::max(markBottom, y);
      }
  ASSERT_GE(markRight, markLeft) << "no \"?\" on the button's picture";
  // The badge, centred 16 right of and 22 below the button's centre (its
  // centre doubled, in the button picture's pixels), and the top bar's end.
  vkt::test::PngImage badge;
  ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "gui/hoggui/hintcountbadge.png").string(), &badge), "");
  const int badgeX = button.width + 32, badgeY = button.height + 44;
  constexpr int kTopBarBottom = 92;
  const std::vector<int> counts = {1, 10, 15, 99, 2147483647};
  std::string script = "profile create ann\ndestroy splashScreen\nscene library\nawaitbuilt library\nwait ms 1200\n";
  for (const int count : counts)
    script += "set user hintCount " + std::to_string(count) + "\nmessage gui itemPurchased\nwait frames 2\nread count" +
              std::to_string(count) + ".rgba\ndump text commodityCount\n";
  RunOk(script + "quit\n");
  std::vector<std::string> shown;
  for (const int count : counts) shown.push_back("commodityCount " + (count > 99 ? "99+" : std::to_string(count)));
  EXPECT_EQ(Texts(), shown) << dump;
  for (const int count : counts) {
    SCOPED_TRACE(count);
    const Frame hud = Read("count" + std::to_string(count) + ".rgba");
    int covered = 0;
    for (int y = markTop; y <= markBottom; ++y)
      for (int x = markLeft; x <= markRight; ++x)
        if (!Near(hud.At(left + x, top + y), pictureAt(x, y) << 8 | 0xffu)) ++covered;
    EXPECT_EQ(covered, 0) << "pixels of the \"?\" covered";
    // The count's strokes right of and below the "?".
    int strokes = 0;
    for (int y = markBottom; y < button.height + 4; ++y)
      for (int x = markRight; x < button.width + 4; ++x) strokes += white(hud.At(left + x, top + y) >> 8);
    EXPECT_GT(strokes, 10);
    // Nothing of the count lies off its badge, over the button or the top
    // bar (a count broken into lines spills above and below it).
    int off = 0;
    for (int y = -top; y < kTopBarBottom - top; ++y)
      for (int x = 0; x < button.width + 4; ++x) {
        const bool mark = x >= markLeft && x <= markRight && y >= markTop && y <= markBottom;
        const bool onBadge = std::abs(2 * x - badgeX) <= badge.width && std::abs(2 * y - badgeY) <= badge.height;
        off += !mark && !onBadge && white(hud.At(left + x, top + y) >> 8);
      }
    EXPECT_EQ(off, 0) << "pixels of the count off its badge";
  }
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// The pause menu's buttons along its bottom (0, 180 and 180, 180 from the
// centre) and the menu buttons of a level's HUD and the map's (464, -336).
constexpr int kPauseAwardsX = 512, kPauseCollectionX = 692, kPauseBottomY = 564;
constexpr int kMenuButtonX = 976, kMenuButtonY = 48;

// The library's HUD is a whole HUD: its menu button opens the pause menu, and
// it shows the level's title, the purse, the ghost and the bought hint.
TEST_F(GameButtons, TheLibrarysHudHasTheMenuTitlePurseGhostAndBoughtHint) {
  RunOk("profile create ann\ndestroy splashScreen\nset user currency 120\nscene library\nawaitbuilt library\n"
        "wait ms 1200\ndump text GUIMinigameTitleText\ndump text currency\ndump shown gameGuiGhostModeButton\n"
        "read hud.rgba\n" + Click(kMenuButtonX, kMenuButtonY) + "await PauseMenuWindow shown\ndump tree hogGui\nquit\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"GUIMinigameTitleText The library", "currency 120"})) << dump;
  EXPECT_NE(dump.find("shown gameGuiGhostModeButton 1\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("tree   PauseMenuWindow\n"), std::string::npos) << dump;
  const Frame hud = Read("hud.rgba");
  EXPECT_TRUE(Near(hud.At(kHintPackSampleX, kHintPackSampleY), kHintPackNone))
      << std::hex << hud.At(kHintPackSampleX, kHintPackSampleY);
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// Over the map the pause menu's Awards and Collection open their screens,
// which show the player's unlocks and finds as over a level.
TEST_F(GameButtons, OverTheMapThePauseMenuOpensTheAchievementsAndTheCollection) {
  RunOk("profile create ann\ndestroy splashScreen\nset user achievement hawkEye;\nset user wildlife BSL-owl2;\n"
        "scene map\nawaitbuilt map\nawait mapHud shown\nwait ms 800\n" + Click(kMenuButtonX, kMenuButtonY) +
        "await PauseMenuWindow shown\nwait ms 300\n" + Click(kPauseAwardsX, kPauseBottomY) +
        "await achievementsScreen shown\nwait ms 600\nread achievements.rgba\npress AchievementsScreenDoneButton\n"
        "wait frames 3\n" + Click(kPauseCollectionX, kPauseBottomY) +
        "await lostAndFoundScreen shown\nwait ms 600\nread collection.rgba\npress lostAndFoundGuiBackButton\n"
        "wait frames 3\ndump tree PauseMenuWindow\nquit\n");
  const Frame achievements = Read("achievements.rgba"), collection = Read("collection.rgba");
  EXPECT_TRUE(Near(achievements.At(kHawkEyeX, kHawkEyeY), kHawkEye)) << std::hex << achievements.At(kHawkEyeX, kHawkEyeY);
  EXPECT_TRUE(Near(collection.At(kOwlX, kOwlY), kOwlFound)) << std::hex << collection.At(kOwlX, kOwlY);
  EXPECT_EQ(Occurrences(dump, "tree PauseMenuWindow\n"), 1) << dump;
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// Nothing under the pause menu takes a tap while it is open: what it leaves
// in view is dimmed with the map or the level under it, so that it does not
// look usable. On the map: its shop and menu buttons, the attic's frame and
// the compass; in a level: the HUD's hint and ghost buttons.
TEST_F(GameButtons, ThePauseMenuDimsTheButtonsItLeavesInView) {
  struct Point {
    int x, y;
  };
  const struct {
    const char* name;
    std::string scene;  // shown, its HUD in view
    std::vector<Point> dim;
  } cases[] = {
      {"over the map", "set user mapLev library\nset user LevDat:attic x\nscene map\nawaitbuilt map\n"
                       "await mapHud shown\nwait ms 800\n",
       {{52, 48}, {kMenuButtonX, kMenuButtonY}, {182, 264}, {925, 644}}},
      {"over the attic", "scene attic\nawaitbuilt attic\nwait ms 1200\n" + kConversation, {{64, 708}, {176, 708}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOk("profile create ann\ndestroy splashScreen\n" + c.scene + "pointer move 512 384\nwait frames 2\n"
          "read before.rgba\n" + Click(kMenuButtonX, kMenuButtonY) + "pointer move 512 384\n"
          "await PauseMenuWindow shown\nwait ms 300\nread pause.rgba\nquit\n");
    const Frame before = Read("before.rgba"), pause = Read("pause.rgba");
    for (const Point& at : c.dim)
      EXPECT_TRUE(Dimmed(pause.At(at.x, at.y), before.At(at.x, at.y)))
          << at.x << "," << at.y << std::hex << ": " << pause.At(at.x, at.y) << " under the pause menu, "
          << before.At(at.x, at.y) << " before";
    EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
  }
}

}  // namespace
