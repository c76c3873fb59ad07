// Media decoding over FFmpeg: libavformat demuxes, libavcodec decodes and
// libswresample converts to the mixer's interleaved 16-bit frames. Files open
// through the "file" protocol alone and memory through a custom I/O context,
// so neither a network address nor a nested reference in a playlist can make
// the library reach beyond the local file or the block it was given.
#include "platform/media.h"

#include "platform/ffmpeg_io.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vkt::platform {

namespace {

// Broken data can make every packet fail; past this many in a row the stream is over.
constexpr int kMaxDecodeFailures = 64;

}  // namespace

struct MediaSource {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  FfmpegMemoryReader memory;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVChannelLayout inLayout{};  // what the resampler was made for
  int inFormat = -1;
  int inRate = 0;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int rate = 44100;
  int channels = 2;
  bool inputEnded = false;    // no more packets; the decoder was told
  bool decoderEnded = false;  // the decoder gave its last frame
  bool flushed = false;       // the resampler gave its last frames
  std::vector<int16_t> pending;  // converted frames not yet read
  size_t pendingAt = 0;
};

namespace {

// Made for the input the decoder gives now: a broken or changing stream may
// switch rate, sample format or channel count from one frame to the next.
bool ResamplerMake(MediaSource* s, const AVChannelLayout& layout, int format, int rate) {
  Ff().swr_free(&s->resampler);
  if (rate <= 0 || format < 0 || layout.nb_channels <= 0 || layout.nb_channels > 64) return false;
  AVChannelLayout in{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
    Ff().av_channel_layout_default(&in, layout.nb_channels);
  else if (Ff().av_channel_layout_copy(&in, &layout) < 0)
    return false;
  AVChannelLayout out{};
  Ff().av_channel_layout_default(&out, s->channels);
  int made = Ff().swr_alloc_set_opts2(&s->resampler, &out, AV_SAMPLE_FMT_S16, s->rate, &in,
                                 static_cast<AVSampleFormat>(format), rate, 0, nullptr);
  Ff().av_channel_layout_uninit(&out);
  bool ok = made >= 0 && s->resampler && Ff().swr_init(s->resampler) >= 0;
  if (ok) {
    Ff().av_channel_layout_uninit(&s->inLayout);
    s->inLayout = in;
    s->inFormat = format;
    s->inRate = rate;
  } else {
    Ff().av_channel_layout_uninit(&in);
  }
  return ok;
}

bool ResamplerMatches(const MediaSource* s, const AVFrame* f) {
  return s->resampler && f->sample_rate == s->inRate && f->format == s->inFormat &&
         Ff().av_channel_layout_compare(&f->ch_layout, &s->inLayout) == 0;
}

// Appends converted frames of `frame` (null: what the resampler still holds).
bool Convert(MediaSource* s, const AVFrame* frame) {
  if (!s->resampler) return false;
  int inCount = frame ? frame->nb_samples : 0;
  int room = Ff().swr_get_out_samples(s->resampler, inCount);
  if (room <= 0) return !frame;
  size_t at = s->pending.size();
  s->pending.resize(at + static_cast<size_t>(room) * s->channels);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(s->pending.data() + at)};
  int got = Ff().swr_convert(s->resampler, out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                        inCount);
  s->pending.resize(at + static_cast<size_t>(std::max(got, 0)) * s->channels);
  return got >= 0;
}

// Produces more converted frames; false once nothing more will come.
bool DecodeMore(MediaSource* s) {
  int failures = 0;
  while (!s->decoderEnded) {
    int r = Ff().avcodec_receive_frame(s->codec, s->frame);
    if (r == 0) {
      bool ok = ResamplerMatches(s, s->frame) ||
                ResamplerMake(s, s->frame->ch_layout, s->frame->format, s->frame->sample_rate);
      ok = ok && Convert(s, s->frame);
      Ff().av_frame_unref(s->frame);
      if (!ok) return false;
      return true;
    }
    if (r == AVERROR_EOF) {
      s->decoderEnded = true;
      break;
    }
    if (r != AVERROR(EAGAIN)) {
      if (++failures > kMaxDecodeFailures) return false;
      continue;
    }
    if (s->inputEnded) return false;
    r = Ff().av_read_frame(s->format, s->packet);
    if (r < 0) {
      s->inputEnded = true;
      Ff().avcodec_send_packet(s->codec, nullptr);
      continue;
    }
    if (s->packet->stream_index == s->stream) {
      if (Ff().avcodec_send_packet(s->codec, s->packet) < 0 && ++failures > kMaxDecodeFailures) {
        Ff().av_packet_unref(s->packet);
        return false;
      }
    }
    Ff().av_packet_unref(s->packet);
  }
  if (!s->flushed) {
    s->flushed = true;
    return Convert(s, nullptr);
  }
  return false;
}

MediaSource* Finish(MediaSource* s) {
  if (Ff().avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
  const AVCodec* decoder = nullptr;
  s->stream = Ff().av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return nullptr;
  s->codec = Ff().avcodec_alloc_context3(decoder);
  if (!s->codec) return nullptr;
  if (Ff().avcodec_parameters_to_context(s->codec, s->format->streams[s->stream]->codecpar) < 0) return nullptr;
  if (Ff().avcodec_open2(s->codec, decoder, nullptr) < 0) return nullptr;
  if (s->codec->sample_rate <= 0) return nullptr;
  s->packet = Ff().av_packet_alloc();
  s->frame = Ff().av_frame_alloc();
  if (!s->packet || !s->frame || !ResamplerMake(s, s->codec->ch_layout, s->codec->sample_fmt, s->codec->sample_rate))
    return nullptr;
  return s;
}

MediaSource* New(int rate, int channels) {
  if (!FfmpegLibraryOpen()) return nullptr;
  if (rate <= 0 || channels < 1 || channels > 2) return nullptr;
  auto* s = new (std::nothrow) MediaSource;
  if (!s) return nullptr;
  s->rate = rate;
  s->channels = channels;
  return s;
}

}  // namespace

void MediaPreload() { FfmpegLibraryPreload(); }

MediaSource* MediaOpenFile(const char* hostPath, int rate, int channels) {
  if (!hostPath) return nullptr;
  MediaSource* s = New(rate, channels);
  if (!s) return nullptr;
  if (!FfmpegOpenHostFile(hostPath, &s->format) || !Finish(s)) {
    MediaClose(s);
    return nullptr;
  }
  return s;
}

MediaSource* MediaOpenMemory(const void* data, size_t size, int rate, int channels) {
  if (!data || size == 0) return nullptr;
  MediaSource* s = New(rate, channels);
  if (!s) return nullptr;
  s->memory = {static_cast<const uint8_t*>(data), static_cast<int64_t>(size), 0};
  if (!FfmpegOpenMemory(&s->memory, &s->io, &s->format) || !Finish(s)) {
    MediaClose(s);
    return nullptr;
  }
  return s;
}

void MediaClose(MediaSource* s) {
  if (!s) return;
  Ff().swr_free(&s->resampler);
  Ff().av_channel_layout_uninit(&s->inLayout);
  Ff().av_frame_free(&s->frame);
  Ff().av_packet_free(&s->packet);
  Ff().avcodec_free_context(&s->codec);
  Ff().avformat_close_input(&s->format);  // frees a context that failed to open as well
  FfmpegMemoryIoFree(&s->io);
  delete s;
}

int64_t MediaDurationMs(MediaSource* s) {
  if (!s || !s->format) return 0;
  if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0) return s->format->duration / 1000;
  const AVStream* st = s->format->streams[s->stream];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    return Ff().av_rescale_q(st->duration, st->time_base, AVRational{1, 1000});
  return 0;
}

int MediaRead(MediaSource* s, int16_t* out, int frames) {
  if (!s || !out || frames <= 0) return 0;
  int done = 0;
  while (done < frames) {
    size_t available = (s->pending.size() - s->pendingAt) / static_cast<size_t>(s->channels);
    if (available == 0) {
      s->pending.clear();
      s->pendingAt = 0;
      if (!DecodeMore(s)) break;
      continue;
    }
    size_t n = std::min<size_t>(available, static_cast<size_t>(frames - done));
    std::memcpy(out + static_cast<size_t>(done) * s->channels, s->pending.data() + s->pendingAt,
                n * s->channels * sizeof(int16_t));
    s->pendingAt += n * s->channels;
    done += static_cast<int>(n);
  }
  return done;
}

bool MediaSeekMs(MediaSource* s, int64_t ms) {
  if (!s || ms < 0) return false;
  int64_t target = Ff().av_rescale(ms, AV_TIME_BASE, 1000);
  if (Ff().avformat_seek_file(s->format, -1, INT64_MIN, target, target, 0) < 0 &&
      Ff().av_seek_frame(s->format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  Ff().avcodec_flush_buffers(s->codec);
  s->pending.clear();
  s->pendingAt = 0;
  s->inputEnded = s->decoderEnded = s->flushed = false;
  return ResamplerMake(s, s->inLayout, s->inFormat, s->inRate);
}

}  // namespace vkt::platform
