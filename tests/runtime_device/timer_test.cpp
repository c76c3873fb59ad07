// One-shot timers fire in due order inside the owner's yields, on the owner's
// thread only; one timer per (function, user data); at most 32 per thread.
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "device_fixture.h"
#include "platform/clock.h"

namespace {

// Raised by the tests just around a yield, so Fire can tell whether it was called from inside one.
std::atomic<bool> g_inYield{false};
// Set by the first test alone, which is also the one that checks the flag Fire derives from it.
std::thread::id g_appThread;
s32 g_fired[8];
s32 g_firedCount;
bool g_allInsideYieldOnAppThread;

// Logs the user data as a number in firing order. g_fired has room for eight, so a test may let at
// most eight timers fire after a SetUp.
s32 Fire(void*, void* userData) {
  g_fired[g_firedCount++] = static_cast<s32>(reinterpret_cast<intptr_t>(userData));
  if (!g_inYield || std::this_thread::get_id() != g_appThread) g_allInsideYieldOnAppThread = false;
  return 0;
}

// The number travels as a pointer that nobody dereferences; Fire turns it back. With the function
// it forms the timer's identity.
void* Tag(intptr_t v) { return reinterpret_cast<void*>(v); }

class TimerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_firedCount = 0;
    // Starts true and Fire can just clear it, so one firing in the wrong place or on the wrong
    // thread sticks.
    g_allInsideYieldOnAppThread = true;
  }
};

TEST_F(TimerTest, FireInDueOrderInsideYieldsOnTheOwnersThread) {
  std::atomic<bool> stop{false};
  RunApp([&] {
    g_appThread = std::this_thread::get_id();
    auto set = Api(&vktTimerSetTimer);
    // Set as 30, 10, 20 so that the order of setting differs from the due order 10, 20, 30
    // expected below.
    ASSERT_EQ(set(30, &Fire, Tag(30)), 0);
    ASSERT_EQ(set(10, &Fire, Tag(10)), 0);
    ASSERT_EQ(set(20, &Fire, Tag(20)), 0);
    // Another thread yielding meanwhile never runs them.
    auto yield = Api(&vktDeviceYield);
    u64 start = vktTimerGetMs();
    while (g_firedCount < 3 && vktTimerGetMs() - start < 2000) {
      g_inYield = true;
      yield(5);
      g_inYield = false;
    }
    stop = true;
  });
  // Stops the test here on a short count, before entries of g_fired that no timer wrote are
  // compared.
  ASSERT_EQ(g_firedCount, 3);
  EXPECT_EQ(g_fired[0], 10);
  EXPECT_EQ(g_fired[1], 20);
  EXPECT_EQ(g_fired[2], 30);
  EXPECT_TRUE(g_allInsideYieldOnAppThread);
}

s32 RunOnOtherRuntimeThread(void*) {
  // A runtime thread's own yields never see the application thread's timers.
  for (int i = 0; i < 10; ++i) vktDeviceYield(10);
  return g_firedCount;
}

TEST_F(TimerTest, OtherRuntimeThreadsNeverRunThem) {
  // Starts at -1, so a join that delivers no result cannot pass for the expected 0.
  s32 seenOnOther = -1;
  RunApp([&] {
    // With a delay of 0 the timer is due at once; what holds it back is that its owner has not
    // yielded yet.
    ASSERT_EQ(Api(&vktTimerSetTimer)(0, &Fire, Tag(1)), 0);
    s32 thread = Api(&vktThreadCreate)(&RunOnOtherRuntimeThread, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(thread, 0);
    Api(&vktThreadJoin)(thread, &seenOnOther);
    // Still 0 after the join: waiting for the other thread does not run the owner's timers either.
    // The yield below then fires it once, so it was pending and not lost.
    EXPECT_EQ(g_firedCount, 0);
    g_inYield = true;
    Api(&vktDeviceYield)(10);
    g_inYield = false;
  });
  EXPECT_EQ(seenOnOther, 0);
  EXPECT_EQ(g_firedCount, 1);
}

TEST_F(TimerTest, SameFunctionAndDataKeepsOneTimerAnd33rdFails) {
  std::string text33;
  s32 countAfterTwice = 0, result33 = 0, error33 = 0, countAfterCancel = -1, cancelMissing = 0, cancelError = 0;
  RunApp([&] {
    auto set = Api(&vktTimerSetTimer);
    auto cancel = Api(&vktTimerCancelTimer);
    ASSERT_EQ(set(1000, &Fire, Tag(1)), 0);
    ASSERT_EQ(set(2000, &Fire, Tag(1)), 0);
    countAfterTwice = TimerCount();
    // Tags 2 to 32 add 31 timers to the one with tag 1, which makes 32, the limit; tag 33 is the
    // first to be refused.
    for (intptr_t i = 2; i <= 32; ++i) ASSERT_EQ(set(1000, &Fire, Tag(i)), 0);
    result33 = set(1000, &Fire, Tag(33));
    text33 = Api(&vktTimerGetErrorString)();
    error33 = Api(&vktTimerGetError)();
    EXPECT_EQ(cancel(&Fire, Tag(5)), 0);
    countAfterCancel = TimerCount();
    cancelMissing = cancel(&Fire, Tag(5));
    cancelError = Api(&vktTimerGetError)();
  });
  EXPECT_EQ(countAfterTwice, 1);
  EXPECT_EQ(result33, 1);
  EXPECT_EQ(error33, VKT_TIMER_ERR_TOO_MANY);
  EXPECT_NE(text33.find("VKT_TIMER_ERR_TOO_MANY"), std::string::npos) << text33;
  EXPECT_NE(text33.find("Maximum number of active timers reached (32)"), std::string::npos) << text33;
  EXPECT_EQ(countAfterCancel, 31);
  EXPECT_EQ(cancelMissing, 1);
  EXPECT_EQ(cancelError, VKT_TIMER_ERR_NOT_FOUND);
  EXPECT_EQ(g_firedCount, 0);
}

TEST_F(TimerTest, HighResolutionExtensionCountsNanoseconds) {
  u64 (*get)() = nullptr;
  ASSERT_EQ(vktExtGet("vktHighResTimer", &get, sizeof get), 0);
  ASSERT_NE(get, nullptr);
  u64 a = get();
  u64 msA = vktTimerGetMs();
  while (vktTimerGetMs() - msA < 5) {
  }
  u64 b = get();
  // Whole-millisecond readings can differ by 5 after little more than 4 ms, hence the bound of
  // 4000000 ns. A counter in microseconds would show about 5000 and fail.
  EXPECT_GE(b - a, 4000000u);
  EXPECT_LT(b - a, 1000000000u);
  EXPECT_EQ(vktTimerGetInt(0), 1);
}

TEST(ClockTest, LocalOffsetFollowsTheZoneRulesForTheDateAndUtcFollowsTheWallClock) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv returned; afterwards the pointer
  // serves just to tell whether TZ was set.
  std::string kept = saved ? saved : "";
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  constexpr s64 kWinter = 1705320000;  // 2024-01-15 12:00 UTC
  constexpr s64 kSummer = 1721044800;  // 2024-07-15 12:00 UTC
  EXPECT_EQ(vkt::platform::ClockLocalOffsetSeconds(kWinter), -5 * 3600);
  EXPECT_EQ(vkt::platform::ClockLocalOffsetSeconds(kSummer), -4 * 3600);
  if (saved) setenv("TZ", kept.c_str(), 1); else unsetenv("TZ");

  s64 wall = static_cast<s64>(std::time(nullptr)) * 1000;
  s64 utc = static_cast<s64>(vktTimerGetUTC());
  // time() drops the fraction of a second, so up to 999 ms of difference is normal.
  EXPECT_LT(utc > wall ? utc - wall : wall - utc, 2000);
}

}  // namespace
