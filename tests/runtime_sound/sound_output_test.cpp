// What the device plays: blocks on both stereo channels at their volume,
// loops, fades on stop, generators, and silence after the end.
#include <unistd.h>

#include <functional>

#include "sound_fixture.h"

namespace {

TEST_F(SoundTest, MonoBlockPlaysOnBothChannelsAtItsVolumeThenSilence) {
  for (s32 volume : {256, 128}) {
    SCOPED_TRACE(volume);
    Start();
    std::vector<s16> sine = Sine1k(4410);
    CallbackLog log;
    ASSERT_EQ(vktSoundChannelRegister(3, 0, &LogEnd, &log), 0);
    ASSERT_EQ(vktSoundChannelRegister(3, 2, &LogStop, &log), 0);
    ASSERT_EQ(vktSoundChannelSetInt(3, 1, 44100), 0);
    ASSERT_EQ(vktSoundChannelSetInt(3, 3, volume), 0);
    ASSERT_EQ(vktSoundChannelPlay(3, sine.data(), 4410, 1, 0), 0);
    EXPECT_EQ(vktSoundChannelGetInt(3, 4), 1);  // busy at once, before the mixer took the play
    ASSERT_TRUE(WaitIdle(3));
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(log.lastPlaysLeft, 0);
    ASSERT_TRUE(WaitStopped(log));  // the end callback said stop
    std::vector<s16> left, right;
    Played(&left, &right);
    ASSERT_GT(left.size(), 4410u + 2000u);
    s32 peak = 0;
    for (size_t j = 0; j < 4410; ++j) {
      ASSERT_EQ(left[j], (sine[j] * volume) >> 8) << j;
      ASSERT_EQ(right[j], left[j]) << j;
      peak = std::max<s32>(peak, left[j]);
    }
    EXPECT_EQ(peak, (10000 * volume) >> 8);
    for (size_t j = 4410; j < left.size(); ++j) ASSERT_TRUE(left[j] == 0 && right[j] == 0) << j;
  }
}

TEST_F(SoundTest, RepeatTwoLoopsWithoutAStepAtTheSeam) {
  Start();
  std::vector<s16> sine = Sine1k(4410);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, sine.data(), 4410, 2, 0), 0);
  ASSERT_TRUE(WaitIdle(0));
  std::vector<s16> left, right;
  Played(&left, &right);
  ASSERT_GT(left.size(), 2 * 4410u);
  for (size_t k = 0; k < 2 * 4410; ++k) ASSERT_EQ(left[k], sine[k % 4410]) << k;
  for (size_t k = 2 * 4410; k < left.size(); ++k) ASSERT_EQ(left[k], 0) << k;
}

// Resampled: the seam interpolates from the last sample to the loop start,
// and the very end falls to zero over one step.
TEST_F(SoundTest, ResampledLoopIsSmoothAndTheEndFallsToZero) {
  Start();
  std::vector<s16> sine = Sine1k(4410);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 22050), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, sine.data(), 4410, 2, 0), 0);
  ASSERT_TRUE(WaitIdle(0));
  std::vector<s16> left, right;
  Played(&left, &right);
  size_t last = left.size();
  while (last > 0 && left[last - 1] == 0) --last;
  // Step 1981/4096 of an input sample per output value: about 2 * 4410 * 4096 / 1981 values.
  EXPECT_NEAR(static_cast<double>(last), 2.0 * 4410 * 4096 / 1981, 4.0);
  // The largest step of this sine at half speed is about 690; a click at the seam would be far larger.
  for (size_t k = 1; k < last; ++k) ASSERT_LE(std::abs(left[k] - left[k - 1]), 720) << k;
  EXPECT_LE(std::abs(left[last - 1]), std::abs(sine[4409]));
}

// A constant level makes the fade ramp readable value by value.
TEST_F(SoundTest, StopFadesOutOverTheFadeStepsAndCallsBackOnce) {
  Start();
  std::vector<s16> level(1000, 8000);
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(5, 0, &LogEnd, &log), 0);
  ASSERT_EQ(vktSoundChannelRegister(5, 2, &LogStop, &log), 0);
  log.endResult = 1;
  ASSERT_EQ(vktSoundChannelSetInt(5, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(5, level.data(), 1000, 0, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(vktSoundChannelStop(5), 0);
  ASSERT_TRUE(WaitIdle(5));
  ASSERT_TRUE(WaitStopped(log));
  EXPECT_EQ(log.lastPlaysLeft, -1);  // looping forever
  std::vector<s16> left, right;
  Played(&left, &right);
  left = WithoutSilence(left);
  size_t k = 0;
  while (k < left.size() && left[k] == 8000) ++k;
  ASSERT_GT(k, 1000u);
  // 300 frames without the key: 15 steps of 20 frames, 14/15 down to 1/15, then silence.
  ASSERT_EQ(left.size(), k + 14 * 20);
  for (s32 step = 14; step >= 1; --step)
    for (s32 f = 0; f < 20; ++f, ++k) ASSERT_EQ(left[k], 8000 * step / 15) << "step " << step << " frame " << f;
}

TEST_F(SoundTest, FadingChannelIsFadedAloneNotTheOthers) {
  Start();
  std::vector<s16> quiet(1000, 4000), loud(1000, 8000);
  for (s32 channel : {0, 1}) ASSERT_EQ(vktSoundChannelSetInt(channel, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(1, loud.data(), 1000, 0, 0), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, quiet.data(), 1000, 0, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(vktSoundChannelStop(0), 0);
  ASSERT_TRUE(WaitIdle(0));
  ASSERT_EQ(vktSoundChannelStop(1), 0);
  ASSERT_TRUE(WaitIdle(1));
  std::vector<s16> left, right;
  Played(&left, &right);
  left = WithoutSilence(left);
  size_t k = 0;
  while (k < left.size() && left[k] != 12000) ++k;
  while (k < left.size() && left[k] == 12000) ++k;
  ASSERT_LT(k + 400, left.size());
  for (s32 step = 14; step >= 1; --step)
    for (s32 f = 0; f < 20; ++f, ++k) ASSERT_EQ(left[k], 8000 + 4000 * step / 15) << "step " << step;
  for (s32 f = 0; f < 100; ++f, ++k) ASSERT_EQ(left[k], 8000);
}

// Writes 1, 2, 3 … and ends the sample after `total` values.
struct Counter {
  s32 next = 1;
  s32 total = 20000;
  std::atomic<int> calls{0};
};
s32 CountingGenerator(void* system, void* user) {
  auto* event = static_cast<vktSoundGeneratorEvent*>(system);
  auto* counter = static_cast<Counter*>(user);
  counter->calls++;
  s32 made = 0;
  while (made < event->countWanted && counter->next <= counter->total) {
    s16 value = static_cast<s16>(counter->next++);
    event->target[made] = event->mix ? static_cast<s16>(event->target[made] + value) : value;
    ++made;
  }
  if (counter->next > counter->total) event->endOfSample = 1;
  return made;
}

TEST_F(SoundTest, GeneratorProducesExactlyTheSamplesItWrites) {
  Start();
  Counter counter;
  s16 dummy[4] = {};
  ASSERT_EQ(vktSoundChannelRegister(2, 1, &CountingGenerator, &counter), 0);
  ASSERT_EQ(vktSoundChannelSetInt(2, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(2, dummy, 4, 1, 0), 0);
  ASSERT_TRUE(WaitIdle(2));
  EXPECT_GT(counter.calls, 1);
  std::vector<s16> left, right;
  Played(&left, &right);
  ASSERT_GT(left.size(), 20000u);
  for (s32 k = 0; k < 20000; ++k) {
    ASSERT_EQ(left[k], k + 1) << k;
    ASSERT_EQ(right[k], k + 1) << k;
  }
  for (size_t k = 20000; k < left.size(); ++k) ASSERT_EQ(left[k], 0) << k;
}

// Left +1000, right -1000, in frames.
s32 StereoPair(void* system, void*) {
  auto* event = static_cast<vktSoundGeneratorEvent*>(system);
  for (s32 f = 0; f < event->countWanted; ++f) {
    s16 pair[2] = {1000, -1000};
    for (s32 side = 0; side < 2; ++side) {
      s16& slot = event->target[2 * f + side];
      slot = event->mix ? static_cast<s16>(slot + pair[side]) : pair[side];
    }
  }
  return event->stereo ? event->countWanted : 0;
}

TEST_F(SoundTest, StereoGeneratorWritesFramesAndMonoChannelsJoinBothSides) {
  Start();
  s16 dummy[2] = {};
  std::vector<s16> level(1000, 500);
  ASSERT_EQ(vktSoundChannelRegister(1, 1, &StereoPair, nullptr), 0);  // a generator first
  ASSERT_EQ(vktSoundChannelRegister(1, 3, &StereoPair, nullptr), 0);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(1, dummy, 2, 0, 0), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, level.data(), 1000, 4, 0), 0);
  ASSERT_TRUE(WaitIdle(0));
  ASSERT_EQ(vktSoundChannelStop(1), 0);
  ASSERT_TRUE(WaitIdle(1));
  std::vector<s16> left, right;
  Played(&left, &right);
  // Somewhere the two play together: 1500 on the left, -500 on the right, for the whole 4000 frames.
  size_t k = 0;
  while (k < left.size() && left[k] != 1500) ++k;
  ASSERT_LT(k + 4000, left.size());
  for (size_t f = k; f < k + 4000; ++f) {
    ASSERT_EQ(left[f], 1500) << f;
    ASSERT_EQ(right[f], -500) << f;
  }
  EXPECT_EQ(left[k + 4000], 1000);
  EXPECT_EQ(right[k + 4000], -1000);
}

TEST_F(SoundTest, MasterVolumeScalesTheMix) {
  Start();
  std::vector<s16> level(1000, 8000);
  ASSERT_EQ(vktSoundSetInt(0, 64), 0);
  EXPECT_EQ(vktSoundGetInt(0), 64);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, level.data(), 1000, 3, 0), 0);
  ASSERT_TRUE(WaitIdle(0));
  std::vector<s16> left, right;
  Played(&left, &right);
  ASSERT_GE(left.size(), 3000u);
  for (size_t k = 0; k < 3000; ++k) ASSERT_EQ(left[k], 2000) << k;
}

TEST_F(SoundTest, NullDeviceKeepsWhatItPlayedInAWavFile) {
  fs::path wav = dir / "played.wav";
  ::setenv("VKT_AUDIO_NULL_WAV", wav.c_str(), 1);
  Start();
  EXPECT_EQ(vktSoundGetInt(1), 44100);
  EXPECT_EQ(vktSoundGetInt(7), 1);
  std::vector<s16> sine = Sine1k(4410);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, sine.data(), 4410, 1, 0), 0);
  ASSERT_TRUE(WaitIdle(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(kTestFillAhead * 1000 / 44100 + 200));
  Stop();
  std::vector<s16> all = ReadSamples(wav);
  ASSERT_GT(all.size(), 22u + 2 * 4410u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(all.data()), 4), "RIFF");
  EXPECT_EQ(static_cast<u16>(all[11]), 2u);  // channels
  size_t first = 22;
  while (first < all.size() && all[first] == 0) ++first;
  ASSERT_EQ(first % 2, 0u);
  for (size_t j = 0; j < 4410; ++j) {
    ASSERT_EQ(all[first + 2 * j], sine[j]) << j;
    ASSERT_EQ(all[first + 2 * j + 1], sine[j]) << j;
  }
}

// The device's pause silences the output; its resume lets the channel go on.
TEST_F(SoundTest, SuspendPausesTheOutputAndResumeGoesOn) {
  Start();
  std::vector<s16> level(1000, 3000);
  ASSERT_EQ(vktSoundChannelPlay(0, level.data(), 1000, 0, 0), 0);
  EXPECT_TRUE(SoundModuleGet().outputRunning.load());
  vktSoundSuspend();
  EXPECT_FALSE(SoundModuleGet().outputRunning.load());
  vktSoundMixWithoutOutput(1u << 20);  // the device module polls while paused: the advance may run
  vktSoundResume();
  EXPECT_TRUE(SoundModuleGet().outputRunning.load());
  EXPECT_EQ(vktSoundChannelGetInt(0, 4), 1);
  vktSoundOutputStop();  // as the loader does after an application
  EXPECT_FALSE(SoundModuleGet().outputRunning.load());
  vktSoundResume();  // not suspended: nothing to resume
  EXPECT_FALSE(SoundModuleGet().outputRunning.load());
}

}  // namespace
