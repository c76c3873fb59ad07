// Calls marshalled to the message thread.
#include <atomic>
#include <thread>

#include "platform/threads.h"
#include "runtime_fixture.h"

namespace {

std::atomic<u32> g_ranOn;

u64 AddAndRaise(u64 a, u64 b, u64 c, u64, u64, u64, u64, u64, u64, u64, u64, u64 twelfth) {
  g_ranOn = vkt::platform::OsThreadCurrentId();
  ErrorSet(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 1);  // no thread record here: the fallback record
  return a + b + c + twelfth;
}

u64 Nested(u64 a, u64, u64, u64, u64, u64, u64, u64, u64, u64, u64, u64) {
  // On the message thread itself the call runs directly.
  return vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 3, a, u64{1}, u64{1}) * 2;
}

class OSThreadCallTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_EQ(vktOSThreadStart(), 0);
    RuntimeLockRelease();
  }
  void TearDown() override {
    RuntimeLockAcquire();
    vktOSThreadStop();
    EXPECT_EQ(ThreadWindDown(2000), kWindDownComplete);
    RuntimeTest::TearDown();
  }
};

struct CallerResult {
  u64 result = 0;
  u32 callerId = 0;
  s32 fileError = 0;
};

s32 CallFromRuntimeThread(void* out) {
  auto* r = static_cast<CallerResult*>(out);
  r->callerId = vkt::platform::OsThreadCurrentId();
  r->result = vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 3, u64{10}, u64{20}, u64{30});
  r->fileError = ErrorGet(VKT_MODULE_FILE);
  return 0;
}

TEST_F(OSThreadCallTest, ARuntimeThreadsCallRunsOnTheMessageThreadAndGetsItsErrorBack) {
  CallerResult r;
  s32 thread = vktThreadCreate(CallFromRuntimeThread, &r, nullptr, 0, nullptr);
  ASSERT_NE(thread, 0);
  ASSERT_EQ(vktThreadJoin(thread, nullptr), 0);
  EXPECT_EQ(r.result, 60u);
  EXPECT_EQ(g_ranOn.load(), MessageThreadId());
  EXPECT_NE(g_ranOn.load(), r.callerId);
  EXPECT_EQ(r.fileError, VKT_FILE_ERR_NOT_FOUND);
  EXPECT_EQ(ErrorFallbackTake().code, 0);  // taken back, not left behind
}

TEST_F(OSThreadCallTest, CallsFromTheMessageThreadOrForeignThreadsRunDirectly) {
  // From the loader (a runtime thread) to the message thread, which calls again.
  EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(Nested), 1, u64{5}), 14u);
  EXPECT_EQ(g_ranOn.load(), MessageThreadId());
  u64 foreignResult = 0;
  u32 foreignId = 0;
  std::thread foreign([&] {
    foreignId = vkt::platform::OsThreadCurrentId();
    foreignResult = vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 2, u64{1}, u64{2});
  });
  foreign.join();
  EXPECT_EQ(foreignResult, 3u);
  EXPECT_EQ(g_ranOn.load(), foreignId);
  ErrorFallbackTake();
}

TEST_F(OSThreadCallTest, TwelveWordsAndAsynchronousCallsInOrder) {
  u64 words[12] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 100};
  EXPECT_EQ(vktOSThreadCallV(reinterpret_cast<const void*>(AddAndRaise), 0, 12, words), 106u);
  // Only the given words count: the rest arrive as zero.
  EXPECT_EQ(vktOSThreadCallV(reinterpret_cast<const void*>(AddAndRaise), 0, 3, words), 6u);
  EXPECT_EQ(vktOSThreadCallAsync(reinterpret_cast<const void*>(AddAndRaise), 1, u64{1}), 0u);
  EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 1, u64{2}), 2u);
  ErrorGet(VKT_MODULE_FILE);
}

// The message thread waits on a runtime semaphore (message 0x8401) and still
// serves marshalled calls meanwhile.
TEST_F(OSThreadCallTest, TheMessageThreadServesCallsWhileItWaitsOnASemaphore) {
  s32 sem = vktThreadSemCreate(0);
  ASSERT_NE(sem, 0);
  ASSERT_TRUE(MessageThreadPost(kMessageSemWait, static_cast<u64>(sem), static_cast<u64>(-1)));
  while (!OSThreadSemWaitActive()) std::this_thread::yield();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 1, u64(i)), u64(i));
  vktThreadSemPost(sem);  // ends the wait; the loop goes on
  EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 1, u64{9}), 9u);
  // Once the wait has ended the nudges are taken back and the application's
  // own post was the one consumed.
  while (OSThreadSemWaitActive()) std::this_thread::yield();
  s32 count = -1;
  vktThreadSemGetValue(sem, &count);
  EXPECT_EQ(count, 0);
  vktThreadSemDestroy(sem);
  ErrorGet(VKT_MODULE_FILE);
}

TEST_F(OSThreadCallTest, ASemaphorePostedAndDestroyedAtOnceStillEndsTheWait) {
  for (int round = 0; round < 20; ++round) {
    s32 sem = vktThreadSemCreate(0);
    ASSERT_TRUE(MessageThreadPost(kMessageSemWait, static_cast<u64>(sem), static_cast<u64>(-1)));
    vktThreadSemPost(sem);
    vktThreadSemDestroy(sem);
  }
  // The message thread is still serving calls.
  EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 1, u64{3}), 3u);
  ErrorGet(VKT_MODULE_FILE);
}

TEST(OSThreadCallStoppedTest, ACallWithNoMessageThreadReportsInsteadOfHanging) {
  RuntimeUp(StackSwitchSettings{});
  EXPECT_EQ(vktOSThreadCall(reinterpret_cast<const void*>(AddAndRaise), 1, u64{1}), 0u);
  EXPECT_TRUE(RuntimeReports::Contains("PostThreadMessage error="));
  RuntimeDown();
}

}  // namespace
