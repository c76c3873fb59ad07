// Frame-loop cost of the host's EGL and GL entries: 1000 frames of clear and
// swap at 1024x768 through the host's functions, and the same loop calling the
// libraries' own functions directly. Prints both times and their ratio.
// Run headless with EGL_PLATFORM=surfaceless.
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>

#include "core/config/config.h"
#include "core/switchboard/switchboard.h"
#include "display/gl/gl.h"
#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"
#include "vkt/vkt_api.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
const EGLint kConfigAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
const EGLint kPbufferConfigAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
const EGLint kContextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

// The EGL and GL calls of one frame loop, from wherever they come.
struct Calls {
  decltype(&::eglInitialize) initialize;
  decltype(&::eglChooseConfig) chooseConfig;
  decltype(&::eglCreateContext) createContext;
  decltype(&::eglMakeCurrent) makeCurrent;
  decltype(&::eglSwapBuffers) swapBuffers;
  decltype(&::eglTerminate) terminate;
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
};

template <typename F>
void Find(const vkt::platform::GlLoader& loader, const char* name, F* out) {
  *out = reinterpret_cast<F>(loader.Find(name));
}

double Loop(const Calls& calls, EGLDisplay display, EGLSurface surface, EGLConfig config) {
  EGLContext context = calls.createContext(display, config, EGL_NO_CONTEXT, kContextAttribs);
  calls.makeCurrent(display, surface, surface, context);
  auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    calls.clearColor(0, float(frame & 1), 0, 1);
    calls.clear(GL_COLOR_BUFFER_BIT);
    calls.swapBuffers(display, surface);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  calls.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  calls.terminate(display);
  return seconds;
}

double Bare() {
  vkt::platform::GlLoader loader;
  vkt::platform::GlLoader::Request request;
  if (!loader.Load(request)) return -1;
  vkt::platform::EglEntries entries;
  if (!vkt::platform::EglEntriesBind(loader, &entries, nullptr)) return -1;
  Calls calls{};
  Find(loader, "eglInitialize", &calls.initialize);
  Find(loader, "eglChooseConfig", &calls.chooseConfig);
  Find(loader, "eglCreateContext", &calls.createContext);
  Find(loader, "eglMakeCurrent", &calls.makeCurrent);
  Find(loader, "eglSwapBuffers", &calls.swapBuffers);
  Find(loader, "eglTerminate", &calls.terminate);
  Find(loader, "glClearColor", &calls.clearColor);
  Find(loader, "glClear", &calls.clear);
  vkt::platform::NativeWindow headless;
  EGLDisplay display = vkt::platform::EglOpenDisplay(entries, headless);
  calls.initialize(display, nullptr, nullptr);
  EGLConfig config = nullptr;
  EGLint count = 0;
  calls.chooseConfig(display, kPbufferConfigAttribs, &config, 1, &count);
  const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
  auto createPbuffer = reinterpret_cast<decltype(&::eglCreatePbufferSurface)>(entries.createPbufferSurface);
  EGLSurface surface = createPbuffer(display, config, size);
  return Loop(calls, display, surface, config);
}

double Host() {
  ConfigSetString("vkt", "WinWidth", "1024");
  ConfigSetString("vkt", "WinHeight", "768");
  SubsystemMarkOn(SUBSYS_GL);
  vktGLInit();
  Calls calls{&::eglInitialize, &::eglChooseConfig, &::eglCreateContext, &::eglMakeCurrent,
              &::eglSwapBuffers, &::eglTerminate, &::glClearColor, &::glClear};
  EGLDisplay display = ::eglGetDisplay(EGL_DEFAULT_DISPLAY);
  calls.initialize(display, nullptr, nullptr);
  EGLConfig config = nullptr;
  EGLint count = 0;
  calls.chooseConfig(display, kConfigAttribs, &config, 1, &count);
  EGLSurface surface = ::eglCreateWindowSurface(
      display, config, reinterpret_cast<EGLNativeWindowType>(vktGLGetNativeWindow()), nullptr);
  double seconds = Loop(calls, display, surface, config);
  vktGLTerminate();
  return seconds;
}

}  // namespace

int main() {
  double bare = Bare();
  double host = Host();
  if (bare <= 0 || host <= 0) {
    std::fprintf(stderr, "glbench: EGL could not be brought up (bare %.3f, host %.3f)\n", bare, host);
    return 1;
  }
  std::printf("%d frames of clear+swap at %dx%d\n", kFrames, kWidth, kHeight);
  std::printf("bare libraries: %.3f s (%.1f us/frame)\n", bare, bare * 1e6 / kFrames);
  std::printf("host entries:   %.3f s (%.1f us/frame)\n", host, host * 1e6 / kFrames);
  std::printf("ratio host/bare: %.3f\n", host / bare);
  return 0;
}
