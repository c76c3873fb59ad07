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
// With --particles the host side is 20 particle emitters of 100 turning,
// fading sprite particles each (the animation probe's bench), against a bare
// GLES 1.1 loop doing the same particle arithmetic and drawing the same quads.
//
// With --framework the host side is the framework instead: N sprite entities
// with one brush cut from a texture page, moved every frame and drawn through
// the application's frame (scene graph, batching renderer, screen fade and
// input) by the sprite probe, against the same bare loop.
//
//   spritebench [--framework | --particles] [--gles 1|2] [--sprites N] [--frames F]
//
// Each side runs several times, alternating, and its best run counts.
#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/egl_bridge.h"
#include "platform/gl_loader.h"
#include "tests/engine_image/image_file_writers.h"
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
  decltype(&::glColorPointer) colorPointer;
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

// The bare side of --particles: the emitters' arithmetic of the particle
// probe's file (particles/bench.txt below) done in plain loops: 100 a second
// from a pool of 100 per emitter, a 1,000 ms life, a spread velocity and
// start angle, a turn of 90 degrees a second, white fading to transparent
// black over the life; 32 x 32 quads turned about their centres.
const char* const kParticleFile =
    "imageFileName = pics/particle.png;\nmaxParticles = 100;\nparticleLifeMs = 1000;\nemitSpeed = 100;\n"
    "emitterLifeMs = 0;\nprerun = 1000;\nvelocityXY = 0, -60 rndRangeXY = 40, 20;\nangle = 0 rndRange = 180;\n"
    "angleDelta = 90;\ncolourGraph = ffffffff, 00000000, 1000;\n";

class BareParticles {
 public:
  explicit BareParticles(int emitters) : mEmitters(size_t(emitters)), mParticles(size_t(emitters) * 100) {
    for (int i = 0; i < emitters; ++i)
      mEmitters[size_t(i)] = {float((i % 5) * kWidth / 5 + kWidth / 10), float((i / 5) * kHeight / 4 + kHeight / 8 + 40), 0};
    for (int t = 0; t < 1000; t += 32) Update(32);  // the prerun
  }
  void Update(int ms) {
    const float dt = float(ms) / 1000.0f;
    for (Particle& p : mParticles) {
      if (!p.alive) continue;
      p.age += ms;
      if (p.age >= 1000) {
        p.alive = false;
        continue;
      }
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      p.angle += 1.5707964f * dt;
    }
    for (size_t e = 0; e < mEmitters.size(); ++e) {
      Emitter& emitter = mEmitters[e];
      emitter.owed += 100.0f * dt;
      int n = int(emitter.owed);
      emitter.owed -= float(n);
      for (size_t k = e * 100; k < e * 100 + 100 && n > 0; ++k) {
        Particle& p = mParticles[k];
        if (p.alive) continue;
        p = {emitter.x, emitter.y, Spread(40), -60 + Spread(20), Spread(3.1415927f), 0, true};
        --n;
      }
    }
  }
  // Corners, colours; the number of quads.
  int Fill(std::vector<GLfloat>& positions, std::vector<GLubyte>& colours) const {
    int quads = 0;
    for (const Particle& p : mParticles) {
      if (!p.alive) continue;
      const float c = std::cos(p.angle) * 16, s = std::sin(p.angle) * 16;
      const float corners[8] = {p.x - c + s, p.y - s - c, p.x - c - s, p.y - s + c,
                                p.x + c - s, p.y + s + c, p.x + c + s, p.y + s - c};
      std::memcpy(&positions[size_t(quads) * 8], corners, sizeof corners);
      const GLubyte v = GLubyte(255 - p.age * 255 / 1000);
      for (int k = 0; k < 4; ++k) std::memset(&colours[size_t(quads) * 16 + size_t(k) * 4], v, 4);
      ++quads;
    }
    return quads;
  }
  size_t Capacity() const { return mParticles.size(); }

 private:
  struct Emitter {
    float x, y, owed;
  };
  struct Particle {
    float x, y, vx, vy, angle;
    int age;
    bool alive;
  };
  float Spread(float range) {
    mSeed = mSeed * 1103515245u + 12345u;
    return (float((mSeed >> 8) & 2047) / 1024.0f - 1.0f) * range;
  }
  std::vector<Emitter> mEmitters;
  std::vector<Particle> mParticles;
  unsigned mSeed = 1;
};

// The bare loop: seconds for the frames, or -1. With emitters > 0 it draws
// their particles instead of count sprites.
double BareRun(int count, int frames, int emitters = 0) {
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
  FIND(texCoordPointer, glTexCoordPointer); FIND(colorPointer, glColorPointer); FIND(drawElements, glDrawElements); FIND(matrixMode, glMatrixMode);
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
    std::unique_ptr<BareParticles> particles;
    std::vector<GLfloat> particleCorners;
    std::vector<GLubyte> colours;
    if (emitters > 0) {
      particles = std::make_unique<BareParticles>(emitters);
      particleCorners.resize(particles->Capacity() * 8);
      colours.resize(particles->Capacity() * 16);
      c.enableClientState(GL_COLOR_ARRAY);
      c.vertexPointer(2, GL_FLOAT, 0, particleCorners.data());
      c.colorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
      c.clearColor(0, 0, 0, 1);
    }
    auto frame = [&](int n) {
      GLsizei drawn = GLsizei(indices.size());
      if (particles) {
        particles->Update(16);
        drawn = GLsizei(particles->Fill(particleCorners, colours) * 6);
      } else {
        Place(positions, count, n);
      }
      c.clear(GL_COLOR_BUFFER_BIT);
      c.drawElements(GL_TRIANGLES, drawn, GL_UNSIGNED_SHORT, indices.data());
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

// The framework running the sprite probe's bench: seconds, or -1 with the reason printed.
double FrameworkRun(const fs::path& bin, int gles, int count, int frames) {
  vkt_test::TempFolder data{"spritebench-data"};
  vkt_test::TempFolder work{"spritebench-work"};
  fs::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(bin / "sprite_probe.q86", data.path / "probe.q86");
  data.Write("vkt.kcf", "[vkt]\nWinHeadless = 1\nWinWidth = " + std::to_string(kWidth) + "\nWinHeight = " +
                            std::to_string(kHeight) + "\nSysGlesVersion = " + std::to_string(gles) +
                            "\nMemSize6 = 16777216\nMemSize = 33554432\n");
  data.Write("app.kcf", "[probe]\nscene = bench\ncount = " + std::to_string(count) + "\nframes = " +
                            std::to_string(frames) +
                            "\n[ZR]\nDataCacheSize = 1048576\n[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\n"
                            "EGL_BLUE_SIZE = 8\nEGL_ALPHA_SIZE = 8\n");
  data.Write("appSettings.txt", "appCanvasW = \"" + std::to_string(kWidth) + "\",\r\nappCanvasH = \"" +
                                    std::to_string(kHeight) + "\",\r\n");
  // The bare loop's texture in the page's first cell, another picture beside it.
  Picture page = MakeSolid(64, 32, {255, 255, 255, 255});
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) page.texels[y * 64 + x] = {u8(x * 8), u8(y * 8), 128, u8((x + y) * 4)};
  const Bytes png = WritePngRgb(page, true);
  data.Write("pics/benchpage.png", std::string(png.begin(), png.end()));
  data.Write("pics/benchpage.txt", "pics/benchpage.png\nsprite,0,0,32,32\nother,32,0,32,32\n");
  vkt_test::ProgramResult r = vkt_test::RunProgram(
      {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
      {"SDL_AUDIODRIVER=dummy", "DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"}, 600);
  const std::string report = vkt_test::ReadWholeFile(work.path / "sprites.txt");
  const size_t at = report.find("nanoseconds="), drawn = report.find("sprites=" + std::to_string(count) + "\n");
  const size_t lit = report.find("lit=");
  // Every sprite batched, and the last frame covered as the sprites' places cover it.
  if (r.timedOut || at == std::string::npos || drawn == std::string::npos || lit == std::string::npos ||
      std::atol(report.c_str() + lit + 4) < 100000) {
    std::fprintf(stderr, "spritebench: the framework's run gave no time or lost sprites (status %d)\n%s%s%s",
                 r.status, report.c_str(), r.err.c_str(), vkt_test::ReadWholeFile(work.path / "log.txt").c_str());
    return -1;
  }
  return double(std::stoull(report.substr(at + 12))) * 1e-9;
}

// The framework's particles in the animation probe: seconds, or -1 with the reason printed.
double ParticleRun(const fs::path& bin, int gles, int emitters, int frames) {
  vkt_test::TempFolder data{"spritebench-data"};
  vkt_test::TempFolder work{"spritebench-work"};
  fs::copy_file(bin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(bin / "anim_probe.q86", data.path / "probe.q86");
  data.Write("vkt.kcf", "[vkt]\nWinHeadless = 1\nWinWidth = " + std::to_string(kWidth) + "\nWinHeight = " +
                            std::to_string(kHeight) + "\nSysGlesVersion = " + std::to_string(gles) +
                            "\nMemSize6 = 16777216\nMemSize = 33554432\n");
  data.Write("app.kcf", "[probe]\nbench = " + std::to_string(emitters) + "\nframes = " + std::to_string(frames) +
                            "\n[ZR]\nDataCacheSize = 1048576\n[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\n"
                            "EGL_BLUE_SIZE = 8\nEGL_ALPHA_SIZE = 8\n");
  data.Write("appSettings.txt", "appCanvasW = \"" + std::to_string(kWidth) + "\",\r\nappCanvasH = \"" +
                                    std::to_string(kHeight) + "\",\r\n");
  Picture picture = MakeSolid(32, 32, {255, 255, 255, 255});
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) picture.texels[y * 32 + x] = {u8(x * 8), u8(y * 8), 128, u8((x + y) * 4)};
  const Bytes png = WritePngRgb(picture, true);
  data.Write("pics/particle.png", std::string(png.begin(), png.end()));
  data.Write("particles/bench.txt", kParticleFile);
  vkt_test::ProgramResult r = vkt_test::RunProgram(
      {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
      {"SDL_AUDIODRIVER=dummy", "DISPLAY", "SDL_VIDEODRIVER=dummy", "EGL_PLATFORM=surfaceless"}, 600);
  const std::string report = vkt_test::ReadWholeFile(work.path / "particles.txt");
  const size_t at = report.find("nanoseconds="), alive = report.find("particles=");
  // The pools run full: a run that lost its particles times nothing.
  if (r.timedOut || at == std::string::npos || alive == std::string::npos ||
      std::atoi(report.c_str() + alive + 10) < emitters * 90) {
    std::fprintf(stderr, "spritebench: the particles' run gave no time or too few particles (status %d)\n%s%s%s",
                 r.status, report.c_str(), r.err.c_str(), vkt_test::ReadWholeFile(work.path / "log.txt").c_str());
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
  bool framework = false, particles = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--framework") || !std::strcmp(argv[i], "--particles")) {
      (argv[i][2] == 'f' ? framework : particles) = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (!std::strcmp(argv[i], "--gles")) gles = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--sprites")) count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[++i]);
  }
  if ((gles != 1 && gles != 2) || count < 1 || count > 16000 || frames < 1 || (particles && framework)) {
    std::fprintf(stderr, "usage: spritebench [--framework | --particles] [--gles 1|2] [--sprites 1-16000] [--frames F]\n");
    return 2;
  }
  setenv("EGL_PLATFORM", "surfaceless", 1);
  const fs::path bin = BinFolder();
  double bare = 1e30, host = 1e30;
  constexpr int kEmitters = 20;
  if (particles) count = kEmitters * 100;  // the bare loop's quads: every pool full
  for (int round = 0; round < kRounds; ++round) {
    // The particles' bare loop is the GLES 1.1 one (client arrays with a colour array).
    const double b = particles   ? BareRun(count, frames, kEmitters)
                     : gles == 2 ? spritebench::BareRunGles2(count, frames, kWidth, kHeight, &Place)
                                 : BareRun(count, frames);
    const double h = particles   ? ParticleRun(bin, gles, kEmitters, frames)
                     : framework ? FrameworkRun(bin, gles, count, frames)
                                 : HostRun(bin, gles, count, frames);
    if (b <= 0 || h <= 0) {
      std::fprintf(stderr, "spritebench: a run failed (bare %.3f s, engine %.3f s)\n", b, h);
      return 1;
    }
    bare = std::min(bare, b);
    host = std::min(host, h);
  }
  if (particles)
    std::printf("%d frames of %d emitters x 100 turning, fading 32x32 particles at %dx%d, GLES %s (bare loop 1.1), "
                "headless pbuffer, best of %d\n",
                frames, kEmitters, kWidth, kHeight, gles == 2 ? "2.0" : "1.1", kRounds);
  else
    std::printf("%d frames of %d alpha-blended 32x32 sprites at %dx%d, GLES %s, headless pbuffer, best of %d\n", frames,
                count, kWidth, kHeight, gles == 2 ? "2.0" : "1.1", kRounds);
  std::printf("bare GLES loop:   %8.1f fps (%.1f us/frame)\n", frames / bare, bare * 1e6 / frames);
  const bool throughFramework = framework || particles;
  const char* side = throughFramework ? "framework" : "engine";
  std::printf("%-17s %8.1f fps (%.1f us/frame)\n", throughFramework ? "framework:" : "engine renderer:", frames / host,
              host * 1e6 / frames);
  std::printf("ratio fps %s/bare: %.3f (target >= 0.8)\n", side, bare / host);
  return 0;
}
