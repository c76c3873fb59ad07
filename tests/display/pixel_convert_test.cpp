// Packing, unpacking, rotation and scaling of the runtime's software images.
#include <gtest/gtest.h>

#include <vector>

#include "display/surface/pixel_convert.h"

namespace {

// Checks the pixel code from single values up to whole images: packing and unpacking by type
// number, then conversion with rotation and scaling, then rectangles and padding. Source images
// are filled so that each pixel's red value encodes its index, and destinations start out filled
// with 0xAB. Reading a destination back therefore shows which source pixel each cell took and
// which bytes were never written.
struct PackCase {
  u32 type;
  u8 r, g, b;
  u32 packed;
};

TEST(PixelConvert, PackAndUnpackEveryLayout) {
  // Narrow layouts keep the top bits of each colour. For 0x421, F0, 80 and 10 become F, 8 and 1,
  // giving 0x0F81; for 0x444, 255 becomes 63 at bit 12 and 4 becomes 1, giving 0x03F001 below a
  // top byte of FF.
  const PackCase cases[] = {
      {0x422, 255, 255, 255, 0xFFFF},     {0x822, 255, 0, 0, 0x001F},        {0x423, 0, 0, 0, 0x8000},
      {0x445, 1, 2, 3, 0xFF010203},       {0x22, 255, 255, 255, 0},          {0x421, 0xF0, 0x80, 0x10, 0x0F81},
      {0x444, 255, 0, 4, 0xFF03F001},     {0x435, 1, 2, 3, 0xFF010203},      {0x426, 255, 255, 255, 0xFFFE},
      {0x427, 1, 2, 3, 0x010203FF},       {0x845, 1, 2, 3, 0xFF030201},      {0x428, 1, 2, 3, 0},
  };
  for (const PackCase& c : cases) {
    EXPECT_EQ(PixelPack(c.type, c.r, c.g, c.b), c.packed) << std::hex << c.type;
  }
  u8 r = 1, g = 1, b = 1;
  PixelUnpack(0x422, 0xFFFF, &r, &g, &b);
  // Dropped low bits come back as zero, not as full white: 31 * 8 = 248 and 63 * 4 = 252.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{248, 252, 248}));
  PixelUnpack(0x423, 0x8000, &r, &g, &b);  // the fixed bit is no colour
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
  r = g = b = 7;
  PixelUnpack(0x22, 0xFFFF, &r, &g, &b);  // no order flag: nothing written
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(PixelTypeBytesPerPixel(0x455), 0);
  // Three bytes are stored per pixel although PixelPack returns a top byte of FF for this type;
  // Set writes only the lower three.
  EXPECT_EQ(PixelTypeBytesPerPixel(0x435), 3);
  EXPECT_EQ(PixelTypeBitsPerPixel(0x445), 32);
}

// A small image of u32 cells written in the given type.
struct Image {
  std::vector<u8> bytes;
  // Its pixels pointer aims into bytes, so bytes must not be resized later. Moving an Image keeps
  // the buffer and the pointer valid; a copy would still point at the first image's pixels.
  vktSurfaceImage desc;
  Image(s32 w, s32 h, u32 type, s32 extraPitch = 0) {
    s32 bpp = PixelTypeBytesPerPixel(type);
    desc = {w, h, w * bpp + extraPitch, type, nullptr};
    // The filler marks bytes that nobody wrote. A height of zero or less still gets one row.
    bytes.assign(size_t(desc.pitch) * size_t(h > 0 ? h : 1), 0xAB);
    desc.pixels = bytes.data();
  }
  u32 At(s32 x, s32 y) const {
    s32 bpp = PixelTypeBytesPerPixel(desc.pixelType);
    u32 v = 0;
    // The lowest byte comes first in memory, matching Set.
    for (s32 i = 0; i < bpp; ++i) v |= u32(bytes[size_t(y * desc.pitch + x * bpp + i)]) << (8 * i);
    return v;
  }
  void Set(s32 x, s32 y, u32 v) {
    s32 bpp = PixelTypeBytesPerPixel(desc.pixelType);
    for (s32 i = 0; i < bpp; ++i) bytes[size_t(y * desc.pitch + x * bpp + i)] = u8(v >> (8 * i));
  }
};

// Source pixels are numbered so each destination cell shows which one it took.
Image Numbered(s32 w, s32 h, u32 type) {
  // Red is 8 * (index + 1), a multiple of 8 that survives five-bit layouts exactly. Indexes must
  // stay at 30 or below, since 8 * 32 no longer fits a byte.
  Image image(w, h, type);
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) image.Set(x, y, PixelPack(type, u8(8 * (y * w + x + 1)), 0, 0));
  return image;
}
s32 Number(const Image& image, s32 x, s32 y) {
  u8 r = 0, g = 0, b = 0;
  PixelUnpack(image.desc.pixelType, image.At(x, y), &r, &g, &b);
  // Undoes the numbering in Numbered; a black pixel gives -1 and so cannot pass for source pixel
  // 0.
  return r / 8 - 1;
}

struct ConvertCase {
  const char* name;
  u32 from, to;
  s32 sw, sh, dw, dh, rotation;
  std::vector<s32> expected;  // source pixel index of each destination pixel, row by row
};

TEST(PixelConvert, RotationAndScalingTakeTheRightSourcePixels) {
  // For 2 to 3 pixels the step is 2 * 65536 / 3 rounded up, 43691: positions 0, 43691 and 87382
  // fall in source pixels 0, 0 and 1. In the unswapped quarter turn, the turned rows 3 0, 4 1 and
  // 5 2 are stretched to three columns and cut to two rows, so 5 and 2 vanish.
  const ConvertCase cases[] = {
      {"2x2 to 4x4 replicates blocks", 0x422, 0x445, 2, 2, 4, 4, 0,
       {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3}},
      {"2x2 to 3x3 steps 43691", 0x422, 0x445, 2, 2, 3, 3, 0, {0, 0, 1, 0, 0, 1, 2, 2, 3}},
      {"generic 2x2 to 3x3", 0x422, 0x435, 2, 2, 3, 3, 0, {0, 0, 1, 0, 0, 1, 2, 2, 3}},
      {"quarter turn clockwise", 0x422, 0x445, 3, 2, 2, 3, 1, {3, 0, 4, 1, 5, 2}},
      {"quarter turn, sizes not swapped (generic)", 0x422, 0x445, 3, 2, 3, 2, 1, {3, 3, 0, 4, 4, 1}},
      {"half turn", 0x422, 0x435, 3, 2, 3, 2, 2, {5, 4, 3, 2, 1, 0}},
      {"quarter turn counter-clockwise", 0x445, 0x422, 3, 2, 2, 3, 3, {2, 5, 1, 4, 0, 3}},
      {"same 565 rotated copy", 0x422, 0x422, 3, 2, 2, 3, 1, {3, 0, 4, 1, 5, 2}},
      {"shrink 4x1 to 2x1", 0x445, 0x445, 4, 1, 2, 1, 0, {0, 2}},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image source = Numbered(c.sw, c.sh, c.from);
    Image dest(c.dw, c.dh, c.to);
    EXPECT_EQ(ImageConvert(source.desc, dest.desc, c.rotation), 0);
    std::vector<s32> got;
    for (s32 y = 0; y < c.dh; ++y)
      for (s32 x = 0; x < c.dw; ++x) got.push_back(Number(dest, x, y));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(PixelConvert, EdgeCasesLeaveOtherBytesAlone) {
  Image source = Numbered(2, 2, 0x422);
  Image empty(0, 3, 0x445);
  ImageConvert(source.desc, empty.desc, 0);
  EXPECT_EQ(empty.bytes, std::vector<u8>(empty.bytes.size(), 0xAB));  // width 0 writes nothing

  // Each row takes 2 * 2 + 3 = 7 bytes, so bytes 4 to 6 are padding and must keep the filler.
  Image padded(2, 2, 0x422, 3);
  source.desc.pitch = 4;
  ImageConvert(source.desc, padded.desc, 0);
  for (s32 y = 0; y < 2; ++y) {
    EXPECT_EQ(Number(padded, 0, y), 2 * y);
    EXPECT_EQ(Number(padded, 1, y), 2 * y + 1);
    for (s32 i = 4; i < 7; ++i) EXPECT_EQ(padded.bytes[size_t(y * 7 + i)], 0xAB);
  }

  // A rectangle converts only its own pixels, also scaled and clipped to the source.
  Image big = Numbered(4, 4, 0x422);
  Image target(8, 8, 0x445);
  // The rectangle is given in source pixels. Pixel (1,1) of the 4x4 source has index 5, and at
  // double size it covers columns and rows 2 and 3 of the target.
  ImageConvertRect(big.desc, target.desc, 0, 1, 1, 1, 1);
  for (s32 y = 0; y < 8; ++y)
    for (s32 x = 0; x < 8; ++x)
      if (x >= 2 && x < 4 && y >= 2 && y < 4)
        EXPECT_EQ(Number(target, x, y), 5);
      else
        EXPECT_EQ(target.At(x, y), 0xABABABABu) << x << "," << y;
  Image clipped(4, 4, 0x422);
  // The size runs far past the source, so only pixel (3,3), index 15, is left to convert.
  ImageConvertRect(big.desc, clipped.desc, 0, 3, 3, 100, 100);
  EXPECT_EQ(Number(clipped, 3, 3), 15);
  EXPECT_EQ(clipped.At(2, 3), 0xABABu);

  s32 x = 1, y = 0, w = 2, h = 1;
  // A clockwise turn of a 4x3 image puts the left edge at 3 - 0 - 1 = 2 and the top at the old x,
  // 1, and swaps width and height.
  ImageRectRotate(1, 4, 3, &x, &y, &w, &h);
  EXPECT_EQ((std::vector<s32>{x, y, w, h}), (std::vector<s32>{2, 1, 1, 2}));
}

}  // namespace
