// Cost of one API call through a thunk (switch to the loader's stack, take and
// release the global runtime lock, switch back) against a plain call and
// against a bare round trip between two execution contexts.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/context.h"
#include "platform/page_memory.h"
#include "tool_args.h"

namespace {

using Clock = std::chrono::steady_clock;
long g_iterations = 2000000;

extern "C" __attribute__((noinline)) u64 Increment(u64 x) {
  // Counts as a side effect, so the compiler cannot drop calls to this function as pure.
  asm volatile("");
  return x + 1;
}

// Divides by the shared count, so a timed loop must run exactly g_iterations times: 10 ms over
// 2000000 calls is 5 ns.
double NsPerCall(Clock::duration d) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(g_iterations);
}

// ---- Plain call ----
double BarePlainCall() {
  // The volatile pointer is read again on each pass, which keeps the compiler from resolving the
  // target and folding the loop.
  u64 (*volatile fn)(u64) = Increment;
  u64 x = 0;
  auto start = Clock::now();
  for (long i = 0; i < g_iterations; ++i) x = fn(x);
  auto d = Clock::now() - start;
  // Each call adds one, so x must equal the count; the check also keeps the result in use.
  if (x != static_cast<u64>(g_iterations)) std::abort();
  return NsPerCall(d);
}

// ---- Bare context round trip ----
void* g_mainSp;
void* g_otherSp;
void Bouncer(void*) {
  // Each switch saves this context's new position in g_otherSp, where the next pass of the timing
  // loop resumes it. The loop never ends, so the function never returns.
  for (;;) vktContextSwitch(&g_otherSp, g_mainSp);
}
double BareSwitchRoundTrip() {
  size_t size = 65536;
  auto* stack = static_cast<u8*>(vkt::platform::PageAllocGuarded(size, vkt::platform::PageSize()));
  // The stack grows downwards, so the context starts at the top end of the pages.
  g_otherSp = vkt::platform::ContextPrepare(stack + size, Bouncer, nullptr);
  auto start = Clock::now();
  // One pass is two switches, there and back.
  for (long i = 0; i < g_iterations; ++i) vktContextSwitch(&g_mainSp, g_otherSp);
  auto d = Clock::now() - start;
  // The other context is still suspended on this stack but is not resumed again; a later run
  // prepares a new one first.
  vkt::platform::PageFreeGuarded(stack, size, vkt::platform::PageSize());
  return NsPerCall(d);
}

// ---- Thunked call from an application context ----
u64 (*g_thunk)(u64);
// Carries the result out of BenchApp, whose own return value is null.
double g_thunkNs;
void* BenchApp(void*) {
  u64 x = 0;
  auto start = Clock::now();
  for (long i = 0; i < g_iterations; ++i) x = g_thunk(x);
  auto d = Clock::now() - start;
  if (x != static_cast<u64>(g_iterations)) std::abort();
  g_thunkNs = NsPerCall(d);
  return nullptr;
}
double ThunkedCall() {
  if (FibreInit() != 0 || ThreadCoreInit() != 0) std::abort();
  StackSwitchApply(StackSwitchSettings{});
  g_thunk = reinterpret_cast<u64 (*)(u64)>(vktStackSwitchThunkCreate(reinterpret_cast<void*>(Increment), 1));
  // Given up for the run because each thunked call takes and releases the lock itself, then taken
  // back before the terminate calls.
  RuntimeLockRelease();
  AppRun(BenchApp, 32768);
  RuntimeLockAcquire();
  ThreadCoreTerminate();
  FibreTerminate();
  return g_thunkNs;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: thunkbench [iterations 1000-1000000000]   (default 2000000)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  if (argc > 1) g_iterations = static_cast<long>(tool_args::Number(argv[1], 1000, 1000000000, usage));
  // Warm up, then measure each side by side.
  BarePlainCall();
  BareSwitchRoundTrip();
  double plain = BarePlainCall();
  double roundTrip = BareSwitchRoundTrip();
  double thunked = ThunkedCall();
  std::printf("iterations               %ld\n", g_iterations);
  std::printf("plain call               %7.2f ns\n", plain);
  std::printf("context round trip       %7.2f ns\n", roundTrip);
  std::printf("thunked call             %7.2f ns\n", thunked);
  std::printf("thunked / plain          %7.2fx\n", thunked / plain);
  // With 2 ns plain, 10 ns round trip and 15 ns thunked, the ratios are 7.50x and 1.50x. The
  // target is only printed; missing it does not change the exit code.
  std::printf("thunked / round trip     %7.2fx  (target <= 2.00x)\n", thunked / roundTrip);
  return 0;
}
