// PNG encoding: signature, IHDR, one IDAT of zlib-compressed filtered rows, IEND.
#include "platform/png_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

namespace vkt::platform {
namespace {

// PNG integers are big-endian: 258 is written as 0, 0, 1, 2.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// The length field counts the data alone, while the checksum covers type and data. That is why
// start is taken after the length has been written.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  PutU32(out, uint32_t(size));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  PutU32(out, uint32_t(crc));
}

}  // namespace

// On failure *png keeps its old content, since it is first written after compression has
// succeeded.
bool PngEncodeRgba(int width, int height, const uint8_t* rgba, std::vector<uint8_t>* png) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || rgba == nullptr || png == nullptr)
    return false;
  size_t rowBytes = size_t(width) * 4;
  // Each row gets one extra byte in front for its filter number: a 2 x 2 image has 8-byte rows and
  // takes 18 bytes here.
  std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = raw.data() + (rowBytes + 1) * size_t(y);
    row[0] = 0;  // filter: none
    std::memcpy(row + 1, rgba + rowBytes * size_t(y), rowBytes);
  }
  // Starts as the worst-case size for the buffer; compress2 then lowers it to the real size, which
  // is what goes into IDAT.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png->assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutU32(header, uint32_t(width));
  PutU32(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
  PutChunk(*png, "IHDR", header.data(), header.size());
  PutChunk(*png, "IDAT", packed.data(), packedSize);
  PutChunk(*png, "IEND", nullptr, 0);
  return true;
}

bool PngWriteRgba(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  std::vector<uint8_t> png;
  // Encoding comes before open(), so a bad image doesn't truncate an existing file.
  if (!PngEncodeRgba(width, height, rgba, &png)) {
    if (error) *error = "bad image for PNG";
    return false;
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "can't create " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write() may take only part of the data, so the loop continues from what was accepted and
  // repeats after a signal.
  while (done < png.size()) {
    ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = "can't write " + path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (close(fd) != 0) {
    if (error) *error = "can't write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vkt::platform
