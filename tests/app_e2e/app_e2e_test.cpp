// The framework's main and frame loop in the real host. The game module runs
// on the game's own folder until the runtime's time limit, or under Xvfb until
// Alt+F4; the test harness module (app_probe) records its hooks and frames
// while the input script pauses, closes and presses keys, and a stand-in
// mouse extension refuses the start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;


namespace {

const fs::path kBin = VKT_BIN_DIR;
const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kTestExtensions = fs::path(VKT_BINARY_DIR) / "testext";

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
bool Has(const std::string& text, const std::string& part) { return Count(text, part) > 0; }

// The failed checks the log reports (each report's first line).
std::vector<std::string> Reports(const std::string& log) {
  std::vector<std::string> reports;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ERROR(", 0) == 0 && Has(line, ") ASSERT failure")) reports.push_back(line);
  return reports;
}

bool CrashLogIn(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("crashlog", 0) == 0) return true;
  return false;
}

class HostRun : public ::testing::Test {
 protected:
  vkt_test::ProgramResult Run(std::vector<std::string> environment = {}, int limitSeconds = 120) {
    environment.insert(environment.end(), {"SDL_AUDIODRIVER=dummy", "DISPLAY="});
    const auto start = std::chrono::steady_clock::now();
    vkt_test::ProgramResult r =
        vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, limitSeconds);
    elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return r;
  }
  std::string Work(const char* name) const { return vkt_test::ReadWholeFile(work.path / name); }

  vkt_test::TempFolder data{"app-data"};
  vkt_test::TempFolder work{"app-work"};
  std::chrono::milliseconds elapsed{0};
};

// ---- The game on its own folder ----

class GameRun : public HostRun {
 protected:
  void SetUp() override {
    // The folder as it ships, without the levels' pictures and sounds, which
    // nothing reads before a level starts.
    for (const auto& entry : fs::directory_iterator(kGameFolder)) {
      const std::string name = entry.path().filename().string();
      if (name == "scenes" || name == "audio" || name == "music") continue;
      fs::copy(entry.path(), data.path / name, fs::copy_options::recursive);
    }
  }
  void KcfAppend(const std::string& text) {
    data.Write("vkt.kcf", vkt_test::ReadWholeFile(data.path / "vkt.kcf") + "\n" + text);
  }
};

TEST_F(GameRun, HeadlessItRunsUntilTheTimeLimitAndLogsTheScreenModes) {
  KcfAppend("[vkt]\nWinHeadless = 1\nSysQuitAfterTime = 1500\n");
  vkt_test::ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GE(elapsed.count(), 1400);
  const std::string log = Work("log.txt");
  EXPECT_EQ(Count(log, "SUPPORTED SCREEN MODE:"), 11) << log;
  EXPECT_EQ(Count(log, "Setting best desktop res to:1024x768.\n"), 1) << log;
  EXPECT_EQ(Count(log, "Setting full screen resolution to 1024x768.\n"), 1) << log;
  EXPECT_EQ(Reports(log), std::vector<std::string>{}) << log;
  EXPECT_FALSE(Has(log, "Failed to load any localised strings.")) << log;
  EXPECT_FALSE(CrashLogIn(work.path));
}

TEST_F(GameRun, WithoutStringsOneReportAndABrokenCursorFileItsParseReport) {
  fs::remove(data.path / "strings.txt");
  data.Write("cursors/software/default.xml", "<sequence><img name=\"default\"/><framelist></sequence>\n");
  KcfAppend("[vkt]\nWinHeadless = 1\nSysQuitAfterTime = 500\n");
  vkt_test::ProgramResult r = Run();
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = Work("log.txt");
  EXPECT_EQ(Count(log, "Failed to load any localised strings."), 1) << log;
  // The strings' report, the cursor file's parse report, and the cursor's
  // animation stopping for want of a timeline: faults of the data, each told
  // as a plain error, with no check failed.
  EXPECT_EQ(Reports(log).size(), 0u) << log;
  EXPECT_EQ(Count(log, "ERROR(krCAnimationDataInstance::loadFromFile) Failed to parse animation file "
                       "cursors/software/default.xml"),
            1)
      << log;
  EXPECT_EQ(Count(log, "No timeline 'main'; the animation stops."), 1) << log;
  EXPECT_EQ(Count(log, "cursors/software/default.xml"), 1) << log;
  EXPECT_FALSE(CrashLogIn(work.path));
}

class GameXvfb : public GameRun {
 protected:
  void SetUp() override {
    if (!vkt_test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    GameRun::SetUp();
    if (IsSkipped()) return;
    server = std::make_unique<vkt_test::XvfbServer>("1152x864x24");
    ASSERT_TRUE(server->Ready()) << "Xvfb did not report its display";
    x11 = std::make_unique<vkt_test::X11Screen>(server->Display());
    ASSERT_TRUE(x11->Open());
  }
  void TearDown() override {
    if (runner.joinable()) runner.join();
    x11.reset();
    server.reset();
  }
  void Xdotool(const std::vector<std::string>& arguments) { server->Xdotool(arguments, work.path); }

  std::unique_ptr<vkt_test::XvfbServer> server;
  std::unique_ptr<vkt_test::X11Screen> x11;
  std::thread runner;
  vkt_test::ProgramResult host;
};

TEST_F(GameXvfb, TheWindowCoversTheScreenInBlackAndAltF4EndsTheGame) {
  if (!vkt_test::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  runner = std::thread([this] {
    host = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                {"DISPLAY=" + server->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                 "EGL_PLATFORM"},
                                90);
  });
  vkt_test::X11Geometry seen;
  unsigned long window = 0;
  const bool covers = vkt_test::X11Screen::Eventually(
      [&] {
        window = x11->FindTopLevel("Yulmarra");
        return window != 0 && x11->Geometry(window, &seen) && seen.viewable && seen.width == 1152 &&
               seen.height == 864;
      },
      20s);
  // The first frames are black all over.
  bool black = false;
  if (covers) {
    black = vkt_test::X11Screen::Eventually(
        [&] {
          for (const auto& [x, y] : {std::pair{5, 5}, {576, 432}, {1146, 858}, {1000, 100}}) {
            uint8_t rgb[3] = {255, 255, 255};
            if (!x11->ScreenPixel(x, y, rgb) || rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0) return false;
          }
          return true;
        },
        20s);
    Xdotool({"windowfocus", "--sync", std::to_string(window)});
    Xdotool({"key", "--clearmodifiers", "alt+F4"});
  }
  runner.join();
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_TRUE(covers) << seen.width << "x" << seen.height;
  EXPECT_TRUE(black);
  const std::string log = Work("log.txt");
  EXPECT_TRUE(Has(log, "SUPPORTED SCREEN MODE:1152,864 32bpp\n")) << log;
  EXPECT_TRUE(Has(log, "Setting full screen resolution to 1152x864.\n")) << log;
  EXPECT_EQ(Reports(log), std::vector<std::string>{}) << log;
  EXPECT_FALSE(CrashLogIn(work.path));
}

// ---- The test harness module ----

struct Update {
  long ms;
  int dt;
};

class ProbeRun : public HostRun {
 protected:
  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "app_probe.q86", data.path / "probe.q86");
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
  }
  // Runs headless with the probe's settings and, when given, an input script.
  vkt_test::ProgramResult RunProbe(const std::string& probe, const std::string& script = "",
                                   const std::string& runtime = "", int limitSeconds = 120) {
    std::string vkt = "[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\n" + runtime;
    if (!script.empty()) {
      data.Write("script.txt", script);
      vkt += "InputScript = \"rom://script.txt\"\n";
    }
    data.Write("vkt.kcf", vkt);
    data.Write("app.kcf", "[probe]\n" + probe);
    vkt_test::ProgramResult r = Run({}, limitSeconds);
    records = Work("app.txt");
    return r;
  }
  std::vector<std::string> Values(const std::string& name) const {
    std::vector<std::string> values;
    std::istringstream in(records);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
    return values;
  }
  std::vector<Update> Updates() const {
    std::vector<Update> updates;
    for (const std::string& value : Values("update")) {
      const size_t comma = value.find(',');
      updates.push_back({std::stol(value.substr(0, comma)), std::stoi(value.substr(comma + 1))});
    }
    return updates;
  }
  // The index of the first update that came at least `ms` after the one before.
  static int GapBefore(const std::vector<Update>& updates, long ms) {
    for (size_t i = 1; i < updates.size(); ++i)
      if (updates[i].ms - updates[i - 1].ms >= ms) return static_cast<int>(i);
    return -1;
  }

  std::string records;
};

TEST_F(ProbeRun, HooksRunInTheirPlacesLongStepsAreClampedAndQuittingEndsAfterThatFrame) {
  vkt_test::ProgramResult r = RunProbe("scenario = steps\nquitAt = 5\nreadFrames = \"3,5\"\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each hook with the services made before it: debug, audio, user data, GUI
  // dispatcher, display, "AppDisplay", input, the factories, the cursor.
  const std::vector<std::string> life = {
      "savedDataCreate:DA",           "appDisplayCreate:DAUGW",       "extraServicesCreate:DAUGWN",
      "factoriesCreate:DAUGWNI",      "messageDispatchersCreate:DAUGWNICE", "notificationsGuiCreate:DAUGWNICE",
      "screenFadeCreate:DAUGWNICE",   "extraSingletonsCreate:DAUGWNICE",    "softwareCursorCreate:DAUGWNICE",
      "firstGuiCreate:DAUGWNICES",    "shutdownPrepare:DAUGWNICES",            "extraFactoriesDestroy:DAUGWNIS",
      "extraServicesDestroy:DAUGWNIS", "messageDispatchersDestroy:G"};
  std::vector<std::string> twice = life;
  twice.insert(twice.end(), life.begin(), life.end());
  EXPECT_EQ(Values("hook"), twice) << records;
  EXPECT_EQ(Values("renderer"), (std::vector<std::string>{"1024x1024", "1024x1024"}));
  EXPECT_EQ(Values("autoTestNode"), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(Values("steps"), std::vector<std::string>{"16,200"});
  EXPECT_EQ(Values("secondDestroyDone"), std::vector<std::string>{"1"});
  // The second shut-down finds no application; the debug service is gone, so
  // the report reaches the runtime's debug output.
  EXPECT_EQ(Count(r.out + r.err, "Not created."), 1) << r.out << r.err;
  // Quitting in the fifth update ends the loop after that frame.
  EXPECT_EQ(Updates().size(), 5u) << records;
  // The application starts full screen: the headless display's best full
  // screen mode for the 320x240 canvas is 640x480.
  EXPECT_EQ(Values("read"), (std::vector<std::string>{"3:640x480", "5:640x480"}));
  for (const char* frame : {"frame3.rgba", "frame5.rgba"}) {
    const std::string pixels = Work(frame);
    ASSERT_EQ(pixels.size(), 640u * 480u * 4u) << frame;
    size_t notBlack = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) ++notBlack;
    EXPECT_EQ(notBlack, 0u) << frame;
  }
}

TEST_F(ProbeRun, APauseRunsNoUpdateAndTheNextStepLeavesItOut) {
  vkt_test::ProgramResult r = RunProbe("quitAt = 30\n", "10 deactivate\n10 wait 3000\n10 activate\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Update> updates = Updates();
  ASSERT_EQ(updates.size(), 30u) << records;
  // The pause begins at the tenth frame, after the ninth update. A loaded
  // machine's first frames may be as slow as the pause, so the gaps before it
  // are not looked at.
  const std::vector<Update> fromThePause(updates.begin() + 8, updates.end());
  const int resumed = GapBefore(fromThePause, 2900);
  ASSERT_GT(resumed, 0) << records;
  // One pause only, and the first step after it is a frame's (at most the
  // loop's longest step), not the pause's.
  EXPECT_EQ(GapBefore(std::vector<Update>(fromThePause.begin() + resumed, fromThePause.end()), 2900), -1);
  EXPECT_LE(fromThePause[resumed].dt, 200) << records;
  EXPECT_GE(fromThePause[resumed].dt, 0) << records;
}

TEST_F(ProbeRun, ACloseDuringThePauseEndsTheLoopAtTheFirstRunningFrame) {
  // Full screen, the application hears of the deactivation at the next swap:
  // the close comes once the pause has begun.
  vkt_test::ProgramResult r = RunProbe("", "10 deactivate\n10 wait 500\n10 close\n10 wait 1000\n10 activate\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Update> updates = Updates();
  ASSERT_FALSE(updates.empty()) << records;
  // The close is not looked at while paused, and after the pause no update
  // runs. The pause begins at the tenth frame, after the ninth update: a step
  // as long as the pause may come before it (a loaded machine's first frames
  // under the thread sanitizer), never after.
  EXPECT_GE(elapsed.count(), 1500) << records;
  const int longStep = GapBefore(updates, 900);
  EXPECT_TRUE(longStep == -1 || longStep < 9) << records;
  EXPECT_LT(updates.size(), 12u) << records;
}

// Full screen, a deactivation is told at the swap that gives the desktop
// back. A window activated again before that slow frame's swap is not paused:
// the game runs on to its last update. A game left paused would never end
// (a quit is not looked at while paused): the run's time limit tells, and it
// leaves a busy machine the start-up it takes there.
TEST_F(ProbeRun, AWindowActiveAgainBeforeTheSlowSwapThatLeftFullScreenIsNotPaused) {
  vkt_test::ProgramResult r =
      RunProbe("quitAt = 30\nslowUpdate = 10\nslowMs = 1500\n", "10 deactivate\n10 wait 300\n10 activate\n");
  ASSERT_FALSE(r.timedOut) << records;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Updates().size(), 30u) << records;
}

TEST_F(ProbeRun, AltWithF4OrTheBackKeyQuitsWithoutThatFramesUpdateAltAloneDoesNot) {
  // Frame 20 is presented by the 20th update: the host presents one of its
  // own first, and the probe's first update after going full screen (640 x 480
  // from its 320 x 240 window) is not presented, as the surface takes the
  // screen's size then.
  ASSERT_EQ(RunProbe("quitAt = 40\n", "20 key-down alt\n20 key-down f4\n").status, 0);
  EXPECT_EQ(Updates().size(), 20u) << records;
  ASSERT_EQ(RunProbe("quitAt = 40\n", "20 key-down alt\n").status, 0);
  EXPECT_EQ(Updates().size(), 40u) << records;
  ASSERT_EQ(RunProbe("quitAt = 40\n", "20 key-down f4\n").status, 0);
  EXPECT_EQ(Updates().size(), 40u) << records;
  // The back soft key, here on Q, quits the same way.
  ASSERT_EQ(RunProbe("quitAt = 40\n", "20 key-down q\n", "KeyAbsBSK = Q\n").status, 0);
  EXPECT_EQ(Updates().size(), 20u) << records;
}

// The harness's own frames: a fixed step whatever the clock says, the
// messages asked for with the update they came in, and main's loop ended by
// the runtime's quit request before a frame of its own.
TEST_F(ProbeRun, FixedStepsAndListenedMessages) {
  vkt_test::ProgramResult r = RunProbe("stepMs = 16\nframes = 12\nlisten = \"pointerDown,pointerUp\"\n",
                                       "5 pointer-down 1 100 100\n8 pointer-up 1\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Update> updates = Updates();
  ASSERT_EQ(updates.size(), 12u) << records;
  for (const Update& update : updates) EXPECT_EQ(update.dt, 16) << records;
  // A press as frame 5 is presented is heard in the next update (the first
  // update after going full screen presents no frame: see above).
  EXPECT_EQ(Values("message"), (std::vector<std::string>{"pointerDown@5", "pointerUp@8"})) << records;
}

// The probe, told nothing, would run until it is closed: a host that went on
// after the refusal would not end by itself, and the run's time limit tells.
TEST_F(ProbeRun, ARefusedStartEndsAtOnceWithAnEmptyLog) {
  fs::create_directories(data.path / "extensions");
  fs::copy_file(kTestExtensions / "refusingmouseext.so", data.path / "extensions" / "refusingmouseext.so");
  chmod((data.path / "extensions" / "refusingmouseext.so").c_str(), 0755);
  vkt_test::ProgramResult r = RunProbe("", "");
  ASSERT_FALSE(r.timedOut) << records;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Work("log.txt"), "");
  // Only the debug and hardware services were made: no hook ran, no frame.
  EXPECT_EQ(records, "deleted=1\n");
}

}  // namespace
