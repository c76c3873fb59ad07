// videobench [seconds]: decodes a generated 640 x 480 H.264 clip and scales
// every frame into a 1024 x 768 5-6-5 surface, once through the runtime's
// video path (its frame writer and the copy into the surface) and once
// through a bare libavformat + libavcodec + libswscale loop, alternating
// runs in one process, and prints both frame rates and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/surface/pixel_convert.h"
#include "services/video/video_device.h"
#include "video_media_writers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
#include "tool_args.h"
}

namespace {

// Both loops fill a surface of this size at two bytes a pixel, so a row takes 1024 * 2 = 2048
// bytes.
constexpr int kSurfaceWidth = 1024, kSurfaceHeight = 768;
using Clock = std::chrono::steady_clock;

// The read position that Read and Seek share through the opaque pointer. It borrows the clip's
// bytes, so the clip must outlive it.
struct Memory {
  const uint8_t* data;
  int64_t size, at;
};
int Read(void* opaque, uint8_t* out, int n) {
  auto* m = static_cast<Memory*>(opaque);
  int64_t left = m->size - m->at;
  // The end has to be reported as an error code, not as 0 bytes. A 5000-byte clip read 4096 at a
  // time gives 4096, then 904, then AVERROR_EOF.
  if (left <= 0) return AVERROR_EOF;
  int take = static_cast<int>(std::min<int64_t>(left, n));
  std::copy(m->data + m->at, m->data + m->at + take, out);
  m->at += take;
  return take;
}
int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(opaque);
  // This asks for the total size only, so the position must stay where it is.
  if (whence == AVSEEK_SIZE) return m->size;
  int64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
  m->at = base + offset;
  return m->at;
}

// The baseline: the libraries alone, scaling straight into the surface.
int BareLoop(const std::vector<uint8_t>& clip, std::vector<uint16_t>* surface) {
  Memory m{clip.data(), static_cast<int64_t>(clip.size()), 0};
  // The buffer comes from av_malloc because libavformat may free it and put another in its place.
  AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(4096)), 4096, 0, &m, Read, nullptr, Seek);
  AVFormatContext* format = avformat_alloc_context();
  format->pb = io;
  avformat_open_input(&format, nullptr, nullptr, nullptr);
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
  // One thread keeps the codec from spreading its decoding over several cores.
  codec->thread_count = 1;
  avcodec_open2(codec, decoder, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  int frames = 0;
  // A packet may yield no frame or several, so this receives until the decoder wants more input or
  // has ended.
  auto drain = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      // The scaler is built at the first frame and reused while size and format stay the same.
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    kSurfaceWidth, kSurfaceHeight, AV_PIX_FMT_RGB565, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
      uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(surface->data()), nullptr, nullptr, nullptr};
      int pitches[4] = {kSurfaceWidth * 2, 0, 0, 0};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
      ++frames;
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    drain();
  }
  // A null packet tells the decoder that the input is over, and the drain after it collects the
  // frames still held back, which would otherwise go uncounted.
  avcodec_send_packet(codec, nullptr);
  drain();
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  // Closing the input leaves a caller's own I/O context alone, so it is freed here, after its last
  // use. The buffer is taken from the context, as it may no longer be the first one.
  av_freep(&io->buffer);
  avio_context_free(&io);
  return frames;
}

// The runtime's path: the video device's frame writer and its copy into the surface.
int VideoPath(const std::vector<uint8_t>& clip, std::vector<uint16_t>* surface) {
  VideoFrameWriter writer;
  // A failed start counts as 0 frames, which main sees as a mismatch if the bare loop decoded any.
  if (!writer.OpenMemory(clip.data(), clip.size()) || !writer.TargetSet(kSurfaceWidth, kSurfaceHeight, kPixel565))
    return 0;
  int frames = 0;
  s64 pts = 0;
  while (writer.Decode(&pts) == 1) {
    if (!writer.Scale()) break;
    writer.CopyInto(surface->data(), kSurfaceWidth, kSurfaceHeight, kSurfaceWidth * 2, 0, 0);
    ++frames;
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: videobench [seconds 1-600]   (default 10)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  // The upper limit of 600 keeps the cast and the later product, at most 600000 milliseconds,
  // within an int.
  const int seconds = argc > 1 ? static_cast<int>(tool_args::Number(argv[1], 1, 600, usage)) : 10;
  ClipSpec wanted;
  wanted.width = 640;
  wanted.height = 480;
  wanted.milliseconds = seconds * 1000;
  wanted.audio = false;
  std::string error;
  std::vector<uint8_t> clip = MakeClip(wanted, &error);
  if (clip.empty()) {
    std::fprintf(stderr, "videobench: cannot make the clip: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint16_t> surface(static_cast<size_t>(kSurfaceWidth) * kSurfaceHeight);
  double pathSeconds = 0, bareSeconds = 0;
  int pathFrames = 0, bareFrames = 0;
  // Taking turns spreads a slow change in machine load over both loops. Each timing includes
  // opening the clip and tearing down, not just decoding.
  for (int round = 0; round < 3; ++round) {
    auto t0 = Clock::now();
    pathFrames += VideoPath(clip, &surface);
    auto t1 = Clock::now();
    bareFrames += BareLoop(clip, &surface);
    auto t2 = Clock::now();
    pathSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  double pathRate = pathFrames / pathSeconds, bareRate = bareFrames / bareSeconds;
  std::printf("clip: 640x480 H.264, %d frames; surface 1024x768 565\n", pathFrames / 3);
  std::printf("video path:       %8.1f frames/s\n", pathRate);
  std::printf("bare libav loop:  %8.1f frames/s\n", bareRate);
  std::printf("ratio (bare/path time per frame): %.3f\n", bareRate / pathRate);
  // The exit status depends on equal frame totals alone; the measured speeds never make the run
  // fail.
  return pathFrames == bareFrames ? 0 : 1;
}
