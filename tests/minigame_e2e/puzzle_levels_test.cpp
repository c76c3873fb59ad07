// The puzzle levels of the generated game folder in the real host: the probe
// seeds the random generator, builds a level, dumps its pieces (name, canvas
// place, completion state, visibility, angle) and taps, drags and types at
// the places the dumps give.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle_run.h"

using namespace hog_game;

namespace {

// Once the level is complete its round score shows; Continue goes on.
const std::string kRoundScoreContinue = "await roundScoreContinueButton\npress roundScoreContinueButton\n";

struct PuzzleLevels : PuzzleRun {
  // The level's settings in the copied game folder, with lines added.
  void SettingsAdd(const std::string& level, const std::string& lines) {
    const std::string file = "scenes/" + level + "/" + level + ".txt";
    data.Write(file, ReadWholeFile(kGameFolder / file) + lines);
  }
};

TEST_F(PuzzleLevels, JoinTheStarsInOrderFreezesOnAWrongStarAndHandsOver) {
  std::string script = Start("jtd_stars") + "listen LevelComplete\nlisten JTDFreezeInput\n" + Mark(0) + "dump pieces\n";
  script += TapAt(240, 144) + "wait frames 2\n" + TapAt(432, 144) + "wait frames 2\n" + Mark(1) + "dump pieces\n";
  // 4 while 3 is next: every star freezes, so 3 is refused too.
  script += TapAt(288, 240) + "wait frames 2\n" + TapAt(672, 192) + "wait frames 2\n" + Mark(2) + "dump pieces\n";
  // After the second, the decoy is a wrong tap as well.
  script += "wait ms 1100\n" + TapAt(560, 156) + "wait ms 1100\n" + Mark(3) + "dump pieces\n";
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{672, 192}, {288, 240}, {528, 288}, {384, 384}, {768, 432}})
    script += TapAt(x, y) + "wait frames 2\n";
  // The level completes after the congratulations screen; the round score's
  // Continue goes on to the next level.
  script += Mark(4) + "dump pieces\n" + kRoundScoreContinue + "await PCK-globe.png\nquit\n";
  Play(script);

  std::map<std::string, PieceDump> start = Pieces(Section(dump, 0));
  ASSERT_EQ(start.size(), 8u) << dump;
  EXPECT_EQ(start["JTD-dummy.png"].state, 2);
  EXPECT_EQ(start["JTD-1.png"].state, 0);
  std::map<std::string, PieceDump> two = Pieces(Section(dump, 1));
  for (const char* dot : {"JTD-1.png", "JTD-2.png"}) {
    EXPECT_EQ(two[dot].visible, 0) << dot;
    EXPECT_EQ(two[dot].state, 2) << dot;
  }
  std::map<std::string, PieceDump> frozen = Pieces(Section(dump, 2));
  EXPECT_EQ(frozen["JTD-3.png"].state, 0);
  EXPECT_EQ(frozen["JTD-4.png"].state, 0);
  EXPECT_EQ(Count(dump, "heard JTDFreezeInput"), 2) << dump;
  std::map<std::string, PieceDump> after = Pieces(Section(dump, 3));
  for (const char* dot : {"JTD-3.png", "JTD-4.png", "JTD-dummy.png"}) EXPECT_EQ(after[dot].visible, 1) << dot;
  std::map<std::string, PieceDump> done = Pieces(Section(dump, 4));
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(done["JTD-" + std::to_string(n) + ".png"].state, 2) << n;
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
  EXPECT_EQ(Dumped(dump, "built").back().rfind("library ", 0), 0u) << dump;
}

TEST_F(PuzzleLevels, WithFullResetTheFoundStarsComeBackAfterAWrongTap) {
  SettingsAdd("jtd_stars", "fullReset = \"1\",\n");
  Play(Start("jtd_stars") + TapAt(240, 144) + "wait frames 2\n" + TapAt(432, 144) + "wait frames 2\n" +
       TapAt(288, 240) + "wait ms 1200\n" + Mark(0) + "dump pieces\n" + TapAt(240, 144) + "wait frames 2\n" + Mark(1) +
       "dump pieces\n" + TapAt(432, 144) + "wait frames 2\n" + Mark(2) + "dump pieces\nquit\n");
  std::map<std::string, PieceDump> reset = Pieces(Section(dump, 0));
  for (const char* dot : {"JTD-1.png", "JTD-2.png"}) {
    EXPECT_EQ(reset[dot].visible, 1) << dot;
    EXPECT_EQ(reset[dot].state, 0) << dot;
  }
  EXPECT_EQ(reset["JTD-dummy.png"].state, 2);
  // The count starts at 1 again.
  EXPECT_EQ(Pieces(Section(dump, 1))["JTD-1.png"].state, 2);
  EXPECT_EQ(Pieces(Section(dump, 2))["JTD-2.png"].state, 2);
}

TEST_F(PuzzleLevels, PairsMatchMismatchAndAGameLeftDuringAMismatchComesBackFaceDown) {
  // Cards: 1a 312,274; 2a 512,274; 3a 712,274; 2b 312,494; 3b 512,494; 1b 712,494.
  std::string script = Start("prs_cards") + "listen PairsFreezeInput\nlisten LevelComplete\n";
  // A matched pair is solved once its collection effects end.
  script += TapAt(312, 274) + "wait frames 2\n" + TapAt(712, 494) + "wait ms 2500\n" + Mark(0) + "dump pieces\n";
  script += TapAt(512, 274) + "wait frames 2\n" + TapAt(512, 494) + "wait frames 2\n" + TapAt(712, 274) +
            "wait frames 2\n" + Mark(1) + "dump pieces\n";
  script += "wait ms 2200\n" + Mark(2) + "dump pieces\n";
  // Left during a second mismatch and built again.
  script += TapAt(512, 274) + "wait frames 2\n" + TapAt(512, 494) + "wait frames 2\nscene attic\nwait ms 1300\n";
  script += "scene prs_cards\nwait ms 1300\n" + Mark(3) + "dump pieces\nchar s\nwait frames 2\n" + Mark(4) +
            "dump pieces\nawait roundScoreContinueButton\nquit\n";
  Play(script);

  std::map<std::string, PieceDump> pair = Pieces(Section(dump, 0));
  for (const char* card : {"PRS-card1a.png", "PRS-card1b.png"}) {
    EXPECT_EQ(pair[card].state, 2) << card << dump;
    EXPECT_EQ(pair[card].visible, 0) << card;
  }
  EXPECT_EQ(pair["PRS-card2a.png"].visible, 1);
  std::map<std::string, PieceDump> mismatch = Pieces(Section(dump, 1));
  EXPECT_EQ(mismatch["PRS-card3a.png"].visible, 1) << "a third card is refused";
  EXPECT_EQ(mismatch["PRS-card2a.png"].state, 0);
  std::map<std::string, PieceDump> over = Pieces(Section(dump, 2));
  for (const char* card : {"PRS-card2a.png", "PRS-card3b.png", "PRS-card3a.png"}) EXPECT_EQ(over[card].visible, 1) << card;
  std::map<std::string, PieceDump> back = Pieces(Section(dump, 3));
  EXPECT_EQ(back["PRS-card2a.png"].visible, 1);
  EXPECT_EQ(back["PRS-card3b.png"].visible, 1);
  EXPECT_EQ(back["PRS-card1a.png"].state, 2);
  EXPECT_EQ(back["PRS-card1b.png"].visible, 0);
  EXPECT_EQ(Count(dump, "heard PairsFreezeInput"), 2) << dump;
  // The cheat key solves every card and completes the level.
  for (const auto& [name, card] : Pieces(Section(dump, 4))) EXPECT_EQ(card.state, 2) << name;
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
}

TEST_F(PuzzleLevels, TheGearsTurnAsALinkedRingAndTheLastStepSolves) {
  // Gears at 262,344; 512,344; 762,344. Gear 1 goes once round: four taps.
  std::string script = Start("rot_gears") + Mark(0) + "dump pieces\n";
  for (int tap = 1; tap <= 4; ++tap) script += TapAt(262, 344) + "wait ms 500\n" + Mark(tap) + "dump pieces\n";
  // Once the level waits to finish, taps turn nothing.
  script += "message hog LevelCompleteWaiting\n" + TapAt(262, 344) + "wait ms 500\n" + Mark(5) + "dump pieces\n";
  script += "char s\nwait ms 500\n" + Mark(6) + "dump pieces\nquit\n";
  Play(script);
  std::map<std::string, PieceDump> before = Pieces(Section(dump, 0));
  ASSERT_EQ(before.size(), 3u) << dump;
  for (int tap = 1; tap <= 4; ++tap) {
    SCOPED_TRACE(tap);
    std::map<std::string, PieceDump> now = Pieces(Section(dump, tap));
    const int g1 = Quarter(now["ROT-gear1.png"].angle), g2 = Quarter(now["ROT-gear2.png"].angle);
    EXPECT_EQ(g1, (Quarter(before["ROT-gear1.png"].angle) + 1) % 4);
    EXPECT_EQ(g2, (Quarter(before["ROT-gear2.png"].angle) + 3) % 4);
    EXPECT_EQ(now["ROT-gear3.png"].angle, before["ROT-gear3.png"].angle);
    // Solved exactly at step 0: the tap from the last step solves, the next unsolves.
    EXPECT_EQ(now["ROT-gear1.png"].state, g1 == 0 ? 2 : 0);
    EXPECT_EQ(now["ROT-gear2.png"].state, g2 == 0 ? 2 : 0);
    before = now;
  }
  for (const auto& [name, gear] : Pieces(Section(dump, 5))) EXPECT_EQ(gear.angle, before[name].angle) << name;
  for (const auto& [name, gear] : Pieces(Section(dump, 6))) {
    EXPECT_EQ(gear.state, 2) << name;
    EXPECT_EQ(Quarter(gear.angle), 0) << name;
  }
}

TEST_F(PuzzleLevels, SpotTheDifferenceFindsBothSidesAndFoundAreasRefuseTaps) {
  // Difference 3: 180,500 on the left portrait, 684,500 on the right.
  Play(Start("dif_portraits") + "listen STDDifferenceFound\nlisten LevelComplete\n" + TapAt(180, 500) +
       "wait frames 2\n" + TapAt(684, 500) + "wait frames 2\n" + Mark(0) + "dump pieces\nchar s\nwait frames 2\n" +
       // The level completes after the congratulations screen.
       Mark(1) + "dump pieces\nwait ms 7000\nquit\n");
  std::map<std::string, PieceDump> found = Pieces(Section(dump, 0));
  ASSERT_EQ(found.size(), 8u) << dump;
  EXPECT_EQ(found["DIF-diff3a.png"].state, 2);
  EXPECT_EQ(found["DIF-diff3b.png"].state, 2);
  EXPECT_EQ(found["DIF-diff1a.png"].state, 0);
  EXPECT_EQ(Count(dump, "heard STDDifferenceFound"), 1) << dump;
  for (const auto& [name, diff] : Pieces(Section(dump, 1))) EXPECT_EQ(diff.state, 2) << name;
  EXPECT_EQ(Count(dump, "heard LevelComplete"), 1) << dump;
}

}  // namespace
