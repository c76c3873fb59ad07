// JPEG compression into memory through libjpeg-turbo. The output grows as the
// compressor needs it, so no guess at its size can be too small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vkt::platform {

// Pixels of 4 bytes (R, G, B, unused), rows `stride` bytes apart; baseline,
// all tables written. False (and *out emptied) on a compressor error.
bool JpegEncodeRgbx(const uint8_t* pixels, int width, int height, int stride, int quality,
                    std::vector<uint8_t>* out);

}  // namespace vkt::platform
