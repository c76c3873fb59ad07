// Sprite scenes of the sprite probe in the real host, headless on OpenGL ES
// 1.1 with a 320 x 240 window and canvas: pictures, texture pages, blending,
// batching, the batch's capacities and the data cache, the screen fade, and
// text sprites drawn in their colour and in the scene's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probe_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;
constexpr int kWidth = 320, kHeight = 240;

struct Pixel {
  int r, g, b, a;
};

class SpriteRun : public vkt_test::ProbeRun {
 protected:
  SpriteRun() : ProbeRun("sprite_probe", "sprite") {
    vktExtra = "MemSize = 8388608\n";  // room for a few fonts' glyph caches and frames read back
  }
  void SetUp() override {
    ProbeRun::SetUp();
    Png("pics/red64x32.png", MakeSolid(64, 32, {255, 0, 0, 255}));
    Png("pics/white.png", MakeSolid(kWidth, kHeight, {255, 255, 255, 255}), false);
    Png("pics/halfred.png", MakeSolid(64, 64, {255, 0, 0, 128}));
    Png("pics/red.png", MakeSolid(32, 32, {255, 0, 0, 255}));
    Png("pics/green.png", MakeSolid(32, 32, {0, 255, 0, 255}));
    Png("pics/grey40.png", MakeSolid(64, 64, {0x40, 0x40, 0x40, 255}), false);
    Png("pics/dark.png", MakeSolid(32, 32, {0x30, 0x20, 0x10, 255}), false);
    Png("pics/dota.png", MakeSolid(2, 2, {255, 255, 0, 255}), false);
    Png("pics/dotb.png", MakeSolid(2, 2, {0, 255, 255, 255}), false);
    Picture atlas = MakeSolid(128, 64, {255, 0, 0, 255});
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 64; x < 128; ++x) atlas.texels[y * 128 + x] = {0, 255, 0, 255};
    Png("pics/atlas.png", atlas);
    Png("pics/red128x64.png", MakeSolid(128, 64, {255, 0, 0, 255}), false);
    Png("pics/blue32x64.png", MakeSolid(32, 64, {0, 0, 255, 255}), false);
    fs::create_directories(data.path / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", data.path / "fonts/dejavusans.ttf");
  }
  // Runs the probe with the [probe] settings and the [ZR] ones.
  void Run(const std::string& probe, const std::string& zr = "DataCacheSize = 1048576\n",
           const std::vector<std::string>& environment = {}) {
    RunProbe("[ZR]\n" + zr + "[probe]\n" + probe, environment);
    if (HasFatalFailure()) return;
    ASSERT_NE(report["size"], "") << "no frame read";
    ASSERT_EQ(report["size"], "320x240");
  }
  static Pixel At(const std::string& frame, int x, int y) {
    const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
    return {u8(frame[at]), u8(frame[at + 1]), u8(frame[at + 2]), u8(frame[at + 3])};
  }
  // Every pixel of the frame exactly the colour the function gives for it.
  template <typename Want>
  static void ExpectPixels(const std::string& frame, Want want) {
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Pixel p = At(frame, x, y), w = want(x, y);
        if (p.r == w.r && p.g == w.g && p.b == w.b) continue;
        if (wrong++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.r) + "," +
                  std::to_string(p.g) + "," + std::to_string(p.b);
      }
    EXPECT_EQ(wrong, 0) << "first at " << first;
  }
  // [x0, x1) x [y0, y1) of exactly one colour, everything else the other.
  static void ExpectRect(const std::string& frame, int x0, int x1, int y0, int y1, Pixel in, Pixel out) {
    ExpectPixels(frame, [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? in : out; });
  }
};

TEST_F(SpriteRun, ASpriteComponentsPictureLandsOnItsPixelsExactly) {
  Run("scene = sprite\nimage = pics/red64x32.png\nposX = 100\nposY = 50\nread = 0,4\n");
  // The fade covers the first frame; then the sprite, centred on (160 + 100, 120 + 50).
  ExpectRect(Frame(0), 0, 0, 0, 0, {0, 0, 0, 255}, {0, 0, 0, 255});
  ExpectRect(Frame(4), 228, 292, 154, 186, {255, 0, 0, 255}, {0, 0, 0, 255});
  EXPECT_EQ(LogCount("krCTexture"), 0) << Log();
  EXPECT_EQ(LogCount("Renderer"), 0) << Log();
}

TEST_F(SpriteRun, TexturePagesDrawBothHalvesOfTheAtlasWithEitherLineEnd) {
  for (const char* page : {"pics/atlas.png\r\nleft,0,0,64,64\r\nright,64,0,64,64\r\n",
                           "pics/atlas.png\nleft,0,0,64,64\nright,64,0,64,64"}) {
    data.Write("levels/one/texturepage0.txt", page);
    Run("scene = page\npage = levels/one/texturepage0.txt\nread = 4\n");
    const std::string frame = Frame(4);
    // "left" at (160 - 64, 120), "right" at (160 + 64, 120), 64 x 64 each.
    ExpectPixels(frame, [](int x, int y) {
      const bool row = y >= 88 && y < 152;
      if (row && x >= 64 && x < 128) return Pixel{255, 0, 0, 255};
      if (row && x >= 192 && x < 256) return Pixel{0, 255, 0, 255};
      return Pixel{0, 0, 0, 255};
    });
  }
}

TEST_F(SpriteRun, HalfTransparentRedOverWhiteBlends) {
  Run("scene = blend\nread = 4\n");
  const Pixel p = At(Frame(4), 160, 120);
  EXPECT_NEAR(p.r, 255, 2);
  EXPECT_NEAR(p.g, 127, 2);
  EXPECT_NEAR(p.b, 127, 2);
  const Pixel white = At(Frame(4), 10, 10);
  EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
}

TEST_F(SpriteRun, OneDrawCallPerRunAndAddModeSums) {
  Run("scene = runs\nread = 4\n");
  EXPECT_EQ(report["sprites"], "4");
  EXPECT_EQ(report["jobs"], "1");
  EXPECT_EQ(report["runs"], "2,1,1");
  EXPECT_EQ(report["draws"], "3");
  const std::string frame = Frame(4);
  EXPECT_EQ(At(frame, 160 - 120, 120).r, 255);
  EXPECT_EQ(At(frame, 160 + 40, 120).g, 255);
  EXPECT_EQ(At(frame, 160 + 120, 120).r, 255);
  report.clear();
  Run("scene = add\nread = 4\n");
  const Pixel sum = At(Frame(4), 160, 120), grey = At(Frame(4), 160 + 24, 120);
  EXPECT_EQ(sum.r, 0x70);
  EXPECT_EQ(sum.g, 0x60);
  EXPECT_EQ(sum.b, 0x50);
  EXPECT_EQ(grey.r, 0x40);
}

TEST_F(SpriteRun, TheBatchHoldsOneSpriteLessThanItsCapacity) {
  Run("scene = many\ncount = 1024\nupdates = 3\nread = 3\n");
  EXPECT_EQ(report["sprites"], "1023");
  EXPECT_EQ(report["runs"], "100,100,100,100,100,100,100,100,100,100,23");
  EXPECT_EQ(report["draws"], "11");
  // Once a frame: the start's and three updates.
  EXPECT_EQ(LogCount("No room to batch another sprite. Increase mMaxSprites.\n"), 4) << Log();
  const std::string frame = Frame(3);
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += At(frame, x, y).g == 255;
  EXPECT_EQ(lit, 1023 * 4);
}

TEST_F(SpriteRun, ARunOfAFullBatchIsOneDrawAndShowsEverySprite) {
  // Past the engine's own quad index list (512 quads by default).
  Run("scene = many\ncount = 1023\nevery = 2000\nupdates = 2\nread = 2\n");
  EXPECT_EQ(report["runs"], "1023");
  EXPECT_EQ(report["draws"], "1");
  const std::string frame = Frame(2);
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += At(frame, x, y).r == 255 && At(frame, x, y).g == 255;
  EXPECT_EQ(lit, 1023 * 4);
}

TEST_F(SpriteRun, ASmallDataCacheDrawsTheRunsThatFitAndReportsOnceAFrame) {
  Run("scene = many\ncount = 1000\nupdates = 3\nread = 3\n", "");
  EXPECT_EQ(report["sprites"], "1000");
  const int draws = std::stoi(report["draws"]);
  EXPECT_GE(draws, 1);
  EXPECT_LT(draws, 10);
  EXPECT_EQ(LogCount("Increase [ZR] DataCacheSize."), 4) << Log();
  const std::string frame = Frame(3);
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += At(frame, x, y).g == 255;
  EXPECT_EQ(lit, draws * 100 * 4);
}

TEST_F(SpriteRun, TheFadeRevealsTheSceneAndTheVolumeFollows) {
  Run("scene = fade\nupdates = 40\nread = 0,16,31,32\n");
  ExpectRect(Frame(0), 0, 0, 0, 0, {0, 0, 0, 255}, {0, 0, 0, 255});
  const Pixel mid = At(Frame(16), 160, 120);
  EXPECT_NEAR(mid.r, 131, 3);
  EXPECT_EQ(mid.r, mid.g);
  EXPECT_LT(At(Frame(31), 160, 120).r, 255);
  ExpectRect(Frame(32), 0, 0, 0, 0, {255, 255, 255, 255}, {255, 255, 255, 255});
  int messages = 0;
  for (int update = 1; update <= 40; ++update) {
    const std::string k = std::to_string(update);
    const double alpha = std::stod(report["alpha" + k]);
    EXPECT_NEAR(std::stod(report["volume" + k]), 1.0 - alpha, 1e-3) << update;
    if (report.count("message" + k)) {
      ++messages;
      EXPECT_EQ(update, 34);
      EXPECT_EQ(report["message" + k], "FadeInComplete;");
    }
  }
  EXPECT_EQ(messages, 1);
}

TEST_F(SpriteRun, LightsTakeTheFreeSlotsTheirFlagsGoWithTheLastOfAKindAndTheProjectionIsSet) {
  Run("scene = lights\nread = 1\nupdates = 1\n");
  // Flags from bit 11: emissive 1, ambient 2, diffuse 4, specular 8.
  EXPECT_EQ(report["added.slot0"], "1;255,127,0;0.000,0.000,0.000");
  EXPECT_EQ(report["added.slot1"], "2;0,0,255;0.000,0.600,0.800");
  EXPECT_EQ(report["added.flags"], "e");
  EXPECT_EQ(report["indices"], "0,1,1");
  EXPECT_EQ(LogCount("velmorand only supports 2 lights."), 1);
  EXPECT_EQ(report["sunless.flags"], "2");  // the ambient light keeps its flag
  EXPECT_EQ(report["removed.slot0"].substr(0, 2), "0;");
  EXPECT_EQ(report["removed.slot1"].substr(0, 2), "0;");
  EXPECT_EQ(report["removed.flags"], "0");
  EXPECT_EQ(report["detached"], "1");
  // N = 100, F = 300, c = 1: c / (1366 / 768), c, -F / (F - N), -1, -F N / (F - N).
  EXPECT_EQ(report["projection"], "1;0.5622,1.0000,-1.5000,-1.0000,-150.0000");
}

TEST_F(SpriteRun, MuteAllLeavesTheMasterVolumeAlone) {
  Run("scene = fade\nmuteAll = 1\nupdates = 20\nread = 20\n");
  for (int update = 1; update <= 20; ++update)
    EXPECT_EQ(report["volume" + std::to_string(update)], "1.0000") << update;
}

TEST_F(SpriteRun, ATextSpritesInkIsItsColourInsideItsRectangle) {
  Run("scene = text\ntext = HHHH\nread = 2\nupdates = 2\n");
  EXPECT_EQ(report["jobs"], "1");
  EXPECT_EQ(report["draws"], "1");
  EXPECT_EQ(LogCount("ERROR(krCRenderer") + LogCount("ERROR(krCFont") + LogCount("ERROR(krCTextSprite"), 0) << Log();
  // The formatting rectangle, 160 x 60, centred on the canvas.
  const std::string frame = Frame(2);
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
  int ink = 0, outside = 0, notRed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      if (p.r == 0 && p.g == 0 && p.b == 0) continue;
      if (x < 80 || x >= 240 || y < 90 || y >= 150) ++outside;
      if (p.g != 0 || p.b != 0) ++notRed;
      if (p.r >= 200) ++ink;
    }
  EXPECT_GT(ink, 200);  // four capital H
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(notRed, 0);
}

TEST_F(SpriteRun, TextDrawsBetweenTheSpritesAddedBeforeAndAfterIt) {
  Run("scene = layers\nread = 2\nupdates = 2\n");
  EXPECT_EQ(report["jobs"], "3");  // sprite, text, sprite
  EXPECT_EQ(report["draws"], "3");
  EXPECT_EQ(LogCount("ERROR(krCRenderer") + LogCount("ERROR(krCFont") + LogCount("ERROR(krCTextSprite"), 0) << Log();
  const std::string frame = Frame(2);
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
  // Red under x [96, 224) y [88, 152), blue over x [144, 176) of it.
  int white = 0, wrong = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      bool ok;
      if (x >= 144 && x < 176 && y >= 88 && y < 152) {
        ok = p.r == 0 && p.g == 0 && p.b == 255;  // the blue sprite hides the text
      } else if (x >= 96 && x < 224 && y >= 88 && y < 152) {
        ok = p.r == 255 && p.g == p.b;  // red, white ink, or their blend
        if (p.g == 255) ++white;
      } else {
        ok = p.r == 0 && p.g == 0 && p.b == 0;
      }
      if (!ok && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.r) + "," + std::to_string(p.g) +
                "," + std::to_string(p.b);
    }
  EXPECT_EQ(wrong, 0) << "first at " << first;
  EXPECT_GT(white, 200);  // the text over the red sprite
}

}  // namespace

namespace {

// Pixels brighter than the black background in x [x0, x1) of a frame.
int InkIn(const std::string& frame, int x0, int x1) {
  int ink = 0;
  for (size_t at = 0; at + 4 <= frame.size(); at += 4) {
    const int x = int((at / 4) % kWidth);
    if (x >= x0 && x < x1 && (u8(frame[at]) > 64 || u8(frame[at + 1]) > 64 || u8(frame[at + 2]) > 64)) ++ink;
  }
  return ink;
}

// The ink's left and right ends (right exclusive); {kWidth, 0} without ink.
std::pair<int, int> InkSpan(const std::string& frame) {
  int left = kWidth, right = 0;
  for (size_t at = 0; at + 4 <= frame.size(); at += 4) {
    const int x = int((at / 4) % kWidth);
    if (u8(frame[at]) <= 64 && u8(frame[at + 1]) <= 64 && u8(frame[at + 2]) <= 64) continue;
    left = std::min(left, x);
    right = std::max(right, x + 1);
  }
  return {left, right};
}

TEST_F(SpriteRun, TextRunsBreakWhereTheFontObjectChanges) {
  const struct {
    const char* sizes;
    const char* runs;
  } cases[] = {{"12 12", "1"}, {"12 24 12", "3"}, {"12 12 24", "2"}};
  for (const auto& c : cases) {
    report.clear();
    Run(std::string("scene = texts\ntextsizes = \"") + c.sizes + "\"\nread = 2\nupdates = 2\n");
    const std::string texts = std::to_string(std::string(c.sizes).size() / 3 + 1);
    EXPECT_EQ(report["texts"], texts) << c.sizes;
    EXPECT_EQ(report["textruns"], c.runs) << c.sizes;
    EXPECT_EQ(report["jobs"], "1") << c.sizes;
    EXPECT_EQ(report["draws"], texts) << c.sizes;  // one draw per item
    // Every "H" shows, 60 pixels apart from x 40 on.
    const std::string frame = Frame(2);
    for (size_t i = 0; i < std::string(c.sizes).size() / 3 + 1; ++i)
      EXPECT_GT(InkIn(frame, 40 + 60 * int(i) - 25, 40 + 60 * int(i) + 25), 20) << c.sizes << " text " << i;
  }
}

TEST_F(SpriteRun, TextItemsBeyondTheBatchAreDroppedWithAReport) {
  vktExtra = "MemSize = 33554432\n";  // a thousand entities with their texts
  Run("scene = manytexts\ncount = 1023\nupdates = 3\nread = 3\n");
  const std::string fits = Frame(3);
  EXPECT_EQ(report["texts"], "1023");
  EXPECT_EQ(report["textruns"], "1");
  EXPECT_EQ(report["draws"], "1023");
  EXPECT_EQ(LogCount("No room to batch another text item."), 0) << Log();
  EXPECT_GT(InkIn(fits, 0, kWidth), 1000);
  report.clear();
  Run("scene = manytexts\ncount = 1100\nupdates = 3\nread = 3\n");
  EXPECT_EQ(report["texts"], "1023");
  EXPECT_EQ(report["draws"], "1023");
  // 77 items a frame: the start's and three updates.
  EXPECT_EQ(LogCount("No room to batch another text item. Increase mMaxSprites.\n"), 77 * 4) << Log();
  EXPECT_TRUE(Frame(3) == fits) << "the items past the batch must draw nothing";
}

// A text item of more characters on one glyph page than the renderer's
// quad list holds (1024 with its 1024 sprites) is drawn in pieces: its
// first 1024 characters, then the rest. Bottom-aligned, its last line (the
// second piece) shows at the canvas's bottom and its first ones above.
TEST_F(SpriteRun, ATextLongerThanTheQuadListDrawsInPieces) {
  Run("scene = longtext\ncount = 1100\nupdates = 2\nread = 2\n");
  EXPECT_EQ(report["texts"], "1");
  EXPECT_EQ(report["draws"], "2");
  EXPECT_EQ(report["drawnvertices"], "4096,304");
  EXPECT_EQ(LogCount("ERROR(krCRenderer") + LogCount("ERROR(krCFont") + LogCount("ERROR(krCTextSprite"), 0) << Log();
  const std::string frame = Frame(2);
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
  int bottom = 0, top = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = At(frame, x, y);
      if (p.r < 128) continue;
      ++(y >= kHeight - 20 ? bottom : top);
    }
  EXPECT_GT(bottom, 50);
  EXPECT_GT(top, 1000);

  // One piece at most the list: a single draw.
  report.clear();
  Run("scene = longtext\ncount = 1024\nupdates = 2\nread = 2\n");
  EXPECT_EQ(report["draws"], "1");
  EXPECT_EQ(report["drawnvertices"], "4096");
}

TEST_F(SpriteRun, EveryGlyphPageOfAFontDrawsItsCharacters) {
  Run("scene = pages\nread = 2\nupdates = 2\n");
  EXPECT_EQ(report["texts"], "1");
  EXPECT_EQ(report["draws"], "2");  // one per page
  EXPECT_EQ(LogCount("ERROR(krCRenderer") + LogCount("ERROR(krCFont") + LogCount("ERROR(krCText"), 0) << Log();
  // "ab" centred: 'a' (first page) in x [150, 160), 'b' (second page) in [160, 170).
  const std::string frame = Frame(2);
  EXPECT_EQ(InkIn(frame, 150, 160), 10 * 20);
  EXPECT_EQ(InkIn(frame, 160, 170), 10 * 20);
  EXPECT_EQ(InkIn(frame, 0, 150) + InkIn(frame, 170, kWidth), 0);
}

TEST_F(SpriteRun, RevealingTextShowsOnePieceAStepAndItsInkNeverShrinks) {
  Run("scene = reveal\ntext = \"H\xC3\xA9<b>y\"\nstep = 100\nupdates = 6\nread = 1,2,3,4,5,6\n");
  const char* shown[] = {"", "H", "H\xC3\xA9", "H\xC3\xA9<b>", "H\xC3\xA9<b>y", "H\xC3\xA9<b>y"};
  for (int update = 1; update <= 6; ++update) {
    const std::string n = std::to_string(update);
    EXPECT_EQ(report["shown" + n], shown[update - 1]) << update;
    EXPECT_EQ(report["complete" + n], update == 6 ? "1" : "0") << update;
  }
  EXPECT_EQ(InkIn(Frame(1), 0, kWidth), 0);
  int width = 0, left = -1;
  for (int update = 2; update <= 6; ++update) {
    const auto [l, r] = InkSpan(Frame(update));
    ASSERT_LT(l, r) << update;
    if (left < 0) left = l;
    EXPECT_EQ(l, left) << update;  // left-aligned: it grows to the right
    EXPECT_GE(r - l, width) << update;
    if (update <= 5) {
      EXPECT_GT(r - l, width) << update;  // each step shows a new piece
    }
    width = r - l;
  }
}

TEST_F(SpriteRun, DelayedRevealingTextShowsNothingUntilTriggered) {
  Run("scene = reveal\ntext = Hey\nstep = 100\ndelayed = 1\ntrigger = 3\nupdates = 5\nread = 1,2,3,4,5\n");
  for (int update = 1; update <= 3; ++update) {
    EXPECT_EQ(report["shown" + std::to_string(update)], "") << update;
    EXPECT_EQ(InkIn(Frame(update), 0, kWidth), 0) << update;
  }
  EXPECT_EQ(report["running2"], "0");
  EXPECT_EQ(report["running3"], "1");
  EXPECT_EQ(report["shown4"], "H");
  EXPECT_GT(InkIn(Frame(4), 0, kWidth), 20);
  EXPECT_EQ(report["shown5"], "He");
}

}  // namespace

namespace {

// The loudest sample of each 20 ms of the first channel the null sound
// device recorded; empty when there is no recording. A window in which the
// device ran dry (the mixer's thread not scheduled on a loaded machine) shows
// as a run of exact zeros no audible tone has, and counts as silence: 0.
std::vector<int> PeaksOf(const std::string& wav) {
  constexpr int kDryRun = 32;
  std::vector<int> peaks;
  if (wav.size() < 44) return peaks;
  const int channels = u8(wav[22]);
  const int rate = u8(wav[24]) | u8(wav[25]) << 8 | u8(wav[26]) << 16;
  const size_t window = size_t(rate / 50) * size_t(channels) * 2;
  for (size_t at = 44; at + window <= wav.size(); at += window) {
    int peak = 0, zeros = 0;
    bool dry = false;
    for (size_t k = at; k + 2 <= at + window; k += size_t(channels) * 2) {
      const int sample = std::abs(int(int16_t(u8(wav[k]) | u8(wav[k + 1]) << 8)));
      peak = std::max(peak, sample);
      zeros = sample == 0 ? zeros + 1 : 0;
      dry = dry || zeros >= kDryRun;
    }
    peaks.push_back(dry ? 0 : peak);
  }
  return peaks;
}

TEST_F(SpriteRun, WhatTheSpeakersPlayRisesWithTheFadeAndMuteAllLeavesItAlone) {
  // A looping tone from the demo data generator's sound recipe.
  vkt_test::TempFolder art{"sprite-art"};
  art.Write("tone.txt", "sound sounds/tone.wav 22050 1000\nenvelope 0 0\ntone 440 0.5 0 1000\n");
  vkt_test::ProgramResult made = vkt_test::RunProgram(
      {(kBin / "demogen").string(), "--art", art.path.string(), "--out", data.path.string()}, work.path);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::vector<int> peaks[2];
  for (const bool muted : {false, true}) {
    const fs::path played = work.path / "played.wav";
    fs::remove(played);
    report.clear();
    Run(std::string("scene = fade\nsound = sounds/tone.wav\nupdates = 45\nread = 45\n") +
            (muted ? "muteAll = 1\n" : ""),
        "DataCacheSize = 1048576\n", {"VKT_AUDIO_NULL_WAV=" + played.string()});
    peaks[muted] = PeaksOf(vkt_test::ReadWholeFile(played));
    EXPECT_GE(std::stoi(report["loopms"]), 45 * 16 - 16);  // the updates kept to real time
  }
  // After the sound starts, the fade's run climbs from quiet to the level
  // MuteAll plays at throughout, over the fade's half second.
  const int full = *std::max_element(peaks[1].begin(), peaks[1].end());
  EXPECT_GT(full, 8000);
  for (int muted = 0; muted < 2; ++muted) {
    const std::vector<int>& p = peaks[muted];
    const auto sound = std::find_if(p.begin(), p.end(), [](int peak) { return peak > 200; });
    ASSERT_GE(p.end() - sound, 12) << "too little was played";
    const auto last = p.end() - 2;  // the device's last, partial windows aside
    // A window of silence is the null device writing while the mixer thread
    // was not scheduled (a loaded machine), not the mix itself.
    if (muted) {
      for (auto at = sound; at < last; ++at) {
        if (*at == 0) continue;
        EXPECT_GT(*at, full * 8 / 10) << at - sound;
      }
      continue;
    }
    const auto quiet = std::find_if(sound, last, [&](int peak) { return peak != 0 && peak < full / 4; });
    ASSERT_NE(quiet, last) << "the fade never lowered the sound";
    const auto loud = std::find_if(quiet, p.end(), [&](int peak) { return peak >= full * 95 / 100; });
    ASSERT_NE(loud, p.end()) << "the fade never brought the sound up";
    EXPECT_GE(loud - quiet, 15);  // 300 ms or more of climbing
    int before = *quiet;
    for (auto at = quiet + 1; at < loud; ++at) {
      if (*at == 0) continue;
      EXPECT_GE(*at, before - 64) << at - quiet;
      before = *at;
    }
  }
}

}  // namespace

namespace {

TEST_F(SpriteRun, PressesFromTheInputScriptHitOnlyTheOpaqueTexelsOfATurnedScaledSprite) {
  // 16 x 8, opaque only in its left 6 columns and its bottom-right 2 x 2.
  Picture hitme = MakeSolid(16, 8, {255, 0, 0, 0});
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 16; ++x)
      if (x < 6 || (x >= 14 && y >= 6)) hitme.texels[y * 16 + x].a = 255;
  Png("pics/hitme.png", hitme);
  // The turned, doubled sprite covers 16 x 32 around the centre: a press on
  // every 3rd pixel of x [148, 172), y [100, 140), two frames apart.
  std::string script;
  std::vector<std::pair<int, int>> points;
  int frame = 8;
  for (int y = 100; y < 140; y += 3)
    for (int x = 148; x < 172; x += 3) {
      script += std::to_string(frame) + " pointer-down 1 " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                std::to_string(frame + 1) + " pointer-up 1\n";
      points.emplace_back(x, y);
      frame += 2;
    }
  data.Write("input.txt", script);
  vktExtra += "InputScript = \"rom://input.txt\"\n";
  Run("scene = hit\nupdates = " + std::to_string(frame + 10) + "\nread = 2\n");
  const std::string shown = Frame(2);
  int hits = 0, misses = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string key = "down" + std::to_string(i + 1);
    ASSERT_TRUE(report.count(key)) << key << " never arrived\n" << Log();
    const auto [x, y] = points[i];
    // The press on the canvas (its top-left corner the origin, as the
    // window's), the picture's verdict, the hidden sprite's.
    std::istringstream fields(report[key]);
    int px, py, hit, hidden;
    char comma;
    fields >> px >> comma >> py >> comma >> hit >> comma >> hidden;
    EXPECT_EQ(px, x) << key;
    EXPECT_EQ(py, y) << key;
    EXPECT_EQ(hidden, 0) << key;  // a hidden entity is never hit
    // A hit where the picture's opaque texels were drawn. Presses within a
    // texel (2 pixels) of an edge are left out: the drawn edges are
    // filtered, and the press is brought into the sprite's space truncated
    // toward zero, so a texel's width just outside the sprite's negative
    // edges still counts as its first texels.
    const bool red = At(shown, x, y).r == 255;
    bool edge = false;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) edge = edge || (At(shown, x + dx, y + dy).r == 255) != red;
    if (edge) continue;
    EXPECT_EQ(hit == 1, red) << "at " << x << "," << y;
    (red ? hits : misses) += 1;
  }
  EXPECT_GE(hits, 5);
  EXPECT_GT(misses, 10);
}

}  // namespace
