// The headless window: message order, routing to the shown child view and the
// messages each window operation produces.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/display_modes.h"
#include "platform/window.h"

using namespace vkt::platform;

namespace {

// These tests drive the headless window system through its public calls and check the messages
// that come out. Operations and injected messages queue up until Pump hands them to
// Recorder::Procedure, which appends them to a list that the test reads and clears. The fixture
// opens a 320x480 main window and discards its creation messages, so a test starts with an empty
// record. State such as sizes and flags is read directly, while message checks need a Pump first.
struct Recorder {
  std::vector<WindowMessage> messages;
  // A plain function pointer carries no object, so the recorder travels as the user pointer given
  // to SetProcedure and is cast back here.
  static void Procedure(const WindowMessage& m, void* user) {
    static_cast<Recorder*>(user)->messages.push_back(m);
  }
  // Message numbers (and views) seen so far, then forgets them.
  std::vector<uint32_t> Take() {
    // Only message numbers are returned: view, wParam and lParam are lost with the clear, so a
    // test reads those before it calls Take.
    std::vector<uint32_t> ids;
    for (const WindowMessage& m : messages) ids.push_back(m.message);
    messages.clear();
    return ids;
  }
};

class HeadlessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    windows = WindowSystemCreate(WindowBackend::Headless, &error);
    ASSERT_NE(windows, nullptr) << error;
    windows->SetProcedure(&Recorder::Procedure, &recorder);
    WindowCreateInfo info;
    info.caption = "Probe";
    info.clientWidth = 320;
    info.clientHeight = 480;
    ASSERT_TRUE(windows->CreateMain(info));
    // Delivers the create and size messages of the new window now, so that the clear below leaves
    // nothing over to upset a test's counts.
    windows->Pump(0);
    recorder.messages.clear();
  }
  std::unique_ptr<WindowSystem> windows;
  Recorder recorder;
};

}  // namespace

TEST(WindowBackendChoice, HeadlessWhenAskedOrWithoutDisplay) {
  const char* saved = getenv("DISPLAY");
  // The value is copied because the setenv calls below may invalidate the pointer that getenv
  // returned.
  std::string keep = saved ? saved : "";
  setenv("DISPLAY", ":7", 1);
  EXPECT_EQ(WindowChooseBackend(false), WindowBackend::Sdl);
  EXPECT_EQ(WindowChooseBackend(true), WindowBackend::Headless);
  setenv("DISPLAY", "", 1);
  EXPECT_EQ(WindowChooseBackend(false), WindowBackend::Headless);
  unsetenv("DISPLAY");
  EXPECT_EQ(WindowChooseBackend(false), WindowBackend::Headless);
  // Without an earlier value nothing is needed here: the unsetenv above has already left the
  // variable absent.
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

TEST_F(HeadlessWindow, CreationGivesCreateAndSizeAndRefusesASecondWindow) {
  // The fixture's system is destroyed first; assigning alone would create the new one while the
  // old was still alive.
  windows.reset();
  std::string error;
  windows = WindowSystemCreate(WindowBackend::Headless, &error);
  windows->SetProcedure(&Recorder::Procedure, &recorder);
  WindowCreateInfo info;
  info.clientWidth = 640;
  info.clientHeight = 360;
  ASSERT_TRUE(windows->CreateMain(info));
  EXPECT_FALSE(windows->CreateMain(info));
  // Exactly two messages, although CreateMain was called twice: the refused call queues nothing.
  EXPECT_EQ(windows->Pump(0), 2);
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(recorder.messages[0].message, kMsgCreate);
  EXPECT_EQ(recorder.messages[1].message, kMsgSize);
  EXPECT_EQ(LowWord(recorder.messages[1].lParam), 640);
  EXPECT_EQ(HighWord(recorder.messages[1].lParam), 360);
  // Centred on the 1920x1080 headless desktop.
  int x = 0, y = 0;
  ASSERT_TRUE(windows->Position(&x, &y));
  // Half the desktop minus half the client size: x = 960 - 320 = 640, y = 540 - 180 = 360.
  EXPECT_EQ(x, 960 - 320);
  EXPECT_EQ(y, 540 - 180);
}

TEST_F(HeadlessWindow, InjectedMessagesArriveInOrderWithTheirPayload) {
  // The scan code sits in lParam from bit 16 up, above the 1 in the low word; KeyScanCode must
  // give the 0x1E back.
  WindowMessage key = {kMainView, kMsgKeyDown, 65, 1 | (0x1E << 16)};
  // The typed character travels as UTF-8 in the text field, here the two bytes of U+00E9, while
  // wParam stays 0.
  WindowMessage character = {kMainView, kMsgChar, 0, 1, "\xC3\xA9"};
  WindowMessage move = {kMainView, kMsgMouseMove, 0, PackPoint(12, 34)};
  WindowMessage up = {kMainView, kMsgKeyUp, 65, 1 | (0x1E << 16) | kKeyFlagUp | kKeyFlagRepeat};
  WindowMessage close = {kMainView, kMsgClose, 0, 0};
  for (const WindowMessage& m : {key, character, move, up, close}) windows->InjectMessage(m);
  EXPECT_EQ(windows->Pump(0), 5);
  ASSERT_EQ(recorder.messages.size(), 5u);
  EXPECT_EQ(recorder.messages[0].message, kMsgKeyDown);
  EXPECT_EQ(recorder.messages[0].wParam, 65u);
  EXPECT_EQ(KeyScanCode(recorder.messages[0].lParam), 0x1Eu);
  EXPECT_STREQ(recorder.messages[1].text, "\xC3\xA9");
  EXPECT_EQ(LowWord(recorder.messages[2].lParam), 12);
  EXPECT_EQ(HighWord(recorder.messages[2].lParam), 34);
  EXPECT_EQ(recorder.messages[3].message, kMsgKeyUp);
  EXPECT_EQ(recorder.messages[4].message, kMsgClose);
  // The single Pump above emptied the queue, so nothing is delivered twice.
  EXPECT_EQ(windows->Pump(0), 0);
}

TEST_F(HeadlessWindow, InputGoesToTheShownChildViewAndOtherMessagesToTheMainWindow) {
  ViewId surface = windows->CreateView(false);
  ViewId gl = windows->CreateView(true);
  ASSERT_NE(surface, kNoView);
  ASSERT_NE(gl, kNoView);
  EXPECT_NE(surface, gl);
  // A new child view starts with the client size of the main window, before SetViewRect has been
  // called on it.
  int width = 0, height = 0;
  ASSERT_TRUE(windows->ClientSize(gl, &width, &height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 480);

  struct Case {
    ViewId shown;
    uint32_t message;
    ViewId expected;
  };
  // Key, button and wheel messages follow the shown child, or stay with the main window when none
  // is shown. A size message and the number 0x445 stay with the main window even while a child is
  // shown.
  const Case cases[] = {
      {kNoView, kMsgKeyDown, kMainView}, {surface, kMsgKeyDown, surface}, {gl, kMsgLButtonDown, gl},
      {gl, kMsgMouseWheel, gl},          {gl, kMsgSize, kMainView},       {gl, 0x445, kMainView},
  };
  for (const Case& c : cases) {
    // Both views are set in each case, so a view shown by the previous case cannot take the
    // message. Exactly one message must arrive afterwards, which also proves that showing and
    // hiding children queues none.
    windows->Show(surface, c.shown == surface);
    windows->Show(gl, c.shown == gl);
    windows->InjectMessage({kMainView, c.message, 0, 0});
    windows->Pump(0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].view, c.expected) << std::hex << c.message;
    recorder.messages.clear();
  }
  // A resized view reports its own size message; the same size reports nothing.
  ASSERT_TRUE(windows->SetViewRect(gl, 0, 0, 200, 100));
  ASSERT_TRUE(windows->SetViewRect(gl, 0, 0, 200, 100));
  windows->Pump(0);
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].view, gl);
  EXPECT_EQ(recorder.messages[0].message, kMsgSize);
  EXPECT_EQ(LowWord(recorder.messages[0].lParam), 200);
  EXPECT_TRUE(windows->DestroyView(gl));
  // A destroyed view's id stays invalid: later calls with it report failure instead of acting on
  // another view.
  EXPECT_FALSE(windows->Show(gl, true));
  NativeWindow native;
  EXPECT_FALSE(windows->GetNativeWindow(gl, &native));
}

TEST_F(HeadlessWindow, WindowOperationsProduceTheMessagesOfARealWindow) {
  using Ids = std::vector<uint32_t>;
  windows->Show(kMainView, true);
  windows->Pump(0);
  EXPECT_EQ(recorder.Take(), (Ids{kMsgActivateApp, kMsgSetFocus}));

  windows->Minimise();
  windows->Pump(0);
  // Checked before Take, which clears the list; the order of these two lines matters throughout
  // this test.
  EXPECT_EQ(recorder.messages[0].wParam, kSizeMinimised);
  EXPECT_EQ(recorder.Take(), (Ids{kMsgSize, kMsgKillFocus, kMsgActivateApp}));
  EXPECT_TRUE(windows->IsMinimised());

  // Setting the client size restores a minimised window first.
  windows->SetClientSize(400, 300);
  windows->Pump(0);
  EXPECT_FALSE(windows->IsMinimised());
  ASSERT_FALSE(recorder.messages.empty());
  // The new size is the last of four messages: the restore reports its own size, activation and
  // focus first, then comes 400x300.
  EXPECT_EQ(LowWord(recorder.messages.back().lParam), 400);
  EXPECT_EQ(HighWord(recorder.messages.back().lParam), 300);
  EXPECT_EQ(recorder.Take(), (Ids{kMsgSize, kMsgActivateApp, kMsgSetFocus, kMsgSize}));

  windows->Maximise();
  windows->Pump(0);
  EXPECT_EQ(recorder.messages[0].wParam, kSizeMaximised);
  EXPECT_EQ(LowWord(recorder.messages[0].lParam), 1920);
  recorder.Take();
  windows->Restore();
  windows->Pump(0);
  // Restoring returns to the 400 set by SetClientSize, not to the 320 the window was created with.
  EXPECT_EQ(LowWord(recorder.messages[0].lParam), 400);
  recorder.Take();

  windows->Move(10, 20);
  windows->Pump(0);
  int x = 0, y = 0;
  windows->Position(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(recorder.Take(), (Ids{kMsgMove}));

  EXPECT_TRUE(windows->SetCaption("Second"));
  EXPECT_EQ(windows->Caption(), "Second");
}

TEST_F(HeadlessWindow, FullscreenTakesAListedModeAndGivesTheWindowSizeBack) {
  DisplayMode unlisted{1000, 1000, 32, 0};
  EXPECT_FALSE(windows->SetFullscreen(&unlisted));
  EXPECT_FALSE(windows->IsFullscreen());
  // 800x600 is accepted below with rate 0, so it is the rate of 75 that gets this request refused.
  DisplayMode wrongRate{800, 600, 32, 75};
  EXPECT_FALSE(windows->SetFullscreen(&wrongRate));

  DisplayMode mode{800, 600, 16, 0};  // any rate; bits are not compared
  ASSERT_TRUE(windows->SetFullscreen(&mode));
  EXPECT_TRUE(windows->IsFullscreen());
  int width = 0, height = 0;
  windows->ClientSize(kMainView, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  ASSERT_TRUE(windows->SetFullscreen(nullptr));
  EXPECT_FALSE(windows->IsFullscreen());
  // The client size follows each change at once; only the messages wait for Pump.
  windows->ClientSize(kMainView, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 480);
  windows->Pump(0);
  // One size message for entering and one for leaving, in that order; the two refused requests
  // added none.
  ASSERT_EQ(recorder.messages.size(), 2u);
  EXPECT_EQ(LowWord(recorder.messages[0].lParam), 800);
  EXPECT_EQ(LowWord(recorder.messages[1].lParam), 320);
}

TEST_F(HeadlessWindow, CursorCounterClipboardAndDisplayModes) {
  // CursorShow returns the counter after the change. It starts at 0, and each hide needs its own
  // show: -1, -2, -1, 0.
  EXPECT_EQ(windows->CursorShow(false), -1);
  EXPECT_EQ(windows->CursorShow(false), -2);
  EXPECT_EQ(windows->CursorShow(true), -1);  // still hidden
  EXPECT_EQ(windows->CursorShow(true), 0);

  // Two characters take two bytes each in UTF-8, so the round trip must keep all six bytes
  // unchanged.
  ASSERT_TRUE(windows->ClipboardSetText("gr\xC3\xBC\xC3\x9F"));
  std::string text;
  ASSERT_TRUE(windows->ClipboardGetText(&text));
  EXPECT_EQ(text, "gr\xC3\xBC\xC3\x9F");

  std::vector<DisplayMode> modes;
  ASSERT_TRUE(DisplayModesList(*windows, &modes));
  DisplayMode desktop;
  ASSERT_TRUE(DisplayModeCurrent(*windows, &desktop));
  int width = 0, height = 0;
  ASSERT_TRUE(windows->DesktopSize(&width, &height));
  EXPECT_EQ(width, desktop.width);
  EXPECT_EQ(height, desktop.height);
  bool desktopListed = false;
  for (const DisplayMode& m : modes) {
    EXPECT_EQ(m.bitsPerPixel, 32);
    // Gathers over the whole list, since the desktop mode may stand at any place in it.
    desktopListed |= m.width == desktop.width && m.height == desktop.height;
  }
  EXPECT_TRUE(desktopListed);
}

TEST_F(HeadlessWindow, PostFromAnotherThreadWakesAWaitingPump) {
  std::thread poster([this] {
    // The delay makes it likely that the pump is already waiting when the message is posted. A
    // message posted earlier would still be delivered, so the result does not depend on the
    // timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    windows->PostMessage({kMainView, 0x447, 0, 0});
  });
  int delivered = windows->Pump(5000);
  // Joined before any assertion that could leave the test early: destroying a joinable thread
  // terminates the process.
  poster.join();
  EXPECT_EQ(delivered, 1);
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].message, 0x447u);
  // Nothing pending: a bounded wait returns empty-handed.
  EXPECT_EQ(windows->Pump(10), 0);
}
