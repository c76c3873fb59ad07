// Video decoding for the runtime's video playback: one video stream opened
// from a host file or from a block of memory, decoded frame by frame and
// scaled into a rectangle of 16-bit 5-6-5 or 32-bit x8r8g8b8 pixels. Only the
// local file and the given memory are ever read; no network protocol is reachable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

struct VideoSource;

enum class VideoPixels { Rgb565, Xrgb8888 };
enum class VideoRead { Frame, End, Failed };

// Null when the input does not open or holds no decodable video stream.
VideoSource* VideoOpenFile(const char* hostPath);
// Decodes from the caller's block, which must stay valid until VideoClose.
VideoSource* VideoOpenMemory(const void* data, size_t size);
void VideoClose(VideoSource* source);
void VideoSize(const VideoSource* source, int* width, int* height);
// Duration in milliseconds, 0 when the container does not say.
int64_t VideoDurationMs(const VideoSource* source);
// Decodes the next frame; its presentation time from the start in *ptsMs.
VideoRead VideoNextFrame(VideoSource* source, int64_t* ptsMs);
// Scales the frame last decoded into `width` x `height` pixels at `target`
// (rows `pitch` bytes apart); false without a frame or on a scaler failure.
bool VideoScaleInto(VideoSource* source, uint8_t* target, int pitch, VideoPixels pixels, int width, int height);
// Back to the first frame; false when the input cannot seek.
bool VideoRewind(VideoSource* source);

}  // namespace vkt::platform
