// Connections between runtime modules that do not include each other: the
// debug module reaches the callback registry through hooks, and the device
// module asks the debug module for the run-time limit.
#include "core/callback/callback.h"
#include "core/debug/debug.h"
#include "core/device/device_hooks.h"
#include "core/thread/thread.h"
#include "display/surface/surface.h"
#include "display/window/window_ext.h"

namespace {

// The debug text draws on the application surface.
bool DebugSurfaceImage(DebugImage* out) {
  vktSurfaceImage image;
  if (!SurfaceImageGet(&image)) return false;
  *out = {image.width, image.height, image.pitch, image.pixelType, image.pixels};
  return true;
}
u32 DebugPackColour(u32 pixelType, u8 r, u8 g, u8 b) { return PixelPack(pixelType, r, g, b); }
// Dialogs run on the thread that owns the windows once the main window is up.
s32 DebugRunOnWindowThread(s32 (*dialog)(void* argument), void* argument) {
  if (!WindowMainExists()) return dialog(argument);
  return static_cast<s32>(vktOSThreadCall(reinterpret_cast<const void*>(dialog), 1, reinterpret_cast<u64>(argument)));
}

// A dialog can't be seen over a fullscreen window.
void DebugLeaveFullscreen() { vktWindowSetFullscreen(nullptr); }
void DebugLeaveFullscreenQuietly() { vktWindowFullscreenLeaveQuietly(); }

}  // namespace

s32 DebugQuitTimeMs() { return DebugSettingsCurrent().quitTimeMs; }

void RuntimeModulesWire() {
  static DebugRuntimeHooks hooks{};
  hooks.registerCallback = &DebugCallbackRegister;
  hooks.unregisterCallback = &DebugCallbackUnRegister;
  hooks.runErrorCallbacks = &DebugErrorCallbacksRun;
  hooks.surfaceImage = &DebugSurfaceImage;
  hooks.packColour = &DebugPackColour;
  hooks.runOnWindowThread = &DebugRunOnWindowThread;
  hooks.leaveFullscreen = &DebugLeaveFullscreen;
  hooks.leaveFullscreenQuietly = &DebugLeaveFullscreenQuietly;
  DebugInstallRuntimeHooks(&hooks);
}
