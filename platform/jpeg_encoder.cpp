// JPEG compression with an error manager that returns to the caller.
#include "platform/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace vkt::platform {
namespace {

// `base` has to stay the first member, because ErrorExit gets only the jpeg_error_mgr pointer and
// casts it back to the whole struct to reach `escape`.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

// libjpeg expects error_exit never to return, so control jumps back to the setjmp in Encode, which
// then reports false.
void ErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }
void OutputMessage(j_common_ptr) {}

// No object with a destructor lives between setjmp and the calls that may jump back.
bool Encode(const uint8_t* pixels, int width, int height, int stride, int quality, unsigned char** buffer,
            unsigned long* size) {
  jpeg_compress_struct info;
  ErrorManager manager;
  info.err = jpeg_std_error(&manager.base);
  // The overrides come after jpeg_std_error, which fills in the whole table and would overwrite
  // them.
  manager.base.error_exit = &ErrorExit;
  manager.base.output_message = &OutputMessage;
  if (setjmp(manager.escape)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which ends the loop. With a stride of 432, row
    // 3 starts at byte 1296; the product is taken in size_t so that a large image does not wrap at
    // 32 bits.
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(stride));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool JpegEncodeRgbx(const uint8_t* pixels, int width, int height, int stride, int quality,
                    std::vector<uint8_t>* out) {
  out->clear();
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4 || quality < 1 || quality > 100) return false;
  // A null buffer makes jpeg_mem_dest allocate the output with malloc, hence std::free after the
  // copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = Encode(pixels, width, height, stride, quality, &buffer, &size);
  if (ok) out->assign(buffer, buffer + size);
  std::free(buffer);
  return ok && !out->empty();
}

}  // namespace vkt::platform
