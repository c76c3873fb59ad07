// A small clip writer on libavformat and libavcodec: YUV frames of two flat
// halves, a quiet tone for the sound, muxed into a temporary file whose bytes
// are returned.
#include "video_media_writers.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// Encodes a clip in one pass and hands the finished file back as bytes. MakeClip picks a temporary
// path, Write opens the muxer and one or two encoders, then pushes the pictures through and after
// them the sound, while Drain moves finished packets into the container. Streams have to exist
// before the header is written, and the encoders have to be flushed before the trailer. Once the
// video encoder is found, a failure turns the running ok flag false, which skips the remaining
// steps but still reaches the shared cleanup.
struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  // The stream belongs to the format context and is not freed here. A null codec is accepted,
  // which covers a clip without sound.
  ~Encoder() { avcodec_free_context(&codec); }
};

// Both EAGAIN (the encoder wants another frame first) and EOF (a flush has finished) are normal
// ends of the loop; other negative codes are failures.
bool Drain(AVFormatContext* out, Encoder& e, AVPacket* packet) {
  for (;;) {
    int r = avcodec_receive_packet(e.codec, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // avformat_write_header may replace the stream's time base, so encoder ticks are converted: if
    // the muxer chose 1/12800, frame 3 at 25 fps becomes 3 * 512 = 1536.
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    // The call takes over the packet's data and leaves the packet blank, so the same one can serve
    // the next round.
    if (av_interleaved_write_frame(out, packet) < 0) return false;
  }
}

// Integer RGB to limited-range YUV, with 128 added for rounding. The default left colour {0, 200,
// 0} gives Y = 16 + 25928 / 256 = 117, U = 71 and V = 56.
uint8_t Y(const uint8_t c[3]) { return static_cast<uint8_t>(16 + (66 * c[0] + 129 * c[1] + 25 * c[2] + 128) / 256); }
uint8_t U(const uint8_t c[3]) { return static_cast<uint8_t>(128 + (-38 * c[0] - 74 * c[1] + 112 * c[2] + 128) / 256); }
uint8_t V(const uint8_t c[3]) { return static_cast<uint8_t>(128 + (112 * c[0] - 94 * c[1] - 18 * c[2] + 128) / 256); }

bool Write(const ClipSpec& clipSpec, const std::string& path, std::string* error) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, clipSpec.muxer.c_str(), path.c_str()) < 0 || !out) {
    *error = "no muxer " + clipSpec.muxer;
    return false;
  }
  Encoder video, audio;
  const AVCodec* vc = avcodec_find_encoder(clipSpec.h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
  if (!vc) {
    *error = clipSpec.h264 ? "no H.264 encoder" : "no MPEG-4 encoder";
    avformat_free_context(out);
    return false;
  }
  video.codec = avcodec_alloc_context3(vc);
  video.codec->width = clipSpec.width;
  video.codec->height = clipSpec.height;
  video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  video.codec->time_base = AVRational{1, clipSpec.fps};
  video.codec->framerate = AVRational{clipSpec.fps, 1};
  video.codec->gop_size = clipSpec.fps;
  // Without B-frames, packets leave the encoder in display order.
  video.codec->max_b_frames = 0;
  video.codec->bit_rate = 400000;
  video.codec->thread_count = 1;
  // Formats such as mp4 store the codec headers once for the whole file. The encoder has to know
  // this before it is opened.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (clipSpec.h264) av_opt_set(video.codec->priv_data, "preset", "ultrafast", 0);
  bool ok = avcodec_open2(video.codec, vc, nullptr) >= 0;
  video.stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
  ok = video.stream && avcodec_parameters_from_context(video.stream->codecpar, video.codec) >= 0;
  if (ok) video.stream->time_base = video.codec->time_base;
  if (ok && clipSpec.audio) {
    const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    ok = ac != nullptr;
    if (ok) {
      audio.codec = avcodec_alloc_context3(ac);
      audio.codec->sample_rate = 44100;
      audio.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
      audio.codec->bit_rate = 64000;
      audio.codec->time_base = AVRational{1, 44100};
      av_channel_layout_default(&audio.codec->ch_layout, 1);
      if (out->oformat->flags & AVFMT_GLOBALHEADER) audio.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      ok = avcodec_open2(audio.codec, ac, nullptr) >= 0;
      audio.stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
      ok = audio.stream && avcodec_parameters_from_context(audio.stream->codecpar, audio.codec) >= 0;
      if (ok) audio.stream->time_base = audio.codec->time_base;
    }
    if (!ok) *error = "no AAC encoder";
  }
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // The default 2000 ms at 25 fps makes 50 frames; a fraction of a frame is dropped.
  const int frames = clipSpec.milliseconds * clipSpec.fps / 1000;
  for (int n = 0; ok && n < frames; ++n) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = clipSpec.width;
    frame->height = clipSpec.height;
    // The encoder may still hold a reference to the previous picture, so each frame gets a new
    // buffer and drops it after sending.
    ok = av_frame_get_buffer(frame, 0) >= 0;
    for (int y = 0; ok && y < clipSpec.height; ++y)
      for (int x = 0; x < clipSpec.width; ++x) {
        const uint8_t* c = x < clipSpec.width / 2 ? clipSpec.left : clipSpec.right;
        frame->data[0][y * frame->linesize[0] + x] = Y(c);
        // Chroma has half the resolution both ways, so one U and one V are stored per 2 x 2 block,
        // at its even corner.
        if (!(x & 1) && !(y & 1)) {
          frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = U(c);
          frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = V(c);
        }
      }
    frame->pts = n;
    ok = ok && avcodec_send_frame(video.codec, frame) >= 0 && Drain(out, video, packet);
    av_frame_unref(frame);
  }
  // A null frame starts the flush, and Drain then collects what the encoder still held back.
  ok = ok && avcodec_send_frame(video.codec, nullptr) >= 0 && Drain(out, video, packet);
  if (ok && clipSpec.audio) {
    const int total = 44100 * clipSpec.milliseconds / 1000;
    // Sound goes out in whole encoder frames, so the last may run past the total: 88200 samples in
    // frames of 1024 take 87 frames, or 89088 samples.
    for (int at = 0; ok && at < total; at += audio.codec->frame_size) {
      frame->nb_samples = audio.codec->frame_size;
      frame->format = audio.codec->sample_fmt;
      frame->sample_rate = 44100;
      av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
      ok = av_frame_get_buffer(frame, 0) >= 0;
      auto* samples = reinterpret_cast<float*>(frame->data[0]);
      for (int i = 0; ok && i < frame->nb_samples; ++i)
        samples[i] = 0.2f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (at + i) / 44100.0));
      frame->pts = at;
      ok = ok && avcodec_send_frame(audio.codec, frame) >= 0 && Drain(out, audio, packet);
      av_frame_unref(frame);
    }
    ok = ok && avcodec_send_frame(audio.codec, nullptr) >= 0 && Drain(out, audio, packet);
  }
  if (ok) ok = av_write_trailer(out) >= 0;
  // A more exact message set earlier is kept.
  if (!ok && error->empty()) *error = "encoding failed";
  av_packet_free(&packet);
  av_frame_free(&frame);
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

}  // namespace

std::vector<uint8_t> MakeClip(const ClipSpec& clipSpec, std::string* error) {
  std::string ignored;
  // Callers may pass null; a local string then takes the message, so Write can use the pointer
  // unchecked.
  if (!error) error = &ignored;
  error->clear();
  av_log_set_level(AV_LOG_QUIET);
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vkt-clip-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + "." +
                                clipSpec.muxer);
  std::vector<uint8_t> bytes;
  if (Write(clipSpec, path.string(), error)) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Removed after a failure too, since Write may have left a partial file.
  std::filesystem::remove(path);
  return bytes;
}
