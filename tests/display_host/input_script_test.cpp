// Scripted input through the real host, headless: the display probe shows
// frames and logs every callback with the count of frames it has shown; the
// events of the script reach it at their frames, as a person's would.
//
// The host shows one frame of its own at start-up (before the module runs),
// so the probe's frame k is the host's presented frame k + 1: an event the
// script puts at frame N is logged by the probe at N - 1.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/png_reader.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;

struct ScriptedRun : ::testing::Test {
  vkt_test::TempFolder data{"script-data"};
  vkt_test::TempFolder work{"script-work"};
  vkt_test::ProgramResult result;
  bool writeScript = true;

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "display_probe.q86", data.path / "probe.q86");
    data.Write("vkt.kcf", "[vkt]\nWinWidth = 64\nWinHeight = 48\nInputScript = \"rom://input.txt\"\nDebugLogFile = \"" +
                              (work.path / "debug.log").string() + "\"\n");
  }

  // Runs the probe with the script; the probe's log, one entry per line.
  std::vector<std::string> Run(const std::string& script, int frames = 200) {
    if (writeScript) data.Write("input.txt", script);
    data.Write("app.kcf", "[probe]\naction = script\nframes = " + std::to_string(frames) + "\n");
    result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                  {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 60);
    std::vector<std::string> lines;
    std::istringstream log(vkt_test::ReadWholeFile(work.path / "script.txt"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(ScriptedRun, PointerKeysAndCharactersArriveAtTheirFrames) {
  std::vector<std::string> log = Run(
      "# moves, clicks, keys and text\n"
      "\n"
      "30 pointer-move 12 34\n"
      "31 pointer-down 1\n"
      "32 pointer-up 1 20 21\n"
      "33 pointer-down right\n"
      "33 pointer-up 3\n"
      "40 key-down escape\n"
      "41 key-up escape\n"
      "42 key-down shift\n"
      "42 key-down A\n"
      "43 key-up a\n"
      "43 key-up shift\n"
      "44 key-down F1\n"
      "44 key-down f1\n"
      "44 key-up f1\n"
      "45 char a\n"
      "46 char U+00E9\n"
      "47 char h\xC3\xA9!\n"
      "60 quit\n");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> want = {
      "29 move 12,34",
      "30 button-down 0 12,34",
      "31 move 20,21",  // a release elsewhere moves the pointer there first
      "31 button-up 0 20,21",
      "32 button-down 1 20,21",
      "32 button-up 1 20,21",
      "39 key-down 1",  // escape: its key, then the control character a desktop types
      "39 char 001b",
      "40 key-up 1",
      "41 key-down 5",  // shift
      "41 key-down 23",  // a
      "42 key-up 23",
      "42 key-up 5",
      "43 key-down 49",  // f1; pressed again while held it only repeats
      "43 key-up 49",
      "44 char 0061",
      "45 char 00e9",
      "46 char 0068",
      "46 char 00e9",
      "46 char 0021",
      "59 quit-request",
      "59 end",
  };
  EXPECT_EQ(log, want) << result.err;
}

// GL swaps count as frames as surface shows do. With the host's start-up
// frame, the events of frame N arrive after the probe's swap N - 1: the quit
// request is seen right after it, and key callbacks run in the yield that
// begins the probe's next swap, N.
TEST_F(ScriptedRun, GlSwapsTimeTheScriptToo) {
  fs::copy_file(kBin / "host_probe.q86", data.path / "probe.q86", fs::copy_options::overwrite_existing);
  data.Write("input.txt", "12 key-down space\n13 key-up space\n20 close\n");
  data.Write("app.kcf", "[probe]\naction = glscript\nframes = 200\n");
  result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM=surfaceless"},
                                60);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(vkt_test::ReadWholeFile(work.path / "glscript.txt"), "12 key-down 8\n13 key-up 8\n19 quit-request\n")
      << result.err;
}

// A screenshot step writes the frame presented at its number, read back
// before the swap: the probe's swap k (host frame k + 1) is green when k is
// odd and black when even. Two steps may share a frame; a frame the run never
// reaches writes nothing, and a path the runtime refuses is reported.
TEST_F(ScriptedRun, ScreenshotsWriteTheFramePresentedAtTheirNumber) {
  fs::copy_file(kBin / "host_probe.q86", data.path / "probe.q86", fs::copy_options::overwrite_existing);
  data.Write("input.txt",
             "12 screenshot ram://even.png\n13 screenshot ram://odd.png\n13 screenshot ram://odd again.png\n"
             "14 screenshot ram://../outside.png\n20 close\n30 screenshot ram://late.png\n");
  data.Write("app.kcf", "[probe]\naction = glscript\nframes = 200\n");
  result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM=surfaceless"},
                                60);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.status, 0) << result.err;
  const struct {
    const char* file;
    uint8_t green;
  } shots[] = {{"even.png", 255}, {"odd.png", 0}, {"odd again.png", 0}};
  for (const auto& shot : shots) {
    SCOPED_TRACE(shot.file);
    vkt::test::PngImage image;
    ASSERT_EQ(vkt::test::PngReadFile((work.path / shot.file).string(), &image), "");
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{30, 20}}) {
      const uint8_t* p = image.Pixel(x, y);
      EXPECT_EQ(int(p[0]), 0);
      EXPECT_EQ(int(p[1]), shot.green);
      EXPECT_EQ(int(p[2]), 0);
    }
  }
  EXPECT_FALSE(fs::exists(work.path / "late.png"));
  EXPECT_FALSE(fs::exists(work.path.parent_path() / "outside.png"));
  EXPECT_NE(result.err.find("InputScript ram://../outside.png: screenshot not written"), std::string::npos)
      << result.err;
}

// A snapshot is an event: it waits with the others and writes the frame
// presented after it, wherever the wait before it has taken the frame count.
// The key pressed with it shows the probe's frame at that moment.
TEST_F(ScriptedRun, ASnapshotWaitsWithTheEventsAndWritesTheNextFrame) {
  fs::copy_file(kBin / "host_probe.q86", data.path / "probe.q86", fs::copy_options::overwrite_existing);
  data.Write("input.txt", "5 wait 300\n6 snapshot ram://snap.png\n6 key-down space\n7 key-up space\n"
                          "7 wait 200\n8 close\n");
  data.Write("app.kcf", "[probe]\naction = glscript\nframes = 100000\n");
  result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM=surfaceless"},
                                120);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string log = vkt_test::ReadWholeFile(work.path / "glscript.txt");
  ASSERT_EQ(log.find(" key-down 8\n") != std::string::npos, true) << log;
  const int pressed = std::stoi(log.substr(0, log.find(' ')));
  // The wait held both far beyond frame 6.
  EXPECT_GT(pressed, 8) << log;
  vkt::test::PngImage image;
  ASSERT_EQ(vkt::test::PngReadFile((work.path / "snap.png").string(), &image), "");
  ASSERT_EQ(image.width, 64);
  // The probe's swap k is green when k is odd: the snapshot is the next frame
  // presented, the one in which the probe got the key.
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    if (shot > 0) {
      data.Write("input.txt", "5 wait " + std::to_string(300 + shot * 7) +
                                  "\n6 snapshot ram://snap.png\n6 key-down space\n7 key-up space\n7 wait 200\n8 close\n");
      result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                    {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM=surfaceless"},
                                    120);
      ASSERT_EQ(result.status, 0) << result.err;
    }
    const std::string seen = vkt_test::ReadWholeFile(work.path / "glscript.txt");
    const int at = std::stoi(seen.substr(0, seen.find(' ')));
    ASSERT_EQ(vkt::test::PngReadFile((work.path / "snap.png").string(), &image), "");
    EXPECT_EQ(int(image.Pixel(30, 20)[1]), at % 2 == 1 ? 255 : 0) << seen;
  }
}

// Close (the window's button) and quit (the desktop's end of session) both
// ask the application to end, at the frame the script gives.
TEST_F(ScriptedRun, CloseAndQuitEndTheRunAtTheirFrame) {
  for (const char* how : {"close", "quit"}) {
    SCOPED_TRACE(how);
    std::vector<std::string> log = Run(std::string("25 ") + how + "\n");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(log, (std::vector<std::string>{"24 quit-request", "24 end"})) << result.err;
  }
}

// A game that stops drawing while it is in the background still gets its
// activation back: a wait runs by the clock, not by frames.
TEST_F(ScriptedRun, DeactivationWaitAndActivation) {
  std::vector<std::string> log = Run(
      "20 deactivate\n"
      "20 wait 150\n"
      "20 activate\n"
      "21 close\n",
      100000);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(log.size(), 4u) << result.err;
  EXPECT_EQ(log[0], "19 deactivated");
  auto frameOf = [](const std::string& line) { return std::stoi(line.substr(0, line.find(' '))); };
  EXPECT_EQ(log[1].substr(log[1].find(' ')), " activated");
  EXPECT_GT(frameOf(log[1]), 19) << "the application went on showing frames during the wait";
  EXPECT_EQ(log[2], std::to_string(frameOf(log[1])) + " quit-request");
}

// A malformed line is named with its number; the events before it play and
// nothing after it does.
TEST_F(ScriptedRun, MalformedLineStopsTheScriptAndIsNamed) {
  std::vector<std::string> log = Run(
      "10 pointer-move 1 2\n"
      "# a comment\n"
      "12 jump 3\n"
      "14 close\n",
      40);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(log, (std::vector<std::string>{"9 move 1,2", "40 end"})) << result.err;
  const std::string said = "InputScript rom://input.txt: line 3: unknown event \"jump\"; the script stops there";
  EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
  EXPECT_NE(vkt_test::ReadWholeFile(work.path / "debug.log").find(said), std::string::npos);
}

TEST_F(ScriptedRun, AMissingScriptIsReportedAndTheRunGoesOn) {
  writeScript = false;
  std::vector<std::string> log = Run("", 5);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(log, (std::vector<std::string>{"5 end"}));
  EXPECT_NE(result.err.find("InputScript rom://input.txt: the file cannot be read"), std::string::npos) << result.err;
}

// With InputScriptFollow the lines appended to the script while the run goes
// on are played too: a test looks at a snapshot, then presses a key and
// closes the window.
struct FollowedRun : ScriptedRun {
  std::thread run;
  std::atomic<pid_t> pid{0};
  void Start(const std::string& script) {
    fs::copy_file(kBin / "host_probe.q86", data.path / "probe.q86", fs::copy_options::overwrite_existing);
    std::ofstream(data.path / "vkt.kcf", std::ios::app) << "InputScriptFollow = 1\n";
    data.Write("input.txt", script);
    data.Write("app.kcf", "[probe]\naction = glscript\nframes = 1000000\n");
    run = std::thread([&] {
      result = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                    {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "EGL_PLATFORM=surfaceless"},
                                    120, "", [&](pid_t p) { pid = p; });
    });
  }
  void TearDown() override {
    if (run.joinable()) {
      if (pid != 0) kill(pid, SIGKILL);
      run.join();
    }
  }
  void Append(const std::string& lines) { std::ofstream(data.path / "input.txt", std::ios::app) << lines; }
  // Whether the file appeared in the work folder (or the text in it) within a minute.
  bool Appears(const char* file, const std::string& text = "") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      if (fs::exists(work.path / file) && vkt_test::ReadWholeFile(work.path / file).find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
};

TEST_F(FollowedRun, LinesAppendedWhileTheRunGoesOnArePlayed) {
  Start("5 wait 100\n6 snapshot ram://first.png\n");
  ASSERT_TRUE(Appears("first.png"));
  {
    std::ofstream script(data.path / "input.txt", std::ios::app);
    // A line written in two pieces is read once it is whole.
    script << "6 key-down sp" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    script << "ace\n6 key-up space\n6 wait 100\n7 snapshot ram://second.png\n" << std::flush;
  }
  ASSERT_TRUE(Appears("second.png"));
  Append("7 close\n");
  run.join();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string log = vkt_test::ReadWholeFile(work.path / "glscript.txt");
  // The key came after the first snapshot, the window's close after the second.
  ASSERT_NE(log.find(" key-down 8\n"), std::string::npos) << log << result.err;
  EXPECT_NE(log.find(" key-up 8\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" quit-request\n"), std::string::npos) << log;
  EXPECT_GT(std::stoi(log), 6) << log;
}

// A malformed line appended is named, and nothing after it plays: the close
// behind it leaves the run going.
TEST_F(FollowedRun, AMalformedLineAppendedStopsTheScript) {
  Start("5 snapshot ram://first.png\n");
  ASSERT_TRUE(Appears("first.png"));
  Append("6 jump\n7 close\n");
  EXPECT_TRUE(Appears("debug.log", "InputScript rom://input.txt: line 2: unknown event \"jump\"; the script stops there"))
      << vkt_test::ReadWholeFile(work.path / "debug.log");
  Append("8 close\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(fs::exists(work.path / "glscript.txt")) << "the run was closed";
}

}  // namespace
