// Colour keys and alpha tests on small images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image/kv_image.h"

namespace {

// Packs texels row by row, so texel i lands at row i / width, column i % width: with width 3,
// texel 4 goes to row 1, column 1. The channels are red, green, blue, alpha in the format's own
// widths and are not scaled, so full red is 31 in RGB_565. The texel count must be a multiple of
// width, since the height is rounded down.
CKvImage Direct(u32 format, u16 width, const std::vector<std::vector<u32>>& texels) {
  CKvImage image;
  image.SetFormat(format);
  image.SetWidth(width);
  image.SetHeight(u16(texels.size() / width));
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  const u32 bytes = image.BytesPerColour();
  for (size_t i = 0; i < texels.size(); ++i) {
    u32 c[4] = {texels[i][0], texels[i][1], texels[i][2], texels[i][3]};
    KvPixelPack(image.mTexels + (i / width) * image.mPitch + (i % width) * bytes, format, c);
  }
  return image;
}

// Reads row 0 only and returns the channels unscaled, so results compare directly with the values
// given to Direct.
std::vector<u32> At(const CKvImage& image, u32 x) {
  u32 c[4];
  CKvImage::UnpackColour(image.mTexels + x * image.BytesPerColour(), image.mFormat, c);
  return {c[0], c[1], c[2], c[3]};
}

// The argument is not a plain limit on 8-bit alpha: with 255, an alpha of 127 counts and 128 does
// not. A clear one-bit texel counts at 255 but no longer at 254, and a format without alpha never
// counts, even when packed from alpha 0.
TEST(ImageKeys, AlphaBelow) {
  EXPECT_TRUE(Direct(RGBA_8888, 2, {{1, 1, 1, 255}, {1, 1, 1, 127}}).HasAlphaBelow(255));
  EXPECT_FALSE(Direct(RGBA_8888, 2, {{1, 1, 1, 255}, {1, 1, 1, 128}}).HasAlphaBelow(255));
  CKvImage oneBit = Direct(RGBA_5551, 2, {{1, 1, 1, 1}, {1, 1, 1, 0}});
  EXPECT_TRUE(oneBit.HasAlphaBelow(255));
  EXPECT_FALSE(oneBit.HasAlphaBelow(254));
  EXPECT_FALSE(Direct(RGB_565, 1, {{0, 0, 0, 0}}).HasAlphaBelow(255));

  // Indexed: only entries that texels use count.
  CKvImage indexed;
  indexed.SetFormat(PALETTE4_RGBA_8888);
  indexed.SetWidth(2);
  indexed.SetHeight(1);
  ASSERT_TRUE(indexed.SetBuffers(nullptr, 0, nullptr));
  std::memset(indexed.mPalette, 255, 64);
  indexed.mPalette[4 * 3] = 0;  // entry 3: alpha 0
  // The low nibble is the left texel, so 0x21 uses entries 1 and 2 and leaves the clear entry 3
  // unused; 0x31 below brings it into use.
  indexed.mTexels[0] = 0x21;
  EXPECT_FALSE(indexed.HasAlphaBelow(255));
  indexed.mTexels[0] = 0x31;
  EXPECT_TRUE(indexed.HasAlphaBelow(255));
}

TEST(ImageKeys, KeyColour) {
  CKvImage keyed = Direct(RGB_565, 2, {{31, 0, 31, 0}, {0, 0, 0, 0}});
  EXPECT_TRUE(keyed.HasKeyColour());
  // The magenta texel is still there; the flag alone turns the answer to false.
  keyed.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  EXPECT_FALSE(keyed.HasKeyColour());
  EXPECT_FALSE(Direct(A_8, 1, {{0, 0, 0, 255}}).HasKeyColour());
  EXPECT_FALSE(Direct(RGB_565, 1, {{31, 1, 31, 0}}).HasKeyColour());

  // Every texel of every row is looked at, whatever the texel size: the key
  // only in the last texel of the last row is found, a near miss is not.
  const struct {
    u32 format;
    std::vector<u32> key, nearMiss;
  } sizes[] = {{RGB_565, {31, 0, 31, 0}, {31, 0, 30, 0}},
               {RGB_888, {255, 0, 255, 0}, {255, 1, 255, 0}},
               {ABGR_8888, {255, 0, 255, 255}, {254, 0, 255, 255}}};
  for (const auto& c : sizes) {
    // Six texels at width 3 make two rows, so back() is row 1, column 2. The filler 10, 20, 30
    // fits even the 5- and 6-bit channels, so one set serves all three formats.
    std::vector<std::vector<u32>> texels(6, {10, 20, 30, 255});
    texels.back() = c.key;
    EXPECT_TRUE(Direct(c.format, 3, texels).HasKeyColour()) << c.format;
    texels.back() = c.nearMiss;
    EXPECT_FALSE(Direct(c.format, 3, texels).HasKeyColour()) << c.format;
  }
}

// All four channels must match exactly: alpha 254 keeps its magenta, and the result counts the
// texels replaced, here 2 of 3.
TEST(ImageKeys, ReplaceMagentaOfFullAlphaOnly) {
  CKvImage image = Direct(RGBA_8888, 3, {{255, 0, 255, 255}, {255, 0, 255, 254}, {255, 0, 255, 255}});
  EXPECT_EQ(image.ReplaceColour(255, 0, 255, 255, 0, 0, 0, 0), 2u);
  EXPECT_EQ(At(image, 0), (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(At(image, 1), (std::vector<u32>{255, 0, 255, 254}));
}

TEST(ImageKeys, FillTransparentFromNeighbours) {
  CKvImage image = Direct(RGBA_8888, 3, {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}});
  EXPECT_EQ(image.FillTransparentColours(128, 2), 1u);
  // Red and blue average to 255 / 2 = 127, rounded down. Alpha stays 0, so the texel gains a
  // colour but remains transparent.
  EXPECT_EQ(At(image, 1), (std::vector<u32>{127, 0, 127, 0}));
  CKvImage lonely = Direct(RGBA_8888, 1, {{9, 9, 9, 0}});
  // A single texel has no neighbour to take a colour from, so nothing is filled and the count is
  // 0.
  EXPECT_EQ(lonely.FillTransparentColours(128, 2), 0u);
}

TEST(ImageKeys, PaletteKeyMovesEntryZero) {
  CKvImage image;
  image.SetFormat(PALETTE4_RGBA_8888);
  image.SetWidth(4);
  image.SetHeight(1);
  ASSERT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  for (u32 i = 0; i < 16; ++i) {
    u32 c[4] = {i * 10, i, 0, 255};
    KvPixelPack(image.mPalette + 4 * i, PALETTE4_RGBA_8888, c);
  }
  u32 key[4] = {255, 0, 255, 255};
  // Byte 8 is entry 2 at four bytes an entry; the key replaces the ramp colour written there by
  // the loop.
  KvPixelPack(image.mPalette + 8, PALETTE4_RGBA_8888, key);
  image.mTexels[0] = 0x20;  // x0 = 0, x1 = 2
  image.mTexels[1] = 0x15;  // x2 = 5, x3 = 1
  EXPECT_EQ(image.ApplyPaletteColourKey(128, 255, 0, 255), 1u);
  EXPECT_TRUE(image.mFlags & KV_IMAGE_KEY_APPLIED);
  EXPECT_EQ(image.mTexels[0], 0x02);  // index 0 moved to 2, the key's texel to 0
  // Indices 5 and 1 are neither 0 nor the key's 2, so swapping those two leaves this byte alone.
  EXPECT_EQ(image.mTexels[1], 0x15);
  u32 c[4];
  CKvImage::UnpackColour(image.mPalette + 8, PALETTE4_RGBA_8888, c);
  EXPECT_EQ(c[0], 0u);  // entry 0's colour (0, 0, 0, 255) now in slot 2
  EXPECT_EQ(c[3], 255u);
  EXPECT_EQ(std::vector<u8>(image.mPalette, image.mPalette + 4), (std::vector<u8>{0, 0, 0, 0}));
  // Applied once: a second call changes nothing.
  std::vector<u8> before(image.mPalette, image.mPalette + 64);
  // The result is 1 again although nothing moves, so it does not count the changes made by this
  // call.
  EXPECT_EQ(image.ApplyPaletteColourKey(128, 255, 0, 255), 1u);
  EXPECT_EQ(std::vector<u8>(image.mPalette, image.mPalette + 64), before);
}

}  // namespace
