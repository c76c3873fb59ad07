// mixbench: mixes 60 seconds of 24 looping channels into 44.1 kHz stereo in
// the 10 ms beats the fill thread asks for, and times it against a plain loop
// that only adds the same samples into the same frames. Prints the CPU time
// of each as a fraction of the real time mixed, and their ratio.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/device/thread_record.h"
#include "core/switchboard/switchboard.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"
#include "vkt/vkt_api.h"
#include "tool_args.h"

namespace {

constexpr int kChannels = 24;
constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kBeatFrames = kRate / 100;
constexpr int kBeats = kSeconds * 100;
constexpr int kSampleLength = 30011;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Keeps the compiler from dropping work whose result nobody reads.
volatile long long g_sink;

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: mixbench   (no arguments)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 0, usage);
  // The null device: a stereo output at 44100 Hz that needs no sound hardware.
  setenv("VKT_AUDIO_NULL_WAV", "", 1);
  ThreadRecordCreate();
  SubsystemMarkOn(SUBSYS_SOUND);
  if (vktSoundInit() != 0) {
    std::fprintf(stderr, "mixbench: the sound module did not start\n");
    return 1;
  }
  std::vector<std::vector<s16>> samples(kChannels, std::vector<s16>(kSampleLength));
  for (int c = 0; c < kChannels; ++c)
    for (int i = 0; i < kSampleLength; ++i)
      samples[c][i] = static_cast<s16>(3000.0 * std::sin(0.01 * (c + 1) * i));
  // Half the channels at the output rate (plain copy), half resampled; mixed volumes.
  for (int c = 0; c < kChannels; ++c) {
    vktSoundChannelSetInt(c, 1, c % 2 ? 44100 : 22050 + 1000 * c);
    vktSoundChannelSetInt(c, 3, c % 3 ? 256 : 180);
    vktSoundChannelPlay(c, samples[c].data(), kSampleLength, 0, 0);
  }
  vktSoundOutputStop();  // the benchmark mixes on this thread alone
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  std::vector<s16> target(2 * kBeatFrames);

  double start = CpuSeconds();
  long long check = 0;
  for (int beat = 0; beat < kBeats; ++beat) {
    SoundMixerFill(mixer, target.data(), kBeatFrames);
    check += target[beat % target.size()];
  }
  double mixSeconds = CpuSeconds() - start;
  g_sink = check;

  // Baseline: every channel's samples added into 32-bit frames, nothing else.
  std::vector<int> sum(kBeatFrames);
  std::vector<int> position(kChannels, 0);
  start = CpuSeconds();
  for (int beat = 0; beat < kBeats; ++beat) {
    std::fill(sum.begin(), sum.end(), 0);
    for (int c = 0; c < kChannels; ++c) {
      const s16* s = samples[c].data();
      int p = position[c];
      for (int f = 0; f < kBeatFrames; ++f) {
        sum[f] += s[p];
        if (++p == kSampleLength) p = 0;
      }
      position[c] = p;
    }
    check += sum[beat % kBeatFrames];
  }
  double plainSeconds = CpuSeconds() - start;
  g_sink = check;

  int busy = vktSoundGetInt(4);
  vktSoundTerminate();
  std::printf("mixbench: %d channels, %d s of %d Hz stereo in %d-frame beats (busy mask %#x)\n", kChannels, kSeconds,
              kRate, kBeatFrames, static_cast<unsigned>(busy));
  std::printf("  mixer       %.3f s CPU  = %.4f of real time\n", mixSeconds, mixSeconds / kSeconds);
  std::printf("  plain sum   %.3f s CPU  = %.4f of real time\n", plainSeconds, plainSeconds / kSeconds);
  std::printf("  ratio mixer / plain sum: %.2f\n", plainSeconds > 0 ? mixSeconds / plainSeconds : 0.0);
  return 0;
}
