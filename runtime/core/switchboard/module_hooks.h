// Init and terminate of every runtime module, as the switchboard calls them.
// Init returns 0 on success and 1 on failure. A module that is not linked into
// a build is represented by a weak fallback (module_fallbacks.cpp): the
// modules whose failure aborts start-up fall back to "nothing to do", the
// optional ones to "not available".
#pragma once

#include "vkt/vkt_types.h"

s32 vktVideoInit();
void vktVideoTerminate();
s32 vktSoundInit();
void vktSoundTerminate();
s32 vktAudioInit();
void vktAudioTerminate();
s32 ThreadCoreInit();
void ThreadCoreTerminate();
s32 PointerInit();
void PointerTerminate();
s32 KeyboardInit();
void KeyboardTerminate();
void vktSurfaceTerminate();
s32 vktVibraInit();
void vktVibraTerminate();
s32 TimerInit();
void TimerTerminate();
s32 DebugInit();
void vktDebugTerminate();
s32 FileInit();
void FileTerminate();
s32 ConfigInit();
void ConfigTerminate();
s32 MemoryInit();
void MemoryTerminate();
s32 vktSocketInit();
void vktSocketTerminate();
s32 vktGLInit();
void vktGLTerminate();
s32 CompressionInit();
void CompressionTerminate();
s32 CallbacksInit();
void CallbacksTerminate();
s32 FibreInit();
void FibreTerminate();
s32 vktCryptoInit();
void vktCryptoTerminate();
s32 ExtRegisterBuiltins();
void ExtTerminateAll();
s32 CoreInit();
void CoreTerminate();
s32 vktAccelerometerInit();
void vktAccelerometerTerminate();

// Start-up steps of other modules that the loader runs.
void vktWindowExtInit();
s32 vktSurfaceInit();
s32 vktSplashStartup();
void vktSplashAdvance();
void vktSplashFinish();
void SurfaceStartupReset();      // blit direction back to normal before an application
void SurfaceClearForApp();       // the surface cleared to 0 before an application binds
void vktSoundOutputStop();
void SoundRecordStopIfRunning();
void DebugSettingsLoad();
void TempDriveSetup();
s32 CrashCodeTake();             // the crash code of the application that just ended (0 none)
void CrashHandlingArm(const void* entryAddress);
void CrashHandlingDisarm();
void CallbackFreeAll();
s32 DeviceFreeMemoryKb();        // device property 30; -1 when not available
