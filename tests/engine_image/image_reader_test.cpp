// Reading every image kind from "rom://img/..." through the real host file
// module: format, size, pitch, texels and palette as the writer made them,
// and damaged files that are refused or read only as far as they are whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include <png.h>

#include "image_test_support.h"

namespace {

// The texel at (x, y) as 8-bit channels, through the palette for indexed formats.
Rgba TexelAt(const CKvImage& image, u32 x, u32 y) {
  // `info` drives the whole lookup: `paletteEntries` tells direct from indexed formats,
  // `colourBytes` is the size of one stored colour, and `bits` gives the width of each channel.
  const KvPixelFormatInfo& info = KvPixelFormatGet(image.mFormat);
  const u8* row = image.mTexels + size_t(y) * image.mPitch;
  const u8* colour;
  if (info.paletteEntries == 0) {
    colour = row + size_t(x) * info.colourBytes;
  } else {
    // Two texels share a byte in the 4-bit formats, the even one in the low nibble: 0x21 holds
    // index 1 at x = 0 and index 2 at x = 1.
    u32 index = CKvImage::FormatTexelBits(image.mFormat) == 4 ? (row[x / 2] >> (x & 1 ? 4 : 0)) & 15 : row[x];
    colour = image.mPalette + size_t(index) * info.colourBytes;
  }
  u32 c[4];
  CKvImage::UnpackColour(colour, image.mFormat, c);
  // Channels of 5 or 6 bits are widened to 8 so that every format can be compared with the same
  // picture. A format without alpha bits skips the alpha scaling and keeps what `UnpackColour` put
  // in `c[3]`.
  for (int i = 0; i < 3; ++i) c[i] = KvImageScaleChannel(info.bits[i], 8, c[i]);
  if (info.bits[3]) c[3] = KvImageScaleChannel(info.bits[3], 8, c[3]);
  return {u8(c[0]), u8(c[1]), u8(c[2]), u8(c[3])};
}

// Returns the raw index with the same nibble order as `TexelAt`, without looking at the palette.
// The image must have an indexed format, since any other texel would be cut down to its first byte
// or a nibble.
u32 IndexAt(const CKvImage& image, u32 x, u32 y) {
  const u8* row = image.mTexels + size_t(y) * image.mPitch;
  return CKvImage::FormatTexelBits(image.mFormat) == 4 ? (row[x / 2] >> (x & 1 ? 4 : 0)) & 15 : row[x];
}

// Compares in image order, row 0 at the top, so files stored bottom-up and top-down are held to
// the same picture. `tolerance` covers the colour channels only; when alpha is compared it must
// match exactly. The size assertions leave just this helper, and the calling test goes on.
void ExpectPicture(const CKvImage& image, const Picture& picture, bool withAlpha, int tolerance = 0) {
  ASSERT_EQ(image.mWidth, picture.width);
  ASSERT_EQ(image.mHeight, picture.height);
  int bad = 0;
  for (u32 y = 0; y < picture.height; ++y)
    for (u32 x = 0; x < picture.width; ++x) {
      Rgba got = TexelAt(image, x, y), want = picture.At(x, y);
      bool same = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                  std::abs(got.b - want.b) <= tolerance && (!withAlpha || got.a == want.a);
      // `bad` counts only mismatches, and the first three are reported with their values. Later
      // ones are silent, which keeps a wholly wrong image from flooding the log when the test has
      // failed already.
      if (!same && ++bad < 4)
        ADD_FAILURE() << "texel " << x << "," << y << ": got " << int(got.r) << " " << int(got.g) << " "
                      << int(got.b) << " " << int(got.a) << ", want " << int(want.r) << " " << int(want.g) << " "
                      << int(want.b) << " " << int(want.a);
    }
}

// `indices` has one byte per texel, row after row from the top and `width` apart, however the
// image packs them. As in `ExpectPicture`, the size is asserted first and only three mismatches
// are reported.
void ExpectIndices(const CKvImage& image, const std::vector<u8>& indices, u32 width, u32 height) {
  ASSERT_EQ(image.mWidth, width);
  ASSERT_EQ(image.mHeight, height);
  int bad = 0;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      if (IndexAt(image, x, y) != indices[size_t(y) * width + x] && ++bad < 4)
        ADD_FAILURE() << "index at " << x << "," << y;
}

// Only the entries in `palette` are compared, so the image's palette may be longer but must not be
// shorter. Channels are not scaled here as they are in `TexelAt`, so this suits palettes with
// 8-bit channels.
void ExpectPalette(const CKvImage& image, const std::vector<Rgba>& palette, bool withAlpha) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(image.mFormat);
  for (size_t i = 0; i < palette.size(); ++i) {
    u32 c[4];
    CKvImage::UnpackColour(image.mPalette + i * info.colourBytes, image.mFormat, c);
    EXPECT_EQ(c[0], palette[i].r) << i;
    EXPECT_EQ(c[1], palette[i].g) << i;
    EXPECT_EQ(c[2], palette[i].b) << i;
    if (withAlpha) {
      EXPECT_EQ(c[3], palette[i].a) << i;
    }
  }
}

using ImageReaderTest = ImageRuntimeTest;

// This has to be a macro: `ASSERT_TRUE` returns from the function it stands in, so inside a helper
// function it would end the helper and let the test run on without decompression.
#define REQUIRE_INFLATE() ASSERT_TRUE(InflateAvailable()) << "the runtime's zlib decompression"

// Both pitches come from 13 texels a row: 3 bytes each make 39, padded to 40, while 4 bytes each
// make 52.
TEST_F(ImageReaderTest, PngTrueColour) {
  REQUIRE_INFLATE();
  struct Case {
    const char* name;
    Bytes file;
    u32 format;
    u16 pitch;
    bool alpha;
  };
  // The width and height are odd and different, so swapped dimensions or a row step that ignores
  // the padding show up as wrong texels.
  Picture opaque = MakeGradient(13, 11, false), translucent = MakeGradient(13, 11, true);
  Case cases[] = {
      {"rgb.png", WritePngRgb(opaque, false), BGR_888, 40, false},
      // All-opaque RGBA becomes three bytes a texel but keeps the four-byte pitch.
      {"opaque.png", WritePngRgb(opaque, true), BGR_888, 52, false},
      {"rgba.png", WritePngRgb(translucent, true), ABGR_8888, 52, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.file);
    CKvImage image;
    // A return of 0 does not prove that anything was read, since absent and unknown files give 0
    // as well. The fields and texels checked below do.
    EXPECT_EQ(Load(image, c.name), 0);
    EXPECT_EQ(image.mFormat, c.format);
    EXPECT_EQ(image.mPitch, c.pitch);
    ExpectPicture(image, c.alpha ? translucent : opaque, c.alpha);
  }
}

TEST_F(ImageReaderTest, PngGreyBecomesThreeEqualChannels) {
  REQUIRE_INFLATE();
  Picture picture = MakeGradient(9, 7, false);
  Put("grey.png", WritePngGrey(picture));
  CKvImage image;
  Load(image, "grey.png");
  ASSERT_EQ(image.mFormat, BGR_888);
  for (u32 y = 0; y < 7; ++y)
    for (u32 x = 0; x < 9; ++x) {
      Rgba t = TexelAt(image, x, y);
      // The picture's green channel serves as the grey level the file holds, so red and blue must
      // both come back equal to it.
      EXPECT_EQ(t.r, picture.At(x, y).g);
      EXPECT_EQ(t.b, picture.At(x, y).g);
    }
}

// Files of 1 and 2 bits a texel widen to the 4-bit palette formats, and transparency selects the
// palette format with alpha.
TEST_F(ImageReaderTest, PngPaletteDepths) {
  REQUIRE_INFLATE();
  struct Case {
    u32 bitDepth, entries;
    bool transparency;
    u32 format;
  } cases[] = {{1, 2, false, PALETTE4_RGB_888},    {2, 4, false, PALETTE4_RGB_888},
               {4, 16, true, PALETTE4_RGBA_8888},  {4, 16, false, PALETTE4_RGB_888},
               {8, 200, false, PALETTE8_RGB_888},  {8, 256, true, PALETTE8_RGBA_8888}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitDepth << " bits, " << c.entries << " entries");
    // An odd width leaves the last packed byte of a row partly used: 15 texels take 15 bits at
    // depth 1 and 60 bits at depth 4, neither a whole number of bytes.
    const u32 width = 15, height = 9;
    std::vector<u8> indices = MakeIndices(width, height, c.entries);
    std::vector<Rgba> palette = MakePalette(c.entries);
    Put("p.png", WritePngPalette(indices, width, height, c.bitDepth, palette, c.transparency));
    CKvImage image;
    Load(image, "p.png");
    EXPECT_EQ(image.mFormat, c.format);
    ExpectIndices(image, indices, width, height);
    ExpectPalette(image, palette, c.transparency);
    // `ExpectPalette` goes through `UnpackColour` and so cannot show how an entry lies in memory.
    // This reads byte 12, the start of entry 3 at four bytes an entry, directly.
    if (c.transparency && c.bitDepth == 4) {
      EXPECT_EQ(image.mPalette[4 * 3], palette[3].a);  // alpha byte first
    }
  }
}

// libpng's reading of a file as 8-bit RGBA: the reference for what a PNG holds.
std::vector<Rgba> LibpngRgba(const Bytes& file, u32* width, u32* height) {
  png_image image;
  // libpng's simplified reader wants a zeroed structure with `version` filled in before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty and `width` and `height` are not written, so the caller has to
  // initialise them and check the size of the result.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  // The begin call sets `format` to what the file holds. Replacing it before the finish call is
  // what makes libpng convert to 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  std::vector<Rgba> texels(size_t(image.width) * image.height);
  // A row stride of 0 means rows without padding, which matches a vector of four-byte `Rgba`
  // texels.
  if (!png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr)) texels.clear();
  *width = image.width;
  *height = image.height;
  png_image_free(&image);
  return texels;
}

// Each picture is written twice, interlaced and plain, and both must load to the same bytes. For
// RGB and RGBA libpng reads the interlaced file first, so a mistake in the test's writer is not
// taken for one in the reader.
TEST_F(ImageReaderTest, PngAdam7InterlacedReadsAsThePlainFile) {
  REQUIRE_INFLATE();
  // Sizes where every pass is partial, and tiny ones where some passes are empty.
  const std::pair<u32, u32> sizes[] = {{13, 11}, {1, 1}, {3, 2}, {2, 9}, {17, 6}};
  // In the 1 x 1 file only the first of the seven passes has a texel. In 3 x 2, passes 2, 3 and 5
  // are empty and must take no bytes from the stream.
  for (auto [width, height] : sizes) {
    Picture opaque = MakeGradient(width, height, false), translucent = MakeGradient(width, height, true);
    struct Kind {
      const char* name;
      Bytes interlaced, plain;
      const Picture* picture;  // the colours libpng must see, for the direct kinds
    } kinds[] = {
        {"RGB", WritePngRgb(opaque, false, true), WritePngRgb(opaque, false), &opaque},
        {"RGBA", WritePngRgb(translucent, true, true), WritePngRgb(translucent, true), &translucent},
        {"grey", WritePngGrey(opaque, true), WritePngGrey(opaque), nullptr},
    };
    // The array is moved into a vector so that the palette kinds can be appended without copying
    // the files already made. `kinds` is spent after this line.
    std::vector<Kind> all(std::make_move_iterator(std::begin(kinds)), std::make_move_iterator(std::end(kinds)));
    for (u32 depth : {1u, 2u, 4u, 8u}) {
      // Depths 1, 2 and 4 use their full 2, 4 or 16 entries. Depth 8 uses 100, so its table is
      // shorter than the format's palette.
      const u32 entries = depth == 8 ? 100 : 1u << depth;
      std::vector<u8> indices = MakeIndices(width, height, entries);
      std::vector<Rgba> palette = MakePalette(entries);
      all.push_back({depth == 1 ? "palette 1" : depth == 2 ? "palette 2" : depth == 4 ? "palette 4" : "palette 8",
                     WritePngPalette(indices, width, height, depth, palette, depth == 4, true),
                     WritePngPalette(indices, width, height, depth, palette, depth == 4), nullptr});
    }
    for (const Kind& kind : all) {
      SCOPED_TRACE(testing::Message() << kind.name << " " << width << "x" << height);
      if (kind.picture != nullptr) {  // our interlaced file is what the reference decoder reads
        u32 w = 0, h = 0;
        std::vector<Rgba> reference = LibpngRgba(kind.interlaced, &w, &h);
        // An empty result from `LibpngRgba` also fails here, before the loop indexes the picture
        // by the reference's size.
        ASSERT_EQ(reference.size(), kind.picture->texels.size());
        for (size_t i = 0; i < reference.size(); ++i)
          ASSERT_EQ(std::memcmp(&reference[i], &kind.picture->texels[i], 4), 0) << "texel " << i;
      }
      Put("adam7.png", kind.interlaced);
      Put("plain.png", kind.plain);
      CKvImage interlaced, plain;
      Load(interlaced, "adam7.png");
      Load(plain, "plain.png");
      // These must be assertions that stop the test: the comparisons below read through both
      // pointers and step both images by the plain one's pitch.
      ASSERT_NE(plain.mTexels, nullptr);
      ASSERT_NE(interlaced.mTexels, nullptr);
      EXPECT_EQ(interlaced.mFormat, plain.mFormat);
      ASSERT_EQ(interlaced.mPitch, plain.mPitch);
      // Rounds up to whole bytes: 13 texels at 4 bits are 52 bits, so 7 bytes. The spare nibble in
      // that last byte is compared too, so both ways of reading must leave the same value in it.
      const u32 rowBytes = (width * CKvImage::FormatTexelBits(plain.mFormat) + 7) / 8;  // the pitch may pad
      for (u32 y = 0; y < height; ++y)
        EXPECT_EQ(std::memcmp(interlaced.mTexels + y * plain.mPitch, plain.mTexels + y * plain.mPitch,
                              std::min<u32>(rowBytes, plain.mPitch)),
                  0)
            << "row " << y;
      if (plain.mPalette != nullptr) {
        // The whole palette block is compared, including the entries past the file's own table, so
        // both reads must fill those alike.
        EXPECT_EQ(std::memcmp(interlaced.mPalette, plain.mPalette, CKvImage::FormatPaletteBytes(plain.mFormat)), 0);
      }
      // The pointer doubles as the alpha flag: only the RGBA kind refers to `translucent`.
      if (kind.picture != nullptr) ExpectPicture(interlaced, *kind.picture, kind.picture == &translucent);
    }
  }
}

TEST_F(ImageReaderTest, PngKindsWithoutAFormatGetNoData) {
  // The pairs are bit depth and PNG colour type: 16-bit RGB, 8-bit grey with alpha, and 16-bit
  // RGBA. The largest needs 2 rows of 1 + 16 bytes, 34 in all, so the 64 zero bytes are enough for
  // each and missing data is not the reason for refusal.
  for (auto [depth, type] : {std::pair{16u, 2u}, {8u, 4u}, {16u, 6u}}) {
    Put("odd.png", WritePngRaw(2, 2, depth, type, Bytes(64, 0)));
    CKvImage image;
    Load(image, "odd.png");
    EXPECT_EQ(image.mFormat, FORMAT_UNDEFINED);
    EXPECT_EQ(image.mTexels, nullptr);
  }
}

TEST_F(ImageReaderTest, JpegColourAndGrey) {
  Picture picture = MakeGradient(37, 21, false);
  // `i % 37` is the column and `i / 37` the row, so blue climbs to at most 36 * 3 + 20 * 2 = 148
  // and never wraps in its byte. A sharp jump would cost more in JPEG's lossy coding than the
  // tolerance allows.
  for (u32 i = 0; i < picture.texels.size(); ++i) picture.texels[i].b = u8(i % 37 * 3 + i / 37 * 2);  // smooth
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    Put("a.jpg", WriteJpeg(picture, 100, grey));
    CKvImage image;
    EXPECT_EQ(Load(image, "a.jpg"), 0);
    EXPECT_EQ(image.mFormat, BGR_888);
    // JPEG rows are expected without padding: 37 * 3 = 111, an odd pitch, unlike the PNG case
    // where 39 bytes became 40.
    EXPECT_EQ(image.mPitch, 37 * 3);
    EXPECT_TRUE(image.mFlags & KV_IMAGE_OWNS_TEXELS);
    Picture expected = picture;
    if (grey)
      for (Rgba& t : expected.texels) t.r = t.b = t.g;
    // JPEG is lossy even at quality 100, so each channel may be off by up to 12.
    ExpectPicture(image, expected, false, 12);
  }
}

TEST_F(ImageReaderTest, CorruptJpegLeavesTheImageUnchanged) {
  Bytes good = WriteJpeg(MakeGradient(16, 16, false), 90, false);
  CKvImage image;
  // The image starts with a format, a size and a buffer of its own, so that any field touched by a
  // failed load can be seen.
  image.SetFormat(RGB_565);
  image.SetWidth(2);
  image.SetHeight(2);
  ASSERT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  // Keeping the pointer lets the checks below tell whether the buffer was freed and replaced, not
  // just whether the image still has one.
  u8* texels = image.mTexels;
  // A broken header (bad marker right after the start) and a cut-off frame header.
  Bytes brokenHeader(good.begin(), good.begin() + 20);
  brokenHeader.push_back(0xFF);
  brokenHeader.push_back(0x01);
  brokenHeader.insert(brokenHeader.end(), 40, 0x00);
  Bytes badFrame = good;
  for (size_t i = 2; i + 1 < badFrame.size(); ++i)
    if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
      // Offsets count from the marker's 0xFF: two marker bytes, two of length and one of precision
      // put the height at +5 and the component count at +9. The `break` below limits the damage to
      // the first frame header.
      badFrame[i + 5] = 0;  // height 0 ...
      badFrame[i + 6] = 0;
      badFrame[i + 9] = 9;  // ... and nine components
      break;
    }
  // The same image goes through all three loads without a reset, so each failure must leave it as
  // it was. The last file is nothing but the first four bytes of a good one.
  for (const Bytes& file : {brokenHeader, badFrame, Bytes(good.begin(), good.begin() + 4)}) {
    Put("bad.jpg", file);
    Load(image, "bad.jpg");
    EXPECT_EQ(image.mFormat, RGB_565);
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.mTexels, texels);
  }
}

TEST_F(ImageReaderTest, BmpDirectFormats) {
  Picture picture = MakeGradient(3, 5, true);
  struct Case {
    u32 bits;
    bool topDown;
    u32 format;
    u16 pitch;
    bool alpha;
    int tolerance;
  } cases[] = {{24, false, RGB_888, 10, false, 0},  // file rows 12 bytes apart, image rows 10
               {24, true, RGB_888, 10, false, 0},
               {32, false, RGBA_8888, 12, true, 0},
               {16, false, RGB_565, 6, false, 8}};
  // Tolerance 8 goes with the 16-bit file: a 5-bit channel drops the low three bits of each value,
  // a loss of up to 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << (c.topDown ? " top-down" : " bottom-up"));
    Put("d.bmp", WriteBmp(picture, c.bits, c.topDown));
    CKvImage image;
    Load(image, "d.bmp");
    EXPECT_EQ(image.mFormat, c.format);
    EXPECT_EQ(image.mPitch, c.pitch);
    ExpectPicture(image, picture, c.alpha, c.tolerance);
  }
}

TEST_F(ImageReaderTest, BmpIndexedAndRunLength) {
  // With seven texels a row, the last byte of a 4-bit row holds a single texel.
  const u32 width = 7, height = 4;
  std::vector<Rgba> palette = MakePalette(16);
  for (u32 bits : {4u, 8u}) {
    std::vector<u8> indices = MakeIndices(width, height, 16);
    Put("i.bmp", WriteBmpIndexed(indices, width, height, bits, palette, 0, {}));
    CKvImage image;
    Load(image, "i.bmp");
    EXPECT_EQ(image.mFormat, bits == 4 ? PALETTE4_RGB_888 : PALETTE8_RGB_888);
    ExpectIndices(image, indices, width, height);
    ExpectPalette(image, palette, false);
  }
  // RLE8, bottom row first: a run, an absolute run, end of line, a delta, end of bitmap.
  Bytes rle = {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 2, 4, 0, 1};
  // In the stream, the zero after 9 is padding: an absolute run takes an even number of bytes.
  // Read as data, it would shift every code after it.
  Put("r8.bmp", WriteBmpIndexed({}, width, height, 8, palette, 1, rle));
  CKvImage image;
  Load(image, "r8.bmp");
  ASSERT_EQ(image.mFormat, PALETTE8_RGB_888);
  // Four rows with the bottom one first in the file, so the first coded row is image row 3. Its
  // seventh texel is never coded and is expected to be 0.
  const u8* bottom = image.mTexels + 3 * image.mPitch;
  EXPECT_EQ(std::vector<u8>(bottom, bottom + 7), (std::vector<u8>{5, 5, 5, 7, 8, 9, 0}));
  // Counted from the bottom, end of line moves to row 1 and the delta to row 2, which is image row
  // 3 - 2 = 1. The texels skipped over read as 0.
  const u8* third = image.mTexels + 1 * image.mPitch;  // after end of line and delta (1 right, 1 up)
  EXPECT_EQ(std::vector<u8>(third, third + 4), (std::vector<u8>{0, 4, 4, 0}));
  // RLE4: whole bytes with the nibbles swapped.
  Bytes rle4 = {4, 0x12, 0, 3, 0x34, 0x50, 0, 1};
  Put("r4.bmp", WriteBmpIndexed({}, width, height, 4, palette, 2, rle4));
  // The image still holds the RLE8 result here, so this load must also replace an existing format,
  // palette and texels.
  Load(image, "r4.bmp");
  ASSERT_EQ(image.mFormat, PALETTE4_RGB_888);
  const u8* row = image.mTexels + 3 * image.mPitch;
  // The run of four alternates 1, 2, 1, 2. The file puts the first texel in the high nibble and
  // the image puts it in the low one, so 0x12 becomes 0x21 twice. The absolute texels 3, 4, 5 then
  // become 0x43 and 0x05.
  EXPECT_EQ(row[0], 0x21);
  EXPECT_EQ(row[1], 0x21);
  EXPECT_EQ(row[2], 0x43);
  EXPECT_EQ(row[3], 0x05);
}

TEST_F(ImageReaderTest, BmpPaletteFollowsTheInfoHeadersOwnSize) {
  // Image editors write 108- and 124-byte information headers; the palette
  // starts right behind whichever header the file has.
  const u32 width = 6, height = 3;
  // Behind the 14-byte file header the palette starts at byte 54, 122 or 138. A fixed offset of 54
  // would read the longer headers' fields as colours.
  for (u32 infoSize : {40u, 108u, 124u})
    for (u32 bits : {4u, 8u}) {
      SCOPED_TRACE(testing::Message() << infoSize << "-byte header, " << bits << " bits");
      std::vector<Rgba> palette = MakePalette(bits == 4 ? 16 : 40);
      std::vector<u8> indices = MakeIndices(width, height, u32(palette.size()));
      Put("h.bmp", WriteBmpIndexed(indices, width, height, bits, palette, 0, {}, infoSize));
      CKvImage image;
      Load(image, "h.bmp");
      ExpectIndices(image, indices, width, height);
      ExpectPalette(image, palette, false);
    }
}

TEST_F(ImageReaderTest, BmpBitFieldsFollowTheirMasksAndRowOrder) {
  Picture opaque = MakeGradient(5, 4, false), translucent = MakeGradient(5, 4, true);
  // Masks are listed red, green, blue, alpha. The 555 and 565 sets differ in red and green, so a
  // reader that ignored the masks and took every 16-bit file as one layout would get the other's
  // colours wrong.
  const u32 m565[4] = {0xF800, 0x07E0, 0x001F, 0}, m555[4] = {0x7C00, 0x03E0, 0x001F, 0};
  const u32 argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const u32 abgr[4] = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};  // the engine's own byte order
  struct Case {
    const char* what;
    u32 bits;
    const u32* masks;
    u32 infoSize;
    bool alpha;
    int tolerance;
  } cases[] = {{"16-bit 565", 16, m565, 40, false, 8},
               {"16-bit 555", 16, m555, 40, false, 8},
               {"16-bit 565, 124-byte header", 16, m565, 124, false, 8},
               {"32-bit ARGB, 124-byte header", 32, argb, 124, true, 0},
               {"32-bit ARGB, 108-byte header", 32, argb, 108, true, 0},
               {"32-bit XRGB, 40-byte header (no alpha mask)", 32, argb, 40, false, 0},
               {"32-bit RGBA masks", 32, abgr, 124, true, 0}};
  for (const Case& c : cases)
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (topDown ? ", top-down" : ", bottom-up"));
      const Picture& picture = c.alpha ? translucent : opaque;
      Put("f.bmp", WriteBmpBitFields(picture, c.bits, c.masks, c.infoSize, topDown));
      CKvImage image;
      Load(image, "f.bmp");
      // The masks describe only the file. Both 16-bit layouts end up as RGB_565 and all 32-bit
      // ones as RGBA_8888.
      EXPECT_EQ(image.mFormat, c.bits == 16 ? RGB_565 : RGBA_8888);
      // Alpha is compared for every 32-bit case. The XRGB file has no alpha mask, so its texels
      // must come out with the opaque picture's alpha and not with whatever the unused byte holds.
      ExpectPicture(image, picture, c.alpha || c.bits == 32, c.tolerance);
    }
}

TEST_F(ImageReaderTest, BmpRle4RunsStartAtTheirOwnPixel) {
  // Bottom row: one texel, a run of three from pixel 1, an absolute run of
  // three from pixel 4; then a run of five from pixel 0 on the next row that
  // must not spill a sixth texel.
  const u32 width = 7, height = 2;
  // A run starts with its high nibble even at an odd pixel: `3, 0x12` from pixel 1 gives 1, 2, 1.
  // The absolute bytes 0xAB, 0xC0 give 10, 11, 12, and the last nibble is only filler.
  Bytes rle = {1, 0x70, 3, 0x12, 0, 3, 0xAB, 0xC0, 0, 0, 5, 0x34, 0, 1};
  Put("o4.bmp", WriteBmpIndexed({}, width, height, 4, MakePalette(16), 2, rle));
  CKvImage image;
  Load(image, "o4.bmp");
  ASSERT_EQ(image.mFormat, PALETTE4_RGB_888);
  // Listed from the image's top row down: the first seven values are the row coded second, the run
  // of five and two untouched zeros; the other seven are the bottom row, coded first.
  const std::vector<u8> want = {3, 4, 3, 4, 3, 0, 0, /* top */ 7, 1, 2, 1, 10, 11, 12};
  ExpectIndices(image, want, width, height);
}

TEST_F(ImageReaderTest, BmpRunsNeverWriteOutsideTheImage) {
  std::vector<Rgba> palette = MakePalette(4);
  // Runs longer than the row, deltas far outside, an absolute run past the end of the data.
  Bytes rle = {255, 1, 0, 2, 200, 0, 255, 2, 0, 2, 0, 200, 255, 3, 0, 255, 1, 2};
  // The same bytes are read as RLE8 and as RLE4, because the two count texels per byte differently
  // and have to be clipped separately.
  for (u32 compression : {1u, 2u}) {
    Put("o.bmp", WriteBmpIndexed({}, 5, 3, compression == 1 ? 8 : 4, palette, compression, rle));
    CKvImage image;
    Load(image, "o.bmp");
    // Which texels the clipped runs leave is not fixed here. The load has to finish with a buffer
    // and with the height the header gives.
    ASSERT_NE(image.mTexels, nullptr);
    EXPECT_EQ(image.mHeight, 3);
  }
}

TEST_F(ImageReaderTest, TgaTrueColourRawAndRunLength) {
  Picture picture = MakeGradient(6, 4, true);
  for (auto& t : picture.texels)  // some repeats for the runs
    if (t.r < 120) t = {1, 2, 3, 4};
  // TGA is expected as BGR_888 and ABGR_8888 where BMP gives RGB_888 and RGBA_8888. `TexelAt`
  // unpacks by the image's format, so both orders compare with the same kind of picture.
  struct Case {
    u32 depth;
    bool runLength, topDown;
    u32 format;
    bool alpha;
    int tolerance;
  } cases[] = {{24, false, false, BGR_888, false, 0}, {24, true, true, BGR_888, false, 0},
               {32, true, false, ABGR_8888, true, 0}, {32, false, true, ABGR_8888, true, 0},
               {16, false, false, RGB_565, false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << (c.runLength ? " rle" : " raw") << (c.topDown ? " top" : " bottom"));
    Put("t.tga", WriteTga(picture, c.depth, c.runLength, c.topDown));
    CKvImage image;
    Load(image, "t.tga");
    EXPECT_EQ(image.mFormat, c.format);
    ExpectPicture(image, picture, c.alpha, c.tolerance);
  }
}

TEST_F(ImageReaderTest, TgaColourMapped) {
  // 40 entries do not fit a 4-bit index, hence the 8-bit palette format below. `ExpectPalette`
  // compares just those 40.
  std::vector<u8> indices = MakeIndices(5, 3, 40);
  std::vector<Rgba> palette = MakePalette(40);
  Put("m.tga", WriteTgaMapped(indices, 5, 3, palette));
  CKvImage image;
  Load(image, "m.tga");
  EXPECT_EQ(image.mFormat, PALETTE8_RGB_888);
  ExpectIndices(image, indices, 5, 3);
  ExpectPalette(image, palette, false);
}

TEST_F(ImageReaderTest, GifPlainAndInterlaced) {
  // Tables of up to 16 entries load as the 4-bit format and larger ones as the 8-bit format. The
  // interlaced heights 19 and 12 are no multiple of 8, so the passes differ in how far they reach.
  struct Case {
    u32 width, height, entries;
    bool interlaced, global;
    u32 format;
  } cases[] = {{10, 7, 16, false, true, PALETTE4_RGB_888},  {33, 19, 16, true, true, PALETTE4_RGB_888},
               {64, 64, 256, true, true, PALETTE8_RGB_888}, {20, 9, 6, false, true, PALETTE4_RGB_888},
               // No global table: the local table is the palette.
               {12, 12, 100, true, false, PALETTE8_RGB_888}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.entries
                                    << (c.interlaced ? " interlaced" : "") << (c.global ? "" : " local table"));
    std::vector<u8> indices = MakeIndices(c.width, c.height, c.entries);
    std::vector<Rgba> palette = MakePalette(c.entries);
    Put("g.gif", WriteGif(indices, c.width, c.height, palette, c.interlaced, c.global));
    CKvImage image;
    Load(image, "g.gif");
    EXPECT_EQ(image.mFormat, c.format);
    ExpectIndices(image, indices, c.width, c.height);
    ExpectPalette(image, palette, false);
    // Entries past the table (rounded to a power of two) are white.
    u32 tableEntries = 2;
    while (tableEntries < c.entries) tableEntries *= 2;
    // With 100 entries the table has 128 and byte 384 must be 255; with 6 it has 8 and byte 24 is
    // checked. A table that fills the palette, such as 16 of 16, has no spare entry, and the test
    // would read past its end.
    if (tableEntries < CKvImage::FormatPaletteSize(image.mFormat)) {
      EXPECT_EQ(image.mPalette[3 * tableEntries], 255);
    }
  }
}

TEST_F(ImageReaderTest, GifWithBadCodesLeavesRowsAndStops) {
  std::vector<u8> indices = MakeIndices(8, 8, 4);
  Bytes file = WriteGif(indices, 8, 8, MakePalette(4), false, true);
  // Code size 12 is no GIF: no texels are decoded, the image still has its size.
  size_t codeSizeAt = file.size() - 2;
  while (codeSizeAt > 0 && !(file[codeSizeAt] == 2 || file[codeSizeAt] == 3)) --codeSizeAt;
  Bytes bad = file;
  // The search starts behind the 13 header bytes and the four 3-byte table entries, because a
  // palette byte could equal the comma that opens the image descriptor.
  for (size_t i = 13 + 12; i < bad.size(); ++i)
    if (bad[i] == ',') {
      // The descriptor is 10 bytes long counting the comma, and with no local table the code size
      // comes right behind it.
      bad[i + 10] = 12;
      break;
    }
  Put("b.gif", bad);
  CKvImage image;
  Load(image, "b.gif");
  EXPECT_EQ(image.mWidth, 8);
  // Codes past the table: garbage after the clear code.
  Bytes garbage = file;
  for (size_t i = 13 + 12; i < garbage.size(); ++i)
    if (garbage[i] == ',') {
      // Offset 11 is the length of the first data block, so the overwriting begins at 12 with the
      // data itself. The last two bytes of the file are left alone.
      for (size_t k = i + 12; k + 2 < garbage.size(); ++k) garbage[k] = 0xFF;
      break;
    }
  Put("c.gif", garbage);
  CKvImage other;
  Load(other, "c.gif");
  EXPECT_EQ(other.mWidth, 8);
}

TEST_F(ImageReaderTest, PvrCompressedLevels) {
  // Type 25 (PVRTC 4 bits), 64 x 64 with 7 mipmaps: 8 levels, the last ones counted as 8 x 8.
  Bytes data;
  u32 expected[8];
  for (u32 level = 0; level < 8; ++level) {
    // At 4 bits a texel an 8 x 8 level takes 32 bytes, the least any level counts for. The sizes
    // are 2048, 512 and 128, then 32 five times.
    u32 w = std::max(64u >> level, 8u), h = std::max(64u >> level, 8u);
    expected[level] = 4 * w * h / 8;
    // Each level starts 16 higher than the one before, so levels copied in the wrong order or from
    // a wrong offset fail the final comparison.
    for (u32 i = 0; i < expected[level]; ++i) data.push_back(u8(level * 16 + i));
  }
  Put("t.pvr", WritePvr(64, 64, 25, 7, 4, 0xFF, data));
  CKvImage image;
  Load(image, "t.pvr");
  ASSERT_EQ(image.mFormat, COMPRESSED);
  EXPECT_EQ(image.mWidth, 64);
  const u8* block = image.mTexels;
  // `block` is captured by reference, so pointing it at another image below redirects this reader
  // too. Joining the bytes by hand reads little-endian values at any alignment.
  auto u32At = [&](u32 at) { return u32(block[at]) | u32(block[at + 1]) << 8 | u32(block[at + 2]) << 16 | u32(block[at + 3]) << 24; };
  EXPECT_EQ(block[0], PVRTC_4);
  EXPECT_EQ(u32At(8), 0x8C02u);
  // Seven mipmaps plus the full-size level make eight.
  EXPECT_EQ(u32At(12), 8u);
  for (u32 level = 0; level < 8; ++level) EXPECT_EQ(u32At(24 + 4 * level), expected[level]);
  // The levels follow a 72-byte header: 24 bytes, then a table of twelve 4-byte level sizes. That
  // table is why no more than twelve levels can be kept.
  EXPECT_EQ(image.mCompressedSize, 72 + data.size());
  EXPECT_EQ(0, std::memcmp(block + 72, data.data(), data.size()));

  // A mip count far beyond the data: only the whole levels present, at most twelve.
  Bytes cut(data.begin(), data.begin() + 2048 + 512 + 100);
  Put("cut.pvr", WritePvr(64, 64, 25, 1000, 4, 0, cut));
  CKvImage shortImage;
  Load(shortImage, "cut.pvr");
  ASSERT_EQ(shortImage.mFormat, COMPRESSED);
  block = shortImage.mTexels;
  EXPECT_EQ(u32At(12), 2u);
  EXPECT_EQ(u32At(8), 0x8C00u);
  // 100000 bytes are far more than twelve levels of this size need, so here the limit of twelve
  // ends the count and not the data.
  Bytes plenty(100000, 1);
  Put("many.pvr", WritePvr(64, 64, 13, 1000, 4, 0, plenty));
  CKvImage many;
  Load(many, "many.pvr");
  block = many.mTexels;
  EXPECT_EQ(u32At(12), 12u);
}

TEST_F(ImageReaderTest, PvrDirectAndRejected) {
  Bytes data(8 * 4 * 2);
  for (size_t i = 0; i < data.size(); ++i) data[i] = u8(i);
  Put("d.pvr", WritePvr(8, 4, 19, 0, 16, 0, data));
  CKvImage image;
  Load(image, "d.pvr");
  EXPECT_EQ(image.mFormat, RGB_565);
  EXPECT_EQ(image.mPitch, 16);
  EXPECT_EQ(0, std::memcmp(image.mTexels, data.data(), data.size()));
  // The last value is type 13, which `many.pvr` above loads, with bit 0x200 added; that bit alone
  // must cause the refusal.
  for (u32 type : {14u, 20u, 23u, 11u, 28u, 55u, 0x200u | 13u}) {
    Put("x.pvr", WritePvr(8, 4, type, 0, 16, 0, data));
    CKvImage rejected;
    Load(rejected, "x.pvr");
    EXPECT_EQ(rejected.mFormat, FORMAT_UNDEFINED) << type;
  }
  // Short data: the image gets its size and what data there is.
  Put("s.pvr", WritePvr(8, 4, 26, 0, 32, 0, Bytes(10, 0xAB)));
  CKvImage cut;
  Load(cut, "s.pvr");
  EXPECT_EQ(cut.mFormat, RGBA_8888);
  // 8 x 4 texels of 4 bytes need 128 bytes and the file has 10. Index 9 is the last byte that was
  // there, so the partial data must be copied to its very end.
  EXPECT_EQ(cut.mTexels[9], 0xAB);
}

TEST_F(ImageReaderTest, AtitcIrawAndIrp4) {
  Bytes payload(100);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = u8(i * 3);
  Put("a.ktx", WriteAtitc(16, 8, payload));
  CKvImage atitc;
  Load(atitc, "a.ktx");
  EXPECT_EQ(atitc.mFormat, ATITC);
  EXPECT_EQ(atitc.mCompressedSize, 100u);
  EXPECT_EQ(0, std::memcmp(atitc.mTexels, payload.data(), 100));

  u16 palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = u16(i * 0x1111);
  Bytes texels = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA};
  // 4 x 3 texels at 4 bits take 2 bytes a row and 6 in all, already in the image's nibble order,
  // so they are expected back byte for byte.
  Put("p.raw", WriteIrp4(4, 3, palette, texels));
  CKvImage irp4;
  Load(irp4, "p.raw");
  EXPECT_EQ(irp4.mFormat, PALETTE4_RGB_565);
  EXPECT_EQ(irp4.mPitch, 2);
  EXPECT_EQ(0, std::memcmp(irp4.mPalette, palette, 32));
  EXPECT_EQ(0, std::memcmp(irp4.mTexels, texels.data(), 6));

  Put("r.raw", WriteIraw(2, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
  CKvImage noFormat;
  Load(noFormat, "r.raw");
  EXPECT_EQ(noFormat.mTexels, nullptr);  // the raw image names no format
  CKvImage withFormat;
  // This file gives only a size and bytes, so the format has to be set before loading. With
  // RGB_565, 2 x 2 texels take exactly the 8 bytes given.
  withFormat.SetFormat(RGB_565);
  Load(withFormat, "r.raw");
  EXPECT_EQ(withFormat.mWidth, 2);
  EXPECT_EQ(withFormat.mTexels[7], 8);
}

TEST_F(ImageReaderTest, SizesThatDoNotFitTheRecordAreRefused) {
  // TGA 24 bits, 30000 wide: the pitch would pass 16 bits.
  Bytes tga = WriteTga(MakeGradient(1, 1, false), 24, false, true);
  // Bytes 12 and 13 are the TGA width, low byte first. 30000 * 3 = 90000, which is more than the
  // 65535 a 16-bit pitch can hold.
  tga[12] = u8(30000 & 255);
  tga[13] = u8(30000 >> 8);
  Put("w.tga", tga);
  // PVR and raw images wider than 16 bits.
  Put("w.pvr", WritePvr(70000, 4, 19, 0, 16, 0, Bytes(64, 0)));
  // 65536 is the first width past 16 bits; cut down to the field's size it would become 0.
  Put("w.raw", WriteIrp4(1u << 16, 1, std::array<u16, 16>{}.data(), Bytes(4, 0)));
  Bytes bmp = WriteBmp(MakeGradient(2, 2, false), 32, false);
  bmp[18] = 0;
  bmp[19] = 0x40;  // 16384 x 4 bytes = pitch 65536
  Put("w.bmp", bmp);
  for (const char* name : {"w.tga", "w.pvr", "w.raw", "w.bmp"}) {
    CKvImage image;
    Load(image, name);
    EXPECT_EQ(image.mTexels, nullptr) << name;
    // The width is checked as well, so a refusal must come before any part of the size is stored
    // in the image.
    EXPECT_EQ(image.mWidth, 0) << name;
  }
}

// Headers that claim far more than the data behind them could hold are
// refused before any buffer of that size is asked for; sizes the data can
// back, however well packed, still read.
TEST_F(ImageReaderTest, ClaimsTheDataCannotBackAreRefused) {
  REQUIRE_INFLATE();
  const Picture small = MakeGradient(9, 7, false);
  // The file is taken by value, so each call returns a changed copy and the same good file can
  // serve several cases. BMP, TGA and GIF store sizes low byte first; PNG and JPEG need `setBe`.
  auto setLe = [](Bytes file, size_t at, u32 value, u32 bytes) {
    for (u32 k = 0; k < bytes; ++k) file[at + k] = u8(value >> (8 * k));
    return file;
  };
  auto setBe = [](Bytes file, size_t at, u32 value, u32 bytes) {
    for (u32 k = 0; k < bytes; ++k) file[at + k] = u8(value >> (8 * (bytes - 1 - k)));
    return file;
  };
  auto bothLe = [&](Bytes file, size_t widthAt, size_t heightAt, u32 width, u32 height, u32 bytes) {
    return setLe(setLe(std::move(file), widthAt, width, bytes), heightAt, height, bytes);
  };
  Bytes jpeg = WriteJpeg(small, 80, false);
  size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  // Without a frame header in reach, the `setBe` calls on `sof + 5` and `sof + 7` would write past
  // the end of the file.
  ASSERT_LT(sof + 9, jpeg.size());
  Bytes rle = WriteBmpIndexed({}, 17, 9, 8, MakePalette(16), 1, {3, 5, 0, 0, 0, 1});
  u16 palette[16] = {};
  struct Case {
    const char* name;
    Bytes file;
  };
  // Only the size fields are raised; the data stays that of a tiny picture. The widths mostly keep
  // the pitch within 16 bits, as with `tgarle.tga` at 16000 * 4 = 64000, so the total size is what
  // has to be refused.
  const Case refused[] = {
      // Stored texels: the claim must fit in the bytes behind the header.
      {"bmp24.bmp", bothLe(WriteBmp(small, 24, false), 18, 22, 4000, 4000, 4)},
      {"tga24.tga", bothLe(WriteTga(small, 24, false, true), 12, 14, 4000, 4000, 2)},
      {"direct.pvr", WritePvr(4000, 4000, 26, 0, 32, 0, Bytes(256, 7))},
      {"irp4.raw", WriteIrp4(4000, 4000, palette, Bytes(64, 0x12))},
      // Packed texels: no more than the format's best ratio allows.
      {"tgarle.tga", bothLe(WriteTga(small, 32, true, false), 12, 14, 16000, 4000, 2)},
      {"big.gif", bothLe(WriteGif(MakeIndices(9, 7, 16), 9, 7, MakePalette(16), false, true), 6, 8, 60000, 60000, 2)},
      {"big.png", setBe(setBe(WritePngGrey(small), 16, 30000, 4), 20, 30000, 4)},
      // No ratio bounds these: a fixed texel count does.
      {"rle.bmp", bothLe(rle, 18, 22, 10000, 10000, 4)},
      {"big.jpg", setBe(setBe(jpeg, sof + 5, 9000, 2), sof + 7, 9000, 2)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.file);
    CKvImage image;
    Load(image, c.name);
    EXPECT_EQ(image.mTexels, nullptr);
    EXPECT_EQ(image.mWidth, 0);
  }

  // A black 2048 x 2048 PNG packs close to deflate's best ratio and still reads.
  Put("black.png", WritePngRaw(2048, 2048, 8, 0, Bytes(2048 * 2049, 0)));
  // A run-length bitmap of 3000 x 3000 texels in a few bytes: inside the fixed bound.
  Put("skips.bmp", bothLe(rle, 18, 22, 3000, 3000, 4));
  for (const char* name : {"black.png", "skips.bmp"}) {
    SCOPED_TRACE(name);
    CKvImage image;
    Load(image, name);
    ASSERT_NE(image.mTexels, nullptr);
    EXPECT_GE(image.mWidth, 2048);
    EXPECT_EQ(image.mTexels[0], 0);  // the top row: black, or skipped by the runs
  }
}

TEST_F(ImageReaderTest, UnknownAndMissingFilesLeaveTheImage) {
  CKvImage image;
  EXPECT_EQ(Load(image, "absent.png"), 0);
  Put("junk.bin", Bytes{'J', 'U', 'N', 'K', 1, 2, 3});
  EXPECT_EQ(Load(image, "junk.bin"), 0);
  // One byte is too short even for the two-letter BMP signature that it begins.
  Put("tiny", Bytes{'B'});
  EXPECT_EQ(Load(image, "tiny"), 0);
  Put("bm", Bytes(54, 0));  // "BM" and nothing behind the headers
  Bytes bm(54, 0);
  bm[0] = 'B';
  bm[1] = 'M';
  // The fields set are 24 bits a texel at 28, width at 18, height at 22 and the start of the
  // texels at 54, which is exactly the end of the file.
  bm[28] = 24;
  bm[18] = 2;
  bm[22] = 2;
  bm[10] = 54;
  Put("bm", bm);
  EXPECT_EQ(Load(image, "bm"), 0);
  // Unlike the files before it, this one does change the image: it claims just 2 x 2 texels, and
  // the format and size are taken from the headers although no texel bytes follow.
  EXPECT_EQ(image.mFormat, RGB_888);
  EXPECT_EQ(image.mWidth, 2);
}

}  // namespace
