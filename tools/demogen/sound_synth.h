// Sounds in memory: a mono float track the recipes add tones, chirps, noise
// and notes to, rendered as 16-bit PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demogen {

class SoundTrack {
 public:
  SoundTrack(int rate, int lengthMs);

  int rate() const { return rate_; }
  size_t frames() const { return mix_.size(); }
  // Attack and release in ms, applied to every later addition.
  void envelopeSet(int attackMs, int releaseMs) { attackMs_ = attackMs, releaseMs_ = releaseMs; }
  void tone(double hz, double amp, int startMs, int lenMs);
  void chirp(double fromHz, double toHz, double amp, int startMs, int lenMs);
  void noise(uint64_t seed, double amp, int startMs, int lenMs);
  // Note names c4, f#3, bb5 ... give their equal-tempered pitch; 0 for a bad name.
  static double NoteHz(const std::string& name);

  std::vector<int16_t> pcm16() const;

 private:
  double envelope(size_t i, size_t len) const;
  size_t frameAt(int ms) const { return static_cast<size_t>(int64_t(ms) * rate_ / 1000); }

  int rate_;
  int attackMs_ = 5, releaseMs_ = 20;
  std::vector<double> mix_;
};

}  // namespace demogen
