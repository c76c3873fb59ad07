// Palette building: the exact palette, the colour octree and quantisation
// with the key colour kept at entry 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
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

bool IsMagenta(const u32 c[4]) { return c[0] == 255 && c[1] == 0 && c[2] == 255; }

// The 8-bit red, green, blue, alpha of palette entry `index`.
std::vector<u32> Entry8(const CKvImage& image, u32 index) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(image.mFormat);
  u32 c[4];
  CKvImage::UnpackColour(image.mPalette + index * info.colourBytes, image.mFormat, c);
  std::vector<u32> out(4);
  for (int k = 0; k < 4; ++k) out[k] = KvImageScaleChannel(k == 3 && info.bits[3] == 0 ? 8 : info.bits[k], 8, c[k]);
  return out;
}

TEST(ImagePalette, GradientWithKeyRegionsKeepsTheKeyAtEntryZero) {
  // Opaque palettes take the octree with the key colour at entry 0; palettes
  // with alpha take NeuQuant, whose transparent entry 0 stands for the key.
  struct Case {
    u32 format;
    std::vector<u32> entryZero;
    double minimumPsnr;
  } cases[] = {
      {PALETTE8_RGB_888, {255, 0, 255, 255}, 32.0},
      {PALETTE8_RGBA_8888, {0, 0, 0, 0}, 33.0},
      {PALETTE8_RGBA_4444, {0, 0, 0, 0}, 27.0},  // 4-bit channels alone cap it near 29
  };
  CKvImage src = Rgb888(256, 256, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(KvPixelFormatGet(c.format).name);
    CKvImage dst;
    dst.SetFormat(c.format);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    EXPECT_EQ(Entry8(dst, 0), c.entryZero);
    // Every key texel maps to entry 0; the rest reproduce the gradient closely.
    double squared = 0;
    u32 counted = 0, keyTexels = 0;
    for (u32 y = 0; y < 256; ++y)
      for (u32 x = 0; x < 256; ++x) {
        u32 want[4];
        CKvImage::UnpackColour(src.mTexels + y * src.mPitch + x * 3, RGB_888, want);
        const u32 index = dst.mTexels[y * dst.mPitch + x];
        if (IsMagenta(want)) {
          ASSERT_EQ(index, 0u) << x << "," << y;
          ++keyTexels;
          continue;
        }
        const std::vector<u32> got = Entry8(dst, index);
        EXPECT_EQ(got[3], 255u);
        for (int k = 0; k < 3; ++k) squared += (double(want[k]) - got[k]) * (double(want[k]) - got[k]);
        counted += 3;
      }
    EXPECT_GT(keyTexels, 0u);
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / counted));
    EXPECT_GT(psnr, c.minimumPsnr) << "PSNR " << psnr;
  }
}

TEST(ImagePalette, WithoutKeyingMagentaIsAnOrdinaryColour) {
  CKvImage src = Rgb888(256, 256, true);
  src.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  for (u32 format : {PALETTE8_RGB_888, PALETTE8_RGBA_4444}) {
    SCOPED_TRACE(KvPixelFormatGet(format).name);
    CKvImage dst;
    dst.SetFormat(format);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    // An opaque image takes the octree, which keeps one slot free: entry 255 is black.
    EXPECT_EQ(Entry8(dst, 255), (std::vector<u32>{0, 0, 0, 255}));
    const std::vector<u32> magenta = Entry8(dst, dst.mTexels[0]);  // (0, 0) is in a magenta region
    EXPECT_GE(magenta[0], 230u);
    EXPECT_LE(magenta[1], 25u);
    EXPECT_GE(magenta[2], 230u);
    EXPECT_EQ(magenta[3], 255u);
  }
}

// ARGB_8888 with a transparent band, a band fading out and opaque colours.
CKvImage Translucent(u16 width, u16 height) {
  CKvImage image;
  image.SetFormat(ARGB_8888);
  image.SetWidth(width);
  image.SetHeight(height);
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      const u32 alpha = y < height / 4 ? 0 : y < height / 2 ? 255 * x / width : 255;
      u32 c[4] = {x * 255 / width, y * 255 / height, 255 - x * 255 / width, alpha};
      KvPixelPack(image.mTexels + y * image.mPitch + x * 4, ARGB_8888, c);
    }
  return image;
}

TEST(ImagePalette, TranslucentImagesTakeTheNetworkPaletteTransparentEntriesFirst) {
  CKvImage src = Translucent(128, 96);
  for (u32 format : {PALETTE8_RGBA_4444, PALETTE4_ABGR_4444, PALETTE8_ARGB_8888}) {
    SCOPED_TRACE(KvPixelFormatGet(format).name);
    CKvImage dst;
    dst.SetFormat(format);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    const u32 entries = CKvImage::FormatPaletteSize(format);
    // The palette is the network's colour map: transparent colours from entry
    // 0 up in network order, the others from the last entry down.
    std::vector<u8> map(entries * 4);
    ASSERT_TRUE(CKvImage::QuantiseNeuQuant(src.mTexels, u64(src.mPitch) * src.mHeight, entries, map.data()));
    std::vector<std::vector<u32>> expected(entries);
    u32 low = 0, high = entries - 1;
    for (u32 i = 0; i < entries; ++i) {
      u8 packed[4];
      const KvPixelFormatInfo& info = KvPixelFormatGet(format);
      u32 c[4];
      for (int k = 0; k < 4; ++k) c[k] = KvImageScaleChannel(8, info.bits[k], map[4 * i + k]);
      KvPixelPack(packed, format, c);
      std::vector<u32>& slot = expected[map[4 * i + 3] == 0 ? low++ : high--];
      CKvImage::UnpackColour(packed, format, c);
      slot.assign(c, c + 4);
    }
    ASSERT_GE(low, 1u) << "the network keeps a transparent colour";
    std::set<u32> alphas;
    for (u32 i = 0; i < entries; ++i) {
      u32 c[4];
      CKvImage::UnpackColour(dst.mPalette + i * KvPixelFormatGet(format).colourBytes, format, c);
      EXPECT_EQ(std::vector<u32>(c, c + 4), expected[i]) << "entry " << i;
      alphas.insert(c[3]);
    }
    EXPECT_GE(alphas.size(), 3u) << "translucent colours between clear and opaque";
    // Transparent texels take entry 0; the others keep their alpha closely.
    double alphaError = 0;
    u32 counted = 0;
    for (u32 y = 0; y < src.mHeight; ++y)
      for (u32 x = 0; x < src.mWidth; ++x) {
        u32 want[4];
        CKvImage::UnpackColour(src.mTexels + y * src.mPitch + x * 4, ARGB_8888, want);
        const u32 index = CKvImage::FormatTexelBits(format) == 4
                              ? (dst.mTexels[y * dst.mPitch + x / 2] >> (x & 1 ? 4 : 0)) & 15
                              : dst.mTexels[y * dst.mPitch + x];
        if (want[3] == 0) {
          ASSERT_EQ(index, 0u) << x << "," << y;
          continue;
        }
        alphaError += std::abs(double(want[3]) - Entry8(dst, index)[3]);
        ++counted;
      }
    EXPECT_LT(alphaError / counted, entries == 16 ? 24.0 : 8.0);
  }
}

TEST(ImagePalette, FewTransparentTexelsStillGetATransparentEntry) {
  // One texel in 101 is clear: too few to win a neuron of their own, yet they
  // must not show as the opaque colour entry 0 would otherwise hold.
  CKvImage src;
  src.SetFormat(ARGB_8888);
  src.SetWidth(64);
  src.SetHeight(64);
  ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
  for (u32 i = 0; i < 64 * 64; ++i) {
    u32 c[4] = {(i * 7) & 255, (i * 3) & 255, (i >> 4) & 255, i % 101 == 0 ? 0u : 200u};
    KvPixelPack(src.mTexels + i * 4, ARGB_8888, c);
  }
  for (u32 format : {PALETTE8_RGBA_8888, PALETTE4_RGBA_4444}) {
    SCOPED_TRACE(KvPixelFormatGet(format).name);
    CKvImage dst;
    dst.SetFormat(format);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    EXPECT_EQ(Entry8(dst, 0), (std::vector<u32>{0, 0, 0, 0}));
    for (u32 i = 1; i < CKvImage::FormatPaletteSize(format); ++i) EXPECT_NE(Entry8(dst, i)[3], 0u) << i;
    const bool nibbles = CKvImage::FormatTexelBits(format) == 4;
    for (u32 i = 0; i < 64 * 64; i += 101) {
      const u8 byte = dst.mTexels[(i / 64) * dst.mPitch + (nibbles ? (i % 64) / 2 : i % 64)];
      EXPECT_EQ(nibbles ? (byte >> (i & 1 ? 4 : 0)) & 15 : byte, 0) << i;
    }
  }
}

TEST(ImagePalette, NetworkLearnsTheColoursItIsShown) {
  // Four colours, one of them clear; each ends near a neuron of a 16-neuron
  // network. Pictures smaller than the sampling step only have to be read
  // within their bounds.
  const u8 colours[4][4] = {{200, 10, 10, 255}, {10, 200, 10, 128}, {10, 10, 200, 255}, {0, 0, 0, 0}};  // B G R A
  for (u32 texels : {1u, 7u, 4096u}) {
    SCOPED_TRACE(texels);
    std::vector<u8> pixels;
    for (u32 i = 0; i < texels; ++i) pixels.insert(pixels.end(), colours[i % 4], colours[i % 4] + 4);
    u8 map[16 * 4];
    ASSERT_TRUE(CKvImage::QuantiseNeuQuant(pixels.data(), pixels.size(), 16, map));
    for (u32 c = 0; c < 4 && texels == 4096; ++c) {
      u32 best = ~0u;
      for (u32 i = 0; i < 16; ++i) {
        const u8* m = map + 4 * i;  // R G B A
        const u32 d = std::abs(m[0] - colours[c][2]) + std::abs(m[1] - colours[c][1]) + std::abs(m[2] - colours[c][0]) +
                      std::abs(m[3] - colours[c][3]);
        best = std::min(best, d);
      }
      EXPECT_LE(best, 8u) << "colour " << c;
    }
  }
  u8 map[4 * 4];
  ASSERT_TRUE(CKvImage::QuantiseNeuQuant(nullptr, 0, 4, map));  // nothing to learn: the starting network
  EXPECT_EQ(map[3], 0);
  EXPECT_EQ(map[4 * 3 + 3], 48);  // 16 x 3 mapped back: floor(256 x 48 / 255)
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
