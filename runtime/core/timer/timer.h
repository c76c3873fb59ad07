// The Timer module: the runtime's millisecond clock, the wall clock and the
// local-time offset, and one-shot timers per thread that fire inside that
// thread's yields.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

constexpr s32 kTimerMaxPerThread = 32;
constexpr s32 kTimerNoLimit = 2147483647;

s32 TimerInit();
void TimerTerminate();
// The calling thread's timer list (created by the thread module for each runtime thread).
void TimerThreadInit();
void TimerThreadEnd();
// Milliseconds until the calling thread's first timer is due: 0 when overdue,
// kTimerNoLimit when none, -1 (UNAVAIL) when the module is off.
s32 TimerTimeToNext(u64 now);
// Runs the calling thread's due timers.
void TimerRunDue(u64 now);
// Timers of the calling thread (for tests and diagnostics).
s32 TimerCount();

// Registers the "vktHighResTimer" extension.
void HighResTimerExtRegister();
VKT_API u64 vktHighResTimerGet(void);

VKT_API u64 vktTimerGetMs(void);
