// The two portraits in the real host: a tap that finds no difference shows
// the not-found marker where it landed, plays its sound and holds every tap
// until the marker has played; the hint points at a difference still to find.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle_run.h"

using namespace hog_game;

namespace {

// Canvas places: difference 3 on the left portrait, difference 1 on both, and
// two bare spots of the left portrait's frame.
constexpr int kDiff3aX = 180, kDiff3aY = 500;
constexpr int kDiff1aX = 160, kDiff1aY = 230, kDiff2aX = 360, kDiff2aY = 280, kDiff4bX = 854, kDiff4bY = 540;
constexpr int kMissX = 260, kMissY = 400, kOtherMissX = 460, kOtherMissY = 380;  // on the frame between quarters
// The marker is a red disc with a white bar across its middle; above the bar
// it is red, and the frame around it is brown.
constexpr uint32_t kMarkerRed = 0xc0302aff, kFrameBrown = 0x6a4a2aff;

struct SpotDifferenceMisses : PuzzleRun {
  // The miss sound names a file the engine cannot read, so that each play
  // leaves one line in the log and the plays can be counted.
  static constexpr const char* kMissSound = "audio/sfx/sfxdiffmissedclick.wav";
  void SetUp() override {
    PuzzleRun::SetUp();
    data.Write(kMissSound, "RIFF....WAVEnot a sound");
  }
  static int CountIn(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
  // The "MissedSTDClick" entities below the main picture in a section's tree.
  static int Markers(const std::string& section) { return CountIn(section, "MissedSTDClick"); }
  static int HeardAt(const std::string& dump, const std::string& message) {
    const std::vector<std::string> heard = Dumped(dump, "heard " + message);
    return heard.empty() ? -1 : std::stoi(heard.front());
  }
  static int ClockOf(const std::string& section) {
    const std::vector<std::string> scene = Dumped(section, "scene");
    if (scene.empty()) return -1;
    std::istringstream in(scene.front());
    std::string pending;
    int ms = -1;
    in >> pending >> ms;
    return ms;
  }
};

TEST_F(SpotDifferenceMisses, AMissShowsItsMarkerPlaysItsSoundAndHoldsEveryTapUntilTheMarkerHasPlayed) {
  std::string script = Start("dif_portraits") + "listen STDDifferenceFound\n" + Mark(0) + "dump tree SubScene0\n";
  // The miss, then in the same frame a tap on difference 3 and a second miss:
  // the marker holds both.
  script += TapAt(kMissX, kMissY) + Mark(1) + "dump scene\n" + TapAt(kDiff3aX, kDiff3aY) +
            TapAt(kOtherMissX, kOtherMissY) + "wait frames 2\n" + "read shown.rgba\n" + Mark(2) +
            "dump tree SubScene0\ndump pieces\n";
  // A few frames later the marker still plays.
  script += "wait frames 2\n" + Mark(3) + "dump scene\n" + TapAt(kDiff3aX, kDiff3aY) + "wait frames 1\ndump pieces\n";
  // Once it has played it is gone and taps count again.
  script += "wait ms 900\n" + Mark(4) + "dump tree SubScene0\nread gone.rgba\n" + TapAt(kDiff3aX, kDiff3aY) +
            "wait frames 2\n" + Mark(5) + "dump pieces\n";
  // A later miss leaves one marker, its own.
  script += TapAt(kOtherMissX, kOtherMissY) + "wait frames 1\n" + Mark(6) + "dump tree SubScene0\nwait ms 900\n" +
            Mark(7) + "dump tree SubScene0\nquit\n";
  Play(script);

  EXPECT_EQ(Markers(Section(dump, 0)), 0) << dump;
  ASSERT_EQ(Markers(Section(dump, 2)), 1) << dump;
  // The marker's disc where the tap landed, over the portrait's frame.
  const Frame shown = Read("shown.rgba");
  EXPECT_TRUE(Near(shown.At(kMissX, kMissY - 18), kMarkerRed)) << std::hex << shown.At(kMissX, kMissY - 18);
  EXPECT_TRUE(Near(shown.At(kOtherMissX, kOtherMissY), kFrameBrown)) << std::hex << shown.At(kOtherMissX, kOtherMissY);
  EXPECT_EQ(Pieces(Section(dump, 2))["DIF-diff3a.png"].state, 0) << dump;

  // Only while the marker can still be playing (500 ms) does the later tap
  // show the hold; a run slowed down that far says nothing about it.
  const int missAt = ClockOf(Section(dump, 1)), laterAt = ClockOf(Section(dump, 3));
  ASSERT_GE(missAt, 0) << dump;
  if (laterAt - missAt < 400) {
    EXPECT_EQ(Pieces(Section(dump, 3))["DIF-diff3a.png"].state, 0) << dump;
  }

  EXPECT_EQ(Markers(Section(dump, 4)), 0) << dump;
  const Frame gone = Read("gone.rgba");
  EXPECT_TRUE(Near(gone.At(kMissX, kMissY - 18), kFrameBrown)) << std::hex << gone.At(kMissX, kMissY - 18);
  EXPECT_EQ(Pieces(Section(dump, 5))["DIF-diff3a.png"].state, 2) << dump;
  EXPECT_EQ(Pieces(Section(dump, 5))["DIF-diff3b.png"].state, 2) << dump;
  EXPECT_EQ(Count(dump, "heard STDDifferenceFound"), 1) << dump;
  EXPECT_GE(HeardAt(dump, "STDDifferenceFound"), missAt + 500) << dump;

  EXPECT_EQ(Markers(Section(dump, 6)), 1) << dump;
  EXPECT_EQ(Markers(Section(dump, 7)), 0) << dump;
  // Two misses took effect; the one held under the marker played nothing.
  EXPECT_EQ(CountIn(log, std::string("sound effect ") + kMissSound), 2) << log;
  EXPECT_EQ(CountIn(log, "Not expecting a missed click"), 0) << log;
}

TEST_F(SpotDifferenceMisses, TheHintPointsAtADifferenceStillToFind) {
  // Differences 1, 2 and 3 found (one side each), so only 4 is left; once 4
  // is found too, the picture gives no hint.
  std::string script = Start("dif_portraits", 11);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{kDiff1aX, kDiff1aY}, {kDiff2aX, kDiff2aY}, {kDiff3aX, kDiff3aY}})
    script += TapAt(x, y) + "wait frames 2\n";
  script += Mark(0) + "dump pieces\n";
  // The HUD's hint button first, then the message it sends.
  script += "press gameGuiHintButton\nwait frames 2\n";
  for (int i = 0; i < 3; ++i) script += "message hog HintButtonPressed\nwait frames 2\n";
  script += Mark(1) + "dump tree SubScene0\n" + TapAt(kDiff4bX, kDiff4bY) + "wait frames 2\n" + Mark(2) + "dump pieces\n" +
            "message hog HintButtonPressed\nwait frames 2\nquit\n";
  Play(script);

  std::map<std::string, PieceDump> three = Pieces(Section(dump, 0));
  ASSERT_EQ(three.size(), 8u) << dump;
  for (const char* found : {"DIF-diff1b.png", "DIF-diff2b.png", "DIF-diff3b.png"}) EXPECT_EQ(three[found].state, 2) << found;
  EXPECT_EQ(three["DIF-diff4a.png"].state, 0) << dump;

  std::vector<std::string> hinted;
  for (const std::string& line : LinesOf(log)) {
    const size_t at = line.find("Hint on ");
    if (at != std::string::npos) hinted.push_back(line.substr(at + 8, line.find(".png", at) - at - 4));
  }
  ASSERT_EQ(hinted.size(), 4u) << log;
  for (const std::string& item : hinted) EXPECT_TRUE(item == "DIF-diff4a.png" || item == "DIF-diff4b.png") << item;
  // The hint's flight runs under the picture.
  EXPECT_GE(CountIn(Section(dump, 1), "HintEffect"), 1) << dump;
  for (const auto& [name, piece] : Pieces(Section(dump, 2))) EXPECT_EQ(piece.state, 2) << name;
}

}  // namespace
