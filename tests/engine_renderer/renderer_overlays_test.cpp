// The renderer's overlays, compressed textures, cube maps and context shadow
// in the real host: the renderer probe runs a scenario on Mesa headless under
// both OpenGL ES back ends and reports what it read back in ram://report.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/engine_image/image_file_writers.h"
#include "renderer_run_fixture.h"

namespace fs = std::filesystem;
using renderertest::RendererRun;
using renderertest::Report;

namespace {

struct RendererExtras : RendererRun {
  // One scenario headless in a window of the given size, with [probe], [zr]
  // and extra [vkt] keys.
  Report Run(int gles, const std::string& probeKeys, const std::string& zrKeys = "", int width = 128,
             int height = 64, const std::string& vktKeys = "") {
    return RunScenario(gles, probeKeys, zrKeys, "", vktKeys, width, height);
  }
  std::string Dump(const Report& r) const { return renderertest::Dump(r, last); }
};

// Whether "r,g,b[,a]" is within 8 of a colour (GL may dither).
bool Near(const std::string& value, int r, int g, int b) {
  int got[3] = {-100, -100, -100};
  std::sscanf(value.c_str(), "%d,%d,%d", &got[0], &got[1], &got[2]);
  const int want[3] = {r, g, b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 8) return false;
  return true;
}

// ---- Print strings, frame rate and cursor ----

TEST_F(RendererExtras, PrintStringsDrawTheDebugFontAtTheEndOfAFlush) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = overlay\ncase = glyphs\n");
    ASSERT_EQ(r["apimode"], std::to_string(gles)) << Dump(r);
    EXPECT_EQ(r["line0"], "A0") << Dump(r);
    EXPECT_EQ(r["arow0"], "000100");
    EXPECT_EQ(r["awhite"], "255,255,255");
    EXPECT_EQ(r["zeroleft"], "1,1");
    // A doubled backquote draws one; an unknown escape draws the backquote and its byte.
    EXPECT_EQ(r["line1"], "a`b`zc");
    EXPECT_EQ(r["tab"], "T");
  }
}

TEST_F(RendererExtras, ColourEscapesKeepTheirColourOnA32BitSurface) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = overlay\ncase = colours\n");
    EXPECT_EQ(r["line0"], "PQ") << Dump(r);
    EXPECT_TRUE(Near(r["p"], 255, 255, 255)) << r["p"];
    // The lowest byte of the six digits is red: ff0000 is blue.
    EXPECT_TRUE(Near(r["q"], 0, 0, 255)) << r["q"];
    // Read back as 5-6-5 from a 32-bit pack these would be yellow and black.
    EXPECT_TRUE(Near(r["green"], 0, 255, 0)) << r["green"];
    EXPECT_TRUE(Near(r["red"], 255, 0, 0)) << r["red"];
    EXPECT_TRUE(Near(r["white"], 255, 255, 255)) << r["white"];
  }
}

TEST_F(RendererExtras, InverseTextIsBlackOnColouredBoxesUntilTheStringEnds) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = overlay\ncase = inverse\n");
    EXPECT_EQ(r["box"], "255,255,255") << Dump(r);
    EXPECT_EQ(r["glyph"], "0,0,0");
    EXPECT_EQ(r["next"], "255,255,255");
    EXPECT_EQ(r["nextbox"], "0,0,0");
  }
}

TEST_F(RendererExtras, LongLinesAreCutOrWrappedAndOversizedStringsDropped) {
  Report r = Run(1, "action = overlay\ncase = wrap\n");
  // 128 pixels: glyphs start while x < 121, at 0, 6, ... 120.
  EXPECT_EQ(r["cut"], std::string(21, 'A')) << Dump(r);
  EXPECT_EQ(r["cutnext"], "");
  EXPECT_EQ(r["wrap"], std::string(21, 'A'));
  EXPECT_EQ(r["wrapnext"], std::string(9, 'A'));
  EXPECT_EQ(r["wrapat"], "0,1");

  r = Run(1, "action = overlay\ncase = long\n");
  EXPECT_EQ(r["line0"], "A") << Dump(r);
  EXPECT_EQ(r["line1"], "");
  EXPECT_EQ(r["line2"], "C");
}

// Glyph batches take (bytes left - 5000) / 112 glyphs of the data cache; with
// less than 5000 bytes left nothing is drawn (and nothing is written past it).
TEST_F(RendererExtras, GlyphBatchesFitTheDataCacheOrDrawNothing) {
  const std::pair<const char*, const char*> cases[] = {{"5100", ""}, {"6000", "A0"}, {"16384", "A0"}};
  for (const auto& [size, shown] : cases) {
    SCOPED_TRACE(size);
    Report r = Run(1, "action = overlay\ncase = glyphs\n", std::string("DataCacheSize = ") + size + "\n");
    ASSERT_EQ(r["apimode"], "1") << Dump(r);
    EXPECT_EQ(r["line0"], shown) << Dump(r);
    EXPECT_EQ(last.status, 0);
  }
}

TEST_F(RendererExtras, FrameRateStringShowsTwoDecimals) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = overlay\ncase = fps\n");
    EXPECT_EQ(r["format0"], "FPS: 60.00") << Dump(r);
    EXPECT_EQ(r["format1"], "FPS: 62.50");
    EXPECT_EQ(r["boxed0"], "1");
    EXPECT_EQ(r["shown0"], "FPS: 60.00");
    EXPECT_EQ(r["shown1"], "FPS: 62.50");
  }
}

// CursorSize 3 of 1024: bars 23 long, 3 thick, 7 clear around the pointer.
TEST_F(RendererExtras, CursorCrossSurroundsThePointer) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = overlay\ncase = cursor\nshim = 1\npointer = 500,300\n", "DrawCursor = 1\n", 1024, 768);
    EXPECT_EQ(r["pointer"], "500,300") << Dump(r);
    EXPECT_EQ(r["row"], "470-492,507-529");
    EXPECT_EQ(r["column"], "270-292,307-329");
    EXPECT_EQ(r["thickness"], "299-301");
  }
}

// ---- Compressed textures ----

constexpr const char* kRed = "255,0,0,255";
constexpr const char* kBlue = "0,0,255,255";
constexpr const char* kWhite = "255,255,255,255";
constexpr const char* kBlack = "0,0,0,255";

void ExpectCorners(const Report& r, const char* topLeft, const char* topRight, const char* bottomLeft,
                   const char* bottomRight) {
  EXPECT_EQ(r["px0"], topLeft) << r.text;
  EXPECT_EQ(r["px1"], topRight);
  EXPECT_EQ(r["px2"], bottomLeft);
  EXPECT_EQ(r["px3"], bottomRight);
}

// Each block holds two colours: DXT red over blue (by rows), ETC1 red beside
// blue (its two sub-blocks). The placeholder is a checker, white on the diagonal.
TEST_F(RendererExtras, CompressedTexturesSampleToTheirColoursOrShowThePlaceholder) {
  struct Case {
    int gles;
    const char* format;
    bool placeholder;
  } cases[] = {
      {2, "dxt1", false}, {2, "dxt3", false}, {2, "dxt5", false}, {2, "etc1", false},
      {1, "etc1", false},
      // Mesa's OpenGL ES 1.1 names the DXT extensions (30, 85, 86) but refuses
      // the formats: the refused upload shows the placeholder.
      {1, "dxt1", true}, {1, "dxt3", true}, {1, "dxt5", true},
      // No GL here takes PVRTC or ATITC.
      {1, "pvrtc", true}, {2, "pvrtc", true}, {1, "atitc", true}, {2, "atitc", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " on " + std::to_string(c.gles));
    Report r = Run(c.gles, std::string("action = compressed\ncase = ") + c.format + "\n");
    ASSERT_EQ(r["named"], "1") << Dump(r);
    if (c.placeholder) ExpectCorners(r, kWhite, kBlack, kBlack, kWhite);
    else if (std::string(c.format) == "etc1") ExpectCorners(r, kRed, kBlue, kRed, kBlue);
    else ExpectCorners(r, kRed, kRed, kBlue, kBlue);
  }
}

TEST_F(RendererExtras, CompressedBlocksFollowTheirHeader) {
  // A header version other than 1 puts the data at 72.
  ExpectCorners(Run(2, "action = compressed\ncase = dxt1\nversion = 2\n"), kRed, kRed, kBlue, kBlue);
  // Only "GL_EXT_texture_compression_dxt1": DXT1 is taken, DXT5 is not.
  const std::string dxt1Only = "shim = 1\nextensions = GL_EXT_texture_compression_dxt1\n";
  ExpectCorners(Run(2, "action = compressed\ncase = dxt1\n" + dxt1Only), kRed, kRed, kBlue, kBlue);
  ExpectCorners(Run(2, "action = compressed\ncase = dxt5\n" + dxt1Only), kWhite, kBlack, kBlack, kWhite);
  // GLMipmapOffset 2 on five levels: levels 2, 3, 4 become 0, 1, 2 (level 2 is blue, 4 x 4).
  Report r = Run(2, "action = compressed\ncase = mipoffset\nshim = 1\nwatch = glCompressedTexImage2D\n",
                 "GLMipmapOffset = 2\n");
  EXPECT_EQ(r["px0"], kBlue) << Dump(r);
  EXPECT_EQ(r["px1"], kBlue);
  EXPECT_EQ(r["calls.glCompressedTexImage2D"].substr(0, 23), "3;3553,2,33776,1,1,0,8,");
}

// A block whose level count overruns its header, whose levels overrun the
// block, or whose block overruns its buffer is not read: the placeholder shows.
TEST_F(RendererExtras, BadCompressedBlocksShowThePlaceholder) {
  for (int variant : {1, 2, 3}) {
    SCOPED_TRACE(variant);
    Report r = Run(2, "action = compressed\ncase = badblock\nshim = 1\nwatch = glCompressedTexImage2D\nvariant = " +
                          std::to_string(variant) + "\n");
    ExpectCorners(r, kWhite, kBlack, kBlack, kWhite);
    EXPECT_EQ(r["calls.glCompressedTexImage2D"], "0");
  }
}

// ---- Cube maps ----

// Six 4 x 4 PNG faces in ram://cubes (positive Y in a folder of its own) and
// the resource file naming them in shuffled order.
void WriteCubeFiles(const fs::path& work, const std::string& sizeOfNegativeX = "4", bool missingFace = false) {
  fs::create_directories(work / "cubes" / "faces");
  const std::pair<const char*, Rgba> faces[] = {{"px", {255, 0, 0, 255}},   {"nx", {0, 255, 0, 255}},
                                                {"faces/py", {0, 0, 255, 255}}, {"ny", {255, 255, 0, 255}},
                                                {"pz", {255, 0, 255, 255}}, {"nz", {0, 255, 255, 255}}};
  for (const auto& [name, colour] : faces) {
    const u32 side = std::string(name) == "nx" ? u32(std::stoi(sizeOfNegativeX)) : 4;
    const Bytes png = WritePngRgb(MakeSolid(side, side, colour), false);
    std::ofstream(work / "cubes" / (std::string(name) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  std::ofstream(work / "cubes" / "sky.txt") << "negativeZ nz.png\npositiveY ram://cubes/faces/py.png\n"
                                            << (missingFace ? "negativeX gone.png\n" : "negativeX nx.png\n")
                                            << "positiveX px.png\nnegativeY ny.png\npositiveZ pz.png\n";
}

const std::string kCubeProbe = "action = cubemap\nfile = \"ram://cubes/sky.txt\"\ntexture = sky\n";

TEST_F(RendererExtras, CubeMapBlockStacksItsFacesInKeywordOrder) {
  WriteCubeFiles(work.path);
  Report r = Run(2, kCubeProbe);
  ASSERT_EQ(r["factory"], "1") << Dump(r);
  ASSERT_EQ(r["found"], "1") << Dump(r);
  EXPECT_EQ(r["cube"], "1");
  EXPECT_EQ(r["size"], "4,24");
  EXPECT_EQ(r["stacked"], "255,0,0;0,255,0;0,0,255;255,255,0;255,0,255;0,255,255");
  // Sampled along each axis, each face shows its own colour; the magenta face
  // is colour-keyed like any texture's, without costing the others their format.
  EXPECT_EQ(r["axis0"], "255,0,0,255");
  EXPECT_EQ(r["axis1"], "0,255,0,255");
  EXPECT_EQ(r["axis2"], "0,0,255,255");
  EXPECT_EQ(r["axis3"], "255,255,0,255");
  EXPECT_EQ(r["axis4"].substr(0, 6), "0,0,0,");
  EXPECT_EQ(r["axis5"], "0,255,255,255");

  // OpenGL ES 1.1: face 0 alone as a 2D texture.
  r = Run(1, kCubeProbe);
  ASSERT_EQ(r["found"], "1") << Dump(r);
  EXPECT_EQ(r["aftercube"], "0");
  EXPECT_EQ(r["px0"], "255,0,0,255");
  EXPECT_EQ(r["px1"], "255,0,0,255");
}

// Faces of different sizes, or a face that did not load, make no texture
// (never a copy of face 0's geometry over the others).
TEST_F(RendererExtras, CubeMapWithMismatchedOrMissingFacesIsReportedAndNotMade) {
  WriteCubeFiles(work.path, "8");
  Report r = Run(2, kCubeProbe);
  EXPECT_EQ(r["found"], "0") << Dump(r);
  EXPECT_NE(last.err.find("the faces differ in size; no cube map made"), std::string::npos) << last.err;

  fs::remove_all(work.path / "cubes");
  WriteCubeFiles(work.path, "4", true);
  r = Run(2, kCubeProbe);
  EXPECT_EQ(r["found"], "0") << Dump(r);
  EXPECT_NE(last.err.find("a face is missing or could not be loaded; no cube map made"), std::string::npos)
      << last.err;
}

// A DXT1 cube (one block per face after the container's header); when a
// face's block claims more than the data holds, every face shows the
// placeholder (one odd face would leave GL's cube incomplete).
TEST_F(RendererExtras, CompressedCubeMapFacesStayWithinTheirData) {
  WriteCubeFiles(work.path);
  Report r = Run(2, kCubeProbe + "compressed = 1\n");
  const char* colours[6] = {"255,0,0,255", "0,255,0,255", "0,0,255,255", "255,255,0,255", "255,0,255,255",
                            "0,255,255,255"};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(r["axis" + std::to_string(f)], colours[f]) << Dump(r);
  r = Run(2, kCubeProbe + "compressed = 2\n");
  for (int f = 0; f < 6; ++f) EXPECT_EQ(r["axis" + std::to_string(f)].substr(0, 12), "255,255,255,") << Dump(r);
}

// ---- The legacy context shadow ----

const std::string kShadowKeys = "useGLContextShadow = 100000\nuseLegacyContextShadow = 1\n";
const char* kTenEntries = "0,409,819,1228,1638,2048,2457,2867,3276,3686";

// A real context loss through the GL layer: a texture whose CPU copy the
// shadow took, one that keeps its image and one GL drew into come back.
TEST_F(RendererExtras, ContextShadowRestoresTexturesAfterAContextLoss) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    Report r = Run(gles, "action = shadow\ncase = restore\nshim = 1\n", kShadowKeys);
    // This host's context is losable: runtime heap 6, no progress bar of its own.
    EXPECT_EQ(r["status"], "1,1,0") << Dump(r);
    EXPECT_EQ(r["caches"], "0,0,0,0");
    EXPECT_EQ(r["progressinstalled"], "0");
    EXPECT_EQ(r["entries"], "10");
    EXPECT_EQ(r["drawn"], kBlue);
    EXPECT_EQ(r["readbacks"], "1");  // one 16 x 16 tile
    EXPECT_EQ(r["progress"], kTenEntries);
    EXPECT_EQ(r["cpu"], "0,255,0,255");
    EXPECT_EQ(r["kept"], kRed);
    EXPECT_EQ(r["drawnafter"], kBlue);
    EXPECT_EQ(r["left"], "0");
  }
  // Without ShadowSurfaces the drawn-into texture comes back empty.
  Report r = Run(2, "action = shadow\ncase = restore\nshim = 1\n", kShadowKeys + "ShadowSurfaces = 0\n");
  EXPECT_EQ(r["readbacks"], "0") << Dump(r);
  EXPECT_EQ(r["cpu"], "0,255,0,255");
  EXPECT_EQ(r["drawnafter"], kBlack);
}

TEST_F(RendererExtras, ContextShadowEntriesAndNestedSuspends) {
  // A texture registered again moves to the end; a deleted one leaves.
  Report r = Run(1, "action = shadow\ncase = order\n", kShadowKeys);
  EXPECT_EQ(r["twice"], "10,1,1") << Dump(r);
  EXPECT_EQ(r["removed"], "9,1");
  // Two suspends save once; only the resume that balances the first restores.
  r = Run(2, "action = shadow\ncase = nested\nshim = 1\n", kShadowKeys);
  EXPECT_EQ(r["readbacks"], "1,2") << Dump(r);
  EXPECT_EQ(r["inner"], "");
  EXPECT_EQ(r["outer"], kTenEntries);
  EXPECT_EQ(r["nesting"], "0");
  EXPECT_EQ(r["drawnafter"], kBlue);
  // A technique's program goes with the context and is built again at resume.
  r = Run(2, "action = shadow\ncase = technique\n", kShadowKeys);
  EXPECT_EQ(r["technique"], "1,11,0,1") << Dump(r);
}

// A context that cannot be lost (the shim's answer): the shadow's own bucket
// of useGLContextShadow - 952 bytes, with the progress bar installed.
TEST_F(RendererExtras, ContextShadowBucketAndItsLimits) {
  const std::string steady = "shim = 1\nglint = 2:0\n";
  Report r = Run(1, "action = shadow\ncase = restore\n" + steady, "useGLContextShadow = 200000\nuseLegacyContextShadow = 1\n");
  EXPECT_EQ(r["status"], "1,1,1") << Dump(r);
  EXPECT_EQ(r["progressinstalled"], "1");
  EXPECT_EQ(r["cpu"], "0,255,0,255");
  EXPECT_EQ(r["drawnafter"], kBlue);

  // 952 or less: reported, and the shadow stays off with the layer's caches as they were.
  const std::string baseline = Run(1, "action = shadow\ncase = start\n" + steady)["caches"];
  r = Run(1, "action = shadow\ncase = start\n" + steady, "useGLContextShadow = 952\nuseLegacyContextShadow = 1\n");
  EXPECT_NE(last.err.find("Context shadow must be over '952'"), std::string::npos) << last.err;
  EXPECT_EQ(r["status"], "0,0,0") << Dump(r);
  EXPECT_EQ(r["caches"], baseline);
  EXPECT_EQ(r["entries"], "0");

  // A bucket too small for every entry: the shortage is reported, nothing breaks.
  r = Run(1, "action = shadow\ncase = restore\n" + steady, "useGLContextShadow = 1300\nuseLegacyContextShadow = 1\n");
  EXPECT_NE(last.err.find("GL Context Shadow has run out of memory allocating "), std::string::npos) << last.err;
  EXPECT_NE(last.err.find(" LFB). Increase [ZR] useGLContextShadow (currently 1300)"), std::string::npos) << last.err;
  EXPECT_EQ(r["left"], "0") << Dump(r);
}

}  // namespace
