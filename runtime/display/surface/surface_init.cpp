// Start-up of the display: the main window is opened before any module can
// draw, and the software surface's child view takes the client area.
#include "core/switchboard/module_hooks.h"
#include "display/window/main_window.h"

namespace {
WindowView g_surfaceView = vkt::platform::kNoView;
}

WindowView SurfaceView() { return g_surfaceView; }

s32 vktSurfaceInit() {
  if (!WindowMainExists()) {
    if (vktWindowOpenMain() != 0) return 1;
  }
  if (g_surfaceView == vkt::platform::kNoView) g_surfaceView = WindowChildCreate(false);
  if (g_surfaceView == vkt::platform::kNoView) return 1;
  vktWindowSetActiveChild(g_surfaceView, nullptr);
  return 0;
}
