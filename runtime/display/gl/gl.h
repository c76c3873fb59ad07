// The GL module: the EGL entries that do more than forward, the window GL
// draws into, the GL property query and the GL device callbacks.
#pragma once

#include "vkt/vkt_types.h"

namespace vkt::platform {
struct NativeWindow;
}

// Switchboard entries (module_hooks.h) and the API table's question.
s32 vktGLInit();
void vktGLTerminate();
bool vktGLIsAvailable();

// The window GL draws into as a handle for eglCreateWindowSurface (null when none).
void* vktGLGetWindowHandle();
// The GL module is on and the application's display is initialised.
bool vktGLIsActive();
// The GL window was resized (its size message, leaving fullscreen); the next
// eglSwapBuffers hands the frame to the window module instead of swapping.
void vktGLSetResized();
bool vktGLTakeResized();
// Runs GL callbacks 0 (suspend) and 1 (resume) for the calling thread's
// registrations at once: 1 without a runtime thread record or under the GLES
// 1.x back end, else 0.
s32 vktGLRaiseSuspendResume();

// Seams the window module defines (weak fallbacks here serve a build or a run
// without it: headless, a pbuffer of WinWidth x WinHeight stands for the window).
//
// The native window of the GL view, with its current size; false when there is
// no window module window (the GL module then uses its headless stand-in).
bool WindowGLNativeWindow(vkt::platform::NativeWindow* out);
// The GL view becomes the main window's shown child (true, at eglInitialize) or
// gives the client area back to the child shown before (false, at eglTerminate).
void WindowGLActivate(bool active);
// Called first by eglSwapBuffers: a pending fullscreen switch or a resize is
// carried out instead of this swap. -1: nothing to do, swap; otherwise the
// EGL result (0 or 1) to return without swapping and without yielding.
s32 WindowGLBeforeSwap();
