// A small PNG writer on zlib: 8-bit RGBA, no interlacing, filter 0 on every row.
// Enough for screenshots and test output; not a general image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vkt::platform {

// Encodes width x height RGBA pixels (rows packed); false for a bad size.
bool PngEncodeRgba(int width, int height, const uint8_t* rgba, std::vector<uint8_t>* png);
// Writes the encoding to a file (created or truncated, mode 0644).
bool PngWriteRgba(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error);

}  // namespace vkt::platform
