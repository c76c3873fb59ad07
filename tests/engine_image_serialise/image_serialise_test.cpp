// Engine images through the serialisation stream: every format both ways,
// records of older files, images stored without texels, and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/kv_image.h"
#include "engine/util/kv_mem_bucket.h"
#include "engine/util/kv_serialise.h"
#include "engine_host.h"

namespace {

// Every test gets a newly started host. Messages the host shows are collected, so tests can demand
// that none appeared or look for a particular text.
struct ImageSerialiseTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(enginehost::Start(enginehost::Options{}, &why)) << why;
    KvUtilInit();
  }
  // The utilities are reference counted, so they are terminated until the count is zero, and only
  // then is the host stopped.
  void TearDown() override {
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    enginehost::Stop();
  }
  static std::string RamFile(const char* name) { return enginehost::RamFolder() + "/" + name; }
  static std::string Shown() {
    std::string all;
    for (const std::string& s : enginehost::Shown()) all += "[" + s + "]";
    return all;
  }
};

// Little-endian record bytes made by hand.
struct Bytes {
  std::string data;
  Bytes& U8(u32 v) {
    data += char(v & 0xFF);
    return *this;
  }
  // The whole value is passed on because U8 masks it: 0x1234 is written as 34 12.
  Bytes& U16(u32 v) { return U8(v).U8(v >> 8); }
  Bytes& U32(u32 v) { return U16(v).U16(v >> 16); }
  // Byte i is seed + 7 * i modulo 256, so neighbouring bytes differ and a read from a shifted
  // position shows up.
  Bytes& Fill(u32 count, u32 seed) {
    for (u32 i = 0; i < count; ++i) U8(seed + i * 7);
    return *this;
  }
};

// An image of the format with patterned texels and palette, owning both.
void MakeImage(CKvImage& image, u32 format, u16 width, u16 height) {
  image.SetFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  // Dimensions do not give the data size of a compressed format, so it must be set before
  // SetBuffers allocates.
  if (CKvImage::IsCompressedFormat(format)) image.mCompressedSize = 37;
  // A failed ASSERT returns only from this helper; the calling test carries on.
  ASSERT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  // The pattern depends on the format, so bytes left from the previous format's file would not
  // compare equal.
  for (u32 i = 0; i < image.GetTexelsSize(); ++i) image.mTexels[i] = u8(format * 31 + i * 13);
  for (u32 i = 0; i < CKvImage::FormatPaletteBytes(format); ++i) image.mPalette[i] = u8(format + i * 5);
}

void WriteImage(const char* path, CKvImage& image, bool headerOnly = false) {
  // Mode 0 writes and mode 1 reads; the same Serialise call serves both directions.
  KvSerialiseOpen(path, 0);
  KvSerialiseFileHeader();
  if (headerOnly)
    image.SerialiseHeader();
  else
    image.Serialise();
  EXPECT_EQ(KvSerialiseClose(), 0);
}

void ReadImage(const char* path, CKvImage& image, bool headerOnly = false) {
  KvSerialiseOpen(path, 1);
  // The file header has to be read before the image, because its version decides how the record is
  // laid out.
  KvSerialiseFileHeader();
  if (headerOnly)
    image.SerialiseHeader();
  else
    image.Serialise();
  // The close result is not checked here because the damaged-record tests expect failure;
  // KvSerialiseFailed still answers after the close.
  KvSerialiseClose();
}

TEST_F(ImageSerialiseTest, EveryFormatReadsBackIdentically) {
  // Ownership and the reserved bit are never stored; the other bits are.
  const u16 memoryOnly = KV_IMAGE_RESERVED;
  const u16 stored = KV_IMAGE_NO_COLOUR_KEY | KV_IMAGE_KEY_APPLIED;
  for (u32 format = 1; format <= 53; ++format) {
    SCOPED_TRACE(KvPixelFormatGet(format).name);
    CKvImage out;
    MakeImage(out, format, 5, 3);
    out.mFlags |= memoryOnly | stored;
    WriteImage("ram://image.bin", out);

    std::string file = enginehost::ReadFile(RamFile("image.bin"));
    // The file header is a mark, three version bytes and a 16-bit word. The record is a format
    // byte, four 16-bit fields (flags, width, height, pitch) and a 32-bit compressed size, 13
    // bytes in all.
    const u32 header = 6, record = 1 + 2 * 4 + 4;
    ASSERT_EQ(file.size(), header + record + out.GetTexelsSize() + CKvImage::FormatPaletteBytes(format));
    EXPECT_EQ(u8(file[header]), format);
    u16 fileFlags = u16(u8(file[header + 1]) | u8(file[header + 2]) << 8);
    EXPECT_EQ(fileFlags, (out.mFlags & ~(memoryOnly | 3)));

    CKvImage in;
    in.mFlags = KV_IMAGE_RESERVED;  // kept as it is in the record
    ReadImage("ram://image.bin", in);
    EXPECT_FALSE(KvSerialiseFailed());
    EXPECT_EQ(in.mFormat, format);
    EXPECT_EQ(in.mWidth, out.mWidth);
    EXPECT_EQ(in.mHeight, out.mHeight);
    EXPECT_EQ(in.mPitch, out.mPitch);
    EXPECT_EQ(in.mCompressedSize, out.mCompressedSize);
    // Ownership comes from the reader's own allocations, not from the file, so the palette bit
    // appears only for formats that have a palette.
    u16 owned = KV_IMAGE_OWNS_TEXELS | (CKvImage::FormatPaletteBytes(format) ? KV_IMAGE_OWNS_PALETTE : 0);
    EXPECT_EQ(in.mFlags, fileFlags | KV_IMAGE_RESERVED | owned);
    ASSERT_NE(in.mTexels, nullptr);
    EXPECT_EQ(0, std::memcmp(in.mTexels, out.mTexels, out.GetTexelsSize()));
    if (CKvImage::FormatPaletteBytes(format)) {
      ASSERT_NE(in.mPalette, nullptr);
      EXPECT_EQ(0, std::memcmp(in.mPalette, out.mPalette, CKvImage::FormatPaletteBytes(format)));
    } else {
      EXPECT_EQ(in.mPalette, nullptr);
    }
  }
  EXPECT_EQ(Shown(), "");
}

// Up to 3.4.2 the two RGBA_4444 palette codes meant the ABGR_4444 layouts; from 3.4.3 they are
// taken as they stand. Other codes, such as RGB_565, are unaffected.
TEST_F(ImageSerialiseTest, OlderFilesRenumberPalettesAndCarryTheirOwnTextureSizes) {
  struct Case {
    u32 minor, revision;
    u32 format;
    u32 expected;
  } cases[] = {
      {4, 2, PALETTE4_RGBA_4444, PALETTE4_ABGR_4444},  {4, 2, PALETTE8_RGBA_4444, PALETTE8_ABGR_4444},
      {4, 3, PALETTE4_RGBA_4444, PALETTE4_RGBA_4444},  {4, 3, PALETTE8_RGBA_4444, PALETTE8_RGBA_4444},
      {4, 0, PALETTE8_RGBA_4444, PALETTE8_ABGR_4444},  {4, 2, RGB_565, RGB_565},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minor) + "." + std::to_string(c.revision) + " format " + std::to_string(c.format));
    // One byte per version part makes versions comparable as numbers: 3.4.2 is 0x030402.
    u32 version = 0x030000 | c.minor << 8 | c.revision;
    Bytes file;
    file.U8('=').U8(3).U8(c.minor).U8(c.revision).U16(0);
    file.U8(c.format).U16(0).U16(2).U16(2).U16(4);  // width 2, height 2, pitch 4
    // The compressed-size word exists only from 3.4.1 on, so the 3.4.0 case writes a record four
    // bytes shorter.
    if (version >= 0x030401) file.U32(0);
    // Two rows at the stored pitch of 4. For the palette formats that is wider than two texels
    // need, so the reader must go by the record's pitch.
    file.Fill(8, 1);
    file.Fill(CKvImage::FormatPaletteBytes(c.format), 50);
    enginehost::WriteFile(RamFile("old.bin"), file.data);

    CKvImage in;
    ReadImage("ram://old.bin", in);
    EXPECT_FALSE(KvSerialiseFailed());
    EXPECT_EQ(in.mFormat, c.expected);
    ASSERT_NE(in.mTexels, nullptr);
    EXPECT_EQ(in.mTexels[7], u8(1 + 7 * 7));
    if (CKvImage::FormatPaletteBytes(c.expected)) {
      ASSERT_NE(in.mPalette, nullptr);
      EXPECT_EQ(in.mPalette[0], 50);
    }
  }

  // Before 3.4.1 a PVRTC record carries a texture header whose second word
  // is the size of the data after it.
  Bytes file;
  file.U8('=').U8(3).U8(4).U8(0).U16(0);
  file.U8(PVRTC_4).U16(0).U16(8).U16(8).U16(0);
  // Three header words, the second giving the 6 data bytes that follow. The reader must skip all
  // twelve bytes so that the first texel byte is the 9 of the fill.
  file.U32(0x11111111).U32(6).U32(0x22222222);
  file.Fill(6, 9);
  enginehost::WriteFile(RamFile("pvr.bin"), file.data);
  CKvImage pvr;
  ReadImage("ram://pvr.bin", pvr);
  EXPECT_FALSE(KvSerialiseFailed());
  EXPECT_EQ(pvr.mFormat, u32(PVRTC_4));
  EXPECT_EQ(pvr.mCompressedSize, 6u);
  ASSERT_NE(pvr.mTexels, nullptr);
  EXPECT_EQ(pvr.mTexels[0], 9);
  EXPECT_EQ(pvr.mTexels[5], u8(9 + 5 * 7));
  EXPECT_EQ(Shown(), "");
}

TEST_F(ImageSerialiseTest, ImagesFlaggedWithoutTexelsReadBackWithPaletteOnly) {
  CKvImage out;
  MakeImage(out, PALETTE8_RGB_565, 4, 4);
  out.mFlags |= KV_IMAGE_NO_TEXELS_STORED;
  WriteImage("ram://bare.bin", out);
  // File header, record and 256 two-byte palette entries, with nothing between for texels.
  EXPECT_EQ(enginehost::ReadFile(RamFile("bare.bin")).size(), 6u + 13u + 512u);

  // A record that held texels of its own lets them go.
  CKvImage in;
  MakeImage(in, RGB_888, 3, 3);
  ReadImage("ram://bare.bin", in);
  EXPECT_FALSE(KvSerialiseFailed());
  EXPECT_EQ(in.mFormat, u32(PALETTE8_RGB_565));
  EXPECT_EQ(in.mTexels, nullptr);
  EXPECT_EQ(in.mFlags & KV_IMAGE_OWNS_TEXELS, 0);
  EXPECT_TRUE(in.mFlags & KV_IMAGE_NO_TEXELS_STORED);
  ASSERT_NE(in.mPalette, nullptr);
  EXPECT_TRUE(in.mFlags & KV_IMAGE_OWNS_PALETTE);
  EXPECT_EQ(0, std::memcmp(in.mPalette, out.mPalette, 512));

  // The header alone stores no compressed size and no texels, and reading it
  // keeps the texels the record already has.
  CKvImage full;
  MakeImage(full, PALETTE4_RGB_888, 6, 2);
  WriteImage("ram://header.bin", full, true);
  // The record is 9 bytes, the usual 13 without the compressed size, followed by 16 palette
  // entries of three bytes.
  EXPECT_EQ(enginehost::ReadFile(RamFile("header.bin")).size(), 6u + 9u + 48u);
  CKvImage head;
  u8 own[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The array is borrowed: no ownership bit is set, so reading a header must neither free nor
  // replace it.
  head.mTexels = own;
  ReadImage("ram://header.bin", head, true);
  EXPECT_FALSE(KvSerialiseFailed());
  EXPECT_EQ(head.mFormat, u32(PALETTE4_RGB_888));
  EXPECT_EQ(head.mWidth, 6);
  EXPECT_EQ(head.mPitch, full.mPitch);
  EXPECT_EQ(head.mTexels, own);
  ASSERT_NE(head.mPalette, nullptr);
  EXPECT_EQ(0, std::memcmp(head.mPalette, full.mPalette, 48));
  // The array was declared after the record and ends before it, so the record must not still point
  // there when it is destroyed.
  head.mTexels = nullptr;

  // An image without buffers still writes a record of the promised length.
  CKvImage empty;
  empty.SetFormat(PALETTE4_RGB_565);
  empty.SetWidth(4);
  empty.SetHeight(2);
  // No buffers were set, so zeros stand in for them: 4 bytes of texels (pitch 2, two rows) and 32
  // of palette. Reading back then finds a complete record.
  WriteImage("ram://empty.bin", empty);
  CKvImage back;
  ReadImage("ram://empty.bin", back);
  EXPECT_FALSE(KvSerialiseFailed());
  ASSERT_NE(back.mTexels, nullptr);
  EXPECT_EQ(back.mTexels[0], 0);
  EXPECT_EQ(Shown(), "");
}

// Reading is all or nothing: a cut in the palette must also let go of texels that were already
// read in full.
TEST_F(ImageSerialiseTest, DamagedRecordsFailTheStreamWithoutBuffers) {
  CKvImage out;
  MakeImage(out, PALETTE8_RGB_565, 8, 4);
  WriteImage("ram://whole.bin", out);
  std::string whole = enginehost::ReadFile(RamFile("whole.bin"));
  // Cut inside the header, the texels and the palette.
  for (size_t keep : {size_t(9), size_t(6 + 13 + 10), whole.size() - 1}) {
    SCOPED_TRACE(keep);
    enginehost::ClearShown();
    enginehost::WriteFile(RamFile("cut.bin"), whole.substr(0, keep));
    CKvImage in;
    ReadImage("ram://cut.bin", in);
    EXPECT_TRUE(KvSerialiseFailed());
    EXPECT_EQ(in.mTexels, nullptr);
    EXPECT_EQ(in.mPalette, nullptr);
    EXPECT_EQ(in.mFlags & (KV_IMAGE_OWNS_TEXELS | KV_IMAGE_OWNS_PALETTE), 0);
    // One message per damaged file; reads after the first failure stay silent.
    EXPECT_EQ(enginehost::Shown().size(), 1u) << Shown();
  }

  // Sizes the file cannot hold are refused before anything is allocated, and
  // a pitch shorter than a row is refused outright.
  struct Case {
    // The first case has a valid pitch, 16000 * 4 = 64000, but 65535 rows need about 4.2 billion
    // bytes, just within 32 bits. The last needs 300 bytes a row and states 200.
    u32 format, width, height, pitch, compressedSize;
    const char* shown;
  } cases[] = {
      {RGBA_8888, 16000, 0xFFFF, 64000, 0, "remaining"},
      {DXT5, 16, 16, 0, 0xFFFFFFF0u, "remaining"},
      {RGB_888, 100, 2, 200, 0, "pitch is too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KvPixelFormatGet(c.format).name);
    enginehost::ClearShown();
    Bytes file;
    file.U8('=').U8(3).U8(7).U8(0).U16(0);
    // Only 64 bytes follow the record, far less than the first two cases claim.
    file.U8(c.format).U16(0).U16(c.width).U16(c.height).U16(c.pitch).U32(c.compressedSize).Fill(64, 3);
    enginehost::WriteFile(RamFile("big.bin"), file.data);
    CKvImage in;
    ReadImage("ram://big.bin", in);
    EXPECT_TRUE(KvSerialiseFailed());
    EXPECT_EQ(in.mTexels, nullptr);
    EXPECT_NE(Shown().find(c.shown), std::string::npos) << Shown();
  }
}

}  // namespace
