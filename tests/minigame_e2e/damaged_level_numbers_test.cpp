// Level folders of the generated game folder with one number damaged, as a
// level maker's slip or a broken download leaves them, in the real host: the
// number is told once in log.txt with its file, key and value as written,
// brought to what the canvas and the puzzle can use, and the level is built
// and plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "puzzle_run.h"

using namespace hog_game;

namespace {

struct DamagedLevelNumbers;

struct Case {
  const char* name;
  const char* file;  // of the game folder, its first occurrence of `from` replaced by `to`
  const char* from;
  const char* to;
  const char* report;  // the one line of log.txt
  // Runs the level and checks that it plays on.
  std::function<void(DamagedLevelNumbers&)> play;
};

// The case's name for the test's name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

struct DamagedLevelNumbers : PuzzleRun, ::testing::WithParamInterface<Case> {
  void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadWholeFile(kGameFolder / file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " holds no " << from;
    data.Write(file, text.replace(at, from.size(), to));
  }
};

// A first visit to the attic opens with a three-line conversation (its button
// 300, 300 from the centre); then the listed items are tapped. (A game-play
// message is heard only when listened to before the scene is built.)
const std::string kAtticTaps = "profile create 4mvhzdk4\nlisten CollectableEntityCollected\ndestroy splashScreen\n"
                               "seed 5\nscene attic\nwait ms 2100\n" +
                               TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" +
                               TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" +
                               TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait ms 1300\n" +
                               "dump sprite PCK-key.png\ntap listed\nwait ms 2500\nquit\n";

// The attic plays on: each item of the list is collected by a tap where it
// is listed, and the key keeps the size its page gives it.
void AtticItemsFound(DamagedLevelNumbers& run) {
  run.Play(kAtticTaps);
  const std::vector<std::string> tapped = Dumped(run.dump, "tapped");
  EXPECT_EQ(tapped.size(), 4u) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "heard CollectableEntityCollected").size(), tapped.size()) << run.dump;
  const std::vector<std::string> key = Dumped(run.dump, "sprite PCK-key.png");
  ASSERT_EQ(key.size(), 1u) << run.dump;
  EXPECT_NE(key[0].find(" 128x80"), std::string::npos) << key[0];
}

// A gear's step in whole degrees, from its angle in milliradians.
int Degrees(int angle) { return static_cast<int>(std::lround(angle * 0.18 / 3.14159265)) % 360; }

// The gears turn in degrees: a tap on gear 1 turns it one forward and gear 2
// one back.
void GearsTurnByADegree(DamagedLevelNumbers& run) {
  run.Play(PuzzleRun::Start("rot_gears") + Mark(0) + "dump pieces\n" + TapAt(262, 344) + "wait ms 500\n" + Mark(1) +
           "dump pieces\nquit\n");
  std::map<std::string, PieceDump> before = Pieces(Section(run.dump, 0)), after = Pieces(Section(run.dump, 1));
  ASSERT_EQ(before.size(), 3u) << run.dump;
  ASSERT_EQ(after.size(), 3u) << run.dump;
  for (const auto& [name, gear] : before) {
    EXPECT_NEAR(gear.angle * 0.18 / 3.14159265, Degrees(gear.angle), 0.05) << name << " " << gear.angle;
    EXPECT_EQ(gear.state, Degrees(gear.angle) == 0 ? 2 : 0) << name;
  }
  EXPECT_EQ(Degrees(after["ROT-gear1.png"].angle), (Degrees(before["ROT-gear1.png"].angle) + 1) % 360) << run.dump;
  EXPECT_EQ(Degrees(after["ROT-gear2.png"].angle), (Degrees(before["ROT-gear2.png"].angle) + 359) % 360) << run.dump;
  EXPECT_EQ(after["ROT-gear3.png"].angle, before["ROT-gear3.png"].angle);
}

// Every harbour piece lies on the canvas, and the piece on top (built last)
// follows a drag from a point of it to its home at 672, 294: the same seed
// scatters alike, so a second run drags where the first dumped.
void HarbourPiecesOnTheCanvas(DamagedLevelNumbers& run) {
  run.Play(PuzzleRun::Start("jig_harbour") + "dump pieces\nquit\n");
  const std::map<std::string, PieceDump> pieces = Pieces(run.dump);
  ASSERT_EQ(pieces.size(), 6u) << run.dump;
  for (const auto& [name, piece] : pieces) {
    EXPECT_TRUE(piece.x >= 0 && piece.x <= kWidth) << name << " at " << piece.x;
    EXPECT_TRUE(piece.y >= 0 && piece.y <= kHeight) << name << " at " << piece.y;
  }
  ASSERT_EQ(pieces.count("JIG-part6.png"), 1u) << run.dump;
  const PieceDump six = pieces.at("JIG-part6.png");
  const int x = std::min(six.x, kWidth - 20), y = std::min(six.y, kHeight - 20);
  run.Play(PuzzleRun::Start("jig_harbour") + Pointer("down", x, y) + Pointer("move", x, y + 20) +
           Pointer("move", 672, 294) + Pointer("up", 672, 294) + "wait frames 2\ndump pieces\nquit\n");
  const std::map<std::string, PieceDump> after = Pieces(run.dump);
  ASSERT_EQ(after.count("JIG-part6.png"), 1u) << run.dump;
  EXPECT_EQ(after.at("JIG-part6.png").x, 672 + six.x - x) << run.dump;
  EXPECT_EQ(after.at("JIG-part6.png").y, 294 + six.y - y) << run.dump;
}

TEST_P(DamagedLevelNumbers, IsToldWithItsFileAndTheLevelPlaysOn) {
  const Case& c = GetParam();
  Replace(c.file, c.from, c.to);
  c.play(*this);
  EXPECT_EQ(Occurrences(log, c.report), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DamagedLevelNumbers,
    ::testing::Values(
        Case{"AtticPictureFarOffTheCanvas", "scenes/attic/coords.txt", "Background.png,0,0",
             "Background.png,2147483647,0",
             "ERROR(krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile) scenes/attic/coords.txt: Background.png "
             "x=\"2147483647\" is outside -65536 to 65536; 65536 is used.",
             AtticItemsFound},
        Case{"KeyAreaFarOffItsPage", "scenes/attic/texturepage0.txt", "scenes/attic/pck-key.png,0,0,128,80",
             "scenes/attic/pck-key.png,2147483647,0,128,80",
             "ERROR(krCBrushManager::texturePageLoad) scenes/attic/texturepage0.txt: scenes/attic/pck-key.png "
             "x=\"2147483647\" is outside -65536 to 65536; 65536 is used.",
             AtticItemsFound},
        Case{"GearStepsAtThe32BitEnd", "scenes/rot_gears/rot_gears.txt", "steps = \"4\"", "steps = \"2147483647\"",
             "ERROR(krIHogLevel::settingsLoad) scenes/rot_gears/rot_gears.txt: steps=\"2147483647\" is above 360; 360 "
             "is used.",
             GearsTurnByADegree},
        Case{"GearStepsPast32Bits", "scenes/rot_gears/rot_gears.txt", "steps = \"4\"", "steps = \"4294967296\"",
             "ERROR(krIHogLevel::settingsLoad) scenes/rot_gears/rot_gears.txt: steps=\"4294967296\" is above 360; 360 "
             "is used.",
             GearsTurnByADegree},
        Case{"JigsawStackFarRight", "scenes/jig_harbour/jig_harbour.txt", "stackOriginX = \"0\"",
             "stackOriginX = \"2147483647\"",
             "ERROR(krIHogLevel::settingsLoad) scenes/jig_harbour/jig_harbour.txt: stackOriginX=\"2147483647\" is "
             "outside -512 to 512; 512 is used.",
             HarbourPiecesOnTheCanvas},
        Case{"JigsawStackWiderThanTheCanvas", "scenes/jig_harbour/jig_harbour.txt", "xRange = \"400\"",
             "xRange = \"2147483647\"",
             "ERROR(krIHogLevel::settingsLoad) scenes/jig_harbour/jig_harbour.txt: xRange=\"2147483647\" is above 512; "
             "512 is used.",
             HarbourPiecesOnTheCanvas}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
