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
