// Close-ups of the generated game folder in the real host, driven by the
// probe: the attic's chest opens its close-up over a dimmed attic, taps on
// and off the picture, the locket and the pearl that close it; the library's full-screen
// shelf left through the HUD's message; and on a touch screen ([vkt]
// PointTouchScreen) the touch discs, the pinch zoom, the pan with its damped
// drag and spring-back, the reset on completion and the developer's second
// finger; and a level finished with a close-up open, come back reset, on its
// main picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The attic's chest (SUB1 at -100, 110), the close-up (640 x 480 at the
// centre: x 192..831, y 144..623), the locket in it (HOT-locket at 180, 110).
constexpr int kChestX = 412, kChestY = 494;
constexpr int kLocketX = 692, kLocketY = 494;
// The round window's glass, outside the close-up.
constexpr int kGlassX = 540, kGlassY = 120;

// Each channel of the colour under black at alpha 0xaf.
uint32_t Dimmed(uint32_t colour) {
  uint32_t out = 0xff;
  for (int shift = 8; shift < 32; shift += 8) out |= (((colour >> shift) & 0xff) * (255 - 0xaf) / 255) << shift;
  return out;
}

std::vector<std::string> Heard(const std::string& dump, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& rest : Dumped(dump, "heard " + name)) {
    const size_t number = rest.find(' ');
    found.push_back(name + (number == std::string::npos ? "" : rest.substr(number)));
  }
  return found;
}

// The "heard" lines in order, without their times.
std::vector<std::string> HeardInOrder(const std::string& dump) {
  std::vector<std::string> found;
  for (const std::string& rest : Dumped(dump, "heard")) {
    std::istringstream in(rest);
    std::string name, ms, number;
    in >> name >> ms >> number;
    found.push_back(number.empty() ? name : name + " " + number);
  }
  return found;
}

struct SubSceneRun : GameFolderRun {
  void Touch() { std::ofstream(data.path / "vkt.kcf", std::ios::app) << "PointTouchScreen = 1\n"; }
};

TEST_F(SubSceneRun, TheAtticChestOpensItsCloseUpOverTheDimmedAtticUntilItsLastItemIsFound) {
  ProgramResult r = Run(
      "profile create tester\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
      // The opening conversation's three lines, clicked through.
      "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
      "read before.rgba\n"
      "listen OpenSubScene\nlisten CloseTopSubScene\nlisten DeactivateSubScene\nlisten SubExitButtonShow\n"
      "pointer down 412 494\npointer up 412 494\nwait frames 3\nread open.rgba\n"
      // On the picture, then outside it.
      "pointer down 300 300\npointer up 300 300\nwait frames 2\ndump sprite SubScene1\n"
      "pointer down 100 300\npointer up 100 300\nwait frames 2\ndump sprite SubScene1\n"
      // Again, and once more by message while open; then the locket.
      "pointer down 412 494\npointer up 412 494\nwait frames 2\nnumber hog OpenSubScene 1\ndump sprite SubScene1\n"
      // The ring beside it is found only while the pick list happens to
      // show it (its choice is random), and then it has to go first; a tap
      // on it unlisted is a tap on the picture. The locket is collected
      // once its two-second effect has run; the pearl, which the pick list
      // always shows, is still to be found.
      "pointer down 392 404\npointer up 392 404\nwait frames 2\n"
      "pointer down 692 494\npointer up 692 494\nwait ms 2300\n"
      "dump sprite SubScene1\ndump sprite SUB1.png\n"
      "pointer down 652 354\npointer up 652 354\nwait ms 2300\n"
      "dump sprite SubScene1\ndump sprite SUB1.png\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  // Around the close-up the attic is darkened by alpha 0xaf; the close-up's
  // own rim is drawn as it is.
  const Frame before = Read("before.rgba");
  const Frame open = Read("open.rgba");
  EXPECT_TRUE(Near(open.At(kGlassX, kGlassY), Dimmed(before.At(kGlassX, kGlassY))))
      << std::hex << open.At(kGlassX, kGlassY) << " from " << before.At(kGlassX, kGlassY);
  EXPECT_TRUE(Near(open.At(195, 147), 0x6a4a2affu)) << std::hex << open.At(195, 147);
  EXPECT_TRUE(Near(Dimmed(0xffffffffu), 0x505050ffu));

  // A tap on the picture left it open, one outside closed it; opening it
  // while open is reported and keeps it open.
  const std::vector<std::string> sprites = Dumped(dump, "sprite");
  ASSERT_EQ(sprites.size(), 7u) << dump;
  EXPECT_EQ(sprites[0].substr(0, 12), "SubScene1 1 ") << dump;
  EXPECT_EQ(sprites[1].substr(0, 12), "SubScene1 0 ") << dump;
  EXPECT_EQ(sprites[2].substr(0, 12), "SubScene1 1 ") << dump;
  EXPECT_NE(log.find("SubScene already open."), std::string::npos) << log;

  // With the pearl still to find the close-up stayed open after the
  // locket; the pearl was its last item: the close-up closed and its chest
  // went.
  EXPECT_EQ(sprites[3].substr(0, 12), "SubScene1 1 ") << dump;
  EXPECT_EQ(sprites[4].substr(0, 11), "SUB1.png 1 ") << dump;
  EXPECT_EQ(sprites[5].substr(0, 12), "SubScene1 0 ") << dump;
  EXPECT_EQ(sprites[6].substr(0, 11), "SUB1.png 0 ") << dump;
  EXPECT_EQ(HeardInOrder(dump),
            std::vector<std::string>({"OpenSubScene 1", "CloseTopSubScene", "OpenSubScene 1", "OpenSubScene 1",
                                      "DeactivateSubScene 1", "CloseTopSubScene"}))
      << dump;
  EXPECT_TRUE(Heard(dump, "SubExitButtonShow").empty()) << dump;
}

TEST_F(SubSceneRun, TheLibraryShelfFillsTheScreenAndClosesOnlyByTheHudsMessage) {
  ProgramResult r = Run(
      "profile create tester\nscene library\nwait ms 1200\n"
      "listen SubExitButtonShow\nlisten CloseTopSubScene\n"
      "pointer down 132 584\npointer up 132 584\nwait frames 3\nread shelf.rgba\n"
      "pointer down 1000 20\npointer up 1000 20\nwait frames 2\ndump sprite SubScene1\n"
      "message hog CloseTopSubScene\nwait frames 2\ndump sprite SubScene1\n"
      "message hog CloseTopSubScene\nwait frames 2\ndump sprite SubScene0\n"
      "build SUB0.png SubScene0\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(Heard(dump, "SubExitButtonShow").size(), 1u) << dump;
  // The shelf shows undimmed: there is no dim quad of a full-screen close-up.
  const Frame shelf = Read("shelf.rgba");
  EXPECT_TRUE(Near(shelf.At(512, 190), 0x7a5030ffu)) << std::hex << shelf.At(512, 190);
  const std::vector<std::string> sprites = Dumped(dump, "sprite");
  ASSERT_EQ(sprites.size(), 3u) << dump;
  // A tap anywhere leaves it open; the message closes the top one only, and
  // never the main picture.
  EXPECT_EQ(sprites[0].substr(0, 12), "SubScene1 1 ") << dump;
  EXPECT_EQ(sprites[1].substr(0, 12), "SubScene1 0 ") << dump;
  EXPECT_EQ(sprites[2].substr(0, 12), "SubScene0 1 ") << dump;
  EXPECT_NE(log.find("Expected a target index of 1 or above SUB0.png."), std::string::npos) << log;
}

// Finger script of the touch runs: the discs, a touch beside the door, two
// pinches, two drags at zoom 2, the second finger in the open close-up, the
// completion.
const char kFingers[] =
    "profile create tester\nset user cheat 1\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
    // The opening conversation's three lines, clicked through.
    "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
    "listen CollectableEntityCollected\nlisten DualTouch\nlisten LevelComplete\n"
    "dump tree HogLevel\n"
    "pointer down 840 328\npointer up 840 328\nwait frames 3\n"
    "finger 0 down 512 90\nfinger 1 down 512 190\nwait frames 2\ndump transform SubScene0\n"
    "finger 1 up 512 190\nfinger 0 up 512 90\nwait frames 2\n"
    "finger 0 down 512 90\nfinger 1 down 512 690\nwait frames 2\ndump transform SubScene0\n"
    "finger 1 up 512 690\nfinger 0 up 512 90\nwait frames 2\n"
    "finger 0 down 150 600\nfinger 0 move 170 600\nwait frames 1\n"
    "finger 0 move 670 600\nwait frames 1\ndump transform SubScene0\n"
    "finger 0 move 692 600\nwait frames 1\ndump transform SubScene0\n"
    "finger 0 move 704 600\nwait frames 1\ndump transform SubScene0\n"
    "finger 0 up 704 600\n"
    "wait frames 1\ndump transform SubScene0\nwait frames 1\ndump transform SubScene0\n"
    "wait frames 1\ndump transform SubScene0\nwait frames 1\ndump transform SubScene0\n"
    "wait frames 1\ndump transform SubScene0\n"
    "finger 0 down 600 600\nfinger 0 move 620 600\nwait frames 1\n"
    "finger 0 move 628 600\nwait frames 1\ndump transform SubScene0\n"
    "finger 0 up 628 600\n"
    "wait frames 1\ndump transform SubScene0\nwait frames 1\ndump transform SubScene0\n"
    "wait frames 1\ndump transform SubScene0\nwait frames 1\ndump transform SubScene0\n"
    // The second finger before the probe's completion: a completed level
    // puts its round score window over the scene, which takes the pointer.
    // The close-up is closed again, so that the completion finds the main
    // picture on top.
    "number hog OpenSubScene 1\nfinger 1 up 300 300\nwait frames 2\nmessage hog CloseTopSubScene\nwait frames 1\n"
    "message hog LevelComplete\ndump transform SubScene0\nquit\n";

TEST_F(SubSceneRun, OnATouchScreenFingersZoomAndPanTheAttic) {
  Touch();
  ProgramResult r = Run(kFingers);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // Every sub-scene carries its touch disc.
  const std::vector<std::string> tree = Dumped(dump, "tree");
  EXPECT_NE(std::find(tree.begin(), tree.end(), "    Background.pngTouchHitSpr"), tree.end()) << dump;
  EXPECT_NE(std::find(tree.begin(), tree.end(), "    BackgroundCloseup.pngTouchHitSpr"), tree.end()) << dump;
  // A touch whose disc overlaps the door's edge found it.
  EXPECT_EQ(Heard(dump, "CollectableEntityCollected").size(), 1u) << dump;

  const std::vector<std::string> transforms = Dumped(dump, "transform");
  const std::vector<std::string> expected = {
      "SubScene0 100 100 0 0",    // fingers 100 apart: 0.5, held at 1.0
      "SubScene0 200 200 0 0",    // 600 apart: 2.0
      "SubScene0 200 200 500 0",  // dragged 500
      "SubScene0 200 200 522 0",  // 22 more, 10 beyond the limit of 512
      "SubScene0 200 200 524 0",  // 12 more outwards move it 2
      "SubScene0 200 200 518 0",  // released: the overshoot halves
      "SubScene0 200 200 515 0",
      "SubScene0 200 200 514 0",
      "SubScene0 200 200 513 0",
      "SubScene0 200 200 512 0",
      "SubScene0 200 200 520 0",  // 8 over
      "SubScene0 200 200 516 0",  // back by 4, 2, 1, 1
      "SubScene0 200 200 514 0",
      "SubScene0 200 200 513 0",
      "SubScene0 200 200 512 0",
      "SubScene0 100 100 0 0",    // the level completed
  };
  EXPECT_EQ(transforms, expected) << dump;
  // The second finger lifted in the open close-up completes the level, then
  // the probe does.
  EXPECT_EQ(Heard(dump, "DualTouch").size(), 1u) << dump;
  EXPECT_EQ(Heard(dump, "LevelComplete").size(), 2u) << dump;
}

TEST_F(SubSceneRun, WithAMouseFingersMoveNothing) {
  ProgramResult r = Run(kFingers);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  for (const std::string& transform : Dumped(dump, "transform")) EXPECT_EQ(transform, "SubScene0 100 100 0 0") << dump;
  EXPECT_EQ(Dumped(dump, "transform").size(), 16u) << dump;
  // No touch discs and no touch beside the door. The second pointer's
  // release still says "DualTouch" (the cheat flag is on), but with a mouse
  // the level does not complete on it: the one completion is the probe's.
  EXPECT_EQ(dump.find("TouchHitSpr"), std::string::npos) << dump;
  EXPECT_TRUE(Heard(dump, "CollectableEntityCollected").empty()) << dump;
  EXPECT_FALSE(Heard(dump, "DualTouch").empty()) << dump;
  EXPECT_EQ(Heard(dump, "LevelComplete").size(), 1u) << dump;
}

// A level finished with a close-up open, as the player finds it again after
// its round score: played again by Replay, continued and visited again from
// the map, quit while the round score showed (stored as the quit reset it),
// or stopped outright there (stored as the round score opened it). Each
// comes back reset: every close-up closed, and no exit button left over for
// a full-screen one.
struct ClosedOnReset {
  const char* name;
  const char* level;
  bool opening;          // the level opens with a conversation to click through
  int buttonX, buttonY;  // the close-up's button
  std::string then;      // the first run's script once the round score shows
  bool nextStart;        // a second run shows the level again
  bool stoppedOutright;  // ... from the state stored as the round score opened
};

void PrintTo(const ClosedOnReset& c, std::ostream* out) { *out << c.name; }

struct FinishedWithACloseUpOpen : GameFolderRun, ::testing::WithParamInterface<ClosedOnReset> {
  void Play(const std::string& script) {
    ProgramResult r = Run(script);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err << log;
  }
};

const char kLooked[] = "wait frames 3\ndump shown SubScene1\ndump shown GameGuiSubSceneExitButton\nquit\n";

TEST_P(FinishedWithACloseUpOpen, ComesBackResetOnItsMainPicture) {
  const ClosedOnReset& c = GetParam();
  const std::string level = c.level, at = std::to_string(c.buttonX) + " " + std::to_string(c.buttonY);
  const std::string line = "pointer down 812 684\npointer up 812 684\nwait frames 3\n";
  // The celebration's steps end the level as its last find would.
  Play("profile create tester\ndestroy splashScreen\nscene " + level + "\nwait ms 1200\n" +
       (c.opening ? line + line + line : "") + "pointer down " + at + "\npointer up " + at +
       "\nwait frames 3\ndump shown SubScene1\nmessage hog LevelCompleteCongrats\n"
       "await roundScoreContinueButton shown\ndump key user levdat:" +
       level + "\n" + c.then);
  if (HasFatalFailure()) return;
  const std::vector<std::string> opened = Dumped(dump, "shown SubScene1");
  ASSERT_FALSE(opened.empty()) << dump;
  ASSERT_EQ(opened.front(), "1") << dump;
  if (c.stoppedOutright) {
    std::string user = ReadWholeFile(work.path / "user0.txt");
    const std::string key = "levdat:" + level + " = \"";
    const size_t start = user.find(key), end = user.find('"', start + key.size());
    ASSERT_NE(start, std::string::npos) << user;
    std::string kept;
    for (const std::string& found : LinesOf(dump))
      if (found.rfind("levdat:" + level + "=", 0) == 0) kept = found.substr(level.size() + 8);
    ASSERT_FALSE(kept.empty()) << dump;
    std::ofstream(work.path / "user0.txt", std::ios::binary)
        << user.replace(start + key.size(), end - start - key.size(), kept);
  }
  if (c.nextStart) Play("destroy splashScreen\nscene " + level + "\nawaitbuilt " + level + "\n" + kLooked);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Dumped(dump, "shown SubScene1").back(), "0") << dump;
  EXPECT_EQ(Dumped(dump, "shown GameGuiSubSceneExitButton").back(), "0") << dump;
}

// The attic's chest and the library's full-screen shelf.
constexpr int kShelfX = 132, kShelfY = 584;

INSTANTIATE_TEST_SUITE_P(
    Levels, FinishedWithACloseUpOpen,
    ::testing::Values(
        ClosedOnReset{"AtticPlayedAgain", "attic", true, kChestX, kChestY,
                      std::string("press roundScoreReplayButton\n") + kLooked, false, false},
        ClosedOnReset{"AtticContinuedAndVisitedAgain", "attic", true, kChestX, kChestY,
                      std::string("press roundScoreContinueButton\nawaitbuilt map\nwait ms 600\nscene attic\n"
                                  "fadeout 500\nwait ms 1500\n") +
                          kLooked,
                      false, false},
        ClosedOnReset{"AtticQuitAtItsRoundScore", "attic", true, kChestX, kChestY, "quit\n", true, false},
        ClosedOnReset{"AtticStoppedAtItsRoundScore", "attic", true, kChestX, kChestY, "quit\n", true, true},
        ClosedOnReset{"LibraryPlayedAgain", "library", false, kShelfX, kShelfY,
                      std::string("press roundScoreReplayButton\n") + kLooked, false, false},
        ClosedOnReset{"LibraryStoppedAtItsRoundScore", "library", false, kShelfX, kShelfY, "quit\n", true, true}),
    [](const ::testing::TestParamInfo<ClosedOnReset>& info) { return std::string(info.param.name); });

}  // namespace
