// The real host with a real X11 window under its own Xvfb: the probe module
// draws through the host's EGL and GL entries into an EGL window surface, and
// the test reads what the X server shows. Fullscreen requests of the
// "vktWindow" extension take effect at the next swap and cover the screen.
// Skipped when Xvfb is missing.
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

const fs::path kBin = VKT_BIN_DIR;
constexpr int kScreenWidth = 1152;
constexpr int kScreenHeight = 864;
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 240;
// Generous for a loaded machine, and still bounded: the probe gives up after
// 30 s without word from the test and the host is killed after 60 s.
constexpr auto kLimit = 20s;

using vkt_test::OnPath;

class HostXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    server_ = std::make_unique<vkt_test::XvfbServer>(screen.c_str());
    ASSERT_TRUE(server_->Ready()) << "Xvfb did not report its display";
    x11_ = std::make_unique<X11Screen>(server_->Display());
    ASSERT_TRUE(x11_->Open());
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data_.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "host_probe.q86", data_.path / "probe.q86");
  }
  void TearDown() override {
    if (runner_.joinable()) runner_.join();
    x11_.reset();
    server_.reset();
  }

  // Starts the host on its own thread; Finish() waits for it.
  void Start(const std::string& runtimeKeys, const std::string& probeKeys) {
    data_.Write("vkt.kcf", "[vkt]\nWinWidth = " + std::to_string(kWindowWidth) + "\nWinHeight = " +
                               std::to_string(kWindowHeight) + "\nWinTitle = " + kTitle + "\n" + runtimeKeys);
    data_.Write("app.kcf", "[probe]\n" + probeKeys);
    for (const fs::directory_entry& entry : fs::directory_iterator(work_.path)) fs::remove(entry.path());
    runner_ = std::thread([this] {
      host_ = vkt_test::RunProgram({(data_.path / "yulmarraGlenmorrow5").string()}, work_.path,
                                   {"DISPLAY=" + server_->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                    "EGL_PLATFORM"},
                                   60);
    });
  }
  const vkt_test::ProgramResult& Finish() {
    if (runner_.joinable()) runner_.join();
    return host_;
  }

  // Waits for the probe to leave a file; its text, or "" when it never came.
  std::string AwaitFile(const char* name) {
    fs::path file = work_.path / name;
    if (!X11Screen::Eventually([&] { return fs::exists(file); }, kLimit)) return "";
    std::this_thread::sleep_for(50ms);  // written in one go, but give the close a moment
    return vkt_test::ReadWholeFile(file);
  }
  void Tell(const char* name) { work_.Write(name, "go\n"); }

  // The main window as X places it, once it matches `wanted`.
  bool MainWindowBecomes(int x, int y, int width, int height, X11Geometry* seen) {
    return X11Screen::Eventually(
        [&] {
          unsigned long window = x11_->FindTopLevel(kTitle);
          if (window == 0 || !x11_->Geometry(window, seen)) return false;
          return seen->viewable && (x < 0 || seen->x == x) && (y < 0 || seen->y == y) && seen->width == width &&
                 seen->height == height;
        },
        kLimit);
  }
  // Every listed point of the screen shows green.
  bool ScreenShowsGreen(std::initializer_list<std::pair<int, int>> points) {
    return X11Screen::Eventually(
        [&] {
          for (auto [x, y] : points)
            if (!x11_->ScreenIsGreen(x, y)) return false;
          return true;
        },
        kLimit);
  }

  static constexpr const char* kTitle = "XvfbProbe";
  std::unique_ptr<vkt_test::XvfbServer> server_;
  std::unique_ptr<X11Screen> x11_;
  vkt_test::TempFolder data_{"xvfb-data"};
  vkt_test::TempFolder work_{"xvfb-work"};
  std::thread runner_;
  vkt_test::ProgramResult host_;
};

}  // namespace

// eglGetDisplay(0), eglInitialize, a window-capable config, a window surface on
// vktGLGetNativeWindow(), a green clear and a swap: the X window shows green.
TEST_F(HostXvfb, GreenFrameOnTheX11WindowUnderBothBackEnds) {
  struct Case {
    const char* name;
    const char* runtimeKeys;
    const char* probeKeys;
    const char* version;
  } cases[] = {
      {"GLES 2.0", "", "action = gl\ngles = 2\nhold = 1\n", "version=OpenGL ES 3"},
      {"GLES 1.1", "SysGlesVersion = 1\n", "action = gl\ngles = 1\nhold = 1\n", "version=OpenGL ES-CM 1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.runtimeKeys, c.probeKeys);
    std::string shown = AwaitFile("shown.txt");
    X11Geometry main, view;
    bool placed = MainWindowBecomes(-1, -1, kWindowWidth, kWindowHeight, &main);
    unsigned long viewWindow = shown.rfind("window=", 0) == 0 ? std::stoul(shown.substr(7)) : 0;
    bool viewFound = viewWindow != 0 && x11_->Geometry(viewWindow, &view);
    int cx = main.x + kWindowWidth / 2, cy = main.y + kWindowHeight / 2;
    bool green = placed && ScreenShowsGreen({{cx, cy}, {main.x, main.y},
                                             {main.x + kWindowWidth - 1, main.y + kWindowHeight - 1}});
    Tell("captured.txt");
    const vkt_test::ProgramResult& host = Finish();
    ASSERT_FALSE(shown.empty()) << host.err;
    EXPECT_TRUE(placed) << main.x << "," << main.y << " " << main.width << "x" << main.height;
    // The surface's window is the GL view: a child of the main window covering its client area.
    ASSERT_TRUE(viewFound) << shown;
    EXPECT_TRUE(view.viewable);
    EXPECT_EQ(view.x, main.x);
    EXPECT_EQ(view.y, main.y);
    EXPECT_EQ(view.width, kWindowWidth);
    EXPECT_EQ(view.height, kWindowHeight);
    EXPECT_TRUE(green);
    EXPECT_FALSE(host.timedOut);
    std::string report = vkt_test::ReadWholeFile(work_.path / "gl.txt");
    for (const char* line : {"display=1\n", "initialize=1\n", "config=1,1\n", "surface=1,320x240\n",
                             "context=1,1\n", "swap=1\n", "pixel=0,255,0,255\n", "terminate=1\n", c.version})
      EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report << host.err;
  }
}

// Xvfb's one mode is listed; a fullscreen request made before EGL is up is
// carried out by the first swap (window callback 0) and the main window then
// covers the screen with the GL frame; leaving gives the window its size and
// place back (callback 1).
TEST_F(HostXvfb, FullscreenCoversTheScreenAndLeavingRestoresTheWindow) {
  Start("", "action = fullscreen\nwidth = " + std::to_string(kScreenWidth) + "\nheight = " +
                std::to_string(kScreenHeight) + "\n");
  X11Geometry windowed, full, back;
  // The probe holds its first swap until the window's own place is read.
  std::string pending = AwaitFile("pending.txt");
  bool placedFirst = MainWindowBecomes(-1, -1, kWindowWidth, kWindowHeight, &windowed);
  Tell("start.txt");
  std::string entered = AwaitFile("fullscreen.txt");
  bool covers = MainWindowBecomes(0, 0, kScreenWidth, kScreenHeight, &full);
  bool greenAll = covers && ScreenShowsGreen({{0, 0}, {kScreenWidth / 2, kScreenHeight / 2},
                                               {kScreenWidth - 1, kScreenHeight - 1}});
  Tell("leave.txt");
  std::string left = AwaitFile("windowed.txt");
  bool restored = MainWindowBecomes(windowed.x, windowed.y, kWindowWidth, kWindowHeight, &back);
  bool greenWindow = restored && ScreenShowsGreen({{back.x + kWindowWidth / 2, back.y + kWindowHeight / 2}});
  Tell("done.txt");
  const vkt_test::ProgramResult& host = Finish();

  ASSERT_FALSE(pending.empty()) << host.err;
  EXPECT_NE(pending.find("request=0,0\n"), std::string::npos) << pending;  // waits for a swap
  ASSERT_FALSE(entered.empty()) << host.err;
  std::string screenMode = "modes=" + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x32@";
  EXPECT_EQ(entered.rfind(screenMode, 0), 0u) << entered;
  EXPECT_NE(entered.find("firstswap=1,1\n"), std::string::npos) << entered;   // applied there
  EXPECT_NE(entered.find("seen=0\n"), std::string::npos) << entered;          // window callback 0 alone
  EXPECT_TRUE(placedFirst);
  EXPECT_TRUE(covers) << full.x << "," << full.y << " " << full.width << "x" << full.height;
  EXPECT_TRUE(greenAll);

  ASSERT_FALSE(left.empty()) << host.err;
  EXPECT_NE(left.find("leave=0,0\n"), std::string::npos) << left;  // carried out at once, GL being up
  EXPECT_NE(left.find("seen=1\n"), std::string::npos) << left;     // window callback 1 alone
  EXPECT_TRUE(restored) << back.x << "," << back.y << " " << back.width << "x" << back.height << " (was "
                        << windowed.x << "," << windowed.y << ")";
  EXPECT_TRUE(greenWindow);
  EXPECT_FALSE(host.timedOut);
}
