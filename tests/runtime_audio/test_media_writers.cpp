// Small writers of the test's own media files: a sine tone as a WAV file and,
// through libavcodec's MP3 encoder, as a raw MP3 stream.
#include "test_media_writers.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

// The product is taken in size_t, so a long tone does not overflow int, and part samples are
// dropped: 25 ms at 22050 Hz is 551.25, giving 551. The peak of 12000 stays well inside the 16-bit
// range.
std::vector<int16_t> ToneSamples(int rate, int milliseconds) {
  std::vector<int16_t> s(static_cast<size_t>(rate) * milliseconds / 1000);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate)));
  return s;
}

std::vector<uint8_t> MakeWav(int rate, int milliseconds) {
  std::vector<int16_t> pcm = ToneSamples(rate, milliseconds);
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> out(44 + dataBytes);
  // Shifting writes the low byte first whatever the host's byte order, as WAV needs: 0x01020304 is
  // stored as 04 03 02 01.
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i)); };
  auto put16 = [&](size_t at, uint16_t v) { out[at] = static_cast<uint8_t>(v); out[at + 1] = static_cast<uint8_t>(v >> 8); };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples.
  put32(4, 36 + dataBytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<uint32_t>(rate));
  // Bytes per second: one channel of two bytes per sample.
  put32(28, static_cast<uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, dataBytes);
  std::memcpy(&out[44], pcm.data(), dataBytes);
  return out;
}

std::vector<uint8_t> MakeMp3(int rate, int milliseconds) {
  std::vector<uint8_t> out;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP3);
  if (!encoder) return out;
  AVCodecContext* c = avcodec_alloc_context3(encoder);
  c->sample_rate = rate;
  c->sample_fmt = AV_SAMPLE_FMT_S16P;
  c->bit_rate = 64000;
  av_channel_layout_default(&c->ch_layout, 1);
  // A rate the encoder refuses ends like a missing encoder, with an empty result.
  if (avcodec_open2(c, encoder, nullptr) < 0) {
    avcodec_free_context(&c);
    return out;
  }
  std::vector<int16_t> pcm = ToneSamples(rate, milliseconds);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Empties the encoder of finished packets. It has to run after each frame sent and again after
  // the flush, or output would be left behind.
  auto drain = [&] {
    while (avcodec_receive_packet(c, packet) == 0) {
      out.insert(out.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  // frame_size is set by opening the encoder. With 1152 samples a frame, 100 ms at 44100 Hz is
  // 4410 samples, so four frames go out and the last is padded with 198 zeros.
  for (size_t at = 0; at < pcm.size(); at += static_cast<size_t>(c->frame_size)) {
    frame->nb_samples = c->frame_size;
    frame->format = c->sample_fmt;
    frame->sample_rate = rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    av_frame_get_buffer(frame, 0);
    auto* target = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < c->frame_size; ++i) target[i] = at + i < pcm.size() ? pcm[at + i] : 0;
    frame->pts = static_cast<int64_t>(at);
    avcodec_send_frame(c, frame);
    // Unref drops the buffer and resets the fields, which is why the loop fills them in again for
    // the next frame.
    av_frame_unref(frame);
    drain();
  }
  // A null frame tells the encoder that the input is over, so it releases the samples it still
  // holds.
  avcodec_send_frame(c, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  return out;
}
