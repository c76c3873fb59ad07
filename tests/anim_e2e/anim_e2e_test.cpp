// Animation files played by animating sprite components in the real host,
// headless on OpenGL ES 1.1 with a 320 x 240 window and canvas, 20 ms steps:
// frames on their exact pixels as the timeline moves, stopping at the end,
// the long-step rule, reset, a frame's own transform, one shared animation
// for two entities, and files with faults played for 100 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/probe_run.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = ANIM_DATA_DIR;
constexpr int kWidth = 320, kHeight = 240;

struct Pixel {
  int r, g, b;
};
const Pixel kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

class AnimRun : public vkt_test::ProbeRun {
 protected:
  AnimRun() : ProbeRun("anim_probe", "anim") {}
  void SetUp() override {
    ProbeRun::SetUp();
    fs::copy(kData, data.path, fs::copy_options::recursive);
    // The atlas: a red and a green 64 x 64 frame side by side.
    Picture atlas = MakeSolid(128, 64, {255, 0, 0, 255});
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 64; x < 128; ++x) atlas.texels[y * 128 + x] = {0, 255, 0, 255};
    Png("anims/flash.png", atlas);
    Png("cursors/software/default.png", MakeSolid(16, 16, {255, 255, 255, 255}));
    Png("gui/misc/caret.png", MakeSolid(2, 16, {255, 255, 255, 255}));
    Png("particles/dot.png", MakeSolid(4, 4, {255, 255, 255, 255}));
  }
  void Run(const std::string& probe) {
    RunProbe("[probe]\n" + probe);
    if (HasFatalFailure()) return;
    ASSERT_NE(report["renderer"], "none");
  }
  // The 64 x 64 square centred on the entity at the canvas centre.
  static void ExpectCentred(const std::string& frame, Pixel colour) { ExpectSquare(frame, 128, 192, 88, 152, colour); }
  // [x0, x1) x [y0, y1) exactly `in`, everything else black.
  // With a border, the ring of that width just inside the square is not
  // checked (a scaled atlas area is filtered with its neighbour there).
  static void ExpectSquare(const std::string& frame, int x0, int x1, int y0, int y1, Pixel in, int border = 0) {
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        if (inside && (x < x0 + border || x >= x1 - border || y < y0 + border || y >= y1 - border)) continue;
        const Pixel want = inside ? in : kBlack;
        const int r = u8(frame[at]), g = u8(frame[at + 1]), b = u8(frame[at + 2]);
        if (r == want.r && g == want.g && b == want.b) continue;
        if (wrong++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) + "," + std::to_string(g) +
                  "," + std::to_string(b);
      }
    EXPECT_EQ(wrong, 0) << "first at " << first;
  }

  // Rows [y0, y1) holding a pixel that is not black, and columns likewise.
  static void LitBounds(const std::string& frame, int& x0, int& x1, int& y0, int& y1, int& lit) {
    x0 = y0 = 1 << 20;
    x1 = y1 = -1;
    lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
        if (!frame[at] && !frame[at + 1] && !frame[at + 2]) continue;
        ++lit;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  }
};

TEST_F(AnimRun, AJumpBackLoopsRedThenGreenEvery100Ms) {
  Run("entities = anims/flash.xml,0,0\nupdates = 10\nread = 0,4,5,9,10\n");
  ExpectCentred(Frame(0), kRed);
  ExpectCentred(Frame(4), kRed);     // 80 ms
  ExpectCentred(Frame(5), kGreen);   // 100 ms
  ExpectCentred(Frame(9), kGreen);   // 180 ms
  ExpectCentred(Frame(10), kRed);    // 200 ms: the jump passed at once to key frame 0
  EXPECT_EQ(report["key10"], "0");
  EXPECT_EQ(report["playing10"], "1");
  EXPECT_EQ(report["looping"], "1");
  // The software cursor's and the caret's animations load whole.
  EXPECT_EQ(report["cursor"], "1,1");
  EXPECT_EQ(report["caret"], "2,1");
  EXPECT_EQ(LogCount("krCAnimat"), 0) << Log();
}

TEST_F(AnimRun, WithoutAJumpItStopsOnTheLastFrameALongStepCounts16AndResetPlaysAgain) {
  // Update 3 is 2500 ms long: it counts as 16, so the green frame comes at
  // update 6 (116 ms counted), not at update 3.
  Run("entities = anims/once.xml,0,0\nupdates = 13\nlong = 3\nreset = 12\nread = 3,11,12\n");
  ExpectCentred(Frame(3), kRed);
  EXPECT_EQ(report["key5"], "0");
  EXPECT_EQ(report["key6"], "1");
  EXPECT_EQ(report["playing10"], "1");
  // 100 ms after update 6 the timeline ends: stopped, green stays drawn.
  EXPECT_EQ(report["playing11"], "0");
  EXPECT_EQ(report["key11"], "1");
  ExpectCentred(Frame(11), kGreen);
  EXPECT_EQ(report["looping"], "0");
  // Reset: frame 0 first, playing again.
  EXPECT_EQ(report["frame12"], "0");
  EXPECT_EQ(report["playing12"], "1");
  EXPECT_EQ(report["key12"], "0");
  ExpectCentred(Frame(12), kRed);
}

TEST_F(AnimRun, AFramesTransformScalesAndMovesItAfterTheRegistrationPoint) {
  Run("entities = anims/xform.xml,0,0\nupdates = 1\nread = 1\n");
  // 128 x 128 centred (92, 50) from the entity at (160, 120).
  ExpectSquare(Frame(1), 188, 316, 106, 234, kGreen, 1);
}

TEST_F(AnimRun, TwoEntitiesPlayingOneFileShareOneAnimation) {
  Run("entities = anims/flash.xml,-80,0|anims/flash.xml,80,0\nupdates = 1\nread = 1\n");
  EXPECT_EQ(report["shared"], "1");
  const std::string frame = Frame(1);
  const auto at = [&](int x, int y) { return u8(frame[(size_t(y) * kWidth + size_t(x)) * 4]); };
  EXPECT_EQ(at(80, 120), 255);
  EXPECT_EQ(at(240, 120), 255);
  EXPECT_EQ(at(160, 120), 0);
}

TEST_F(AnimRun, FilesWithFaultsPlayAHundredFramesAndReportWhatIsWrong) {
  Run("entities = anims/self-jump.xml,0,0|anims/jump-ring.xml,0,0|anims/switch-ring.xml,0,0\n"
      "entities1 = anims/out-of-range.xml,0,0|anims/missing-timeline.xml,0,0|anims/no-sequence.xml,0,0\n"
      "entities2 = anims/bare-key.xml,0,0\nupdates = 100\nread = 100\n");
  EXPECT_EQ(report["playing100"], "0");  // the self-jump stopped
  const struct {
    const char* report;
    int count;
  } reports[] = {
      {"Key frames of timeline 'main' move on at once without end", 2},  // self-jump, ring of jumps
      {"Key frames of timeline 'b' move on at once without end", 1},     // gotos and switches
      {"shows frame 7 of 1; frame 1 is used", 1},
      {"jumps to 9 of 3 key frames", 1},
      {"No timeline 'nowhere'; the animation stops.", 1},
      {"No 'sequence' element in animation file anims/no-sequence.xml", 1},
      {"No timeline 'main'; the animation stops.", 1},  // the file without a sequence
      {"without attributes in timeline 'main'", 1},
      {"Timeline 'main' has no key frames; the animation stops.", 1},
  };
  for (const auto& r : reports) EXPECT_EQ(LogCount(r.report), r.count) << r.report << "\n" << Log();
  // Each stopped sprite keeps drawing the frame it had: frame 1, red, centred.
  ExpectCentred(Frame(100), kRed);
}

TEST_F(AnimRun, AnEmitterKeepsTheRatesCountRisesAboveItsEntityAndEndsEmpty) {
  Run("emitters = particles/test.txt,0,0\nstep = 16\nupdates = 95\nread = 30,95\n");
  // The accumulator rule: 1 ms when the emitter is made, then 16 ms updates;
  // particles live 500 ms and emission ends at 1,000 ms.
  float owed = 100.0f * (1 / 1000.0f);
  s32 elapsed = 1;
  std::vector<int> ages;
  for (int update = 1; update <= 95; ++update) {
    for (int& age : ages) age += 16;
    std::erase_if(ages, [](int age) { return age >= 500; });
    elapsed += 16;
    if (elapsed < 1000) {
      owed = 100.0f * (16 / 1000.0f) + owed;
      const int n = int(owed);
      for (int i = 0; i < n && ages.size() < 20; ++i) ages.push_back(0);
      if (n >= 1) owed -= float(n);
    }
    ASSERT_EQ(report["count" + std::to_string(update)], std::to_string(ages.size())) << update;
    ASSERT_LE(ages.size(), 20u);
  }
  EXPECT_EQ(report["count1"], "1");
  int x0, x1, y0, y1, lit;
  LitBounds(Frame(30), x0, x1, y0, y1, lit);
  EXPECT_GT(lit, 0);
  EXPECT_LE(y1, 122);  // at or above the entity (sprites 4 high centred on y 120)
  EXPECT_GE(x0, 158);
  EXPECT_LE(x1, 162);
  LitBounds(Frame(95), x0, x1, y0, y1, lit);
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(report["count95"], "0");
}

TEST_F(AnimRun, AFastEmitterFillsItsPoolInOneStepAndDropsTheRest) {
  data.Write("particles/burst.txt",
             "imageFileName = particles/dot.png;\nmaxParticles = 20;\nemitSpeed = 1000;\nparticleLifeMs = 500;\n");
  Run("emitters = particles/burst.txt,0,0\nstep = 50\nupdates = 2\n");
  // 1 from the 1 ms update as the emitter is made, then 50 asked for: the
  // pool's 19 idle particles start, the rest are dropped without a report.
  EXPECT_EQ(report["count1"], "20");
  EXPECT_EQ(report["count2"], "20");
  EXPECT_EQ(LogCount("krCParticle"), 0) << Log();
}

TEST_F(AnimRun, LinkedParticlesMoveWithTheEntityUnlinkedOnesStayBehind) {
  for (const char* file : {"linked", "unlinked"}) {
    Run(std::string("emitters = particles/") + file + ".txt,0,0\nstep = 16\nupdates = 20\nmove = 12\nread = 20\n");
    int x0, x1, y0, y1, lit;
    LitBounds(Frame(20), x0, x1, y0, y1, lit);
    EXPECT_EQ(y0, 118) << file;
    EXPECT_EQ(y1, 122) << file;
    EXPECT_EQ(x1, 262) << file;  // the newest at the new place
    EXPECT_EQ(x0, file[0] == 'l' ? 258 : 158) << file;
  }
}

TEST_F(AnimRun, AColourGraphGreysASpriteParticleByItsAge) {
  // Started by the 1 ms update when the emitter is made: 256 ms old after 16 updates.
  Run("emitters = particles/grey.txt,0,0\nstep = 16\nupdates = 16\nread = 16\n");
  const std::string frame = Frame(16);
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
  const size_t at = (size_t(120) * kWidth + 160) * 4;
  EXPECT_NEAR(u8(frame[at]), 63, 3);
  EXPECT_NEAR(u8(frame[at + 1]), 63, 3);
  EXPECT_NEAR(u8(frame[at + 2]), 63, 3);
}

}  // namespace
