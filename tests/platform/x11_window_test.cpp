// The SDL backend on a real X server: each test starts its own Xvfb on a free
// display, opens the window and checks it from outside with xwininfo and
// xdotool, then draws green through EGL on an X11 child window.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/xvfb_server.h"
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "gl_probe.h"
#include "platform/display_modes.h"
#include "platform/present.h"
#include "platform/window.h"
#include "tests/support/run_program.h"
#include "xwd_reader.h"

// Opens a 640x360 window through the SDL backend on a private X server and compares what the
// window system reports with what separate programs see. SetUp exports the server's display before
// it creates the window, then pumps until the first paint. Delivered messages gather in seen_,
// which PumpUntil searches. RunProgram passes this environment on, so xwininfo, xdotool and xwd
// reach the same server, and Capture turns an xwd dump into pixels for checking drawn frames. The
// window system must be closed before its server ends.
extern char** environ;

using namespace vkt::platform;

namespace {

using vkt_test::OnPath;

// Runs a program with arguments (no shell), returns its standard output; exit
// status in *status.
std::string RunProgram(const std::vector<std::string>& args, int* status) {
  int out[2];
  // Both pipe ends close in the child when it starts the program; only the copy made on descriptor
  // 1 stays open, because dup2 does not carry the close-on-exec flag over.
  if (pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The pointers borrow the strings in args, which outlive the spawn. The list must end in a null
  // pointer, and its first entry is also the program name looked up on PATH, so args must not be
  // empty.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its writing end before reading; otherwise the read loop would never see
  // the end of the output.
  close(out[1]);
  std::string text;
  char buffer[4096];
  // The output is drained before waitpid. Waiting first could hang both sides once a program, such
  // as xwd with a full image, had filled the pipe.
  ssize_t n;
  while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(out[0]);
  // The caller gets 0 to 255 after a normal exit, and -1 when the program could not be started or
  // was ended by a signal.
  int waitStatus = -1;
  if (spawned == 0) waitpid(pid, &waitStatus, 0);
  *status = spawned == 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return text;
}

// Remembers an environment variable when constructed and puts it back when destroyed, removing it
// again if it was absent.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (had_) value_ = value;
  }
  ~SavedEnv() {
    if (had_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the fixture passes string
  // literals.
  const char* name_;
  // Tells an absent variable from an empty one, which value_ alone could not: an empty DISPLAY
  // comes back empty, an absent one is unset.
  bool had_ = false;
  std::string value_;
};

class XvfbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running. TearDown still runs, and resetting its two
    // null pointers does nothing.
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<vkt_test::XvfbServer>();
    ASSERT_TRUE(server_->Ready()) << "Xvfb did not report its display";
    display_ = server_->Display();
    // Both variables must be set before the window system is created: DISPLAY decides the backend
    // below, and SDL reads its driver choice when video starts.
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    std::string error;
    windows_ = WindowSystemCreate(WindowChooseBackend(false), &error);
    ASSERT_NE(windows_, nullptr) << error;
    ASSERT_EQ(windows_->Backend(), WindowBackend::Sdl);
    windows_->SetProcedure(&XvfbWindow::Record, this);
    WindowCreateInfo info;
    info.caption = "Probe";
    info.clientWidth = 640;
    info.clientHeight = 360;
    info.visible = true;
    ASSERT_TRUE(windows_->CreateMain(info)) << windows_->Error();
    // Waits for the first paint, so that the outside programs find a window the server already
    // shows.
    ASSERT_TRUE(PumpUntil([](const WindowMessage& m) { return m.message == kMsgPaint; }))
        << "the window was never exposed";
  }

  void TearDown() override {
    windows_.reset();  // closes the X connection before the server goes
    server_.reset();
  }

  // Each message is copied into seen_, and nothing removes it during a test, so later searches can
  // still find it.
  static void Record(const WindowMessage& m, void* self) { static_cast<XvfbWindow*>(self)->seen_.push_back(m); }

  // Pumps until a message matches. The X server answers as fast as a loaded
  // machine lets it: no clock decides, and a message that never comes is told
  // by the suite's limit.
  bool PumpUntil(const std::function<bool(const WindowMessage&)>& match) {
    // Counting starts at 0 in each call, so a message delivered before the call matches too.
    // Within one call the index moves on, so no message is tested twice, and it stays valid when
    // seen_ reallocates.
    size_t checked = 0;
    for (;;) {
      windows_->Pump(50);
      for (; checked < seen_.size(); ++checked)
        if (match(seen_[checked])) return true;
    }
  }

  // What the X server shows in a window, through xwd; false when xwd is missing.
  bool Capture(unsigned long window, vkt::test::XwdImage* image) {
    if (!OnPath("xwd")) return false;
    int status = -1;
    std::string dump = RunProgram({"xwd", "-id", std::to_string(window), "-silent"}, &status);
    // The checks here are EXPECT, since ASSERT can only be used in functions that return void. A
    // failed decode fails the test and also returns false, so the caller skips its pixel checks.
    EXPECT_EQ(status, 0);
    std::string error = vkt::test::XwdDecode(dump, image);
    EXPECT_EQ(error, "");
    return error.empty();
  }

  // Declared before the server and window members, these two are destroyed after them and restore
  // the environment last.
  SavedEnv savedDisplay_{"DISPLAY"};
  SavedEnv savedDriver_{"SDL_VIDEODRIVER"};
  std::unique_ptr<vkt_test::XvfbServer> server_;
  std::string display_;
  std::unique_ptr<WindowSystem> windows_;
  std::vector<WindowMessage> seen_;
};

}  // namespace

TEST_F(XvfbWindow, ProbeWindowHasItsCaptionAndClientSizeAndReceivesKeysAndMouse) {
  int status = -1;
  std::string info = RunProgram({"xwininfo", "-name", "Probe"}, &status);
  // Status -1 with no output means the program never ran, which skips the test; an error reported
  // by xwininfo itself fails on the next line.
  if (status == -1 && info.empty()) GTEST_SKIP() << "xwininfo is not installed";
  ASSERT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Width: 640"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 360"), std::string::npos) << info;

  NativeWindow native;
  ASSERT_TRUE(windows_->GetNativeWindow(kMainView, &native));
  ASSERT_NE(native.x11Window, 0u);
  // Builds the id in lower-case hex as xwininfo prints it, to prove that the window found by
  // caption is the one the backend hands out.
  EXPECT_NE(info.find("Window id: 0x" + [&] {
              char hex[32];
              snprintf(hex, sizeof hex, "%lx", native.x11Window);
              return std::string(hex);
            }()),
            std::string::npos)
      << info;

  if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string id = std::to_string(native.x11Window);
  // With --sync the call returns only after the focus has changed, so the key sent next goes to
  // this window.
  RunProgram({"xdotool", "windowfocus", "--sync", id}, &status);
  ASSERT_EQ(status, 0);
  RunProgram({"xdotool", "key", "a"}, &status);
  ASSERT_EQ(status, 0);
  // The key-up comes last, so once it is there the key-down and the character are already in
  // seen_. The key code is the capital 'A', though the typed text is "a".
  ASSERT_TRUE(PumpUntil([](const WindowMessage& m) { return m.message == kMsgKeyUp && m.wParam == 'A'; }));
  // These point into seen_ and hold only until the next pump may grow it, so they are used up
  // before the next PumpUntil.
  const WindowMessage* down = nullptr;
  const WindowMessage* character = nullptr;
  for (const WindowMessage& m : seen_) {
    if (m.message == kMsgKeyDown && m.wParam == 'A' && down == nullptr) down = &m;
    if (m.message == kMsgChar && character == nullptr) character = &m;
  }
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(KeyScanCode(down->lParam), 0x1Eu);
  ASSERT_NE(character, nullptr);
  EXPECT_STREQ(character->text, "a");

  RunProgram({"xdotool", "mousemove", "--window", id, "100", "50"}, &status);
  ASSERT_EQ(status, 0);
  // Matches the exact position, because other moves may be delivered as well.
  ASSERT_TRUE(PumpUntil([](const WindowMessage& m) {
    return m.message == kMsgMouseMove && LowWord(m.lParam) == 100 && HighWord(m.lParam) == 50;
  }));
  RunProgram({"xdotool", "click", "1"}, &status);
  ASSERT_TRUE(PumpUntil([](const WindowMessage& m) {
    return m.message == kMsgLButtonUp && LowWord(m.lParam) == 100 && HighWord(m.lParam) == 50;
  }));
}

TEST_F(XvfbWindow, EglDrawsGreenIntoANativeChildViewThatStillPassesInputOn) {
  ViewId gl = windows_->CreateView(true);
  ASSERT_NE(gl, kNoView) << windows_->Error();
  // The child covers the whole client area from its origin, so positions in the child and in the
  // main window are the same numbers.
  ASSERT_TRUE(windows_->SetViewRect(gl, 0, 0, 640, 360));
  // Software frames are shown before GL starts; presenting must leave the
  // child window intact.
  std::string error;
  std::unique_ptr<Presenter> presenter = PresenterCreate(*windows_, &error);
  ASSERT_NE(presenter, nullptr) << error;
  std::vector<uint32_t> red(640 * 360, 0x00FF0000);
  ASSERT_TRUE(presenter->Present({640, 360, 640 * 4, FramePixels::Xrgb8888, red.data()})) << presenter->Error();
  ASSERT_TRUE(windows_->Show(gl, true));
  NativeWindow native;
  ASSERT_TRUE(windows_->GetNativeWindow(gl, &native));
  ASSERT_NE(native.x11Window, 0u);
  NativeWindow main;
  windows_->GetNativeWindow(kMainView, &main);
  EXPECT_NE(native.x11Window, main.x11Window);
  EXPECT_EQ(native.width, 640);

  vkt::test::GlProbeResult result = vkt::test::GlProbeClearGreen(2, native);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.rgba[0], 0);
  EXPECT_EQ(result.rgba[1], 255);
  EXPECT_EQ(result.rgba[2], 0);
  // The swapped frame is what the X server shows in the child window.
  vkt::test::XwdImage shown;
  // This looks at the server's own picture of the child, separately from the colour the probe
  // returned; without xwd only the probe's result counts.
  if (Capture(native.x11Window, &shown)) {
    ASSERT_EQ(shown.width, 640);
    uint8_t rgb[3];
    shown.Rgb(320, 180, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[2], 0);
  }

  // The pointer over the child still reaches the procedure, addressed to the child.
  if (OnPath("xdotool")) {
    int status = -1;
    // Moved relative to the main window, yet the message must name the child as its view and carry
    // the same 30,40.
    RunProgram({"xdotool", "mousemove", "--window", std::to_string(main.x11Window), "30", "40"}, &status);
  ASSERT_TRUE(PumpUntil([gl](const WindowMessage& m) {
      return m.message == kMsgMouseMove && m.view == gl && LowWord(m.lParam) == 30 && HighWord(m.lParam) == 40;
    }));
  }

  // Back to software frames: the child goes away and the main window shows them again.
  ASSERT_TRUE(windows_->Show(gl, false));
  std::vector<uint32_t> blue(640 * 360, 0x000000FF);
  ASSERT_TRUE(presenter->Present({640, 360, 640 * 4, FramePixels::Xrgb8888, blue.data()})) << presenter->Error();
  // The handle is asked for again after presenting, so the capture looks at the window that the
  // backend reports now.
  NativeWindow mainNow;
  windows_->GetNativeWindow(kMainView, &mainNow);
  if (Capture(mainNow.x11Window, &shown)) {
    uint8_t rgb[3];
    shown.Rgb(320, 180, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
  }
}

TEST_F(XvfbWindow, SoftwareFramesPresentModesFullscreenClipboardAndCaption) {
  std::string error;
  std::unique_ptr<Presenter> presenter = PresenterCreate(*windows_, &error);
  ASSERT_NE(presenter, nullptr) << error;
  // Left half red, right half blue, in 565; the window must show exactly that.
  std::vector<uint16_t> frame(640 * 360);
  // i % 640 is the column. In 565, 0xF800 sets the five red bits and 0x001F the five blue bits; a
  // full channel must appear as 255.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 640) < 320 ? 0xF800 : 0x001F;
  ASSERT_TRUE(presenter->Present({640, 360, 640 * 2, FramePixels::Rgb565, frame.data()})) << presenter->Error();
  NativeWindow main;
  windows_->GetNativeWindow(kMainView, &main);
  vkt::test::XwdImage shown;
  if (Capture(main.x11Window, &shown)) {
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 360);
    struct Probe {
      int x, y;
      uint8_t r, g, b;
    };
    // Columns 319 and 320 are the two sides of the colour edge, so a picture shifted or scaled by
    // one column would fail.
    for (const Probe& p : {Probe{10, 10, 255, 0, 0}, Probe{319, 359, 255, 0, 0}, Probe{320, 0, 0, 0, 255},
                           Probe{639, 200, 0, 0, 255}}) {
      uint8_t rgb[3];
      shown.Rgb(p.x, p.y, rgb);
      EXPECT_EQ(rgb[0], p.r) << p.x << "," << p.y;
      EXPECT_EQ(rgb[1], p.g) << p.x << "," << p.y;
      EXPECT_EQ(rgb[2], p.b) << p.x << "," << p.y;
    }
  }
  // The same presenter takes a frame of another size and pixel format, and LastFrame must report
  // the frame's 320 rather than the window's 640.
  std::vector<uint32_t> wide(320 * 180, 0x0000FF00);
  ASSERT_TRUE(presenter->Present({320, 180, 320 * 4, FramePixels::Xrgb8888, wide.data()})) << presenter->Error();
  CapturedFrame last;
  ASSERT_TRUE(presenter->LastFrame(&last));
  EXPECT_EQ(last.width, 320);
  // Release must not end the presenter's use: the next Present has to work again.
  presenter->Release();
  ASSERT_TRUE(presenter->Present({640, 360, 640 * 2, FramePixels::Rgb565, frame.data()})) << presenter->Error();

  std::vector<DisplayMode> modes;
  ASSERT_TRUE(DisplayModesList(*windows_, &modes));
  ASSERT_FALSE(modes.empty());
  DisplayMode desktop;
  ASSERT_TRUE(DisplayModeCurrent(*windows_, &desktop));
  EXPECT_EQ(desktop.width, 1024);
  EXPECT_EQ(desktop.height, 768);
  EXPECT_EQ(desktop.bitsPerPixel, 32);

  // The desktop's own mode is always available for fullscreen.
  ASSERT_TRUE(windows_->SetFullscreen(&desktop)) << windows_->Error();
  EXPECT_TRUE(windows_->IsFullscreen());
  // The fullscreen size arrives as a message from the server's side, so it is waited for rather
  // than read at once.
  ASSERT_TRUE(PumpUntil([](const WindowMessage& m) {
    return m.message == kMsgSize && LowWord(m.lParam) == 1024 && HighWord(m.lParam) == 768;
  }));
  ASSERT_TRUE(windows_->SetFullscreen(nullptr)) << windows_->Error();
  EXPECT_FALSE(windows_->IsFullscreen());
  DisplayMode unlisted{1000, 1000, 32, 0};
  EXPECT_FALSE(windows_->SetFullscreen(&unlisted));

  ASSERT_TRUE(windows_->ClipboardSetText("caf\xC3\xA9"));
  std::string text;
  ASSERT_TRUE(windows_->ClipboardGetText(&text));
  EXPECT_EQ(text, "caf\xC3\xA9");

  // A message posted from another thread wakes the pump out of its wait,
  // which has no end of its own.
  std::thread poster([this] { windows_->PostMessage({kMainView, 0x447, 0, 0}); });
  // This wait may also end on some other message, so the posted one is looked for afterwards;
  // PumpUntil finds it even if it was delivered here.
  windows_->Pump(-1);
  poster.join();
  EXPECT_TRUE(PumpUntil([](const WindowMessage& m) { return m.message == 0x447; }));

  ASSERT_TRUE(windows_->SetCaption("Probe two"));
  int status = -1;
  // The window is looked up by its new caption, so status 0 already shows that the server knows
  // the change.
  std::string info = RunProgram({"xwininfo", "-name", "Probe two"}, &status);
  EXPECT_EQ(status, 0) << info;
}
