// Palette building: the exact palette, the colour octree and quantisation
// with the key colour kept at entry 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/image/kv_colour_octree.h"
#include "engine/image/kv_image.h"

namespace {

CKvImage Rgb888(u16 width, u16 height, bool magenta) {
  CKvImage image;
  image.SetFormat(RGB_888);
  image.SetWidth(width);
  image.SetHeight(height);
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      bool key = magenta && ((x / 32 + y / 32) % 5 == 0);
      u32 c[4] = {key ? 255 : x, key ? 0 : y, key ? 255 : (x + y) / 2, 255};
      KvPixelPack(image.mTexels + y * image.mPitch + x * 3, RGB_888, c);
    }
  return image;
}

TEST(ImagePalette, ExactPaletteInFirstSeenOrder) {
  CKvImage src;
  src.SetFormat(RGBA_8888);
  src.SetWidth(2);
  src.SetHeight(2);
  ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
  const u32 colours[4][4] = {{10, 20, 30, 255}, {1, 2, 3, 4}, {10, 20, 30, 255}, {200, 0, 0, 128}};
  for (u32 i = 0; i < 4; ++i) KvPixelPack(src.mTexels + (i / 2) * src.mPitch + (i % 2) * 4, RGBA_8888, colours[i]);
  CKvImage dst;
  dst.SetFormat(PALETTE4_RGBA_8888);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  u32 c[4];
  CKvImage::UnpackColour(dst.mPalette + 4, PALETTE4_RGBA_8888, c);
  EXPECT_EQ(c[0], 1u);
  EXPECT_EQ(c[3], 4u);
  CKvImage::UnpackColour(dst.mPalette + 8, PALETTE4_RGBA_8888, c);
  EXPECT_EQ(c[0], 200u);
  for (u32 i = 12; i < 64; ++i) EXPECT_EQ(dst.mPalette[i], 0) << i;
  EXPECT_EQ(dst.mTexels[0], 0x10);
  EXPECT_EQ(dst.mTexels[dst.mPitch], 0x20);
}

TEST(ImagePalette, OctreeMergesUpToItsMaximum) {
  CKvColourOctree octree(1, 6);
  octree.AddColour(0, 0, 0);
  octree.AddColour(255, 255, 255);
  EXPECT_EQ(octree.LeafCount(), 1u);
  u8 palette[4];
  octree.WritePalette(palette);
  EXPECT_EQ(palette[0], 127);
  EXPECT_EQ(palette[1], 127);
  EXPECT_EQ(palette[3], 255);

  CKvColourOctree many(16, 6);
  for (u32 i = 0; i < 4096; ++i) many.AddColour(i & 255, (i * 7) & 255, (i * 13) & 255);
  EXPECT_LE(many.LeafCount(), 16u);
  u32 r = 3, g = 7, b = 13;
  many.FindColour(r, g, b);
  EXPECT_LT(many.FindIndex(3, 7, 13), many.LeafCount());
}

TEST(ImagePalette, GradientWithKeyRegionsKeepsTheKeyAtEntryZero) {
  CKvImage src = Rgb888(256, 256, true);
  CKvImage dst;
  dst.SetFormat(PALETTE8_RGB_888);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  u32 c[4];
  CKvImage::UnpackColour(dst.mPalette, PALETTE8_RGB_888, c);
  EXPECT_EQ(std::vector<u32>(c, c + 3), (std::vector<u32>{255, 0, 255}));
  // Every key texel maps to entry 0; the rest reproduce the gradient closely.
  double squared = 0;
  u32 counted = 0;
  for (u32 y = 0; y < 256; ++y)
    for (u32 x = 0; x < 256; ++x) {
      u32 want[4], got[4];
      CKvImage::UnpackColour(src.mTexels + y * src.mPitch + x * 3, RGB_888, want);
      const u32 index = dst.mTexels[y * dst.mPitch + x];
      if (want[0] == 255 && want[1] == 0 && want[2] == 255) {
        EXPECT_EQ(index, 0u);
        continue;
      }
      CKvImage::UnpackColour(dst.mPalette + 3 * index, PALETTE8_RGB_888, got);
      for (int k = 0; k < 3; ++k) squared += (double(want[k]) - got[k]) * (double(want[k]) - got[k]);
      counted += 3;
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / counted));
  EXPECT_GT(psnr, 30.0) << "PSNR " << psnr;
}

TEST(ImagePalette, WithoutKeyingTheLastEntriesAreBlack) {
  CKvImage src = Rgb888(256, 256, true);
  src.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  CKvImage dst;
  dst.SetFormat(PALETTE8_RGB_888);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  // The octree holds at most 255 colours (one slot stays reserved), so entry 255 is black.
  u32 c[4];
  CKvImage::UnpackColour(dst.mPalette + 3 * 255, PALETTE8_RGB_888, c);
  EXPECT_EQ(std::vector<u32>(c, c + 3), (std::vector<u32>{0, 0, 0}));
}

}  // namespace
