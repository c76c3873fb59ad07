// The display, the hardware service and the input manager in a real game
// module run by the real host: the probe starts full screen (the user's
// default), toggles to a window and then watches the pointer cross the
// window's edge. Headless, the input script moves the pointer; under Xvfb
// (skipped without it), xdotool does, and the test reads what X shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using vkt_test::X11Geometry;
using vkt_test::X11Screen;

namespace {

constexpr auto kLimit = 20s;
constexpr const char* kTitle = "AppcoreProbe";

using vkt_test::OnPath;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The two folders split the work: `data` holds the host, the probe module and their settings,
// while `work` is the host's working directory, where the probe's reports appear and where the
// go-ahead files are written. Files are the one channel between test and probe, so the names used
// here must match the ones the probe uses.
class AppcoreRun : public ::testing::Test {
 protected:
  void SetUp() override {
    vkt_test::HostAndModuleCopy(data, "appcore_probe");
    // This canvas size is the source of the numbers checked below: 1366x768 is the window's size,
    // and its half, 683,384, is the centre reported as `pos`.
    data.Write("appSettings.txt", "appCanvasW = \"1366\",\r\nappCanvasH = \"768\",\r\n");
  }
  std::string Work(const char* name) const { return vkt_test::ReadWholeFile(work.path / name); }
  // Gives the report's text, or "" when it has not appeared within kLimit; the caller's text check
  // then fails and the test still runs on to its cleanup.
  std::string AwaitFile(const char* name) {
    fs::path file = work.path / name;
    if (!X11Screen::Eventually([&] { return fs::exists(file); }, kLimit)) return "";
    // The file exists from the moment it is opened, before its text is complete, so the read waits
    // a little longer.
    std::this_thread::sleep_for(50ms);
    return Work(name);
  }
  void Tell(const char* name) { work.Write(name, "go\n"); }

  vkt_test::TempFolder data{"appcore-data"};
  vkt_test::TempFolder work{"appcore-work"};
};

TEST_F(AppcoreRun, HeadlessFullScreenToggleAndScriptedPointerCrossings) {
  // Frames count from the host's own; the probe's crossing phase starts after its seventh.
  data.Write("script.txt",
             "1 pointer-move 100 100\n"
             "30 pointer-move 2000 100\n"
             "50 pointer-move 50 60\n");
  data.Write("vkt.kcf", "[vkt]\nWinHeadless = 1\nInputScript = \"rom://script.txt\"\n");
  data.Write("app.kcf", "[probe]\nframes = 80\n");
  // An empty DISPLAY keeps a desktop session of the developer's machine out of the run.
  vkt_test::ProgramResult r = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                                   {"SDL_AUDIODRIVER=dummy", "DISPLAY="}, 120);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string full = Work("full.txt"), window = Work("window.txt"), log = Work("log.txt");
  // Headless, the window's size shows only in the log; its pbuffer keeps its own.
  EXPECT_TRUE(Has(full, "fullscreen=1\nflag=1\nscale=1.00000,1.00000\npos=683,384\n")) << full;
  EXPECT_TRUE(Has(window, "fullscreen=0\nflag=0\nscale=1.00000,1.00000\npos=683,384\n")) << window;
  EXPECT_TRUE(Has(window, "messages=FullScreenToggle;\n")) << window;
  for (const char* line : {"SUPPORTED SCREEN MODE:640,480 32bpp\n", "SUPPORTED SCREEN MODE:1366,768 32bpp\n",
                           "Setting best desktop res to:1366x768.\n", "Setting full screen resolution to 1366x768.\n"})
    EXPECT_TRUE(Has(log, line)) << line << " in\n" << log;
  // x = 2000 lies beyond the 1366 wide canvas, which gives the leave, and 50,60 lies within it
  // again, which gives the enter. The move at frame 1 comes before the crossing phase and adds
  // nothing. The run lasts 80 frames, so the last move at 50 still has time to be seen.
  EXPECT_EQ(Work("cross.txt"), "cross=leaveClient;enterClient;\n");
}

// Runs the host on a second thread against a private X server, while the test body watches the
// screen and trades files with the probe.
class AppcoreXvfb : public AppcoreRun {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    AppcoreRun::SetUp();
    // A skip inside the base SetUp returns from that function only, so it has to be asked for here
    // before a server is started.
    if (IsSkipped()) return;
    // The screen size is fixed because the full screen size, scale and centre expected by the test
    // follow from it.
    server = std::make_unique<vkt_test::XvfbServer>("1920x1080x24");
    ASSERT_TRUE(server->Ready()) << "Xvfb did not report its display";
    x11 = std::make_unique<X11Screen>(server->Display());
    ASSERT_TRUE(x11->Open());
    // The title is how FindTopLevel picks out the host's window, so both sides use kTitle.
    data.Write("vkt.kcf", std::string("[vkt]\nWinTitle = ") + kTitle + "\n");
    data.Write("app.kcf", "[probe]\nwait = 1\n");
    // RunProgram returns only when the host has ended or run out of time, hence the thread. It
    // uses `server`, `work`, `data` and `host`, so it must be joined before these go away.
    runner = std::thread([this] {
      host = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                  {"DISPLAY=" + server->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                   "EGL_PLATFORM"},
                                  90);
    });
  }
  // Also runs after a failed or skipped SetUp, when the thread may never have started. The host is
  // waited for first, then the X connection closes, and the server it talks to goes last.
  void TearDown() override {
    if (runner.joinable()) runner.join();
    x11.reset();
    server.reset();
  }
  // Polls until the window is viewable at exactly this size. `seen` keeps the last geometry read,
  // so a failure can print what was there instead.
  bool MainWindowIs(int width, int height, X11Geometry* seen) {
    return X11Screen::Eventually(
        [&] {
          unsigned long found = x11->FindTopLevel(kTitle);
          return found != 0 && x11->Geometry(found, seen) && seen->viewable && seen->width == width &&
                 seen->height == height;
        },
        kLimit);
  }
  void Xdotool(const std::vector<std::string>& arguments) { server->Xdotool(arguments, work.path); }
  // The crossings the probe has seen so far ("leaveClient;enterClient;").
  std::string Crossings() {
    std::string text = Work("cross.txt");
    if (text.rfind("cross=", 0) != 0) return "";
    text.erase(0, 6);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Those seen after the given ones, once they are `wanted` (or when time is up).
  std::string CrossingsAfter(const std::string& before, const std::string& wanted) {
    std::string added;
    X11Screen::Eventually(
        [&] {
          const std::string now = Crossings();
          // A report caught half written may be shorter than `before`; it is read again, and the
          // substr below stays in range.
          if (now.compare(0, before.size(), before) != 0) return false;
          added = now.substr(before.size());
          return added == wanted;
        },
        kLimit);
    return added;
  }

  std::unique_ptr<vkt_test::XvfbServer> server;
  std::unique_ptr<X11Screen> x11;
  std::thread runner;
  // Written by the runner thread, so it may be read only after the join.
  vkt_test::ProgramResult host;
};

TEST_F(AppcoreXvfb, FullScreenCoversTheScreenTheToggleGivesTheCanvasWindowAndThePointerIsWatched) {
  // Results are gathered first and checked after the join, so that a failed check cannot end the
  // test while the host still waits for its files.
  X11Geometry full, windowed;
  const std::string fullState = AwaitFile("full.txt");
  const bool covers = MainWindowIs(1920, 1080, &full);
  Tell("toggle.txt");
  const std::string windowState = AwaitFile("window.txt");
  const bool sized = MainWindowIs(1366, 768, &windowed);

  // Inside, then outside, then inside again: one leave, then one enter.
  std::string leaving, entering;
  const bool canMove = sized && OnPath("xdotool");
  if (canMove) {
    const std::string window = std::to_string(x11->FindTopLevel(kTitle));
    // With --window the coordinates count from the window's corner; the move out of it below uses
    // screen coordinates.
    Xdotool({"mousemove", "--sync", "--window", window, "100", "100"});
    std::this_thread::sleep_for(500ms);
    // Whatever the first move caused is taken as the baseline, so only later crossings count.
    const std::string inside = Crossings();
    // Ten pixels left of the window if there is room, else ten past its right edge: a window at x
    // = 277 gives 267, one at x = 0 gives 1376.
    int outX = windowed.x > 10 ? windowed.x - 10 : windowed.x + windowed.width + 10;
    int outY = windowed.y + 100;
    if (outX >= 1920) outX = windowed.x + 100, outY = windowed.y > 10 ? windowed.y - 10 : windowed.y + windowed.height + 10;
    Xdotool({"mousemove", "--sync", std::to_string(outX), std::to_string(outY)});
    leaving = CrossingsAfter(inside, "leaveClient;");
    const std::string outside = Crossings();
    Xdotool({"mousemove", "--sync", "--window", window, "200", "200"});
    entering = CrossingsAfter(outside, "enterClient;");
  }
  // The go-ahead must precede the join, which blocks until the host has ended.
  Tell("done.txt");
  if (runner.joinable()) runner.join();

  ASSERT_FALSE(host.timedOut);
  ASSERT_EQ(host.status, 0) << host.err;
  EXPECT_TRUE(covers) << full.x << "," << full.y << " " << full.width << "x" << full.height;
  // The scale is screen over canvas for each axis: 1920 / 1366 = 1.40556 and 1080 / 768 = 1.40625.
  // The position is the screen's centre.
  EXPECT_TRUE(Has(fullState, "fullscreen=1\nflag=1\nscale=1.40556,1.40625\npos=960,540\nsurface=1920x1080\n"))
      << fullState;
  EXPECT_TRUE(Has(Work("log.txt"), "Setting full screen resolution to 1920x1080.\n")) << Work("log.txt");
  EXPECT_TRUE(sized) << windowed.width << "x" << windowed.height;
  EXPECT_TRUE(Has(windowState, "fullscreen=0\nflag=0\nscale=1.00000,1.00000\npos=683,384\nsurface=1366x768\n"))
      << windowState;
  EXPECT_TRUE(Has(windowState, "messages=FullScreenToggle;\n")) << windowState;
  // Skipping returns from the test, so it comes after the window checks, which hold without
  // xdotool.
  if (!canMove) GTEST_SKIP() << "xdotool is not installed: the pointer was not moved";
  EXPECT_EQ(leaving, "leaveClient;");
  EXPECT_EQ(entering, "enterClient;");
}

}  // namespace
