// Video playback in process, headless: a clip on a user file system (no host
// path) plays from memory read through the runtime, a network address never
// reaches the decoder, and a device pause pauses and resumes the video unless
// VideoAllowBackground is set.
#include <gtest/gtest.h>

#include "core/switchboard/module_hooks.h"
#include "device_fixture.h"
#include "display/surface/surface.h"
#include "file_fixture.h"
#include "services/video/video.h"
#include "video_media_writers.h"

namespace {

// Drives the video service through its public calls behind a small headless window. A test calls
// Start with its extra settings, plays a generated clip inside RunApp and reads the state through
// vktVideoGetInt(1), expecting 0 when stopped, 1 while playing and 2 while paused. CountStopped
// notes the end of a playback in g_stopped, which YieldUntil polls between device yields.
int g_stopped = 0;
s32 CountStopped(void*, void*) { return ++g_stopped, 0; }

class VideoPlayTest : public DeviceTest {
 protected:
  static void SetUpTestSuite() { vktOSThreadStart(); }
  // Does the work of SetUp, but with settings that differ per test. The main window is opened only
  // if there is none yet, because TearDown leaves it in place.
  void Start(const std::string& extra) {
    DeviceTest::SetUp();
    std::string settings = "[VKT]\nWinHeadless=1\nWinWidth=64\nWinHeight=48\n" + extra;
    ASSERT_EQ(ConfigParseText(settings.data(), settings.size()), 0);
    if (!WindowMainExists()) {
      ASSERT_EQ(vktWindowOpenMain(), 0);
    }
    ASSERT_EQ(vktWindowOSSetClientSize(64, 48), 0);
    WindowTestPump();
    ASSERT_EQ(vktSurfaceInit(), 0);
    SubsystemMarkOn(SUBSYS_VIDEO);
    ASSERT_EQ(vktVideoInit(), 0);
    started_ = true;
  }
  // Left empty so that the base set-up waits until Start calls it.
  void SetUp() override {}
  void TearDown() override {
    if (!started_) return;
    vktVideoTerminate();
    SubsystemMarkOff(SUBSYS_VIDEO);
    vktSurfaceTerminate();
    DeviceTest::TearDown();
  }
  bool started_ = false;
};

// Counts requested time, not measured time: a limit of 5000 allows at most 500 yields of 10.
void YieldUntil(const std::function<bool()>& done, int limitMs) {
  for (int waited = 0; waited < limitMs && !done(); waited += 10) Api(&vktDeviceYield)(10);
}

TEST_F(VideoPlayTest, ClipWithoutAHostPathPlaysFromMemoryAndNetworkNamesAreRefused) {
  Start("");
  ClipSpec clipSpec;
  clipSpec.milliseconds = 600;
  clipSpec.audio = false;
  std::string error;
  std::vector<uint8_t> clip = MakeClip(clipSpec, &error);
  ASSERT_FALSE(clip.empty()) << error;
  MemoryFileSys::Files() = {{"clips/u.mp4", std::string(clip.begin(), clip.end())}};
  vktFileUserFileSys table = MemoryFileSys::Table();
  ASSERT_EQ(vktFileAddUserFileSys(&table), 0);
  // The counter is global, so it is cleared before the callback is registered.
  g_stopped = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktVideoRegister)(2, &CountStopped, nullptr), 0);
    ASSERT_EQ(Api(&vktVideoPlay)("clips/u.mp4", 1, 0, 0, 0, 0), 0) << ErrorGetString(VKT_MODULE_VIDEO);
    EXPECT_EQ(Api(&vktVideoGetInt)(1), 1);
    YieldUntil([] { return g_stopped > 0; }, 5000);
    EXPECT_EQ(g_stopped, 1);
    EXPECT_EQ(Api(&vktVideoGetInt)(1), 0);
    // Both names must be refused at the call itself and leave the state at stopped.
    for (const char* name : {"http://127.0.0.1:9/u.mp4", "clips/missing.mp4"}) {
      EXPECT_EQ(Api(&vktVideoPlay)(name, 1, 0, 0, 0, 0), 1) << name;
      EXPECT_EQ(Api(&vktVideoGetInt)(1), 0) << name;
    }
  });
  vktFileRemoveUserFileSys(&table);
}

TEST_F(VideoPlayTest, DevicePauseHoldsThePlaybackUnlessBackgroundPlayIsAllowed) {
  for (bool background : {false, true}) {
    Start(background ? "VideoAllowBackground=1\n" : "");
    ClipSpec clipSpec;
    clipSpec.milliseconds = 3000;
    clipSpec.audio = false;
    std::vector<uint8_t> clip = MakeClip(clipSpec, nullptr);
    ASSERT_FALSE(clip.empty());
    RunApp([&] {
      ASSERT_EQ(Api(&vktVideoPlayFromBuffer)(clip.data(), static_cast<s32>(clip.size()), 0, 0, 0, 32, 24), 0);
      vktVideoSuspend();
      // With background play allowed the suspend must change nothing; otherwise the clip is
      // paused, and the resume below brings it back to 1.
      EXPECT_EQ(Api(&vktVideoGetInt)(1), background ? 1 : 2) << background;
      vktVideoResumeSuspended();
      EXPECT_EQ(Api(&vktVideoGetInt)(1), 1) << background;
      Api(&vktVideoStop)();
      EXPECT_EQ(Api(&vktVideoGetInt)(1), 0);
    });
    TearDown();
    // The loop tears down by hand, so the flag keeps the framework's own TearDown from shutting
    // everything down a second time.
    started_ = false;
  }
}

}  // namespace
