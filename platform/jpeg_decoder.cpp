// JPEG decoding with an error manager that returns to the caller.
#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vkt::platform {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  longjmp(manager->escape, 1);
}
void OutputMessage(j_common_ptr) {}  // warnings stay quiet

// Reads the header, and the pixels when rgb is given. No object with a
// destructor lives between setjmp and the calls that may jump back.
bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* width, int* height, char* error) {
  jpeg_decompress_struct info;
  ErrorManager manager;
  info.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = &ErrorExit;
  manager.base.output_message = &OutputMessage;
  manager.message[0] = '\0';
  if (setjmp(manager.escape)) {
    jpeg_destroy_decompress(&info);
    std::snprintf(error, JMSG_LENGTH_MAX, "%s", manager.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *width = int(info.image_width);
  *height = int(info.image_height);
  if (rgb) {
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    size_t row = size_t(info.output_width) * 3;
    rgb->resize(row * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW line = rgb->data() + row * info.output_scanline;
      jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool JpegGetSize(const uint8_t* data, size_t size, int* width, int* height) {
  char error[JMSG_LENGTH_MAX];
  if (!data || size == 0) return false;
  return Decode(data, size, nullptr, width, height, error);
}

bool JpegDecodeRgb(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* width, int* height,
                   std::string* error) {
  char text[JMSG_LENGTH_MAX] = "empty file";
  if (data && size > 0 && Decode(data, size, rgb, width, height, text)) return true;
  if (error) *error = text;
  return false;
}

}  // namespace vkt::platform
