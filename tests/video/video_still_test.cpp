// JPEG stills drawn into a surface image, the header-only size query, and the
// frame writer's copy into a surface clipped at every edge.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/surface/pixel_convert.h"
#include "services/video/video.h"
#include "services/video/video_device.h"
#include "services/video/video_still.h"
#include "tests/display/jpeg_writer.h"

namespace {

using vkt_test::MakeJpeg;

// Checks still drawing and frame copying against small surfaces held in memory. Surface565 owns
// its zeroed pixels and Image lends out a pointer to them, so the surface has to outlive the call
// that draws. Zero means untouched: the tests compare or count pixels afterwards, which shows
// missing writes as well as stray ones. The JPEGs come from MakeJpeg and are patched or cut at
// their marker bytes for the header cases.
struct Surface565 {
  s32 width, height;
  std::vector<u16> pixels;
  Surface565(s32 w, s32 h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  vktSurfaceImage Image() { return {width, height, width * 2, kPixel565, pixels.data()}; }
  u16 At(s32 x, s32 y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  s32 Count(u16 v) const {
    s32 n = 0;
    for (u16 p : pixels) n += p == v;
    return n;
  }
};

// JPEG is lossy, so pure red (0xF800) may be slightly off: at least 29 of 31 in red, at most 3 of
// 63 in green and 2 of 31 in blue.
bool NearRed(u16 p) { return (p >> 11) >= 29 && ((p >> 5) & 0x3F) <= 3 && (p & 0x1F) <= 2; }

TEST(VideoStill, DrawnScaledIntoTheRectangleOnly) {
  std::vector<uint8_t> jpeg = MakeJpeg(40, 30, 255, 0, 0);
  struct Row {
    VideoRect rect;
    s32 inside;  // pixels of the rectangle on the surface
  } rows[] = {
      {{10, 10, 64, 48}, 64 * 48},
      {{100, 20, 1, 48}, 48},         // one pixel wide: step 0, no division by zero
      {{5, 7, 30, 1}, 30},            // one pixel high
      {{-20, -10, 50, 40}, 30 * 30},  // clipped at the top left
      {{150, 110, 40, 40}, 10 * 10},  // clipped at the bottom right
  };
  for (const Row& row : rows) {
    Surface565 s(160, 120);
    ASSERT_EQ(VideoStillDraw(jpeg.data(), jpeg.size(), row.rect, s.Image()), StillResult::Drawn);
    s32 red = 0;
    for (s32 y = 0; y < s.height; ++y)
      for (s32 x = 0; x < s.width; ++x) {
        // Tested against the unclipped rectangle, as the loops already stay on the surface. For
        // {-20, -10, 50, 40} that leaves columns 0 to 29 and rows 0 to 29, the 900 pixels of the
        // row.
        bool in = x >= row.rect.x && x < row.rect.x + row.rect.width && y >= row.rect.y &&
                  y < row.rect.y + row.rect.height;
        if (in) {
          EXPECT_TRUE(NearRed(s.At(x, y))) << x << "," << y;
          ++red;
        } else {
          ASSERT_EQ(s.At(x, y), 0) << x << "," << y;
        }
      }
    EXPECT_EQ(red, row.inside);
  }
}

TEST(VideoStill, ThirtyTwoBitSurfaceGetsTheSameColour) {
  std::vector<uint8_t> jpeg = MakeJpeg(8, 8, 0, 0, 255);
  std::vector<u32> pixels(16 * 16, 0);
  // The pitch is in bytes: 16 pixels of 4 bytes make 64.
  vktSurfaceImage image{16, 16, 64, kPixel8888, pixels.data()};
  ASSERT_EQ(VideoStillDraw(jpeg.data(), jpeg.size(), VideoRect{0, 0, 16, 16}, image), StillResult::Drawn);
  for (u32 p : pixels) {
    EXPECT_LE((p >> 16) & 0xFF, 8u);
    EXPECT_GE(p & 0xFF, 245u);
  }
}

TEST(VideoStill, BrokenOrHugeJpegsAreRefusedBeforeDecoding) {
  Surface565 s(32, 32);
  std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 0, 255, 0);
  // The size field of the frame header patched to 20000 x 20000: refused from the header alone.
  std::vector<uint8_t> huge = jpeg;
  for (size_t i = 0; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
      // After the two marker bytes come a two-byte length and one precision byte, so height sits
      // at offsets 5 and 6 and width at 7 and 8. 0x4E20 is 20000.
      huge[i + 5] = 0x4E, huge[i + 6] = 0x20, huge[i + 7] = 0x4E, huge[i + 8] = 0x20;
      break;
    }
  std::vector<uint8_t> garbage(200, 0x5A);
  EXPECT_EQ(VideoStillDraw(huge.data(), huge.size(), VideoRect{0, 0, 32, 32}, s.Image()), StillResult::FileFormat);
  EXPECT_EQ(VideoStillDraw(garbage.data(), garbage.size(), VideoRect{0, 0, 32, 32}, s.Image()),
            StillResult::FileFormat);
  // A refusal must leave the surface as it was, not partly drawn.
  EXPECT_EQ(s.Count(0), 32 * 32);

  s32 w = -1, h = -1;
  vktImageJpegGetSize(huge.data(), static_cast<s32>(huge.size()), &w, &h);
  EXPECT_EQ(w, 20000);
  EXPECT_EQ(h, 20000);
  // The header alone answers: the scan data cut off does not matter.
  size_t scan = 0;
  for (size_t i = 0; i + 1 < jpeg.size() && !scan; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + static_cast<long>(scan + 16));
  vktImageJpegGetSize(headerOnly.data(), static_cast<s32>(headerOnly.size()), &w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  vktImageJpegGetSize(garbage.data(), static_cast<s32>(garbage.size()), &w, &h);
  // Unreadable data must overwrite the 16 x 16 left from the call before with zeros.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(VideoFrameWriter, CopiesOnlyWhatFallsOnTheSurface) {
  VideoFrameWriter writer;
  ASSERT_TRUE(writer.TargetSet(20, 10, kPixel565));
  // The fill covers whole rows by the writer's own pitch, so every source pixel is 0xFFFF and can
  // be counted on the zeroed surface.
  std::memset(const_cast<u8*>(writer.Pixels()), 0xFF, static_cast<size_t>(writer.Pitch()) * 10);
  struct Row {
    // Worked out for a 20 x 10 frame on a 30 x 20 surface: at (-5, -5) 15 columns and 5 rows
    // remain, at (25, 15) 5 and 5, and at (30, 0) the frame starts just past the right edge.
    s32 x, y, expected;
  } rows[] = {{0, 0, 200}, {-5, -5, 15 * 5}, {25, 15, 5 * 5}, {30, 0, 0}, {-20, 0, 0}, {0, 20, 0}};
  for (const Row& row : rows) {
    Surface565 s(30, 20);
    writer.CopyInto(s.pixels.data(), s.width, s.height, s.width * 2, row.x, row.y);
    EXPECT_EQ(s.Count(0xFFFF), row.expected) << row.x << "," << row.y;
  }
  EXPECT_FALSE(writer.TargetSet(0, 10, kPixel565));
  EXPECT_FALSE(writer.TargetSet(10, 10, kPixel444));
}

}  // namespace
