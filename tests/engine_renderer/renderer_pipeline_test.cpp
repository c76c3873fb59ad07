// The renderer's operation table, render targets, 3D position formats and
// screen rectangles of part of a texture, in the real host on Mesa headless
// under both OpenGL ES back ends (the renderer probe's pipeline scenarios).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "renderer_run_fixture.h"

using renderertest::Dump;
using renderertest::RendererRun;
using renderertest::Report;

namespace {

const char kRgba8888[] = "EGL_ALPHA_SIZE = 8\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n";

struct RendererPipeline : RendererRun {
  Report Run(int gles, const std::string& probeKeys, const std::string& zrKeys = "") {
    return RunScenario(gles, probeKeys, zrKeys, kRgba8888, "", 128, 64);
  }
};

// "r,g,b,a" within `slack` of the expected colour in each channel.
::testing::AssertionResult Near(const std::string& pixel, std::vector<int> want, int slack = 2) {
  std::vector<int> got;
  std::istringstream in(pixel);
  for (std::string part; std::getline(in, part, ',');) got.push_back(std::atoi(part.c_str()));
  if (got.size() != 4) return ::testing::AssertionFailure() << "no pixel: " << pixel;
  for (size_t i = 0; i < 4; ++i)
    if (std::abs(got[i] - want[i]) > slack) return ::testing::AssertionFailure() << pixel;
  return ::testing::AssertionSuccess();
}

// Every operation of the table is filled on both back ends (all but the two
// slots nothing fills), and every frame call reaches its operation through
// the table: a counting replacement sees the 3D and screen position setters
// (screen rectangles too), the colour adjustment and the draw of each of the
// six draws, the lighting of each of the six batches, the clear, the list
// flush, the swap, the three material applications of the flush and the
// release between two materials of one list. A colour adjustment that
// leaves the colours alone draws the HALF material's white at full alpha.
TEST_F(RendererPipeline, EveryOperationRunsThroughTheTableOnBothBackEnds) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = optable\n");
    ASSERT_EQ(r["apimode"], std::to_string(gles)) << Dump(r, last);
    EXPECT_EQ(r["filled"], "011111111111110");
    EXPECT_EQ(r["calls"], "1,1,1,2,1,6,6,1,6,1,1,3,1") << Dump(r, last);
    // White at alpha 128 over black.
    EXPECT_TRUE(Near(r["half"], {128, 128, 128, 191}, 1));
    EXPECT_EQ(r["unadjusted"], "255,255,255,255");
  }
}

// A render target that asks to keep its alpha keeps what its clear wrote
// there under opaque draws; one that does not takes the draws' alpha. Clears
// reach the alpha either way, and the window draws with every channel again
// once the target is released.
TEST_F(RendererPipeline, ARenderTargetKeepsItsAlphaWhenItAsks) {
  struct Case {
    int keep;
    const char* drawn;
    const char* again;
  } cases[] = {{1, "255,0,0,77", "0,255,0,99"}, {0, "255,0,0,255", "0,255,0,255"}};
  for (int gles : {1, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE("GLES " + std::to_string(gles) + " keep " + std::to_string(c.keep));
      Report r = Run(gles, "action = rendertarget\nkeepalpha = " + std::to_string(c.keep) + "\n");
      ASSERT_EQ(r["complete"], "1") << Dump(r, last);
      EXPECT_EQ(r["current"], "1,32,32");
      EXPECT_EQ(r["drawn"], c.drawn) << Dump(r, last);
      EXPECT_EQ(r["cleared"], "10,20,30,99");
      EXPECT_EQ(r["drawnagain"], c.again);
      EXPECT_EQ(r["released"], "1,128");
      EXPECT_EQ(r["windowmask"], "1,1,1,1");
    }
}

// Hand-computed pixels of the 3D formats (window 128 x 64, perspective 160,
// everything at depth 160: a unit is a pixel from the centre (64, 32)):
// view-space quads (format 2) and their 65536-scaled form (format 4) sit where
// the view translation puts them, not the model matrix; an L-shaped polygon
// standing in x and z is cut into ears in that plane, leaving its notch
// empty; format 1 places quads relative to the view and turns the diffuse
// light into the model's space by its rotation, format 0 takes the light as
// it is. The same pixels on both back ends.
TEST_F(RendererPipeline, ThreeDFormatsLandOnHandComputedPixelsOnBothBackEnds) {
  const std::string background = "0,0,64,255";
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = formats3d\n");
    ASSERT_EQ(r["apimode"], std::to_string(gles)) << Dump(r, last);
    // Format 2: x 70-77, y 33-40.
    EXPECT_EQ(r["view"], "255,0,0,255") << Dump(r, last);
    EXPECT_EQ(r["viewcorners"], "255,0,0,255");
    EXPECT_EQ(r["viewcorners2"], "255,0,0,255");
    EXPECT_EQ(r["viewleft"], background);
    EXPECT_EQ(r["viewbelow"], background);
    EXPECT_EQ(r["viewuntranslated"], background);
    EXPECT_EQ(r["viewmodelled"], background);
    // Format 4: x 44-51.
    EXPECT_EQ(r["scaled"], "0,255,0,255");
    EXPECT_EQ(r["scaledcorner"], "0,255,0,255");
    EXPECT_EQ(r["scaledright"], background);
    // The upright L and its empty notch.
    EXPECT_EQ(r["ellupper"], "0,0,255,255");
    EXPECT_EQ(r["elllower"], "0,0,255,255");
    EXPECT_EQ(r["ellnotch"], background);
    EXPECT_EQ(r["ellnotch2"], background);
    // Lighting: diffuse (200, 100, 50) where the turned light meets the normals.
    EXPECT_TRUE(Near(r["worlddark"], {0, 0, 0, 255}));
    EXPECT_TRUE(Near(r["worldlit"], {200, 100, 50, 255}));
    EXPECT_EQ(r["worldleft"], background);
    EXPECT_EQ(r["worldright"], background);
    EXPECT_TRUE(Near(r["modellit"], {200, 100, 50, 255}));
  }
}

// KvZrScreenRectDrawUV draws a part of the texture: a quarter stretched over
// 16 x 16 (two triangles), and a quarter at its own size (a 1:1 sprite).
TEST_F(RendererPipeline, ScreenRectanglesOfPartOfATexture) {
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Report r = Run(gles, "action = screenrectuv\n");
    ASSERT_EQ(r["paths"], "0,1") << Dump(r, last);
    EXPECT_EQ(r["stretched"], "0,255,0,255");
    EXPECT_EQ(r["stretchedcorner"], "0,255,0,255");
    EXPECT_EQ(r["stretchedoutside"], "0,0,64,255");
    EXPECT_EQ(r["sprite"], "0,0,255,255");
    EXPECT_EQ(r["spriteoutside"], "0,0,64,255");
  }
}

}  // namespace
