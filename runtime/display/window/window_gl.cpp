// The GL window as the GL module sees it: the main window's GL child view, shown
// while an EGL display is initialised.
#include "core/thread/thread.h"
#include "display/gl/gl.h"
#include "display/window/main_window.h"
#include "display/window/window_ext.h"

namespace {
WindowView g_shownBeforeGL = vkt::platform::kNoView;
}

bool WindowGLNativeWindow(vkt::platform::NativeWindow* out) {
  if (!WindowMainExists()) return false;
  WindowView view = WindowGLView();
  return view != vkt::platform::kNoView && WindowGetNative(view, out);
}

void WindowGLActivate(bool active) {
  if (!WindowMainExists()) return;
  if (active) {
    WindowView gl = WindowGLView();
    if (gl != vkt::platform::kNoView) vktWindowSetActiveChild(gl, &g_shownBeforeGL);
  } else if (g_shownBeforeGL != vkt::platform::kNoView) {
    vktWindowSetActiveChild(g_shownBeforeGL, nullptr);
    g_shownBeforeGL = vkt::platform::kNoView;
  }
}

// The GL window's half of a fullscreen switch, on the applying thread: the
// main window itself takes the display mode (its GL and surface views follow
// its client size), and the application's GL layer hears of the lost context
// through GL callbacks 0 and 1. 0 on success, 1 when the window layer refused
// or the caller has no runtime thread record.
namespace {
bool g_wasMaximised = false;
}

s32 vktGLWindowSetFullscreen(const vktDisplayMode* mode) {
  if (vktThreadCurrentRecord() == nullptr) return 1;
  if (mode != nullptr) {
    if (!vktWindowIsFullscreenNow()) g_wasMaximised = WindowOSIsMaximised();
    vkt::platform::DisplayMode wanted{mode->width, mode->height, mode->bitsPerPixel, mode->refreshHz};
    s32 result = WindowOSSetFullscreen(&wanted);
    vktGLRaiseSuspendResume();
    return result;
  }
  vktGLRaiseSuspendResume();
  s32 result = WindowOSSetFullscreen(nullptr);
  if (!WindowFullscreenOnly() && g_wasMaximised) WindowOSMaximise();
  vktGLSetResized();
  if (WindowFullscreenOnly()) WindowPostMessage(WINDOW_MSG_MINIMISE, 0, 0);
  return result;
}
