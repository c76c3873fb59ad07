// A game module that brings up the framework's application services in the
// real host the way the application start does (debug log, hardware,
// settings, saved data, GUI dispatcher, display, input manager) and draws
// green frames through EGL, as the game's loop would. What it sees goes to
// ram files of "name=value" lines; its reports and log lines to ram://log.txt.
//   full.txt    after the first frames (the user's flag starts full screen)
//   window.txt  after the full-screen toggle and the frames that carry it out
//   cross.txt   the "enterClient"/"leaveClient" messages of the frames after,
//               rewritten at each one
// Between the steps it waits for the test's ram://toggle.txt and ram://done.txt
// when [probe] wait = 1; otherwise it runs [probe] frames frames (default 90)
// after the toggle and ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"

namespace {

constexpr EGLint kEglNone = 0x3038, kEglSurfaceType = 0x3033, kEglWindowBit = 0x0004, kEglRenderableType = 0x3040,
                 kEglGles2Bit = 0x0004, kEglRedSize = 0x3024, kEglGreenSize = 0x3023, kEglBlueSize = 0x3022,
                 kEglClientVersion = 0x3098, kEglWidth = 0x3057, kEglHeight = 0x3056;
constexpr GLenum kGlColorBufferBit = 0x4000;
constexpr u64 kWaitForTestMs = 30000;

struct Gl {
  EGLDisplay display = nullptr;
  EGLConfig config = nullptr;
  EGLSurface surface = nullptr;
  EGLContext context = nullptr;
} g_gl;

void GlStart() {
  g_gl.display = eglGetDisplay(nullptr);
  EGLint major = 0, minor = 0;
  eglInitialize(g_gl.display, &major, &minor);
  const EGLint configAttribs[] = {kEglSurfaceType, kEglWindowBit, kEglRenderableType, kEglGles2Bit, kEglRedSize, 8,
                                  kEglGreenSize,   8,             kEglBlueSize,       8,            kEglNone};
  EGLint configs = 0;
  eglChooseConfig(g_gl.display, configAttribs, &g_gl.config, 1, &configs);
  g_gl.surface = eglCreateWindowSurface(g_gl.display, g_gl.config,
                                        reinterpret_cast<EGLNativeWindowType>(vktGLGetNativeWindow()), nullptr);
  const EGLint contextAttribs[] = {kEglClientVersion, 2, kEglNone};
  g_gl.context = eglCreateContext(g_gl.display, g_gl.config, nullptr, contextAttribs);
  eglMakeCurrent(g_gl.display, g_gl.surface, g_gl.surface, g_gl.context);
}

void GlStop() {
  eglMakeCurrent(g_gl.display, nullptr, nullptr, nullptr);
  eglDestroySurface(g_gl.display, g_gl.surface);
  eglDestroyContext(g_gl.display, g_gl.context);
  eglTerminate(g_gl.display);
}

void WriteFile(const char* path, const std::string& text) {
  if (vktFile* file = vktFileOpen(path, "wb")) {
    vktFileWrite(text.data(), 1, text.size(), file);
    vktFileClose(file);
  }
}

bool Exists(const char* path) {
  vktFile* file = vktFileOpen(path, "rb");
  if (!file) return false;
  vktFileClose(file);
  return true;
}

s32 Setting(const char* key, s32 fallback) {
  s32 value = fallback;
  if (vktConfigGetInt("probe", key, &value) != 0) value = fallback;
  return value;
}

// Names of the messages it was registered for, in arrival order.
struct Recorder : krIMessageListener {
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void*) override {
    if (type == krNIds::enterClient) seen += "enterClient;";
    if (type == krNIds::leaveClient) seen += "leaveClient;";
    if (type == krNIds::FullScreenToggle) seen += "FullScreenToggle;";
    return false;
  }
  std::string seen;
};

// One frame of the game loop: yield, input, the scene graph's root, a green present.
void Frame() {
  vktDeviceYield(0);
  krIInputManager::instanceGet()->update();
  krIDisplay::instanceGet()->update(16);
  glClearColor(0, 1, 0, 1);
  glClear(kGlColorBufferBit);
  eglSwapBuffers(g_gl.display, g_gl.surface);
}

std::string State() {
  krIDisplay* display = krIDisplay::instanceGet();
  EGLint width = 0, height = 0;
  eglQuerySurface(g_gl.display, g_gl.surface, kEglWidth, &width);
  eglQuerySurface(g_gl.display, g_gl.surface, kEglHeight, &height);
  char text[256];
  std::snprintf(text, sizeof text, "fullscreen=%d\nflag=%d\nscale=%.5f,%.5f\npos=%d,%d\nsurface=%dx%d\n",
                display->isFullScreen() ? 1 : 0,
                krCUserSavedData::instanceGet()->boolGet(krNText::FullScreen) ? 1 : 0, display->scaleXGet(),
                display->scaleYGet(), display->posGet().x, display->posGet().y, width, height);
  return text;
}

// Frames until the file appears (or, without waiting, a fixed count).
void FramesUntil(const char* file, bool wait, s32 frames, const Recorder* crossing) {
  const u64 until = vktTimerGetMs() + kWaitForTestMs;
  std::string written;
  for (s32 frame = 0; wait ? vktTimerGetMs() < until : frame < frames; ++frame) {
    if (wait && Exists(file)) return;
    Frame();
    if (crossing && crossing->seen != written) {
      written = crossing->seen;
      WriteFile("ram://cross.txt", "cross=" + written + "\n");
    }
    vktDeviceYield(10);
  }
}

}  // namespace

int main(int, char**) {
  const bool wait = Setting("wait", 0) != 0;
  GlStart();
  krIDebug::create();
  krIHardware::create();
  krCAppSettings::create();
  krCUserSavedData::create();
  krCGuiMessageDispatcher::create();
  krIDisplay::create();
  krIInputManager::create();
  Recorder toggles, crossing;
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::FullScreenToggle, &toggles);
  krIInputManager::instanceGet()->listenerRegister(krNIds::enterClient, &crossing);
  krIInputManager::instanceGet()->listenerRegister(krNIds::leaveClient, &crossing);

  for (int i = 0; i < 3; ++i) Frame();
  WriteFile("ram://full.txt", State());
  FramesUntil("ram://toggle.txt", wait, 0, nullptr);

  krIInputManager::instanceGet()->fullScreenToggle();
  for (int i = 0; i < 4; ++i) Frame();
  WriteFile("ram://window.txt", State() + "messages=" + toggles.seen + "\n");
  crossing.seen.clear();
  FramesUntil("ram://done.txt", wait, Setting("frames", 90), &crossing);

  krIInputManager::instanceGet()->listenerDeregister(krNIds::enterClient, &crossing);
  krIInputManager::instanceGet()->listenerDeregister(krNIds::leaveClient, &crossing);
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::FullScreenToggle, &toggles);
  krIInputManager::destroy();
  krIDisplay::destroy();
  krCGuiMessageDispatcher::destroy();
  krCUserSavedData::destroy();
  krCAppSettings::destroy();
  krIHardware::destroy();
  krIDebug::destroy();
  GlStop();
  return 0;
}
