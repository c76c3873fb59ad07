// Frame-loop cost of the host: the probe module clears and swaps 1000 frames
// at 1024x768 through the real host (API thunks, the yield inside every
// eglSwapBuffers), and this program runs the same loop on the bare EGL and
// GLES libraries. Both time only the loop. Prints frames per second of each
// and their ratio (host / bare; 1.0 means the host costs nothing).
//
//   glbench            headless: Mesa's surfaceless platform, a pbuffer
//   glbench --xvfb     a real X11 window on an Xvfb started for the run
//
// Each side runs several times, alternating, and its best run counts, so a
// busy machine disturbs the ratio less.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"
#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"
#include "tool_args.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 1000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 9;

// The libraries' own functions for the bare loop.
struct Calls {
  decltype(&::eglInitialize) initialize;
  decltype(&::eglChooseConfig) chooseConfig;
  decltype(&::eglCreateContext) createContext;
  decltype(&::eglCreateWindowSurface) createWindowSurface;
  decltype(&::eglCreatePbufferSurface) createPbufferSurface;
  decltype(&::eglMakeCurrent) makeCurrent;
  decltype(&::eglSwapBuffers) swapBuffers;
  decltype(&::eglDestroySurface) destroySurface;
  decltype(&::eglTerminate) terminate;
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
  decltype(&::glFlush) flush;
};

template <typename F>
void Find(const vkt::platform::GlLoader& loader, const char* name, F* out) {
  *out = reinterpret_cast<F>(loader.Find(name));
}

// The bare program: the same frames on the libraries, on a plain X11 window
// of the frame size (display given) or a pbuffer (headless). Seconds, or -1.
double BareRun(const std::string& x11Display) {
  vkt::platform::GlLoader loader;
  if (!loader.Load(vkt::platform::GlLoader::Request{})) return -1;
  Calls c{};
  Find(loader, "eglInitialize", &c.initialize);
  Find(loader, "eglChooseConfig", &c.chooseConfig);
  Find(loader, "eglCreateContext", &c.createContext);
  Find(loader, "eglCreateWindowSurface", &c.createWindowSurface);
  Find(loader, "eglCreatePbufferSurface", &c.createPbufferSurface);
  Find(loader, "eglMakeCurrent", &c.makeCurrent);
  Find(loader, "eglSwapBuffers", &c.swapBuffers);
  Find(loader, "eglDestroySurface", &c.destroySurface);
  Find(loader, "eglTerminate", &c.terminate);
  Find(loader, "glClearColor", &c.clearColor);
  Find(loader, "glClear", &c.clear);
  Find(loader, "glFlush", &c.flush);
  vkt::platform::EglEntries entries;
  if (!vkt::platform::EglEntriesBind(loader, &entries, nullptr)) return -1;

  Display* x = nullptr;
  Window window = 0;
  vkt::platform::NativeWindow native;
  if (!x11Display.empty()) {
    x = XOpenDisplay(x11Display.c_str());
    if (x == nullptr) return -1;
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    native.backend = vkt::platform::WindowBackend::Sdl;
    native.x11Display = x;
    native.x11Window = window;
  }
  native.width = kWidth;
  native.height = kHeight;
  EGLDisplay display = vkt::platform::EglOpenDisplay(entries, native);
  double seconds = -1;
  if (display != EGL_NO_DISPLAY && c.initialize(display, nullptr, nullptr)) {
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, x != nullptr ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                    EGL_BLUE_SIZE, 8, EGL_NONE};
    const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    c.chooseConfig(display, configAttribs, &config, 1, &count);
    EGLSurface surface = x != nullptr ? c.createWindowSurface(display, config, window, nullptr)
                                      : c.createPbufferSurface(display, config, size);
    EGLContext context = c.createContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (count > 0 && surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
        c.makeCurrent(display, surface, surface, context)) {
      // One frame outside the timing, as the probe does.
      c.clearColor(0, 1, 0, 1);
      c.clear(GL_COLOR_BUFFER_BIT);
      c.swapBuffers(display, surface);
      auto start = std::chrono::steady_clock::now();
      for (int frame = 0; frame < kFrames; ++frame) {
        c.clearColor(0, float(frame & 1), 0, 1);
        c.clear(GL_COLOR_BUFFER_BIT);
        // A pbuffer's swap sends nothing to be drawn; the host flushes each
        // frame it presents headless, and so does this loop.
        if (x == nullptr) c.flush();
        c.swapBuffers(display, surface);
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      c.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) c.destroySurface(display, surface);
    c.terminate(display);
  }
  if (x != nullptr) {
    XDestroyWindow(x, window);
    XCloseDisplay(x);
  }
  return seconds;
}

// The host running the probe's frame loop: seconds for the frames, or -1 with
// the reason printed; *yieldSeconds: as many plain yields.
double HostRun(const fs::path& bin, const std::string& x11Display, double* yieldSeconds) {
  vkt_test::TempFolder data{"glbench-data"};
  vkt_test::TempFolder work{"glbench-work"};
  fs::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(bin / "host_probe.q86", data.path / "probe.q86");
  data.Write("vkt.kcf", "[vkt]\nWinWidth = " + std::to_string(kWidth) + "\nWinHeight = " + std::to_string(kHeight) +
                            "\nWinTitle = glbench\n");
  data.Write("app.kcf", "[probe]\naction = frames\nframes = " + std::to_string(kFrames) + "\n");
  std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"};
  if (x11Display.empty()) {
    environment.insert(environment.end(), {"DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"});
  } else {
    environment.insert(environment.end(), {"DISPLAY=" + x11Display, "SDL_VIDEODRIVER=x11", "EGL_PLATFORM"});
  }
  vkt_test::ProgramResult r =
      vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
  std::string report = vkt_test::ReadWholeFile(work.path / "frames.txt");
  size_t at = report.find("\nnanoseconds=");
  if (r.timedOut || at == std::string::npos) {
    std::fprintf(stderr, "glbench: the host's run gave no time (status %d)\n%s%s", r.status, report.c_str(),
                 r.err.c_str());
    return -1;
  }
  size_t yieldAt = report.find("yieldnanoseconds=");
  *yieldSeconds = yieldAt != std::string::npos ? double(std::stoull(report.substr(yieldAt + 17))) * 1e-9 : 0;
  return double(std::stoull(report.substr(at + 13))) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: glbench [--xvfb]   (default headless)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  if (argc > 1 && std::strcmp(argv[1], "--xvfb") != 0) tool_args::Wrong(usage, "unknown argument", argv[1]);
  bool xvfb = argc > 1;
  std::unique_ptr<vkt_test::XvfbServer> server;
  std::string display;
  if (xvfb) {
    server = std::make_unique<vkt_test::XvfbServer>("1280x1024x24");
    if (!server->Ready()) {
      std::fprintf(stderr, "glbench: Xvfb did not start\n");
      return 1;
    }
    display = server->Display();
  } else {
    // The bare loop must run on the same platform as the host's.
    setenv("EGL_PLATFORM", "surfaceless", 1);
  }
  fs::path bin = vkt_test::OwnFolder();
  double bare = 1e30, host = 1e30, yields = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    double b = BareRun(display);
    double y = 0;
    double h = HostRun(bin, display, &y);
    yields = std::min(yields, y);
    if (b <= 0 || h <= 0) {
      std::fprintf(stderr, "glbench: EGL could not be brought up (bare %.3f s, host %.3f s)\n", b, h);
      return 1;
    }
    bare = std::min(bare, b);
    host = std::min(host, h);
  }
  std::printf("%d frames of clear+swap at %dx%d, %s, best of %d\n", kFrames, kWidth, kHeight,
              xvfb ? "X11 window under Xvfb" : "headless pbuffer", kRounds);
  std::printf("bare libraries: %8.1f fps (%.1f us/frame)\n", kFrames / bare, bare * 1e6 / kFrames);
  std::printf("host + probe:   %8.1f fps (%.1f us/frame)\n", kFrames / host, host * 1e6 / kFrames);
  std::printf("host yield(0) alone: %.3f us each\n", yields * 1e6 / kFrames);
  std::printf("ratio fps host/bare: %.3f (target >= 0.95)\n", bare / host);
  return 0;
}
