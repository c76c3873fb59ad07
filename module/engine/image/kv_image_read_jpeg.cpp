// JPEG through libjpeg, decoding from memory. A decoding error jumps back
// here and leaves the image as it was: bad data never ends the program.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "kv_image_memory.h"
#include "kv_image_readers.h"

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// Warnings and traces are of no use to a player; they go nowhere.
void JpegMessage(j_common_ptr, int) {}
void JpegOutput(j_common_ptr) {}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceStart(j_decompress_ptr) {}
void SourceEnd(j_decompress_ptr) {}

// After the one offer of the whole data, every request gets an end marker.
boolean SourceFill(j_decompress_ptr info) {
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SourceSkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  if (size_t(count) > source->bytes_in_buffer) {
    // Never past the end of the data.
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    return;
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= size_t(count);
}

struct JpegDecode {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_source_mgr source;
  u8* buffer = nullptr;
  bool ownsBuffer = false;
};

}  // namespace

void KvImageReadJpeg(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  // The decoder state is large; module code keeps its stack small.
  JpegDecode* decode = static_cast<JpegDecode*>(KvImageCalloc(1, sizeof(JpegDecode)));
  if (decode == nullptr) return;
  jpeg_decompress_struct& info = decode->info;
  info.err = jpeg_std_error(&decode->errors.manager);
  decode->errors.manager.error_exit = JpegFail;
  decode->errors.manager.emit_message = JpegMessage;
  decode->errors.manager.output_message = JpegOutput;

  if (setjmp(decode->errors.escape) != 0) {
    jpeg_destroy_decompress(&info);
    if (decode->ownsBuffer) KvImageFree(decode->buffer);
    KvImageFree(decode);
    return;
  }
  jpeg_create_decompress(&info);
  decode->source.next_input_byte = data;
  decode->source.bytes_in_buffer = size;
  decode->source.init_source = SourceStart;
  decode->source.fill_input_buffer = SourceFill;
  decode->source.skip_input_data = SourceSkip;
  decode->source.resync_to_restart = jpeg_resync_to_restart;
  decode->source.term_source = SourceEnd;
  info.src = &decode->source;

  jpeg_read_header(&info, TRUE);
  // Sizes the record cannot hold are refused before the decoder sets up its buffers.
  if (!CKvImage::DimensionsFit(BGR_888, info.image_width, info.image_height) ||
      u64(info.image_width) * info.image_height > kKvImageMaxUnboundTexels) {
    jpeg_destroy_decompress(&info);
    KvImageFree(decode);
    return;
  }
  info.out_color_space = JCS_RGB;
  if (!jpeg_start_decompress(&info)) {
    jpeg_destroy_decompress(&info);
    KvImageFree(decode);
    return;
  }
  const u64 width = info.output_width, height = info.output_height, components = info.output_components;
  const u64 rowBytes = width * components;
  if (components != 3 || !CKvImage::DimensionsFit(BGR_888, width, height) || rowBytes > 0xFFFF) {
    jpeg_destroy_decompress(&info);
    KvImageFree(decode);
    return;
  }
  if (options.texels != nullptr && options.texelsSize != 0) {
    decode->buffer = static_cast<u8*>(options.texels);
  } else {
    decode->buffer = static_cast<u8*>(KvImageMalloc(rowBytes * height + 1));
    decode->ownsBuffer = true;
    if (decode->buffer == nullptr) {
      jpeg_destroy_decompress(&info);
      KvImageFree(decode);
      return;
    }
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = decode->buffer + u64(info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  u8* buffer = decode->buffer;
  KvImageFree(decode);

  image.Release();
  image.SetFormat(BGR_888);
  image.SetPitch(u16(rowBytes));
  image.SetWidth(u16(width));
  image.SetHeight(u16(height));
  image.AttachOwnedTexels(buffer, nullptr);
}
