// Calls marshalled to the message thread; the thread itself belongs to the
// device module (core/device/message_thread.cpp).
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread_internal.h"
#include "platform/debugger.h"

namespace plat = vkt::platform;

// ---- The marshalled-call block ----

namespace {

struct MarshalBlock {
  plat::OsLock* marshalLock = nullptr;  // one marshalled call at a time
  plat::OsSemaphore* completion = nullptr;
  std::atomic<OSThreadCallFunction> pending{nullptr};
  u64 args[kOSThreadCallMaxArgs] = {};
  u64 result = 0;
  vktThread* caller = nullptr;
  bool async = false;
  bool lastWasAsync = false;
  std::atomic<SemaphoreObject*> waitingOn{nullptr};  // the message thread's 0x8401 wait
  std::atomic<s32> nudges{0};  // posts of that semaphore made only to have a call served
};
MarshalBlock* g_marshal = nullptr;

u64 CallWithWords(OSThreadCallFunction fn, const u64* a) {
  return fn(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
}

}  // namespace

void OSThreadCallInit() {
  if (g_marshal) return;
  g_marshal = new MarshalBlock;
  g_marshal->marshalLock = plat::OsLockCreate();
  g_marshal->completion = plat::OsSemaphoreCreate(0);
}

void OSThreadCallTerminate() {
  if (!g_marshal) return;
  plat::OsLockDestroy(g_marshal->marshalLock);
  plat::OsSemaphoreDestroy(g_marshal->completion);
  delete g_marshal;
  g_marshal = nullptr;
}

vktThread* OSThreadCallCurrentCaller() { return g_marshal ? g_marshal->caller : nullptr; }

u64 vktOSThreadCallV(const void* function, vktBool async, s32 count, const u64* args) {
  if (!function) return 0;
  auto fn = reinterpret_cast<OSThreadCallFunction>(const_cast<void*>(function));
  u64 words[kOSThreadCallMaxArgs] = {};
  if (count > kOSThreadCallMaxArgs) count = kOSThreadCallMaxArgs;
  for (s32 i = 0; i < count && args; ++i) words[i] = args[i];
  if (!SubsystemIsOn(SUBSYS_THREADCORE) || !g_marshal || !vktThreadCurrentRecord() || MessageThreadIsCurrent())
    return CallWithWords(fn, words);

  MarshalBlock& m = *g_marshal;
  plat::OsLockAcquire(m.marshalLock, -1);
  if (m.lastWasAsync) {
    plat::OsSemaphoreWait(m.completion, -1);
    m.lastWasAsync = false;
  }
  std::memcpy(m.args, words, sizeof words);
  m.async = async != 0;
  m.caller = vktThreadCurrentRecord();
  ErrorFallbackTake();  // what the message thread raises from here on belongs to this call
  m.pending.store(fn, std::memory_order_release);
  if (!MessageThreadPost(kMessageRunMarshalled, 0, 0)) {
    // Nobody will run the call: waiting for it would never end.
    m.pending.store(nullptr);
    plat::OsLockRelease(m.marshalLock);
    RuntimeErrorPrintf("PostThreadMessage error=%d", ESRCH);
    plat::DebuggerBreakIfAttached();
    return 0;
  }
  if (SemaphoreObject* waiting = m.waitingOn.load()) {
    m.nudges.fetch_add(1);
    SemaphorePost(waiting);
  }
  if (m.async) {
    m.lastWasAsync = true;
    plat::OsLockRelease(m.marshalLock);
    return 0;
  }
  plat::OsSemaphoreWait(m.completion, -1);
  ErrorFallback raised = ErrorFallbackTake();
  if (raised.code) ErrorSet(raised.module, raised.code, raised.severity);
  u64 result = m.result;
  plat::OsLockRelease(m.marshalLock);
  return result;
}

static u64 CallVa(const void* function, bool async, s32 count, va_list list) {
  u64 words[kOSThreadCallMaxArgs] = {};
  if (count < 0) count = 0;
  if (count > kOSThreadCallMaxArgs) count = kOSThreadCallMaxArgs;
  for (s32 i = 0; i < count; ++i) words[i] = va_arg(list, u64);
  return vktOSThreadCallV(function, async ? 1 : 0, count, words);
}

u64 vktOSThreadCall(const void* function, s32 count, ...) {
  va_list list;
  va_start(list, count);
  u64 result = CallVa(function, false, count, list);
  va_end(list);
  return result;
}

u64 vktOSThreadCallAsync(const void* function, s32 count, ...) {
  va_list list;
  va_start(list, count);
  u64 result = CallVa(function, true, count, list);
  va_end(list);
  return result;
}

void OSThreadRunPending() {
  if (!g_marshal) return;
  OSThreadCallFunction fn = g_marshal->pending.exchange(nullptr, std::memory_order_acq_rel);
  if (!fn) return;
  g_marshal->result = CallWithWords(fn, g_marshal->args);
  plat::OsSemaphorePost(g_marshal->completion);
}

static s32 SemWaitServingCalls(SemaphoreObject* semaphore, s32 timeoutMs);

s32 OSThreadSemWaitMessage(s32 descriptor, s32 timeoutMs) {
  SemaphoreObject* semaphore = SemaphoreFromDescriptorHeld(descriptor);
  if (!semaphore) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 2, "Invalid vktThreadSem descriptor %#x", descriptor);
    return 1;
  }
  s32 result = g_marshal ? SemWaitServingCalls(semaphore, timeoutMs) : HandleWait(semaphore, timeoutMs);
  HandleClose(semaphore);  // the wait's reference
  return result;
}

bool OSThreadSemWaitActive() { return g_marshal && g_marshal->waitingOn.load() != nullptr; }

static s32 SemWaitServingCalls(SemaphoreObject* semaphore, s32 timeoutMs) {
  MarshalBlock& m = *g_marshal;
  // A caller may be in the middle of handing over a call: serve it until the
  // marshal lock is free.
  OSThreadRunPending();
  while (!plat::OsLockAcquire(m.marshalLock, 0)) {
    OSThreadRunPending();
    plat::OsSleepMs(0);
  }
  OSThreadRunPending();
  m.waitingOn.store(semaphore);
  plat::OsLockRelease(m.marshalLock);

  s64 deadline = plat::OsMonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  s32 result = 1;
  for (;;) {
    s32 wait = -1;
    if (timeoutMs >= 0) {
      s64 remaining = deadline - plat::OsMonotonicMs();
      wait = remaining > 0 ? static_cast<s32>(remaining) : 0;
    }
    if (HandleWait(semaphore, wait) != 0) break;  // timed out
    // Callers count the posts they make only to have a call served; any other
    // post is the one awaited.
    s32 nudges = m.nudges.load();
    if (nudges > 0 && m.nudges.compare_exchange_strong(nudges, nudges - 1)) {
      OSThreadRunPending();
      continue;
    }
    result = 0;
    break;
  }
  // Stop being nudged. Callers nudge only while holding the marshal lock, so
  // once it is ours every nudge is posted; take exactly those back and leave
  // the application's own posts alone.
  while (!plat::OsLockAcquire(m.marshalLock, 0)) {
    OSThreadRunPending();
    plat::OsSleepMs(0);
  }
  for (s32 left = m.nudges.exchange(0); left > 0; --left) HandleWait(semaphore, 0);
  m.waitingOn.store(nullptr);
  OSThreadRunPending();
  plat::OsLockRelease(m.marshalLock);
  return result;
}
