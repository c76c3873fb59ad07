#include "core/device/device_state.h"

#include <atomic>

#include "core/device/device.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/threads.h"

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
  // Threads inside a CoreHandshakeUse, and whether the handshake is closed
  // (from CoreTerminate until the next CoreInit).
  std::atomic<s32> handshakeUsers{0};
  std::atomic<bool> handshakeClosed{true};
  DeviceRunFlags run;
};

// How long CoreTerminate waits for the message thread to leave the handshake.
// Its waits look at the closed mark every few milliseconds; only a thread stuck
// inside a call it serves stays longer, and then the semaphores are left
// allocated rather than freed under it.
constexpr s32 kHandshakeLeaveLimitMs = 1000;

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
  if (running)
    DeviceQuitDeadlineArm();
  else
    DeviceQuitDeadlineDisarm();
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
  g_core.handshakeClosed.store(false);
  SubsystemMarkOn(SUBSYS_CORE);
  return 0;
}

void CoreTerminate() {
  // A pause asked for as the application ended leaves the message thread
  // waiting on these semaphores: close the handshake first, so its waits give
  // up and no new use begins, and free them only once nobody is inside.
  g_core.handshakeClosed.store(true);
  for (s32 waited = 0; g_core.handshakeUsers.load() > 0 && waited < kHandshakeLeaveLimitMs; ++waited)
    vkt::platform::OsSleepMs(1);
  if (g_core.handshakeUsers.load() == 0) {
    if (g_core.suspended) HandleClose(g_core.suspended);
    if (g_core.resumed) HandleClose(g_core.resumed);
    if (g_core.parkRelease) HandleClose(g_core.parkRelease);
  }
  g_core.suspended = g_core.resumed = g_core.parkRelease = nullptr;
  SubsystemMarkOff(SUBSYS_CORE);
  vktStateBlockClear(STATE_CORE, nullptr, 0);
}

SemaphoreObject* CoreSuspendedSemaphore() { return g_core.suspended; }
SemaphoreObject* CoreResumedSemaphore() { return g_core.resumed; }
SemaphoreObject* CoreParkReleaseSemaphore() { return g_core.parkRelease; }

// Counted in before the closed mark is read, and CoreTerminate sets the mark
// before it reads the count (both sequentially consistent): either this use
// sees the handshake closed, or CoreTerminate sees it and waits for it.
CoreHandshakeUse::CoreHandshakeUse() {
  g_core.handshakeUsers.fetch_add(1);
  entered_ = !g_core.handshakeClosed.load();
  if (!entered_) g_core.handshakeUsers.fetch_sub(1);
}

CoreHandshakeUse::~CoreHandshakeUse() {
  if (entered_) g_core.handshakeUsers.fetch_sub(1);
}

bool CoreHandshakeClosing() { return g_core.handshakeClosed.load(); }

void DeviceStateReset() {
  g_core.deviceState.store(0);
  g_core.exitCode.store(0);
  g_core.previousExitCode = g_core.previousCrashCode = 0;
  g_core.appRunning.store(false);
  ResetRunFlags(g_core.run);
}
