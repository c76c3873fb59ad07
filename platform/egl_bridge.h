// What the runtime's EGL entries need beyond forwarding: the display for the
// window system in use, and the headless stand-ins. Without an X display EGL
// runs on Mesa's surfaceless platform, a window surface is a pbuffer of the
// window's size, and a request for window-capable configurations asks for
// pbuffer-capable ones instead. The types are EGL's, kept opaque here so that
// callers need no EGL header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace vkt::platform {

class GlLoader;

using EglInt = int32_t;
using EglDisplay = void*;
using EglConfig = void*;
using EglSurface = void*;

// The EGL entry points the bridge calls, taken from the loaded EGL library.
struct EglEntries {
  void* getDisplay = nullptr;          // eglGetDisplay
  void* getPlatformDisplay = nullptr;  // eglGetPlatformDisplay or its EXT form
  bool platformDisplayIsExt = false;   // the EXT form takes EGLint attributes
  void* createWindowSurface = nullptr;
  void* createPbufferSurface = nullptr;
  void* getError = nullptr;
  void* queryString = nullptr;
};

// Fills the entries; false with the missing names when a required one is absent.
bool EglEntriesBind(const GlLoader& loader, EglEntries* entries, std::string* missing);

// Which EGL platform serves a window: surfaceless for the headless backend
// (and for an SDL window that isn't on X11, where it fails clearly), X11 else.
bool EglUsesSurfaceless(const NativeWindow& window);

// The display for the window's system: the surfaceless platform headless, the
// window's X11 display otherwise. Null (EGL_NO_DISPLAY) on failure.
EglDisplay EglOpenDisplay(const EglEntries& entries, const NativeWindow& window);

// Copies an EGL_NONE-terminated attribute list (null means empty) for
// eglChooseConfig. Headless, the window bit of EGL_SURFACE_TYPE becomes the
// pbuffer bit, and a list without EGL_SURFACE_TYPE (whose default is the
// window bit) gets EGL_SURFACE_TYPE = EGL_PBUFFER_BIT.
std::vector<EglInt> EglConfigAttribsFor(const NativeWindow& window, const EglInt* attribs);

// The EGL_SURFACE_TYPE a config reports to the application. Headless, a
// pbuffer-capable config also reports the window bit, since its pbuffer stands
// for the window: code that picks from the full config list then starts as it
// would with a display.
EglInt EglSurfaceTypeFor(const NativeWindow& window, EglInt surfaceType);

// eglCreateWindowSurface for the window: on X11 the real thing; headless a
// pbuffer of the window's current size carrying over the attributes that a
// pbuffer accepts. Null (EGL_NO_SURFACE) on failure.
EglSurface EglCreateWindowSurfaceFor(const EglEntries& entries, EglDisplay display, EglConfig config,
                                     const NativeWindow& window, const EglInt* attribs);

}  // namespace vkt::platform
