// vktDeviceYield: the call through which the application gives the runtime
// time to deliver events, run the thread's timers and poll its services, and
// the waits and sleeps of runtime threads that keep to the pause handshake.
#include "core/callback/callback.h"
#include "core/device/device.h"
#include "core/device/device_hooks.h"
#include "core/device/device_internal.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/shared_mark.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"
#include "vkt/vkt_api.h"

namespace {

// Least time between full yields for calls that ask for less than this; vktDeviceYield weighs it
// against the time since the last full one.
constexpr u64 kFullYieldSpacingMs = 10;

// A thread without a current vktThread record has nothing to cancel and reads as false.
bool CancelRequested() {
  vktThread* self = vktThreadCurrentRecord();
  return self && MarkGet(self->cancelRequested);
}

void Polls(u64 now) {
  vktSocketUpdate();
  vktSoundMixWithoutOutput(now);
  vktVibraUpdate();
  vktCameraUpdate();
}

// Callbacks are delivered twice so that those queued by the polls and timers go out in this same
// pass, not after the next wait.
void DeliverPollAndRun(ThreadRecord*, u64 now) {
  CallbackDeliverQueued();
  Polls(now);
  TimerRunDue(now);
  CallbackDeliverQueued();
}

// A passed deadline asks for the quit once; otherwise the wait is cut to the
// time left to it.
void LimitByDeadline(s32* wait, u64 now) {
  DeviceRunFlags& run = DeviceRunFlagsGet();
  if (!run.deadlineArmed) return;
  u64 deadline = run.quitDeadline;
  if (now >= deadline) {
    // Disarmed before the request, so later yields do not ask for the quit again.
    run.deadlineArmed = false;
    vktDeviceRequestQuit();
    *wait = 0;
    return;
  }
  u64 left = deadline - now;
  // With 500 ms left, an unlimited wait becomes 500 and a wait of 800 is cut to 500, while a wait
  // of 200 stays.
  if (*wait == kTimerNoLimit || static_cast<u64>(*wait) > left) *wait = static_cast<s32>(left);
}

void CheckDeadline(u64 now) {
  s32 ignored = 0;
  LimitByDeadline(&ignored, now);
}

}  // namespace

void DeviceSuspendStep() {
  ThreadRecord* record = ThreadRecordGet();
  if (CancelRequested()) {
    // The mark ends the wait loop of vktDeviceYield, so a cancelled thread leaves its yield early.
    if (record) MarkSet(record->unyield, true);
    return;
  }
  if (DeviceRunFlagsGet().suspendRequested) DeviceSuspendPoint();
  ThreadSuspendPoint();
}

void DeviceWaitStep(s32 milliseconds) {
  ThreadRecord* record = ThreadRecordGet();
  if (!vktThreadCurrentRecord() || !record) return;
  if (CancelRequested()) {
    MarkSet(record->unyield, true);
    return;
  }
  if (DeviceRunFlagsGet().suspendRequested) DeviceSuspendPoint();
  if (milliseconds > 0 && record->wakeSemaphore) {
    // vktThreadSemWait releases the global runtime lock around the wait and
    // tells the thread module that this thread is blocked meanwhile.
    ErrorSuppressScope quiet;
    // The unlimited wait is kTimerNoLimit in this module but -1 for the semaphore call. It must be
    // positive to get past the check above.
    vktThreadSemWait(record->wakeSemaphore, milliseconds == kTimerNoLimit ? -1 : milliseconds);
  }
  ThreadSuspendPoint();
}

// Works at three depths. A negative time only looks for a suspend, and only 10 ms or more after
// the last full yield. A short time soon after a full yield runs timers and callbacks without
// waiting. Otherwise the full path polls the services, waits and records its end as the new last
// full yield.
u64 vktDeviceYield(s32 milliseconds) {
  u64 now = vktTimerGetMs();
  ThreadRecord* record = ThreadRecordGet();
  u64 sinceFull = now - DeviceLastFullYield();
  if (milliseconds < 0) {
    if (sinceFull >= kFullYieldSpacingMs) DeviceSuspendStep();
    return now;
  }
  // Five ms after a full yield, a call with 2 stays short (5 + 2 < 10), while a call with 5 is a
  // full yield.
  if (milliseconds < static_cast<s32>(kFullYieldSpacingMs) &&
      sinceFull + static_cast<u64>(milliseconds) < kFullYieldSpacingMs) {
    // Timers run at most once per clock millisecond on this path, however tightly the application
    // calls it.
    if (now != DeviceLastTimerRun()) {
      DeviceLastTimerRunSet(now);
      TimerRunDue(now);
    }
    if (record) CallbackDeliverQueued();
    return now;
  }
  if (!record) {
    DeviceSuspendStep();
    return now;
  }

  // A callback may yield again from inside this call; restoring the old value at the end keeps the
  // outer yield marked.
  bool wasInYield = record->inYield;
  record->inYield = true;
  // Cleared before the first delivery: an older mark would end the wait at once, while one set by
  // a callback during that delivery still skips the loop.
  MarkSet(record->unyield, false);
  DeliverPollAndRun(record, now);

  s32 wait = milliseconds;
  LimitByDeadline(&wait, now);
  if (wait == 0) {
    DeviceWaitStep(0);
    now = vktTimerGetMs();
    CheckDeadline(now);
  } else {
    u64 start = now;
    u64 waited = 0;
    while ((wait == kTimerNoLimit || waited < static_cast<u64>(wait)) && !MarkGet(record->unyield)) {
      // A negative answer is taken as no timer pending, which leaves the step bounded by the wait
      // alone. With a wait of 100, 70 already spent and a timer due in 50, the step is 30.
      s32 step = TimerTimeToNext(now);
      if (step < 0) step = kTimerNoLimit;
      if (wait != kTimerNoLimit && static_cast<u64>(step) > static_cast<u64>(wait) - waited)
        step = static_cast<s32>(static_cast<u64>(wait) - waited);
      DeviceWaitStep(step);
      now = vktTimerGetMs();
      DeliverPollAndRun(record, now);
      // Taken from the clock rather than by adding up steps, so early wakes and time spent in
      // callbacks count correctly.
      waited = now - start;
    }
    TimerRunDue(now);
    CheckDeadline(now);
  }
  record->inYield = wasInYield;
  MarkSet(record->unyield, false);
  DeviceLastFullYieldSet(now);
  return now;
}

void vktDeviceYieldUntilEvent(s32 milliseconds) {
  // Once a quit is asked for, a yield of 0 replaces the wait, so the application gets back to see
  // it.
  if (SubsystemIsOn(SUBSYS_CORE) && DeviceRunFlagsGet().quitRequested) {
    vktDeviceYield(0);
    return;
  }
  ThreadRecord* record = ThreadRecordGet();
  if (record) MarkAdd<u8>(record->yieldUntilEventDepth, 1);
  vktDeviceYield(milliseconds == 0 ? kTimerNoLimit : milliseconds);
  // Adding 255 to a u8 wraps round to subtracting 1: a depth of 1 becomes 256, stored as 0.
  if (record) MarkAdd<u8>(record->yieldUntilEventDepth, static_cast<u8>(-1));
}

void vktDeviceUnYield() {
  if (ThreadRecord* record = ThreadRecordGet()) MarkSet(record->unyield, true);
  if (ThreadCountAboveOne()) ThreadWakeFromYield(vktThreadCurrentRecord());
}

void vktDeviceUnYieldThread(vktThread* thread) {
  if (!DeviceAppIsRunning()) return;
  ThreadRecord* record = ThreadRecordGet();
  // The mark goes on the calling thread's own record, and only inside vktDeviceYieldUntilEvent;
  // the thread passed in is woken by the call below.
  if (record && record->yieldUntilEventDepth > 0) MarkSet(record->unyield, true);
  ThreadWakeFromYield(thread);
}

void DeviceThreadSleep(s32 milliseconds) {
  ThreadRecord* record = ThreadRecordGet();
  if (!record || !vktThreadCurrentRecord()) return;
  u64 start = vktTimerGetMs();
  // One wait may end early, so the remaining time is worked out anew each round: a sleep of 100
  // woken after 40 waits 60 more.
  for (;;) {
    u64 elapsed = vktTimerGetMs() - start;
    if (milliseconds <= 0 || elapsed >= static_cast<u64>(milliseconds)) return;
    if (CancelRequested()) {
      MarkSet(record->unyield, true);
      return;
    }
    if (DeviceRunFlagsGet().suspendRequested) DeviceSuspendPoint();
    DeviceWaitStep(static_cast<s32>(static_cast<u64>(milliseconds) - elapsed));
  }
}

s32 vktExtKitThreadSleep(s32 milliseconds) {
  if (!vktThreadCurrentRecord()) return 1;
  DeviceThreadSleep(milliseconds);
  return 0;
}
