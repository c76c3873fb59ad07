// Level folders of the generated game folder with one number damaged, as a
// level maker's slip or a broken download leaves them, in the real host: the
// number is told once in log.txt with its file, key and value as written (a
// plain error, no failed check), brought to what the canvas, the puzzle, an
// animation or a particle file can use, and the level is built and plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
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
const std::string kAtticOpened = "profile create 4mvhzdk4\nlisten CollectableEntityCollected\ndestroy splashScreen\n"
                                 "seed 5\nscene attic\nwait ms 2100\n" +
                                 TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" +
                                 TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n" +
                                 TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait ms 1300\n";
const std::string kAtticTaps = kAtticOpened + "dump sprite PCK-key.png\ntap listed\nwait ms 2500\nquit\n";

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

// The attic plays on without the key whose picture lies off its page: it is
// told once and left out, and its twin is found in its place.
void AtticItemsFoundWithoutTheKey(DamagedLevelNumbers& run) {
  run.Play(kAtticTaps);
  const std::vector<std::string> tapped = Dumped(run.dump, "tapped");
  EXPECT_EQ(tapped.size(), 4u) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "heard CollectableEntityCollected").size(), tapped.size()) << run.dump;
  for (const std::string& item : tapped) EXPECT_NE(item.rfind("PCK-key.png ", 0), 0u) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "sprite PCK-key.png"), std::vector<std::string>{"none"}) << run.dump;
  EXPECT_EQ(Occurrences(run.log, "ERROR(krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut) scenes/attic/: "
                                 "PCK-key.png has no picture to tap; the item is left out."),
            1)
      << run.log;
  EXPECT_EQ(Occurrences(run.log, "outside the bounds of the texture"), 0) << run.log;
}

// The scroll lies in the library's main picture, where the player taps it:
// with its picture off its page, or its place off the screen, it is left
// out, told once (why), never listed, a tap at its place hits nothing, and
// the level ends with the items it lists (the task open_box by the key
// dragged onto the box).
constexpr int kScrollX = kWidth / 2 - 100, kScrollY = kHeight / 2 + 150;
constexpr int kLibraryKeyX = 912, kLibraryKeyY = 364, kBoxX = 812, kBoxY = 584;
void LibraryEndsWithoutTheScroll(DamagedLevelNumbers& run, const std::string& why) {
  const std::string round = "tap listed\nwait ms 2500\n";
  run.Play("profile create 4mvhzdk4\nlisten CollectableEntityCollected\nlisten LevelComplete\ndestroy splashScreen\n"
           "seed 5\nscene library\nwait ms 1200\n" +
           TapAt(kScrollX, kScrollY) + "wait ms 300\ndump sprite PCK-scroll.png\n" + round +
           Drag(kLibraryKeyX, kLibraryKeyY, kBoxX, kBoxY) + "wait ms 2500\n" + round + round + "wait ms 1500\nquit\n");
  EXPECT_EQ(Dumped(run.dump, "sprite PCK-scroll.png"), std::vector<std::string>{"none"}) << run.dump;
  for (const std::string& item : Dumped(run.dump, "tapped")) EXPECT_NE(item.rfind("PCK-scroll.png ", 0), 0u) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "heard LevelComplete").size(), 1u) << run.dump;
  EXPECT_EQ(Occurrences(run.log, "ERROR(krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut) scenes/library/: "
                                 "PCK-scroll.png " +
                                     why + "; the item is left out."),
            1)
      << run.log;
  EXPECT_EQ(Occurrences(run.log, "outside the bounds of the texture"), 0) << run.log;
}

// The library's box listed twice, first at 3, 250: the line that lists it
// again is left out, told once, and the key dragged onto the box where it
// was first listed does the task; the level ends with the items it lists.
void LibraryEndsWithTheBoxWhereItWasFirstListed(DamagedLevelNumbers& run) {
  const std::string round = "tap listed\nwait ms 2500\n";
  run.Play("profile create 4mvhzdk4\nlisten LevelComplete\nlisten TaskComplete\ndestroy splashScreen\nseed 5\n"
           "scene library\nwait ms 1200\n" + round +
           Drag(kLibraryKeyX, kLibraryKeyY, kWidth / 2 + 3, kHeight / 2 + 250) + "wait ms 2500\n" + round + round +
           round + "wait ms 1500\nquit\n");
  EXPECT_EQ(Dumped(run.dump, "heard TaskComplete").size(), 1u) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "heard LevelComplete").size(), 1u) << run.dump << run.log;
}

// A casual player's attic without the door, whose picture lies off its page:
// the tutorial's first step, which points at the door, has nothing to point
// at and is dropped, told once. After the opening lines the chest's step
// shows; its tap opens the close-up, a tap beside it closes it, and the
// listed items are found by taps.
void AtticTutorialGoesOnWithoutTheDoor(DamagedLevelNumbers& run) {
  const std::string line = TapAt(kWidth / 2 + 300, kHeight / 2 + 300) + "wait frames 2\n";
  run.Play("profile create-casual cara\nlisten CollectableEntityCollected\ndestroy splashScreen\nseed 5\nscene attic\n"
           "wait ms 2100\n" + line + line + line + "wait ms 1300\ndump gui tutorialDialogueTextBox\n" +
           TapAt(412, 494) + "wait ms 1500\ndump shown SubScene1\n" + TapAt(30, 380) +
           "wait ms 1000\ndump shown SubScene1\ndump sprite HOT-door.png\ntap listed\nwait ms 2500\nquit\n");
  const std::vector<std::string> dialogue = Dumped(run.dump, "gui tutorialDialogueTextBox");
  ASSERT_EQ(dialogue.size(), 1u) << run.dump;
  EXPECT_EQ(dialogue[0].substr(0, 2), "1 ") << dialogue[0];
  EXPECT_NE(dialogue[0].find("Something glints in the old chest."), std::string::npos) << dialogue[0];
  EXPECT_EQ(Dumped(run.dump, "shown SubScene1"), (std::vector<std::string>{"1", "0"})) << run.dump;
  EXPECT_EQ(Dumped(run.dump, "sprite HOT-door.png"), std::vector<std::string>{"none"}) << run.dump;
  // "heard CollectableEntityCollected <ms> <name>": the names collected.
  std::vector<std::string> collected;
  for (const std::string& heard : Dumped(run.dump, "heard CollectableEntityCollected"))
    collected.push_back(heard.substr(heard.find(' ') + 1));
  const std::vector<std::string> tapped = Dumped(run.dump, "tapped");
  EXPECT_EQ(tapped.size(), 4u) << run.dump;
  for (const std::string& item : tapped) {
    const std::string name = item.substr(0, item.find(' '));
    EXPECT_EQ(std::count(collected.begin(), collected.end(), name), 1) << name << "\n" << run.dump;
  }
  EXPECT_EQ(Occurrences(run.log, "ERROR(krCTutorialSequencerComponent::stepShow) scenes/attic/: the tutorial step "
                                 "TUT-HOT-door.png points at HOT-door.png, which the level left out; the step is "
                                 "dropped."),
            1)
      << run.log;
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
  EveryPieceOnTheCanvas(pieces, run.dump);
  ASSERT_EQ(pieces.count("JIG-part6.png"), 1u) << run.dump;
  const PieceDump six = pieces.at("JIG-part6.png");
  const int x = std::min(six.x, kWidth - 20), y = std::min(six.y, kHeight - 20);
  run.Play(PuzzleRun::Start("jig_harbour") + CarryPiece(x, y, 672, 294) + "quit\n");
  ExpectCarriedTo(run.dump, "JIG-part6.png", six, x, y, 672, 294);
}

TEST_P(DamagedLevelNumbers, IsToldWithItsFileAndTheLevelPlaysOn) {
  const Case& c = GetParam();
  Replace(c.file, c.from, c.to);
  c.play(*this);
  EXPECT_EQ(Occurrences(log, c.report), 1) << log;
  // A fault of the data, handled, is told as what it is: no check failed.
  EXPECT_EQ(Occurrences(log, "ASSERT failure"), 0) << log;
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
             AtticItemsFoundWithoutTheKey},
        Case{"BirdFramePastItsFrames", "scenes/attic/anm-bird.xml", "<key frame=\"2\"/>",
             "<key frame=\"2147483647\"/>",
             "ERROR(krCAnimationDataInstance::loadFromFile) Key frame 1 of timeline 'main' in animation file "
             "scenes/attic/anm-bird.xml shows frame 2147483647 of 2; frame 2 is used.",
             AtticItemsFound},
        Case{"FireColourADigitShort", "particles/fire.txt", "colourGraph = ffb040c0,", "colourGraph = ffb040c,",
             "ERROR(krCParticleDataLoader::colourGraphInitialise) Expected colour values to be 8 characters long, eg "
             "'ff7300c8' in a colourGraph, in particle file particles/fire.txt",
             AtticItemsFound},
        Case{"DoorAreaFarOffItsPageForACasualPlayer", "scenes/attic/texturepage0.txt",
             "scenes/attic/hot-door.png,0,200,120,200", "scenes/attic/hot-door.png,2147483647,200,120,200",
             "ERROR(krCBrushManager::texturePageLoad) scenes/attic/texturepage0.txt: scenes/attic/hot-door.png "
             "x=\"2147483647\" is outside -65536 to 65536; 65536 is used.",
             AtticTutorialGoesOnWithoutTheDoor},
        Case{"ScrollAreaFarOffItsPage", "scenes/library/texturepage0.txt", "scenes/library/pck-scroll.png,144,0",
             "scenes/library/pck-scroll.png,2147483647,0",
             "ERROR(krCBrushManager::texturePageLoad) scenes/library/texturepage0.txt: scenes/library/pck-scroll.png "
             "x=\"2147483647\" is outside -65536 to 65536; 65536 is used.",
             [](DamagedLevelNumbers& run) { LibraryEndsWithoutTheScroll(run, "has no picture to tap"); }},
        Case{"BoxListedTwice", "scenes/library/coords.txt", "PCK-inkpot.png,120,60\n",
             "PCK-inkpot.png,120,60\nPRE-key-open_box+box.png,3,250\n",
             "ERROR(krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile) scenes/library/coords.txt: "
             "PRE-key-open_box+box.png is listed again; the line is left out.",
             LibraryEndsWithTheBoxWhereItWasFirstListed},
        // A digit too many: the scroll lies below the screen, where no tap
        // reaches it.
        Case{"ScrollFarBelowTheScreen", "scenes/library/coords.txt", "PCK-scroll.png,-100,150",
             "PCK-scroll.png,-100,1500",
             "ERROR(krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut) scenes/library/: PCK-scroll.png lies off "
             "the screen; the item is left out.",
             [](DamagedLevelNumbers& run) { LibraryEndsWithoutTheScroll(run, "lies off the screen"); }},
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

// A valid picture too large for the heap pictures load in, as the attic's
// second texture page, which holds the key's two places: the heap's error
// box, then the attic plays without the key, told once for each place, and
// ends once the items it lists are found. An unattended run (a
// quit-after-time) ends at that box with status 1, its sound output stopped
// first. (A page that leaves too few items for the list makes a level that
// cannot be played: Saves/DamagedSaves.)
struct TooLargePicture : PuzzleRun {
  void SetUp() override {
    PuzzleRun::SetUp();
    std::string first = ReadWholeFile(kGameFolder / "scenes/attic/texturepage0.txt"), second;
    for (const char* area : {"scenes/attic/pck-key.png,", "scenes/attic/pck-key-m2.png,"}) {
      const size_t at = first.find(area);
      ASSERT_NE(at, std::string::npos) << first;
      const size_t end = first.find('\n', at) + 1;
      second += first.substr(at, end - at);
      first.erase(at, end - at);
    }
    data.Write("scenes/attic/texturepage0.txt", first);
    data.Write("scenes/attic/texturepage1.txt", "scenes/attic/texturepage1.png\n" + second);
    PictureTooLargeWrite(data, "scenes/attic/texturepage1.png");
  }
};

TEST_F(TooLargePicture, TheHeapIsToldAndTheAtticPlaysWithoutThatPagesItems) {
  // Rounds of taps at what the list shows, six items four at a time, each
  // once the items found have left the list and others have come.
  std::string rounds;
  for (int round = 0; round < 4; ++round) rounds += "tap listed\nwait ms 3000\n";
  ProgramResult r = Run("listen LevelComplete\n" + kAtticOpened + rounds + "await roundScoreGui\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_NE(r.err.find("Heap 6 out of memory"), std::string::npos) << r.err;
  for (const char* item : {"PCK-key.png", "PCK-key-m2.png"})
    EXPECT_EQ(Occurrences(log, std::string("ERROR(krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut) "
                                           "scenes/attic/: ") +
                                   item + " has no picture to tap; the item is left out."),
              1)
        << item << "\n" << log;
  // The list's entries: six items of the attic, never the key, each found
  // by its tap; then the level is complete.
  const std::vector<std::string> listed = Dumped(dump, "tapped");
  EXPECT_EQ(listed.size(), 6u) << dump;
  for (const std::string& item : listed) EXPECT_EQ(item.rfind("PCK-key", 0), std::string::npos) << dump;
  EXPECT_EQ(Dumped(dump, "heard CollectableEntityCollected").size(), listed.size()) << dump;
  EXPECT_EQ(Dumped(dump, "heard LevelComplete").size(), 1u) << dump << log;
  EXPECT_EQ(Occurrences(log, "the level cannot be played"), 0) << log;
  EXPECT_EQ(Occurrences(log, "outside the bounds of the texture"), 0) << log;
  EXPECT_EQ(Occurrences(log, "ASSERT failure"), 0) << log;
}

TEST_F(TooLargePicture, AnUnattendedRunEndsAtTheHeapsBoxWithStatusOne) {
  std::ofstream(data.path / "vkt.kcf", std::ios::app) << "SysQuitAfterTime = 60000\n";
  // As from the main menu: music plays, its output's thread runs.
  ProgramResult r = Run("profile create 4mvhzdk4\ndestroy splashScreen\nmusic audio/music/levelloop.mp3\nwait ms 500\n"
                        "scene attic\nwait ms 2100\nquit\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Heap 6 out of memory"), std::string::npos) << r.err;
  // What the exit takes down is done with: nothing is used after it went.
  // (What the game holds is not freed at such an end: the leak check's
  // report is no fault.)
  EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("WARNING: ThreadSanitizer"), std::string::npos) << r.err;
}

}  // namespace
