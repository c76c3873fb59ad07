// JPEG still images through libjpeg-turbo. A damaged file gives false and an
// error text; the library's error handler never ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vkt::platform {

bool JpegGetSize(const uint8_t* data, size_t size, int* width, int* height);
// Decodes to packed 8-bit RGB rows (3 * width bytes each).
bool JpegDecodeRgb(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* width, int* height,
                   std::string* error);

}  // namespace vkt::platform
