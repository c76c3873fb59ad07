// The device module: the pause handshake with the message thread, the quit
// deadline, exit, device values and the private temporary drive.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/debug/debug.h"
#include "core/file/file.h"
#include "device_fixture.h"

namespace {

// Atomic because the message thread and the application run at the same time in the tests that use
// them.
std::atomic<s32> g_pauseState{0}, g_resumeState{0}, g_pauseCalls{0}, g_resumeCalls{0}, g_quitCalls{0};
std::atomic<bool> g_appReady{false};
u64 g_quitAt;

// Stores the state as seen from inside the callback, to show that the change of state comes before
// the call.
s32 OnPause(void*, void*) {
  g_pauseState = DeviceStateGet();
  ++g_pauseCalls;
  return 0;
}
s32 OnResume(void*, void*) {
  g_resumeState = DeviceStateGet();
  ++g_resumeCalls;
  return 0;
}
s32 OnQuit(void*, void*) {
  g_quitAt = vktTimerGetMs();
  ++g_quitCalls;
  return 0;
}

class DeviceModuleTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_pauseState = g_resumeState = g_pauseCalls = g_resumeCalls = g_quitCalls = 0;
    g_appReady = false;
  }
};

TEST_F(DeviceModuleTest, PauseHandshakeFromTheMessageThread) {
  s32 stateWhileSuspended = 0;
  bool begun = false, ended = false;
  vktBool pauseRequestSeen = 0;
  std::thread messageThread([&] {
    while (!g_appReady) std::this_thread::yield();
    begun = vktDeviceSuspendBegin(true);  // returns once the application is parked
    stateWhileSuspended = DeviceStateGet();
    // Refused while the first pause still stands, and it must not disturb that pause: the end
    // below still succeeds.
    EXPECT_FALSE(vktDeviceSuspendBegin(false));  // one pause at a time
    ended = vktDeviceSuspendEnd(true);
  });
  RunApp([&] {
    ASSERT_EQ(Api(&vktDeviceRegister)(DEVICE_CALLBACK_PAUSE, &OnPause, nullptr), 0);
    ASSERT_EQ(Api(&vktDeviceRegister)(DEVICE_CALLBACK_RESUME, &OnResume, nullptr), 0);
    // Set only after both callbacks are registered, since the message thread may ask for the pause
    // as soon as it sees this.
    g_appReady = true;
    auto yield = Api(&vktDeviceYield);
    u64 start = vktTimerGetMs();
    while (g_resumeCalls == 0 && vktTimerGetMs() - start < 5000) yield(10);
    // Asked after the resume, and still expected to be true.
    pauseRequestSeen = Api(&vktDeviceCheckPauseRequest)();
  });
  messageThread.join();
  EXPECT_TRUE(begun);
  EXPECT_TRUE(ended);
  EXPECT_EQ(g_pauseCalls, 1);
  EXPECT_EQ(g_pauseState, DEVICE_STATE_SUSPENDED);
  EXPECT_EQ(stateWhileSuspended, DEVICE_STATE_SUSPENDED);
  EXPECT_EQ(g_resumeCalls, 1);
  EXPECT_EQ(g_resumeState, DEVICE_STATE_RUNNING);
  EXPECT_TRUE(pauseRequestSeen);
  // With no pause under way there is nothing to end.
  EXPECT_FALSE(vktDeviceSuspendEnd(false));
}

TEST_F(DeviceModuleTest, QuitAfterTimeEndsAYieldLoop) {
#if defined(__SANITIZE_THREAD__)
  // The deadline is armed before the application thread starts; the sanitizer
  // slows that start by more than the 20 ms the lower bound allows.
  GTEST_SKIP() << "ThreadSanitizer's slowdown exceeds the test's 20 ms timing margin";
#endif
  const char kSettings[] = "[vkt]\nSysQuitAfterTime=500\n";
  // One less than the array size, to leave out the terminating zero.
  ASSERT_EQ(ConfigParseText(kSettings, sizeof kSettings - 1), 0);
  DebugSettingsLoad();  // the run-time limit is the debug module's setting, read at start-up
  u64 start = 0, end = 0;
  s32 yields = 0;
  RunApp([&] {
    start = vktTimerGetMs();
    ASSERT_EQ(Api(&vktDeviceRegister)(DEVICE_CALLBACK_QUIT, &OnQuit, nullptr), 0);
    auto yield = Api(&vktDeviceYield);
    auto quitRequested = Api(&vktDeviceCheckQuitRequest);
    // The 3 seconds end the loop should the quit request never come.
    while (!quitRequested() && vktTimerGetMs() - start < 3000) {
      yield(200);  // cut short by the deadline
      ++yields;
    }
    end = vktTimerGetMs();
  });
  EXPECT_EQ(g_quitCalls, 1);
  // The limit starts before the application reads its clock, so the measured time may fall a
  // little short of 500 ms.
  EXPECT_GE(g_quitAt - start, 480u);
  EXPECT_LT(g_quitAt - start, 700u);
  EXPECT_LT(end - start, 800u);
  EXPECT_EQ(DeviceStateGet(), DEVICE_STATE_QUITTING);
  // Yields of 200 ms end at about 200 and 400, so the 500 ms limit falls into the third.
  EXPECT_GE(yields, 3);
}

TEST_F(DeviceModuleTest, ExitEndsTheApplicationAtOnceWithItsCode) {
  bool after = false;
  RunApp([&] {
    // Sets a different code first, so the 3 read below must come from the exit call.
    ASSERT_EQ(Api(&vktDeviceSetInt)(15, 7), 0);
    // Does not return to the body, which is why the flag after it stays false, yet RunApp itself
    // returns normally.
    Api(&vktDeviceExit)(3);
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(DeviceExitCodeGet(), 3);
}

struct LanguageCase {
  const char* lang;
  s32 code;
};

TEST_F(DeviceModuleTest, LanguageCodesFromTheLocale) {
  // Both variables outrank LANG, so a value from the caller's environment would hide the cases
  // below.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  // The encoding after the dot plays no part. Chinese depends on the region, 25 for TW against 24
  // for CN and HK, while an unknown language gives 0.
  const LanguageCase cases[] = {{"zh_TW.UTF-8", 25}, {"zh_CN", 24}, {"zh_HK", 24}, {"fr_FR", 2},
                                {"de_DE.UTF-8", 3},  {"ja_JP", 23}, {"xx_YY", 0},  {"cy_GB", 77}};
  for (const LanguageCase& c : cases) {
    // Changing the variable between calls works because the locale is looked up on each request,
    // not kept from the first.
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(vktDeviceGetInt(4), c.code) << c.lang;
  }
  setenv("LANG", "zh_TW.UTF-8", 1);
  EXPECT_STREQ(vktDeviceGetString(20), "zh_TW");
  setenv("LC_ALL", "fr_CA.UTF-8", 1);  // LC_ALL wins over LANG
  EXPECT_EQ(vktDeviceGetInt(4), 2);
  unsetenv("LC_ALL");
  unsetenv("LANG");
}

TEST_F(DeviceModuleTest, ProcessorCountTimeZoneAndFixedValues) {
  setenv("NUMBER_OF_PROCESSORS", "3", 1);
  EXPECT_EQ(vktDeviceGetInt(28), 3);
  // Text that is no number is passed over, and the count must still be at least 1.
  setenv("NUMBER_OF_PROCESSORS", "zero", 1);
  EXPECT_GE(vktDeviceGetInt(28), 1);
  unsetenv("NUMBER_OF_PROCESSORS");

  const char* savedTz = std::getenv("TZ");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  std::string kept = savedTz ? savedTz : "";
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  // Expected at any time of year: a zone with daylight saving gives its daylight name even in
  // winter.
  EXPECT_STREQ(vktDeviceGetString(31), "EDT");  // the zone observes daylight saving
  setenv("TZ", "JST-9", 1);
  EXPECT_STREQ(vktDeviceGetString(31), "JST");
  // A POSIX TZ value counts hours west of Greenwich, so JST-9 lies nine hours east and the offset
  // is +32400000 ms.
  EXPECT_EQ(vktTimerGetLocaltimeOffset(nullptr), 9 * 3600 * 1000);
  if (savedTz) setenv("TZ", kept.c_str(), 1); else unsetenv("TZ");

  EXPECT_EQ(vktDeviceGetInt(0), 3);
  EXPECT_EQ(vktDeviceGetInt(8), 9);
  EXPECT_EQ(vktDeviceGetInt(9), 271616);
  EXPECT_EQ(vktDeviceGetInt(19), 459265);
  // Fixed answers that do not describe the host: they name Windows although this test runs on
  // POSIX calls.
  EXPECT_STREQ(vktDeviceGetString(0), "WINDOWS");
  EXPECT_STREQ(vktDeviceGetString(9), "4.37.0");
  EXPECT_STREQ(vktDeviceGetString(13), "Windows 6.2");
}

TEST_F(DeviceModuleTest, UnavailableValuesGiveMinusOneWithTheParameterError) {
  for (s32 property : {6, 7, 29, 30, 3, 99}) {
    EXPECT_EQ(vktDeviceGetInt(property), -1) << property;
    EXPECT_EQ(ErrorGet(VKT_MODULE_DEVICE), VKT_DEVICE_ERR_PARAM) << property;
  }
  EXPECT_STREQ(vktDeviceGetString(99), "");
  EXPECT_EQ(ErrorGet(VKT_MODULE_DEVICE), VKT_DEVICE_ERR_PARAM);
  EXPECT_EQ(vktDeviceSetInt(5, 1), 1);
  EXPECT_EQ(ErrorGet(VKT_MODULE_DEVICE), VKT_DEVICE_ERR_PARAM);
}

TEST_F(DeviceModuleTest, PreviousExitCodeReadsAsASignedByte) {
  DevicePreviousCodesSet(200, 11);
  // 200 does not fit a signed byte and reads as 200 - 256 = -56, while 11 is unchanged.
  EXPECT_EQ(vktDeviceGetInt(15), -56);
  EXPECT_EQ(vktDeviceGetInt(23), 11);
}

TEST_F(DeviceModuleTest, TemporaryDriveIsAPrivateFolderGoneAfterExit) {
  TempDriveSetup();
  char host[512] = "";
  ASSERT_EQ(vktFileGetHostPath(host, "tmp://probe", 2, sizeof host, VKT_MODULE_FILE), 0) << ErrorGetString(VKT_MODULE_FILE);
  std::string folder = host;
  // Cuts off the file name; the probe file itself is never created, only its folder has to exist.
  folder = folder.substr(0, folder.rfind('/'));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Full access for the owner and none for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  FileTerminate();
  // The module was ended by hand just above, so its mark is removed before the fixture's teardown,
  // which still names it among the modules to end.
  SubsystemMarkOff(SUBSYS_FILE);
  EXPECT_NE(stat(folder.c_str(), &st), 0);
}

TEST_F(DeviceModuleTest, KitFolderFoundAboveTheProgramElseFromTheVariable) {
  char self[512];
  ASSERT_EQ(vktDeviceGetModulePath(self, sizeof self), 0);
  std::string program = self;
  // The kit's marker files in the build folder, above the program's folder.
  std::string top = program.substr(0, program.rfind('/'));  // .../bin
  // For a program /b/bin/test the first cut gives /b/bin and this one /b, so the kit is placed in
  // /b/vkt.
  top = top.substr(0, top.rfind('/'));                      // the build folder
  std::string kit = top + "/vkt";
  std::filesystem::create_directories(kit + "/h");
  std::ofstream(kit + "/VelmorandVersion.h") << "\n";
  char found[512] = "";
  EXPECT_EQ(DeviceSdkFolderFind(found, sizeof found), 0);
  EXPECT_EQ(std::string(found), kit);
  // The folder has to go before the next step, or it would be found first and the variable never
  // consulted.
  std::filesystem::remove_all(kit);

  setenv("VKT_DIR", "/opt/kit", 1);
  EXPECT_EQ(DeviceSdkFolderFind(found, sizeof found), 0);
  EXPECT_STREQ(found, "/opt/kit");
  unsetenv("VKT_DIR");
  // With neither a kit folder nor the variable the search fails with 1.
  EXPECT_EQ(DeviceSdkFolderFind(found, sizeof found), 1);
}

std::atomic<u32> g_handled{0};
std::atomic<bool> g_onMessageThread{false};
void Handler(u32 message, u64, u64) {
  // Stored before the message number: the test waits on that number, so once it sees it this flag
  // is already valid.
  g_onMessageThread = MessageThreadIsCurrent();
  g_handled = message;
}

TEST_F(DeviceModuleTest, MessageThreadHandsMessagesToTheInstalledHandler) {
  // Installed before the thread starts, so no message can arrive without a handler.
  MessageThreadInstall(&Handler, nullptr, 0);
  ASSERT_EQ(vktOSThreadStart(), 0);
  ASSERT_TRUE(MessageThreadPost(0x0400, 1, 2));
  u64 start = vktTimerGetMs();
  while (g_handled == 0 && vktTimerGetMs() - start < 2000) std::this_thread::yield();
  // Stopped before the handler is taken out, so the thread can't be inside it at that moment.
  vktOSThreadStop();
  MessageThreadInstall(nullptr, nullptr, 0);
  EXPECT_EQ(g_handled, 0x0400u);
  EXPECT_TRUE(g_onMessageThread);
  EXPECT_FALSE(MessageThreadPost(0x0400, 0, 0));  // stopped
}

}  // namespace
