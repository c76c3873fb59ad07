// The "vktWindow" extension and the fullscreen switch: a request is recorded
// here and applied by a thread with a runtime thread record, at once when GL
// is up, else at the application's next eglSwapBuffers.
#pragma once

#include "vkt/vkt_api_decl.h"

// The display-mode record the game module exchanges with the extension.
struct vktDisplayMode {
  s32 width;
  s32 height;
  s32 bitsPerPixel;
  s32 refreshHz;  // 0 in a request: any rate
  u32 reserved;
};
static_assert(sizeof(vktDisplayMode) == 20, "the display-mode record is exchanged as 20 bytes");

// Window callbacks of the extension.
enum WindowFullscreenCallbackId : s32 { WINDOW_CALLBACK_FULLSCREEN = 0, WINDOW_CALLBACK_WINDOWED = 1 };
// Window properties.
enum WindowPropertyId : s32 { WINDOW_PROPERTY_FULLSCREEN = 0, WINDOW_PROPERTY_CURSOR = 1 };

s32 vktWindowFullscreenRequest(const vktDisplayMode* mode, bool deactivateAfter);
void vktWindowFullscreenToggle();
s32 vktWindowFullscreenApply();
bool vktWindowFullscreenPending();
bool vktWindowIsFullscreenNow();
s32 vktWindowSetFullscreen(const vktDisplayMode* mode);
// Leaves full screen at once through the window alone, from any thread: no GL
// or window callback of the application runs, and a request still pending is
// dropped. For a box after which the application never draws again.
void vktWindowFullscreenLeaveQuietly();

// The GL window's half of a switch (window_gl.cpp): enters with the mode or leaves with null.
s32 vktGLWindowSetFullscreen(const vktDisplayMode* mode);

// Called by the main window at its creation (message thread): the stored mode
// from the window keys, and the start-up request of WinFullScreen.
void WindowFullscreenSetUp();

// Registers "vktWindow" with the built-in extensions.
void WindowFullscreenExtRegister();

// "vktSnapshot": an application writes the next presented frame as a PNG.
void WindowSnapshotExtRegister();
