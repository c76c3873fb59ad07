// EGL on X11 windows or on Mesa's surfaceless platform.
#include "platform/egl_bridge.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/gl_loader.h"

namespace vkt::platform {
namespace {

using GetDisplayFn = EGLDisplay (*)(EGLNativeDisplayType);
using GetPlatformDisplayFn = EGLDisplay (*)(EGLenum, void*, const EGLAttrib*);
using GetPlatformDisplayExtFn = EGLDisplay (*)(EGLenum, void*, const EGLint*);
using CreateWindowSurfaceFn = EGLSurface (*)(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*);
using CreatePbufferSurfaceFn = EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*);

}  // namespace

// Looks up the entry points and resets the struct first, so nothing from an earlier bind survives.
// getError and queryString may stay null without failing the bind; the four names checked below
// are required.
bool EglEntriesBind(const GlLoader& loader, EglEntries* entries, std::string* missing) {
  *entries = EglEntries{};
  entries->getDisplay = loader.Find("eglGetDisplay");
  entries->getPlatformDisplay = loader.Find("eglGetPlatformDisplay");
  if (entries->getPlatformDisplay == nullptr) {
    entries->getPlatformDisplay = loader.FindExtension("eglGetPlatformDisplayEXT");
    // Set only when the core name was absent and the EXT one was found. EglOpenDisplay picks the
    // function type by this flag, so it must always describe the pointer stored beside it.
    entries->platformDisplayIsExt = entries->getPlatformDisplay != nullptr;
  }
  entries->createWindowSurface = loader.Find("eglCreateWindowSurface");
  entries->createPbufferSurface = loader.Find("eglCreatePbufferSurface");
  entries->getError = loader.Find("eglGetError");
  entries->queryString = loader.Find("eglQueryString");
  std::string absent;
  // Collects every absent name instead of stopping at the first, giving for example
  // "eglGetDisplay, eglCreatePbufferSurface".
  auto need = [&absent](void* entry, const char* name) {
    if (entry == nullptr) absent += absent.empty() ? name : std::string(", ") + name;
  };
  need(entries->getDisplay, "eglGetDisplay");
  need(entries->getPlatformDisplay, "eglGetPlatformDisplay");
  need(entries->createWindowSurface, "eglCreateWindowSurface");
  need(entries->createPbufferSurface, "eglCreatePbufferSurface");
  // Also written on success, when it becomes the empty string.
  if (missing != nullptr) *missing = absent;
  return absent.empty();
}

// The other functions here all branch on this test, so display, configurations and surfaces agree
// on the platform. They must be given the same kind of window throughout.
bool EglUsesSurfaceless(const NativeWindow& window) {
  return window.backend == WindowBackend::Headless || window.x11Display == nullptr;
}

EglDisplay EglOpenDisplay(const EglEntries& entries, const NativeWindow& window) {
  if (entries.getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
  EGLenum platform = EGL_PLATFORM_SURFACELESS_MESA;
  void* native = EGL_DEFAULT_DISPLAY;
  if (!EglUsesSurfaceless(window)) {
    platform = EGL_PLATFORM_X11_KHR;
    native = window.x11Display;
  } else if (window.backend == WindowBackend::Sdl) {
    return EGL_NO_DISPLAY;  // an SDL window on another system: no EGL window here
  }
  // The two forms differ in the element type of the attribute list, EGLAttrib being pointer-sized
  // and EGLint 32 bits. No attributes are passed, but the call must still go through the matching
  // type.
  if (entries.platformDisplayIsExt)
    return reinterpret_cast<GetPlatformDisplayExtFn>(entries.getPlatformDisplay)(platform, native, nullptr);
  return reinterpret_cast<GetPlatformDisplayFn>(entries.getPlatformDisplay)(platform, native, nullptr);
}

std::vector<EglInt> EglConfigAttribsFor(const NativeWindow& window, const EglInt* attribs) {
  std::vector<EglInt> out;
  bool headless = EglUsesSurfaceless(window);
  bool hasSurfaceType = false;
  // The list is made of name and value pairs, so the end marker is looked for only at name
  // positions.
  for (const EglInt* a = attribs; a != nullptr && a[0] != EGL_NONE; a += 2) {
    EglInt value = a[1];
    if (a[0] == EGL_SURFACE_TYPE) {
      hasSurfaceType = true;
      // EGL_DONT_CARE is -1 and has every bit set, so without its own test it would pass for a
      // window request and be altered. Other bits are kept: window and pixmap (4 | 2 = 6) becomes
      // pixmap and pbuffer (2 | 1 = 3).
      if (headless && value != EGL_DONT_CARE && (value & EGL_WINDOW_BIT))
        value = (value & ~EGL_WINDOW_BIT) | EGL_PBUFFER_BIT;
    }
    out.push_back(a[0]);
    out.push_back(value);
  }
  if (headless && !hasSurfaceType) {
    out.push_back(EGL_SURFACE_TYPE);
    out.push_back(EGL_PBUFFER_BIT);
  }
  out.push_back(EGL_NONE);
  return out;
}

EglInt EglSurfaceTypeFor(const NativeWindow& window, EglInt surfaceType) {
  // Only adds a bit: headless, a pbuffer-only config (1) reports 5, while a pixmap-only one (2) is
  // unchanged.
  if (EglUsesSurfaceless(window) && (surfaceType & EGL_PBUFFER_BIT)) surfaceType |= EGL_WINDOW_BIT;
  return surfaceType;
}

EglSurface EglCreateWindowSurfaceFor(const EglEntries& entries, EglDisplay display, EglConfig config,
                                     const NativeWindow& window, const EglInt* attribs) {
  if (!EglUsesSurfaceless(window)) {
    // No EGL call is made in this case, so eglGetError has no new error to explain the failure.
    if (entries.createWindowSurface == nullptr || window.x11Window == 0) return EGL_NO_SURFACE;
    return reinterpret_cast<CreateWindowSurfaceFn>(entries.createWindowSurface)(
        display, config, EGLNativeWindowType(window.x11Window), attribs);
  }
  if (entries.createPbufferSurface == nullptr || window.width <= 0 || window.height <= 0)
    return EGL_NO_SURFACE;
  // The size is taken once, at creation. A pbuffer keeps its size, so a later resize of the window
  // does not reach this surface.
  std::vector<EGLint> pbuffer = {EGL_WIDTH, window.width, EGL_HEIGHT, window.height};
  for (const EglInt* a = attribs; a != nullptr && a[0] != EGL_NONE; a += 2) {
    // Only what describes the pixels carries over; the render-buffer choice
    // and the size belong to the window.
    switch (a[0]) {
      case EGL_GL_COLORSPACE:
      case EGL_VG_ALPHA_FORMAT:
      case EGL_VG_COLORSPACE:
        pbuffer.push_back(a[0]);
        pbuffer.push_back(a[1]);
        break;
      default:
        break;
    }
  }
  // The list is complete only with this terminator, so further attributes must be added before it.
  pbuffer.push_back(EGL_NONE);
  return reinterpret_cast<CreatePbufferSurfaceFn>(entries.createPbufferSurface)(display, config,
                                                                                 pbuffer.data());
}

}  // namespace vkt::platform
