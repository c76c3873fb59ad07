/*
 * Turns mono samples into MP3 bytes by handing libavcodec one fixed-size frame at a time and
 * appending whatever packets come back to a string. An Encoder owns the context, frame and packet
 * for a single call, so a throw at any step still frees them. Sending and draining alternate until
 * the samples run out; a null frame then makes the codec give up what it still holds, and a last
 * drain collects it.
 */
#include "mp3_encoder.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace demogen {

namespace {

struct Encoder {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~Encoder() {
    // Each of these accepts a pointer that is still null, so a half-built Encoder can be
    // destroyed.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
};

void Drain(Encoder& e, std::string& out) {
  while (true) {
    int r = avcodec_receive_packet(e.ctx, e.packet);
    // EAGAIN means the encoder needs more input first, EOF that it is fully flushed; both are
    // normal ends.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw std::runtime_error("MP3 encoding failed");
    out.append(reinterpret_cast<const char*>(e.packet->data), static_cast<size_t>(e.packet->size));
    av_packet_unref(e.packet);
  }
}

}  // namespace

std::string Mp3Encode(const std::vector<int16_t>& samples, int rate, int kbps) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
  if (!codec) throw std::runtime_error("this libavcodec has no MP3 encoder");
  Encoder e;
  e.ctx = avcodec_alloc_context3(codec);
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.ctx || !e.frame || !e.packet) throw std::runtime_error("out of memory");
  e.ctx->sample_rate = rate;
  e.ctx->sample_fmt = AV_SAMPLE_FMT_S16P;
  e.ctx->bit_rate = int64_t(kbps) * 1000;
  av_channel_layout_default(&e.ctx->ch_layout, 1);
  // Bit-exact mode keeps the encoder from writing its version into the stream.
  e.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_open2(e.ctx, codec, nullptr) < 0) throw std::runtime_error("cannot open the MP3 encoder");

  std::string out;
  const size_t perFrame = static_cast<size_t>(e.ctx->frame_size);
  for (size_t at = 0; at < samples.size(); at += perFrame) {
    // With 1152 samples a frame, 3000 samples give n = 1152, 1152 and 696, leaving 456 zeros at
    // the end.
    size_t n = std::min(perFrame, samples.size() - at);
    // Drops the last round's buffer and resets the fields, which is why they are all set again
    // below.
    av_frame_unref(e.frame);
    e.frame->nb_samples = static_cast<int>(perFrame);
    e.frame->format = e.ctx->sample_fmt;
    av_channel_layout_copy(&e.frame->ch_layout, &e.ctx->ch_layout);
    if (av_frame_get_buffer(e.frame, 0) < 0) throw std::runtime_error("out of memory");
    // The last frame is padded with silence: the encoder takes whole frames.
    std::memset(e.frame->data[0], 0, perFrame * sizeof(int16_t));
    std::memcpy(e.frame->data[0], samples.data() + at, n * sizeof(int16_t));
    e.frame->pts = static_cast<int64_t>(at);
    if (avcodec_send_frame(e.ctx, e.frame) < 0) throw std::runtime_error("MP3 encoding failed");
    Drain(e, out);
  }
  avcodec_send_frame(e.ctx, nullptr);
  Drain(e, out);
  return out;
}

}  // namespace demogen
