// Video decoding over FFmpeg: libavformat demuxes, libavcodec decodes the
// best video stream and libswscale scales each frame straight into the
// caller's rectangle in its pixel format.
#include <algorithm>
#include <new>
#include <string>

#include "platform/ffmpeg_io.h"
#include "platform/video.h"

namespace vkt::platform {

namespace {
// Broken data can make every packet fail; past this many in a row the stream is over.
constexpr int kMaxDecodeFailures = 64;
// A frame of a hostile file may claim any size; the scaler never sees more.
constexpr int kMaxFrameSide = 16384;
}  // namespace

// Owns every FFmpeg object of one open video. All pointers start null, so VideoClose can take
// apart a source whose opening stopped halfway.
struct VideoSource {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  FfmpegMemoryReader memory;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool haveFrame = false;
  int stream = -1;
  bool inputEnded = false;
  SwsContext* scaler = nullptr;
};

namespace {

// Second half of both open functions: finds the stream, opens its decoder and allocates the packet
// and frame. On failure it returns null and frees nothing; the caller still holds `s` and passes
// it to VideoClose.
VideoSource* Finish(VideoSource* s) {
  if (Ff().avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
  const AVCodec* decoder = nullptr;
  s->stream = Ff().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return nullptr;
  s->codec = Ff().avcodec_alloc_context3(decoder);
  if (!s->codec) return nullptr;
  if (Ff().avcodec_parameters_to_context(s->codec, s->format->streams[s->stream]->codecpar) < 0) return nullptr;
  s->codec->thread_count = 1;  // one decoder thread per video: the runtime paces it itself
  if (Ff().avcodec_open2(s->codec, decoder, nullptr) < 0) return nullptr;
  if (s->codec->width <= 0 || s->codec->height <= 0 || s->codec->width > kMaxFrameSide ||
      s->codec->height > kMaxFrameSide)
    return nullptr;
  s->packet = Ff().av_packet_alloc();
  s->frame = Ff().av_frame_alloc();
  if (!s->packet || !s->frame) return nullptr;
  return s;
}

// Takes FFmpeg's best estimate, then the frame's own timestamp, else 0. The stream's start is
// subtracted so that playback begins near 0: with a 1/90000 time base, start 9000 and timestamp
// 99000 give 1000 ms.
int64_t PtsMs(const VideoSource* s, const AVFrame* f) {
  int64_t pts = f->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = f->pts;
  if (pts == AV_NOPTS_VALUE) return 0;
  const AVStream* st = s->format->streams[s->stream];
  int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  int64_t ms = Ff().av_rescale_q(pts - start, st->time_base, AVRational{1, 1000});
  return ms < 0 ? 0 : ms;
}

}  // namespace

VideoSource* VideoOpenFile(const char* hostPath) {
  if (!hostPath) return nullptr;
  if (!FfmpegLibraryOpen()) return nullptr;
  auto* s = new (std::nothrow) VideoSource;
  if (!s) return nullptr;
  if (!FfmpegOpenHostFile(hostPath, &s->format) || !Finish(s)) {
    VideoClose(s);
    return nullptr;
  }
  return s;
}

VideoSource* VideoOpenMemory(const void* data, size_t size) {
  if (!data || size == 0) return nullptr;
  if (!FfmpegLibraryOpen()) return nullptr;
  auto* s = new (std::nothrow) VideoSource;
  if (!s) return nullptr;
  s->memory = {static_cast<const uint8_t*>(data), static_cast<int64_t>(size), 0};
  if (!FfmpegOpenMemory(&s->memory, &s->io, &s->format) || !Finish(s)) {
    VideoClose(s);
    return nullptr;
  }
  return s;
}

void VideoClose(VideoSource* s) {
  if (!s) return;
  Ff().sws_freeContext(s->scaler);
  Ff().av_frame_free(&s->frame);
  Ff().av_packet_free(&s->packet);
  Ff().avcodec_free_context(&s->codec);
  // The container is closed before the I/O context it reads through is freed.
  Ff().avformat_close_input(&s->format);
  FfmpegMemoryIoFree(&s->io);
  delete s;
}

void VideoSize(const VideoSource* s, int* width, int* height) {
  *width = s && s->codec ? s->codec->width : 0;
  *height = s && s->codec ? s->codec->height : 0;
}

int64_t VideoDurationMs(const VideoSource* s) {
  if (!s || !s->format) return 0;
  // The container's duration is in microseconds, the stream's below in its own time base.
  if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0) return s->format->duration / 1000;
  const AVStream* st = s->format->streams[s->stream];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    return Ff().av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
  return 0;
}

VideoRead VideoNextFrame(VideoSource* s, int64_t* ptsMs) {
  if (!s || !s->codec) return VideoRead::Failed;
  int failures = 0;
  for (;;) {
    // Frames are asked for before any packet is read, since one packet may yield several; EAGAIN
    // means the decoder wants more input.
    int r = Ff().avcodec_receive_frame(s->codec, s->frame);
    if (r == 0) {
      s->haveFrame = true;
      if (ptsMs) *ptsMs = PtsMs(s, s->frame);
      return VideoRead::Frame;
    }
    if (r == AVERROR_EOF) return VideoRead::End;
    if (r != AVERROR(EAGAIN)) {
      // Receive and send failures share this count, which starts afresh with each call; the 65th
      // gives up.
      if (++failures > kMaxDecodeFailures) return VideoRead::Failed;
      continue;
    }
    if (s->inputEnded) return VideoRead::End;
    r = Ff().av_read_frame(s->format, s->packet);
    // Any read error counts as the end of input. The null packet starts draining, so frames the
    // decoder still holds come out before it reports EOF.
    if (r < 0) {
      s->inputEnded = true;
      Ff().avcodec_send_packet(s->codec, nullptr);
      continue;
    }
    // Packets of other streams are dropped without reaching the decoder. A refused packet is
    // skipped too, until the failures pass the limit.
    if (s->packet->stream_index == s->stream && Ff().avcodec_send_packet(s->codec, s->packet) < 0 &&
        ++failures > kMaxDecodeFailures) {
      Ff().av_packet_unref(s->packet);
      return VideoRead::Failed;
    }
    Ff().av_packet_unref(s->packet);
  }
}

bool VideoScaleInto(VideoSource* s, uint8_t* target, int pitch, VideoPixels pixels, int width, int height) {
  if (!s || !s->haveFrame || !target || width <= 0 || height <= 0) return false;
  const AVFrame* f = s->frame;
  // Checked on the frame itself, as its size can change in mid-stream. A receive that yields
  // nothing leaves the frame empty, so after End this test refuses it even though haveFrame is
  // still set.
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxFrameSide || f->height > kMaxFrameSide) return false;
  // BGR0 names the byte order in memory, which is x8r8g8b8 read as a little-endian 32-bit value.
  AVPixelFormat out = pixels == VideoPixels::Rgb565 ? AV_PIX_FMT_RGB565 : AV_PIX_FMT_BGR0;
  // Cached across frames; rebuilt only when the input or the rectangle changes.
  s->scaler = Ff().sws_getCachedContext(s->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                   height, out, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s->scaler) return false;
  uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
  int pitches[4] = {pitch, 0, 0, 0};
  // sws_scale returns the rows it wrote; fewer than asked for counts as failure.
  return Ff().sws_scale(s->scaler, f->data, f->linesize, 0, f->height, planes, pitches) == height;
}

bool VideoRewind(VideoSource* s) {
  if (!s || !s->format) return false;
  // Seeks to the stream's start time, or 0 when unknown; if that fails, a second try lets FFmpeg
  // pick the stream and accepts any position up to 0.
  if (Ff().av_seek_frame(s->format, s->stream, s->format->streams[s->stream]->start_time == AV_NOPTS_VALUE
                                              ? 0
                                              : s->format->streams[s->stream]->start_time,
                    AVSEEK_FLAG_BACKWARD) < 0 &&
      Ff().avformat_seek_file(s->format, -1, INT64_MIN, 0, 0, 0) < 0)
    return false;
  // The flush drops frames from before the seek and ends draining; without it a video played to
  // its end would keep returning End. Clearing haveFrame makes VideoScaleInto refuse until a new
  // frame is decoded.
  Ff().avcodec_flush_buffers(s->codec);
  s->inputEnded = false;
  s->haveFrame = false;
  return true;
}

}  // namespace vkt::platform
