/*
 * Builds a sound by adding samples into one buffer of doubles in which 1.0 is full scale. A tone
 * is a chirp whose two pitches are equal; chirps and noise are shaped by the envelope and summed
 * with what is already there. Whatever runs past the end of the track is dropped. Levels may
 * exceed full scale while mixing, since clipping waits for pcm16.
 */
#include "sound_synth.h"

#include <cmath>

#include "raster.h"

namespace demogen {

SoundTrack::SoundTrack(int rate, int lengthMs) : rate_(rate), mix_(static_cast<size_t>(int64_t(lengthMs) * rate / 1000), 0.0) {}

double SoundTrack::envelope(size_t i, size_t len) const {
  double a = double(attackMs_) * rate_ / 1000, r = double(releaseMs_) * rate_ / 1000;
  double g = 1.0;
  if (a > 0 && i < a) g = i / a;
  // Takes the lower of the two ramps, so a sound too short for both still fades at each end.
  if (r > 0 && len - i < r) g = std::min(g, (len - i) / r);
  return g;
}

void SoundTrack::tone(double hz, double amp, int startMs, int lenMs) { chirp(hz, hz, amp, startMs, lenMs); }

void SoundTrack::chirp(double fromHz, double toHz, double amp, int startMs, int lenMs) {
  size_t start = frameAt(startMs), len = frameAt(lenMs);
  double phase = 0;
  for (size_t i = 0; i < len && start + i < mix_.size(); ++i) {
    double hz = fromHz + (toHz - fromHz) * double(i) / double(len);
    mix_[start + i] += amp * envelope(i, len) * std::sin(phase);
    // Summing the phase step by step keeps the wave continuous while the pitch changes.
    phase += 2 * M_PI * hz / rate_;
  }
}

void SoundTrack::noise(uint64_t seed, double amp, int startMs, int lenMs) {
  Prng prng(seed);
  size_t start = frameAt(startMs), len = frameAt(lenMs);
  for (size_t i = 0; i < len && start + i < mix_.size(); ++i) {
    // The top 53 bits fit a double exactly; the result lies in [-1, 1).
    double v = double(prng.next() >> 11) / double(1ull << 53) * 2 - 1;
    mix_[start + i] += amp * envelope(i, len) * v;
  }
}

double SoundTrack::NoteHz(const std::string& name) {
  static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g from c
  if (name.size() < 2 || name[0] < 'a' || name[0] > 'g') return 0;
  int semi = semis[name[0] - 'a'];
  size_t at = 1;
  if (name[at] == '#') ++semi, ++at;
  else if (name[at] == 'b' && at + 1 < name.size()) --semi, ++at;
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return 0;
  // a4 gives (4 + 1) * 12 + 9 = 69, the 440 Hz reference; c4 gives 60.
  int midi = (name[at] - '0' + 1) * 12 + semi;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<int16_t> SoundTrack::pcm16() const {
  std::vector<int16_t> out(mix_.size());
  for (size_t i = 0; i < mix_.size(); ++i) {
    double v = std::lround(mix_[i] * 32767.0);
    // Clips instead of wrapping: a mix of 2.0 rounds to 65534 and is stored as 32767.
    out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  return out;
}

}  // namespace demogen
