#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debug/debug.h"
#include "core/debug/debug_font.h"

namespace {

// A software image of 16-bit (5:6:5) or 32-bit (8:8:8) pixels, cleared to a marker value.
struct TestImage {
  TestImage(s32 w, s32 h, bool wide, u32 fill = 0x1234) : wide(wide) {
    image.width = w;
    image.height = h;
    image.pitch = w * (wide ? 4 : 2) + 8;  // rows padded, as surfaces may be
    image.pixelType = wide ? 0x445 : 0x422;
    bytes.assign(static_cast<size_t>(image.pitch) * static_cast<size_t>(h) + 64, 0xEE);
    image.pixels = bytes.data();
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) Set(x, y, fill);
  }
  u32 At(s32 x, s32 y) const {
    const u8* p = bytes.data() + y * image.pitch + x * (wide ? 4 : 2);
    u32 v = 0;
    std::memcpy(&v, p, wide ? 4 : 2);
    return v;
  }
  void Set(s32 x, s32 y, u32 v) { std::memcpy(bytes.data() + y * image.pitch + x * (wide ? 4 : 2), &v, wide ? 4 : 2); }
  bool wide;
  DebugImage image{};
  std::vector<u8> bytes;
};

struct DebugPrintTest : ::testing::Test {
  void SetUp() override { DebugInit(); }
  void TearDown() override { vktDebugTerminate(); }
};

TEST_F(DebugPrintTest, LetterMatchesGlyphBitsAtScaleOneAndTwo) {
  const auto& glyph = DebugFontGlyphs()['A'];
  for (bool wide : {false, true}) {
    for (s32 scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (wide ? "32-bit" : "16-bit") << " scale " << scale);
      vktDebugSetInt(VKT_DEBUG_FONT_SCALE, scale);
      const u32 fill = 0x1234, white = wide ? 0xFFFFFFFFu : 0xFFFFu;
      TestImage img(40, 40, wide, fill);
      DebugPrintOnImage(img.image, 3, 5, "A", false);
      for (s32 y = 0; y < 40; ++y)
        for (s32 x = 0; x < 40; ++x) {
          const s32 gx = (x - 3) / scale, gy = (y - 5) / scale;
          const bool inside = x >= 3 && y >= 5 && gx < 8 && gy < 7;
          const bool set = inside && (glyph[static_cast<size_t>(gy)] >> gx & 1);
          ASSERT_EQ(img.At(x, y), set ? white : fill) << x << "," << y;
        }
    }
  }
}

TEST_F(DebugPrintTest, ColourEscapeColoursTheRest) {
  for (bool wide : {false, true}) {
    TestImage img(60, 12, wide, 0);
    DebugPrintOnImage(img.image, 0, 0, "I`xff0000II", false);
    const u32 white = wide ? 0xFFFFFFFFu : 0xFFFFu, red = wide ? 0xFFFF0000u : 0xF800u;
    // The I's top bar spans columns 2-4 of each cell.
    EXPECT_EQ(img.At(2, 0), white);
    EXPECT_EQ(img.At(6 + 2, 0), red);
    EXPECT_EQ(img.At(12 + 3, 0), red);
  }
}

TEST_F(DebugPrintTest, NothingDrawnPastTheEdges) {
  for (bool wide : {false, true}) {
    for (s32 scale : {1, 3}) {
      vktDebugSetInt(VKT_DEBUG_FONT_SCALE, scale);
      // An opaque background writes all 8 columns and 8 rows of every cell.
      TestImage img(6 * scale * 3 + 1, 9 * scale + 2, wide, 0x1111);
      std::vector<u8> before = img.bytes;
      DebugPrintOnImage(img.image, 0, 0, "`aMMMMMM\nWWWWWW", true);
      for (s32 y = 0; y < img.image.height; ++y) {
        const size_t rowEnd = static_cast<size_t>(y * img.image.pitch + img.image.width * (wide ? 4 : 2));
        const size_t next = static_cast<size_t>((y + 1) * img.image.pitch);
        for (size_t i = rowEnd; i < next; ++i) ASSERT_EQ(img.bytes[i], before[i]) << "row " << y << " byte " << i;
      }
      for (size_t i = static_cast<size_t>(img.image.height * img.image.pitch); i < img.bytes.size(); ++i)
        ASSERT_EQ(img.bytes[i], before[i]);
      EXPECT_NE(img.bytes, before);  // and something was drawn
    }
  }
}

TEST_F(DebugPrintTest, OutOfRangeStartsDrawNothing) {
  TestImage img(30, 20, true, 7);
  const std::vector<u8> before = img.bytes;
  DebugPrintOnImage(img.image, 0, -1, "A", false);
  DebugPrintOnImage(img.image, 0, 13, "A", false);  // y + 8 is past the bottom
  DebugPrintOnImage(img.image, -6, 0, "A", false);   // left of 0: skipped
  DebugPrintOnImage(img.image, 0, 0, nullptr, false);
  EXPECT_EQ(img.bytes, before);
  DebugPrintOnImage(img.image, -6, 0, "AA", false);  // the second one lands at 0
  EXPECT_EQ(img.At(3, 0), 0xFFFFFFFFu);
}

TEST_F(DebugPrintTest, InvertedAndExclusiveOr) {
  TestImage img(12, 10, false, 0x00F0);
  DebugPrintOnImage(img.image, 0, 0, "`s ", false);  // space: no bits, nothing changes
  EXPECT_EQ(img.At(2, 2), 0x00F0u);
  DebugPrintOnImage(img.image, 0, 0, "`sA", false);
  EXPECT_EQ(img.At(3, 0), 0x00F0u ^ 0xFFFFu);  // bit set: existing xor all bits
  EXPECT_EQ(img.At(0, 0), 0x00F0u);
  TestImage inv(12, 10, false, 0x00F0);
  DebugPrintOnImage(inv.image, 0, 0, "`i ", false);
  EXPECT_EQ(inv.At(1, 0), 0xFFFFu);  // inverted blank cell: columns 1-5 lit
  EXPECT_EQ(inv.At(0, 0), 0xFFFFu);
  EXPECT_EQ(inv.At(6, 0), 0x0000u);  // columns 6-7 clear bits drawn black
}

TEST_F(DebugPrintTest, LineFeedTabAndPlainBackquote) {
  TestImage img(80, 30, true, 0);
  DebugPrintOnImage(img.image, 1, 0, "\tA\n`q", false);
  EXPECT_EQ(img.At(32 + 3, 0), 0xFFFFFFFFu);  // A after the tab at 32
  // "`q" draws the backquote glyph at the start of the next line.
  const auto& tick = DebugFontGlyphs()['`'];
  for (s32 x = 0; x < 6; ++x) EXPECT_EQ(img.At(1 + x, 9) != 0, ((tick[0] >> x) & 1) != 0) << x;
}

}  // namespace

namespace {

// The API entry draws on whatever surface the surface module hands over, and on nothing without one.
TEST_F(DebugPrintTest, EntryDrawsOnTheApplicationSurface) {
  static TestImage* surface = nullptr;
  TestImage img(20, 12, false, 0);
  DebugRuntimeHooks hooks{};
  hooks.surfaceImage = [](DebugImage* out) {
    if (!surface) return false;
    *out = surface->image;
    return true;
  };
  DebugInstallRuntimeHooks(&hooks);
  vktDebugPrint(0, 0, "A", 0);
  EXPECT_EQ(img.At(3, 0), 0u);
  surface = &img;
  vktDebugPrint(0, 0, "A", 0);
  EXPECT_EQ(img.At(3, 0), 0xFFFFu);
  surface = nullptr;
  DebugInstallRuntimeHooks(nullptr);
}

}  // namespace
