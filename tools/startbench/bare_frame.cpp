// startbench's baseline: a program that does nothing but open the EGL surface
// the host draws into headless (Mesa's surfaceless platform, a 1024 x 768
// RGBA pbuffer, an OpenGL ES 2.0 context) on the system libraries, clear it and
// present one frame the way the host presents a headless frame (flush, swap).
// It writes the time of that frame to $VKT_TRACE_FILE as the host does
// ("frame 1 <monotonic ns>") and ends. It links nothing but the C and C++
// libraries: what it costs is what any program with that surface costs.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr EGLint kWidth = 1024;
constexpr EGLint kHeight = 768;

template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

int Fail(const char* what) {
  std::fprintf(stderr, "startbench_bare: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  void* gles = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!egl || !gles) return Fail("no EGL or GLES library");
  decltype(&::eglGetProcAddress) getProcAddress;
  decltype(&::eglInitialize) initialize;
  decltype(&::eglChooseConfig) chooseConfig;
  decltype(&::eglCreatePbufferSurface) createPbufferSurface;
  decltype(&::eglCreateContext) createContext;
  decltype(&::eglMakeCurrent) makeCurrent;
  decltype(&::eglSwapBuffers) swapBuffers;
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
  decltype(&::glFlush) flush;
  if (!Find(egl, "eglGetProcAddress", &getProcAddress) || !Find(egl, "eglInitialize", &initialize) ||
      !Find(egl, "eglChooseConfig", &chooseConfig) || !Find(egl, "eglCreatePbufferSurface", &createPbufferSurface) ||
      !Find(egl, "eglCreateContext", &createContext) || !Find(egl, "eglMakeCurrent", &makeCurrent) ||
      !Find(egl, "eglSwapBuffers", &swapBuffers) || !Find(gles, "glClearColor", &clearColor) ||
      !Find(gles, "glClear", &clear) || !Find(gles, "glFlush", &flush))
    return Fail("an EGL or GLES entry is missing");
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return Fail("no eglGetPlatformDisplayEXT");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !initialize(display, nullptr, nullptr)) return Fail("no surfaceless display");
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (!chooseConfig(display, configAttribs, &config, 1, &found) || found < 1) return Fail("no RGBA pbuffer config");
  const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLSurface surface = createPbufferSurface(display, config, size);
  EGLContext context = createContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !makeCurrent(display, surface, surface, context))
    return Fail("no pbuffer or context");
  clearColor(0.0f, 0.0f, 0.0f, 1.0f);
  clear(GL_COLOR_BUFFER_BIT);
  flush();
  swapBuffers(display, surface);

  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* path = std::getenv("VKT_TRACE_FILE")) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "frame 1 %llu\n",
                               static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                                   static_cast<unsigned long long>(now.tv_nsec));
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, line, static_cast<size_t>(length)) != length) return Fail("cannot write the trace");
    close(fd);
  }
  // The process ends here, as the host's start would go on: the libraries are
  // not taken down, which the host does not do before its first frame either.
  _exit(0);
}
