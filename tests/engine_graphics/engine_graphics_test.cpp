// The engine's GL layer in the real host: the graphics probe module runs a
// scenario ([probe] action) on Mesa, headless (surfaceless EGL, no display) or
// on a real X11 window under a private Xvfb, under both OpenGL ES back ends,
// and reports what it saw in ram://report.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;

// One EGL config as the probe listed it.
struct Config {
  int id, renderable, red, green, blue, alpha, depth, stencil, caveat, surfaceType, samples;
};

// The report: every "key=value" line; keys that repeat (config) keep every value.
struct Report {
  std::map<std::string, std::vector<std::string>> values;
  std::string text;
  std::string operator[](const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? "<none>" : it->second.back();
  }
  std::vector<Config> Configs() const {
    std::vector<Config> configs;
    auto it = values.find("config");
    if (it == values.end()) return configs;
    for (const std::string& line : it->second) {
      Config c{};
      std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &c.id, &c.renderable, &c.red, &c.green, &c.blue,
                  &c.alpha, &c.depth, &c.stencil, &c.caveat, &c.surfaceType, &c.samples);
      configs.push_back(c);
    }
    return configs;
  }
  bool Ext(int index) const {
    std::string bits = (*this)["ext"];
    return index < int(bits.size()) && bits[size_t(index)] == '1';
  }
};

Report Parse(const std::string& text) {
  Report report;
  report.text = text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find('=');
    if (at != std::string::npos) report.values[line.substr(0, at)].push_back(line.substr(at + 1));
  }
  return report;
}

// What the layer's config choice should pick from the same list, scored here
// on its own: the earliest config of the best score, or -1.
struct Request {
  bool alpha = false, rgb888 = false, stencil = false;
};
int ExpectedConfig(const std::vector<Config>& configs, int glesVersion, const Request& request, int* bestScore) {
  const int renderableBit = glesVersion == 2 ? 4 : 1;
  bool anyRenderable = false;
  for (const Config& c : configs) anyRenderable |= (c.renderable & renderableBit) != 0;
  int best = -1, chosen = -1;
  for (const Config& c : configs) {
    if (anyRenderable && !(c.renderable & renderableBit)) continue;
    if (c.red < 5 || c.green < 6 || c.blue < 5 || c.caveat == 0x3050 || c.depth < 16 || !(c.surfaceType & 4))
      continue;
    int score = 0;
    if ((c.red == 8) == request.rgb888 && c.red <= 8) score += 2;
    if ((c.alpha != 0) == request.alpha) score += 8;
    if (c.stencil != 0 && request.stencil) score += 16;
    if (score > best) {
      best = score;
      chosen = c.id;
    }
  }
  *bestScore = best;
  return chosen;
}

const Config* FindConfig(const std::vector<Config>& configs, int id) {
  for (const Config& c : configs)
    if (c.id == id) return &c;
  return nullptr;
}

using vkt_test::OnPath;

enum class Screen { Headless, Xvfb };

struct EngineGraphics : ::testing::Test {
  TempFolder data{"gfx-data"};
  TempFolder work{"gfx-work"};
  std::unique_ptr<vkt_test::XvfbServer> xvfb;
  ProgramResult last;
  int windowWidth = 64, windowHeight = 48;

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "graphics_probe.q86", data.path / "probe.q86");
  }

  // Runs one scenario; the [probe] keys, [gl] keys, [zr] keys and extra [vkt] keys.
  Report Run(Screen screen, int gles, const std::string& probeKeys, const std::string& glKeys = "",
             const std::string& zrKeys = "", const std::string& vktKeys = "MemSize6 = 16777216\n") {
    data.Write("vkt.kcf", "[vkt]\nWinWidth = " + std::to_string(windowWidth) + "\nWinHeight = " +
                              std::to_string(windowHeight) + "\nSysGlesVersion = " + std::to_string(gles) + "\n" +
                              vktKeys);
    data.Write("app.kcf", "[probe]\n" + probeKeys + "[gl]\n" + glKeys + "[zr]\n" + zrKeys);
    fs::remove(work.path / "report.txt");
    std::vector<std::string> environment;
    if (screen == Screen::Headless) {
      environment = {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    } else {
      if (!xvfb) xvfb = std::make_unique<vkt_test::XvfbServer>("1024x768x24");
      environment = {"DISPLAY=" + xvfb->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "EGL_PLATFORM"};
    }
    last = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
    EXPECT_FALSE(last.timedOut);
    return Parse(ReadWholeFile(work.path / "report.txt"));
  }

  // Xvfb runs are left out where Xvfb is not installed; one that does not come up fails.
  bool XvfbUsable() {
    if (!OnPath("Xvfb")) return false;
    if (!xvfb) xvfb = std::make_unique<vkt_test::XvfbServer>("1024x768x24");
    EXPECT_TRUE(xvfb->Ready()) << "Xvfb did not report its display";
    return xvfb->Ready();
  }
};

std::string Dump(const Report& report, const ProgramResult& run) { return report.text + "\n--- stderr\n" + run.err; }

// KvGLInit makes display, config, context and surface itself; a clear reads
// back before and after KvGLSwapBuffers; a second start only counts and only
// the last stop ends EGL. Headless the 565 depth-16 config wins (score 10),
// on X11 a plain 8-bit RGB one without alpha (score 8).
TEST_F(EngineGraphics, StartCreatesEGLAndTheChosenConfigIsTheBestScored) {
  for (Screen screen : {Screen::Headless, Screen::Xvfb}) {
    if (screen == Screen::Xvfb && !XvfbUsable()) continue;
    for (int gles : {1, 2}) {
      SCOPED_TRACE((screen == Screen::Headless ? "headless, GLES " : "Xvfb, GLES ") + std::to_string(gles));
      Report r = Run(screen, gles, "action = start\n");
      ASSERT_EQ(r["init"], "1") << Dump(r, last);
      EXPECT_EQ(r["made"], "1");
      EXPECT_EQ(r["version"], gles == 2 ? "200" : "101");
      EXPECT_EQ(r["before"], "255,0,255,255") << Dump(r, last);
      EXPECT_EQ(r["after"], "255,0,255,255") << Dump(r, last);
      EXPECT_EQ(r["init2"], "1");
      EXPECT_EQ(r["samecontext"], "1");
      EXPECT_EQ(r["afterfirststop"], "1,1");
      EXPECT_EQ(r["afterlaststop"], "0,0");

      std::vector<Config> configs = r.Configs();
      int score = 0;
      int expected = ExpectedConfig(configs, gles, Request{}, &score);
      EXPECT_EQ(r["configid"], std::to_string(expected)) << Dump(r, last);
      const Config* chosen = FindConfig(configs, expected);
      ASSERT_NE(chosen, nullptr);
      if (screen == Screen::Headless) {
        EXPECT_EQ(score, 10);
        EXPECT_EQ(chosen->red, 5);
        EXPECT_EQ(chosen->green, 6);
        EXPECT_EQ(chosen->depth, 16);
      } else {
        EXPECT_EQ(score, 8);
        EXPECT_EQ(chosen->red, 8);
      }
      EXPECT_EQ(chosen->alpha, 0);
    }
  }
}

TEST_F(EngineGraphics, AlphaAnd888KeysChooseRgba8888) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = start\n",
                   "EGL_ALPHA_SIZE = 8\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    std::vector<Config> configs = r.Configs();
    Request request;
    request.alpha = request.rgb888 = true;
    int score = 0;
    int expected = ExpectedConfig(configs, gles, request, &score);
    EXPECT_EQ(score, 10);
    EXPECT_EQ(r["configid"], std::to_string(expected));
    const Config* chosen = FindConfig(configs, expected);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->red, 8);
    EXPECT_EQ(chosen->alpha, 8);
    EXPECT_EQ(r["before"], "255,0,255,255");
  }
}

// With the probe's own context current, the layer attaches: it made nothing,
// its config handle is the context's config found by ID (a working handle: it
// answers EGL_MAX_PBUFFER_WIDTH), and after the last stop the probe's context
// is still current and draws. "ForceConfigID" then picks that config too.
TEST_F(EngineGraphics, AttachesToACurrentContextAndLeavesItAlive) {
  for (Screen screen : {Screen::Headless, Screen::Xvfb}) {
    if (screen == Screen::Xvfb && !XvfbUsable()) continue;
    for (int gles : {1, 2}) {
      SCOPED_TRACE((screen == Screen::Headless ? "headless, GLES " : "Xvfb, GLES ") + std::to_string(gles));
      Report r = Run(screen, gles, "action = attach\n");
      ASSERT_EQ(r["own"], "1,1,1,1") << Dump(r, last);
      EXPECT_EQ(r["init"], "1");
      EXPECT_EQ(r["made"], "0");
      EXPECT_EQ(r["layercontext"], "1");
      EXPECT_EQ(r["configid"], r["ownconfigid"]);
      EXPECT_EQ(r["maxpbufferwidth"], "4096") << Dump(r, last);
      EXPECT_EQ(r["init2"], "1");
      EXPECT_EQ(r["afterlaststop"], "1,1");
      EXPECT_EQ(r["owndraw"], "0,255,0,255");

      const std::string id = r["ownconfigid"];
      Report forced = Run(screen, gles, "action = start\n", "ForceConfigID = " + id + "\n");
      ASSERT_EQ(forced["init"], "1") << Dump(forced, last);
      EXPECT_EQ(forced["configid"], id);
      EXPECT_EQ(forced["maxpbufferwidth"], "4096");
      EXPECT_EQ(forced["before"], "255,0,255,255");
    }
  }
}

// An ID that names no config does not become a handle: the start keeps its own choice.
TEST_F(EngineGraphics, AnUnknownForcedConfigIdFallsBackToTheChoice) {
  Report r = Run(Screen::Headless, 2, "action = start\n", "ForceConfigID = 987654\n");
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  int score = 0;
  EXPECT_EQ(r["configid"], std::to_string(ExpectedConfig(r.Configs(), 2, Request{}, &score)));
  EXPECT_EQ(r["before"], "255,0,255,255");
}

// Extension flags from Mesa's own strings (index 32 is forced on from 1.1).
TEST_F(EngineGraphics, ExtensionFlagsFromMesa) {
  struct Case {
    int gles;
    std::vector<int> set, clear;
  } cases[] = {
      {1, {14, 22, 30, 32, 69, 85, 86}, {17, 21, 48, 82, 83}},
      {2, {17, 21, 22, 30, 32, 85, 86}, {14, 48, 69, 82, 83}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("GLES " + std::to_string(c.gles));
    Report r = Run(Screen::Headless, c.gles, "action = start\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    for (int index : c.set) {
      EXPECT_TRUE(r.Ext(index)) << index << " in " << r["ext"];
    }
    for (int index : c.clear) {
      EXPECT_FALSE(r.Ext(index)) << index << " in " << r["ext"];
    }
    if (c.gles == 1) {
      EXPECT_EQ(r["fboentries"], "111111111111111");
      EXPECT_EQ(r["defaultfb"], "0");
    }
  }
}

// The substring rule and the entry-point rule, on extension strings the shim gives.
TEST_F(EngineGraphics, ExtensionEdgeCasesThroughTheShim) {
  struct Case {
    const char* extensions;
    const char* nullProcs;
    std::vector<int> set, clear;
    const char* fboEntries;
  } cases[] = {
      {"GL_OES_stencil8", "", {47}, {51, 52}, nullptr},
      {"GL_QCOM_extended_get2", "", {18, 43}, {}, nullptr},
      // A longer name holding the whole of another sets it too, and its entry
      // points are then looked up.
      {"GL_OES_matrix_palette_ext", "", {31}, {}, nullptr},
      // "extended_matrix_palette" does not hold "GL_OES_matrix_palette" whole.
      {"GL_OES_extended_matrix_palette", "", {20}, {31}, nullptr},
      {"GL_ATI_texture_compression_atitc", "", {83}, {}, nullptr},
      {"GL_OES_framebuffer_object GL_OES_stencil8", "glGenFramebuffersOES", {47}, {14}, "111111111000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions);
    Report r = Run(Screen::Headless, 1, std::string("action = start\nshim = 1\nextensions = \"") + c.extensions +
                                            "\"\nnullprocs = \"" + c.nullProcs + "\"\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    for (int index : c.set) {
      EXPECT_TRUE(r.Ext(index)) << index << " in " << r["ext"];
    }
    for (int index : c.clear) {
      EXPECT_FALSE(r.Ext(index)) << index << " in " << r["ext"];
    }
    // Only what the string names (and the forced combine flag) is set.
    int count = 0;
    for (char bit : r["ext"]) count += bit == '1';
    EXPECT_EQ(count, int(c.set.size()) + 1) << r["ext"];
    if (c.fboEntries) {
      EXPECT_EQ(r["fboentries"], c.fboEntries);
    }
  }
}

TEST_F(EngineGraphics, GpuKindFromTheRendererString) {
  struct Case {
    const char* renderer;
    const char* gpu;
    const char* angle;
  } cases[] = {
      {"PVRVFrame 10.2 (SGX 540)", "1", "0"},
      {"PVRVFrame 10.2 - Intel(R) GMA 4500", "2", "0"},
      {"ANGLE (Intel GM45)", "0", "1"},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderer);
    Report r = Run(Screen::Headless, 2, std::string("action = start\nshim = 1\nrenderer = \"") + c.renderer + "\"\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["gpu"], c.gpu);
    EXPECT_EQ(r["angle"], c.angle);
  }
}

// Bit 1 of the flag word from the negated "ZR" key, overridden by "GL"; when
// set, the start clears both buffers to opaque black (two clears before the
// probe's own), and the frame's alpha is never written (the state record's
// colour mask reaches GL with alpha off).
TEST_F(EngineGraphics, FlagWordReadsZrThenGl) {
  struct Case {
    const char* zr;
    const char* gl;
    const char* flagWord;
    const char* clears;
    const char* lastColorMask;
  } cases[] = {
      {"GlesFrameBuffNoAlpha = 1\n", "", "0", "1", "1,1,1,1"},
      {"GlesFrameBuffNoAlpha = 0\n", "", "1", "3", "1,1,1,0"},
      {"GlesFrameBuffNoAlpha = 0\n", "AlphaInFrameBuffer = 0\n", "0", "1", "1,1,1,1"},
      {"GlesFinishOnFboBind = 1\n", "GlesSurfRecreateOnResize = 1\nGlesSurfRecreateOnResume = 1\n", "14", "1",
       "1,1,1,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zr) + c.gl);
    Report r = Run(Screen::Headless, 2, "action = start\nshim = 1\nwatch = glClear,glColorMask\n", c.gl, c.zr);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["flagword"], c.flagWord);
    const std::string clears = r["calls.glClear"];
    EXPECT_EQ(clears.substr(0, clears.find(';')), c.clears) << clears;
    const std::string mask = r["calls.glColorMask"];
    EXPECT_EQ(mask.substr(mask.find(';') + 1), c.lastColorMask) << mask;
    EXPECT_EQ(r["before"], "255,0,255,255");
  }
}

// The property table: defaults and section "gl" (0 and 1 are the view's size,
// here the 64 x 48 surface or a virtual width of 800); on this host the context
// can be lost (vktGLGetInt(2) is 1), so the Cache keys default to 1 and force
// ConsistentHandles; where it cannot, they default to 0 and leave it as set.
TEST_F(EngineGraphics, PropertiesAndTheConsistentHandlesRule) {
  struct Case {
    const char* probe;
    const char* gl;
    const char* props;
  } cases[] = {
      {"", "", "64,48,0,-1,-1,0,0,1,1,1,1,1,1,1,0"},
      {"", "ConsistentHandles = 0\nVirtualWidth = 800\nCacheState = 0\n", "800,600,0,800,-1,0,0,1,1,0,1,1,1,1,0"},
      {"shim = 1\nglint = \"2:0\"\n", "ConsistentHandles = 0\n", "64,48,0,-1,-1,0,0,1,0,1,0,0,0,0,0"},
      {"shim = 1\nglint = \"2:0\"\n", "ConsistentHandles = 0\nCacheShaders = 1\n", "64,48,0,-1,-1,0,0,1,1,1,0,0,0,1,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.probe) + c.gl);
    Report r = Run(Screen::Headless, 2, std::string("action = start\n") + c.probe, c.gl);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["props"], c.props);
  }
}

TEST_F(EngineGraphics, CallbackTableHoldsTwelve) {
  Report r = Run(Screen::Headless, 2, "action = register\n");
  EXPECT_EQ(r["register"], "0000000000001") << Dump(r, last);
  EXPECT_EQ(r["count"], "12");
  EXPECT_EQ(r["unregister"], "0,1");
  EXPECT_EQ(r["left"], "0b0a1b0a0b0a1b0a");
  EXPECT_EQ(r["registerafter"], "0");
}

TEST_F(EngineGraphics, ALatchedErrorComesBackOnce) {
  Report r = Run(Screen::Headless, 2, "action = latch\n");
  EXPECT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["errors"], "1466,0");
}

// The bookkeeping heap: heap 6 when the runtime has it; else the current heap
// stays and the missing heap is reported once.
TEST_F(EngineGraphics, HeapScopeSelectsHeapSixOnlyWhenItExists) {
  const std::string message = "KvGL: heap 6 does not exist";
  Report with = Run(Screen::Headless, 2, "action = heap\n");
  EXPECT_EQ(with["heap"], "0,6,0") << Dump(with, last);
  EXPECT_EQ(with["grew"], "1");
  EXPECT_EQ(last.err.find(message), std::string::npos);

  Report without = Run(Screen::Headless, 2, "action = heap\n", "", "", "");
  EXPECT_EQ(without["init"], "1") << Dump(without, last);
  EXPECT_EQ(without["heap"], "0,0,0");
  EXPECT_EQ(without["grew"], "1");
  size_t at = last.err.find(message);
  EXPECT_NE(at, std::string::npos) << last.err;
  EXPECT_EQ(last.err.find(message, at + 1), std::string::npos) << last.err;
}

// The state shadow: a call that changes nothing never reaches GL; the kinds
// of value (fixed or float), the texture units, the draw that leaves the
// colour undefined and the light position taken as given are told apart. With
// CacheState 0 every call reaches GL. Calls past unit 31 reach GL and touch no
// unit record (Mesa's 2.0 context has 192 units).
TEST_F(EngineGraphics, StateShadowSkipsOnlyRedundantCalls) {
  struct Case {
    int gles;
    const char* gl;
    std::vector<std::pair<const char*, const char*>> steps;
  } cases[] = {
      {1, "",
       {{"blendtwice", "1"}, {"blendafterseparate", "1"}, {"floatthenfixed", "1,1"}, {"colourafterdraw", "2"},
        {"colourafterplaindraw", "0"}, {"texenvperunit", "2"}, {"lightposition", "1"}, {"farunit", "1,2"}}},
      {2, "", {{"blendtwice", "1"}, {"blendafterseparate", "1"}, {"farunit", "1,2"}}},
      {1, "CacheState = 0\n",
       {{"blendtwice", "2"}, {"blendafterseparate", "1"}, {"floatthenfixed", "1,1"}, {"colourafterdraw", "2"},
        {"colourafterplaindraw", "1"}, {"texenvperunit", "2"}, {"lightposition", "2"}, {"farunit", "1,2"}}},
      {2, "CacheState = 0\n", {{"blendtwice", "2"}, {"blendafterseparate", "1"}, {"farunit", "1,2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("GLES " + std::to_string(c.gles) + " " + c.gl);
    Report r = Run(Screen::Headless, c.gles, "action = shadow\nshim = 1\n", std::string(c.gl) + "AlphaInFrameBuffer = 1\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    for (auto [step, calls] : c.steps) EXPECT_EQ(r[std::string("step.") + step], calls) << step;
    // No framebuffer object bound and the frame kept opaque: alpha is not written.
    EXPECT_EQ(r["colormask"], "1,1,1,0");
  }
}

// The virtual view on a 1280 x 720 surface: 800 x 600 letterboxed has 160-pixel
// bars at left and right, painted black by a clear through the layer, and the
// viewport of the whole view lands between them.
TEST_F(EngineGraphics, VirtualViewLetterboxesAndMapsTheViewport) {
  windowWidth = 1280;
  windowHeight = 720;
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles,
                   "action = view\nshim = 1\nwatch = glViewport,glScissor\ncolumns = \"0,159,160,640,1119,1120,1279\"\n",
                   "VirtualWidth = 800\nVirtualHeight = 600\nVirtualLetterbox = 1\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["view"], "800,600,0");
    EXPECT_EQ(r["transform"], "1280,720,3072,4096,160,0,0");
    EXPECT_EQ(r["row"], "0,0,0;0,0,0;255,0,0;255,0,0;255,0,0;0,0,0;0,0,0");
    EXPECT_EQ(r["calls.glViewport"], "1;160,0,960,720");
    EXPECT_EQ(r["calls.glScissor"].substr(r["calls.glScissor"].find(';')), ";160,0,960,720");
    EXPECT_EQ(r["afterminimise"], "800,600,1280,160");
    EXPECT_EQ(r["afterwidthzero"], "1066,600");
  }
}

TEST_F(EngineGraphics, VirtualViewSizesScalesAndRotation) {
  struct Case {
    int width, height;
    const char* gl;
    const char* view;
    const char* transform;
    const char* viewport;
  } cases[] = {
      {1280, 720, "VirtualWidth = 800\n", "800,450,0", "1280,720,4096,4096,0,0,0", "1;0,0,1280,960"},
      {1024, 768, "VirtualWidth = 800\nVirtualHeight = 600\nVirtualLetterbox = 1\n", "800,600,0",
       "1024,768,4096,4096,0,0,0", "1;0,0,1024,768"},
      {1280, 720, "VirtualRotate = -90\n", "720,1280,3", "1280,720,4096,4096,0,0,3", nullptr},
      {1280, 720, "VirtualWidth = 800\nVirtualHeight = 600\nVirtualLetterbox = 1\nVirtualResolution = 0\n", "0,0,0",
       "1280,720,4096,4096,0,0,0", "1;0,0,800,600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gl);
    windowWidth = c.width;
    windowHeight = c.height;
    Report r = Run(Screen::Headless, 2, "action = view\nshim = 1\nwatch = glViewport,glScissor\n", c.gl);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["view"], c.view);
    EXPECT_EQ(r["transform"], c.transform);
    if (c.viewport) {
      EXPECT_EQ(r["calls.glViewport"], c.viewport);
    }
  }
  // Without the transform the scissor passes unchanged too.
  Report off = Run(Screen::Headless, 2, "action = view\nshim = 1\nwatch = glScissor\n", "VirtualResolution = 0\n");
  const std::string scissor = off["calls.glScissor"];
  EXPECT_EQ(scissor.substr(scissor.find(';')), ";0,0,800,600") << scissor;
}

// A record with changed values, applied to the fresh context, reads back the
// same through GL's own queries; a reset record reads back GL's defaults.
TEST_F(EngineGraphics, StateRecordAppliesAndResets) {
  struct Case {
    int gles;
    std::vector<std::pair<const char*, const char*>> values;
  } cases[] = {
      {2,
       {{"set.blend", "302,303,1,304"}, {"set.equation", "800a,800b"}, {"set.depth", "204,0.25,0.75"},
        {"set.cull", "404"}, {"set.colormask", "1,0,1,0"}, {"set.scissor", "1,2,30,40"}, {"set.alignment", "1,2"},
        {"reset.blend", "1,0,1,0"}, {"reset.equation", "8006,8006"}, {"reset.depth", "201,0,1"},
        {"reset.cull", "405"}, {"reset.colormask", "1,1,1,1"}, {"reset.scissor", "0,0,64,48"},
        {"reset.alignment", "4,4"}, {"error", "0"}}},
      {1,
       {{"set.blend", "302,303"}, {"set.depth", "204,0.25,0.75"}, {"set.cull", "404"}, {"set.colormask", "1,0,1,0"},
        {"set.scissor", "1,2,30,40"}, {"set.alignment", "1,2"}, {"set.unit1env", "104"},
        {"set.light0diffuse", "0.5,0.25,0.125,1"}, {"set.fog", "2601,0.5,2,10"}, {"set.shade", "1d00"},
        {"reset.blend", "1,0"}, {"reset.depth", "201,0,1"}, {"reset.cull", "405"}, {"reset.colormask", "1,1,1,1"},
        {"reset.scissor", "0,0,64,48"}, {"reset.alignment", "4,4"}, {"reset.unit1env", "2100"},
        {"reset.light0diffuse", "1,1,1,1"}, {"reset.fog", "800,1,0,1"}, {"reset.shade", "1d01"}, {"error", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("GLES " + std::to_string(c.gles));
    Report r = Run(Screen::Headless, c.gles, "action = record\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    for (auto [key, value] : c.values) EXPECT_EQ(r[key], value) << key;
  }
}

// Texture handles: the lowest free handle is reused; binding a handle never
// issued gives it a GL name (the handles below it stay free); a handle far
// past any issued maps to GL's 0 instead of growing the table. Without
// ConsistentHandles the engine's names are GL's own.
TEST_F(EngineGraphics, TextureHandlesAreReusedAndBoundOnDemand) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = handles\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["gen1"], "1,2,3");
    EXPECT_EQ(r["gen2"], "2,4");
    EXPECT_EQ(r["names"], "0000001");
    EXPECT_EQ(r["binding7"], r["name7"]);
    EXPECT_NE(r["name7"], "0");
    EXPECT_EQ(r["count"], "8");
    EXPECT_EQ(r["bindingfar"], "0");
    EXPECT_EQ(r["countafterfar"], "8");
  }
  Report off = Run(Screen::Headless, 2, "action = handles\nshim = 1\nglint = \"2:0\"\n", "ConsistentHandles = 0\n");
  ASSERT_EQ(off["init"], "1") << Dump(off, last);
  EXPECT_EQ(off["binding7"], "7");
}

// Texture records: a level's upload sets the recorded size (level 2 of 64 x 32
// is a 256 x 128 texture, until a level-0 upload), a null upload records
// zeros, sub-images are clipped to the level (also when they start left of or
// below it), rows are read at the unpack stride and kept tight, and levels past
// 11 or pairs whose size is not exact are not recorded. The mipmaps flag
// follows whether GL could generate them. The binding query
// answers the layer's handle while CacheTextures is on, GL's name otherwise.
TEST_F(EngineGraphics, TextureRecordsKeepEveryUploadedLevel) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = textures\n");
    ASSERT_EQ(r["record"], "1") << Dump(r, last);
    EXPECT_EQ(r["level2size"], "256,128");
    EXPECT_EQ(r["level2zero"], "8192,8192,1");
    EXPECT_EQ(r["level0size"], "128,128");
    EXPECT_EQ(r["subx"], "65536,512,1");   // 8 pixels in each of 16 rows
    EXPECT_EQ(r["suby"], "65536,512,1");   // 16 pixels in each of 8 rows
    EXPECT_EQ(r["subnegative"], "65536,672,1");  // 12 x 14 from the corner
    EXPECT_EQ(r["tight"], "1");
    EXPECT_EQ(r["after"], "1907,1401,5,2,0");
    std::string binding = r["binding"];
    EXPECT_EQ(binding.substr(0, binding.rfind(',')), "1,1") << binding;
    EXPECT_EQ(r["mipmaps"], "1,0");
    // A cube map with one face has no mipmaps: the flag stays clear, the error is latched.
    if (gles == 2) {
      EXPECT_EQ(r["nomipmaps"], "0,1");
    }
  }
  Report off = Run(Screen::Headless, 2, "action = textures\n", "CacheTextures = 0\n");
  EXPECT_EQ(off["record"], "0") << Dump(off, last);
  const std::string binding = off["binding"];
  EXPECT_EQ(binding.substr(0, binding.find(',')), binding.substr(binding.rfind(',') + 1)) << binding;
  EXPECT_NE(binding.substr(binding.rfind(',') + 1), "1") << binding;
}

// Framebuffers and renderbuffers get the layer's handles (GL binds the name
// behind them, the binding query answers the handle), keep their attachments
// and storage, and a texture drawn into drops its recorded levels. With
// AlphaInFrameBuffer the colour mask follows the binding: alpha is written on
// a framebuffer object, not on the frame. GlesFinishOnFboBind finishes before
// binding away from a framebuffer object. Under 1.x the extension's entries of
// the scan are replaced by the layer's, so a caller fetching them is tracked.
TEST_F(EngineGraphics, FramebufferHandlesRecordsAndBinding) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = framebuffers\nshim = 1\nwatch = glFinish\n",
                   "AlphaInFrameBuffer = 1\nGlesFinishOnFboBind = 1\n");
    ASSERT_EQ(r["tables"], "1,1") << Dump(r, last);
    EXPECT_EQ(r["gen"], "1,2,1");
    EXPECT_EQ(r["fbbinding"], "2,1");
    EXPECT_EQ(r["levelsbefore"], "1");
    EXPECT_EQ(r["levelsafter"], "0");
    EXPECT_EQ(r["records"], "de1:1,8d41:1,16x16");
    EXPECT_EQ(r["complete"], "1");
    EXPECT_EQ(r["reused"], "1");
    if (gles == 1) {
      // The extension's entries fetched from the scan are the layer's tracked ones.
      EXPECT_EQ(r["oesentries"], "11111");
      EXPECT_EQ(r["oescalls"], "3,3,1");
    }
    if (gles == 2) {
      EXPECT_EQ(r["maskbound"], "1,1,1,1");
      EXPECT_EQ(r["maskframe"], "1,1,1,0");
      EXPECT_EQ(r["calls.glFinish"], "1");
    }
  }
}

// Buffers get the layer's handles: a buffer made through the layer binds the
// GL name behind its handle and the binding queries answer the handle (in the
// integer, float and boolean forms; the viewport as asked for, each value). With
// CacheVBOs on the record keeps its own copy of the data (sub-data inside the
// store patched in, a range past it refused), or the caller's block with
// CacheVBOPointers. A deleted buffer is unbound, so binding its reused handle
// reaches GL. At suspend unrecorded buffers lose their name; at resume
// recorded ones get a new name under the same handle and are bound again.
TEST_F(EngineGraphics, BufferHandlesRecordsAndRebuild) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = buffers\n", "CacheVBOs = 1\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["gen"], "1,2,3");
    EXPECT_EQ(r["binding"], "2,3,1");
    EXPECT_EQ(r["forms"], "3,1,2");  // the boolean form writes one value
    EXPECT_EQ(r["viewport"], "0,0,0,32;0001");
    EXPECT_EQ(r["record"], "16,88e4,0,1,1,1");
    EXPECT_EQ(r["reuse"], "0,1,1");
    EXPECT_EQ(r["far"], "0,4");
    EXPECT_EQ(r["released"], "1,1");
    EXPECT_EQ(r["rebuilt"], "1,1,1");
  }
  Report pointers = Run(Screen::Headless, 2, "action = buffers\n", "CacheVBOs = 1\nCacheVBOPointers = 1\n");
  EXPECT_EQ(pointers["record"], "16,88e4,1,0,1,1") << Dump(pointers, last);

  Report unrecorded = Run(Screen::Headless, 2, "action = buffers\n", "CacheVBOs = 0\n");
  EXPECT_EQ(unrecorded["record"], "none") << Dump(unrecorded, last);
  EXPECT_EQ(unrecorded["binding"], "2,3,1");
  EXPECT_EQ(unrecorded["released"], "0,0");
  EXPECT_EQ(unrecorded["rebuilt"], "0,1,0");

  // Without the layer's handles GL's names pass through untouched.
  Report off = Run(Screen::Headless, 2, "action = buffers\nshim = 1\nglint = \"2:0\"\n", "ConsistentHandles = 0\n");
  ASSERT_EQ(off["init"], "1") << Dump(off, last);
  EXPECT_EQ(off["gen"], "4,5,6");
  EXPECT_EQ(off["binding"], "5,6,1");
  EXPECT_EQ(off["reuse"].substr(0, 2), "0,");
  EXPECT_EQ(off["far"], "1073741824,1");  // GL takes any name here; no table grows
}

// Suspend and resume per table (the old names deleted as a lost context would
// drop them): a texture without a record loses its name, recorded objects keep
// their handles under new GL names. The texture gets its pixels and
// parameters back, the framebuffer its texture and renderbuffer under their
// new names, and GL's bindings follow the handles bound before.
TEST_F(EngineGraphics, TexturesAndFramebuffersRebuildUnderTheirHandles) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = rebuild\n", "CacheTextures = 1\nCacheSurfaces = 1\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["released"], "1,0,1,1");
    EXPECT_EQ(r["renamed"], "1,1,1,1");
    EXPECT_EQ(r["bound"], "1,1");
    EXPECT_EQ(r["attached"], "1,1");
    EXPECT_EQ(r["texture"], "ff0000ff,2600");
  }
}

}  // namespace

namespace {

// Shaders and programs on 2.0, only through the layer's entries. With
// CacheShaders on: a program draws its uniform tint; a deleted shader's handle
// goes to the next shader made; a shader on two programs lives in GL until the
// second program goes, and a second detach gives back nothing; a uniform at
// -1 reaches GL unrecorded; a smaller count keeps a value's buffer, another
// kind replaces it, a link drops every value; glUseProgram(0) twice reaches GL
// once; the layer answers GL_CURRENT_PROGRAM with its handle. At suspend
// recorded objects keep their names; after their GL objects are gone, resume
// makes them again under the same handles, linked, with the last uniform
// values, and the draw gives the same pixel. MergeShaderStringArrays sends
// the vertex shader's three strings as one. Where Mesa has a program-binary
// format, a program loaded from another's binary draws, and is rebuilt from it.
TEST_F(EngineGraphics, ShaderAndProgramRecordsRebuildUnderTheirHandles) {
  Report r = Run(Screen::Headless, 2, "action = shaders\nshim = 1\n", "CacheShaders = 1\nMergeShaderStringArrays = 1\n");
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  // The layer's blit program, made at start, holds shader handles 1 and 2 and program 1.
  EXPECT_EQ(r["made"], "3,4,2,1");
  EXPECT_EQ(r["names"], "1");
  EXPECT_EQ(r["vertexsource"], "1,74");
  EXPECT_EQ(r["draw"], "0,255,0,255");
  EXPECT_EQ(r["current"], "2");
  EXPECT_EQ(r["compiler"], "1");
  EXPECT_EQ(r["usezero"], "1");
  EXPECT_EQ(r["table"].substr(0, 4), "1,1,") << r["table"];
  EXPECT_EQ(r["minusone"], "1,1");
  EXPECT_EQ(r["uniform2x4"], "9,4,8");
  EXPECT_EQ(r["uniform2x2"], "9,2,1,9");
  EXPECT_EQ(r["uniform3"], "13,1");
  EXPECT_EQ(r["tintvalue"], "17,1");
  EXPECT_EQ(r["afterrelink"], "0");
  EXPECT_EQ(r["reuse"], "1,1");
  EXPECT_EQ(r["shared"], "1,1,0,0");
  EXPECT_EQ(r["detachtwice"], "1");
  EXPECT_EQ(r["deletedcurrent"], "1,0");
  EXPECT_EQ(r["shaderbinary"], "42,6,1,1");
  EXPECT_EQ(r["binaryentries"], "1,1");
  EXPECT_EQ(r["lengths"], "void main() {}");
  if (r["programbinaryformats"] != "0") {
    EXPECT_EQ(r["frombinary"], "1,1,1");
    EXPECT_EQ(r["binarydraw"], "0,0,255,255");
    EXPECT_EQ(r["callthrough"], "1,1");
    EXPECT_EQ(r["binaryafterresume"], "0,0,255,255");
  }
  EXPECT_EQ(r["beforesuspend"], "255,0,255,255");
  EXPECT_EQ(r["released"], "1,1,1");
  EXPECT_EQ(r["rebuilt"], "1,1,0");
  EXPECT_EQ(r["relinked"], "1");
  EXPECT_EQ(r["afterresume"], "255,0,255,255");
  // A failed re-creation frees the handle with its record (it leaked before).
  EXPECT_EQ(r["failedrebuild"], "1,1,1");
  EXPECT_EQ(r["terminated"], "1");

  // Without CacheShaders the handles stay but only sources are kept: an
  // object without a record loses its GL name at suspend; strings pass as given.
  Report plain = Run(Screen::Headless, 2, "action = shaders\nshim = 1\n", "CacheShaders = 0\n");
  ASSERT_EQ(plain["init"], "1") << Dump(plain, last);
  EXPECT_EQ(plain["vertexsource"], "3,74");
  EXPECT_EQ(plain["draw"], "0,255,0,255");
  EXPECT_EQ(plain["table"].substr(0, 2), "0,");
  EXPECT_EQ(plain["reuse"], "1,1");
  EXPECT_EQ(plain["released"], "0,1,0");

  // With ConsistentHandles off GL's names pass through and no table is
  // consulted; merging still works from the sources kept under GL's names.
  Report off = Run(Screen::Headless, 2, "action = shaders\nshim = 1\nglint = \"2:0\"\n",
                   "ConsistentHandles = 0\nMergeShaderStringArrays = 1\n");
  ASSERT_EQ(off["init"], "1") << Dump(off, last);
  EXPECT_EQ(off["made"], "8,9,10,1");  // GL names shaders and programs from one count (the blit's first)
  EXPECT_EQ(off["vertexsource"], "1,74");
  EXPECT_EQ(off["draw"], "0,255,0,255");
  EXPECT_EQ(off["current"], "10");
  EXPECT_EQ(off["lengths"], "void main() {}");
}

// GL_SHADER_COMPILER: 0 with SimulateNoShaderCompiler, even with
// LoadPreCompiledShaderBinaries; 1 with the latter alone; GL's answer otherwise.
// On a GPU of another kind than 0 an invalid-enum error after glShaderSource is dropped.
TEST_F(EngineGraphics, ShaderCompilerQueryFollowsTheSettings) {
  const std::pair<std::string, std::string> cases[] = {
      {"SimulateNoShaderCompiler = 1\nLoadPreCompiledShaderBinaries = 1\n", "0,0"},
      {"LoadPreCompiledShaderBinaries = 1\n", "1,1"},
      {"", "1,1"},
  };
  for (const auto& [keys, expected] : cases) {
    Report r = Run(Screen::Headless, 2, "action = compiler\n", keys);
    EXPECT_EQ(r["compiler"], expected) << keys << Dump(r, last);
    EXPECT_EQ(r["aftersource"], "0,500");
  }
  Report emulator = Run(Screen::Headless, 2, "action = compiler\nshim = 1\nrenderer = \"PVRVFrame\"\n");
  EXPECT_EQ(emulator["aftersource"], "1,0") << Dump(emulator, last);
}

// On the emulator (either GPU kind) an invalid-enum error after a texture
// upload of the common formats and types, to a 2D target or a cube face, is
// dropped; after other uploads, or on other GPUs, it is reported.
TEST_F(EngineGraphics, TheEmulatorsInvalidEnumAfterCommonUploadsIsDropped) {
  struct Case {
    int gles;
    const char* renderer;
    const char* errors;
  } cases[] = {
      {2, "PVRVFrame", "0,0,0,0,0,0,0,0,500,500"},
      {2, "PVRVFrame Intel GMA", "0,0,0,0,0,0,0,0,500,500"},
      {2, "Mesa", "500,500,500,500,500,500,500,500,500,500"},
      {1, "PVRVFrame", "0,0,0,0,0,0,0,500,500"},
      {1, "Mesa", "500,500,500,500,500,500,500,500,500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gles) + " " + c.renderer);
    Report r = Run(Screen::Headless, c.gles,
                   std::string("action = teximageerrors\nshim = 1\nrenderer = \"") + c.renderer + "\"\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["teximage"], c.errors) << Dump(r, last);
  }
}

}  // namespace

namespace {

// The layer cache's file name: the folded djb2 hash of the merged source.
std::string CacheName(const std::string& merged) {
  uint32_t h = 5381;
  for (unsigned char c : merged) h = h * 33 + (c >= 'A' && c <= 'Z' ? c + 32 : c);
  char name[16];
  std::snprintf(name, sizeof name, "%08x.bin", h);
  return name;
}

std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("source_", 0) == 0 || name.rfind("binary_", 0) == 0) names.push_back(name);
  }
  return names;
}

std::string Bytes(const std::string& text) { return text; }

struct ShaderFiles : EngineGraphics {
  TempFolder tools{"gfx tools"};  // a blank in the tool's path
  TempFolder blankWork{"gfx work"};
  fs::path script = tools.path / "tool dir" / "compile.sh";
  fs::path runs = tools.path / "runs.txt";

  void SetUp() override {
    EngineGraphics::SetUp();
    // The host runs in a folder with a blank, so the temporary files' host paths have one too.
    std::swap(work.path, blankWork.path);
    // Stands in for a vendor's compiler: its arguments go to runs.txt, it
    // writes "BIN:" and the source, or nothing for a source saying EMPTY.
    tools.Write("tool dir/compile.sh", "#!/bin/sh\necho \"$@\" >> '" + runs.string() +
                                           "'\ncase \"$(cat \"$1\")\" in *EMPTY*) exit 3;; *ZERO*) : > \"$2\"; exit 0;; esac\n"
                                           "printf 'BIN:' > \"$2\"\ncat \"$1\" >> \"$2\"\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  std::string WriterKeys(bool withFormat) {
    return "PreCompileShaderBinaries = 1\nPreCompileShaderBinariesToolPath = \"" + script.string() +
           "\"\nPreCompileShaderBinariesVertexArgs = \"<sourceFile> <outputFile> <sourceFile>\"\n"
           "PreCompileShaderBinariesPixelArgs = \"-p <sourceFile> <outputFile>\"\n"
           "PreCompileShaderBinariesArgs = --extra\nPreCompileShaderBinariesOutputDir = \"ram://cache\"\n" +
           (withFormat ? "PreCompileShaderBinariesFormat = 0x1234\n" : "");
  }
};

// With PreCompileShaderBinaries the tool runs on each compiled shader, its
// host paths quoted so that a blank does not split them and only the first
// "<sourceFile>" replaced; the cache file is named by the merged source
// ("A" + "b" like "ab") and holds the format word and the tool's output, and
// the temporary files go. An output that is missing latches 1466 (the tool's
// exit code does not reach the layer) and keeps the source the tool failed
// on; an empty one latches 1466 too. A missing format latches 1466, and then
// nothing runs.
TEST_F(ShaderFiles, TheWriterRunsTheToolAndStoresItsOutput) {
  Report r = Run(Screen::Headless, 2, "action = shaderfiles\nshim = 1\nsources = \"A+b,EMPTY,ZERO\"\n", WriterKeys(true));
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["errors"], "0:0:1:0:0;5ba:0:1:0:0;5ba:0:1:0:0");
  const std::string cached = ReadWholeFile(work.path / "cache" / CacheName("ab"));
  EXPECT_EQ(cached, Bytes(std::string("\x34\x12\0\0", 4) + "BIN:Ab"));
  // Kept: the source of EMPTY and that of the blit's fragment shader, on
  // which this tool, given "-p" first, wrote over its source and left no output.
  const std::vector<std::string> kept = Leftovers(work.path);
  std::string keptText;
  int empty = 0;
  for (const std::string& name : kept) {
    const std::string text = ReadWholeFile(work.path / name);
    keptText += name + ": " + text + "\n";
    EXPECT_EQ(name.rfind("source_", 0), 0u) << name;
    empty += text == "EMPTY";
    fs::remove(work.path / name);
  }
  EXPECT_EQ(kept.size(), 2u) << keptText;
  EXPECT_EQ(empty, 1) << keptText;

  // A tool that cannot be started fails as well: every source is kept (the
  // blit program's two, compiled at start, and this case's).
  Report unstarted = Run(Screen::Headless, 2, "action = shaderfiles\nshim = 1\nsources = ab\n",
                         "PreCompileShaderBinaries = 1\nPreCompileShaderBinariesToolPath = \"" +
                             (tools.path / "missing.sh").string() +
                             "\"\nPreCompileShaderBinariesOutputDir = \"ram://cache\"\n"
                             "PreCompileShaderBinariesFormat = 0x1234\n");
  ASSERT_EQ(unstarted["init"], "1") << Dump(unstarted, last);
  EXPECT_EQ(unstarted["errors"], "5ba:0:1:0:0");
  const std::vector<std::string> unstartedKept = Leftovers(work.path);
  EXPECT_EQ(unstartedKept.size(), 3u);
  int sources = 0, ab = 0;
  for (const std::string& name : unstartedKept) {
    sources += name.rfind("source_", 0) == 0;
    ab += ReadWholeFile(work.path / name) == "ab";
    fs::remove(work.path / name);
  }
  EXPECT_EQ(sources, 3);
  EXPECT_EQ(ab, 1);
  const std::string ran = ReadWholeFile(runs);
  // The blit program's two shaders, compiled at start, ran it first.
  EXPECT_EQ(std::count(ran.begin(), ran.end(), '\n'), 5) << ran;
  const std::string firstLine = ran.substr(0, ran.find('\n'));
  EXPECT_NE(firstLine.find("gfx work"), std::string::npos) << firstLine;
  EXPECT_NE(firstLine.find("/source_"), std::string::npos) << firstLine;
  EXPECT_NE(firstLine.find("/binary_"), std::string::npos) << firstLine;
  EXPECT_NE(firstLine.find(" <sourceFile> --extra"), std::string::npos) << firstLine;

  Report unformatted = Run(Screen::Headless, 2, "action = shaderfiles\nshim = 1\nsources = ab\n", WriterKeys(false));
  ASSERT_EQ(unformatted["init"], "1") << Dump(unformatted, last);
  EXPECT_EQ(unformatted["errors"], "5ba:0:1:0:0");
  EXPECT_EQ(ReadWholeFile(runs), ran);
  EXPECT_TRUE(Leftovers(work.path).empty());
}

// With LoadPreCompiledShaderBinaries the compile loads the cache file instead:
// its bytes after the format word go to glShaderBinary (Mesa has no binary
// formats and refuses them with GL_INVALID_ENUM); a file of 4 bytes, or a
// missing one, gives nothing. The renderer's files are read through the
// serialisation stream, whose state is given back; a count past the file's
// end, a cut header or a missing file fail.
TEST_F(ShaderFiles, TheCacheAndTheRendererFilesAreRead) {
  work.Write("cache/" + CacheName("good"), std::string("\x42\0\0\0", 4) + "XYZW12");
  work.Write("cache/" + CacheName("four"), std::string("\x42\0\0\0", 4));
  const std::string header("=\x03\x07\x00\x00\x00", 6);
  data.Write("shader_bin/0000abcd.bin", header + std::string("\x21\0\0\0\x05\0\0\0", 8) + "HELLO");
  data.Write("shader_bin/0000bad0.bin", header + std::string("\x21\0\0\0\x64\0\0\0", 8) + "HEL");
  data.Write("shader_bin/0000cut0.bin", std::string("=\x03", 2));
  Report r = Run(Screen::Headless, 2,
                 "action = shaderfiles\nshim = 1\nsources = \"good,four,none\"\n"
                 "renderer = \"shader_bin/0000abcd.bin,shader_bin/0000bad0.bin,shader_bin/0000cut0.bin,"
                 "shader_bin/00000000.bin\"\n",
                 "LoadPreCompiledShaderBinaries = 1\nPreCompileShaderBinariesOutputDir = \"ram://cache\"\n");
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["errors"], "500:1:0:42:6;0:0:0:0:0;0:0:0:0:0");
  EXPECT_EQ(r["renderer"], "1:21:5:HELLO;0:0:0:;0:0:0:;0:0:0:");
  EXPECT_EQ(r["stream"], "10203,outer,1");

  // Recorded shaders rebuilt: the one with a cache file from it, the others compiled.
  Report rebuilt = Run(Screen::Headless, 2, "action = shaderfiles\nshim = 1\nsources = \"good,four,none\"\nrebuild = 1\n",
                       "CacheShaders = 1\nLoadPreCompiledShaderBinaries = 1\n"
                       "PreCompileShaderBinariesOutputDir = \"ram://cache\"\n");
  ASSERT_EQ(rebuilt["init"], "1") << Dump(rebuilt, last);
  EXPECT_EQ(rebuilt["rebuildcalls"], "1,4");  // with the blit program's two shaders
}

}  // namespace

// ---- Context save and restore ----

const char* const kRgba8888 = "EGL_ALPHA_SIZE = 8\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n";

struct ContextRestore : EngineGraphics {
  void SetUp() override {
    EngineGraphics::SetUp();
    windowWidth = 320;
    windowHeight = 240;
  }
};

// The blit shows the texture upright with y up: the first row read back is the
// texture's last; colour 0 with no texture writes transparent black.
TEST_F(ContextRestore, BlitQuadRowsAndTransparentBlack) {
  for (int gles : {2, 1}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(Screen::Headless, gles, "action = blit\n", kRgba8888);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["firstrow"], "0,252,192,255") << Dump(r, last);
    EXPECT_EQ(r["wrongrows"], "0");
    EXPECT_EQ(r["outside"], "255,0,0,255");
    EXPECT_EQ(r["transparent"], "1");
    EXPECT_EQ(r["program"], gles == 2 ? "1" : "0");
  }
}

// A 300x200 texture drawn through a framebuffer on a 320x240 surface is read
// back in 256x128 tiles (2 x 2) before the context goes, and draws the same
// after; again at the next suspend with what was drawn since. The four pairs
// are converted; a pair that cannot be gets a zeroed block, not garbage. Under
// 1.1 the framebuffers are the extension's. A blit program made without
// CacheShaders has no record: it is made again at resume, so the second
// suspend still draws the tiles.
TEST_F(ContextRestore, DrawnTexturesAreCapturedInTilesAndComeBack) {
  struct Case {
    int gles;
    const char* gl;
    const char* blit;
  } cases[] = {{2, "", "1"}, {2, "CacheShaders = 0\n", "1"}, {1, "", "-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("GLES " + std::to_string(c.gles) + " " + c.gl);
    Report r = Run(Screen::Headless, c.gles, "action = capture\nshim = 1\nformats = 01234\n",
                   std::string(kRgba8888) + c.gl);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    if (c.gles == 1) {
      EXPECT_EQ(r["fbo"], "1");  // the extension's framebuffers: Mesa's 1.1 context lists it
    }
    const int bytes[5] = {4, 2, 2, 3, 2};
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Four converted textures of four tiles each, and the blanking draws none.
      EXPECT_EQ(r["reads" + std::to_string(round)], "16;256x128") << Dump(r, last);
      EXPECT_EQ(r["blit" + std::to_string(round)], c.blit);
      for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        const std::string at = std::to_string(round) + "." + std::to_string(i);
        EXPECT_EQ(r["complete" + std::to_string(i)], "1");
        EXPECT_EQ(r["level" + at], std::to_string(300 * 200 * bytes[i]) + ",1");
        if (i < 4) {
          EXPECT_EQ(r["same" + at], "1") << Dump(r, last);
        } else {
          EXPECT_EQ(r["zero" + at], "1") << Dump(r, last);
        }
      }
    }
  }
}

// Two suspends run the sequence once and really end EGL; two resumes make it
// once; a resume while running does nothing. With CacheState the engine's
// state and viewport come back, without it GL keeps its defaults.
TEST_F(ContextRestore, SuspendAndResumeRunOnceAndRestoreTheShadow) {
  struct Case {
    const char* gl;
    const char* state;
    const char* viewport;
    const char* inForce;
  } cases[] = {
      {"", "0.25,0.5,0.75,1;1;302", "1,2,30,20", "1"},
      {"CacheState = 0\n", "0,0,0,0;0;1", "0,0,320,240", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gl);
    Report r = Run(Screen::Headless, 2, "action = cycle\nshim = 1\n", std::string(kRgba8888) + c.gl);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["resumefirst"], "0,0,1");
    EXPECT_EQ(r["suspended"], "1,1,1,1") << Dump(r, last);
    EXPECT_EQ(r["resumed"], "1,1,1,0") << Dump(r, last);
    EXPECT_EQ(r["state"], c.state);
    EXPECT_EQ(r["viewport"], c.viewport);
    EXPECT_EQ(r["inforce"], c.inForce);
  }
}

// Entering and leaving fullscreen through "vktWindow" on the 2.0 back end
// raises a suspend and a resume each time, headless too: EGL is ended and made
// again, and the next frame, drawn without setting anything again, is the same.
TEST_F(ContextRestore, FullscreenSwitchRebuildsEverythingUnderTheSameHandles) {
  windowWidth = 64;
  windowHeight = 48;
  Report r = Run(Screen::Headless, 2, "action = fullscreen\nshim = 1\n", kRgba8888);
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["entered"], "0,1,1,1") << Dump(r, last);
  EXPECT_EQ(r["left"], "0,2,2,2,2") << Dump(r, last);
  EXPECT_EQ(r["size"], "64x48");
  EXPECT_EQ(r["sameframe"], "1") << Dump(r, last);
  EXPECT_EQ(r["names"], "1,1");
  EXPECT_EQ(r["sparefree"], "1");
  EXPECT_EQ(r["current"], "1");
}

// Under 1.1 the matrices built by multiplication are read back from GL before
// the suspend; light positions are set again before the modelview matrix is,
// so GL holds them as they were placed (under the identity).
TEST_F(ContextRestore, MatricesAndLightPositionsSurviveUnderGles1) {
  Report r = Run(Screen::Headless, 1, "action = matrices\n", kRgba8888);
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["before.light0"], "1,2,3,1");
  EXPECT_EQ(r["before.modelview12"], "10,20,30");
  EXPECT_EQ(r["after"], r["before"]) << Dump(r, last);
  EXPECT_EQ(r["after.light0"], "1,2,3,1");
  EXPECT_EQ(r["matrixmode"], "1700");
}
