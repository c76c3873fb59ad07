// Compressed media decoding: one source opened from a host file or from a
// block of memory, probed for its duration and decoded into interleaved
// 16-bit frames at the rate and channel count the caller mixes at. Only local
// files and memory are ever opened; no network protocol is reachable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

struct MediaSource;

// Opens the decoder libraries on a thread of their own, so that the first
// source opened soon after does not wait for them (MediaOpen… waits when it
// comes first).
void MediaPreload();
// Null when the file does not open or holds no decodable audio stream.
MediaSource* MediaOpenFile(const char* hostPath, int rate, int channels);
// Decodes from the caller's block, which must stay valid until MediaClose.
MediaSource* MediaOpenMemory(const void* data, size_t size, int rate, int channels);
void MediaClose(MediaSource* source);
// Duration in milliseconds, 0 when the container does not say.
int64_t MediaDurationMs(MediaSource* source);
// Decodes up to `frames` frames; fewer (0) only at the end of the stream or
// when the data is broken beyond decoding.
int MediaRead(MediaSource* source, int16_t* out, int frames);
// Positions the next read at `ms` from the start; false when it could not.
bool MediaSeekMs(MediaSource* source, int64_t ms);

}  // namespace vkt::platform
