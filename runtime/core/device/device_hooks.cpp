// Weak stand-ins for the services of modules that a build may not contain,
// and the volume step of the volume keys over those modules' entries.
#include "core/device/device_hooks.h"

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "vkt/vkt_api.h"

#define WEAK __attribute__((weak))

WEAK void vktSocketUpdate() {}
WEAK void vktSoundMixWithoutOutput(u64) {}
WEAK void vktVibraUpdate() {}
WEAK void vktCameraUpdate() {}
WEAK void vktSoundSuspend() {}
WEAK void vktSoundResume() {}
WEAK void vktAudioSuspendAll() {}
WEAK void vktAudioResumeAll() {}
WEAK void vktVideoSuspend() {}
WEAK void vktVideoResumeSuspended() {}
WEAK void AudioDevicePauseMarkSet(bool) {}
WEAK void vktAudioPauseOnMessageThread() {}
WEAK void vktVideoPauseOnOSThread() {}
WEAK void vktVideoResumeOnOSThread() {}
WEAK void vktKeyboardReset(bool) {}
WEAK bool GLSuspendWithApp() { return false; }

// Until the debug module is linked in, its settings are read here the same way:
// the larger of SysQuitAfterTime and AutoStop.
WEAK s32 DebugQuitTimeMs() {
  ErrorSuppressScope quiet;
  s32 quitAfter = ConfigGetRuntimeIntDefault("SysQuitAfterTime", -1);
  s32 autoStop = ConfigGetRuntimeIntDefault("AutoStop", -1);
  s32 time = quitAfter > autoStop ? quitAfter : autoStop;
  return time < 0 ? -1 : time;
}

namespace {
s32 Clamp(s32 v) { return v < 0 ? 0 : (v > 256 ? 256 : v); }
}  // namespace

void DeviceVolumeStep(s32 delta) {
  ErrorSuppressScope quiet;
  // A module that is not available reads -1 and is left alone.
  if (s32 v = vktSoundGetInt(0); v >= 0) vktSoundSetInt(0, Clamp(v + delta));
  if (s32 v = vktAudioGetInt(0); v >= 0) vktAudioSetInt(0, Clamp(v + delta));
  if (s32 v = vktVideoGetInt(0); v >= 0) vktVideoSetInt(0, Clamp(v + delta));
}
