// The core state shared by the switchboard, the loader and the device module:
// the device state value, the running application's exit code and the codes
// the previous application left behind.
#pragma once

#include <atomic>

#include "vkt/vkt_types.h"

enum DeviceStateValue : s32 {
  DEVICE_STATE_SUSPENDED = 3,
  DEVICE_STATE_QUITTING = 4,
  DEVICE_STATE_RUNNING = 5,
};

void DeviceStateSet(s32 state);
s32 DeviceStateGet();

// Exit code of the running application (device property 15 as set).
void DeviceExitCodeSet(s32 code);
s32 DeviceExitCodeGet();
// What the previous application of the exec stack left: read as properties 15 and 23.
void DevicePreviousCodesSet(s32 exitCode, s32 crashCode);
s32 DevicePreviousExitCode();
s32 DevicePreviousCrashCode();

void DeviceAppRunningSet(bool running);
bool DeviceAppIsRunning();

// Time of the last full yield, in clock milliseconds.
void DeviceLastFullYieldSet(u64 ms);
u64 DeviceLastFullYield();

// Time of the last timer run by a short yield, in clock milliseconds.
void DeviceLastTimerRunSet(u64 ms);
u64 DeviceLastTimerRun();

// The pause, quit and quit-deadline flags of a run. The handshake flags are
// single bytes written by one side (message thread or application) and read by
// the other.
struct DeviceRunFlags {
  std::atomic<bool> quitRequested{false};   // never cleared during a run
  std::atomic<bool> pauseRequest{false};    // cleared by vktDeviceCheckPauseRequest
  std::atomic<bool> suspendActive{false};   // the message thread's side of a pause
  std::atomic<bool> suspendRequested{false};
  std::atomic<s32> suspendNesting{0};
  std::atomic<bool> deadlineArmed{false};
  std::atomic<u64> quitDeadline{0};         // clock milliseconds
  std::atomic<u64> lastTimerRun{0};
};
DeviceRunFlags& DeviceRunFlagsGet();

// SysHandleCpuExceptions.
void DeviceHandleCpuExceptionsSet(bool on);
bool DeviceHandleCpuExceptions();

// The Core module: thread-record slot and the two suspend-handshake semaphores.
s32 CoreInit();
void CoreTerminate();
struct SemaphoreObject;
SemaphoreObject* CoreSuspendedSemaphore();
SemaphoreObject* CoreResumedSemaphore();
// Posted when a pause ends or a quit is asked for, to wake the parked application.
SemaphoreObject* CoreParkReleaseSemaphore();

// The message thread's side of the pause handshake holds one of these while it
// touches the semaphores above: CoreTerminate closes the handshake, waits for
// every holder to leave and only then frees them. An empty one (false) means
// the handshake is closed: the Core module is down or going down.
class CoreHandshakeUse {
 public:
  CoreHandshakeUse();
  ~CoreHandshakeUse();
  CoreHandshakeUse(const CoreHandshakeUse&) = delete;
  CoreHandshakeUse& operator=(const CoreHandshakeUse&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool entered_;
};
// True once CoreTerminate has begun: a handshake wait gives up.
bool CoreHandshakeClosing();

// Resets everything above (end of a run of the loader).
void DeviceStateReset();
