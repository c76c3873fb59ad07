// Sprite throughput of the engine renderer: every frame clears, draws N moving
// 32 x 32 alpha-blended sprites of one texture (all vertices in one stream
// set, one quad list per 100 sprites, so batching, merging and the flush are
// timed) and presents, through the real host with the renderer probe; beside
// it the same vertices, texture, blend state, surface size and frame count
// through a bare GLES loop of the same version on the system libraries (client
// arrays, one glDrawElements a frame). Headless (Mesa's surfaceless platform,
// a pbuffer). Both sides turn dithering off and read one pixel back after
// every swap, so each frame is timed to the end of its rasterisation on both
// (GL may otherwise queue frames ahead). Prints both frame rates and their
// ratio (host / bare).
//
// With --particles the host side is 20 particle emitters of 100 turning,
// fading sprite particles each (the animation probe's bench), against a bare
// loop doing the same particle arithmetic and drawing the same quads.
//
// With --framework the host side is the framework instead: N sprite entities
// with one brush cut from a texture page, moved every frame and drawn through
// the application's frame (scene graph, batching renderer, screen fade and
// input) by the sprite probe, against the same bare loop.
//
// The framework modes run on the host's default OpenGL ES 2.0 back end unless
// --gles 1 is given; the engine renderer's mode keeps GLES 1.1 by default.
//
//   spritebench [--framework | --particles] [--gles 1|2] [--sprites N] [--frames F]
//
// Each side runs several times, alternating, and its best run counts.
#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine_image/image_file_writers.h"
#include "tests/support/run_program.h"
#include "tools/spritebench/bare_scene.h"
#include "tools/bare_gl/bare_surface.h"
#include "tools/spritebench/spritebench_gles2.h"
#include "tool_args.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;

struct Calls {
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

// The sprites' positions in frame n, as the probe places them.
void Place(std::vector<GLshort>& positions, int count, int frame) {
  const int width = kWidth - 32, height = kHeight - 32;
  for (int i = 0; i < count; ++i) {
    const GLshort x = GLshort((i * 37 + frame * 3) % width), y = GLshort((i * 53 + frame * 2) % height);
    const GLshort quad[8] = {x, y, x, GLshort(y + 32), GLshort(x + 32), GLshort(y + 32), GLshort(x + 32), y};
    std::memcpy(&positions[size_t(i) * 8], quad, sizeof quad);
  }
}

// The bare loop: seconds for the frames, or -1. With emitters > 0 it draws
// their particles instead of count sprites.
double BareRun(int count, int frames, int emitters = 0) {
  baregl::BareSurface surface;
  if (!surface.Open(1, kWidth, kHeight)) return -1;
  Calls c{};
#define FIND(field, name) surface.Bind(#name, &c.field)
  FIND(clearColor, glClearColor); FIND(clear, glClear);
  FIND(genTextures, glGenTextures); FIND(bindTexture, glBindTexture); FIND(texImage2D, glTexImage2D);
  FIND(texParameteri, glTexParameteri); FIND(enable, glEnable); FIND(disable, glDisable); FIND(blendFunc, glBlendFunc);
  FIND(enableClientState, glEnableClientState); FIND(vertexPointer, glVertexPointer);
  FIND(texCoordPointer, glTexCoordPointer); FIND(colorPointer, glColorPointer); FIND(drawElements, glDrawElements);
  FIND(matrixMode, glMatrixMode); FIND(loadIdentity, glLoadIdentity); FIND(orthof, glOrthof); FIND(viewport, glViewport);
  FIND(color4f, glColor4f); FIND(readPixels, glReadPixels);
#undef FIND
  const std::vector<unsigned char> texels = spritebench::BenchTexels();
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
  std::unique_ptr<spritebench::BareParticles> particles;
  std::vector<GLfloat> particleCorners;
  std::vector<GLubyte> colours;
  if (emitters > 0) {
    particles = std::make_unique<spritebench::BareParticles>(emitters, kWidth, kHeight);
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
    surface.Swap();
    GLubyte pixel[4];
    c.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  };
  frame(0);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 1; n <= frames; ++n) frame(n);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  data.Write("particles/bench.txt", spritebench::kParticleFile);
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

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: spritebench [--framework | --particles] [--gles 1|2] [--sprites 1-16000] [--frames 1-100000]";
  tool_args::HelpCheck(argc, argv, usage);
  int gles = 0, count = 2000, frames = 300;
  bool framework = false, particles = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--framework") || !std::strcmp(argv[i], "--particles")) {
      (argv[i][2] == 'f' ? framework : particles) = true;
      continue;
    }
    const bool known = !std::strcmp(argv[i], "--gles") || !std::strcmp(argv[i], "--sprites") ||
                       !std::strcmp(argv[i], "--frames");
    if (!known) tool_args::Wrong(usage, "unknown argument", argv[i]);
    if (i + 1 >= argc) tool_args::Wrong(usage, "a value is missing after", argv[i]);
    if (!std::strcmp(argv[i], "--gles")) gles = static_cast<int>(tool_args::Number(argv[++i], 1, 2, usage));
    else if (!std::strcmp(argv[i], "--sprites")) count = static_cast<int>(tool_args::Number(argv[++i], 1, 16000, usage));
    else frames = static_cast<int>(tool_args::Number(argv[++i], 1, 100000, usage));
  }
  if (gles == 0) gles = framework || particles ? 2 : 1;
  if (particles && framework) tool_args::Wrong(usage, "choose one of", "--framework --particles");
  setenv("EGL_PLATFORM", "surfaceless", 1);
  const fs::path bin = vkt_test::OwnFolder();
  double bare = 1e30, host = 1e30;
  constexpr int kEmitters = 20;
  if (particles) count = kEmitters * 100;  // the bare loop's quads: every pool full
  for (int round = 0; round < kRounds; ++round) {
    // The bare loop speaks the same GLES version as the host's back end.
    const int bareEmitters = particles ? kEmitters : 0;
    const double b = gles == 2 ? spritebench::BareRunGles2(count, frames, kWidth, kHeight, &Place, bareEmitters)
                               : BareRun(count, frames, bareEmitters);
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
    std::printf("%d frames of %d emitters x 100 turning, fading 32x32 particles at %dx%d, GLES %s on both sides, "
                "headless pbuffer, best of %d\n",
                frames, kEmitters, kWidth, kHeight, gles == 2 ? "2.0" : "1.1", kRounds);
  else
    std::printf("%d frames of %d alpha-blended 32x32 sprites at %dx%d, GLES %s on both sides, headless pbuffer, best of %d\n", frames,
                count, kWidth, kHeight, gles == 2 ? "2.0" : "1.1", kRounds);
  std::printf("bare GLES loop:   %8.1f fps (%.1f us/frame)\n", frames / bare, bare * 1e6 / frames);
  const bool throughFramework = framework || particles;
  const char* side = throughFramework ? "framework" : "engine";
  std::printf("%-17s %8.1f fps (%.1f us/frame)\n", throughFramework ? "framework:" : "engine renderer:", frames / host,
              host * 1e6 / frames);
  std::printf("ratio fps %s/bare: %.3f (target >= 0.8)\n", side, bare / host);
  return 0;
}
