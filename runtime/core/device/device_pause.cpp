// Pause, resume, quit and exit. A pause is a handshake between the message
// thread (vktDeviceSuspendBegin/End) and the application's next suspend point,
// through two semaphores and single-byte flags.
#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device.h"
#include "core/device/device_hooks.h"
#include "core/device/device_internal.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/shared_mark.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"
#include "platform/crash_signals.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

constexpr s32 kHandshakeTimeoutMs = 5000;
constexpr s32 kParkPollMs = 50;
constexpr u32 kDeviceGL = VKT_MODULE_GL;

void Drain(SemaphoreObject* semaphore) {
  if (!semaphore) return;
  while (HandleWait(semaphore, 0) == 0) {
  }
}

// The message thread keeps serving marshalled calls while it waits, so an
// application that calls it from its pause callback cannot deadlock the handshake.
// No answer comes once the application has ended or the Core module is going
// down: the wait gives up then rather than run into the wind-down.
bool WaitServingCalls(SemaphoreObject* semaphore, s32 timeoutMs) {
  if (!semaphore) return false;
  u64 deadline = vktTimerGetMs() + static_cast<u64>(timeoutMs);
  for (;;) {
    if (HandleWait(semaphore, 2) == 0) return true;
    if (MessageThreadIsCurrent()) OSThreadRunPending();
    if (vktTimerGetMs() >= deadline || CoreHandshakeClosing() || !DeviceAppIsRunning()) return false;
  }
}

void QueueForSelf(u32 device, s32 callbackId) {
  vktThread* self = vktThreadCurrentRecord();
  if (!self) return;
  CallbackEvent event;
  CallbackEventInit(&event, device, callbackId);
  CallbackQueueFor(&event, self);
}

// Parks the pausing thread until the message thread ends the pause or a quit
// is asked for. The wait is a plain one: the thread module's suspend point
// would hold this thread too, and it is the one that lets the others go.
void ParkUntilResumed() {
  DeviceRunFlags& run = DeviceRunFlagsGet();
  SemaphoreObject* release = CoreParkReleaseSemaphore();
  if (!release) return;  // the Core module is down: no handshake to keep
  while (run.suspendActive && !run.quitRequested) {
    u32 depth = RuntimeLockReleaseForWait();
    HandleWait(release, kParkPollMs);
    RuntimeLockReacquireAfterWait(depth);
  }
}

void ReleaseParked() {
  CoreHandshakeUse use;
  if (!use) return;
  if (SemaphoreObject* release = CoreParkReleaseSemaphore()) SemaphorePost(release);
}

void PauseServices() {
  vktSoundSuspend();
  vktAudioSuspendAll();
  vktVideoSuspend();
  ErrorSuppressScope quiet;
  AudioDevicePauseMarkSet(true);
  vktAudioPauseOnMessageThread();
  vktVideoPauseOnOSThread();
}

void ResumeServices(bool quitting) {
  if (!quitting) {
    vktSoundResume();
    vktAudioResumeAll();
    vktVideoResumeSuspended();
  }
  {
    ErrorSuppressScope quiet;
    vktVideoResumeOnOSThread();
    AudioDevicePauseMarkSet(false);
  }
  vktKeyboardReset(true);
  if (SubsystemIsOn(SUBSYS_SURFACE)) {
    ErrorSuppressScope quiet;
    vktSurfaceInvalidate(0, 0, vktSurfaceGetInt(0), vktSurfaceGetInt(1));
  }
}

void VolumeDefaultHandler(u32, s32 callbackId, void* data, void*, s32, void*) {
  const u8* bytes = static_cast<const u8*>(data);
  if (bytes && bytes[1]) return;  // the application handled the key
  s32 steps;
  {
    ErrorSuppressScope quiet;
    steps = ConfigGetRuntimeIntDefault("DevVolNumSteps", 8);
  }
  if (steps <= 0) steps = 8;
  s32 step = 256 / steps;
  DeviceVolumeStep(callbackId == DEVICE_CALLBACK_VOLUME_UP ? step : -step);
}

}  // namespace

bool vktDeviceSuspendBegin(bool wait) {
  CoreHandshakeUse use;
  if (!use) return false;
  DeviceRunFlags& run = DeviceRunFlagsGet();
  if (run.suspendActive.exchange(true)) return false;
  Drain(CoreSuspendedSemaphore());
  Drain(CoreResumedSemaphore());
  Drain(CoreParkReleaseSemaphore());
  run.suspendRequested = true;
  if (wait) WaitServingCalls(CoreSuspendedSemaphore(), kHandshakeTimeoutMs);
  return true;
}

bool vktDeviceSuspendEnd(bool wait) {
  CoreHandshakeUse use;
  if (!use) return false;
  DeviceRunFlags& run = DeviceRunFlagsGet();
  if (!run.suspendActive) return false;
  run.suspendRequested = false;
  run.suspendActive = false;
  ReleaseParked();
  if (wait) WaitServingCalls(CoreResumedSemaphore(), kHandshakeTimeoutMs);
  return true;
}

void DeviceSuspendPoint() {
  DeviceRunFlags& run = DeviceRunFlagsGet();
  ThreadRecord* record = ThreadRecordGet();
  if (!record || record->inSuspend || run.quitRequested) return;
  record->inSuspend = true;
  run.pauseRequest = true;
  DeviceStateSet(DEVICE_STATE_SUSPENDED);
  bool glToo = GLSuspendWithApp();
  QueueForSelf(VKT_MODULE_DEVICE, DEVICE_CALLBACK_PAUSE);
  if (glToo) QueueForSelf(kDeviceGL, 0);
  record->suspending = true;
  ++run.suspendNesting;
  if (run.suspendRequested.exchange(false)) {
    // The other application threads stop at their suspend points; this thread
    // lets them go again itself once it is resumed, so every suspension is
    // matched by exactly one resume whichever side ends the pause.
    ThreadSuspendOthers(kHandshakeTimeoutMs);
    CallbackDeliverQueued();  // the application's pause callback runs here
    PauseServices();
    if (SemaphoreObject* suspended = CoreSuspendedSemaphore()) SemaphorePost(suspended);
    ParkUntilResumed();
    ThreadResumeOthers();
    ResumeServices(run.quitRequested);
    if (!run.quitRequested) DeviceStateSet(DEVICE_STATE_RUNNING);
  } else {
    ParkUntilResumed();
  }
  record->inSuspend = false;
  if (glToo) QueueForSelf(kDeviceGL, 1);
  s32 nesting = --run.suspendNesting;
  QueueForSelf(VKT_MODULE_DEVICE, DEVICE_CALLBACK_RESUME);
  CallbackDeliverQueued();
  record->suspending = false;
  if (nesting == 0)
    if (SemaphoreObject* resumed = CoreResumedSemaphore()) SemaphorePost(resumed);
}

vktBool vktDeviceCheckPauseRequest() { return DeviceRunFlagsGet().pauseRequest.exchange(false) ? 1 : 0; }

vktBool vktDeviceCheckQuitRequest() {
  return SubsystemIsOn(SUBSYS_CORE) && DeviceRunFlagsGet().quitRequested ? 1 : 0;
}

void vktDeviceRequestQuit() {
  DeviceRunFlags& run = DeviceRunFlagsGet();
  run.quitRequested = true;
  if (DeviceStateGet() == DEVICE_STATE_SUSPENDED && run.suspendActive) {
    run.suspendActive = false;
    run.suspendRequested = false;
  }
  ReleaseParked();
  DeviceStateSet(DEVICE_STATE_QUITTING);
  CallbackRaise(VKT_MODULE_DEVICE, DEVICE_CALLBACK_QUIT, nullptr, 0, nullptr, false, nullptr, nullptr);
  if (ThreadRecord* record = ThreadRecordGet()) MarkSet(record->unyield, true);
  if (ThreadCountAboveOne()) ThreadWakeFromYield(vktThreadCurrentRecord());
}

void vktDeviceExit(s32 exitCode) {
  DeviceExitCodeSet(exitCode);
  if (vktThreadCurrentRecord() && !ThreadIsLoaderThread()) {
    vktThreadExit(exitCode);  // on one of the application's threads: that thread ends
    return;
  }
  // The loader's wind-down cancels the application's other threads.
  u32 depth = RuntimeLockReleaseForWait();
  AppYieldToLoader();
  RuntimeLockReacquireAfterWait(depth);  // no application to leave: carry on
}

void vktDeviceBacklightOn() {}

void vktDeviceVolumeKey(bool up) {
  s32 id = up ? DEVICE_CALLBACK_VOLUME_UP : DEVICE_CALLBACK_VOLUME_DOWN;
  u8 data[2] = {static_cast<u8>(up ? 1 : 0), 0};
  if (CallbackIsRegistered(VKT_MODULE_DEVICE, id, nullptr, nullptr)) {
    CallbackRaise(VKT_MODULE_DEVICE, id, data, sizeof data, nullptr, false, &VolumeDefaultHandler, nullptr);
    return;
  }
  VolumeDefaultHandler(VKT_MODULE_DEVICE, id, data, nullptr, 0, nullptr);
}

void DeviceQuitDeadlineArm() {
  DeviceRunFlags& run = DeviceRunFlagsGet();
  s32 limit = DebugQuitTimeMs();
  if (limit <= 0) {
    run.deadlineArmed = false;
    plat::QuitWatchDisarm();
    return;
  }
  run.quitDeadline = vktTimerGetMs() + static_cast<u64>(limit);
  run.deadlineArmed = true;
  // The request reaches the application only at its next yield: one stuck
  // inside a driver, or one that never looks, is ended from outside.
  plat::QuitWatchArm(limit);
}

void DeviceQuitDeadlineDisarm() { plat::QuitWatchDisarm(); }

s32 DeviceTestInjectEvent(u32 device, s32 callbackId, const void* data, u32 dataSize) {
  return CallbackRaise(device, callbackId, const_cast<void*>(data), dataSize, nullptr, false, nullptr, nullptr);
}
