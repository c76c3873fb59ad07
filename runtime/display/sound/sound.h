// The sound module as the rest of the runtime sees it: init and terminate for
// the switchboard, the output start and stop around application runs, the
// device's pause and resume, the per-yield advance without output, and the
// recording extension.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

s32 vktSoundInit();
void vktSoundTerminate();
void vktSoundOutputStart();
void vktSoundOutputStop();
void vktSoundSuspend();
void vktSoundResume();
void vktSoundMixWithoutOutput(u64 nowMs);

// One more source mixed into the output after the channels (the audio
// module's decoded music): it adds `frames` frames of `channels` values each
// into `target` with saturation. It runs on the fill thread. Null removes it.
using SoundExtraSource = void (*)(void* context, s16* target, s32 frames, s32 channels);
void vktSoundExtraSourceSet(SoundExtraSource source, void* context);
// Whether the output device is open, and its rate in frames per second.
bool vktSoundOutputIsOpen();
s32 vktSoundOutputRateGet();

// The vktSoundRecord extension.
void SoundRecordExtRegister();
void SoundRecordStopIfRunning();
bool vktSoundRecordIsActive();
// The extension's init and terminate, and its functions in table order.
s32 SoundRecordInit();
void SoundRecordTerminate();
const char* vktSoundRecordGetErrorString();
s32 vktSoundRecordGetError();
s32 vktSoundRecordGetInt(s32 property);
s32 vktSoundRecordSetInt(s32 property, s32 value);
s32 vktSoundRecordStart(vktCallbackFn callback, void* userData);
s32 vktSoundRecordStop();
