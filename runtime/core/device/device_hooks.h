// Services of other runtime modules that the yield and the pause handshake
// drive. Each has a weak stand-in (device_hooks.cpp) that does nothing until
// the owning module is linked in.
#pragma once

#include "vkt/vkt_types.h"

// Per-frame polls of a full yield.
void vktSocketUpdate();
void vktSoundMixWithoutOutput(u64 nowMs);
void vktVibraUpdate();
void vktCameraUpdate();
// Pause and resume of the media modules.
void vktSoundSuspend();
void vktSoundResume();
void vktAudioSuspendAll();
void vktAudioResumeAll();
void vktVideoSuspend();
void vktVideoResumeSuspended();
void AudioDevicePauseMarkSet(bool paused);
void vktAudioPauseOnMessageThread();
void vktVideoPauseOnOSThread();
void vktVideoResumeOnOSThread();
void vktKeyboardReset(bool sendKeyUps);
// The GL module's SysGlesSuspendWithApp.
bool GLSuspendWithApp();
// The debug module's quit-after-time in milliseconds (negative: none).
s32 DebugQuitTimeMs();
// The volume (property 0, 0..256) of the sound, audio and video modules.
void DeviceVolumeStep(s32 delta);
