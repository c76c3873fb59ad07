// A small PNG reader for the tests: 8-bit RGBA, filter 0 rows, as our writer
// makes them. Checks every chunk's CRC so that a broken file fails loudly.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vkt::test {

// Turns PNG bytes into tightly packed RGBA rows. PngReadFile loads a file and passes it to
// PngDecode, which walks the chunks, gathers the compressed data, inflates it once and strips the
// filter byte from each row. Errors come back as text, and the image may be partly filled then, so
// callers check the text before using Pixel, which does no bounds check.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

inline uint32_t ReadU32(const uint8_t* p) {
  // PNG numbers are big-endian. The casts come before the shifts because a byte of 0x80 or more
  // shifted by 24 would overflow int.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Empty error on success.
inline std::string PngDecode(const std::vector<uint8_t>& file, PngImage* image) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return "no PNG signature";
  std::vector<uint8_t> packed;
  bool ended = false;
  for (size_t at = 8; at < file.size() && !ended;) {
    // A chunk has 12 bytes around its data: length, type and CRC, 4 each.
    if (file.size() - at < 12) return "truncated chunk";
    uint32_t length = ReadU32(&file[at]);
    // Subtracting can't wrap after the check above, while adding a huge length to the position
    // might.
    if (file.size() - at - 12 < length) return "chunk past the end";
    const uint8_t* type = &file[at + 4];
    const uint8_t* data = type + 4;
    // The CRC covers type and data but not the length field.
    if (crc32(0, type, length + 4) != ReadU32(data + length)) return "bad CRC";
    std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13) return "bad IHDR";
      image->width = int(ReadU32(data));
      image->height = int(ReadU32(data + 4));
      if (data[8] != 8 || data[9] != 6 || data[12] != 0) return "not 8-bit RGBA without interlace";
    } else if (name == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so the pieces are joined before
      // inflating.
      packed.insert(packed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended) return "no IEND";
  size_t rowBytes = size_t(image->width) * 4;
  // Each row has one filter byte in front: 64 x 32 pixels give (256 + 1) * 32 = 8224 bytes.
  std::vector<uint8_t> raw((rowBytes + 1) * size_t(image->height));
  uLongf rawSize = uLongf(raw.size());
  // rawSize goes in as the room available and comes out as the bytes written, so a stream that is
  // too short fails as well.
  if (uncompress(raw.data(), &rawSize, packed.data(), uLong(packed.size())) != Z_OK || rawSize != raw.size())
    return "bad image data";
  image->rgba.resize(rowBytes * size_t(image->height));
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* row = raw.data() + (rowBytes + 1) * size_t(y);
    if (row[0] != 0) return "unexpected row filter";
    std::memcpy(image->rgba.data() + rowBytes * size_t(y), row + 1, rowBytes);
  }
  return "";
}

inline std::string PngReadFile(const std::string& path, PngImage* image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "can't open " + path;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return PngDecode(file, image);
}

}  // namespace vkt::test
