// The application on its own 32 KB stack calling thunked functions, and
// callbacks from the runtime back onto the application's stack.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "runtime_fixture.h"

namespace {

// Runs small applications through the loader's entry path and checks on which stack, and with
// which lock state, each side of a call executes. A typical test wraps C functions in thunks,
// notes a loader stack address, and calls RunApp; the application then records results in globals,
// which the test body checks after RunApp returns. The stack tests depend on order: g_loaderLocal
// is set before RunApp, and the application calls NoteAppStack before anything asks about its
// stack. Later tests leave the application by thread exit, or run it off its stack in a child
// process.
uintptr_t g_loaderLocal;  // a local of the test body: the loader's stack
uintptr_t g_appLow, g_appHigh;

// The address of a local stands for the current stack position. It is only compared, never
// dereferenced, so it may outlive the frame.
uintptr_t Here() {
  volatile char c = 0;
  return reinterpret_cast<uintptr_t>(&c);
}

bool OnAppStack(uintptr_t p) { return p >= g_appLow && p < g_appHigh; }
// The stack grows downwards, so frames called from the test body lie below g_loaderLocal. Testing
// p first keeps the unsigned subtraction from wrapping, and the distance must be under 1 MiB.
bool OnLoaderStack(uintptr_t p) { return p < g_loaderLocal && g_loaderLocal - p < (1u << 20); }

// The guard range ends where the usable stack begins, so its end is the lowest stack address. The
// 32768 added to it must match the size RunApp passes by default.
void NoteAppStack() {
  uintptr_t guardBegin = 0, guardEnd = 0;
  ASSERT_TRUE(AppStackGuardRange(&guardBegin, &guardEnd));
  g_appLow = guardEnd;
  g_appHigh = guardEnd + 32768;
}

// What each thunked function saw.
struct Seen {
  bool onLoaderStack = false;
  bool lockHeld = false;
  int calls = 0;
};
// Slots 0 to 4 belong to Sum8, ClearColor, Big, Mix and SumDoubles, in that order.
Seen g_seen[8];

void Observe(int which) {
  uintptr_t p = Here();
  g_seen[which].onLoaderStack = OnLoaderStack(p) && !OnAppStack(p);
  g_seen[which].lockHeld = RuntimeLockHeldByCaller();
  ++g_seen[which].calls;
}

// Different weights expose arguments that change places: 1 to 8 in order give 204, but swapping
// the last two gives 203. Under the System V x86-64 convention g and h travel on the stack, so a
// thunk that switches stacks must carry them across.
extern "C" u64 Sum8(u64 a, u64 b, u64 c, u64 d, u64 e, u64 f, u64 g, u64 h) {
  Observe(0);
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
float g_floats[4];
extern "C" void ClearColor(float r, float g, float b, float a) {
  Observe(1);
  g_floats[0] = r, g_floats[1] = g, g_floats[2] = b, g_floats[3] = a;
}
// The upper half of the result is nonzero, so a return value cut to 32 bits would be noticed.
extern "C" u64 Big() {
  Observe(2);
  return 0xFEDCBA9876543210ull;
}
// Floating-point and integer arguments use separate registers, so this checks both kinds in one
// call: 3.0 / 2 - 7 + 0.5 is -5.0.
extern "C" double Mix(double x, s32 y, float z) {
  Observe(3);
  return x / 2 + y + z;
}

// Variadic entries (the debug print family) get the vector-register count in al.
extern "C" double SumDoubles(int count, ...) {
  Observe(4);
  va_list list;
  va_start(list, count);
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += va_arg(list, double);
  va_end(list);
  return sum;
}

using Sum8Fn = u64 (*)(u64, u64, u64, u64, u64, u64, u64, u64);
using SumDoublesFn = double (*)(int, ...);
SumDoublesFn g_sumDoubles;
using ClearColorFn = void (*)(float, float, float, float);
using BigFn = u64 (*)();
using MixFn = double (*)(double, s32, float);
Sum8Fn g_sum8;
ClearColorFn g_clearColor;
BigFn g_big;
MixFn g_mix;

struct AppResults {
  u64 sum8, big;
  double mix, doubles;
  bool entryOnAppStack;
} g_app;

// NoteAppStack comes first because OnAppStack compares against the bounds it stores. Results are
// only recorded here and are checked on the loader's side.
void* MixedSignatureApp(void*) {
  NoteAppStack();
  g_app.entryOnAppStack = OnAppStack(Here());
  g_app.sum8 = g_sum8(1, 2, 3, 4, 5, 6, 7, 8);
  g_clearColor(0.25f, 0.5f, 0.75f, 1.0f);
  g_app.big = g_big();
  g_app.mix = g_mix(3.0, -7, 0.5f);
  g_app.doubles = g_sumDoubles(10, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0);
  return nullptr;
}

class StackSwitchTest : public RuntimeTest {};

TEST_F(StackSwitchTest, ThunkedCallsRunOnTheLoaderStackWithTheLockAndExactValues) {
  // The call counts are global and must start from zero for the exact count of one checked below.
  for (Seen& s : g_seen) s = Seen{};
  g_sum8 = reinterpret_cast<Sum8Fn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Sum8), 1));
  g_clearColor = reinterpret_cast<ClearColorFn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(ClearColor), 1));
  g_big = reinterpret_cast<BigFn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 1));
  // A lock-free entry, like the graphics entries.
  g_mix = reinterpret_cast<MixFn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Mix), 0));
  g_sumDoubles = reinterpret_cast<SumDoublesFn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(SumDoubles), 1));
  ASSERT_NE(reinterpret_cast<void*>(g_sum8), reinterpret_cast<void*>(Sum8));
  // Taken in the test body just before RunApp, so that the thunked functions' loader-stack frames
  // lie below it.
  g_loaderLocal = Here();
  RunApp(MixedSignatureApp);

  EXPECT_TRUE(g_app.entryOnAppStack);
  EXPECT_EQ(g_app.sum8, 1u + 4 + 9 + 16 + 25 + 36 + 49 + 64);
  EXPECT_EQ(g_floats[0], 0.25f);
  EXPECT_EQ(g_floats[1], 0.5f);
  EXPECT_EQ(g_floats[2], 0.75f);
  EXPECT_EQ(g_floats[3], 1.0f);
  EXPECT_EQ(g_app.big, 0xFEDCBA9876543210ull);
  EXPECT_DOUBLE_EQ(g_app.mix, 1.5 - 7 + 0.5);
  EXPECT_DOUBLE_EQ(g_app.doubles, 55.0);  // eight in registers, two on the stack
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_seen[i].calls, 1);
    EXPECT_TRUE(g_seen[i].onLoaderStack);
    EXPECT_EQ(g_seen[i].lockHeld, i != 3);  // Mix was made without a lock request
  }
  EXPECT_TRUE(RuntimeLockHeldByCaller());  // the loader has it back
}

// The sound threads' marker: calls go straight through, on the caller's stack, without the lock.
struct MarkedCall {
  bool onAppStack, lockHeld;
} g_marked, g_unmarked;
extern "C" void ObserveMarked(MarkedCall* out) {
  out->onAppStack = OnAppStack(Here());
  out->lockHeld = RuntimeLockHeldByCaller();
}
// One thunk is called twice, first with the thread context set and then with it cleared. Any
// difference between g_marked and g_unmarked therefore comes from the context and not from how the
// thunk was made.
void* MarkerApp(void*) {
  NoteAppStack();
  auto observe = reinterpret_cast<void (*)(MarkedCall*)>(
      vktStackSwitchThunkCreate(reinterpret_cast<void*>(ObserveMarked), 1));
  int marker;
  vktStackSwitchSetThreadContext(&marker);
  observe(&g_marked);
  vktStackSwitchSetThreadContext(nullptr);
  observe(&g_unmarked);
  return nullptr;
}

TEST_F(StackSwitchTest, TheNoBracketMarkerBypassesTheBracketAndTheSwitch) {
  g_loaderLocal = Here();
  RunApp(MarkerApp);
  EXPECT_TRUE(g_marked.onAppStack);
  EXPECT_FALSE(g_marked.lockHeld);
  EXPECT_FALSE(g_unmarked.onAppStack);
  EXPECT_TRUE(g_unmarked.lockHeld);
}

// ---- Callbacks nesting: runtime -> application -> runtime ... ----

using NestFn = u64 (*)(u64);
NestFn g_nest;
std::vector<std::pair<char, bool>> g_nestTrace;  // ('R' runtime or 'A' application, on the right stack)

// Depth 0 ends the recursion with 7. The five unnamed parameters are there because CallOnAppStack
// passes six arguments.
u64 AppCallback(u64 depth, u64, u64, u64, u64, u64) {
  g_nestTrace.push_back({'A', OnAppStack(Here())});
  if (depth == 0) return 7;
  return g_nest(depth - 1) * 10 + depth;
}

// The trace entry is made before the lock is released, since it also records that the thunk took
// the lock. The lock is taken back before returning, so the thunk's bracket finds the level it
// acquired.
extern "C" u64 Nest(u64 depth) {
  g_nestTrace.push_back({'R', OnLoaderStack(Here()) && !OnAppStack(Here()) && RuntimeLockHeldByCaller()});
  RuntimeLockRelease();  // as the callback registry does around application code
  u64 r = CallOnAppStack(reinterpret_cast<const void*>(AppCallback), depth, 0, 0, 0, 0, 0);
  RuntimeLockAcquire();
  return r + 1;
}

u64 g_nestResult;
void* NestingApp(void*) {
  NoteAppStack();
  g_nestResult = g_nest(2);
  return nullptr;
}

// Repeats the arithmetic without any stack switching. For depth 2 the innermost callback gives 7
// and its caller 8, then 8 * 10 + 1 + 1 is 82, and 82 * 10 + 2 + 1 is 823.
u64 NestExpected(u64 depth) {
  u64 cb = depth == 0 ? 7 : NestExpected(depth - 1) * 10 + depth;
  return cb + 1;
}

TEST_F(StackSwitchTest, CallbacksThatCallBackIntoThunksNestThreeLevels) {
  g_nest = reinterpret_cast<NestFn>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Nest), 1));
  g_nestTrace.clear();
  g_loaderLocal = Here();
  RunApp(NestingApp);
  EXPECT_EQ(g_nestResult, NestExpected(2));
  // Three levels leave two entries each; the assertion also keeps the indexing below within
  // bounds.
  ASSERT_EQ(g_nestTrace.size(), 6u);
  const char order[] = "RARARA";
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_nestTrace[i].first, order[i]);
    EXPECT_TRUE(g_nestTrace[i].second);
  }
  EXPECT_TRUE(RuntimeReports::Texts().empty());
}

// ---- "stack switch error": no application stack position to go to ----

u64 Twice(u64 x, u64, u64, u64, u64, u64) { return 2 * x; }

u64 g_innerResult;
u64 CallbackCallingCallOnAppStackDirectly(u64, u64, u64, u64, u64, u64) {
  // Already on the application stack, outside any API call: the saved
  // position of the enclosing call belongs to live frames below us.
  volatile u64 guard = 0x5A5A5A5A;
  g_innerResult = CallOnAppStack(reinterpret_cast<const void*>(Twice), 21, 0, 0, 0, 0, 0);
  return guard;
}
// Reaches the callback by a proper switch from inside a thunked call, so a saved position exists
// while the callback makes its own direct call.
extern "C" u64 Outer() { return CallOnAppStack(reinterpret_cast<const void*>(CallbackCallingCallOnAppStackDirectly), 0, 0, 0, 0, 0, 0); }
u64 g_outerResult;
void* StaleStackApp(void*) {
  auto outer = reinterpret_cast<u64 (*)()>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Outer), 1));
  g_outerResult = outer();
  return nullptr;
}

TEST_F(StackSwitchTest, CallOnAppStackOutsideAnApiCallReportsAndRunsInPlace) {
  // On the loader, no application at all.
  EXPECT_EQ(CallOnAppStack(reinterpret_cast<const void*>(Twice), 5, 0, 0, 0, 0, 0), 10u);
  EXPECT_TRUE(RuntimeReports::Contains("stack switch error"));
  // Cleared so that the next check can only be met by a report from inside the callback.
  RuntimeReports::Texts().clear();
  // Inside a callback: a stale saved position must not be used.
  RunApp(StaleStackApp);
  EXPECT_TRUE(RuntimeReports::Contains("stack switch error"));
  EXPECT_EQ(g_innerResult, 42u);
  EXPECT_EQ(g_outerResult, 0x5A5A5A5Au);
}

// The pool holds 1024 functions: Big takes one slot and the loop the other 1023, so Sum8 is
// refused with null. Asking for Big again, even with another lock flag, returns its existing
// thunk, and a null function gives null without using a slot.
TEST_F(StackSwitchTest, ThunkPoolKeepsOneSlotPerFunctionAndRefusesTheOverflow) {
  void* a = vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 1);
  EXPECT_EQ(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 0), a);
  EXPECT_EQ(vktStackSwitchThunkCreate(nullptr, 1), nullptr);
  // Addresses that are never called fill the remaining slots.
  for (uintptr_t i = 1; i < 1024; ++i)
    ASSERT_NE(vktStackSwitchThunkCreate(reinterpret_cast<void*>(0x10000 + i * 16), 1), nullptr) << i;
  EXPECT_FALSE(RuntimeReports::Contains("Out of dynamic callback space!"));
  EXPECT_EQ(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Sum8), 1), nullptr);
  EXPECT_TRUE(RuntimeReports::Contains("Out of dynamic callback space!"));
  EXPECT_EQ(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 1), a);  // existing ones still found
}

TEST_F(StackSwitchTest, NoMappingIsWritableAndExecutable) {
  // Creating a thunk first makes sure that the pool is mapped when the list is read.
  ASSERT_NE(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 1), nullptr);
  FILE* maps = std::fopen("/proc/self/maps", "r");
  ASSERT_NE(maps, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    char perms[8] = {};
    // Skips the address range and reads the permission field, such as r-xp, where index 1 is write
    // and index 2 is execute. The width of 7 leaves room for the terminator.
    std::sscanf(line, "%*s %7s", perms);
    EXPECT_FALSE(perms[1] == 'w' && perms[2] == 'x') << line;
  }
  std::fclose(maps);
}

class ThunksOffTest : public RuntimeTest {
  StackSwitchSettings Settings() override {
    StackSwitchSettings s;
    s.disableThunks = true;
    return s;
  }
};

// Threads depend on thunks, so they are unusable here even though ThreadCoreInit succeeded.
TEST_F(ThunksOffTest, ThunkCreateReturnsTheFunctionAndTheLockIsANoOp) {
  EXPECT_EQ(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Big), 1), reinterpret_cast<void*>(Big));
  RuntimeLockAcquire();
  EXPECT_FALSE(RuntimeLockHeldByCaller()) << "thunks off: acquiring must not take the lock";
  EXPECT_FALSE(ThreadsUsable());
}

// ---- Leaving the application from inside an API call ----

class AppExitTest : public RuntimeTest, public ::testing::WithParamInterface<bool> {
  // Both ways of running the application, with stack switching and on a fibre, must pass the same
  // exit tests.
  StackSwitchSettings Settings() override {
    StackSwitchSettings s;
    s.stackSwitch = GetParam();
    return s;
  }
};

INSTANTIATE_TEST_SUITE_P(StackSwitch, AppExitTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

bool g_reachedAfterExit;
bool g_bigSawLock;
extern "C" u64 BigWithLockCheck() {
  g_bigSawLock = RuntimeLockHeldByCaller();
  return 11;
}

void* ExitingApp(void*) {
  NoteAppStack();
  auto big = reinterpret_cast<u64 (*)()>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(BigWithLockCheck), 1));
  // The exit goes through a thunk that requests the lock, so the application is left while that
  // call's level is still held and has to be unwound.
  auto exitThread = reinterpret_cast<void (*)(s32)>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(vktThreadExit), 1));
  if (big() != 11) return nullptr;
  exitThread(3);
  g_reachedAfterExit = true;  // the application was left for good
  return nullptr;
}

TEST_P(AppExitTest, ThreadExitOnTheLoaderLeavesTheApplicationAndTheLoaderGoesOn) {
  g_reachedAfterExit = false;
  g_bigSawLock = false;
  RunApp(ExitingApp);
  EXPECT_FALSE(g_reachedAfterExit);
  EXPECT_TRUE(g_bigSawLock);
  EXPECT_FALSE(AppIsRunning());
  // The loader holds the lock exactly once again: the exiting call's level is gone.
  EXPECT_EQ(RuntimeLockReleaseForWait(), 1u);
  RuntimeLockReacquireAfterWait(1);
  // Another application runs normally afterwards.
  g_reachedAfterExit = false;
  // The flag now serves the opposite purpose: it shows that a fresh application was entered and
  // ran.
  RunApp([](void*) -> void* {
    g_reachedAfterExit = true;
    return nullptr;
  });
  EXPECT_TRUE(g_reachedAfterExit);
}

// The cancel is noticed at thunked calls only.
s32 LoopUntilCancelled(void*) {
  auto count = reinterpret_cast<s32 (*)()>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(vktThreadGetCount), 0));
  // The loop has no exit of its own; each pass through the thunk gives a pending cancel a place to
  // take effect.
  for (;;) count();
}

s32 g_loopThread;
void* DeviceExitingApp(void*) {
  g_loopThread = vktThreadCreate(LoopUntilCancelled, nullptr, nullptr, 0, nullptr);
  auto exitForDevice =
      reinterpret_cast<void (*)(s32)>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(ThreadExitForDevice), 1));
  exitForDevice(0);
  g_reachedAfterExit = true;
  return nullptr;
}

TEST_P(AppExitTest, DeviceExitCancelsTheOtherThreadsAndLeavesTheApplication) {
  g_reachedAfterExit = false;
  RunApp(DeviceExitingApp);
  EXPECT_NE(g_loopThread, 0);
  EXPECT_FALSE(g_reachedAfterExit);
  // The cancelled thread may still be on its way out when RunApp returns, so the wind-down waits
  // for it before the count is checked.
  EXPECT_EQ(ThreadWindDown(5000), kWindDownComplete);
  EXPECT_EQ(vktThreadGetCount(), 1);
}

// ---- Running off the application stack ----

uintptr_t g_guardBegin, g_guardEnd;

// Exit code 77 means the fault address lay inside the guard range, and 78 that it lay elsewhere.
// The process ends through _exit, which may be called from a signal handler.
void OnSegv(int, siginfo_t* info, void*) {
  auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  _exit(address >= g_guardBegin && address < g_guardEnd ? 77 : 78);
}

// The volatile array makes every frame larger than 512 bytes, so a 32768-byte stack runs out in
// fewer than 64 levels. The addition after the call keeps it from being a plain tail call that
// could reuse the frame.
int Recurse(int n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  return n <= 0 ? pad[0] : Recurse(n - 1) + pad[0] + 1;
}

void* RunawayApp(void*) {
  // The range must be stored before the recursion starts, because the fault handler compares
  // against it.
  AppStackGuardRange(&g_guardBegin, &g_guardEnd);
  std::printf("%d\n", Recurse(1 << 30));
  return nullptr;
}

// The handler needs its own stack, since the fault happens when the current one is exhausted.
// SA_ONSTACK selects the alternate stack, and SA_SIGINFO supplies the fault address.
void DieOnGuardPage(bool stackSwitch) {
  static char altStack[65536];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnSegv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &sa, nullptr);
  StackSwitchSettings s;
  s.stackSwitch = stackSwitch;
  RuntimeUp(s);
  RunApp(RunawayApp);
  // Reached only if no fault happened; the exit code of 0 then fails the expectation of 77.
  _exit(0);
}

TEST(AppStackDeathTest, FibreRecursionFaultsOnTheGuardPage) {
  // This style runs the test binary afresh for the child instead of continuing from a plain fork,
  // which matters when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DieOnGuardPage(false), ::testing::ExitedWithCode(77), "");
}

TEST(AppStackDeathTest, StackSwitchedRecursionFaultsOnTheGuardPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DieOnGuardPage(true), ::testing::ExitedWithCode(77), "");
}

TEST(AppStackDeathTest, FibreRecursionWithoutHandlerDiesBySegv) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer owns SIGSEGV: it reports the overflow and exits instead of dying by the signal";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer catches the fault itself and exits; with no
        // handler at all, as in a plain build, the system ends the process.
        std::signal(SIGSEGV, SIG_DFL);
#endif
        StackSwitchSettings s;
        s.stackSwitch = false;
        RuntimeUp(s);
        RunApp([](void*) -> void* {
          std::printf("%d\n", Recurse(1 << 30));
          return nullptr;
        });
        _exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
