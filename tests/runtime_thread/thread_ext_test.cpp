// The vktThread extension through its (thunked) table, with and without stack
// switching: threads, joins, cancels, locks, semaphores and the wind-down.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "runtime_fixture.h"

namespace {

// Exercises the thread extension through a table of thunks, once with stack switching and once
// without. The table is built by treating the extension's 19 entries as an array of pointers; a
// flag of 0x40 makes a thunk that does not request the runtime lock. SetUp starts the runtime,
// fills the shared table T and releases the lock, so test bodies and the threads they create call
// as an application would. Thread functions share state with the tests through globals, and
// TearDown takes the lock back and winds down remaining threads before the modules go.
vktThreadTable MakeThunkedTable() {
  vktThreadTable table;
  auto* src = reinterpret_cast<void* const*>(&g_vktThreadTable);
  auto* dst = reinterpret_cast<void**>(&table);
  for (int i = 0; i < 19; ++i) dst[i] = vktStackSwitchThunkCreate(src[i], (g_vktThreadFlags[i] & 0x40) == 0);
  return table;
}

// Refilled by every SetUp once the runtime is up, because the thunks belong to modules that
// TearDown terminates. It is global so that the plain thread functions can reach it.
vktThreadTable T;  // what the application calls

class ThreadExtTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    StackSwitchSettings s;
    s.stackSwitch = GetParam();
    RuntimeUp(s);
    T = MakeThunkedTable();
    // Walks the table as an array of pointers to its end, so a single missing entry or refused
    // thunk stops the test before it is called.
    for (void* const* p = reinterpret_cast<void* const*>(&T); p < reinterpret_cast<void* const*>(&T + 1); ++p)
      ASSERT_NE(*p, nullptr);
    // The test body plays the application: the loader lets go of the lock while it runs.
    RuntimeLockRelease();
  }
  // The order matters: the loader takes its lock back first, and threads are wound down before the
  // modules they call into are terminated.
  void TearDown() override {
    RuntimeLockAcquire();
    EXPECT_EQ(ThreadWindDown(2000), kWindDownComplete);
    RuntimeDown();
  }
  // The extension's last error: code (cleared) and text.
  static std::pair<s32, std::string> LastError() {
    // The text is copied before GetError is called, because that call clears the error.
    std::string text = T.GetErrorString();
    return {T.GetError(), text};
  }
};

INSTANTIATE_TEST_SUITE_P(StackSwitch, ThreadExtTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

s32 g_gate;  // a semaphore the threads wait on

// The index travels inside the pointer value and comes back as the exit code, so no storage has to
// outlive the creator.
s32 WaitThenReturnIndex(void* index) {
  T.SemWait(g_gate, -1);
  return static_cast<s32>(reinterpret_cast<intptr_t>(index));
}

// The loader's own record counts too, so 127 created threads bring the total to 128. One more
// create returns 0 and leaves the count alone.
TEST_P(ThreadExtTest, DescriptorsStartAt4001AndTheTableHolds127ApplicationThreads) {
  EXPECT_EQ(T.GetCurrent(), 4000);  // the loader thread
  g_gate = T.SemCreate(0);
  ASSERT_NE(g_gate, 0);
  std::vector<s32> threads;
  for (intptr_t i = 0; i < 127; ++i) {
    s32 d = T.Create(WaitThenReturnIndex, reinterpret_cast<void*>(i), nullptr, 0, nullptr);
    ASSERT_NE(d, 0) << i;
    threads.push_back(d);
  }
  EXPECT_EQ(threads.front(), 4001);
  EXPECT_EQ(T.GetCount(), 128);
  EXPECT_EQ(T.Create(WaitThenReturnIndex, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(T.GetCount(), 128);
  // One post per thread lets them all go, in whatever order they wake. The joins can still run in
  // creation order, since each code belongs to its own descriptor.
  for (size_t i = 0; i < threads.size(); ++i) T.SemPost(g_gate);
  for (size_t i = 0; i < threads.size(); ++i) {
    s32 code = -1;
    ASSERT_EQ(T.Join(threads[i], &code), 0);
    EXPECT_EQ(code, static_cast<s32>(i));
  }
  EXPECT_EQ(T.GetCount(), 1);
  T.SemDestroy(g_gate);
}

std::atomic<int> g_cleanups;
void* g_cleanupArgument;
// The counter is atomic because it may be raised away from the test's thread; the argument is read
// only after the join.
void CountCleanup(void* systemData, void* argument) {
  ++g_cleanups;
  g_cleanupArgument = argument;
}

// The two values differ so that the join shows which way the thread ended: 42 by the exit call, 7
// by a return.
s32 ExitWith42(void*) {
  T.Exit(42);
  return 7;  // never reached
}
s32 ReturnCurrent(void*) { return T.GetCurrent(); }
// Runtime code may end its thread without a thunk around the call.
s32 ExitWithoutThunk(void*) {
  vktThreadExit(13);
  return 7;
}

TEST_P(ThreadExtTest, JoinGivesTheExitCodeOnceAndCleanupRunsOnce) {
  g_cleanups = 0;
  int marker;
  s32 d = T.Create(ExitWith42, &marker, CountCleanup, 0, nullptr);
  ASSERT_NE(d, 0);
  s32 code = 0;
  ASSERT_EQ(T.Join(d, &code), 0);
  EXPECT_EQ(code, 42);
  EXPECT_EQ(g_cleanups.load(), 1);
  EXPECT_EQ(g_cleanupArgument, &marker);
  // The first join used the descriptor up, so the second is refused as invalid; 0xfa1 is 4001.
  EXPECT_EQ(T.Join(d, &code), 1);
  auto [errorCode, text] = LastError();
  EXPECT_EQ(errorCode, VKT_DEVICE_ERR_PARAM);
  EXPECT_NE(text.find("Invalid vktThread descriptor 0xfa1"), std::string::npos) << text;

  // A thread that returns: its descriptor is what it saw as current.
  d = T.Create(ReturnCurrent, &marker, CountCleanup, 0, nullptr);
  ASSERT_EQ(T.Join(d, &code), 0);
  EXPECT_EQ(code, d);
  EXPECT_EQ(g_cleanups.load(), 2);

  d = T.Create(ExitWithoutThunk, &marker, CountCleanup, 0, nullptr);
  ASSERT_EQ(T.Join(d, &code), 0);
  EXPECT_EQ(code, 13);
  EXPECT_EQ(g_cleanups.load(), 3);
  EXPECT_TRUE(RuntimeReports::Texts().empty());
  EXPECT_EQ(T.GetCount(), 1);
}

s32 Quick(void*) { return 5; }

TEST_P(ThreadExtTest, DetachJoinAndCancelRefuseBadRequests) {
  g_gate = T.SemCreate(0);
  s32 waiting = T.Create(WaitThenReturnIndex, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(waiting, 0);
  struct Step {
    const char* name;
    std::function<s32()> call;
    s32 code;  // 0: accepted
    const char* text;
    // Once cancelled and detached the thread may end at any moment and give
    // its slot up; a request on it is then refused as a stale descriptor.
    bool mayBeGone = false;
  };
  // The steps build on each other, so their order matters: the thread is blocked on the gate for
  // the first requests, then cancelled, then detached. In the messages 0xf9f is 3999, just below
  // the loader's 4000, and 0x1004 is 4100, a slot that nothing has used.
  const Step steps[] = {
      {"cancel self", [] { return T.Cancel(4000); }, VKT_DEVICE_ERR_PARAM, "attempt to cancel self"},
      {"join the loader", [] { return T.Join(4000, nullptr); }, VKT_DEVICE_ERR_PARAM,
       "attempt to join with detached thread"},
      {"join below the range", [] { return T.Join(3999, nullptr); }, VKT_DEVICE_ERR_PARAM,
       "Invalid vktThread descriptor 0xf9f"},
      {"detach an unused slot", [] { return T.Detach(4100); }, VKT_DEVICE_ERR_PARAM,
       "Invalid vktThread descriptor 0x1004"},
      {"cancel", [&] { return T.Cancel(waiting); }, 0, ""},
      {"cancel again", [&] { return T.Cancel(waiting); }, VKT_DEVICE_ERR_ALREADY_REG, "thread already cancelled"},
      {"detach", [&] { return T.Detach(waiting); }, 0, ""},
      {"detach again", [&] { return T.Detach(waiting); }, VKT_DEVICE_ERR_PARAM, "thread already detached", true},
      {"join a detached thread", [&] { return T.Join(waiting, nullptr); }, VKT_DEVICE_ERR_PARAM,
       "attempt to join with detached thread", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.call(), step.code ? 1 : 0);
    // Reading the error after every step also clears it, so an accepted step must show code 0 and
    // not the previous refusal.
    auto [code, text] = LastError();
    EXPECT_EQ(code, step.code);
    if (step.code) {
      // Only the text may vary for a thread that is already gone; the error code is the same in
      // both cases.
      const bool gone = step.mayBeGone && text.find("Invalid vktThread descriptor") != std::string::npos;
      EXPECT_TRUE(gone || text.find(step.text) != std::string::npos) << text;
    }
  }
  // The cancelled, detached thread ends (at its next runtime call, or when its
  // wait returns) and is no longer counted.
  T.SemPost(g_gate);
  // A detached thread cannot be joined, so its end is polled for, up to 400 times 5 ms, or about
  // two seconds.
  for (int i = 0; i < 400 && T.GetCount() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(T.GetCount(), 1);
  // The next create reaps its record; the table goes on working.
  s32 quick = T.Create(Quick, nullptr, nullptr, 0, nullptr);
  s32 code = 0;
  EXPECT_EQ(T.Join(quick, &code), 0);
  EXPECT_EQ(code, 5);
  T.SemDestroy(g_gate);
}

// ---- Locks and semaphores ----

s32 g_lock;
// Index 0 is the immediate try, 1 the release by a thread that is not the owner, and 2 the acquire
// with a 30 ms limit. The plain strings are read only after the join.
std::atomic<s32> g_otherResult[3];
std::string g_otherText[3];
s32 TryLockFromOtherThread(void*) {
  g_otherResult[0] = T.LockAcquire(g_lock, 0);
  g_otherResult[1] = T.LockRelease(g_lock);
  // Saved at once, before the next failing call can replace the text.
  g_otherText[1] = T.GetErrorString();
  g_otherResult[2] = T.LockAcquire(g_lock, 30);
  s32 code = T.GetError();
  g_otherText[2] = T.GetErrorString();
  return code;
}

TEST_P(ThreadExtTest, LocksRefuseTheOwnerTwiceAndStrangersReleasing) {
  g_lock = T.LockCreate();
  ASSERT_EQ(g_lock, 5000);
  EXPECT_EQ(T.LockAcquire(g_lock, -1), 0);
  EXPECT_EQ(T.LockAcquire(g_lock, -1), 1);  // would deadlock on a plain lock
  auto [code, text] = LastError();
  EXPECT_EQ(code, kThreadErrLockOwner);
  EXPECT_NE(text.find("Attempt to acquire a lock already owned by the current thread"), std::string::npos);

  // The test still owns the lock while this thread runs, which is why all three of its attempts
  // must fail.
  s32 other = T.Create(TryLockFromOtherThread, nullptr, nullptr, 0, nullptr);
  s32 otherCode = 0;
  ASSERT_EQ(T.Join(other, &otherCode), 0);
  EXPECT_EQ(g_otherResult[0].load(), 1);
  EXPECT_EQ(g_otherResult[1].load(), 1);
  EXPECT_NE(g_otherText[1].find("not owned by the current thread"), std::string::npos) << g_otherText[1];
  EXPECT_EQ(g_otherResult[2].load(), 1);
  EXPECT_EQ(otherCode, kThreadErrTimeout);
  EXPECT_NE(g_otherText[2].find("VKT_THREAD_ERR_TIMEOUT"), std::string::npos) << g_otherText[2];

  EXPECT_EQ(T.LockRelease(g_lock), 0);
  EXPECT_EQ(T.LockRelease(g_lock), 1);
  EXPECT_NE(LastError().second.find("which is not currently locked"), std::string::npos);
  EXPECT_EQ(T.LockDestroy(g_lock), 0);
  // A destroyed lock's descriptor is refused as invalid and not as busy; 0x1388 is 5000.
  EXPECT_EQ(T.LockAcquire(g_lock, 0), 1);
  EXPECT_NE(LastError().second.find("Invalid vktThreadLock descriptor 0x1388"), std::string::npos);
}

TEST_P(ThreadExtTest, SemaphoreCountsAndWaits) {
  s32 empty = T.SemCreate(0);
  s32 three = T.SemCreate(3);
  ASSERT_NE(empty, 0);
  ASSERT_NE(three, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(T.SemWait(empty, 0), 1);
  // A timeout of 0 must only try and not block; the 50 ms leave room for scheduling delays.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  s32 count = -1;
  EXPECT_EQ(T.SemGetValue(three, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(T.SemGetValue(three, &count), 0);
  EXPECT_EQ(count, 3);  // asking does not change it
  EXPECT_EQ(T.SemGetValue(empty, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(T.SemPost(empty), 0);
  EXPECT_EQ(T.SemWait(empty, -1), 0);
  // The wait before this one consumed the only post, so the count is 0 again and the 20 ms run
  // out.
  EXPECT_EQ(T.SemWait(empty, 20), 1);
  EXPECT_EQ(T.SemCreate(-1), 0);
  EXPECT_EQ(T.SemDestroy(three), 0);
  EXPECT_EQ(T.SemPost(three), 1);
  EXPECT_NE(LastError().second.find("Invalid vktThreadSem descriptor"), std::string::npos);
  T.SemDestroy(empty);
}

TEST_P(ThreadExtTest, OverlappingLockAndSemaphoreDescriptorsNeverActOnTheOtherKind) {
  // 6000 is the loader's wake semaphore (made with its thread record).
  s32 sem = T.SemCreate(0);
  ASSERT_EQ(sem, 6001);
  std::vector<s32> locks;
  // Locks count up from 5000, so the first 1000 end at 5999. The next would be 6000, but that and
  // 6001 are taken by semaphores, which makes the last lock 6002.
  for (int i = 0; i < 1001; ++i) locks.push_back(T.LockCreate());
  EXPECT_EQ(locks[999], 5999);
  EXPECT_EQ(locks[1000], 6002);  // 6000 and 6001 name semaphores
  // Each descriptor is refused by the operations of the other kind.
  EXPECT_EQ(T.LockAcquire(sem, 0), 1);
  EXPECT_NE(LastError().second.find("Invalid vktThreadLock descriptor 0x1771"), std::string::npos);
  EXPECT_EQ(T.SemPost(locks[1000]), 1);
  EXPECT_NE(LastError().second.find("Invalid vktThreadSem descriptor 0x1772"), std::string::npos);
  EXPECT_EQ(T.LockRelease(6000), 1);
  s32 count = -1;
  // The refused lock call must not have touched the semaphore behind the same number, so its count
  // is still 0.
  EXPECT_EQ(T.SemGetValue(sem, &count), 0);
  EXPECT_EQ(count, 0);
  // The next semaphore skips 6002, held by a lock.
  s32 sem2 = T.SemCreate(0);
  EXPECT_EQ(sem2, 6003);
  for (s32 l : locks) EXPECT_EQ(T.LockDestroy(l), 0);
  T.SemDestroy(sem);
  T.SemDestroy(sem2);
}

// ---- Wind-down ----

std::atomic<bool> g_spin;
// Both looping threads add to this one counter, so the test can tell that they are running before
// it winds them down.
std::atomic<int> g_loops;
s32 LoopCallingTheRuntime(void*) {
  for (;;) {
    T.GetCount();
    ++g_loops;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
s32 SpinOutsideTheRuntime(void*) {
  while (g_spin.load()) std::this_thread::yield();
  T.GetCount();  // back in the runtime: the cancel is noticed here
  return 9;
}

TEST_P(ThreadExtTest, WindDownCancelsThreadsAtTheirNextRuntimeCall) {
  g_loops = 0;
  ASSERT_NE(T.Create(LoopCallingTheRuntime, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_NE(T.Create(LoopCallingTheRuntime, nullptr, nullptr, 0, nullptr), 0);
  while (g_loops < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ThreadWindDown(5000), kWindDownComplete);
  EXPECT_EQ(T.GetCount(), 1);
  EXPECT_TRUE(RuntimeReports::Texts().empty());
}

TEST_P(ThreadExtTest, WindDownGivesUpOnAThreadThatNeverReturnsAndSaysSo) {
  g_spin = true;
  ASSERT_NE(T.Create(SpinOutsideTheRuntime, nullptr, nullptr, 0, nullptr), 0);
  auto start = std::chrono::steady_clock::now();
  // The thread makes no runtime call while g_spin is set, so the cancel goes unnoticed and the 100
  // ms pass. It stays in the count afterwards, which is why 2 is expected below.
  EXPECT_EQ(ThreadWindDown(100), kWindDownThreadsLeftRunning);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(RuntimeReports::Contains("did not end"));
  EXPECT_EQ(T.GetCount(), 2);
  g_spin = false;  // now it comes back and is ended
  EXPECT_EQ(ThreadWindDown(5000), kWindDownComplete);
  EXPECT_EQ(T.GetCount(), 1);
}

// ---- The pause handshake ----

std::atomic<bool> g_run;
std::atomic<int> g_ticks;
// Nothing posts this thread's semaphore, so each wait ends by its 2 ms timeout and the ticks keep
// coming until g_run is cleared.
s32 TickWithWaits(void*) {
  s32 sem = T.SemCreate(0);
  while (g_run) {
    T.SemWait(sem, 2);  // a wait outside the runtime: a place to stop at
    ++g_ticks;
  }
  T.SemDestroy(sem);
  return 0;
}

TEST_P(ThreadExtTest, SuspendStopsThreadsAtTheirNextWaitAndResumeLetsThemGo) {
  g_run = true;
  g_ticks = 0;
  s32 ticker = T.Create(TickWithWaits, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(ticker, 0);
  while (g_ticks < 3) std::this_thread::yield();
  ASSERT_EQ(ThreadSuspendOthers(5000), 0);
  int stoppedAt = g_ticks;
  // Left running, the thread could tick about 15 times in 30 ms, so one further tick at most is
  // clear evidence of a stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_LE(g_ticks - stoppedAt, 1);  // at most the wait it was in when asked
  ThreadResumeOthers();
  while (g_ticks < stoppedAt + 3) std::this_thread::yield();
  // Has to be cleared before the join, since the thread leaves its loop only when it sees this.
  g_run = false;
  EXPECT_EQ(T.Join(ticker, nullptr), 0);
}

TEST_P(ThreadExtTest, SuspendGivesUpOnAThreadThatNeverWaits) {
  g_spin = true;
  s32 spinner = T.Create(SpinOutsideTheRuntime, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(spinner, 0);
  // The spinner reaches no wait within 50 ms, so the request reports failure. The resume follows
  // all the same, and the exit code 9 shows that the thread was neither ended nor left paused.
  EXPECT_EQ(ThreadSuspendOthers(50), 1);
  ThreadResumeOthers();
  g_spin = false;
  s32 code = -1;
  EXPECT_EQ(T.Join(spinner, &code), 0);
  EXPECT_EQ(code, 9);
}

TEST_P(ThreadExtTest, GetCurrentIsZeroOnForeignThreads) {
  // Starts at a value that is neither 0 nor a descriptor, so the check proves that the call ran on
  // the foreign thread.
  s32 seen = -5;
  std::thread foreign([&] { seen = vktThreadGetCurrent(); });
  foreign.join();
  EXPECT_EQ(seen, 0);
}

}  // namespace
