// The device module: device properties, the yield, pause, resume, quit and
// exit, the message thread, and the runtime's own view of the host program.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

struct vktThread;

// Device callbacks (device 0).
enum DeviceCallbackId : s32 {
  DEVICE_CALLBACK_PAUSE = 0,
  DEVICE_CALLBACK_RESUME = 1,
  DEVICE_CALLBACK_QUIT = 2,
  DEVICE_CALLBACK_VOLUME_UP = 17,
  DEVICE_CALLBACK_VOLUME_DOWN = 18,
};

// Only while an application runs: wakes the thread (every runtime thread for
// null) from its yield; a thread inside vktDeviceYieldUntilEvent ends it.
void vktDeviceUnYieldThread(vktThread* thread);
// The message thread's side of the pause handshake: true when it started (or ended) one.
bool vktDeviceSuspendBegin(bool wait);
bool vktDeviceSuspendEnd(bool wait);
// The application's side: parks the calling thread while a pause stands.
void DeviceSuspendPoint();
// Volume key of the keyboard module.
void vktDeviceVolumeKey(bool up);
// Sleep of a runtime thread that keeps to the pause handshake and cancels.
void DeviceThreadSleep(s32 milliseconds);
// Turns the debug module's quit-after-time into a deadline from now (at each application start).
void DeviceQuitDeadlineArm();
// The application has ended: its run-time limit no longer applies.
void DeviceQuitDeadlineDisarm();

// The host program's file; 1 when it cannot be found.
s32 vktDeviceGetModulePath(char* out, s32 size);
// The development kit's folder; 1 when none is found.
s32 DeviceSdkFolderFind(char* out, s32 size);
const char* DeviceVersionText();
[[noreturn]] void DeviceExitProcess(s32 code);
void DeviceDebugOutput(const char* text);
// Maps "tmp://" to a private folder of this process.
void TempDriveSetup();

// The host's message thread (it owns the windows and serves marshalled calls).
VKT_API s32 vktOSThreadStart();
VKT_API void vktOSThreadStop();

// Test hook: raises a device-callback event as the window procedure does, from
// whatever thread calls it (the message thread in the window tests).
s32 DeviceTestInjectEvent(u32 device, s32 callbackId, const void* data, u32 dataSize);
