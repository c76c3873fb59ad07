// The runtime clock and the per-thread one-shot timers.
#include "core/timer/timer.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/callback/callback.h"
#include "core/device/device.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/loader/loader.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/clock.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

struct vktTimerEntry {
  u64 due;  // clock milliseconds
  vktCallbackFn function;
  void* userData;
};

struct TimerList {
  s32 count;
  vktTimerEntry entries[kTimerMaxPerThread];  // sorted by due time
};

thread_local TimerList* t_timers = nullptr;

// The clock base is taken once per process so that the clock keeps running
// across application runs; the UTC offset likewise.
std::atomic<s64> g_clockBaseMs{-1};
std::atomic<s64> g_utcOffsetMs{INT64_MIN};

struct LocalOffsetCache {
  bool valid;
  s64 offsetMs;
  u64 computedAt;
};
LocalOffsetCache g_localOffset;

s64 CounterMs() { return static_cast<s64>(plat::ClockMonotonicNs() / 1000000ull); }

// The base, fixed by the first reading of the clock. Once it is set a reading
// costs one clock read and a plain load: the clock is read at every yield
// and every frame, from several threads.
s64 ClockBase(s64 nowMs) {
  s64 base = g_clockBaseMs.load(std::memory_order_acquire);
  if (base >= 0) return base;
  s64 expected = -1;
  return g_clockBaseMs.compare_exchange_strong(expected, nowMs) ? nowMs : expected;
}

void TakeClockBase() { ClockBase(CounterMs()); }

// Removes the first timer with that function and user data; false when none.
bool RemoveTimer(TimerList* list, vktCallbackFn function, void* userData) {
  for (s32 i = 0; i < list->count; ++i) {
    if (list->entries[i].function != function || list->entries[i].userData != userData) continue;
    std::memmove(&list->entries[i], &list->entries[i + 1], sizeof(vktTimerEntry) * static_cast<size_t>(list->count - i - 1));
    --list->count;
    return true;
  }
  return false;
}

}  // namespace

// ---- Clock ----

u64 vktTimerGetMs() {
  s64 now = CounterMs();
  s64 elapsed = now - ClockBase(now);
  // A base another thread took a moment after this reading is never "before zero".
  return elapsed > 0 ? static_cast<u64>(elapsed) : 0;
}

u64 vktTimerGetUTC() {
  if (g_utcOffsetMs.load() == INT64_MIN) {
    s64 expected = INT64_MIN;
    g_utcOffsetMs.compare_exchange_strong(expected, plat::ClockWallMs() - CounterMs());
  }
  return static_cast<u64>(CounterMs() + g_utcOffsetMs.load());
}

s64 vktTimerGetLocaltimeOffset(const u64* utcMs) {
  if (utcMs && LoaderAppVersionAtLeast(4, 33))
    return plat::ClockLocalOffsetSeconds(static_cast<s64>(*utcMs / 1000)) * 1000;
  u64 now = vktTimerGetMs();
  if (!g_localOffset.valid || now - g_localOffset.computedAt > 1000) {
    g_localOffset.offsetMs = plat::ClockLocalOffsetSeconds(plat::ClockWallMs() / 1000) * 1000;
    g_localOffset.computedAt = now;
    g_localOffset.valid = true;
  }
  return g_localOffset.offsetMs;
}

s32 vktTimerGetInt(s32 property) {
  if (property == 0) return 1;
  ErrorSet(VKT_MODULE_TIMER, VKT_TIMER_ERR_PARAM, 1);
  return -1;
}

u64 vktHighResTimerGet() { return plat::ClockMonotonicNs(); }

// ---- Module ----

s32 TimerInit() {
  TakeClockBase();
  u64 now = vktTimerGetMs();
  DeviceLastFullYieldSet(now);
  DeviceLastTimerRunSet(now);
  TimerThreadInit();
  return 0;
}

void TimerTerminate() {
  TimerThreadEnd();
  g_localOffset = {};
}

void TimerThreadInit() {
  if (t_timers) return;
  auto* list = static_cast<TimerList*>(vktMallocOS(sizeof(TimerList)));
  if (!list) return;
  list->count = 0;
  t_timers = list;
}

void TimerThreadEnd() {
  TimerList* list = t_timers;
  t_timers = nullptr;
  vktFreeOS(list);
}

s32 TimerCount() { return t_timers ? t_timers->count : 0; }

// ---- Timers ----

s32 vktTimerSetTimer(u32 milliseconds, vktCallbackFn function, void* userData) {
  if (!SubsystemIsOn(SUBSYS_TIMER) || !t_timers) {
    ErrorSet(VKT_MODULE_TIMER, VKT_TIMER_ERR_UNAVAIL, 1);
    return 1;
  }
  TimerList* list = t_timers;
  RemoveTimer(list, function, userData);
  if (!function) {
    ErrorReport(VKT_MODULE_TIMER, VKT_TIMER_ERR_PARAM, 1, "Null function ptr");
    return 1;
  }
  if (list->count >= kTimerMaxPerThread) {
    ErrorReport(VKT_MODULE_TIMER, VKT_TIMER_ERR_TOO_MANY, 1, "Maximum number of active timers reached (%d)",
                kTimerMaxPerThread);
    return 1;
  }
  u64 due = vktTimerGetMs() + milliseconds;
  s32 at = 0;
  while (at < list->count && list->entries[at].due <= due) ++at;  // equal due times keep their order
  std::memmove(&list->entries[at + 1], &list->entries[at], sizeof(vktTimerEntry) * static_cast<size_t>(list->count - at));
  list->entries[at] = vktTimerEntry{due, function, userData};
  ++list->count;
  return 0;
}

s32 vktTimerCancelTimer(vktCallbackFn function, void* userData) {
  if (!SubsystemIsOn(SUBSYS_TIMER)) {
    ErrorSet(VKT_MODULE_TIMER, VKT_TIMER_ERR_UNAVAIL, 1);
    return 1;
  }
  if (!function) {
    ErrorReport(VKT_MODULE_TIMER, VKT_TIMER_ERR_PARAM, 1, "Null function ptr");
    return 1;
  }
  if (!t_timers || !RemoveTimer(t_timers, function, userData)) {
    ErrorSet(VKT_MODULE_TIMER, VKT_TIMER_ERR_NOT_FOUND, 1);
    return 1;
  }
  return 0;
}

s32 TimerTimeToNext(u64 now) {
  if (!SubsystemIsOn(SUBSYS_TIMER)) {
    ErrorSet(VKT_MODULE_TIMER, VKT_TIMER_ERR_UNAVAIL, 1);
    return -1;
  }
  TimerList* list = t_timers;
  if (!list || list->count == 0) return kTimerNoLimit;
  u64 due = list->entries[0].due;
  if (due <= now) return 0;
  u64 left = due - now;
  return left >= static_cast<u64>(kTimerNoLimit) ? kTimerNoLimit - 1 : static_cast<s32>(left);
}

void TimerRunDue(u64 now) {
  if (!SubsystemIsOn(SUBSYS_TIMER)) return;
  // The list is the thread's own; a timer function may set new timers, and
  // those already due run in this same pass.
  while (TimerList* list = t_timers) {
    if (list->count == 0 || list->entries[0].due > now) break;
    vktTimerEntry entry = list->entries[0];
    std::memmove(&list->entries[0], &list->entries[1], sizeof(vktTimerEntry) * static_cast<size_t>(list->count - 1));
    --list->count;
    CallbackInvokeApp(reinterpret_cast<const void*>(entry.function), 0, reinterpret_cast<u64>(entry.userData));
    vktDeviceUnYieldThread(vktThreadCurrentRecord());
  }
}
