// Sprite throughput of the engine renderer: every frame clears, draws N moving
// 32 x 32 alpha-blended sprites of one texture (all vertices in one stream
// set, one quad list per 100 sprites, so batching, merging and the flush are
// timed) and presents, through the real host with the renderer probe; beside
// it the same vertices, texture, blend state, surface size and frame count
// through a bare GLES loop on the system libraries (client arrays, one
// glDrawElements a frame). Headless (Mesa's surfaceless platform, a pbuffer).
// Both sides read one pixel back after every swap, so each frame is timed to
// the end of its rasterisation on both (GL may otherwise queue frames ahead).
// Prints both frame rates and their ratio (engine / bare).
//
//   spritebench [--gles 1|2] [--sprites N] [--frames F]
//
// Each side runs several times, alternating, and its best run counts.
#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"
#include "tests/support/run_program.h"
#include "tools/spritebench/spritebench_gles2.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;

struct Calls {
  decltype(&::eglInitialize) initialize;
  decltype(&::eglChooseConfig) chooseConfig;
  decltype(&::eglCreateContext) createContext;
  decltype(&::eglCreatePbufferSurface) createPbufferSurface;
  decltype(&::eglMakeCurrent) makeCurrent;
  decltype(&::eglSwapBuffers) swapBuffers;
  decltype(&::eglDestroySurface) destroySurface;
  decltype(&::eglDestroyContext) destroyContext;
  decltype(&::eglTerminate) terminate;
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
  decltype(&::glGenTextures) genTextures;
  decltype(&::glBindTexture) bindTexture;
  decltype(&::glTexImage2D) texImage2D;
  decltype(&::glTexParameteri) texParameteri;
  decltype(&::glEnable) enable;
  decltype(&::glDisable) disable;
  decltype(&::glBlendFunc) blendFunc;
  decltype(&::glEnableClientState) enableClientState;
  decltype(&::glVertexPointer) vertexPointer;
  decltype(&::glTexCoordPointer) texCoordPointer;
  decltype(&::glDrawElements) drawElements;
  decltype(&::glMatrixMode) matrixMode;
  decltype(&::glLoadIdentity) loadIdentity;
  decltype(&::glOrthof) orthof;
  decltype(&::glViewport) viewport;
  decltype(&::glColor4f) color4f;
  decltype(&::glReadPixels) readPixels;
};

template <typename F>
void Find(const vkt::platform::GlLoader& loader, const char* name, F* out) {
  *out = reinterpret_cast<F>(loader.Find(name));
}

// The sprites' positions in frame n, as the probe places them.
void Place(std::vector<GLshort>& positions, int count, int frame) {
  const int width = kWidth - 32, height = kHeight - 32;
  for (int i = 0; i < count; ++i) {
    const GLshort x = GLshort((i * 37 + frame * 3) % width), y = GLshort((i * 53 + frame * 2) % height);
    const GLshort quad[8] = {x, y, x, GLshort(y + 32), GLshort(x + 32), GLshort(y + 32), GLshort(x + 32), y};
    std::memcpy(&positions[size_t(i) * 8], quad, sizeof quad);
  }
}

// The bare loop: seconds for the frames, or -1.
double BareRun(int count, int frames) {
  vkt::platform::GlLoader loader;
  vkt::platform::GlLoader::Request request;
  request.glesVersion = 1;
  if (!loader.Load(request)) return -1;
  Calls c{};
#define FIND(field, name) Find(loader, #name, &c.field)
  FIND(initialize, eglInitialize); FIND(chooseConfig, eglChooseConfig); FIND(createContext, eglCreateContext);
  FIND(createPbufferSurface, eglCreatePbufferSurface); FIND(makeCurrent, eglMakeCurrent);
  FIND(swapBuffers, eglSwapBuffers); FIND(destroySurface, eglDestroySurface); FIND(destroyContext, eglDestroyContext);
  FIND(terminate, eglTerminate); FIND(clearColor, glClearColor); FIND(clear, glClear);
  FIND(genTextures, glGenTextures); FIND(bindTexture, glBindTexture); FIND(texImage2D, glTexImage2D);
  FIND(texParameteri, glTexParameteri); FIND(enable, glEnable); FIND(disable, glDisable); FIND(blendFunc, glBlendFunc);
  FIND(enableClientState, glEnableClientState); FIND(vertexPointer, glVertexPointer);
  FIND(texCoordPointer, glTexCoordPointer); FIND(drawElements, glDrawElements); FIND(matrixMode, glMatrixMode);
  FIND(loadIdentity, glLoadIdentity); FIND(orthof, glOrthof); FIND(viewport, glViewport); FIND(color4f, glColor4f);
  FIND(readPixels, glReadPixels);
#undef FIND
  vkt::platform::EglEntries entries;
  if (!vkt::platform::EglEntriesBind(loader, &entries, nullptr)) return -1;
  vkt::platform::NativeWindow native;
  native.width = kWidth;
  native.height = kHeight;
  EGLDisplay display = vkt::platform::EglOpenDisplay(entries, native);
  if (display == EGL_NO_DISPLAY || !c.initialize(display, nullptr, nullptr)) return -1;
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_DEPTH_SIZE, 16, EGL_NONE};
  const EGLint size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  c.chooseConfig(display, configAttribs, &config, 1, &found);
  double seconds = -1;
  EGLSurface surface = found > 0 ? c.createPbufferSurface(display, config, size) : EGL_NO_SURFACE;
  EGLContext context = found > 0 ? c.createContext(display, config, EGL_NO_CONTEXT, contextAttribs) : EGL_NO_CONTEXT;
  if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && c.makeCurrent(display, surface, surface, context)) {
    std::vector<GLubyte> texels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        GLubyte* t = &texels[size_t(y * 32 + x) * 4];
        t[0] = GLubyte(x * 8);
        t[1] = GLubyte(y * 8);
        t[2] = 128;
        t[3] = GLubyte((x + y) * 4);
      }
    GLuint texture = 0;
    c.genTextures(1, &texture);
    c.bindTexture(GL_TEXTURE_2D, texture);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    c.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    c.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    c.enable(GL_TEXTURE_2D);
    c.enable(GL_BLEND);
    c.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    c.disable(GL_DEPTH_TEST);
    c.disable(GL_DITHER);  // the engine turns dithering off at start-up
    c.color4f(1, 1, 1, 1);
    c.viewport(0, 0, kWidth, kHeight);
    c.matrixMode(GL_PROJECTION);
    c.loadIdentity();
    c.orthof(0, kWidth, kHeight, 0, 0, 12288);
    c.matrixMode(GL_MODELVIEW);
    c.loadIdentity();
    std::vector<GLshort> positions(size_t(count) * 8);
    std::vector<GLfloat> uvs(size_t(count) * 8);
    std::vector<GLushort> indices(size_t(count) * 6);
    const GLfloat corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int i = 0; i < count; ++i) {
      std::memcpy(&uvs[size_t(i) * 8], corners, sizeof corners);
      const GLushort b = GLushort(i * 4);
      const GLushort quad[6] = {b, GLushort(b + 1), GLushort(b + 3), GLushort(b + 3), GLushort(b + 1), GLushort(b + 2)};
      std::memcpy(&indices[size_t(i) * 6], quad, sizeof quad);
    }
    c.enableClientState(GL_VERTEX_ARRAY);
    c.enableClientState(GL_TEXTURE_COORD_ARRAY);
    c.vertexPointer(2, GL_SHORT, 0, positions.data());
    c.texCoordPointer(2, GL_FLOAT, 0, uvs.data());
    c.clearColor(0.5f, 0.5f, 1, 1);
    auto frame = [&](int n) {
      Place(positions, count, n);
      c.clear(GL_COLOR_BUFFER_BIT);
      c.drawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
      c.swapBuffers(display, surface);
      GLubyte pixel[4];
      c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    };
    frame(0);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= frames; ++n) frame(n);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) c.destroyContext(display, context);
  if (surface != EGL_NO_SURFACE) c.destroySurface(display, surface);
  c.terminate(display);
  return seconds;
}

// The host running the probe's sprite frames: seconds, or -1 with the reason printed.
double HostRun(const fs::path& bin, int gles, int count, int frames) {
  vkt_test::TempFolder data{"spritebench-data"};
  vkt_test::TempFolder work{"spritebench-work"};
  fs::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(bin / "renderer_probe.q86", data.path / "probe.q86");
  data.Write("vkt.kcf", "[vkt]\nWinWidth = " + std::to_string(kWidth) + "\nWinHeight = " + std::to_string(kHeight) +
                            "\nSysGlesVersion = " + std::to_string(gles) + "\nMemSize6 = 16777216\n");
  data.Write("app.kcf", "[probe]\naction = sprites\nsprites = " + std::to_string(count) +
                            "\nframes = " + std::to_string(frames) +
                            "\n[zr]\nDataCacheSize = 1048576\n[gl]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\n"
                            "EGL_BLUE_SIZE = 8\nEGL_ALPHA_SIZE = 8\n");
  vkt_test::ProgramResult r = vkt_test::RunProgram(
      {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
      {"SDL_AUDIODRIVER=dummy", "DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"}, 600);
  const std::string report = vkt_test::ReadWholeFile(work.path / "sprites.txt");
  const size_t at = report.find("nanoseconds=");
  if (r.timedOut || at == std::string::npos) {
    std::fprintf(stderr, "spritebench: the host's run gave no time (status %d)\n%s%s", r.status, report.c_str(),
                 r.err.c_str());
    return -1;
  }
  return double(std::stoull(report.substr(at + 12))) * 1e-9;
}

fs::path BinFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  int gles = 1, count = 2000, frames = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--gles")) gles = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--sprites")) count = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
  }
  if ((gles != 1 && gles != 2) || count < 1 || count > 16000 || frames < 1) {
    std::fprintf(stderr, "usage: spritebench [--gles 1|2] [--sprites 1-16000] [--frames F]\n");
    return 2;
  }
  setenv("EGL_PLATFORM", "surfaceless", 1);
  const fs::path bin = BinFolder();
  double bare = 1e30, host = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double b = gles == 2 ? spritebench::BareRunGles2(count, frames, kWidth, kHeight, &Place) : BareRun(count, frames);
    const double h = HostRun(bin, gles, count, frames);
    if (b <= 0 || h <= 0) {
      std::fprintf(stderr, "spritebench: a run failed (bare %.3f s, engine %.3f s)\n", b, h);
      return 1;
    }
    bare = std::min(bare, b);
    host = std::min(host, h);
  }
  std::printf("%d frames of %d alpha-blended 32x32 sprites at %dx%d, GLES %s, headless pbuffer, best of %d\n", frames,
              count, kWidth, kHeight, gles == 2 ? "2.0" : "1.1", kRounds);
  std::printf("bare GLES loop:  %8.1f fps (%.1f us/frame)\n", frames / bare, bare * 1e6 / frames);
  std::printf("engine renderer: %8.1f fps (%.1f us/frame)\n", frames / host, host * 1e6 / frames);
  std::printf("ratio fps engine/bare: %.3f (target >= 0.8)\n", bare / host);
  return 0;
}
