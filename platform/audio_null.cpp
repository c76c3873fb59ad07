// The null output device: no hardware, but it consumes queued frames at the
// real-time rate, as a sound card would, so the fill thread paces itself the
// same way; what it "plays" (silence where nothing was queued) can be kept
// in a WAV file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/audio.h"

namespace vkt::platform {

namespace {

// SdlOutput carries 1 in the same leading field, so the two device types can share the opaque
// AudioOutput handle and still be told apart.
constexpr int kNullKind = 2;

struct NullOutput {
  // Must stay the first field: NullOutputIs reads it through a handle that may really point to an
  // SdlOutput.
  int kind;
  int rate;
  int channels;
  std::mutex lock;
  std::deque<int16_t> pending;
  std::chrono::steady_clock::time_point start;
  // Counts silence as well as queued frames, since it measures how far playback has followed the
  // clock since `start`.
  int64_t playedFrames = 0;
  FILE* wav = nullptr;
  uint32_t wavDataBytes = 0;
};

void PutLe(FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xff), file);
}

// Runs at open with a zero data size, which reserves the 44 header bytes, and again at close, when
// wavDataBytes is final.
void WriteWavHeader(NullOutput* out) {
  std::fseek(out->wav, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, out->wav);
  // The RIFF size leaves out its own 8-byte id and size: 44 - 8 = 36, plus the samples.
  PutLe(out->wav, 36 + out->wavDataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, out->wav);
  PutLe(out->wav, 16, 4);
  PutLe(out->wav, 1, 2);
  PutLe(out->wav, static_cast<uint32_t>(out->channels), 2);
  PutLe(out->wav, static_cast<uint32_t>(out->rate), 4);
  PutLe(out->wav, static_cast<uint32_t>(out->rate * out->channels * 2), 4);
  PutLe(out->wav, static_cast<uint32_t>(out->channels * 2), 2);
  PutLe(out->wav, 16, 2);
  std::fwrite("data", 1, 4, out->wav);
  PutLe(out->wav, out->wavDataBytes, 4);
  std::fseek(out->wav, 0, SEEK_END);
}

// Plays the frames that are due by now; called under the lock.
void Advance(NullOutput* out) {
  using namespace std::chrono;
  int64_t elapsedUs = duration_cast<microseconds>(steady_clock::now() - out->start).count();
  // Counting from `start` rather than from the last call keeps rounding from adding up: the
  // fraction cut off here falls due later. At 48000 Hz, 10 ms after the start gives 10000 * 48000
  // / 1000000 = 480 frames, less those already played.
  int64_t due = elapsedUs * out->rate / 1000000 - out->playedFrames;
  for (int64_t f = 0; f < due; ++f) {
    for (int c = 0; c < out->channels; ++c) {
      int16_t value = 0;
      if (!out->pending.empty()) {
        value = out->pending.front();
        out->pending.pop_front();
      }
      if (out->wav) {
        PutLe(out->wav, static_cast<uint16_t>(value), 2);
        out->wavDataBytes += 2;
      }
    }
  }
  if (due > 0) out->playedFrames += due;
}

}  // namespace

AudioOutput* NullOutputOpen(int rate, int channels, const char* wavPath) {
  auto* out = new NullOutput{};
  out->kind = kNullKind;
  out->rate = rate;
  out->channels = channels;
  out->start = std::chrono::steady_clock::now();
  if (wavPath && *wavPath) {
    out->wav = std::fopen(wavPath, "wb");
    if (out->wav) WriteWavHeader(out);
  }
  return reinterpret_cast<AudioOutput*>(out);
}

bool NullOutputIs(const AudioOutput* output) {
  return output && reinterpret_cast<const NullOutput*>(output)->kind == kNullKind;
}

void NullOutputClose(AudioOutput* output) {
  auto* out = reinterpret_cast<NullOutput*>(output);
  if (out->wav) {
    {
      // Plays up to the moment of closing, so the recording includes the last stretch. The inner
      // scope releases the mutex before `delete` destroys it.
      std::lock_guard<std::mutex> hold(out->lock);
      Advance(out);
    }
    WriteWavHeader(out);
    std::fclose(out->wav);
  }
  delete out;
}

int NullOutputQueuedFrames(AudioOutput* output) {
  auto* out = reinterpret_cast<NullOutput*>(output);
  std::lock_guard<std::mutex> hold(out->lock);
  Advance(out);
  return static_cast<int>(out->pending.size() / static_cast<size_t>(out->channels));
}

bool NullOutputQueue(AudioOutput* output, const int16_t* frames, int frameCount) {
  auto* out = reinterpret_cast<NullOutput*>(output);
  std::lock_guard<std::mutex> hold(out->lock);
  // Time already past must use up the old queue or silence first; otherwise the new frames would
  // be consumed at once for time before they arrived.
  Advance(out);
  out->pending.insert(out->pending.end(), frames, frames + static_cast<size_t>(frameCount) * out->channels);
  return true;
}

void NullOutputClear(AudioOutput* output) {
  auto* out = reinterpret_cast<NullOutput*>(output);
  std::lock_guard<std::mutex> hold(out->lock);
  // Frames that fell due before the clear still count as played and reach the WAV file.
  Advance(out);
  out->pending.clear();
}

}  // namespace vkt::platform
