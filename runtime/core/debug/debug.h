// The debug module: debug output, the error dialog, the debug print on the
// software surface, the debug settings and the brand name.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

// API entries. The assert show (always 0, nothing shown) and the trace calls (no trace
// channels exist) are served by the API table's shared stubs.
VKT_API void vktDebugOutputString(const char* text);
VKT_API s32 vktDebugErrorShow(s32 buttonSet, const char* text);  // 0 Continue, 1 Break, 2 Ignore All
VKT_API vktBool vktDebugIsDebuggerPresent(void);
VKT_API s32 vktDebugGetInt(s32 property);
VKT_API s32 vktDebugSetInt(s32 property, s32 value);
VKT_API void vktDebugPrint(s32 x, s32 y, const char* text, vktBool wrap);
VKT_API vktBool vktDebugTraceChannelSwitch(s32 channel, vktBool on);
// Device 7 of the callback registry; callback id 1 sees every error shown.
VKT_API s32 vktDebugRegister(s32 callbackId, vktCallbackFn function, void* userData);
VKT_API s32 vktDebugUnRegister(s32 callbackId, vktCallbackFn function);
VKT_API s32 vktDebugGetError(void);
VKT_API const char* vktDebugGetErrorString(void);

// Properties of vktDebugGetInt / vktDebugSetInt.
enum vktDebugProperty : s32 {
  VKT_DEBUG_FONT_SCALE = 4,
  VKT_DEBUG_CHAR_WIDTH = 5,
  VKT_DEBUG_LINE_HEIGHT = 6,
};

// The box of a crash (buttons as vktDebugErrorShow's set 2). The application
// that faulted runs none of its code for it: no Debug callback, and full screen
// is left without its GL layer hearing of it, since its state, or that of a
// driver it was inside, may have been broken in the middle of a change.
s32 DebugCrashShow(const char* text);

// Switchboard entries: state block 15; the init installs the error dialog as the
// destination of RuntimeErrorPrintf.
s32 DebugInit();
void vktDebugTerminate();

// Settings read once after the configuration files.
struct DebugSettings {
  s32 errorMode;  // 0 show errors, 1 errors are not shown, 2 an error ends the process
  s32 quitTimeMs;  // run-time limit from the application's start; negative = none
};
void DebugSettingsLoad();
DebugSettings& DebugSettingsCurrent();

// The brand name that replaces the kit's name in captions.
void BrandingLoad();
void BrandingReplaceName(const char* source, char* out, s32 size);

// A software image the debug print draws on (the surface module's image record).
struct DebugImage {
  s32 width, height, pitch;
  u32 pixelType;  // bit 0x40: 32-bit pixels, else 16-bit
  void* pixels;
};
void DebugPrintOnImage(const DebugImage& image, s32 x, s32 y, const char* text, bool wrap);

// Services of modules built on top of this one. Each is optional.
struct DebugRuntimeHooks {
  // The application surface; false while there is none.
  bool (*surfaceImage)(DebugImage* out);
  // The colour r, g, b packed in the surface's pixel type.
  u32 (*packColour)(u32 pixelType, u8 r, u8 g, u8 b);
  // The device-callback registry, device 7. runErrorCallbacks runs the calling
  // thread's callbacks of id 1 with the text; true when one ran, with the last result.
  s32 (*registerCallback)(s32 callbackId, vktCallbackFn function, void* userData);
  s32 (*unregisterCallback)(s32 callbackId, vktCallbackFn function);
  bool (*runErrorCallbacks)(const char* text, s32* lastResult);
  // Leaves full-screen mode before a dialog is shown.
  void (*leaveFullscreen)();
  // The same through the window alone: the application hears nothing of it.
  void (*leaveFullscreenQuietly)();
  // Runs the dialog on the thread that owns the windows and waits for its result
  // (when the application does not run on the loader's stack); unset, the dialog
  // runs on the calling thread.
  s32 (*runOnWindowThread)(s32 (*dialog)(void* argument), void* argument);
  // The kit's folder for its identity files; false when there is none.
  bool (*sdkFolder)(char* out, s32 size);
};
void DebugInstallRuntimeHooks(const DebugRuntimeHooks* hooks);  // null removes them
