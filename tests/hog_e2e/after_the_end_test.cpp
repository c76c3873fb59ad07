// After the last level, played by the game module with the host's input
// script as a person plays it: the end screen's Continue, then the main
// menu's, lead to the map with nothing left to continue into, even where the
// map was last left through its Continue; and a saved game whose level has no
// folder is turned back to the main menu without a level, a round score or a
// coin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "played_level.h"
#include "tests/whole_game/screen_vision.h"

using namespace hog_game;

namespace {

constexpr At kMapContinue{912, 720};     // the HUD's GUIMapContinueButton at (400, 336), 150 x 40
constexpr At kPopUpContinue{422, 564};   // the first-visit pop-up's Continue at (-90, 180)
constexpr At kEndContinue{512, 454};     // endScreenGUIContinueButton at (0, 70)

struct Rect {
  int left, top, right, bottom;
};
constexpr Rect kMapContinueRect{837, 700, 987, 740};
constexpr Rect kPanelRect{16, 520, 336, 744};     // GUIMapSceneInfoBg at (-336, 248), 320 x 224
constexpr Rect kPopUpRect{232, 124, 792, 644};    // the first-visit and the scene pop-up's panel, 560 x 520

struct AfterTheEnd : PlayedLevel {
  // The share of the rectangle's pixels that show the picture there as it is.
  static double Bare(const vkt::test::PngImage& shot, const vkt::test::PngImage& picture, Rect r) {
    return whole_game::ShowingIn(shot, picture, r.left, r.top, r.right, r.bottom);
  }
  // The user file with one entry's value changed, as a later session finds it.
  void UserSet(const std::string& key, const std::string& value) {
    std::string user = Work("user0.txt");
    const std::string start = key + " = \"";
    const size_t at = user.find(start);
    ASSERT_NE(at, std::string::npos) << key << "\n" << user;
    const size_t from = at + start.size();
    user.replace(from, user.find('"', from) - from, value);
    std::ofstream(work.path / "user0.txt", std::ios::binary) << user;
  }
  std::string GlobalHighScores() const {
    std::string scores;
    for (const std::string& line : LinesOf(Work("global.txt")))
      if (line.rfind("playerhighscore", 0) == 0) scores += line + "\n";
    return scores;
  }
};

TEST_F(AfterTheEnd, TheEndScreensContinueLeadsToAMapWithNothingToContinueInto) {
  // An earlier session left the map by its Continue and the first-visit
  // pop-up's into the library: the map's stored state holds a shown Continue.
  SavedGameAt("map", {"maplev = \"library\",", "currency = \"250\","});
  {
    PlayScript s;
    s.Wait(1500).Tap(kMenuContinue).Settle(1500).Tap(kMapContinue).Settle(800).Tap(kPopUpContinue).Settle(2000);
    Play(s.Close());
  }
  ASSERT_EQ(UserValue("currlev"), "library") << Work("user0.txt");
  ASSERT_NE(UserValue("levdat:map"), "absent") << Work("user0.txt");
  const std::string highScores = GlobalHighScores();

  // Every level played since: the saved game stands at the last one.
  UserSet("currlev", "end");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Snapshot("end").Tap(kEndContinue).Settle(1500).Snapshot("menu");
  s.Tap(kMenuContinue).Settle(2000).Snapshot("map");
  // Where Continue stood before: nothing opens.
  s.Tap(kMapContinue).Settle(1500).Snapshot("tapped");
  Play(s.Close());

  const vkt::test::PngImage map = Shot("map"), tapped = Shot("tapped");
  vkt::test::PngImage background;
  ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "scenes" / "map" / "background.png").string(), &background), "");
  // The map shows, with no Continue and no panel announcing a next scene.
  EXPECT_GT(whole_game::Showing(map, background), 0.5) << "the map did not show";
  EXPECT_GT(Bare(map, background, kMapContinueRect), 0.98) << "Continue shows on the map after the end";
  EXPECT_GT(Bare(map, background, kPanelRect), 0.98) << "a panel announces a next scene after the end";
  // The tap opened no pop-up: the map stands as it was.
  EXPECT_GT(Bare(tapped, map, kPopUpRect), 0.98) << "a pop-up opened over the map after the end";
  EXPECT_GT(Bare(tapped, map, kMapContinueRect), 0.98);
  // Nothing was entered, paid or scored.
  EXPECT_EQ(UserValue("currlev"), "map") << Work("user0.txt");
  EXPECT_EQ(UserValue("currency"), "250") << Work("user0.txt");
  EXPECT_EQ(UserValue("achievement"), "absent") << Work("user0.txt");
  EXPECT_EQ(GlobalHighScores(), highScores) << Work("global.txt");
  EXPECT_EQ(UserValue("levdat:nomorelevels"), "absent") << Work("user0.txt");
  EXPECT_EQ(log.find("noMoreLevels"), std::string::npos) << log;
  EXPECT_EQ(log.find("nomorelevels"), std::string::npos) << log;
}

// The map after the end, as a person meets it: the End, with nothing to
// find, carries no medal; the pointer over its button shows its label above
// the button, clear of it; the End's pop-up names it, says what it is where
// other scenes count their finds, and offers "Back" alone, in the middle: no
// praise for finding nothing, and no "Play again" (where it stood, a tap
// does nothing). "Back" closes the pop-up.
TEST_F(AfterTheEnd, TheMapsEndShowsItsLabelAndAPopUpWithNoEmptyCountAndNoPlayAgain) {
  constexpr At kEnd{812, 264};             // NAV-end at (300, -120)
  constexpr At kAway{512, 740};
  constexpr At kPlayAgain{422, 564};       // ScenePopupGoButton at (-90, 180)
  constexpr At kBackMiddle{512, 564};      // ScenePopupBackButton, moved to the middle
  constexpr Rect kEndButton{748, 216, 876, 312};
  // Where a medal would stand, at the button's upper right as the attic's
  // and the library's do: the part above the button.
  constexpr Rect kEndMedal{848, 196, 888, 214};
  // The pop-up's lines: the trash and lost-and-found counts, "Perfect!".
  constexpr Rect kCountRows{272, 310, 752, 388};
  constexpr Rect kPerfectRow{272, 418, 752, 450};
  constexpr Rect kPlayAgainRect{342, 540, 428, 588};  // its part left of where "Back" stands now
  constexpr Rect kTitleRow{272, 180, 752, 214};
  SavedGameAt("end");
  PlayScript s;
  s.Wait(1500).Tap(kMenuContinue).Settle(1500).Tap(kEndContinue).Settle(1500);
  s.Tap(kMenuContinue).Settle(2000).Line("pointer-move " + PlayScript::Xy(kAway)).Frames(3).Snapshot("map").Frames(3);
  s.Line("pointer-move " + PlayScript::Xy(kEnd)).Frames(3).Snapshot("label").Frames(3);
  s.Tap(kEnd).Settle(800).Line("pointer-move " + PlayScript::Xy(kAway)).Frames(3).Snapshot("popup").Frames(3);
  s.Tap(kPlayAgain).Settle(1500).Line("pointer-move " + PlayScript::Xy(kAway)).Frames(3).Snapshot("tapped").Frames(3);
  s.Tap(kBackMiddle).Settle(800).Line("pointer-move " + PlayScript::Xy(kAway)).Frames(3).Snapshot("closed");
  Play(s.Close());

  // Pixels of the rectangle that the test accepts.
  auto count = [](const vkt::test::PngImage& shot, Rect r, auto&& test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += test(shot.Pixel(x, y));
    return n;
  };
  auto light = [](const uint8_t* p) { return p[0] > 180 && p[1] > 170 && p[2] > 120; };
  auto gold = [](const uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[2] < 120; };

  const vkt::test::PngImage map = Shot("map"), label = Shot("label"), popUp = Shot("popup");
  vkt::test::PngImage background;
  ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "scenes" / "map" / "background.png").string(), &background), "");
  EXPECT_GT(Bare(map, background, kEndMedal), 0.98) << "the End carries a medal";
  // The label: its panel above the button, the button and its medal in view.
  int panel = 0;
  for (int x = kEnd.x - 40; x <= kEnd.x + 40; ++x) panel += NearRgb(Rgb(label, {x, 156}), 0x20283c);
  EXPECT_GT(panel, 60) << std::hex << Rgb(label, {kEnd.x, 156});
  EXPECT_GT(Bare(label, map, kEndButton), 0.98) << "the End's label covers its button";

  // The pop-up: its title, what the End is, and "Back".
  EXPECT_GT(count(popUp, kTitleRow, light), 200) << "no pop-up names the End";
  EXPECT_GT(count(popUp, kCountRows, light), 200) << "the End's pop-up is empty below its name";
  EXPECT_EQ(count(popUp, kPerfectRow, gold), 0) << "the End's pop-up praises finding nothing";
  EXPECT_EQ(count(popUp, kPlayAgainRect, light), 0) << "the End's pop-up offers to play it again";
  // A tap where "Play again" stood leaves the pop-up as it was.
  EXPECT_GT(Bare(Shot("tapped"), popUp, kPopUpRect), 0.98) << "the tap changed the screen";
  // "Back" in the middle closes it over the map.
  EXPECT_GT(Bare(Shot("closed"), map, kPopUpRect), 0.98) << "Back did not close the pop-up";
  EXPECT_EQ(UserValue("currlev"), "map") << Work("user0.txt");
  EXPECT_EQ(log.find("ERROR("), std::string::npos) << log;
}

// A saved game whose level has no folder: the name the finished-game marker
// left behind, and a puzzle's name, which would pay the most.
TEST_F(AfterTheEnd, ALevelWithNoFolderIsReportedAndTheMainMenuComesBackWithNothingPaid) {
  struct Case {
    std::string level, key;  // the user file's keys stand in lower case
  };
  for (const Case& c : {Case{"noMoreLevels", "levdat:nomorelevels"}, Case{"jig_lost", "levdat:jig_lost"}}) {
    const std::string& level = c.level;
    SCOPED_TRACE(level);
    SavedGameAt(level, {"currency = \"250\","});
    fs::remove(work.path / "log.txt");
    PlayScript s;
    s.Wait(1500).Tap(kMenuContinue).Settle(6000).Snapshot("after");
    Play(s.Close());

    // Reported, by its name; no level was made of it.
    EXPECT_NE(log.find("No level " + level + " exists"), std::string::npos) << log;
    EXPECT_EQ(log.find("names no next level"), std::string::npos) << log;
    EXPECT_EQ(UserValue(c.key), "absent") << Work("user0.txt");
    // No round score paid, no award won, no high score entered.
    EXPECT_EQ(UserValue("currency"), "250") << Work("user0.txt");
    EXPECT_EQ(UserValue("achievement"), "absent") << Work("user0.txt");
    EXPECT_EQ(GlobalHighScores(), "") << Work("global.txt");
    // The main menu shows, and offers a new game in place of a Continue that
    // would lead nowhere again.
    vkt::test::PngImage menu;
    ASSERT_EQ(vkt::test::PngReadFile((kGameFolder / "gui" / "mainmenu" / "background.png").string(), &menu), "");
    EXPECT_GT(whole_game::Showing(Shot("after"), menu), 0.5) << "the main menu did not show";
    EXPECT_EQ(UserValue("currlev"), "") << Work("user0.txt");
  }
}

}  // namespace
