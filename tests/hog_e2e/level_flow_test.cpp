// A level of the generated game folder played in the real host by the probe
// module: the attic's pictures in the frame read back, a tap that collects the
// door, the cheat key that completes the level and hands over to the map
// after the fade, the user file that keeps the attic's state for the next run,
// a window closed in a level that stores it, and a headless host in a level
// that keeps its memory and ends on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "game_folder_run.h"

using namespace hog_game;

namespace {

// The door (HOT-door at 400, -60 from the canvas centre, 120 x 200) covers
// x 852..971, y 224..423: its gold knob is at 950, 328, its outermost four
// pixels are clear.
constexpr int kDoorX = 950, kDoorY = 328;
constexpr uint32_t kDoorKnob = 0xd4a017ff;
constexpr int kDoorClearX = 853, kDoorClearY = 225;
// The book (PCK-book at -60, -40, 96 x 72, waiting for a pick list) has its
// red cover's middle at 452, 344.
constexpr int kBookX = 452, kBookY = 344;
constexpr uint32_t kBookCover = 0xa83a3aff;
// The round window's glass in the main picture, clear of every item.
constexpr int kGlassX = 540, kGlassY = 120;
constexpr uint32_t kGlass = 0x8ab0d0ff;


// The number after "<word> " on the dump's lines that begin so.
std::vector<int> Numbers(const std::string& dump, const std::string& word) {
  std::vector<int> numbers;
  for (const std::string& rest : Dumped(dump, word)) numbers.push_back(std::stoi(rest.substr(rest.rfind(' ') + 1)));
  return numbers;
}

// The user's play time the dump's "time=" line gave; -1 when there is none.
int PlayTime(const std::string& dump) {
  for (const std::string& line : LinesOf(dump))
    if (line.rfind("time=", 0) == 0) return std::stoi(line.substr(5));
  return -1;
}

struct LevelFlow : GameFolderRun {
  std::string User() const { return ReadWholeFile(work.path / "user0.txt"); }
};

TEST_F(LevelFlow, TheCheatProfileCollectsCompletesAndHandsTheAtticOverToTheMap) {
  ProgramResult r = Run(
      "profile create 4mvhzdk4\nlisten CollectableEntityCollected\nlisten LevelComplete\n"
      "destroy splashScreen\nscene attic\nwait ms 1200\nread attic.rgba\n"
      // The opening conversation's three lines, clicked through.
      "pointer down 812 684\npointer up 812 684\nwait frames 3\n"
      "pointer down 812 684\npointer up 812 684\nwait frames 3\n"
      "pointer down 812 684\npointer up 812 684\nwait frames 3\n"
      // A clear pixel inside the door's rectangle, then a press on the door
      // released elsewhere, then a whole tap on its knob.
      "pointer down 853 225\npointer up 853 225\nwait frames 3\n"
      "pointer down 950 328\npointer up 20 20\nwait frames 3\n"
      "dump tree AppDisplay\n"
      // The door's collection ends with its two-second fade.
      "pointer down 950 328\npointer up 950 328\nwait ms 2100\nread tapped.rgba\n"
      // The first hint-free level's achievement pop-up (3.5 s) holds the
      // round score back before its own 1.1 s start.
      "char s\ndump scene\nwait ms 5000\npointer down 622 534\npointer up 622 534\n"
      "wait ms 1200\ndump key user time\ndump key user CurrLev\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;

  // The attic shows its main picture and the door on it.
  const Frame attic = Read("attic.rgba");
  EXPECT_TRUE(Near(attic.At(kGlassX, kGlassY), kGlass)) << std::hex << attic.At(kGlassX, kGlassY);
  EXPECT_TRUE(Near(attic.At(kDoorX, kDoorY), kDoorKnob)) << std::hex << attic.At(kDoorX, kDoorY);
  EXPECT_FALSE(Near(attic.At(kDoorClearX, kDoorClearY), kDoorKnob)) << std::hex << attic.At(kDoorClearX, kDoorClearY);

  // Only the whole tap on the knob collected it, once; it is off the screen.
  EXPECT_EQ(Dumped(dump, "heard CollectableEntityCollected").size(), 1u) << dump;
  const Frame tapped = Read("tapped.rgba");
  EXPECT_FALSE(Near(tapped.At(kDoorX, kDoorY), kDoorKnob)) << std::hex << tapped.At(kDoorX, kDoorY);
  EXPECT_TRUE(Near(tapped.At(kGlassX, kGlassY), kGlass));

  // "s" completes the level: one "LevelComplete", the round score window,
  // whose Continue goes on (there is no closing conversation), and the
  // map, pointing at the stars, is built once the half-second fade-out has run.
  ASSERT_EQ(Dumped(dump, "heard LevelComplete").size(), 1u) << dump;
  const std::vector<int> typed = Numbers(dump, "heard LevelComplete");
  std::vector<std::string> built = Dumped(dump, "built");
  ASSERT_GE(built.size(), 2u) << dump;
  EXPECT_EQ(built[built.size() - 2].rfind("attic ", 0), 0u) << dump;
  EXPECT_EQ(built.back().rfind("map ", 0), 0u) << dump;
  EXPECT_GE(Numbers(dump, "built").back() - typed[0], 500) << dump;
  EXPECT_EQ(log.find("-post"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krCHogLevel"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR(krIHogLevel"), std::string::npos) << log;

  // The attic's state, the map as the current level and the stars it points
  // at are in the user file; the play time
  // was added once, no more than the attic was shown.
  const std::string user = User();
  EXPECT_NE(user.find("levdat:attic = \""), std::string::npos) << user;
  EXPECT_NE(user.find("currlev = \"map\",\r\n"), std::string::npos) << user;
  EXPECT_NE(user.find("maplev = \"jtd_stars\",\r\n"), std::string::npos) << user;
  const std::vector<int> builtMs = Numbers(dump, "built");
  const int playMs = PlayTime(dump);
  EXPECT_GT(playMs, 1000) << dump;
  // (The load's own update of 1 ms counts too.)
  EXPECT_LE(playMs, builtMs.back() - builtMs[builtMs.size() - 2] + 1) << dump;

  // The next run starts in the map's profile; the attic re-entered comes
  // back as continuing past the round score left it, reset (the door shows
  // again), and says nothing of it.
  r = Run("listen CollectableEntityCollected\ndestroy splashScreen\nscene attic\nwait ms 1200\nread again.rgba\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const Frame again = Read("again.rgba");
  EXPECT_TRUE(Near(again.At(kGlassX, kGlassY), kGlass)) << std::hex << again.At(kGlassX, kGlassY);
  EXPECT_TRUE(Near(again.At(kDoorX, kDoorY), kDoorKnob)) << std::hex << again.At(kDoorX, kDoorY);
  EXPECT_TRUE(Dumped(dump, "heard CollectableEntityCollected").empty()) << dump;
}

// A picked item no list has activated neither takes the pointer nor is
// collected; the door takes it on a press and lets it go on a release
// elsewhere, collecting nothing.
TEST_F(LevelFlow, AnUnactivatedItemIgnoresTapsAndAPressReleasedElsewhereLetsGo) {
  // Here the attic's list holds one item, one of those it lists first (the
  // required lamp, the hidden coin and pearl): left to fill four slots it
  // would pick the rest at random, the book among them.
  std::string settings = ReadWholeFile(data.path / "scenes/attic/attic.txt");
  const std::string itemCount = "numHogItems = \"6\"";
  const size_t at = settings.find(itemCount);
  ASSERT_NE(at, std::string::npos) << settings;
  data.Write("scenes/attic/attic.txt", settings.replace(at, itemCount.size(), "numHogItems = \"1\""));
  ProgramResult r = Run(
      "profile create alice\nlisten CollectableEntityCollected\ndestroy splashScreen\nscene attic\nwait ms 1200\n"
      // The opening conversation's three lines, clicked through.
      "pointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\npointer down 812 684\npointer up 812 684\nwait frames 3\n"
      "pointer down 452 344\ndump priority\npointer up 452 344\nwait frames 3\n"
      "pointer down 950 328\ndump priority\nwait frames 2\npointer move 20 20\npointer up 20 20\nwait frames 1\n"
      "dump priority\nwait frames 3\nread after.rgba\ndump text itemCountText\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  EXPECT_EQ(Dumped(dump, "priority"), (std::vector<std::string>{"none", "HOT-door.png", "none"})) << dump;
  EXPECT_TRUE(Dumped(dump, "heard CollectableEntityCollected").empty()) << dump;
  EXPECT_EQ(Dumped(dump, "text itemCountText"), (std::vector<std::string>{"0 / 1"})) << dump;
  const Frame after = Read("after.rgba");
  EXPECT_TRUE(Near(after.At(kBookX, kBookY), kBookCover)) << std::hex << after.At(kBookX, kBookY);
  EXPECT_TRUE(Near(after.At(kDoorX, kDoorY), kDoorKnob)) << std::hex << after.At(kDoorX, kDoorY);
}

TEST_F(LevelFlow, ClosingTheWindowInALevelStoresItOnce) {
  // The host closes the window at its 240th frame; the probe notes its
  // clock at every frame until then.
  data.Write("input.txt", "240 close\n");
  std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScript = \"rom://input.txt\"\n";
  std::string script = "profile create alice\nscene attic\n";
  for (int frame = 0; frame < 600; ++frame) script += "dump scene\nwait frames 1\n";
  ProgramResult r = Run(script);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  const std::vector<int> builtMs = Numbers(dump, "built");
  ASSERT_FALSE(builtMs.empty()) << dump;
  ASSERT_EQ(Dumped(dump, "built").back().rfind("attic ", 0), 0u) << dump;
  const std::vector<std::string> scenes = Dumped(dump, "scene");
  ASSERT_FALSE(scenes.empty()) << dump;
  // "scene <pending, none after a reload> <ms> <fade>"
  const std::string& last = scenes.back();
  const int lastMs = std::stoi(last.substr(last.find(' ') + 1));

  // Stored once: the attic's state, and the time it was shown counted once.
  const std::string user = User();
  EXPECT_EQ(Occurrences(user, "levdat:attic = \""), 1) << user;
  EXPECT_NE(user.find("currlev = \"attic\",\r\n"), std::string::npos) << user;
  r = Run("dump key user time\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const int playMs = PlayTime(dump);
  EXPECT_GT(playMs, lastMs - builtMs.back() - 200) << dump;
  EXPECT_LE(playMs, lastMs - builtMs.back() + 200) << dump;
}

// Headless, the view is a pbuffer whose swap presents nothing; the level's
// frames must still be drawn one by one, not heaped up in the GL library
// until something reads them back.
TEST_F(LevelFlow, AHeadlessLevelKeepsItsMemoryOverThousandsOfFrames) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow and quarantine take more memory than the bound";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow and allocation records take more memory than the bound";
#endif
  ProgramResult r = Run("profile create alice\ndestroy splashScreen\nscene benchhog\nawaitbuilt benchhog\n"
                        "wait frames 3000\nquit\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err << log;
  // The host with the level holds under 200 MiB; heaped-up frames add about
  // 100 KiB each, 300 MiB over these.
  EXPECT_LT(r.peakMemoryKiB, 300L * 1024) << "peak resident memory in KiB";
}

// With no window to read SDL's quit event, a SIGTERM turned into one was lost
// and the host ran on; it must end the process as it does any other.
TEST_F(LevelFlow, SigtermEndsAHeadlessHostInALevel) {
  data.Write("script.txt", "profile create alice\ndestroy splashScreen\nscene benchhog\nawaitbuilt benchhog\n"
                           "wait frames 5\nread shown.rgba\nwait frames 100000000\n");
  bool sent = false;
  ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                               {"DISPLAY=", "SDL_AUDIODRIVER=dummy"}, 120, "", [&](pid_t host) {
                                 // Sound and the level are up once the frame is read back.
                                 if (!sent && fs::exists(work.path / "shown.rgba")) sent = kill(host, SIGTERM) == 0;
                               });
  ASSERT_TRUE(sent) << r.err;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
}

}  // namespace
