// Reducing one palette onto a smaller one: the key entry, the mapping of
// indices, and the size search under the ZR colour-reduction settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/kv_image.h"
#include "engine_host.h"
#include "graphics/kv_colour_reduction.h"

namespace {

struct ReducePaletteTest : ::testing::Test {
  void Configure(const std::string& config) {
    enginehost::Stop();
    std::string why;
    enginehost::Options options;
    options.config = config;
    ASSERT_TRUE(enginehost::Start(options, &why)) << why;
    KvColourReductionRead();
  }
  void SetUp() override { Configure(""); }
  void TearDown() override {
    enginehost::Stop();
    KvColourReductionRead();  // back to the defaults for whatever runs next
  }
};

using Colour = std::vector<u32>;  // 8-bit red, green, blue

// A PALETTE8_RGB_888 image of 256 x 2 whose texel x of both rows is index x.
CKvImage Indexed(const std::vector<Colour>& palette, u16 flags = 0) {
  CKvImage image;
  image.SetFormat(PALETTE8_RGB_888);
  image.SetWidth(256);
  image.SetHeight(2);
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  image.mFlags |= flags;
  std::memset(image.mPalette, 0, 256 * 3);
  for (u32 i = 0; i < palette.size(); ++i) {
    const u32 c[4] = {palette[i][0], palette[i][1], palette[i][2], 255};
    KvPixelPack(image.mPalette + 3 * i, PALETTE8_RGB_888, c);
  }
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 256; ++x) image.mTexels[y * image.mPitch + x] = u8(x);
  return image;
}

// Colours 32 apart in every channel: each sits alone in its octree cell down
// to 32-wide cells, so merging any two of them costs a clear error.
std::vector<Colour> Spread(u32 distinct) {
  std::vector<Colour> colours;
  for (u32 i = 0; i < 256; ++i) {
    const u32 n = i % distinct;
    colours.push_back({16 + 32 * (n & 7), 16 + 32 * ((n >> 3) & 7), 16 + 32 * ((n >> 6) & 7)});
  }
  return colours;
}

std::vector<u32> Entry(const CKvImage& image, u32 index) {
  u32 c[4];
  CKvImage::UnpackColour(image.mPalette + index * image.BytesPerColour(), image.mFormat, c);
  return {c[0], c[1], c[2], c[3]};
}

TEST_F(ReducePaletteTest, SizeSearchStopsWhereTheErrorReachesTheThreshold) {
  struct Case {
    const char* config;
    u32 distinct;     // distinct colours in the 256-entry source palette
    u32 dstFormat;
    bool reduce;
    u32 expectFormat;
  } cases[] = {
      // No threshold key: the search stops at the first size.
      {"[ZR]\nColourReduction = 1\n", 256, PALETTE8_RGB_888, true, PALETTE8_ABGR_1555},
      // Threshold 2^0 - 1 = 0: any error reaches it.
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 0\n", 256, PALETTE8_RGB_888, true, PALETTE8_ABGR_1555},
      // Threshold 1: 256 colours fit 256 entries without error, 128 do not.
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 1\n", 256, PALETTE8_RGB_888, true, PALETTE7_ABGR_1555},
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 1\n", 128, PALETTE8_RGB_888, true, PALETTE6_ABGR_1555},
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 1\n", 20, PALETTE8_RGB_888, true, PALETTE5_ABGR_1555},
      // A threshold no error reaches: down to 32 entries.
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 31\n", 256, PALETTE8_RGB_888, true, PALETTE5_ABGR_1555},
      // The search starts at dst's own size.
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 1\n", 256, PALETTE6_ABGR_1555, true, PALETTE6_ABGR_1555},
      // No search without reduce, nor with the switch off and equal sizes.
      {"[ZR]\nColourReduction = 1\nColourReductionThreshold = 31\n", 256, PALETTE7_ABGR_1555, false, PALETTE7_ABGR_1555},
      {"[ZR]\nColourReductionThreshold = 31\n", 256, PALETTE8_RGB_888, true, PALETTE8_RGB_888},
      // The switch off, dst smaller: reduced, searched from dst's size.
      {"[ZR]\nColourReductionThreshold = 31\n", 256, PALETTE7_ABGR_1555, true, PALETTE5_ABGR_1555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " distinct " + std::to_string(c.distinct) + " into " +
                 KvPixelFormatGet(c.dstFormat).name);
    Configure(c.config);
    const std::vector<Colour> palette = Spread(c.distinct);
    CKvImage src = Indexed(palette);
    CKvImage dst;
    dst.SetFormat(c.dstFormat);
    ASSERT_TRUE(src.ConvertTo(dst, c.reduce));
    EXPECT_EQ(dst.mFormat, c.expectFormat) << KvPixelFormatGet(dst.mFormat).name;
    ASSERT_NE(dst.mPalette, nullptr);
    // Where every colour kept its own entry, each texel still shows its colour.
    const u32 entries = CKvImage::FormatPaletteSize(dst.mFormat);
    if (c.distinct > entries) continue;
    for (u32 x = 0; x < 256; ++x) {
      const u32 index = dst.mTexels[x];
      ASSERT_LT(index, entries);
      EXPECT_EQ(dst.mTexels[dst.mPitch + x], index);
      const std::vector<u32> got = Entry(dst, index);
      const KvPixelFormatInfo& info = KvPixelFormatGet(dst.mFormat);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got[k], KvImageScaleChannel(8, info.bits[k], palette[x][k])) << "texel " << x << " channel " << k;
    }
  }
}

TEST_F(ReducePaletteTest, KeyEntryStaysAtZeroAndTheRestIsWhite) {
  // 20 colours with the key at entry 5; into 32 entries with room to spare.
  std::vector<Colour> palette = Spread(20);
  palette[5] = {255, 0, 255};
  palette[25] = {255, 0, 255};
  struct Case {
    u16 flags;
    bool keyReserved;
  } cases[] = {{0, true}, {KV_IMAGE_NO_COLOUR_KEY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    CKvImage src = Indexed(palette, c.flags);
    CKvImage dst;
    dst.SetFormat(PALETTE5_ABGR_1555);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    EXPECT_EQ(dst.mFormat, PALETTE5_ABGR_1555);
    if (c.keyReserved) {
      EXPECT_EQ(Entry(dst, 0), (std::vector<u32>{0, 0, 0, 0}));
      EXPECT_EQ(dst.mTexels[5], 0);
      EXPECT_EQ(dst.mTexels[25], 0);
    } else {
      EXPECT_EQ(Entry(dst, dst.mTexels[5]), (std::vector<u32>{31, 0, 31, 1}));  // an ordinary colour
    }
    // 20 colours (19 besides the key) leave the last entries white.
    EXPECT_EQ(Entry(dst, 31), (std::vector<u32>{31, 31, 31, 1}));
    for (u32 x : {0u, 6u, 19u, 26u}) {
      const u32 index = dst.mTexels[x];
      if (c.keyReserved) {
        EXPECT_GE(index, 1u) << x;
      }
      const std::vector<u32> got = Entry(dst, index);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], palette[x][k] >> 3) << "texel " << x;
    }
  }
}

TEST_F(ReducePaletteTest, AppliedKeyStaysTransparent) {
  // Entry 0 of a keyed palette is the transparent entry: the reduced palette
  // keeps it transparent at entry 0 and says so.
  std::vector<Colour> palette = Spread(200);
  palette[0] = {0, 0, 0};
  CKvImage src = Indexed(palette, KV_IMAGE_KEY_APPLIED);
  CKvImage dst;
  dst.SetFormat(PALETTE7_ABGR_1555);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  EXPECT_TRUE(dst.mFlags & KV_IMAGE_KEY_APPLIED);
  EXPECT_EQ(dst.mTexels[0], 0);
  for (u32 x = 1; x < 256; ++x) EXPECT_NE(dst.mTexels[x], 0) << x;
  CKvImage expanded;
  expanded.SetFormat(RGBA_8888);
  ASSERT_TRUE(dst.ConvertTo(expanded, false));
  u32 c[4];
  CKvImage::UnpackColour(expanded.mTexels, RGBA_8888, c);
  EXPECT_EQ(c[3], 0u);
}

}  // namespace
