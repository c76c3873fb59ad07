// What the manager's generators put into the device's output: PCM copied and
// scaled exactly, resampled by linear interpolation, IMA ADPCM as the
// engine's table decodes it, and looped sounds repeating seamlessly.
#include <cmath>
#include <functional>
#include <memory>

#include "kvcrt/api/kv_api.h"
#include "sound_manager_fixture.h"
#include "platform/wav_writer.h"

namespace {

// A smooth signal that starts away from zero, so the output's first sound is its first value.
std::vector<s16> Signal(size_t count) {
  std::vector<s16> s(count);
  for (size_t i = 0; i < count; ++i)
    s[i] = static_cast<s16>(std::lround(4000.0 + 9000.0 * std::sin(static_cast<double>(i) * 0.05)));
  return s;
}

std::vector<u8> Signal8(size_t count) {
  std::vector<u8> s(count);
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<u8>(160 + std::lround(60.0 * std::sin(static_cast<double>(i) * 0.07)));
  return s;
}

std::vector<s16> Scaled(const std::vector<s16>& in, s32 channelVolume) {
  std::vector<s16> out;
  for (s16 v : in) out.push_back(static_cast<s16>((v * channelVolume) >> 8));
  return out;
}

constexpr u32 kBlockAlign = 256;
constexpr u32 kPerBlock = (kBlockAlign - 4) * 2 + 1;

struct PlayCase {
  const char* name;
  std::string wav;
  s16 volume;
  s16 pitch;
  std::vector<s16> expected;
};

std::vector<PlayCase> Cases() {
  std::vector<PlayCase> cases;
  const std::vector<s16> pcm = Signal(2000);
  cases.push_back({"pcm16", wavw::Pcm16(pcm, 44100), 4096, 4096, pcm});
  cases.push_back({"pcm16_half_volume", wavw::Pcm16(pcm, 44100), 2048, 4096, Scaled(pcm, 128)});

  const std::vector<u8> bytes = Signal8(1500);
  std::vector<s16> widened;
  for (u8 b : bytes) widened.push_back(static_cast<s16>((b - 128) * 256));
  cases.push_back({"pcm8", wavw::Pcm8(bytes, 44100), 4096, 4096, widened});

  // Pitch 8192 on 22050 Hz data: channel rate 44100, the output's own, so no resampling.
  cases.push_back({"pcm16_22050_pitch2", wavw::Pcm16(pcm, 22050), 4096, 8192, pcm});

  // Pitch 1 on 22050 Hz data: half steps, each second value halfway, the last held.
  std::vector<s16> halves;
  for (size_t p = 0; p < pcm.size(); ++p) {
    halves.push_back(pcm[p]);
    s32 next = p + 1 < pcm.size() ? pcm[p + 1] : pcm[p];
    halves.push_back(static_cast<s16>(pcm[p] + (((next - pcm[p]) * 2048) >> 12)));
  }
  cases.push_back({"pcm16_22050_resampled", wavw::Pcm16(pcm, 22050), 4096, 4096, halves});

  // Four whole blocks; the decoded stream is the reference decode with the engine's table.
  const std::string blocks = wavw::AdpcmBlocks(Signal(4 * kPerBlock), kBlockAlign);
  const std::vector<s16> decoded = wavw::AdpcmReference(blocks, kBlockAlign, kPerBlock);
  cases.push_back({"adpcm", wavw::Adpcm(blocks, 44100, kBlockAlign, kPerBlock), 4096, 4096, decoded});
  cases.push_back({"adpcm_half_volume", wavw::Adpcm(blocks, 44100, kBlockAlign, kPerBlock), 2048, 4096,
                   Scaled(decoded, 128)});
  return cases;
}

struct SoundPlayTest : SoundManagerTest, ::testing::WithParamInterface<size_t> {};

TEST_P(SoundPlayTest, OutputHoldsTheSamples) {
  const PlayCase c = Cases()[GetParam()];
  ASSERT_EQ(vktSoundGetInt(1), 44100);
  ASSERT_NE(c.expected.front(), 0);
  std::unique_ptr<CKvSoundData> data(Load(std::string(c.name) + ".wav", c.wav));
  ASSERT_TRUE(data);
  CKvSoundSpec spec;
  spec.data = data.get();
  spec.volumeMin = spec.volumeMax = c.volume;
  spec.pitchMin = spec.pitchMax = c.pitch;
  CKvSoundInstance* instance = spec.Play(nullptr);
  ASSERT_NE(instance, nullptr);
  // The end of the sample finishes the instance; the next update removes it.
  ASSERT_TRUE(UpdateUntilIdle());
  std::vector<s16> played = Played();
  ASSERT_GE(played.size(), c.expected.size() + 200);
  for (size_t i = 0; i < c.expected.size(); ++i) ASSERT_EQ(played[i], c.expected[i]) << c.name << " value " << i;
  for (size_t i = c.expected.size(); i < c.expected.size() + 200; ++i)
    ASSERT_EQ(played[i], 0) << c.name << ": sound after the end at " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundPlayTest, ::testing::Range<size_t>(0, 7),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

// Two sounds at once: the second channel's generator adds into the first's
// values with saturation.
TEST_F(SoundManagerTest, SimultaneousSoundsMixWithSaturation) {
  std::vector<s16> a(1500), b(1500);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<s16>(20000 + (i * 7) % 9000);
    b[i] = static_cast<s16>(15000 - (i * 13) % 30000);
  }
  std::unique_ptr<CKvSoundData> da(Load("a.wav", wavw::Pcm16(a, 44100)));
  std::unique_ptr<CKvSoundData> db(Load("b.wav", wavw::Pcm16(b, 44100)));
  ASSERT_TRUE(da && db);
  CKvSoundSpec sa, sb;
  sa.data = da.get();
  sb.data = db.get();
  // Both start in one pass of the mixer, so at the same sample: on a busy
  // machine a pass could otherwise fall between the two plays.
  CKvSoundInstance *ia = nullptr, *ib = nullptr;
  soundhost::BetweenPasses([&] {
    ia = sa.Play(nullptr);
    ib = sb.Play(nullptr);
  });
  ASSERT_NE(ia, nullptr);
  ASSERT_NE(ib, nullptr);
  ASSERT_TRUE(UpdateUntilIdle());
  std::vector<s16> played = Played();
  const size_t length = a.size() + 200;
  ASSERT_GE(played.size(), length);
  bool saturated = false;
  for (size_t i = 0; i < length; ++i) {
    const s32 sum = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    saturated |= sum > 32767;
    ASSERT_EQ(played[i], static_cast<s16>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum))) << "value " << i;
  }
  EXPECT_TRUE(saturated);
}

TEST_F(SoundManagerTest, LoopedSpecsRepeatUntilStopped) {
  const std::vector<s16> pcm = Signal(700);
  const std::string blocks = wavw::AdpcmBlocks(Signal(2 * kPerBlock), kBlockAlign);
  struct Loop {
    const char* name;
    std::string wav;
    std::vector<s16> once;
  } loops[] = {
      {"loop16", wavw::Pcm16(pcm, 44100), pcm},
      {"loopadpcm", wavw::Adpcm(blocks, 44100, kBlockAlign, kPerBlock),
       wavw::AdpcmReference(blocks, kBlockAlign, kPerBlock)},
  };
  for (const Loop& loop : loops) {
    SCOPED_TRACE(loop.name);
    if (!soundhost::Running()) {
      ASSERT_TRUE(soundhost::Start(outFile));
      KvSoundInit();
    }
    std::unique_ptr<CKvSoundData> data(Load(std::string(loop.name) + ".wav", loop.wav));
    ASSERT_TRUE(data);
    CKvSoundSpec spec;
    spec.data = data.get();
    spec.flags = kKvSoundSpecLooped;
    ASSERT_NE(spec.Play(nullptr), nullptr);
    // Long enough for several passes; a looped sound never finishes by itself.
    SleepMs(150);
    Manager()->Update();
    EXPECT_EQ(Manager()->ActiveCount(), 1u);
    std::vector<s16> played = Played();
    const size_t passes = 3;
    ASSERT_GE(played.size(), passes * loop.once.size());
    for (size_t i = 0; i < passes * loop.once.size(); ++i)
      ASSERT_EQ(played[i], loop.once[i % loop.once.size()]) << "value " << i;
  }
}

}  // namespace
