// Memory input and the local-only options for the FFmpeg decoders.
#include "platform/ffmpeg_io.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vkt::platform {

namespace {
constexpr int kIoBufferBytes = 4096;
}

// Read callback for FFmpeg, serving the block from the reader's position. With requests of 4096, a
// 10000-byte block gives 4096, 4096 and 1808 bytes, then end of file.
int FfmpegMemoryRead(void* opaque, uint8_t* buffer, int size) {
  auto* m = static_cast<FfmpegMemoryReader*>(opaque);
  int64_t left = m->size - m->position;
  // The end must be reported as AVERROR_EOF; FFmpeg does not accept 0 as end of file from a read
  // callback.
  if (left <= 0) return AVERROR_EOF;
  int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buffer, m->data + m->position, static_cast<size_t>(n));
  m->position += n;
  return n;
}

int64_t FfmpegMemorySeek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<FfmpegMemoryReader*>(opaque);
  // FFmpeg may add this flag to whence, so it is removed before the comparisons.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return m->size;
  int64_t base = whence == SEEK_CUR ? m->position : (whence == SEEK_END ? m->size : 0);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  int64_t target = base + offset;
  // Seeking exactly to the end is allowed, and the next read reports end of file. A refused seek
  // leaves the position alone.
  if (target < 0 || target > m->size) return -1;
  m->position = target;
  return target;
}

AVFormatContext* FfmpegMemoryFormatMake(FfmpegMemoryReader* reader, AVIOContext** io) {
  *io = nullptr;
  // Allocated with FFmpeg's allocator because FFmpeg may free or replace the buffer while it
  // works.
  auto* buffer = static_cast<uint8_t*>(Ff().av_malloc(kIoBufferBytes));
  if (!buffer) return nullptr;
  *io = Ff().avio_alloc_context(buffer, kIoBufferBytes, 0, reader, FfmpegMemoryRead, nullptr, FfmpegMemorySeek);
  if (!*io) {
    Ff().av_free(buffer);
    return nullptr;
  }
  AVFormatContext* format = Ff().avformat_alloc_context();
  if (!format) {
    FfmpegMemoryIoFree(io);
    return nullptr;
  }
  format->pb = *io;
  // Makes closing the format leave pb alone, so the caller still has to release io with
  // FfmpegMemoryIoFree, after closing the format.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  return format;
}

void FfmpegMemoryIoFree(AVIOContext** io) {
  if (!*io) return;
  // Freed through the context, since its buffer may no longer be the one first allocated;
  // avio_context_free does not release it.
  Ff().av_freep(&(*io)->buffer);
  Ff().avio_context_free(io);
}

AVDictionary* FfmpegLocalOnlyOptions() {
  AVDictionary* options = nullptr;
  Ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
  return options;
}

bool FfmpegOpenHostFile(const char* hostPath, AVFormatContext** format) {
  AVDictionary* options = FfmpegLocalOnlyOptions();
  // The "file:" prefix keeps a host path that happens to contain a colon a plain file.
  std::string url = std::string("file:") + hostPath;
  int r = Ff().avformat_open_input(format, url.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and failure alike.
  Ff().av_dict_free(&options);
  return r >= 0;
}

bool FfmpegOpenMemory(FfmpegMemoryReader* reader, AVIOContext** io, AVFormatContext** format) {
  *format = FfmpegMemoryFormatMake(reader, io);
  if (!*format) return false;
  AVDictionary* options = FfmpegLocalOnlyOptions();
  // On failure FFmpeg frees the format and nulls the pointer, but io remains for the caller to
  // free.
  int r = Ff().avformat_open_input(format, nullptr, nullptr, &options);
  Ff().av_dict_free(&options);
  return r >= 0;
}

}  // namespace vkt::platform
