#include "core/device/device_state.h"

#include <atomic>

#include "core/device/device.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"

namespace {

struct CoreState {
  std::atomic<s32> deviceState{0};
  std::atomic<s32> exitCode{0};
  s32 previousExitCode = 0;
  s32 previousCrashCode = 0;
  std::atomic<bool> appRunning{false};
  std::atomic<u64> lastFullYield{0};
  bool handleCpuExceptions = true;
  SemaphoreObject* suspended = nullptr;
  SemaphoreObject* resumed = nullptr;
  SemaphoreObject* parkRelease = nullptr;  // lets a parked application go on
  DeviceRunFlags run;
};

void ResetRunFlags(DeviceRunFlags& f) {
  f.quitRequested = false;
  f.pauseRequest = false;
  f.suspendActive = false;
  f.suspendRequested = false;
  f.suspendNesting = 0;
  f.deadlineArmed = false;
  f.quitDeadline = 0;
  f.lastTimerRun = 0;
}

CoreState g_core;

}  // namespace

void DeviceStateSet(s32 state) { g_core.deviceState.store(state); }
s32 DeviceStateGet() { return g_core.deviceState.load(); }
void DeviceExitCodeSet(s32 code) { g_core.exitCode.store(code); }
s32 DeviceExitCodeGet() { return g_core.exitCode.load(); }

void DevicePreviousCodesSet(s32 exitCode, s32 crashCode) {
  g_core.previousExitCode = exitCode;
  g_core.previousCrashCode = crashCode;
}
s32 DevicePreviousExitCode() { return g_core.previousExitCode; }
s32 DevicePreviousCrashCode() { return g_core.previousCrashCode; }

void DeviceAppRunningSet(bool running) {
  // The run-time limit counts from the application's start.
  if (running) DeviceQuitDeadlineArm();
  g_core.appRunning.store(running);
}
bool DeviceAppIsRunning() { return g_core.appRunning.load(); }
void DeviceLastFullYieldSet(u64 ms) { g_core.lastFullYield.store(ms); }
u64 DeviceLastFullYield() { return g_core.lastFullYield.load(); }
void DeviceLastTimerRunSet(u64 ms) { g_core.run.lastTimerRun.store(ms); }
u64 DeviceLastTimerRun() { return g_core.run.lastTimerRun.load(); }
DeviceRunFlags& DeviceRunFlagsGet() { return g_core.run; }
void DeviceHandleCpuExceptionsSet(bool on) { g_core.handleCpuExceptions = on; }
bool DeviceHandleCpuExceptions() { return g_core.handleCpuExceptions; }

s32 CoreInit() {
  g_core.handleCpuExceptions = true;
  g_core.deviceState.store(DEVICE_STATE_RUNNING);
  ResetRunFlags(g_core.run);
  // The thread-record slot is a thread_local of the thread-record module; the
  // semaphores are the two halves of the pause handshake.
  g_core.suspended = SemaphoreCreate(0);
  g_core.resumed = SemaphoreCreate(0);
  g_core.parkRelease = SemaphoreCreate(0);
  if (!g_core.suspended || !g_core.resumed || !g_core.parkRelease) {
    CoreTerminate();
    return 1;
  }
  SubsystemMarkOn(SUBSYS_CORE);
  return 0;
}

void CoreTerminate() {
  if (g_core.suspended) HandleClose(g_core.suspended);
  if (g_core.resumed) HandleClose(g_core.resumed);
  if (g_core.parkRelease) HandleClose(g_core.parkRelease);
  g_core.suspended = g_core.resumed = g_core.parkRelease = nullptr;
  SubsystemMarkOff(SUBSYS_CORE);
  vktStateBlockClear(STATE_CORE, nullptr, 0);
}

SemaphoreObject* CoreSuspendedSemaphore() { return g_core.suspended; }
SemaphoreObject* CoreResumedSemaphore() { return g_core.resumed; }
SemaphoreObject* CoreParkReleaseSemaphore() { return g_core.parkRelease; }

void DeviceStateReset() {
  g_core.deviceState.store(0);
  g_core.exitCode.store(0);
  g_core.previousExitCode = g_core.previousCrashCode = 0;
  g_core.appRunning.store(false);
  ResetRunFlags(g_core.run);
}
