// The "vktWindow" extension on the headless main window: the mode list as the
// game module reads it, the invalid-mode error, and fullscreen switches that
// wait for the next buffer swap and raise the window callbacks.
#include <cstring>
#include <string>
#include <vector>

#include "core/debug/debug.h"
#include "core/ext/ext_registry.h"
#include "device_fixture.h"
#include "display/gl/gl.h"
#include "display/window/main_window.h"
#include "display/window/window_ext.h"
#include "platform/dialog.h"

namespace {

// The extension's table as the game module binds it.
struct WindowExt {
  const char *(*getErrorString)();
  s32 (*getError)();
  s32 (*registerCallback)(s32, vktCallbackFn, void *);
  s32 (*unRegisterCallback)(s32, vktCallbackFn);
  s32 (*setInt)(s32, s32);
  s32 (*getInt)(s32);
  s32 (*getDisplayModes)(vktDisplayMode *, s32 *);
  vktBool (*hasDisplayMode)(s32, s32);
  s32 (*setFullscreen)(const vktDisplayMode *);
  s32 (*setSize)(s32, s32);
  s32 (*position)(s32 *, s32 *, vktBool);
  s32 (*minimise)();
  s32 (*setTitle)(const char *);
  vktBool (*isFullscreen)();
};
// Fourteen pointers without padding, 112 bytes on a 64-bit build. SetUp hands sizeof ext to
// vktExtGet, so an entry added or dropped here has to match the extension's own table; entries are
// told apart by position.
static_assert(sizeof(WindowExt) == 14 * sizeof(void *));

// Global because the callback is a plain function pointer. SetUp empties it, and tests clear it
// again between steps so that each comparison covers one step.
std::vector<s32> g_callbacks;
// The user pointer carries the id given at registration, so one function serves several callbacks
// and the log shows which ran and in what order.
s32 OnWindowCallback(void *, void *user) {
  g_callbacks.push_back(s32(reinterpret_cast<intptr_t>(user)));
  return 0;
}

class WindowExtTest : public DeviceTest {
protected:
  static void SetUpTestSuite() { vktOSThreadStart(); }

  // The configuration is parsed before the window is opened, because the window takes its size and
  // its start-up fullscreen request from it.
  void SetUp() override {
    DeviceTest::SetUp();
    g_callbacks.clear();
    std::string text =
        "[VKT]\nWinHeadless=1\nWinWidth=200\nWinHeight=100\nWinFullScreen=1\n"
        "WinFullScreenWidth=1024\nWinFullScreenHeight=768\n";
    ASSERT_EQ(ConfigParseText(text.c_str(), text.size()), 0);
    ASSERT_EQ(SubsystemsInit(SUBSYS_EXT), 0);
    ASSERT_EQ(vktExtGet("vktWindow", &ext, s32(sizeof ext)), 0);
    for (s32 id : {WINDOW_CALLBACK_FULLSCREEN, WINDOW_CALLBACK_WINDOWED})
      ASSERT_EQ(ext.registerCallback(id, &OnWindowCallback,
                                     reinterpret_cast<void *>(intptr_t(id))),
                0);
    // The window may already exist at this point, so a test can't assume a fresh start-up request.
    // The later tests first work off whatever is pending.
    if (!WindowMainExists()) {
      ASSERT_EQ(vktWindowOpenMain(), 0);
    }
  }
  void TearDown() override {
    SubsystemsTerminate(SUBSYS_EXT);
    DeviceTest::TearDown();
  }
  // Callbacks reach g_callbacks when the application yields, so each check of the list comes after
  // a call to this.
  static void Deliver() { Api (&vktDeviceYield)(5); }
  // The application's buffer swap, through the call bracket as eglSwapBuffers
  // runs.
  static s32 Swap() { return Api(&WindowGLBeforeSwap)(); }
  // Pumps the window's messages before reading, so the size reflects changes that were still
  // queued.
  static std::pair<s32, s32> ClientSize() {
    WindowTestPump();
    s32 w = 0, h = 0;
    WindowClientSize(&w, &h);
    return {w, h};
  }

  WindowExt ext{};
};

TEST_F(WindowExtTest, StartUpRequestAndLaterSwitchesWaitForTheNextSwap) {
  RunApp([&] {
    // WinFullScreen made a request at creation; nothing has swapped yet.
    EXPECT_TRUE(vktWindowFullscreenPending());
    // A pending request alone changes nothing visible: the state still reads windowed and the size
    // is still WinWidth x WinHeight.
    EXPECT_EQ(ext.isFullscreen(), 0);
    EXPECT_EQ(ClientSize(), std::make_pair(200, 100));

    EXPECT_EQ(Swap(), 1); // applied instead of swapping
    EXPECT_FALSE(vktWindowFullscreenPending());
    EXPECT_EQ(ext.isFullscreen(), 1);
    EXPECT_EQ(ext.getInt(WINDOW_PROPERTY_FULLSCREEN), 1);
    EXPECT_EQ(ClientSize(), std::make_pair(1024, 768));
    Deliver();
    EXPECT_EQ(g_callbacks, std::vector<s32>{WINDOW_CALLBACK_FULLSCREEN});

    // Leaving restores the window's own size; the swap after it
    // rebuilds, the next one swaps.
    g_callbacks.clear();
    EXPECT_EQ(ext.setSize(300, 200), 1); // refused while fullscreen
    // A null mode asks to leave fullscreen. Like entering, it is only recorded here and takes
    // effect in Swap.
    EXPECT_EQ(ext.setFullscreen(nullptr), 0);
    EXPECT_EQ(ext.setFullscreen(nullptr), 1); // one request at a time
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ext.isFullscreen(), 0);
    EXPECT_EQ(ClientSize(), std::make_pair(200, 100));
    Deliver();
    EXPECT_EQ(g_callbacks, std::vector<s32>{WINDOW_CALLBACK_WINDOWED});
    // Returns 1 although no request is pending, because this is the rebuild. Only -1 lets the real
    // buffer swap go ahead.
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(Swap(), -1);

    // Leaving while windowed is a no-op without callbacks.
    g_callbacks.clear();
    // 0 means accepted, not queued: the window is already in the wanted state, so nothing becomes
    // pending.
    EXPECT_EQ(ext.setFullscreen(nullptr), 0);
    EXPECT_FALSE(vktWindowFullscreenPending());
    EXPECT_EQ(Swap(), -1);
    Deliver();
    EXPECT_TRUE(g_callbacks.empty());

    // Any rate and any depth match a listed size; then a new mode while
    // fullscreen.
    vktDisplayMode anyRate{800, 600, 16, 0, 0};
    // The rate 0 stands for any rate. A rate that is given has to be listed, as the refusal of 75
    // Hz in a later test shows.
    EXPECT_EQ(ext.setFullscreen(&anyRate), 0);
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ClientSize(), std::make_pair(800, 600));
    vktDisplayMode larger{1280, 720, 32, 60, 0};
    EXPECT_EQ(ext.setFullscreen(&larger), 0);
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ClientSize(), std::make_pair(1280, 720));
    EXPECT_EQ(ext.isFullscreen(), 1);
    Deliver();
    // One yield delivers both switches, so callbacks queue up and are not merged. Going from mode
    // to mode raises the fullscreen callback again, with no windowed one between.
    EXPECT_EQ(g_callbacks, (std::vector<s32>{WINDOW_CALLBACK_FULLSCREEN,
                                             WINDOW_CALLBACK_FULLSCREEN}));

    // Minimising first returns to the window.
    g_callbacks.clear();
    ext.minimise();
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ext.isFullscreen(), 0);
    Deliver();
    EXPECT_EQ(g_callbacks, std::vector<s32>{WINDOW_CALLBACK_WINDOWED});
    // Takes the rebuild that follows leaving fullscreen, so it isn't left for whichever test uses
    // the window next.
    Swap();
    vktWindowOSSetClientSize(200, 100);
  });
}

TEST_F(WindowExtTest, TheModeListIsReadAsTwentyByteRecords) {
  s32 count = -1;
  // Without a buffer the call only reports how many modes there are; without a count it fails.
  ASSERT_EQ(ext.getDisplayModes(nullptr, &count), 0);
  EXPECT_EQ(count, s32(vkt::platform::HeadlessDisplayModes().size()));
  EXPECT_EQ(ext.getDisplayModes(nullptr, nullptr), 1);

  // Records are written as bytes the module reads at fixed offsets; the
  // fourth is left alone.
  unsigned char bytes[4 * 20];
  // The fill makes an untouched byte differ from one written as zero, which matters for the last
  // field of each record.
  std::memset(bytes, 0xAB, sizeof bytes);
  // The count is the buffer's capacity on entry and the number of records written on return.
  count = 3;
  ASSERT_EQ(
      ext.getDisplayModes(reinterpret_cast<vktDisplayMode *>(bytes), &count),
      0);
  EXPECT_EQ(count, 3);
  // Copies the value out, since a byte array need not be aligned for s32. Record 2, offset 8 is
  // read from byte 48.
  auto field = [&](int record, int offset) {
    s32 v;
    std::memcpy(&v, bytes + record * 20 + offset, 4);
    return v;
  };
  const auto &listed = vkt::platform::HeadlessDisplayModes();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(field(i, 0), listed[size_t(i)].width);
    EXPECT_EQ(field(i, 4), listed[size_t(i)].height);
    EXPECT_EQ(field(i, 8), 32);
    EXPECT_EQ(field(i, 12), listed[size_t(i)].refreshHz);
    EXPECT_EQ(field(i, 16), 0);
  }
  // Three records of 20 bytes end at byte 59, so this is the first byte of the fourth.
  EXPECT_EQ(bytes[60], 0xAB);

  // With a buffer present, a capacity of 0 is taken literally: no records, and the count isn't
  // replaced by the total.
  count = 0;
  std::memset(bytes, 0xAB, sizeof bytes);
  EXPECT_EQ(
      ext.getDisplayModes(reinterpret_cast<vktDisplayMode *>(bytes), &count),
      0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bytes[0], 0xAB);

  EXPECT_EQ(ext.hasDisplayMode(1024, 768), 1);
  EXPECT_EQ(ext.hasDisplayMode(1024, 767), 0);
}

TEST_F(WindowExtTest, BadRequestsRecordTheExtensionsErrorAndChangeNothing) {
  // Windowed, nothing pending: the start-up request applied and left again.
  RunApp([&] {
    while (vktWindowFullscreenPending()) Swap();
    if (ext.isFullscreen()) ext.setFullscreen(nullptr);
    // One swap applies the request and another rebuilds, so the loop runs until -1 says that
    // nothing is left to do.
    while (Swap() != -1) {
    }
  });
  ASSERT_FALSE(vktWindowFullscreenPending());
  ASSERT_EQ(ext.isFullscreen(), 0);
  struct Case {
    vktDisplayMode mode;
    const char *detail;
  };
  // The first size isn't listed at all. The second is a listed size with a rate that isn't, so the
  // rate is checked too.
  const Case cases[] = {
      {{1000, 700, 32, 60, 0},
       "vktWindowSetFullscreen was passed an invalid display mode (1000 x "
       "700, "
       "60 Hz, 32 bpp)"},
      {{1024, 768, 32, 75, 0},
       "vktWindowSetFullscreen was passed an invalid display mode (1024 x "
       "768, "
       "75 Hz, 32 bpp)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ext.setFullscreen(&c.mode), 1);
    // Fetching the text leaves the error set; it is getError below that clears it.
    std::string text = ext.getErrorString();
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    EXPECT_EQ(ext.getError(), 1);
    EXPECT_EQ(ext.getError(), 0); // cleared by reading
    EXPECT_FALSE(vktWindowFullscreenPending());
    EXPECT_EQ(WindowGLBeforeSwap(), -1);
  }

  // The fullscreen property can be read through getInt but not written; the error text names the
  // call to use.
  EXPECT_EQ(ext.setInt(WINDOW_PROPERTY_FULLSCREEN, 1), 1);
  EXPECT_NE(std::string(ext.getErrorString())
                .find("vktWindowSetInt can't be used to switch display mode.  "
                      "Use vktWindowSetFullscreen"),
            std::string::npos);
  EXPECT_EQ(ext.getError(), 1);
  // The failure value is -1 because 0 is a valid answer for a property, so the error is checked as
  // well.
  EXPECT_EQ(ext.getInt(7), -1);
  EXPECT_EQ(ext.getError(), 1);
}

TEST_F(WindowExtTest, LosingTheFocusInFullscreenReturnsToTheWindowThenDeactivates) {
  ASSERT_EQ(ext.registerCallback(2, &OnWindowCallback, reinterpret_cast<void*>(intptr_t(2))), 0);
  RunApp([&] {
    while (vktWindowFullscreenPending()) Swap();
    vktDisplayMode mode{1024, 768, 32, 0, 0};
    if (!ext.isFullscreen()) {
      // A failed ASSERT in here returns from the lambda only, not from the test.
      ASSERT_EQ(ext.setFullscreen(&mode), 0);
    }
    // Drains the swaps so that a later result of 1 can only come from the focus loss.
    while (Swap() != -1) {
    }
    ASSERT_EQ(ext.isFullscreen(), 1);
    // Delivers before clearing, otherwise the callback for entering fullscreen could turn up in
    // the list checked below.
    Deliver();
    g_callbacks.clear();

    vkt::platform::WindowMessage deactivate;
    deactivate.message = vkt::platform::kMsgActivateApp;
    // For this message a wParam of 0 means the application is losing activation.
    deactivate.wParam = 0;
    ASSERT_EQ(WindowTestInjectMessage(deactivate), 0);
    EXPECT_TRUE(vktWindowFullscreenPending());  // the message thread never applies
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ext.isFullscreen(), 0);
    Deliver();
    // Order matters: the application hears that it is windowed before it hears of the
    // deactivation.
    EXPECT_EQ(g_callbacks, (std::vector<s32>{WINDOW_CALLBACK_WINDOWED, 2}));
    while (Swap() != -1) {
    }
  });
}

TEST_F(WindowExtTest, AnErrorDialogLeavesFullscreenFirst) {
  // The dialog is answered by the preset reply, so the test doesn't block waiting for a user.
  vkt::platform::DialogForceHeadless(true);
  vkt::platform::DialogSetHeadlessAnswer(vkt::platform::kDialogContinue);
  RunApp([&] {
    while (vktWindowFullscreenPending()) Swap();
    vktDisplayMode mode{1024, 768, 32, 0, 0};
    if (!ext.isFullscreen()) {
      ASSERT_EQ(ext.setFullscreen(&mode), 0);
    }
    while (Swap() != -1) {
    }
    ASSERT_EQ(ext.isFullscreen(), 1);

    ::testing::internal::CaptureStderr();
    Api(&vktDebugErrorShow)(2, "shown over the window");
    ::testing::internal::GetCapturedStderr();
    // Showing the error only requests the switch; the window leaves fullscreen at the
    // application's next swap.
    EXPECT_TRUE(vktWindowFullscreenPending());
    EXPECT_EQ(Swap(), 1);
    EXPECT_EQ(ext.isFullscreen(), 0);
    while (Swap() != -1) {
    }
  });
  // The setting is global to the process, so it is put back for later tests.
  vkt::platform::DialogForceHeadless(false);
}

TEST_F(WindowExtTest, TheCursorPropertyFollowsTheDisplayCounter) {
  EXPECT_EQ(ext.getInt(WINDOW_PROPERTY_CURSOR), 1);
  // Each call moves a counter and the cursor shows while it is at least 0. Two hides take it from
  // 0 to -2, the first show to -1, still hidden, and the second to 0.
  EXPECT_EQ(ext.setInt(WINDOW_PROPERTY_CURSOR, 0), 0);
  EXPECT_EQ(ext.setInt(WINDOW_PROPERTY_CURSOR, 0), 0);
  EXPECT_EQ(ext.setInt(WINDOW_PROPERTY_CURSOR, 1), 0);
  EXPECT_EQ(ext.getInt(WINDOW_PROPERTY_CURSOR), 0); // still hidden once
  EXPECT_EQ(ext.setInt(WINDOW_PROPERTY_CURSOR, 1), 0);
  EXPECT_EQ(ext.getInt(WINDOW_PROPERTY_CURSOR), 1);
}

} // namespace
