// The KvZr renderer in the real host: the renderer probe module runs a
// scenario ([probe] action) on Mesa headless (surfaceless EGL) under both
// OpenGL ES back ends and reports what it saw in ram://report.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer_run_fixture.h"

namespace fs = std::filesystem;
using vkt_test::ReadWholeFile;
using renderertest::Dump;
using renderertest::RendererRun;
using renderertest::Report;

namespace {

struct EngineRenderer : RendererRun {
  // Runs one scenario; the [probe], [zr] and [gl] keys and extra [vkt] keys.
  Report Run(int gles, const std::string& probeKeys, const std::string& zrKeys = "", const std::string& glKeys = "",
             const std::string& vktKeys = "") {
    return RunScenario(gles, probeKeys, zrKeys, glKeys, vktKeys, 128, 64);
  }
};

const char kUnsupported[] = "This build does not support SW rendering, and the device does not have HW support.";

// ---- Start-up ----

TEST_F(EngineRenderer, StartsWithNoConfigurationOnBothBackEnds) {
  struct Case {
    int gles;
    const char* apiMode;
    unsigned caps;
  } cases[] = {{1, "1", 0x6FFF}, {2, "2", 0x6F7E}};
  for (const Case& c : cases) {
    SCOPED_TRACE("GLES " + std::to_string(c.gles));
    Report r = Run(c.gles, "action = start\n");
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r["slots"], "32,4");
    EXPECT_EQ(r["datacache"], "16384");
    EXPECT_EQ(r["depthfunc"], "203");
    EXPECT_EQ(r["gldepthfunc"], "203");
    EXPECT_EQ(r["brightness"], "10");
    EXPECT_EQ(r["default"], "5,255,255,255,255;255,255,255,255;0");
    EXPECT_EQ(r["apimode"], c.apiMode);
    EXPECT_EQ(r.Hex("caps"), c.caps) << Dump(r, last);
    EXPECT_EQ(r["unsupported"], "0");
    EXPECT_EQ(r.Hex("renderflags"), 0x380000u);
    EXPECT_EQ(r["clearcolour"], "128,128,255,255");
    EXPECT_EQ(r["device"], "128,64,128,64");
    EXPECT_EQ(r["clip"], "0,0,128,64");
    EXPECT_EQ(r["ops"], "1,1,1");
    EXPECT_EQ(r["virtualres"], "0,1");
    // Mesa's 2.0 context reports 192 combined units: the count stops at 32.
    const int stages = r.Int("stages");
    EXPECT_GE(stages, 1);
    EXPECT_LE(stages, 32);
    if (c.gles == 2) {
      EXPECT_EQ(stages, 32);
    }
    // Two starts and one stop leave it running; the second stop ends it and the GL layer.
    EXPECT_EQ(r["init2"], "1");
    EXPECT_EQ(r["afterfirststop"], "1,1");
    EXPECT_EQ(r["afterlaststop"], "0,0");
    EXPECT_EQ(r["count"], "0");
    EXPECT_EQ(last.err.find(kUnsupported), std::string::npos);
  }
}

TEST_F(EngineRenderer, DispBrightMapsToTheBrightnessLevel) {
  const std::pair<const char*, const char*> cases[] = {{"20", "0"}, {"-3", "15"}, {"7", "10"}, {"8", "9"}, {"0", "15"}};
  for (const auto& [setting, level] : cases) {
    SCOPED_TRACE(setting);
    Report r = Run(1, "action = start\n", "", "", std::string("DispBright = ") + setting + "\n");
    EXPECT_EQ(r["brightness"], level) << Dump(r, last);
  }
}

TEST_F(EngineRenderer, KeysSetSlotsDepthFunctionAndLegacyMaterial) {
  Report r = Run(1, "action = start\n",
                 "NumSlotsFront = 5\nNumSlotsBack = 2\nDrawPriorityFIFO = 1\nLegacyMaterialDefaults = 1\n"
                 "DataCacheSize = 4096\nDisplayFramerate = 1\nDisableCustomShaders = 1\n");
  ASSERT_EQ(r["init"], "1") << Dump(r, last);
  EXPECT_EQ(r["slots"], "5,2");
  EXPECT_EQ(r["datacache"], "4096");
  EXPECT_EQ(r["depthfunc"], "201");
  EXPECT_EQ(r["gldepthfunc"], "201");
  EXPECT_EQ(r["default"], "5,128,128,128,255;128,128,128,255;0");
  EXPECT_EQ(r.Hex("renderflags"), 0x3B80000u);
  EXPECT_NE(r.Hex("options") & (1u << 14), 0u);
}

// Renderer strings Mesa never reports, answered through the shim.
TEST_F(EngineRenderer, RendererQuirksAndOverrides) {
  struct Case {
    int gles;
    std::string probe, zr;
    unsigned caps;
    bool unsupported;
  } cases[] = {
      {1, "renderer = PowerVR SGX 540\n", "", 0x7FFF, false},
      {1, "renderer = Mali-400 MP\n", "", 0x7EFF, false},
      {1, "renderer = Mali-400 MP\n", "TBDR = 0\n", 0x6EFF, false},
      {1, "renderer = ANGLE (Intel, DX11)\n", "", 0x2FFF, false},
      {1, "renderer = ANGLE (Intel, DX9)\n", "", 0x6FFF, false},
      {1, "renderer = Adreno MSM7227\n", "", 0x6FFD, false},
      {1, "renderer = Hybrid Rasteriser\n", "", 0x6FFF, true},
      {1, "renderer = Android PixelFlinger 1.4\n", "", 0x6FFF, true},
      {1, "renderer = Android PixelFlinger 1.4\n", "AllowAndroidPixelFlinger = 1\n", 0x6FFF, false},
      {1, "renderer = Something\nvendor = Nokia\n", "", 0x6FFF, true},
      {1, "renderer = GoForce Nokia\n", "", 0x6FFF, false},
      {1, "", "DisableFBOSurface = 1\nDisableCTISurface = 1\nDisableEGLSurface = 1\n", 0x6FF8, false},
      {1, "", "RGBAUpload = 0\nPersistentDepth = 0\nAllowCTISurfaces = 0\n", 0x4FDE, false},
      {2, "", "AllowCTISurfaces = 1\nPower2Surfaces = 1\n", 0x6FFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe + c.zr);
    Report r = Run(c.gles, "action = start\nshim = 1\n" + c.probe, c.zr);
    ASSERT_EQ(r["init"], "1") << Dump(r, last);
    EXPECT_EQ(r.Hex("caps"), c.caps) << Dump(r, last);
    EXPECT_EQ(r["unsupported"], c.unsupported ? "1" : "0");
    EXPECT_EQ(last.err.find(kUnsupported) != std::string::npos, c.unsupported) << last.err;
  }
}

// A state that cannot be allocated leaves the renderer stopped and every entry harmless.
TEST_F(EngineRenderer, AFailedStateAllocationStartsNothing) {
  Report r = Run(1, "action = allocfail\n");
  EXPECT_EQ(r["init"], "0") << Dump(r, last);
  EXPECT_EQ(r["state"], "0");
  EXPECT_EQ(r["count"], "0");
  EXPECT_EQ(r["scratch"], "0");
  EXPECT_EQ(r["alloc"], "0");
  EXPECT_EQ(r["material"], "5");
  EXPECT_EQ(r["after"], "0");
  EXPECT_EQ(r["retry"], "1");
}

// Blocks are 8-byte aligned (16 for float data); past the end there is nothing.
TEST_F(EngineRenderer, DataCacheAlignsAndStopsAtItsEnd) {
  for (int size : {16384, 1000}) {
    SCOPED_TRACE(size);
    Report r = Run(1, "action = datacache\n", "DataCacheSize = " + std::to_string(size) + "\n");
    ASSERT_EQ(r["size"], std::to_string(size)) << Dump(r, last);
    EXPECT_EQ(r["aligned"], "1,1,1");
    EXPECT_EQ(r["order"], "1,1");
    std::istringstream scratch(r["scratch"]);
    int count = 0, inside = 0;
    char comma;
    scratch >> count >> comma >> inside;
    EXPECT_EQ(inside, 1);
    const int materialSize = r.Int("materialsize");
    const int aligned = (materialSize + 7) / 8 * 8;
    // What is left after the three small blocks (at most 32 bytes) holds that many materials.
    EXPECT_LE(count * aligned, size - 24);
    EXPECT_GT((count + 1) * aligned, size - 48);
    EXPECT_EQ(r["scratchcopy"], count > 0 ? "5,255" : "<none>");
    EXPECT_EQ(r["full"], "1");
    EXPECT_EQ(r["afterreset"], "1");
  }
}

// ---- Upload ----

TEST_F(EngineRenderer, Rgb888PadsToPowerOfTwoAsBgr888WithItsUVScale) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = upload\ncase = rgb888\n", "", "CacheTextures = 1\n");
    ASSERT_EQ(r["read"], "1") << Dump(r, last);
    EXPECT_EQ(r["glformat"], "10");
    EXPECT_EQ(r["uvscale"], "3200,3840");
    EXPECT_EQ(r["level0"], "128,64,1907,1401");
    EXPECT_EQ(r["shifts"], "9,10");
    EXPECT_EQ(r["alpha"], "0,1");
    EXPECT_EQ(r["pixels"], "0,0,7,255;99,59,7,255;37,21,7,255;0,0,7,255;99,0,7,255") << Dump(r, last);
  }
}

TEST_F(EngineRenderer, MagentaBecomesTransparentOnlyOnTexturesWithAlpha) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report keyed = Run(gles, "action = upload\ncase = key565\n");
    ASSERT_EQ(keyed["read"], "1") << Dump(keyed, last);
    EXPECT_EQ(keyed["glformat"], "5");
    EXPECT_EQ(keyed["alpha"], "1,0");
    // The magenta texels lose their alpha; the fill of transparent texels then
    // gives them their opaque neighbours' colour.
    EXPECT_EQ(keyed["pixels"], "255,255,255,255;255,255,255,0;255,255,255,0");

    Report plain = Run(gles, "action = upload\ncase = key565off\n");
    ASSERT_EQ(plain["read"], "1") << Dump(plain, last);
    EXPECT_EQ(plain["glformat"], "3");
    EXPECT_EQ(plain["alpha"], "0,1");
    EXPECT_EQ(plain["pixels"], "255,255,255,255;255,0,255,255;255,0,255,255");
  }
}

TEST_F(EngineRenderer, MipmapOffsetDropsTheTopLevel) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = upload\ncase = mipoffset\n", "GLMipmapOffset = 1\n", "CacheTextures = 1\n");
    EXPECT_EQ(r["level0"].substr(0, 8), "128,128,") << Dump(r, last);
    EXPECT_EQ(r["levels"], "8");
    EXPECT_EQ(r["pixels"], "128,128,128,255");
    Report flat = Run(gles, "action = upload\ncase = mipoffset_nomips\n", "GLMipmapOffset = 1\n", "CacheTextures = 1\n");
    EXPECT_EQ(flat["level0"].substr(0, 8), "256,256,") << Dump(flat, last);
    EXPECT_EQ(flat["levels"], "1");
  }
}

// On 1.1 the paletted block goes to GL as it is; Mesa's 2.0 context has no
// paletted formats, so the palette is expanded first. Same pixels either way.
TEST_F(EngineRenderer, SixteenColourTexturesUploadPalettedOrExpanded) {
  const std::string pixels = "0,0,0,255;255,0,0,255;255,255,0,255;0,255,255,255;0,255,0,255";
  Report one = Run(1, "action = upload\ncase = palette4\nshim = 1\nwatch = glCompressedTexImage2D\n");
  ASSERT_EQ(one["read"], "1") << Dump(one, last);
  EXPECT_EQ(one["calls.glCompressedTexImage2D"].substr(0, 24), "1;3553,0,35730,8,8,0,64,") << Dump(one, last);
  EXPECT_EQ(one["glformat"], "19");
  EXPECT_EQ(one["pixels"], pixels) << Dump(one, last);

  Report two = Run(2, "action = upload\ncase = palette4\nshim = 1\nwatch = glCompressedTexImage2D\n");
  ASSERT_EQ(two["read"], "1") << Dump(two, last);
  EXPECT_EQ(two["calls.glCompressedTexImage2D"], "0");
  EXPECT_EQ(two["glformat"], "3");
  EXPECT_EQ(two["pixels"], pixels) << Dump(two, last);
}

TEST_F(EngineRenderer, AlphaDetection) {
  Report r = Run(1, "action = upload\ncase = alpha\n");
  EXPECT_EQ(r["hasalpha"], "0,1,0") << Dump(r, last);
  EXPECT_EQ(r["bits"], "01,01");
}

TEST_F(EngineRenderer, SwitchingMipmappingOffSendsLinearMinificationAtOnce) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = mipswitch\n");
    EXPECT_EQ(r["minfilter"], "2701,2601") << Dump(r, last);
    EXPECT_EQ(r["nofilter"], "2600");
  }
}

// A mip chain that does not fit the data cache is built on the heap: every level still arrives.
TEST_F(EngineRenderer, MipChainsTakeTheHeapWhenTheDataCacheIsTooSmall) {
  Report r = Run(1, "action = upload\ncase = mipoffset\n", "DataCacheSize = 64\n", "CacheTextures = 1\n");
  EXPECT_EQ(r["level0"].substr(0, 8), "256,256,") << Dump(r, last);
  EXPECT_EQ(r["levels"], "9");
}

// Texels and palettes changed after the upload reach GL; a kept palette comes
// back as 1555 entries; NoTextureUpload sends one placeholder texel instead.
TEST_F(EngineRenderer, TexelAndPaletteChangesReachGL) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report texels = Run(gles, "action = upload\ncase = texels\nshim = 1\n");
    EXPECT_EQ(texels["fastpath"], "1,0") << Dump(texels, last);
    EXPECT_EQ(texels["pixels"], "255,0,0,255");
    Report palette = Run(gles, "action = upload\ncase = palette\n");
    EXPECT_EQ(palette["palette16"], "1,ffff") << Dump(palette, last);
    EXPECT_EQ(palette["pixels"], "0,255,0,255");
    Report placeholder = Run(gles, "action = upload\ncase = texels\n", "NoTextureUpload = 1\n");
    EXPECT_EQ(placeholder["pixels"].substr(0, 10), "0,255,0,25") << Dump(placeholder, last);
  }
}

// ---- Stored forms ----

TEST_F(EngineRenderer, StoredFormsOfMaterialsAndTextures) {
  Report r = Run(1, "action = stored\n");
  // Equal to a fresh material but for stage 0: 1 + 4 + 4 bytes after the hash.
  EXPECT_EQ(r["short"], "9") << Dump(r, last);
  EXPECT_EQ(r["shortback"], "abcd,50008,4660,0,0");
  EXPECT_EQ(r["full"], "51,-300,7,33,99,4660,0,0");
  // 3.4.8 with alpha mode 0 reads DEFAULT.
  EXPECT_EQ(r["v348"], "5,8,0,0");
  // 3.5.0: two stages, no specular (the default power 10 stays), no technique;
  // preset 1 without a stage-1 texture resolves to 0.
  EXPECT_EQ(r["v350"], "6,4,9,10,77,1,0,0");
  EXPECT_EQ(r["v350resolved"], "0,2,1");
  // More than four stored stages: four kept; a count past the file fails the read.
  EXPECT_EQ(r["stages6"], "256,259,5,0,0");
  EXPECT_EQ(r["stages0"].substr(r["stages0"].size() - 2), ",1");
  // A 3.5.0 texture keeps the UV scale and reads no extra block; bits 13 and 14
  // keep what the texture had, bit 9 is set and bit 0 cleared.
  EXPECT_EQ(r["tex350"], "4096,4096,0,1,1,1,0,1,0,0");
  EXPECT_EQ(r["mipcount"], "0,1");
  EXPECT_EQ(r["names"], "159,20");
  EXPECT_EQ(r["animated"], "0,1,1,1,3");
}

// ---- Materials applied ----

TEST_F(EngineRenderer, MaterialsApplyBlendingAlphaTestCullingAndDepthWrites) {
  // key=blend on, source, destination; alpha test on, function, reference; cull on, face; depth writes
  const std::map<std::string, std::string> fixed = {
      {"half", "1,302,303;0,207,0.000;1,405;0"},     {"add", "1,302,1;0,207,0.000;1,404;0"},
      {"sub", "1,0,301;0,207,0.000;0,404;0"},        {"textured", "0,0,301;1,204,0.750;1,405;1"},
      {"tested", "0,0,301;1,204,0.502;1,405;0"},     {"multiply", "1,0,300;0,204,0.502;1,405;1"},
      {"plain", "0,0,300;1,207,0.000;1,405;1"},
  };
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = apply\nshim = 1\n");
    for (const auto& [key, expected] : fixed) {
      std::string want = expected;
      if (gles == 2) want = want.substr(0, want.find(';')) + ";-1,ffffffff,-1.000" + want.substr(want.find(';', want.find(';') + 1));
      EXPECT_EQ(r[key], want) << key << "\n" << Dump(r, last);
    }
    EXPECT_EQ(r["bound"], "1");
    EXPECT_EQ(r["rebind"], "0");
  }
}

// ---- Frames (fixed-function path) ----

const char kRgba8888[] = "EGL_ALPHA_SIZE = 8\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n";

// One frame, read back at chosen pixels (window 128 x 64, clear colour (0, 0, 64)).
TEST_F(EngineRenderer, AFrameOfSpritesQuadsPolygonsBlendsAndSlots) {
  Report r = Run(1, "action = frame\n", "", kRgba8888);
  ASSERT_EQ(r["apimode"], "1") << Dump(r, last);
  EXPECT_EQ(r["singlesprite"], "1");
  EXPECT_EQ(r["twotriangles"], "0,0");
  EXPECT_EQ(r["sprite"], "200,100,50,255") << Dump(r, last);
  EXPECT_EQ(r["quad"], "0,255,0,255");
  EXPECT_EQ(r["hexagon"], "0,0,255,255");
  EXPECT_EQ(r["hexagonlow"], "0,0,255,255");
  EXPECT_EQ(r["notch"], "0,0,64,255");
  // HALF: white at alpha 128 over (0, 0, 64): 255 x 128/255 and 255 x 128/255 + 64 x 127/255.
  EXPECT_EQ(r["half"], "128,128,160,191");
  // UNMODULATE_F + HALF: flat (1, 1, 1, 0.5) although the colours are red.
  EXPECT_EQ(r["unmodulated"], "128,128,160,191");
  EXPECT_EQ(r["add"], "0,100,64,255");
  // The front slot (red) draws after the back slot (green) queued later.
  EXPECT_EQ(r["slots"], "255,0,0,255");
  EXPECT_EQ(r["dropped"], "0,0,64,255");
  EXPECT_EQ(r["clipped"], "255,255,255,255");
  EXPECT_EQ(r["outside"], "0,0,64,255");
  EXPECT_EQ(r["background"], "0,0,64,255");
  EXPECT_EQ(r["bright"], "0,0,64,255");
}

// DispBright 0 darkens by black at alpha 21 (level 15); 15 adds (64, 64, 64) (level 0).
TEST_F(EngineRenderer, BrightnessOverlayAtTheSwap) {
  Report dark = Run(1, "action = frame\n", "", kRgba8888, "DispBright = 0\n");
  // 64 x (255 - 21) / 255 = 58.7.
  EXPECT_EQ(dark["bright"], "0,0,59,236") << Dump(dark, last);
  Report light = Run(1, "action = frame\n", "", kRgba8888, "DispBright = 15\n");
  EXPECT_EQ(light["bright"], "64,64,128,255") << Dump(light, last);
}

TEST_F(EngineRenderer, FlushMergingMaterialOrderDepthClearsAndFrameTime) {
  Report r = Run(1, "action = frameshim\nshim = 1\n", "PersistentDepth = 0\n", kRgba8888);
  // M1, M2, M1 grouped: M1 applied, then M2, once each.
  EXPECT_EQ(r["applied"], "2,1,1") << Dump(r, last);
  // Two compatible triangle lists: one glDrawElements of both lists in order.
  EXPECT_EQ(r["merged"], "1,6;0,1,2,0,2,3");
  EXPECT_EQ(r["empty"], "0,1");
  // The depth clear right after a swap is skipped; once something drew it is made.
  EXPECT_EQ(r["depthclear"], "0,1");
  EXPECT_EQ(r["frame9"], "9,4096000");
  EXPECT_EQ(r["frame10"], "10,1");
  EXPECT_EQ(r["depthranges"], "2");
}

// ---- Stream descriptors, view windows, generated streams ----

// Descriptors in GL buffers (positions and colours in one buffer at two
// offsets, indices in an element buffer), interleaved client memory with a
// stride, a buffered strip drawn without indices and UVs from a buffer all
// reach the pixels; the buffers are unbound after the draws.
TEST_F(EngineRenderer, StreamDescriptorsDrawFromBuffersAndClientMemory) {
  Report r = Run(1, "action = streams\n", "", kRgba8888);
  ASSERT_EQ(r["buffered"], "255,0,0,255") << Dump(r, last);
  EXPECT_EQ(r["interleaved"], "0,255,0,255");
  EXPECT_EQ(r["unindexed"], "0,0,255,255");
  EXPECT_EQ(r["uvleft"], "200,100,50,255");
  EXPECT_EQ(r["uvright"], "50,100,200,255");
  EXPECT_EQ(r["background"], "0,0,64,255");
  EXPECT_EQ(r["bindings"], "0,0");
  // Strided client memory is not handed to the CPU-side builders; the plain
  // setters drop the descriptor of their kind.
  EXPECT_EQ(r["readable"], "0,0");
  EXPECT_EQ(r["colourdesc"], "0");
  EXPECT_EQ(r["positiondesc"], "0");
}

// The calls descriptors become: a short type takes the override (GL_FIXED)
// unless the float flag is set; client pointers keep all 64 bits (a module's
// data lies above 4 GiB); a buffer is bound for the pointer call and unbound
// after it, its offset passed as the pointer; no index stream draws arrays;
// the attribute call (2.0) leaves its buffer bound and a stream with neither
// buffer nor pointer makes no call.
TEST_F(EngineRenderer, StreamDescriptorsBecomeTheirGLCalls) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = streamcalls\nshim = 1\n");
    EXPECT_EQ(r["pointers"], "2,140c,12,data+high;2,1402,12,data+high;2,1406,12,data+high;3,1406,20,12;")
        << Dump(r, last);
    EXPECT_EQ(r["binds"], "2");
    EXPECT_EQ(r["draws"], "1,1;4,3,1403,6;2");
    if (gles == 2) {
      EXPECT_EQ(r["attrib"], "1,3,1406,0,20,12;1,1");
      EXPECT_EQ(r["attribnone"], "0");
    }
  }
}

// A view-space quad at (90, 40)-(100, 50) lands on those pixels under the
// window (0, 0, 128, 64) and on half of them under (0, 0, 256, 128).
TEST_F(EngineRenderer, ViewWindowProjectsThreeDBatchesOrthographically) {
  Report r = Run(1, "action = viewwindow\n", "", kRgba8888);
  EXPECT_EQ(r["window1"], "255,255,0,255") << Dump(r, last);
  EXPECT_EQ(r["window1outside"], "0,0,64,255");
  EXPECT_EQ(r["window2"], "255,255,0,255");
  EXPECT_EQ(r["window2outside"], "0,0,64,255");
  EXPECT_EQ(r["windowflag"], "0");
}

TEST_F(EngineRenderer, EnvironmentUVsAndFlatShadingExpansion) {
  Report r = Run(1, "action = expand\n");
  // Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) after orthonormalisation.
  EXPECT_EQ(r["envmap"], "1,1,0.5,1,0,0.5,0.5,0.5") << Dump(r, last);
  EXPECT_EQ(r["envplain"], "0");
  EXPECT_EQ(r["flat"], "0,6,1,6;0 0/30 0 10/30 10 0/30 10 0/40 0 10/40 10 10/40 ");
  EXPECT_EQ(r["flatkept"], "1,1");
}

// A surface-size event (rotation 1) through the runtime's registry is taken
// at the next swap: queued work dropped, the rotation applied, the geometry
// callbacks (id 2) called once, the clip back to the whole surface.
TEST_F(EngineRenderer, DisplayCheckTakesASurfaceChangeAtTheSwap) {
  Report r = Run(1, "action = surfacechange\n");
  EXPECT_EQ(r["before"], "0,0,128,64") << Dump(r, last);
  // The event waits for the application thread's next yield, the swap's own.
  EXPECT_EQ(r["pending"], "0");
  EXPECT_EQ(r["after"], "1,1,64,128,0,1");
  EXPECT_EQ(r["clip"], "0,0,128,64");
  EXPECT_EQ(r["again"], "1");
}

// A 3D quad skinned by 10 bones: the batch carries the bones and skin
// streams; where GL offers a matrix palette (answered through the shim; Mesa
// has none) the first 8 bones are loaded (one glMultMatrixf each, after the
// view window's) and the palette is off again after the draw; without one the
// quad is drawn in its bind pose.
TEST_F(EngineRenderer, SkinnedBatchesLoadTheMatrixPaletteWhereGLHasOne) {
  Report plain = Run(1, "action = skinning\nshim = 1\n", "", kRgba8888);
  EXPECT_EQ(plain["batchbones"], "10,1") << Dump(plain, last);
  EXPECT_EQ(plain["palette"], "1");
  EXPECT_EQ(plain["skinned"], "255,255,255,255");
  EXPECT_EQ(plain["off"], "0");
  Report palette = Run(1, "action = skinning\nshim = 1\nextensions = GL_OES_matrix_palette\n", "", kRgba8888);
  EXPECT_EQ(palette["palette"], "9") << Dump(palette, last);
  EXPECT_EQ(palette["lastdisable"], "8840");
}

}  // namespace

// ---- Program and shader caches ----

// A program's record holds the locations of the standard uniforms and
// attributes it uses, with value copies carved from the shadow memory (16 +
// 4 + 1 floats here) until it runs out; lookups go by key; a clear deletes the
// programs and the next add takes slot 0; a full cache is cleared before the
// next add rather than written past.
TEST_F(EngineRenderer, ProgramCacheRecordsLookupsAndClears) {
  Report r = Run(2, "action = programcache\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  EXPECT_EQ(r["standard"], "0,3,3,2,0,1,-1");
  EXPECT_EQ(r["copies"], "1,0,1,1");
  EXPECT_EQ(r["shadowtaken"], "84");
  EXPECT_EQ(r["own"], "1,0,1,1");  // "other" is no standard attribute
  EXPECT_EQ(r["shadowfree"], std::to_string(30000 - 84 - 64));
  EXPECT_EQ(r["find"], "1,1,1,1,2");
  EXPECT_EQ(r["cleared"], "0,1,1,0");
  EXPECT_EQ(r["afterclear"], "0,1");
  EXPECT_EQ(r["full"], "200,0,1,1");

  // With room for the first program's copies only, the second's uniform has
  // none (it is then sent on every draw).
  Report small = Run(2, "action = programcache\n", "ShaderUniformShadowMem = 100\n");
  EXPECT_EQ(small["shadowtaken"], "84");
  EXPECT_EQ(small["own"], "1,0,1,0");
  EXPECT_EQ(small["shadowfree"], "16");
}

// ---- The programmable path ----

namespace {

// "r,g,b,a" as numbers.
std::vector<int> Channels(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) out.push_back(std::stoi(part));
  return out;
}

// Every pixel key of `one` is in `two` within +-2 on red, green and blue.
void ExpectSamePixels(const Report& one, const Report& two, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    ASSERT_NE(one[key], "<none>");
    ASSERT_NE(two[key], "<none>");
    const std::vector<int> a = Channels(one[key]), b = Channels(two[key]);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 2) << one[key] << " against " << two[key];
  }
}

}  // namespace

// The frame of sprites, quads, polygons, blends, slots and a clip drawn by
// generated shaders reads back as the fixed-function frame does.
TEST_F(EngineRenderer, AFrameInApiMode2MatchesApiMode1) {
  Report fixed = Run(1, "action = frame\n", "", kRgba8888);
  ASSERT_EQ(fixed["apimode"], "1") << Dump(fixed, last);
  Report programmable = Run(2, "action = frame\n", "", kRgba8888);
  ASSERT_EQ(programmable["apimode"], "2") << Dump(programmable, last);
  EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  ExpectSamePixels(fixed, programmable,
                   {"sprite", "quad", "hexagon", "hexagonlow", "notch", "half", "unmodulated", "add", "slots",
                    "dropped", "clipped", "outside", "background", "bright"});
}

// Each alpha mode, the default alpha test, each stage-1 blend mode and an
// unmodulated material: API mode 2 against API mode 1.
TEST_F(EngineRenderer, AlphaModesBlendModesAndAlphaTestMatchAcrossApiModes) {
  Report fixed = Run(1, "action = modes\n", "", kRgba8888);
  ASSERT_EQ(fixed["apimode"], "1") << Dump(fixed, last);
  Report programmable = Run(2, "action = modes\n", "", kRgba8888);
  ASSERT_EQ(programmable["apimode"], "2") << Dump(programmable, last);
  EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  std::vector<std::string> keys = {"alphatest.kept", "alphatest.dropped", "unmodulated", "modulated", "lit.ambient",
                                   "lit.diffuse"};
  for (const char* mode : {"none", "half", "add", "sub", "blend", "default"}) keys.push_back(std::string("alpha.") + mode);
  for (int blend = 0; blend < 7; ++blend) keys.push_back("blend." + std::to_string(blend));
  ExpectSamePixels(fixed, programmable, keys);
  // The texel with alpha 100 fails the default test (greater than 0.75): the background shows.
  EXPECT_EQ(programmable["alphatest.dropped"], "0,0,64,255") << Dump(programmable, last);
  EXPECT_EQ(programmable["alphatest.kept"], "240,40,40,255");
  EXPECT_EQ(programmable["unmodulated"], "200,100,50,255");
  // Every material sets its stage-1 environment on unit 1, also when that
  // unit already holds its texture.
  EXPECT_EQ(fixed["unmodulated"], "200,100,50,255");
  EXPECT_EQ(fixed["blend.3"], "100,150,200,128");
}

TEST_F(EngineRenderer, GeneratedProgramsUniformUploadsAndDefineTexts) {
  Report r = Run(2, "action = shaders\nshim = 1\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  EXPECT_EQ(r["environment"], "0,-1");
  EXPECT_EQ(r["defines"],
            "#define FRAGMENT |#define UV0_STREAM |#define COL_STREAM |#define TEX0 |#define ALPHA_TEST 5|"
            "#define ALPHA_BLEND 4|");
  EXPECT_EQ(r["fogdefines"], "#define FOG |");
  // Diffuse lighting without normals keeps only the ambient bit; with normals
  // the normal stream and diffuse bits join; the vertex key drops bit 0 and 16-30.
  EXPECT_EQ(r["lightkeys"], "1001,3011,3010");
  // Five batches of one key: one program, two shaders, the two links.
  EXPECT_EQ(r["build"], "1,2,2,1");
  // A first all-zero ambient is sent; nothing is sent again for unchanged values.
  EXPECT_EQ(r["first"], "1,1");
  EXPECT_EQ(r["again"], "0,0");
  EXPECT_EQ(r["scissor"], "0,1");
  EXPECT_EQ(r["fogoff"], "2,3.4028235e+38");
  EXPECT_EQ(r["fogon"], "3,1");
  EXPECT_EQ(r["reflushed"], "0,1,1");

  // Without value copies every uniform is sent for every batch.
  Report always = Run(2, "action = shaders\nshim = 1\n", "ShaderUniformShadowMem = 0\n");
  EXPECT_EQ(always["first"], "3,3") << Dump(always, last);
  EXPECT_EQ(always["again"], "3,3");

  // GL2FastFog: fog keys define FAST_FOG.
  Report fast = Run(2, "action = shaders\nshim = 1\n", "GL2FastFog = 1\n");
  EXPECT_EQ(fast["fogdefines"], "#define FAST_FOG |") << Dump(fast, last);
}

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The environment holds the configured text and the platform line within its
// 256 bytes: a text that leaves no room is cut, with one report.
TEST_F(EngineRenderer, ShaderEnvironmentKeepsRoomForThePlatformLine) {
  const std::string line = "\n#define KV_ZR_PLATFORM_TEGRA2\n";
  const fs::path log = work.path / "debug.log";
  Report r = Run(2, "action = shaders\nshim = 1\nrenderer = NVIDIA Tegra\n", "UserShaderEnvironment = \"// mine\"\n",
                 "", "DebugLogFile = \"" + log.string() + "\"\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  EXPECT_EQ(r["environment"], std::to_string(7 + line.size()) + ",7") << Dump(r, last);
  // 250 bytes and the line: cut to 255 in all, reported once.
  EXPECT_EQ(r["environmentcut"], "255," + std::to_string(255 - line.size()));
  EXPECT_EQ(r["environmentwhole"], "250,-1");
  EXPECT_EQ(Occurrences(ReadWholeFile(log), "UserShaderEnvironment is 250 bytes"), 1u) << ReadWholeFile(log);

  // A renderer naming NVIDIA and ANGLE gets no line; a short text is kept whole.
  Report angle = Run(2, "action = shaders\nshim = 1\nrenderer = ANGLE (NVIDIA)\n",
                     "UserShaderEnvironment = \"#define MINE 1\"\n");
  EXPECT_EQ(angle["environment"], "14,-1") << Dump(angle, last);
}

// An environment that breaks compilation: each shader of the key is reported
// once with the environment, the define text and GL's log; the frames go on.
TEST_F(EngineRenderer, ACompileFailureIsReportedOncePerKeyAndDrawingGoesOn) {
  Report r = Run(2, "action = badshader\n", "UserShaderEnvironment = \"this is not glsl;\"\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  EXPECT_EQ(r["frames"], "2,1");
  const std::string& err = last.err;
  EXPECT_EQ(Occurrences(err, "Failed to compile shader 'default': this is not glsl;\n#define FRAGMENT \n#define COL_STREAM \n"), 1u)
      << err;
  EXPECT_EQ(Occurrences(err, "Failed to compile shader 'default': this is not glsl;\n#define COL_STREAM \n"), 1u) << err;
  EXPECT_EQ(Occurrences(err, "Failed to compile shader"), 2u) << err;
  // GL's own log follows.
  EXPECT_NE(err.find("error"), std::string::npos);

  // Without a compiler the binary named by the sources' hash is looked for;
  // a missing one is reported by the file stream, then as a missing binary.
  Report binary = Run(2, "action = badshader\n", "CompileShaders = 0\n");
  EXPECT_EQ(binary["frames"], "2,1") << Dump(binary, last);
  const size_t missing = last.err.find("Could not load shader binary shader_bin/");
  ASSERT_NE(missing, std::string::npos) << last.err;
  const std::string name = last.err.substr(missing + 29, 23);  // shader_bin/xxxxxxxx.bin
  const size_t cannot = last.err.find("Cannot open file " + name + " for serialising (read).");
  ASSERT_NE(cannot, std::string::npos) << name << "\n" << last.err;
  EXPECT_LT(cannot, missing);
}

// Techniques from resource text blocks: parameters with defaults, the program
// built from their sources, sent only when changed (instance parameters for
// every batch), and their stored forms.
TEST_F(EngineRenderer, ShaderTechniquesTintSendParametersAndReadBackEqual) {
  const fs::path log = work.path / "debug.log";
  Report r = Run(2, "action = technique\nshim = 1\n", "", kRgba8888, "DebugLogFile = \"" + log.string() + "\"\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  // Only the technique without a fragment source fails, when it is read back
  // and built; it keeps its unusable program.
  EXPECT_EQ(Occurrences(last.err, "Failed to compile shader '': "), 1u) << last.err;
  EXPECT_EQ(r["parsed"], "1,0,1");
  // Parsed only: the generated program draws the white texture.
  EXPECT_EQ(r["fallback"], "255,255,255,255");
  EXPECT_EQ(r["tinted"], "255,0,0,255");
  EXPECT_EQ(r["retinted"], "0,255,0,255");
  EXPECT_EQ(r["tintsent"], "1,0,1");
  EXPECT_EQ(r["shade.first"], "0,255,0,255");
  EXPECT_EQ(r["shade.second"], "0,0,255,255");
  EXPECT_EQ(r["shadesent"], "2,2");
  EXPECT_EQ(r["positions"], "2,20");
  EXPECT_EQ(Occurrences(ReadWholeFile(log), "'Lights' has 25 elements; the first 20 are sent"), 1u);
  // mat3 (type 14) x 2: 18 zeros; float4 dropped; no fragment source; ivec2 {3 -4}.
  EXPECT_EQ(r["defaults"], "2,14,18,18,1;3,-4");
  EXPECT_EQ(r["stored"], "1,1,1,1");
  EXPECT_EQ(r["nofragment"], "1,1,1,0");
}

// ---- The OpenGL ES 2.0 loop on descriptors, view windows, flat shading, bones ----

// Descriptors in GL buffers and strided client memory, a buffered strip
// without indices and UVs from a buffer: drawn by generated programs they read
// back as on the fixed-function path, and no buffer stays bound.
TEST_F(EngineRenderer, StreamDescriptorsInApiMode2MatchApiMode1) {
  Report fixed = Run(1, "action = streams\n", "", kRgba8888);
  Report programmable = Run(2, "action = streams\n", "", kRgba8888);
  ASSERT_EQ(programmable["buffered"], "255,0,0,255") << Dump(programmable, last);
  EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  ExpectSamePixels(fixed, programmable, {"buffered", "interleaved", "unindexed", "uvleft", "uvright", "background"});
  EXPECT_EQ(programmable["bindings"], "0,0");
}

// 3D batches over a view window take its orthographic projection in API
// mode 2 as in mode 1.
TEST_F(EngineRenderer, ViewWindowInApiMode2MatchesApiMode1) {
  Report fixed = Run(1, "action = viewwindow\n", "", kRgba8888);
  Report programmable = Run(2, "action = viewwindow\n", "", kRgba8888);
  ASSERT_EQ(programmable["window1"], "255,255,0,255") << Dump(programmable, last);
  ExpectSamePixels(fixed, programmable, {"window1", "window1outside", "window2", "window2outside"});
}

// A flat-shaded material under GL2FlatShading: each triangle is expanded to
// vertices of its own and drawn without indices in its third vertex's colour,
// as GL_FLAT draws it in mode 1; without the key mode 2 draws it smooth.
TEST_F(EngineRenderer, Gl2FlatShadingExpandsFlatShadedBatches) {
  Report fixed = Run(1, "action = flatshading\n", "", kRgba8888);
  ASSERT_EQ(fixed["flatfirst"], "0,0,255,255") << Dump(fixed, last);
  EXPECT_EQ(fixed["flatsecond"], "255,255,0,255");
  Report flat = Run(2, "action = flatshading\nshim = 1\n", "GL2FlatShading = 1\n", kRgba8888);
  EXPECT_EQ(flat["flatdraws"], "1,0") << Dump(flat, last);
  ExpectSamePixels(fixed, flat, {"flatfirst", "flatsecond"});
  Report smooth = Run(2, "action = flatshading\nshim = 1\n", "", kRgba8888);
  EXPECT_EQ(smooth["flatdraws"], "0,1") << Dump(smooth, last);
  EXPECT_NE(smooth["flatfirst"], "0,0,255,255");
}

// A skinned batch's bones go to inSkinMats: all 10 in one call, the values
// as given (the unused last bone read back from GL), and the bind-pose quad
// still lands where mode 1 draws it.
TEST_F(EngineRenderer, BoneMatricesReachInSkinMatsInApiMode2) {
  Report r = Run(2, "action = skinning\nshim = 1\n", "", kRgba8888);
  ASSERT_EQ(r["batchbones"], "10,1") << Dump(r, last);
  EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  EXPECT_EQ(r["skinmats"], "10,1,0.5,7.5,15.5");
  EXPECT_EQ(r["skinned"], "255,255,255,255");
}

// The renderer's fog range and colour (GL's defaults until set) reach both
// paths: GL's linear fog under 1.1, the fog uniforms under 2.0. A green
// triangle 200 deep between fog 100 and 300 is half red under 1.1; under 2.0
// the distance is the projected depth, so only the mix is checked.
TEST_F(EngineRenderer, FogRangeAndColourReachBothPaths) {
  Report fixed = Run(1, "action = fog\n");
  ASSERT_EQ(fixed["apimode"], "1") << Dump(fixed, last);
  EXPECT_EQ(fixed["fogdefault"], "0,1,0,0,0,0");
  EXPECT_EQ(fixed["glfog"], "100,300;1,0,0,1") << Dump(fixed, last);
  int red = 0, green = 0, blue = 0;
  std::sscanf(fixed["fogged"].c_str(), "%d,%d,%d", &red, &green, &blue);
  EXPECT_NEAR(red, 128, 8) << fixed["fogged"];
  EXPECT_NEAR(green, 128, 8) << fixed["fogged"];
  EXPECT_LE(blue, 2);

  Report programmable = Run(2, "action = fog\nshim = 1\nwatch = glUniform1f\n");
  ASSERT_EQ(programmable["apimode"], "2") << Dump(programmable, last);
  const std::string range = programmable["calls.glUniform1f"];
  EXPECT_EQ(range.substr(range.rfind(',')), ",200") << range;  // inFogRange, after inFogNear
  std::sscanf(programmable["fogged"].c_str(), "%d,%d,%d", &red, &green, &blue);
  EXPECT_GT(red, 20) << programmable["fogged"];
  EXPECT_GT(green, 20) << programmable["fogged"];
  EXPECT_LE(blue, 2);
}

// A context loss under the renderer: the host ends EGL and makes it again (a
// fullscreen switch through "vktWindow", in and out: two losses; or an
// application pause under SysGlesSuspendWithApp), and the renderer's 2.0 loop
// then draws the same frame without being told: the generated programs and
// the texture keep their handles with live GL objects behind them, the
// uniforms the program records skip still hold in GL, and a uniform changed
// afterwards reaches GL.
TEST_F(EngineRenderer, AFrameThroughTheProgrammableLoopComesBackAfterAContextLoss) {
  struct Case {
    const char* via;
    const char* vkt;
    const char* callbacks;
  } cases[] = {{"fullscreen", "", "2,2"}, {"pause", "SysGlesSuspendWithApp = 1\n", "1,1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.via);
    Report r = Run(2, std::string("action = restore\nvia = ") + c.via + "\n", "", kRgba8888, c.vkt);
    ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
    EXPECT_EQ(r["lost"], "1");
    EXPECT_EQ(r["callbacks"], c.callbacks) << Dump(r, last);
    EXPECT_EQ(r["size"], "128x64");
    EXPECT_EQ(r["sameframe"], "1") << Dump(r, last);
    EXPECT_EQ(r["before.plain"], "30,160,90,255");
    EXPECT_EQ(r["after.plain"], "30,160,90,255");
    EXPECT_EQ(r["changed.plain"], "200,20,220,255") << Dump(r, last);
    const std::string programs = r["programs"];
    EXPECT_EQ(programs.substr(programs.find(',')), ",1," + programs.substr(0, programs.find(','))) << programs;
    EXPECT_NE(programs.substr(0, 2), "0,");
    EXPECT_EQ(r["texture"], "1,1");
    EXPECT_EQ(last.err.find("Failed to"), std::string::npos) << last.err;
  }
}

// On a real X11 window (an Xvfb of the test's own) an application pause with
// SysGlesSuspendWithApp 1 ends EGL and makes it again around the pause, and
// the renderer draws the same frame afterwards. The pause is the window
// module's pause-and-resume: an Xvfb has no window manager, so a request to
// minimise changes nothing there, and the host pauses on no window state.
TEST_F(EngineRenderer, APauseUnderXvfbBringsTheSameFrameBack) {
  if (!vkt_test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  xvfb = std::make_unique<vkt_test::XvfbServer>("1024x768x24");
  ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not report its display";
  Report r = Run(2, "action = restore\nvia = pause\n", "", kRgba8888, "SysGlesSuspendWithApp = 1\n");
  ASSERT_EQ(r["apimode"], "2") << Dump(r, last);
  EXPECT_EQ(r["callbacks"], "1,1") << Dump(r, last);
  EXPECT_EQ(r["size"], "128x64");
  EXPECT_EQ(r["sameframe"], "1") << Dump(r, last);
  EXPECT_EQ(r["after.plain"], "30,160,90,255");
  EXPECT_EQ(r["changed.plain"], "200,20,220,255") << Dump(r, last);
  EXPECT_EQ(r["texture"], "1,1");
}
