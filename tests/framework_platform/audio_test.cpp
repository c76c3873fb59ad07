// The audio manager on the runtime's mixer (a null device that keeps what it
// played in a WAV file) and audio player: looping and finished effects, the
// effect cache, volumes and music.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app_fixture.h"
#include "engine/sound/kv_sound_manager.h"
#include "engine/util/kv_mem_bucket.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/krIAudioManager.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/gui_test_support.h"

using apptest::AppFramework;

namespace {

constexpr int kRate = 22050;

// A mono 16-bit WAV of a square wave of the given length.
std::string Wav(int milliseconds, int amplitude = 8000) {
  return guitest::SquareWav(static_cast<uint32_t>(kRate * milliseconds / 1000), amplitude, 25, kRate);
}

class Audio : public AppFramework {
 protected:
  void SetUp() override {
    wavPath = std::string(::testing::TempDir()) + "audio-played-" + std::to_string(::getpid()) + ".wav";
    ::setenv("VKT_AUDIO_NULL_WAV", wavPath.c_str(), 1);
    AppFramework::SetUp();
    ::unsetenv("VKT_AUDIO_NULL_WAV");
    KvUtilInit();
    krIAudioManager::create();
    audio = dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet());
  }
  void TearDown() override {
    if (krIAudioManager::instanceGet()) krIAudioManager::destroy();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    AppFramework::TearDown();
    std::remove(wavPath.c_str());
  }
  // Frames of the game loop for the given time: yield, then the audio update.
  void Frames(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      vktDeviceYield(10);
      audio->update(16);
    }
  }
  // The first channel of what the null device played, ended and written out.
  std::vector<int16_t> Played() {
    krIAudioManager::destroy();
    platformhost::Stop();
    std::ifstream in(wavPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    if (bytes.size() < 44) return samples;
    const int channels = static_cast<uint8_t>(bytes[22]);
    for (size_t at = 44; at + 2 <= bytes.size(); at += 2 * static_cast<size_t>(channels)) {
      int16_t v;
      std::memcpy(&v, bytes.data() + at, 2);
      samples.push_back(v);
    }
    sampleRate = static_cast<uint8_t>(bytes[24]) | static_cast<uint8_t>(bytes[25]) << 8 |
                 static_cast<uint8_t>(bytes[26]) << 16;
    return samples;
  }

  std::string wavPath;
  int sampleRate = 0;
  krCAudioManager* audio = nullptr;
};

TEST_F(Audio, ALoopingEffectRestartsUntilTheCacheIsCleared) {
  RomWrite("audio/sfx/find.wav", Wav(40));
  platformhost::RunApp([&] {
    audio->effectPlay(krCResourceName("audio/sfx/find.ogg", 0), true);
    EXPECT_EQ(audio->cachedEffectCountGet(), 1u);
    EXPECT_EQ(audio->instanceRecordCountGet(), 1u);
    Frames(400);
    audio->effectsClear();
    EXPECT_EQ(audio->cachedEffectCountGet(), 0u);
    EXPECT_EQ(audio->instanceRecordCountGet(), 0u);
    Frames(300);
  });
  const std::vector<int16_t> samples = Played();
  ASSERT_GT(sampleRate, 0);
  size_t first = 0, last = 0, loud = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) {
      if (!loud++) first = i;
      last = i;
    }
  ASSERT_GT(loud, 0u) << "nothing was played";
  const double soundingMs = 1000.0 * double(last - first) / sampleRate;
  const double silentAfterMs = 1000.0 * double(samples.size() - last) / sampleRate;
  // A 40 ms effect sounded for far longer: it restarted at its ends, and then stopped for good.
  EXPECT_GT(soundingMs, 160.0);
  EXPECT_GT(silentAfterMs, 150.0);
}

TEST_F(Audio, AFinishedEffectsRecordIsReused) {
  RomWrite("audio/sfx/short.wav", Wav(30));
  RomWrite("audio/sfx/long.wav", Wav(2000));
  platformhost::RunApp([&] {
    audio->effectPlay(krCResourceName("audio/sfx/short.wav", 0), false);
    audio->effectPlay(krCResourceName("audio/sfx/long.wav", 0), false);
    EXPECT_EQ(audio->instanceRecordCountGet(), 2u);
    Frames(250);
    audio->effectPlay(krCResourceName("audio/sfx/long.wav", 0), false);
    EXPECT_EQ(audio->instanceRecordCountGet(), 2u);
    EXPECT_EQ(audio->cachedEffectCountGet(), 2u);
  });
}

TEST_F(Audio, MissingOrUnreadableFilesCacheNothing) {
  RomWrite("audio/sfx/broken.wav", "RIFF....WAVEnot a sound");
  platformhost::RunApp([&] {
    audio->effectPlay(krCResourceName("audio/sfx/none.wav", 0), false);
    EXPECT_EQ(audio->cachedEffectCountGet(), 0u);
    EXPECT_EQ(Output(), "");
    audio->effectPlay(krCResourceName("audio/sfx/broken.wav", 0), true);
    EXPECT_EQ(audio->cachedEffectCountGet(), 0u);
    EXPECT_EQ(audio->instanceRecordCountGet(), 0u);
    EXPECT_EQ(OutputCount("Could not read the sound effect audio/sfx/broken.wav."), 1) << Output();
  });
}

TEST_F(Audio, VolumesMultiplyAndStayWithinFull) {
  audio->masterVolumeSet(0.5f);
  audio->musicVolumeSet(0.75f);
  EXPECT_EQ(vktAudioGetInt(0), 96);
  audio->effectsVolumeSet(0.75f);
  EXPECT_EQ(KvSoundManagerGet()->masterVolume, 1536);
  EXPECT_TRUE(KvSoundManagerGet()->flags & kKvSoundManagerChanged);
  // Products beyond full volume are full volume, not a 16-bit overflow.
  audio->masterVolumeSet(4.0f);
  EXPECT_EQ(vktAudioGetInt(0), 256);
  EXPECT_EQ(KvSoundManagerGet()->masterVolume, 4096);
  audio->masterVolumeSet(-1.0f);
  EXPECT_EQ(vktAudioGetInt(0), 0);
  EXPECT_EQ(KvSoundManagerGet()->masterVolume, 0);
}

TEST_F(Audio, MusicPlaysOnceAndAStopKeepsTheTrackChosen) {
  RomWrite("audio/music/theme.wav", Wav(3000));
  RomWrite("audio/music/other.wav", Wav(3000));
  platformhost::RunApp([&] {
    const krCResourceName theme("audio/music/theme.wav", 0);
    audio->musicPlay(theme);
    EXPECT_EQ(audio->musicPathGet(), "audio/music/theme.wav");
    EXPECT_EQ(vktAudioGetInt(1), 1);
    audio->musicPlay(theme);  // the same track keeps playing
    EXPECT_EQ(vktAudioGetInt(1), 1);
    audio->musicStop();
    EXPECT_EQ(audio->musicPathGet(), "audio/music/theme.wav");
    EXPECT_NE(vktAudioGetInt(1), 1);
    // The stopped track is still the one chosen: asking for it plays nothing.
    audio->musicPlay(theme);
    EXPECT_EQ(audio->musicPathGet(), "audio/music/theme.wav");
    EXPECT_NE(vktAudioGetInt(1), 1);
    // Another track plays, and after it the first one again.
    audio->musicPlay(krCResourceName("audio/music/other.wav", 0));
    EXPECT_EQ(audio->musicPathGet(), "audio/music/other.wav");
    EXPECT_EQ(vktAudioGetInt(1), 1);
    audio->musicPlay(theme);
    EXPECT_EQ(audio->musicPathGet(), "audio/music/theme.wav");
    EXPECT_EQ(vktAudioGetInt(1), 1);
    audio->allPause();
    EXPECT_EQ(vktAudioGetInt(1), 2);
    audio->allResume();
    EXPECT_EQ(vktAudioGetInt(1), 1);
    audio->musicStop();
    // A track that cannot play leaves no path, so the next call tries again.
    audio->musicPlay(krCResourceName("audio/music/none.wav", 0));
    EXPECT_EQ(audio->musicPathGet(), "");
  });
}

// Muted is silent from the first sample: an effect started at master volume
// 0 plays nothing, and one started after unmuting plays at full volume.
TEST_F(Audio, AnEffectStartedWhileMutedIsSilentFromItsFirstSample) {
  RomWrite("audio/sfx/click.wav", Wav(300));
  platformhost::RunApp([&] {
    Frames(100);
    audio->masterVolumeSet(0.0f);
    for (int i = 0; i < 3; ++i) {
      audio->effectPlay(krCResourceName("audio/sfx/click.wav", 0), false);
      Frames(400);
    }
    audio->masterVolumeSet(1.0f);
    audio->effectPlay(krCResourceName("audio/sfx/click.wav", 0), false);
    Frames(400);
  });
  const std::vector<int16_t> samples = Played();
  ASSERT_GT(sampleRate, 0);
  size_t first = samples.size(), loud = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) {
      if (!loud++) first = i;
    }
  ASSERT_GT(loud, 0u) << "the unmuted effect did not play";
  // Everything before the unmuted effect (100 ms, then three muted plays of
  // 400 ms each) is silence.
  EXPECT_GT(1000.0 * double(first) / sampleRate, 1200.0) << "sound at " << 1000.0 * double(first) / sampleRate << " ms";
}

TEST_F(Audio, ASecondCreateReleasesTheFirst) {
  krIAudioManager::create();
  EXPECT_EQ(OutputCount("Already created krIAudioManager."), 1) << Output();
  audio = dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet());
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(KvSoundManagerGet(), nullptr);
  audio->effectsVolumeSet(0.5f);
  EXPECT_EQ(KvSoundManagerGet()->masterVolume, 2048);
}

TEST_F(Audio, AnAnimationsSoundKeyFramesPlayTheirEffectOnceEach) {
  RomWrite("audio/sfx/beep.wav", Wav(40));
  RomWrite("anims/beep.xml", "<sequence><img name=\"none\"/><timeline name=\"main\">"
                             "<k lua=\"PlaySound('audio/sfx/beep.wav')\"/>"
                             "<k lua=\"PlaySound(&pos;audio/sfx/beep.wav&pos;)\"/></timeline></sequence>");
  krCAnimationDataManager::create();
  krCAnimationDataInstance* data =
      krCAnimationDataManager::instanceGet()->animationDataGet(krCResourceName("anims/beep.xml", 0), false);
  ASSERT_EQ(data->mTimelines.size(), 1u);
  ASSERT_EQ(data->mTimelines[0]->mKeyFrames.size(), 2u);
  platformhost::RunApp([&] {
    for (krIKeyFrame* key : data->mTimelines[0]->mKeyFrames) {
      auto* sound = dynamic_cast<krCSFXKeyFrame*>(key);
      ASSERT_NE(sound, nullptr);
      sound->soundPlay();
      Frames(200);
    }
    Frames(100);
  });
  krCAnimationDataManager::destroy();
  const std::vector<int16_t> samples = Played();
  ASSERT_GT(sampleRate, 0);
  // Bursts of sound separated by at least 50 ms of silence: one per key frame,
  // each about as long as the effect (not looping).
  std::vector<std::pair<size_t, size_t>> bursts;
  const size_t gap = static_cast<size_t>(sampleRate) / 20;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (bursts.empty() || i - bursts.back().second > gap)
      bursts.emplace_back(i, i);
    else
      bursts.back().second = i;
  }
  ASSERT_EQ(bursts.size(), 2u);
  for (const auto& burst : bursts) EXPECT_LT(1000.0 * double(burst.second - burst.first) / sampleRate, 60.0);
}

}  // namespace
