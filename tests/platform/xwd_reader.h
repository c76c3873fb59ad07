// Reads the window dumps of `xwd` (format version 7, ZPixmap, 24 or 32 bits per
// pixel with 8-bit channel masks): enough to check what a window shows.
#pragma once

#include <cstdint>
#include <string>

namespace vkt::test {

struct XwdImage {
  int width = 0;
  int height = 0;
  std::string bytes;  // the whole dump
  size_t pixelsAt = 0;
  uint32_t bytesPerLine = 0, bitsPerPixel = 0, byteOrder = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;

  // 8-bit red, green and blue of a pixel.
  void Rgb(int x, int y, uint8_t out[3]) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + pixelsAt + size_t(y) * bytesPerLine +
                       size_t(x) * (bitsPerPixel / 8);
    uint32_t value = 0;
    int n = int(bitsPerPixel / 8);
    for (int i = 0; i < n; ++i) value |= uint32_t(p[byteOrder == 0 ? i : n - 1 - i]) << (8 * i);
    const uint32_t masks[3] = {redMask, greenMask, blueMask};
    for (int c = 0; c < 3; ++c) {
      int shift = 0;
      while (shift < 32 && !((masks[c] >> shift) & 1)) ++shift;
      out[c] = uint8_t((value & masks[c]) >> shift);
    }
  }
};

// Empty on success.
inline std::string XwdDecode(const std::string& dump, XwdImage* image) {
  auto field = [&dump](size_t index) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(dump.data()) + index * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  if (dump.size() < 100) return "short dump";
  uint32_t headerSize = field(0);
  if (field(1) != 7 || field(2) != 2) return "not a version 7 ZPixmap dump";
  image->width = int(field(4));
  image->height = int(field(5));
  image->byteOrder = field(7);
  image->bitsPerPixel = field(11);
  image->bytesPerLine = field(12);
  image->redMask = field(14);
  image->greenMask = field(15);
  image->blueMask = field(16);
  uint32_t colours = field(19);
  if (image->bitsPerPixel != 24 && image->bitsPerPixel != 32) return "unexpected pixel size";
  image->pixelsAt = size_t(headerSize) + size_t(colours) * 12;
  if (dump.size() < image->pixelsAt + size_t(image->bytesPerLine) * size_t(image->height)) return "short pixels";
  image->bytes = dump;
  return "";
}

}  // namespace vkt::test
