// The GL module: its state, start and stop, the GL property query, the window
// GL draws into and the EGL entries that do more than forward to the library.
#include "display/gl/gl.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/thunk_hook.h"
#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device_hooks.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "display/gl/gl_binding.h"
#include "display/gl/gl_forward.h"
#include "display/window/main_window.h"
#include "platform/egl_bridge.h"
#include "platform/library.h"
#include "platform/window.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;
using vkt::gl::kBackendGles2;

namespace {

constexpr s32 kStateBlockGL = 10;
constexpr s32 kGLCallbackSuspend = 0;
constexpr s32 kGLCallbackResume = 1;
constexpr s32 kDefaultWidth = 320;
constexpr s32 kDefaultHeight = 480;
constexpr EGLint kEglSurfaceType = 0x3033;

struct GLState {
  EGLDisplay display;
  EGLContext context;
  u8 contextMayBeLost;
  u8 suspendWithApp;
  u8 displayInitialised;
  u8 haveWindow;
  u8 entriesBound;
  plat::NativeWindow window;   // the GL view as EGL sees it
  plat::EglEntries entries;    // the EGL calls the window stand-ins need
};
GLState g_state;
// Set by the window's message thread, taken by the thread that swaps.
std::atomic<bool> g_resized{false};

// The objects the GL implementation loaded for its first display: kept loaded
// until the module ends, so that making EGL again after a context loss (a
// display terminated and initialised again) does not load, relocate and
// initialise its driver a second time.
std::vector<void*> g_heldLibraries;
bool g_librariesHeld = false;

bool ModuleOn() { return SubsystemIsOn(SUBSYS_GL); }

void RecordUnavailable() {
  ErrorSetDetailText("not available");
  ErrorSet(VKT_MODULE_GL, VKT_GL_ERR_UNAVAIL, 1);
}

// The GL view now, from the window module or, without it, the headless stand-in
// of the configured window size.
plat::NativeWindow CurrentWindow() {
  plat::NativeWindow window;
  if (WindowGLNativeWindow(&window)) return window;
  window = plat::NativeWindow{};
  window.backend = plat::WindowBackend::Headless;
  window.width = ConfigGetRuntimeIntDefault("WinWidth", kDefaultWidth);
  window.height = ConfigGetRuntimeIntDefault("WinHeight", kDefaultHeight);
  if (window.width <= 0) window.width = kDefaultWidth;
  if (window.height <= 0) window.height = kDefaultHeight;
  return window;
}

// The handle the application passes back to eglCreateWindowSurface: the X11
// window when there is one, else a token of this module that no library reads.
void* WindowHandle() {
  if (!g_state.haveWindow) return nullptr;
  if (g_state.window.x11Window != 0) return reinterpret_cast<void*>(g_state.window.x11Window);
  return &g_state.window;
}

bool EnsureWindow() {
  if (g_state.haveWindow) return true;
  g_state.window = CurrentWindow();
  g_state.haveWindow = 1;
  return true;
}

bool EnsureEntries() {
  if (g_state.entriesBound) return true;
  g_state.entriesBound = plat::EglEntriesBind(vkt::gl::Loader(), &g_state.entries, nullptr) ? 1 : 0;
  return g_state.entriesBound != 0;
}

bool IsOurWindow(EGLNativeWindowType window) {
  return g_state.haveWindow && window != 0 && reinterpret_cast<void*>(window) == WindowHandle();
}

}  // namespace

// ---- Seams the window module replaces ----

__attribute__((weak)) bool WindowGLNativeWindow(plat::NativeWindow* /*out*/) { return false; }
__attribute__((weak)) void WindowGLActivate(bool /*active*/) {}
__attribute__((weak)) s32 WindowGLBeforeSwap() { return -1; }

// ---- Module start and stop ----

s32 vktGLInit() {
  vktStateBlockInit(kStateBlockGL, &g_state, sizeof g_state);
  g_state.contextMayBeLost = 1;
  g_state.suspendWithApp = ConfigGetRuntimeBoolDefault("SysGlesSuspendWithApp", 0);
  return 0;
}

void vktGLTerminate() {
  vkt::gl::BindResetAttempts();
  if (g_state.display != nullptr) {
    ErrorSuppressScope quiet;
    EGLDisplay display = g_state.display;
    if (g_state.context != nullptr) eglDestroyContext(display, g_state.context);
    eglTerminate(display);
  }
  plat::LibrariesRelease(&g_heldLibraries);
  g_librariesHeld = false;
  vktStateBlockClear(kStateBlockGL, &g_state, sizeof g_state);
  g_resized.store(false);
}

bool vktGLIsAvailable() {
  // The versions of properties 0 and 1 are non-zero exactly while the module is on.
  return ModuleOn();
}

bool GLSuspendWithApp() { return ModuleOn() && g_state.suspendWithApp != 0; }

void* vktGLGetWindowHandle() { return WindowHandle(); }
bool vktGLIsActive() { return ModuleOn() && g_state.displayInitialised != 0; }
void vktGLSetResized() { g_resized.store(true); }
bool vktGLTakeResized() { return g_resized.exchange(false); }

s32 vktGLRaiseSuspendResume() {
  if (ThreadRecordGet() == nullptr || vkt::gl::BackendCurrent() != kBackendGles2) return 1;
  if (g_state.displayInitialised) {
    for (s32 id : {kGLCallbackSuspend, kGLCallbackResume}) {
      CallbackEvent event;
      CallbackEventInit(&event, VKT_MODULE_GL, id);
      s32 last = 0;
      CallbackRun(&event, &last);
    }
  }
  return 0;
}

// ---- Runtime API ----

s32 vktGLGetInt(s32 property) {
  bool on = ModuleOn();
  switch (property) {
    case 0:
      if (!on) return 0;
      // The version the application asked for through SysGlesVersion, not the
      // library's own answer (a 2.0 context may well report 3.2).
      return vkt::gl::BackendCurrent() == kBackendGles2 ? 0x200 : 0x101;
    case 1:
      return on ? 0x104 : 0;
    case 2:
      if (on) return g_state.contextMayBeLost;
      break;
    default:
      break;
  }
  ErrorReport(VKT_MODULE_GL, VKT_GL_ERR_PARAM, 1, "Invalid GL property %d", property);
  return -1;
}

void* vktGLGetNativeWindow() {
  if (!ModuleOn()) {
    RecordUnavailable();
    return nullptr;
  }
  if (!g_state.haveWindow) {
    ErrorSuppressScope quiet;
    eglGetDisplay(nullptr);
  }
  return WindowHandle();
}

// ---- EGL entries with extra work ----

EGLDisplay eglGetDisplay(EGLNativeDisplayType displayId) {
  // A later run of the runtime modules binds again.
  vkt::gl::BindIfNotAttempted();
  if (!EnsureWindow()) return nullptr;
  if (displayId != nullptr) return nullptr;
  if (!EnsureEntries()) return nullptr;
  g_state.window = CurrentWindow();
  g_state.display = plat::EglOpenDisplay(g_state.entries, g_state.window);
  return g_state.display;
}

EGLBoolean eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  g_state.displayInitialised = 1;
  WindowGLActivate(true);
  std::vector<std::string> loadedBefore;
  if (!g_librariesHeld) loadedBefore = plat::LibrariesLoaded();
  EGLBoolean ok = vktGLForward_eglInitialize(dpy, major, minor);
  if (ok && !g_librariesHeld) {
    g_heldLibraries = plat::LibrariesHold(loadedBefore);
    g_librariesHeld = true;
  }
  return ok;
}

EGLBoolean eglTerminate(EGLDisplay dpy) {
  g_state.displayInitialised = 0;
  g_state.display = nullptr;
  EGLBoolean result = vktGLForward_eglTerminate(dpy);
  WindowGLActivate(false);
  return result;
}

EGLContext eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext shareContext, const EGLint* attribList) {
  EGLContext context = vktGLForward_eglCreateContext(dpy, config, shareContext, attribList);
  g_state.context = context;
  return context;
}

EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx) {
  if (ctx == g_state.context) g_state.context = nullptr;
  return vktGLForward_eglDestroyContext(dpy, ctx);
}

EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint* attribList, EGLConfig* configs, EGLint configSize,
                           EGLint* numConfig) {
  // Without a window system the window bit asks for pbuffers, which stand in
  // for the window's surface.
  plat::NativeWindow window = g_state.haveWindow ? g_state.window : CurrentWindow();
  std::vector<plat::EglInt> attribs = plat::EglConfigAttribsFor(window, attribList);
  return vktGLForward_eglChooseConfig(dpy, attribs.data(), configs, configSize, numConfig);
}

EGLBoolean eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value) {
  EGLBoolean ok = vktGLForward_eglGetConfigAttrib(dpy, config, attribute, value);
  if (ok && value != nullptr && attribute == kEglSurfaceType) {
    plat::NativeWindow window = g_state.haveWindow ? g_state.window : CurrentWindow();
    *value = plat::EglSurfaceTypeFor(window, *value);
  }
  return ok;
}

EGLSurface eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType window,
                                  const EGLint* attribList) {
  if (!IsOurWindow(window) || !EnsureEntries())
    return vktGLForward_eglCreateWindowSurface(dpy, config, window, attribList);
  g_state.window = CurrentWindow();
  return plat::EglCreateWindowSurfaceFor(g_state.entries, dpy, config, g_state.window, attribList);
}

namespace {

// The surface about to be presented, read back into the input script's PNGs.
void ScreenshotWrite(EGLDisplay dpy, EGLSurface surface, const std::vector<std::string>& paths) {
  constexpr EGLint kEglHeight = 0x3056, kEglWidth = 0x3057;
  constexpr GLenum kGlRgba = 0x1908, kGlUnsignedByte = 0x1401;
  EGLint width = 0, height = 0;
  vktGLForward_eglQuerySurface(dpy, surface, kEglWidth, &width);
  vktGLForward_eglQuerySurface(dpy, surface, kEglHeight, &height);
  if (width <= 0 || height <= 0) return;
  const size_t pitch = size_t(width) * 4;
  std::vector<u8> bottomUp(pitch * size_t(height)), rows(bottomUp.size());
  vktGLForward_glReadPixels(0, 0, width, height, kGlRgba, kGlUnsignedByte, bottomUp.data());
  for (EGLint y = 0; y < height; ++y)
    std::memcpy(&rows[size_t(y) * pitch], &bottomUp[size_t(height - 1 - y) * pitch], pitch);
  WindowScreenshotWrite(paths, width, height, rows.data());
}

}  // namespace

EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) {
  s32 intercepted = WindowGLBeforeSwap();
  if (intercepted >= 0) return intercepted != 0 ? 1 : 0;
  // The back buffer is read before the swap: after it its contents are undefined.
  std::vector<std::string> screenshots = WindowScreenshotsDue();
  if (!screenshots.empty()) ScreenshotWrite(dpy, surface, screenshots);
  vktDeviceYield(0);
  // A headless view is a pbuffer, whose swap does nothing: without a flush the
  // frames pile up in the renderer, unrasterised, until something waits on them.
  if (g_state.window.backend == plat::WindowBackend::Headless) vktGLForward_glFlush();
  if (vktGLForward_eglSwapBuffers(dpy, surface) == 0) return 0;
  WindowFramePresented();
  return 1;
}

EGLProcAddress eglGetProcAddress(const char* procName) {
  EGLProcAddress function = vktGLForward_eglGetProcAddress(procName);
  if (function == nullptr) return nullptr;
  if (!vktStackSwitchIsEnabled()) return function;
  // The application's own stack is small; the thunk moves the call onto the
  // loader's stack like every other entry.
  void* thunk = vktStackSwitchThunkCreate(reinterpret_cast<void*>(function), 0);
  return thunk != nullptr ? reinterpret_cast<EGLProcAddress>(thunk) : function;
}
