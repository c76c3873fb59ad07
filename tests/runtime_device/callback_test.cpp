// Events raised on another thread reach the application's callbacks inside its
// next yield, with the time stamp of their queueing; removed callbacks and
// one-shot events run no more.
#include <atomic>
#include <thread>

#include "device_fixture.h"

// Declared by hand, so the parameter lists must stay equal to those of the definitions or the
// program does not link.
u32 CallbackBucket(u32 device, s32 callbackId);
void CallbackQueueRemove(const vktThread* owner, bool all);

namespace {

// What the latest call of one callback saw. The plain fields are read only after RunApp has
// returned; the counter is also read while the application runs.
struct Seen {
  std::atomic<s32> calls{0};
  u64 timeStamp = 0;
  bool insideYield = false;
  bool onAppThread = false;
  s32 data = 0;
};
Seen g_seen[4];
std::atomic<bool> g_inYield{false};
std::thread::id g_appThread;
std::atomic<s32> g_completions{0};

// Notes the circumstances of the call while the event is current. The data is copied out here,
// with -1 standing for a null pointer.
s32 Record(int which, void* systemData) {
  Seen& s = g_seen[which];
  ++s.calls;
  if (const CallbackEvent* event = CallbackCurrentEvent()) s.timeStamp = event->timeStamp;
  s.insideYield = g_inYield.load();
  s.onAppThread = std::this_thread::get_id() == g_appThread;
  s.data = systemData ? *static_cast<s32*>(systemData) : -1;
  return 40 + which;
}
s32 Callback0(void* data, void*) { return Record(0, data); }
s32 Callback1(void* data, void*) { return Record(1, data); }
s32 Callback2(void* data, void*) { return Record(2, data); }
void Completion(u32, s32, void*, void*, s32, void*) { ++g_completions; }

// Brackets the yield with a flag, which is how Record tells a delivery inside the yield from one
// outside it.
u64 Yield(s32 ms) {
  g_inYield = true;
  u64 now = Api(&vktDeviceYield)(ms);
  g_inYield = false;
  return now;
}

// Runs work on a thread of its own, as the message thread would raise events.
void OnOtherThread(const std::function<void()>& work) {
  std::thread t(work);
  // Joining means the event is fully raised before the application goes on, so the tests don't
  // depend on timing between threads.
  t.join();
}

class CallbackTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Only the count and the time stamp are cleared; the other fields mean something only after a
    // call in the same test.
    for (Seen& s : g_seen) {
      s.calls = 0;
      s.timeStamp = 0;
    }
    g_completions = 0;
  }
};

TEST_F(CallbackTest, QueuedEventRunsInsideTheOwnersNextYieldWithItsQueueingTime) {
  u64 before = 0, after = 0;
  // Starts at -1, so the 0 expected below must have been read inside the application.
  s32 callsBeforeYield = -1;
  RunApp([&] {
    g_appThread = std::this_thread::get_id();
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &Callback0, nullptr), 0);
    static s32 payload = 1234;
    OnOtherThread([&] {
      // The two clock readings enclose the queueing, so a time stamp taken at delivery instead
      // could fall after the second one.
      before = vktTimerGetMs();
      EXPECT_EQ(DeviceTestInjectEvent(VKT_MODULE_KEYBOARD, 0, &payload, sizeof payload), 0);
      after = vktTimerGetMs();
      payload = 0;  // the queued copy carries its own data
    });
    // Read before the yield to show that raising from another thread only queues the event.
    callsBeforeYield = g_seen[0].calls;
    Yield(10);
  });
  EXPECT_EQ(callsBeforeYield, 0);
  EXPECT_EQ(g_seen[0].calls, 1);
  EXPECT_TRUE(g_seen[0].insideYield);
  EXPECT_TRUE(g_seen[0].onAppThread);
  EXPECT_EQ(g_seen[0].data, 1234);
  EXPECT_GE(g_seen[0].timeStamp, before);
  EXPECT_LE(g_seen[0].timeStamp, after);
}

// A yield with nothing queued skips the queue without its lock; the queue
// emptied by a delivery or by a removal must still be seen again.
TEST_F(CallbackTest, EventsQueuedAfterTheQueueEmptiedReachTheNextYield) {
  s32 afterFirst = -1, afterRemoval = -1;
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &Callback0, nullptr), 0);
    auto raise = [] {
      OnOtherThread([] { CallbackRaise(VKT_MODULE_KEYBOARD, 0, nullptr, 0, nullptr, false, nullptr, nullptr); });
    };
    raise();
    Yield(0);
    afterFirst = g_seen[0].calls;
    Yield(0);  // nothing queued now
    raise();
    // Empties the queue without a delivery, so the next yield must leave the count at 1. The third
    // raise then has to bring it to 2.
    CallbackQueueRemove(nullptr, true);
    Yield(0);
    afterRemoval = g_seen[0].calls;
    raise();
    Yield(0);
  });
  EXPECT_EQ(afterFirst, 1);
  EXPECT_EQ(afterRemoval, 1);
  EXPECT_EQ(g_seen[0].calls, 2);
  EXPECT_EQ(CallbackQueuedCount(), 0);
}

TEST_F(CallbackTest, UnregisteredBeforeTheYieldRunsNothingAndSkipsTheCompletion) {
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &Callback0, nullptr), 0);
    ASSERT_EQ(Api(&vktKeyboardRegister)(1, &Callback1, nullptr), 0);
    OnOtherThread([] {
      CallbackRaise(VKT_MODULE_KEYBOARD, 0, nullptr, 0, nullptr, false, &Completion, nullptr);
      CallbackRaise(VKT_MODULE_KEYBOARD, 1, nullptr, 0, nullptr, false, &Completion, nullptr);
    });
    EXPECT_EQ(CallbackQueuedCount(), 2);
    // The callback is removed while its event is already queued; the event must still leave the
    // queue, but without running its callback or its completion.
    ASSERT_EQ(Api(&vktKeyboardUnRegister)(1, &Callback1), 0);
    Yield(10);
  });
  EXPECT_EQ(g_seen[0].calls, 1);
  EXPECT_EQ(g_seen[1].calls, 0);
  EXPECT_EQ(g_completions, 1);  // only the event whose callback still stood
  EXPECT_EQ(CallbackQueuedCount(), 0);
}

TEST_F(CallbackTest, OneShotEventRunsOnceAndRemovesTheRegistration) {
  bool registeredAfter = true;
  RunApp([&] {
    ASSERT_EQ(Api(&vktDeviceRegister)(5, &Callback2, nullptr), 0);
    OnOtherThread([] {
      // Both one-shot events are queued while the registration stands. The first to run removes
      // it, so the second finds nothing to call, in this yield or the next.
      CallbackRaise(VKT_MODULE_DEVICE, 5, nullptr, 0, nullptr, true, nullptr, nullptr);
      CallbackRaise(VKT_MODULE_DEVICE, 5, nullptr, 0, nullptr, true, nullptr, nullptr);
    });
    Yield(10);
    Yield(10);
    registeredAfter = CallbackIsRegistered(VKT_MODULE_DEVICE, 5, nullptr, nullptr);
  });
  EXPECT_EQ(g_seen[2].calls, 1);
  EXPECT_FALSE(registeredAfter);
}

TEST_F(CallbackTest, RegistrationRulesAndResults) {
  s32 last = -1;
  s32 errors[4] = {};
  RunApp([&] {
    auto reg = Api(&vktKeyboardRegister);
    auto unreg = Api(&vktKeyboardUnRegister);
    auto error = Api(&vktKeyboardGetError);
    ASSERT_EQ(reg(0, &Callback0, nullptr), 0);
    // A registration is identified by its function, not by the user data, so this one counts as a
    // repeat.
    EXPECT_EQ(reg(0, &Callback0, &last), 1);  // same function, other user data
    // Copied at once, because the calls that follow are expected to leave other errors.
    errors[0] = error();
    ASSERT_EQ(reg(0, &Callback1, nullptr), 0);
    // Id 2 is outside what the keyboard accepts, both here and when unregistering.
    EXPECT_EQ(reg(2, &Callback1, nullptr), 1);
    errors[1] = error();
    EXPECT_EQ(unreg(2, &Callback1), 1);
    errors[2] = error();
    EXPECT_EQ(unreg(-1, nullptr), 0);  // every keyboard callback of this thread
    EXPECT_FALSE(CallbackIsRegistered(VKT_MODULE_KEYBOARD, 0, nullptr, nullptr));
    // Everything was removed just above, so this valid pair is reported as not found rather than
    // as a bad parameter.
    EXPECT_EQ(unreg(0, &Callback0), 1);
    errors[3] = error();
  });
  EXPECT_EQ(errors[0], VKT_KEYBOARD_ERR_ALREADY_REG);
  EXPECT_EQ(errors[1], VKT_KEYBOARD_ERR_PARAM);
  EXPECT_EQ(errors[2], VKT_KEYBOARD_ERR_PARAM);
  EXPECT_EQ(errors[3], VKT_KEYBOARD_ERR_NOT_FOUND);
}

s32 g_order[4];
s32 g_orderCount;
// The two callbacks return different numbers, 7 and 9, so a completion can show whose result it
// was given.
s32 OrderA(void*, void*) { g_order[g_orderCount++] = 1; return 7; }
s32 OrderB(void*, void*) { g_order[g_orderCount++] = 2; return 9; }

// A timer runs inside the yield on the application thread; an event it raises
// for its own callbacks runs at once only while in the yield — inside the timer
// function (application code) it is queued, and runs in the same yield.
s32 RaiseFromTimer(void*, void*) {
  EXPECT_EQ(CallbackRaise(VKT_MODULE_KEYBOARD, 0, nullptr, 0, nullptr, false, nullptr, nullptr), 0);
  EXPECT_EQ(g_orderCount, 0);  // queued, not run inside the callback
  return 0;
}

TEST_F(CallbackTest, TwoFunctionsRunInRegistrationOrderAndTheLastResultCounts) {
  g_orderCount = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &OrderA, nullptr), 0);
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &OrderB, nullptr), 0);
    // Due at once, so the timer fires inside the 10 ms yield; the event it queues must be
    // delivered before that same yield returns.
    ASSERT_EQ(Api(&vktTimerSetTimer)(0, &RaiseFromTimer, nullptr), 0);
    Yield(10);
  });
  ASSERT_EQ(g_orderCount, 2);
  EXPECT_EQ(g_order[0], 1);
  EXPECT_EQ(g_order[1], 2);
}

s32 g_completionResult;
// Runs once for an event, after all its callbacks: two callbacks give one completion.
void CompletionKeepsResult(u32, s32, void*, void*, s32 lastResult, void*) {
  ++g_completions;
  g_completionResult = lastResult;
}

TEST_F(CallbackTest, CompletionSeesTheLastCallbacksResult) {
  g_orderCount = 0;
  g_completionResult = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktKeyboardRegister)(1, &OrderA, nullptr), 0);
    ASSERT_EQ(Api(&vktKeyboardRegister)(1, &OrderB, nullptr), 0);
    OnOtherThread(
        [] { CallbackRaise(VKT_MODULE_KEYBOARD, 1, nullptr, 0, nullptr, false, &CompletionKeepsResult, nullptr); });
    Yield(10);
  });
  EXPECT_EQ(g_orderCount, 2);
  EXPECT_EQ(g_completions, 1);
  // OrderB was registered last, so its 9 replaces the 7 of OrderA.
  EXPECT_EQ(g_completionResult, 9);
}

s32 KeyedCallback(void*, void*, void*) { return 0; }

TEST_F(CallbackTest, SingleKeyedSocketCallbackRefusedBesideAnUnkeyedOne) {
  s32 result = 0, error = 0;
  RunApp([&] {
    ASSERT_EQ(CallbackSocketRegister(3, &Callback0, nullptr), 0);
    static int socketObject;
    // The unkeyed callback already holds id 3, so the keyed one is refused with 1 and
    // KeyedCallback is never called.
    result = CallbackSocketSet(&socketObject, 3, &KeyedCallback, nullptr);
    error = ErrorGet(VKT_MODULE_SOCKET);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(error, VKT_SOCKET_ERR_ALREADY_REG);
}

// A plain test without the fixture, since the formula needs no running runtime.
TEST(CallbackBucketTest, FormulaSpreadsDeviceAndId) {
  // ((device*20077+12345) ^ (id*20077+12345)) >> 10 & 127, unsigned 32-bit.
  auto expected = [](u32 d, s32 i) {
    return (((d * 20077u + 12345u) ^ (static_cast<u32>(i) * 20077u + 12345u)) >> 10) & 127u;
  };
  // The last device is large enough for the product to wrap, which the unsigned arithmetic has to
  // do the same way on both sides.
  for (u32 d : {0u, 3u, 13u, 0x9E3779B9u})
    for (s32 i : {0, 1, 4, 31}) EXPECT_EQ(CallbackBucket(d, i), expected(d, i));
  // Equal device and id cancel out in the exclusive or, so such pairs share bucket 0.
  EXPECT_EQ(CallbackBucket(0, 0), 0u);
  // 273346 ^ 32422 = 284004; shifted right by 10 that is 277, and the low seven bits give bucket
  // 21.
  EXPECT_EQ(CallbackBucket(13, 1), ((13u * 20077u + 12345u) ^ (20077u + 12345u)) >> 10 & 127u);
}

}  // namespace
