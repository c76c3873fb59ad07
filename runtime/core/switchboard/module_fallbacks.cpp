// Weak stand-ins for modules that a build does not contain; each module's own
// definition replaces its entry here. Optional modules report failure (their
// bit stays clear and their API reports "not available"); the ones whose
// failure would abort start-up have nothing to do.
#include "core/switchboard/module_hooks.h"

#define WEAK __attribute__((weak))

WEAK s32 vktVideoInit() { return 1; }
WEAK void vktVideoTerminate() {}
WEAK s32 vktSoundInit() { return 1; }
WEAK void vktSoundTerminate() {}
WEAK s32 vktAudioInit() { return 1; }
WEAK void vktAudioTerminate() {}
WEAK s32 PointerInit() { return 1; }
WEAK void PointerTerminate() {}
WEAK s32 KeyboardInit() { return 1; }
WEAK void KeyboardTerminate() {}
WEAK void vktSurfaceTerminate() {}
WEAK s32 vktVibraInit() { return 1; }
WEAK void vktVibraTerminate() {}
WEAK s32 TimerInit() { return 0; }
WEAK void TimerTerminate() {}
WEAK s32 DebugInit() { return 0; }
WEAK void vktDebugTerminate() {}
WEAK s32 MemoryInit() { return 0; }
WEAK void MemoryTerminate() {}
WEAK s32 vktSocketInit() { return 1; }
WEAK void vktSocketTerminate() {}
WEAK s32 vktGLInit() { return 1; }
WEAK void vktGLTerminate() {}
WEAK s32 CompressionInit() { return 1; }
WEAK void CompressionTerminate() {}
WEAK s32 CallbacksInit() { return 0; }
WEAK void CallbacksTerminate() {}
WEAK s32 vktCryptoInit() { return 0; }
WEAK void vktCryptoTerminate() {}
WEAK s32 vktAccelerometerInit() { return 1; }
WEAK void vktAccelerometerTerminate() {}

WEAK void vktWindowExtInit() {}
WEAK s32 vktSurfaceInit() { return 0; }
WEAK s32 vktSplashStartup() { return 0; }
WEAK void vktSplashAdvance() {}
WEAK void vktSplashFinish() {}
WEAK void SurfaceStartupReset() {}
WEAK void SurfaceClearForApp() {}
WEAK void vktSoundOutputStop() {}
WEAK void SoundRecordStopIfRunning() {}
WEAK void DebugSettingsLoad() {}
WEAK void TempDriveSetup() {}
WEAK s32 CrashCodeTake() { return 0; }
WEAK void CrashHandlingArm(const void*) {}
WEAK void CrashHandlingDisarm() {}
WEAK void CallbackFreeAll() {}
WEAK s32 DeviceFreeMemoryKb() { return -1; }
