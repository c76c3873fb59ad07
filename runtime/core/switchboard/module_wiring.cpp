// Connections between runtime modules that do not include each other: the
// debug module reaches the callback registry through hooks, and the device
// module asks the debug module for the run-time limit.
#include "core/callback/callback.h"
#include "core/debug/debug.h"
#include "core/device/device_hooks.h"

s32 DebugQuitTimeMs() { return DebugSettingsCurrent().quitTimeMs; }

void RuntimeModulesWire() {
  static DebugRuntimeHooks hooks{};
  hooks.registerCallback = &DebugCallbackRegister;
  hooks.unregisterCallback = &DebugCallbackUnRegister;
  hooks.runErrorCallbacks = &DebugErrorCallbacksRun;
  DebugInstallRuntimeHooks(&hooks);
}
