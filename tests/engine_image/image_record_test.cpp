// The image record and the pixel-format table: queries, the pitch rule,
// colour layouts, channel scaling and buffer ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image/kv_image.h"

namespace {

// Codes outside the table, 54 and 1000 here, must answer zero and false just like
// FORMAT_UNDEFINED, so callers can query a format code before checking it.
TEST(ImageFormat, QueriesFollowTheTable) {
  struct Row {
    u32 format, colourBits, texelBits, paletteEntries;
    bool compressed;
  } rows[] = {
      {FORMAT_UNDEFINED, 0, 0, 0, false}, {RGB_332, 8, 8, 0, false},       {RGB_565, 16, 16, 0, false},
      {RGB_888, 24, 24, 0, false},        {ABGR_2AAA, 32, 32, 0, false},   {PALETTE4_RGB_888, 24, 4, 16, false},
      {PALETTE8_RGBA_8888, 32, 8, 256, false}, {PALETTE5_ABGR_1555, 16, 8, 32, false},
      {PALETTE7_ABGR_1555, 16, 8, 128, false}, {A5_PALETTE3_BGR_555, 16, 8, 8, false},
      {A3_PALETTE5_BGR_555, 16, 8, 32, false}, {PVRTC_2, 16, 16, 0, true}, {COMPRESSED, 16, 16, 0, true},
      {ETC, 16, 16, 0, true},             {DXT5, 16, 16, 0, true},         {A_8, 8, 8, 0, false},
      {54, 0, 0, 0, false},               {1000, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CKvImage::FormatBitDepth(r.format), r.colourBits) << r.format;
    EXPECT_EQ(CKvImage::FormatTexelBits(r.format), r.texelBits) << r.format;
    EXPECT_EQ(CKvImage::FormatPaletteSize(r.format), r.paletteEntries) << r.format;
    // Palette bytes are entries times colour bits over eight: PALETTE4_RGB_888 gives 16 * 24 / 8 =
    // 48, and formats without a palette give 0.
    EXPECT_EQ(CKvImage::FormatPaletteBytes(r.format), r.paletteEntries * r.colourBits / 8) << r.format;
    EXPECT_EQ(CKvImage::IsCompressedFormat(r.format), r.compressed) << r.format;
  }
  for (u32 code : {32u, 33u, 34u, 35u, 39u, 43u, 52u, 53u}) EXPECT_TRUE(CKvImage::IsCompressedFormat(code));
  EXPECT_STREQ(KvPixelFormatGet(PALETTE4_BGR555).name, "PALETTE4_BGR555");
}

// Widening repeats the value's top bit in the new low bits instead of scaling in proportion: 5-bit
// 16 (10000) becomes 10000111 = 135, while 15 (01111) becomes 01111000 = 120. Narrowing drops low
// bits, so 255 becomes 31. A channel of zero bits stays 0.
TEST(ImageFormat, ChannelScaling) {
  struct Case {
    u32 from, to, value, expected;
  } cases[] = {{5, 8, 31, 255}, {5, 8, 16, 135}, {5, 8, 15, 120}, {1, 8, 1, 255}, {4, 8, 8, 143},
               {4, 8, 7, 112},  {5, 6, 16, 33},  {8, 5, 255, 31}, {8, 8, 77, 77}, {0, 8, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(KvImageScaleChannel(c.from, c.to, c.value), c.expected) << c.from << "->" << c.to;
}

// The format name lists channels from the highest bits down, and the packed value is stored low
// byte first. RGB_565 with red 31 and blue 1 is 31 << 11 | 1 = 0xF801, so memory holds 01 F8.
TEST(ImageFormat, ColourLayoutsInMemory) {
  struct Case {
    u32 format;
    u32 channels[4];
    std::vector<u8> bytes;
  } cases[] = {
      {RGB_888, {1, 2, 3, 255}, {3, 2, 1}},
      {BGR_888, {1, 2, 3, 255}, {1, 2, 3}},
      {ARGB_8888, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {RGBA_8888, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {ABGR_8888, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {RGB_565, {31, 0, 1, 255}, {0x01, 0xF8}},
      {BGR_565, {31, 0, 1, 255}, {0x1F, 0x08}},
      {ABGR_1555, {1, 2, 3, 1}, {0x41, 0x8C}},
  };
  for (const Case& c : cases) {
    u8 packed[4] = {};
    KvPixelPack(packed, c.format, c.channels);
    EXPECT_EQ(std::vector<u8>(packed, packed + c.bytes.size()), c.bytes) << KvPixelFormatGet(c.format).name;
    u32 back[4];
    // Unpacking returns each channel at its own width, unscaled, so one-bit alpha reads back as 1.
    // Formats without alpha report 255, which is why their cases carry 255.
    CKvImage::UnpackColour(c.bytes.data(), c.format, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], c.channels[i]) << KvPixelFormatGet(c.format).name << " " << i;
  }
}

TEST(ImageFormat, OneValueConversion) {
  u8 src[2], dst[4];
  u32 rgb[4] = {16, 32, 16, 0};
  KvPixelPack(src, RGB_565, rgb);
  CKvImage::ConvertColour(src, dst, RGB_565, RGBA_8888);
  u32 out[4];
  CKvImage::UnpackColour(dst, RGBA_8888, out);
  EXPECT_EQ(out[0], 135u);
  // Green has six bits in RGB_565: 32 is 100000, and two repeated top bits make 10000011 = 131,
  // where five-bit 16 gives 135.
  EXPECT_EQ(out[1], 131u);
  EXPECT_EQ(out[2], 135u);
  // The alpha of 0 handed to the packer has no place in RGB_565, so the conversion supplies full
  // alpha.
  EXPECT_EQ(out[3], 255u);
  // Alpha goes to a one-bit alpha and comes back all ones.
  u8 abgr[4] = {10, 20, 30, 200};
  u8 small[2];
  CKvImage::ConvertColour(abgr, small, ABGR_8888, RGBA_5551);
  CKvImage::UnpackColour(small, RGBA_5551, out);
  // 200 keeps only its top bit, 200 >> 7 = 1, and unpacking does not widen it to 255.
  EXPECT_EQ(out[3], 1u);
}

// A row is rounded up to whole bytes and then to an even count: five 4-bit texels need 2.5 bytes,
// so 3, so 4; three RGB_888 texels need 9, so 10.
TEST(ImageRecord, PitchRule) {
  struct Case {
    u32 format;
    u16 width, pitch;
  } cases[] = {{RGB_565, 3, 6}, {PALETTE4_RGB_565, 3, 2}, {PALETTE4_RGB_565, 5, 4}, {RGB_888, 3, 10},
               {ARGB_8888, 2048, 8192}, {PALETTE8_RGB_888, 5, 6}};
  for (const Case& c : cases) {
    CKvImage image;
    image.SetFormat(c.format);
    image.SetWidth(c.width);
    EXPECT_EQ(image.mPitch, c.pitch) << KvPixelFormatGet(c.format).name << " " << c.width;
  }
  // Widths whose pitch does not fit 16 bits are refused up front.
  EXPECT_TRUE(CKvImage::DimensionsFit(RGB_888, 21844, 1));
  EXPECT_FALSE(CKvImage::DimensionsFit(RGB_888, 21845, 1));  // 65535 rounds up to 65536
  // 16384 texels of four bytes make a pitch of 65536, one more than 16 bits can hold.
  EXPECT_FALSE(CKvImage::DimensionsFit(ARGB_8888, 16384, 1));
  EXPECT_FALSE(CKvImage::DimensionsFit(A_8, 65536, 1));
  // The pitch is tiny here; the height itself is what exceeds 16 bits.
  EXPECT_FALSE(CKvImage::DimensionsFit(A_8, 1, 65536));
  EXPECT_FALSE(CKvImage::DimensionsFit(0, 1, 1));
}

TEST(ImageRecord, FormatFirstThenSizeAndBuffers) {
  CKvImage image;
  image.SetWidth(4);
  image.SetHeight(4);
  // Without a format the size setters leave the record at zero, and there is nothing to compute a
  // buffer size from.
  EXPECT_FALSE(image.SetBuffers(nullptr, 0, nullptr));
  EXPECT_EQ(image.mWidth, 0);
  EXPECT_EQ(image.mTexels, nullptr);
  image.SetFormat(PALETTE8_RGBA_8888);
  EXPECT_TRUE(image.mFlags & KV_IMAGE_MULTI_BIT_ALPHA);
  image.SetWidth(3);
  image.SetHeight(2);
  ASSERT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  // The two low flag bits record ownership of texels and palette; null arguments made the record
  // allocate both.
  EXPECT_EQ(image.mFlags & 3, 3);
  // Three one-byte texels round up to a pitch of 4, times 2 rows.
  EXPECT_EQ(image.GetTexelsSize(), 8u);
  std::memset(image.mTexels, 7, 8);
  std::memset(image.mPalette, 9, 1024);
  image.Release();
  EXPECT_EQ(image.mTexels, nullptr);
  EXPECT_EQ(image.mFlags & 3, 0);
  CKvImage alphaless;
  alphaless.SetFormat(RGBA_5551);
  EXPECT_FALSE(alphaless.mFlags & KV_IMAGE_MULTI_BIT_ALPHA);
}

// The longer side decides the count, halving with the remainder dropped: 300, 150, 75, 37, 18, 9,
// 4, 2, 1 is nine levels. An empty image still counts as one.
TEST(ImageRecord, MipLevels) {
  struct Case {
    u16 w, h;
    u32 levels;
  } cases[] = {{1, 1, 1}, {256, 64, 9}, {300, 10, 9}, {0, 0, 1}};
  for (const Case& c : cases) {
    CKvImage image;
    image.SetFormat(RGB_565);
    image.SetWidth(c.w);
    image.SetHeight(c.h);
    EXPECT_EQ(image.MipLevelCount(), c.levels) << c.w << "x" << c.h;
  }
  CKvImage image;
  image.SetFormat(RGBA_8888);
  image.SetWidth(256);
  image.SetHeight(64);
  u32 w, h;
  image.GetMipLevelDims(7, &w, &h);
  EXPECT_EQ(w, 2u);
  // 64 >> 7 would be 0, so the shorter side stops at 1; the level then takes 2 * 1 * 4 = 8 bytes.
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(image.GetMipLevelSize(7), 8u);
}

TEST(ImageRecord, CopyTakeAndShareKeepOwnershipStraight) {
  CKvImage source;
  source.SetFormat(PALETTE4_RGB_888);
  source.SetWidth(3);
  source.SetHeight(2);
  ASSERT_TRUE(source.SetBuffers(nullptr, 0, nullptr));
  std::memset(source.mTexels, 0x21, source.GetTexelsSize());
  std::memset(source.mPalette, 0x42, 48);

  CKvImage copy(source);
  EXPECT_NE(copy.mTexels, source.mTexels);
  EXPECT_NE(copy.mPalette, source.mPalette);
  EXPECT_EQ(copy.mFlags & 3, 3);
  EXPECT_EQ(0, std::memcmp(copy.mTexels, source.mTexels, source.GetTexelsSize()));

  CKvImage shared;
  // Sharing copies the pointers without the ownership bits, so the owner has to outlive every
  // sharer.
  shared.ShareFrom(source);
  EXPECT_EQ(shared.mTexels, source.mTexels);
  EXPECT_EQ(shared.mFlags & 3, 0);
  CKvImage copyOfShared;
  copyOfShared.CopyFrom(shared);  // borrowed buffers stay borrowed
  EXPECT_EQ(copyOfShared.mTexels, source.mTexels);

  CKvImage taken;
  // Taking moves the ownership bits and leaves the source its pointers, so from here the buffers
  // live only as long as the taker.
  taken.TakeFrom(source);
  EXPECT_EQ(taken.mFlags & 3, 3);
  EXPECT_EQ(source.mFlags & 3, 0);
  EXPECT_EQ(source.mTexels, taken.mTexels);  // kept, but borrowed: freed once (ASan checks)

  // Borrowed rows 4 bytes apart move to the pitch of the rule when made owned.
  u8 wideRows[8] = {1, 2, 9, 9, 3, 4, 9, 9};
  CKvImage owned;
  owned.SetFormat(PALETTE4_RGB_888);
  // Rows hold two bytes of texels (three 4-bit indices) and two bytes of padding, so the record
  // needs this wider pitch to find the second row.
  owned.SetPitch(4);
  owned.SetWidth(3);
  owned.SetHeight(2);
  ASSERT_TRUE(owned.SetBuffers(wideRows, 0, taken.mPalette));
  // The argument names both ownership bits. Copying goes row by row, two bytes from every four,
  // which drops the 9s and leaves 1, 2, 3, 4.
  owned.MakeDataOwned(3);
  EXPECT_EQ(owned.mPitch, 2);
  EXPECT_NE(owned.mTexels, wideRows);
  EXPECT_EQ(owned.mFlags & 3, 3);
  EXPECT_EQ(std::vector<u8>(owned.mTexels, owned.mTexels + 4), (std::vector<u8>{1, 2, 3, 4}));
}

TEST(ImageRecord, SetTexelRowsCopiesTheNarrowerRow) {
  CKvImage image;
  image.SetFormat(RGB_888);
  image.SetWidth(3);  // pitch 10
  image.SetHeight(2);
  ASSERT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  std::memset(image.mTexels, 0, 20);
  std::vector<u8> rows(18);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = u8(i + 1);
  // Source rows are 9 bytes apart and image rows 10. Nine bytes are copied per row, so byte 9
  // stays zero as padding and source byte 10 lands at the start of the second row.
  image.SetTexelRows(9, rows.data(), nullptr);
  EXPECT_EQ(image.mTexels[8], 9);
  EXPECT_EQ(image.mTexels[9], 0);
  EXPECT_EQ(image.mTexels[10], 10);
}

TEST(ImageRecord, CompressedBlock) {
  const u8 level0[32] = {1}, level1[8] = {2};
  const u8* levels[] = {level0, level1};
  const u32 sizes[] = {32, 8};
  u8* block = KvImageBuildCompressedBlock(PVRTC_4, 0x8C00, 8, 8, 2, levels, sizes);
  ASSERT_NE(block, nullptr);
  CKvImage image;
  image.AdoptCompressedBlock(block);
  // The record's format becomes COMPRESSED, while the block's first byte keeps the real one,
  // PVRTC_4.
  EXPECT_EQ(image.mFormat, COMPRESSED);
  EXPECT_EQ(image.mWidth, 8);
  // A 72-byte header comes before the levels, which follow each other without gaps: 32 + 8 = 40
  // bytes, with the second level at 72 + 32.
  EXPECT_EQ(image.mCompressedSize, 72u + 40u);
  EXPECT_EQ(image.GetTexelsSize(), 112u);
  EXPECT_EQ(block[0], PVRTC_4);
  EXPECT_EQ(block[2], 2);
  EXPECT_EQ(block[72], 1);
  EXPECT_EQ(block[72 + 32], 2);
  // More than twelve levels is no block.
  const u8* many[13] = {};
  u32 manySizes[13] = {};
  EXPECT_EQ(KvImageBuildCompressedBlock(PVRTC_4, 0, 8, 8, 13, many, manySizes), nullptr);
}

}  // namespace
