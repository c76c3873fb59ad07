// The sound module as the rest of the runtime sees it: init and terminate for
// the switchboard, the output start and stop around application runs, the
// device's pause and resume, the per-yield advance without output, and the
// recording extension.
#pragma once

#include "vkt/vkt_api_decl.h"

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
