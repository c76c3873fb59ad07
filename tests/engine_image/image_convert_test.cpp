// Conversions between formats, palette expansion, mip levels and padding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image/kv_image.h"
#include "engine/image/kv_image_memory.h"

namespace {

// An image with its own buffers, filled from rows packed one after another.
CKvImage MakeImage(u32 format, u16 width, u16 height, const std::vector<u8>& texels,
                   const std::vector<u8>& palette = {}) {
  CKvImage image;
  image.SetFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  // Clears the bytes between the end of a packed row and mPitch as well, so that no row holds
  // undefined padding.
  std::memset(image.mTexels, 0, image.GetTexelsSize());
  for (u32 y = 0; y < height; ++y) {
    // The packed row length comes from the data, which also suits 4-bit formats. The texel count
    // in bytes must divide evenly by height, and a row must not exceed mPitch.
    size_t row = texels.size() / height;
    std::memcpy(image.mTexels + y * image.mPitch, texels.data() + y * row, row);
  }
  if (!palette.empty()) std::memcpy(image.mPalette, palette.data(), palette.size());
  return image;
}

// Returns red, green, blue and alpha as a vector, so one EXPECT_EQ compares all four and prints
// them on failure.
std::vector<u32> Channels(const u8* colour, u32 format) {
  u32 c[4];
  CKvImage::UnpackColour(colour, format, c);
  return {c[0], c[1], c[2], c[3]};
}

// Channels are given at each format's own depth. Narrowing drops low bits: alpha 77 becomes 77 >>
// 4 = 4. A format without alpha reads back as 255, and A_8 reads back with black colour. Widening
// 16 from RGB_565 gives 135 here, while the indexed A5_PALETTE3_BGR_555 case below expects 132 for
// the same value.
TEST(ImageConvert, DirectFormatsTable) {
  struct Case {
    u32 srcFormat;
    std::vector<u32> src;
    u32 dstFormat;
    std::vector<u32> expected;
  } cases[] = {
      {RGB_565, {31, 63, 31, 0}, RGBA_8888, {255, 255, 255, 255}},
      {RGB_565, {16, 32, 16, 0}, RGBA_8888, {135, 131, 135, 255}},
      {RGBA_8888, {255, 128, 0, 77}, RGBA_4444, {15, 8, 0, 4}},
      {RGBA_8888, {255, 128, 0, 77}, RGB_565, {31, 32, 0, 255}},
      {A_8, {0, 0, 0, 200}, RGBA_8888, {0, 0, 0, 200}},
      {ARGB_8888, {1, 2, 3, 4}, ABGR_8888, {1, 2, 3, 4}},
      {BGR_233, {7, 7, 3, 0}, RGB_888, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KvPixelFormatGet(c.srcFormat).name) + " -> " + KvPixelFormatGet(c.dstFormat).name);
    u8 packed[4] = {};
    u32 channels[4] = {c.src[0], c.src[1], c.src[2], c.src[3]};
    KvPixelPack(packed, c.srcFormat, channels);
    CKvImage src = MakeImage(c.srcFormat, 1, 1, std::vector<u8>(packed, packed + KvPixelFormatGet(c.srcFormat).colourBytes));
    CKvImage dst;
    dst.SetFormat(c.dstFormat);
    ASSERT_TRUE(src.ConvertTo(dst, false));
    EXPECT_EQ(dst.mWidth, 1);
    EXPECT_EQ(Channels(dst.mTexels, c.dstFormat), c.expected);
  }
}

TEST(ImageConvert, SizeComesFromTheSourceAndFlagsCarry) {
  CKvImage src = MakeImage(RGB_888, 100, 60, std::vector<u8>(300 * 60, 9));
  src.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  CKvImage dst;
  // Only the format is set. With no size given, the target takes the source's 100 x 60.
  dst.SetFormat(RGB_565);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  EXPECT_EQ(dst.mWidth, 100);
  EXPECT_EQ(dst.mHeight, 60);
  EXPECT_TRUE(dst.mFlags & KV_IMAGE_NO_COLOUR_KEY);
  CKvImage bad;
  bad.SetFormat(60);
  EXPECT_FALSE(src.ConvertTo(bad, false));
  EXPECT_EQ(bad.mTexels, nullptr);
}

TEST(ImageConvert, PaletteExpansion) {
  // Key applied: index 0 becomes all zero whatever entry 0 holds.
  std::vector<u8> palette(1024, 0);
  // A non-zero entry 0 shows that the zero result comes from the key flag and not from the
  // palette.
  for (int i = 0; i < 4; ++i) palette[i] = 0x77;
  palette[4] = 255, palette[5] = 30, palette[6] = 20, palette[7] = 10;  // entry 1: A B G R
  CKvImage keyed = MakeImage(PALETTE8_RGBA_8888, 2, 1, {0, 1}, palette);
  keyed.mFlags |= KV_IMAGE_KEY_APPLIED;
  CKvImage out;
  out.SetFormat(RGBA_8888);
  ASSERT_TRUE(keyed.ConvertTo(out, false));
  EXPECT_EQ(Channels(out.mTexels, RGBA_8888), (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(Channels(out.mTexels + 4, RGBA_8888), (std::vector<u32>{10, 20, 30, 255}));

  // Alpha in the index: 0xF8 + 2 is opaque, 0x08 + 2 has alpha 8.
  std::vector<u8> small(16, 0);
  // These are 5-bit values for entry 2, which starts at byte 4 because entries take two bytes. On
  // widening, 16 becomes 16 << 3 | 16 >> 2 = 132.
  u32 colour[4] = {31, 0, 16, 0};
  KvPixelPack(small.data() + 4, A5_PALETTE3_BGR_555, colour);
  // The low three bits select the entry and the high five are alpha. 0x08 + 2 has alpha 1, which
  // widens to 8.
  CKvImage indexed = MakeImage(A5_PALETTE3_BGR_555, 2, 1, {0xF8 + 2, 0x08 + 2}, small);
  CKvImage expanded;
  expanded.SetFormat(RGBA_8888);
  ASSERT_TRUE(indexed.ConvertTo(expanded, false));
  EXPECT_EQ(Channels(expanded.mTexels, RGBA_8888), (std::vector<u32>{255, 0, 132, 255}));
  EXPECT_EQ(Channels(expanded.mTexels + 4, RGBA_8888)[3], 8u);

  // 4-bit indices: even x in the low nibble.
  std::vector<u8> pal4(48, 0);
  pal4[3 * 5 + 2] = 200;  // entry 5 red (RGB_888 bytes B G R)
  // 0x50 holds index 0 for x = 0 and index 5 for x = 1.
  CKvImage nibbles = MakeImage(PALETTE4_RGB_888, 2, 1, {0x50}, pal4);
  CKvImage rgb;
  rgb.SetFormat(BGR_888);
  ASSERT_TRUE(nibbles.ConvertTo(rgb, false));
  // BGR_888 stores red in the first byte of a texel, so bytes 0 and 3 are the reds of the two
  // texels.
  EXPECT_EQ(rgb.mTexels[0], 0);
  EXPECT_EQ(rgb.mTexels[3], 200);
}

// When both formats have palettes of the same size, only the entries are converted and the index
// bytes stay as they were.
TEST(ImageConvert, EqualPalettesConvertEntryByEntry) {
  std::vector<u8> palette(48, 0);
  palette[3] = 0xFF, palette[4] = 0x00, palette[5] = 0x80;  // entry 1 as RGB_888 bytes
  CKvImage src = MakeImage(PALETTE4_RGB_888, 3, 1, {0x10, 0x01}, palette);
  CKvImage dst;
  dst.SetFormat(PALETTE4_RGB_565);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  // Entry 1 starts at byte 2 in the 16-bit palette. Its source bytes are B 255, G 0, R 128, and
  // 128 >> 3 gives the red of 16.
  EXPECT_EQ(Channels(dst.mPalette + 2, PALETTE4_RGB_565), (std::vector<u32>{16, 0, 31, 255}));
  EXPECT_EQ(dst.mTexels[0], 0x10);
  EXPECT_EQ(dst.mTexels[1], 0x01);
}

TEST(ImageConvert, RawArrays) {
  // The 16-bit values 0xF800 and 0x07E0 are stored low byte first. Writing bytes by hand pins the
  // memory layout, which the tests that go through KvPixelPack do not.
  const u8 src[] = {0x00, 0xF8, 0xE0, 0x07};  // RGB_565 red, green
  u8 dst[8] = {};
  CKvImage::ConvertRawTexels(src, dst, RGB_565, ABGR_8888, 2, 1);
  EXPECT_EQ(std::vector<u8>(dst, dst + 8), (std::vector<u8>{255, 0, 0, 255, 0, 255, 0, 255}));
  std::vector<u8> palette(16 * 3, 1), converted(16 * 4, 0);
  CKvImage::ConvertRawPalette(palette.data(), converted.data(), PALETTE4_RGB_888, PALETTE4_RGBA_8888);
  EXPECT_EQ(converted[0], 255);  // alpha of an alpha-less source is full
  // The last byte of the last entry shows that all 16 entries were converted.
  EXPECT_EQ(converted[63], 1);
}

TEST(ImageMip, AveragesBlocksAndSkipsTransparentTexels) {
  // 8 x 2 RGBA_8888: left block has two opaque red texels among transparent black.
  std::vector<u8> texels(8 * 2 * 4, 0);
  u32 red[4] = {255, 0, 0, 255};
  KvPixelPack(texels.data(), RGBA_8888, red);
  // Row 1, x = 1: the row is 8 * 4 bytes long, plus one texel.
  KvPixelPack(texels.data() + 8 * 4 + 4, RGBA_8888, red);
  CKvImage src = MakeImage(RGBA_8888, 8, 2, texels);
  std::vector<u8> buffer(64);
  for (bool skip : {true, false}) {
    CKvImage level;
    ASSERT_TRUE(src.MakeMipLevel(level, 2, buffer.data(), u32(buffer.size()), skip));
    EXPECT_EQ(level.mWidth, 2);
    EXPECT_EQ(level.mHeight, 1);
    // Level 2 divides each side by 4, and the block is clipped to the 2 rows there are, leaving 8
    // texels. Alpha is averaged over all 8 either way: 510 / 8 = 63. Red is 510 / 2 = 255 when
    // transparent texels are skipped and 63 when they count.
    EXPECT_EQ(Channels(level.mTexels, RGBA_8888), (std::vector<u32>{skip ? 255u : 63u, 0, 0, 63}));
    // The right block has no opaque texel at all, so skipping must cope with a count of zero.
    EXPECT_EQ(Channels(level.mTexels + 4, RGBA_8888), (std::vector<u32>{0, 0, 0, 0}));
  }
  CKvImage tooSmall;
  // Level 0 keeps the full 8 x 2 size and needs 64 bytes, so 16 are refused.
  EXPECT_FALSE(src.MakeMipLevel(tooSmall, 0, buffer.data(), 16, false));
  EXPECT_EQ(tooSmall.mTexels, nullptr);
  CKvImage indexed = MakeImage(PALETTE8_RGB_888, 2, 2, {0, 0, 0, 0});
  CKvImage none;
  // Palette indices cannot be averaged like colours, so indexed images are refused.
  EXPECT_FALSE(indexed.MakeMipLevel(none, 1, buffer.data(), 64, false));
}

// Padding repeats the image from its start, but when there are several extra columns the last one
// holds the source's last texel. Width 5 therefore ends in 0, 1, 4, while width 3 has one extra
// column and ends in 0. Texels are x + 10 * y, so 21 is column 1 of row 2.
TEST(ImagePad, RowsAndColumnsRepeat) {
  struct Case {
    u16 width, height;
    u32 expectWidth, expectHeight;
    std::vector<u8> firstRow;
  } cases[] = {{5, 1, 8, 1, {0, 1, 2, 3, 4, 0, 1, 4}}, {3, 3, 4, 4, {0, 1, 2, 0}}};
  for (const Case& c : cases) {
    std::vector<u8> texels;
    for (u32 y = 0; y < c.height; ++y)
      for (u32 x = 0; x < c.width; ++x) texels.push_back(u8(x + 10 * y));
    CKvImage image = MakeImage(A_8, c.width, c.height, texels);
    u32 w = 0, h = 0;
    u8* padded = image.PadToPowerOfTwo(&w, &h, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(w, c.expectWidth);
    EXPECT_EQ(h, c.expectHeight);
    EXPECT_EQ(std::vector<u8>(padded, padded + w), c.firstRow);
    if (h == 4) {
      EXPECT_EQ(std::vector<u8>(padded + 3 * w, padded + 4 * w), c.firstRow);  // row 3 repeats row 0
      EXPECT_EQ(padded[2 * w + 1], 21);
    }
    KvImageFree(padded);
  }
  CKvImage square = MakeImage(RGBA_8888, 64, 64, std::vector<u8>(64 * 64 * 4, 1));
  u32 w = 0, h = 0;
  // Null here means that the size is already a power of two. The width is still reported, and
  // there is nothing to free.
  EXPECT_EQ(square.PadToPowerOfTwo(&w, &h, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(w, 64u);
  // The source image is a temporary that is gone after this statement, so the result must be a
  // buffer of its own. Both sides grow to 8, the power of two that holds the longer side.
  u8* squared = MakeImage(A_8, 5, 2, std::vector<u8>(10, 3)).PadToSquarePowerOfTwo(&w, &h);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 8u);
  KvImageFree(squared);
}

TEST(ImagePad, BoundBelowTheImageSizeIsRefused) {
  // A maximum of 50 stops the doubling at 64 for a width of 100: padding would
  // need to shrink the image, so no buffer is made (and nothing written past one).
  CKvImage image = MakeImage(RGBA_8888, 100, 100, std::vector<u8>(100 * 100 * 4, 5));
  u32 w = 0, h = 0;
  EXPECT_EQ(image.PadToPowerOfTwo(&w, &h, 0, 0, 50, 50), nullptr);
  // The width reached is reported even on refusal. Being below 100, it tells this null from the
  // one for an image that needs no padding.
  EXPECT_EQ(w, 64u);
}

}  // namespace
