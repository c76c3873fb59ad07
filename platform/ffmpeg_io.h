// Reading FFmpeg input from a block of memory through a custom I/O context,
// shared by the audio and the video decoders, and the option set that keeps
// a file input to the local "file" protocol. The libraries must be open
// (FfmpegLibraryOpen).
#pragma once

#include <cstdint>

#include "platform/ffmpeg_library.h"

namespace vkt::platform {

struct FfmpegMemoryReader {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
};

int FfmpegMemoryRead(void* opaque, uint8_t* buffer, int size);
int64_t FfmpegMemorySeek(void* opaque, int64_t offset, int whence);
// A format context reading `reader` (which must outlive it) through a new I/O
// context stored in *io; null on failure (nothing left allocated).
AVFormatContext* FfmpegMemoryFormatMake(FfmpegMemoryReader* reader, AVIOContext** io);
void FfmpegMemoryIoFree(AVIOContext** io);
// Options for avformat_open_input: the local "file" protocol only.
AVDictionary* FfmpegLocalOnlyOptions();
// Opens the host file at hostPath as an input, local "file" protocol only.
bool FfmpegOpenHostFile(const char* hostPath, AVFormatContext** format);
// Opens an input over `reader` (which must outlive it) through a new I/O
// context stored in *io. On failure *format is null; *io may still need freeing.
bool FfmpegOpenMemory(FfmpegMemoryReader* reader, AVIOContext** io, AVFormatContext** format);

}  // namespace vkt::platform
