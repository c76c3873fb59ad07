// Indexed images into other palettes, and the ABGR_1555 palette expansion
// into 16-bit textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/image/kv_image.h"

namespace {

using Rgba = std::vector<u32>;  // 8-bit red, green, blue, alpha

// An indexed image of the given size with its palette given as 8-bit colours
// and texel x, y showing entry pick(x, y).
template <typename Pick>
CKvImage Indexed(u32 format, u16 width, u16 height, const std::vector<Rgba>& colours, Pick pick) {
  CKvImage image;
  image.SetFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  std::memset(image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
  std::memset(image.mTexels, 0, image.GetTexelsSize());
  for (u32 i = 0; i < colours.size() && i < info.paletteEntries; ++i) {
    u32 c[4];
    for (int k = 0; k < 4; ++k) c[k] = KvImageScaleChannel(8, info.bits[k], colours[i][k]);
    KvPixelPack(image.mPalette + i * info.colourBytes, format, c);
  }
  const bool nibbles = CKvImage::FormatTexelBits(format) == 4;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      const u32 index = pick(x, y);
      u8* row = image.mTexels + y * image.mPitch;
      if (nibbles) row[x / 2] |= u8(index << (x & 1 ? 4 : 0));
      else row[x] = u8(index);
    }
  return image;
}

// Every texel as 8-bit red, green, blue, alpha (through palette expansion).
std::vector<Rgba> Expand(const CKvImage& image) {
  CKvImage wide;
  wide.SetFormat(RGBA_8888);
  EXPECT_TRUE(image.ConvertTo(wide, false));
  std::vector<Rgba> out;
  for (u32 y = 0; y < wide.mHeight; ++y)
    for (u32 x = 0; x < wide.mWidth; ++x) {
      u32 c[4];
      CKvImage::UnpackColour(wide.mTexels + y * wide.mPitch + x * 4, RGBA_8888, c);
      out.push_back({c[0], c[1], c[2], c[3]});
    }
  return out;
}

std::vector<Rgba> Colours(u32 count, bool translucent) {
  std::vector<Rgba> colours;
  for (u32 i = 0; i < count; ++i)
    colours.push_back({(i * 37) & 255, (i * 101) & 255, (i * 173) & 255, translucent ? (i * 51) & 255 : 255});
  return colours;
}

TEST(ImageIndexed, OtherPaletteSizesGoThroughADirectImage) {
  // Colours that fit the smaller palette come through unchanged (after the
  // channel widths of the destination); alpha stays where both can hold it.
  struct Case {
    u32 srcFormat, dstFormat;
    u32 colours;
    bool translucent;
  } cases[] = {
      {PALETTE8_RGB_888, PALETTE4_RGB_888, 12, false},
      {PALETTE4_RGB_888, PALETTE8_RGB_565, 16, false},
      {PALETTE8_RGBA_4444, PALETTE4_RGBA_4444, 16, true},
      {PALETTE8_RGBA_8888, PALETTE4_ARGB_8888, 9, true},
      {PALETTE4_RGBA_8888, PALETTE8_ABGR_4444, 16, true},
      // Equal sizes, but the source's index bytes carry alpha.
      {A3_PALETTE5_BGR_555, PALETTE5_ABGR_1555, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KvPixelFormatGet(c.srcFormat).name) + " -> " + KvPixelFormatGet(c.dstFormat).name);
    const bool alphaInIndex = c.srcFormat == A3_PALETTE5_BGR_555;
    CKvImage src = Indexed(c.srcFormat, 13, 7, Colours(c.colours, c.translucent), [&](u32 x, u32 y) {
      const u32 index = (x + 3 * y) % c.colours;
      return alphaInIndex ? index | (y & 1 ? 0xE0 : 0x00) : index;  // odd rows opaque, even rows clear
    });
    CKvImage dst;
    dst.SetFormat(c.dstFormat);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    ASSERT_EQ(dst.mFormat, c.dstFormat);
    const std::vector<Rgba> before = Expand(src), after = Expand(dst);
    const KvPixelFormatInfo& to = KvPixelFormatGet(c.dstFormat);
    for (size_t i = 0; i < before.size(); ++i)
      for (int k = 0; k < 4; ++k) {
        const u32 bits = to.bits[k] ? to.bits[k] : 8;
        if (k == 3 && to.bits[3] == 0) continue;
        ASSERT_EQ(KvImageScaleChannel(8, bits, after[i][k]), KvImageScaleChannel(8, bits, before[i][k]))
            << "texel " << i << " channel " << k;
      }
  }
}

TEST(ImageIndexed, ManyColoursIntoASmallerPaletteAreQuantised) {
  // 256 colours of a ramp into 16 entries: not a palette reduction (4-bit
  // indices) but a quantisation of the expanded image.
  std::vector<Rgba> ramp;
  for (u32 i = 0; i < 256; ++i) ramp.push_back({i, 255 - i, i / 2, 255});
  CKvImage src = Indexed(PALETTE8_RGB_888, 64, 64, ramp, [](u32 x, u32 y) { return (x + 64 * y) & 255; });
  CKvImage dst;
  dst.SetFormat(PALETTE4_RGB_888);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  const std::vector<Rgba> before = Expand(src), after = Expand(dst);
  double squared = 0;
  for (size_t i = 0; i < before.size(); ++i)
    for (int k = 0; k < 3; ++k) squared += std::pow(double(before[i][k]) - after[i][k], 2);
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (3.0 * before.size())));
  EXPECT_GT(psnr, 26.0) << "PSNR " << psnr;
}

TEST(ImageIndexed, IndicesPastThePaletteExpandToClear) {
  CKvImage src = Indexed(PALETTE5_ABGR_1555, 3, 1, Colours(32, false), [](u32 x, u32) { return x == 1 ? 200u : 4u; });
  const std::vector<Rgba> texels = Expand(src);
  EXPECT_EQ(texels[1], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(texels[2][3], 255u);
}

TEST(ImageIndexed, Abgr1555PalettesInto16BitTextures) {
  // The direct loops give what the one-value rule gives, except that green
  // into RGB_565 is widened by a plain shift (lowest bit 0).
  std::mt19937 random(7);
  for (u32 srcFormat : {PALETTE4_ABGR_1555, PALETTE8_ABGR_1555})
    for (u32 dstFormat : {RGBA_4444, RGB_565})
      for (bool keyApplied : {false, true}) {
        SCOPED_TRACE(std::string(KvPixelFormatGet(srcFormat).name) + " -> " + KvPixelFormatGet(dstFormat).name +
                     (keyApplied ? " key applied" : ""));
        const u32 entries = CKvImage::FormatPaletteSize(srcFormat);
        CKvImage src;
        src.SetFormat(srcFormat);
        src.SetWidth(37);  // two steps of 16 and five single texels per row
        src.SetHeight(3);
        ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
        for (u32 i = 0; i < CKvImage::FormatPaletteBytes(srcFormat); ++i) src.mPalette[i] = u8(random());
        for (u32 i = 0; i < src.GetTexelsSize(); ++i) src.mTexels[i] = u8(random());
        if (keyApplied) src.mFlags |= KV_IMAGE_KEY_APPLIED;
        CKvImage dst;
        dst.SetFormat(dstFormat);
        ASSERT_TRUE(src.ConvertTo(dst, false));
        for (u32 y = 0; y < 3; ++y)
          for (u32 x = 0; x < 37; ++x) {
            const u8* row = src.mTexels + y * src.mPitch;
            const u32 index = entries == 16 ? (row[x / 2] >> (x & 1 ? 4 : 0)) & 15 : row[x];
            u8 want[2] = {0, 0};
            if (!(keyApplied && index == 0)) {
              CKvImage::ConvertColour(src.mPalette + 2 * index, want, srcFormat, dstFormat);
              if (dstFormat == RGB_565) want[0] &= ~0x20;  // green bit 0
            }
            const u8* got = dst.mTexels + y * dst.mPitch + 2 * x;
            ASSERT_EQ(got[0] | got[1] << 8, want[0] | want[1] << 8) << x << "," << y << " index " << index;
          }
      }
}

}  // namespace
