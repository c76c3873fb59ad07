// The GL window as the GL module sees it: the main window's GL child view, shown
// while an EGL display is initialised.
#include "display/window/main_window.h"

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
