// The yield's short and light paths, waits that end early, and the
// registrations a runtime thread leaves behind when it ends.
#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "device_fixture.h"

namespace {

std::atomic<s32> g_calls{0};
// Atomic because the thread that delivers the callback writes it and another thread reads it.
std::atomic<std::thread::id> g_ranOn;
s32 Count(void*, void*) {
  ++g_calls;
  g_ranOn = std::this_thread::get_id();
  return 0;
}

// Joins the raising thread, so the raise is complete on return and the caller's next yield can
// count on it.
void RaiseFromOtherThread(u32 device, s32 id) {
  std::thread([=] { CallbackRaise(device, id, nullptr, 0, nullptr, false, nullptr, nullptr); }).join();
}

class YieldTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_calls = 0;
  }
};

TEST_F(YieldTest, NegativeYieldSoonAfterAFullOneDeliversNothingButAShortOneDoes) {
  s32 afterNegative = -1, afterShort = -1;
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &Count, nullptr), 0);
    auto yield = Api(&vktDeviceYield);
    // The raise and the negative yield that follow have to fall within this window for the first
    // expectation to hold.
    yield(10);  // a full yield: the 10 ms window starts now
    RaiseFromOtherThread(VKT_MODULE_KEYBOARD, 0);
    yield(-1);
    afterNegative = g_calls;
    yield(0);  // short: no wait, but the queued callback is delivered
    afterShort = g_calls;
  });
  EXPECT_EQ(afterNegative, 0);
  EXPECT_EQ(afterShort, 1);
}

std::atomic<bool> g_unyieldFromTimer{false};
// Runs inside the yield it is to end, on the yielding thread. The extension kit test borrows it as
// a second function that differs from Count.
s32 UnyieldingTimer(void*, void*) {
  vktDeviceUnYield();
  return 0;
}

TEST_F(YieldTest, UnYieldFromATimerEndsALongYield) {
  u64 took = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktTimerSetTimer)(20, &UnyieldingTimer, nullptr), 0);
    u64 start = vktTimerGetMs();
    Api(&vktDeviceYield)(3000);
    took = vktTimerGetMs() - start;
  });
  // The timer is due after 20 ms; 15 leaves room for timing slack, and 1000 is far below the 3000
  // ms the yield would last if it were not ended.
  EXPECT_GE(took, 15u);
  EXPECT_LT(took, 1000u);
}

TEST_F(YieldTest, YieldUntilEventEndsWhenAnEventArrives) {
  u64 took = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(1, &Count, nullptr), 0);
    // Sleeps first so that the wait has most likely begun when the event comes. The clock below
    // starts after this thread does, so the measured time can be a little under 50 ms, hence the
    // bound of 40.
    std::thread raiser([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      CallbackRaise(VKT_MODULE_KEYBOARD, 1, nullptr, 0, nullptr, false, nullptr, nullptr);
    });
    u64 start = vktTimerGetMs();
    Api(&vktDeviceYieldUntilEvent)(0);  // no limit
    took = vktTimerGetMs() - start;
    // A std::thread destroyed while still joinable ends the process, so it is joined before the
    // body returns.
    raiser.join();
  });
  EXPECT_EQ(g_calls, 1);
  EXPECT_GE(took, 40u);
  EXPECT_LT(took, 2000u);
}

s32 RegisterAndEnd(void*) {
  vktKeyboardRegister(0, &Count, nullptr);
  return CallbackIsRegistered(VKT_MODULE_KEYBOARD, 0, nullptr, nullptr) ? 1 : 0;
}

TEST_F(YieldTest, AThreadsRegistrationsEndWithTheThread) {
  s32 registeredInside = 0;
  // Starts true so that the test fails if the body stops before asking.
  bool registeredAfter = true;
  RunApp([&] {
    s32 thread = Api(&vktThreadCreate)(&RegisterAndEnd, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(thread, 0);
    // The join fetches the worker's answer and also makes sure the thread has ended before the
    // registration is looked up again.
    Api(&vktThreadJoin)(thread, &registeredInside);
    registeredAfter = CallbackIsRegistered(VKT_MODULE_KEYBOARD, 0, nullptr, nullptr);
  });
  EXPECT_EQ(registeredInside, 1);
  EXPECT_FALSE(registeredAfter);
}

std::atomic<bool> g_workerStop{false};
std::atomic<std::thread::id> g_workerId;
// Yields in slices of 10 ms to notice the stop flag soon, and gives up after 3 s so that a join
// cannot hang on it.
s32 YieldingWorker(void*) {
  g_workerId = std::this_thread::get_id();
  u64 start = vktTimerGetMs();
  auto yield = Api(&vktDeviceYield);
  while (!g_workerStop && vktTimerGetMs() - start < 3000) yield(10);
  return 0;
}
void CalledOnWorker(void*, void* flag) {
  // Stored before the flag: whoever sees the flag set can rely on the thread id being there.
  g_ranOn = std::this_thread::get_id();
  static_cast<std::atomic<bool>*>(flag)->store(true);
}

TEST_F(YieldTest, CallOnThreadRunsInTheTargetsYield) {
  // The worker writes to this local through a pointer, so the worker is joined before the body
  // ends.
  std::atomic<bool> called{false};
  // A value left true by an earlier run in the same process would end the worker before it yields.
  g_workerStop = false;
  RunApp([&] {
    s32 thread = Api(&vktThreadCreate)(&YieldingWorker, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(thread, 0);
    ASSERT_EQ(Api(&vktThreadCallOnThread)(thread, &CalledOnWorker, &called), 0);
    u64 start = vktTimerGetMs();
    while (!called && vktTimerGetMs() - start < 2000) Api(&vktDeviceYield)(10);
    g_workerStop = true;
    Api(&vktThreadJoin)(thread, nullptr);
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(g_ranOn.load(), g_workerId.load());
}

TEST_F(YieldTest, ExtensionKitRegistersForTheCallingThreadAndEnqueues) {
  s32 registered = 0;
  RunApp([&] {
    constexpr u32 kDevice = 0x1234567u;  // an extension's name hash
    ASSERT_EQ(Api(&vktExtKitCallbackRegister)(kDevice, 4, 3, &Count, nullptr, 1), 0);
    // A different function for the same device and id is turned down with 1, and Count stays
    // registered.
    EXPECT_EQ(Api(&vktExtKitCallbackRegister)(kDevice, 4, 3, &UnyieldingTimer, nullptr, 1), 1);  // single
    registered = Api(&vktExtKitCallbackIsRegistered)(kDevice, 3, nullptr);
    std::thread([&] { vktExtKitCallbackEnqueue(kDevice, 3, nullptr, 0, nullptr, 1, nullptr, nullptr); }).join();
    Api(&vktDeviceYield)(10);
    EXPECT_EQ(Api(&vktExtKitCallbackIsRegistered)(kDevice, 3, nullptr), 0);  // one-shot
  });
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(g_calls, 1);
}

u8 g_volumeData[2];
s32 VolumeKey(void* data, void*) {
  // Copied before the handled mark is written, so the second byte is kept as it arrived.
  std::memcpy(g_volumeData, data, 2);
  static_cast<u8*>(data)[1] = 1;  // handled: the default step is skipped
  return 0;
}

TEST_F(YieldTest, VolumeKeyReachesARegisteredCallbackWithItsDirection) {
  RunApp([&] {
    ASSERT_EQ(Api(&vktDeviceRegister)(DEVICE_CALLBACK_VOLUME_DOWN, &VolumeKey, nullptr), 0);
    std::thread([] { vktDeviceVolumeKey(false); }).join();  // raised by the keyboard module
    // Both expected bytes are 0, as is a fresh global; the 9 shows up if the callback never ran.
    // The callback waits for the yield below, so setting it after the raise is early enough.
    g_volumeData[0] = 9;
    Api(&vktDeviceYield)(10);
  });
  EXPECT_EQ(g_volumeData[0], 0);  // down
  EXPECT_EQ(g_volumeData[1], 0);
}

TEST_F(YieldTest, ThreadSleepOnlyForRuntimeThreads) {
  s32 foreign = -1, own = -1;
  u64 slept = 0;
  // A plain std::thread is not one of the runtime's own threads, so the call is refused with 1.
  std::thread([&] { foreign = vktExtKitThreadSleep(10); }).join();
  RunApp([&] {
    u64 start = vktTimerGetMs();
    own = Api(&vktExtKitThreadSleep)(30);
    slept = vktTimerGetMs() - start;
  });
  EXPECT_EQ(foreign, 1);
  EXPECT_EQ(own, 0);
  EXPECT_GE(slept, 29u);
  EXPECT_LT(slept, 1000u);
}

}  // namespace
