// The mixer without a device, the API's checks and errors, the command ring
// when it fills, and the application posting while the fill thread mixes.
#include <unistd.h>

#include <random>

#include "sound_fixture.h"

namespace {

constexpr const char* kNoDevice = "no-such-driver";

// Yields as the device module does, 20 ms apart, until done or the limit.
bool AdvanceUntil(u64* now, const std::function<bool()>& done, int limitSteps = 200) {
  for (int i = 0; i < limitSteps && !done(); ++i) {
    *now += 20;
    vktSoundMixWithoutOutput(*now);
  }
  return done();
}

TEST_F(SoundTest, WithoutADeviceSamplesStillEndAndCallBack) {
  Start(kNoDevice);
  EXPECT_EQ(vktSoundGetInt(1), 22050);
  EXPECT_EQ(vktSoundGetInt(7), 0);  // mono mixing when nothing opened
  std::vector<s16> block(2205, 1000);  // 100 ms at the output rate
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(0, 0, &LogEnd, &log), 0);
  ASSERT_EQ(vktSoundChannelRegister(0, 2, &LogStop, &log), 0);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 22050), 0);
  std::vector<s16> forever(100, 500);
  ASSERT_EQ(vktSoundChannelPlay(1, forever.data(), 100, 0, 0), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, block.data(), 2205, 1, 0), 0);
  u64 now = 1000;
  ASSERT_TRUE(AdvanceUntil(&now, [] { return vktSoundChannelGetInt(0, 4) == 0; }));
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(log.lastPlaysLeft, 0);
  EXPECT_EQ(log.stops, 1);
  EXPECT_EQ(vktSoundChannelGetInt(1, 4), 1);  // a looping channel keeps going
  ASSERT_EQ(vktSoundChannelStop(1), 0);
  ASSERT_TRUE(AdvanceUntil(&now, [] { return vktSoundChannelGetInt(1, 4) == 0; }));
  EXPECT_EQ(vktSoundGetFreeChannel(), 0);
}

TEST_F(SoundTest, WithoutFadeStepsAStopTakesEffectAtTheNextMix) {
  Start(kNoDevice, "SoundFadingDuration = 19\n");
  std::vector<s16> forever(100, 500);
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(0, 2, &LogStop, &log), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, forever.data(), 100, 0, 0), 0);
  ASSERT_EQ(vktSoundChannelPlay(1, forever.data(), 100, 0, 0), 0);
  vktSoundMixWithoutOutput(1000);
  ASSERT_EQ(vktSoundChannelStop(0), 0);
  ASSERT_EQ(vktSoundChannelPause(1), 0);
  vktSoundMixWithoutOutput(1020);
  EXPECT_EQ(vktSoundChannelGetInt(0, 4), 0);
  EXPECT_EQ(log.stops, 1);
  EXPECT_EQ(vktSoundChannelGetInt(1, 5), 1);
  EXPECT_EQ(vktSoundChannelGetInt(1, 4), 1);  // paused still counts as busy
}

// What a stop callback saw of its channel: a listener that acts on the report
// (plays again at once) must find the channel free already.
struct StopSight {
  std::atomic<int> stops{0};
  std::atomic<int> busyInside{-1};
  std::atomic<int> freeInside{-2};
};
s32 LookOnStop(void* system, void* user) {
  auto* sight = static_cast<StopSight*>(user);
  const s32 channel = static_cast<vktSoundStopEvent*>(system)->channel;
  sight->busyInside = vktSoundChannelGetInt(channel, 4);
  sight->freeInside = vktSoundGetFreeChannel();
  sight->stops++;
  return 0;
}
s32 EndForGood(void*, void*) { return 0; }

TEST_F(SoundTest, EveryStopReportFindsItsChannelFreeAlready) {
  Start(kNoDevice);
  std::vector<s16> block(441, 700);
  struct Case {
    const char* how;
    s32 repeat;  // 0 loops until stopped
    bool stopCommand;
    bool endCallbackEnds;
  } cases[] = {
      {"stop command", 0, true, false},
      {"last pass played", 1, false, false},
      {"end callback declines", 0, false, true},
  };
  u64 now = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    StopSight sight;
    ASSERT_EQ(vktSoundChannelRegister(0, 2, &LookOnStop, &sight), 0);
    ASSERT_EQ(vktSoundChannelUnRegister(0, 0), 0);
    if (c.endCallbackEnds) {
      ASSERT_EQ(vktSoundChannelRegister(0, 0, &EndForGood, nullptr), 0);
    }
    ASSERT_EQ(vktSoundChannelPlay(0, block.data(), static_cast<s32>(block.size()), c.repeat, 0), 0);
    // Channel 1 keeps the mixer busy, so the mix goes on after channel 0 stops.
    ASSERT_EQ(vktSoundChannelPlay(1, block.data(), static_cast<s32>(block.size()), 0, 0), 0);
    now += 20;
    vktSoundMixWithoutOutput(now);
    if (c.stopCommand) {
      ASSERT_EQ(vktSoundChannelStop(0), 0);
    }
    ASSERT_TRUE(AdvanceUntil(&now, [&] { return sight.stops.load() > 0; }));
    EXPECT_EQ(sight.stops, 1);
    EXPECT_EQ(sight.busyInside, 0);
    EXPECT_EQ(sight.freeInside, 0);
    ASSERT_EQ(vktSoundChannelStop(1), 0);
    ASSERT_TRUE(AdvanceUntil(&now, [] { return vktSoundChannelGetInt(1, 4) == 0; }));
  }
}

TEST_F(SoundTest, ResumeBeforeTheStopFadeEndsCancelsTheStop) {
  Start(kNoDevice);
  std::vector<s16> forever(100, 500);
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(0, 2, &LogStop, &log), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, forever.data(), 100, 0, 0), 0);
  vktSoundMixWithoutOutput(1000);
  ASSERT_EQ(vktSoundChannelStop(0), 0);
  ASSERT_EQ(vktSoundChannelResume(0), 0);
  for (u64 t = 1020; t < 1400; t += 20) vktSoundMixWithoutOutput(t);
  EXPECT_EQ(vktSoundChannelGetInt(0, 4), 1);
  EXPECT_EQ(log.stops, 0);
}

TEST_F(SoundTest, ElapsedAdvanceNeedsTwentyMillisecondsAndTakesAtMostAHundred) {
  Start(kNoDevice);
  std::vector<s16> block(22050, 1000);  // one second
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(0, 0, &LogEnd, &log), 0);
  ASSERT_EQ(vktSoundChannelSetInt(0, 1, 22050), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, block.data(), 22050, 1, 0), 0);
  vktSoundMixWithoutOutput(10000);  // a long gap counts as 100 ms
  vktSoundMixWithoutOutput(10019);  // under 20 ms: nothing
  u64 now = 10000;
  int steps = 0;
  while (vktSoundChannelGetInt(0, 4) == 1 && steps < 100) {
    now += 100;
    vktSoundMixWithoutOutput(now);
    ++steps;
  }
  // Ten advances of 100 ms play the one-second block out; the 19 ms call added nothing.
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(log.ends, 1);
}

TEST_F(SoundTest, ApiChecksAndErrors) {
  Start(kNoDevice);
  struct Case {
    const char* what;
    std::function<s32()> call;
    s32 result;
    s32 code;
    const char* detail;  // null: none expected
  };
  s16 one = 1;
  const Case cases[] = {
      {"channel too high", [] { return vktSoundChannelStop(24); }, 1, VKT_SOUND_ERR_PARAM,
       "Invalid channel: 24 (num channels=24)"},
      {"negative channel", [] { return vktSoundChannelGetInt(-1, 1); }, -1, VKT_SOUND_ERR_PARAM,
       "Invalid channel: -1 (num channels=24)"},
      {"get property", [] { return vktSoundGetInt(8); }, -1, VKT_SOUND_ERR_PARAM, "enum out of range"},
      {"set property", [] { return vktSoundSetInt(9, 0); }, 1, VKT_SOUND_ERR_PARAM, "enum out of range"},
      {"set unsupported", [] { return vktSoundSetInt(1, 0); }, 1, VKT_SOUND_ERR_PARAM, nullptr},
      {"rate too large", [] { return vktSoundSetInt(2, 0x40001); }, 1, VKT_SOUND_ERR_PARAM,
       "Frequency 262145 is too large"},
      {"null samples", [] { return vktSoundChannelPlay(0, nullptr, 10, 1, 0); }, 1, VKT_SOUND_ERR_PARAM, nullptr},
      {"no samples", [&] { return vktSoundChannelPlay(0, &one, 0, 1, 0); }, 1, VKT_SOUND_ERR_PARAM, nullptr},
      {"null callback", [] { return vktSoundChannelRegister(0, 0, nullptr, nullptr); }, 1, VKT_SOUND_ERR_PARAM,
       "Null fn pointer."},
      {"callback id", [] { return vktSoundChannelRegister(0, 4, &LogStop, nullptr); }, 1, VKT_SOUND_ERR_PARAM,
       "enum out of range"},
      {"unregister id", [] { return vktSoundChannelUnRegister(0, 7); }, 1, VKT_SOUND_ERR_PARAM,
       "Invalid callback ID"},
      {"channel property", [] { return vktSoundChannelSetInt(0, 4, 1); }, 1, VKT_SOUND_ERR_PARAM, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vktSoundGetError();
    EXPECT_EQ(c.call(), c.result);
    const char* text = nullptr;
    EXPECT_EQ(ErrorPeek(VKT_MODULE_SOUND, &text), c.code);
    if (c.detail) {
      EXPECT_NE(std::string(vktSoundGetErrorString()).find(c.detail), std::string::npos) << vktSoundGetErrorString();
    }
  }
}

s32 EndsWithNothing(void* system, void*) {
  static_cast<vktSoundGeneratorEvent*>(system)->endOfSample = 1;
  return 0;
}

// Inputs that would leave the mixer going round without getting anywhere.
TEST_F(SoundTest, BlocksThatCannotMoveAreRefusedOrStillEnd) {
  Start(kNoDevice);
  std::vector<s16> block(100, 1000);
  EXPECT_EQ(vktSoundChannelPlay(0, block.data(), -100, 0, 0), 1);
  EXPECT_EQ(vktSoundGetError(), VKT_SOUND_ERR_PARAM);
  EXPECT_EQ(vktSoundChannelGetInt(0, 4), 0);
  // A loop point past the end loops from the start.
  ASSERT_EQ(vktSoundChannelSetInt(1, 1, 22050), 0);
  ASSERT_EQ(vktSoundChannelPlay(1, block.data(), 100, 0, 500), 0);
  // A generator that only ever reports the end, on a channel looping forever.
  ASSERT_EQ(vktSoundChannelRegister(2, 1, &EndsWithNothing, nullptr), 0);
  ASSERT_EQ(vktSoundChannelPlay(2, block.data(), 100, 0, 0), 0);
  // The highest rate at a 22050 Hz output: a step above 16 bits must still move forwards and end.
  CallbackLog log;
  ASSERT_EQ(vktSoundChannelRegister(3, 0, &LogEnd, &log), 0);
  ASSERT_EQ(vktSoundChannelSetInt(3, 1, 262144), 0);
  ASSERT_EQ(vktSoundChannelPlay(3, block.data(), 100, 1, 0), 0);
  // A negative rate stands still instead of reading before the block.
  ASSERT_EQ(vktSoundChannelSetInt(4, 1, -44100), 0);
  ASSERT_EQ(vktSoundChannelPlay(4, block.data(), 100, 1, 0), 0);
  u64 now = 0;
  for (int i = 0; i < 10; ++i) vktSoundMixWithoutOutput(now += 20);
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(vktSoundChannelGetInt(3, 4), 0);
  EXPECT_EQ(vktSoundChannelGetInt(4, 4), 1);
  EXPECT_EQ(vktSoundChannelGetInt(1, 4), 1);
  ASSERT_EQ(vktSoundChannelStop(1), 0);
  ASSERT_EQ(vktSoundChannelStop(2), 0);
  for (int i = 0; i < 10; ++i) vktSoundMixWithoutOutput(now += 20);
  EXPECT_EQ(vktSoundChannelGetInt(1, 4), 0);
  EXPECT_EQ(vktSoundChannelGetInt(2, 4), 0);
}

TEST_F(SoundTest, PropertiesReadBack) {
  Start(kNoDevice);
  EXPECT_EQ(vktSoundGetInt(3), 24);
  EXPECT_EQ(static_cast<u32>(vktSoundGetInt(4)), 0xff000000u);  // channels 24-31 never free
  EXPECT_EQ(vktSoundGetInt(5), 1);
  EXPECT_EQ(vktSoundGetInt(2), 11000);
  EXPECT_EQ(vktSoundChannelGetInt(4, 1), 11000);
  ASSERT_EQ(vktSoundChannelSetInt(4, 0, 65536), 0);
  EXPECT_EQ(vktSoundChannelGetInt(4, 1), 11000);
  EXPECT_EQ(vktSoundChannelGetInt(4, 0), 65536);
  ASSERT_EQ(vktSoundChannelSetInt(4, 1, 1000000), 0);
  EXPECT_EQ(vktSoundChannelGetInt(4, 1), 262144);
  ASSERT_EQ(vktSoundChannelSetInt(4, 3, 999), 0);
  EXPECT_EQ(vktSoundChannelGetInt(4, 3), 256);
  ASSERT_EQ(vktSoundChannelSetInt(4, 2, -7), 0);
  EXPECT_EQ(vktSoundChannelGetInt(4, 2), -7);
  ASSERT_EQ(vktSoundSetInt(2, 22050), 0);
  EXPECT_EQ(vktSoundChannelGetInt(5, 1), 22050);  // idle channels take the new default
  // A stereo generator before any generator registers nothing.
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  EXPECT_EQ(vktSoundChannelRegister(0, 3, &LogStop, nullptr), 0);
  EXPECT_EQ(mixer->stereoGeneratorRegistered.load(), nullptr);
  EXPECT_EQ(vktSoundChannelRegister(0, 1, &LogStop, nullptr), 0);
  EXPECT_EQ(vktSoundChannelRegister(0, 3, &LogStop, nullptr), 0);
  EXPECT_EQ(mixer->stereoGeneratorRegistered.load(), &LogStop);
}

// A channel's rate reads back as last set, however late the mixer takes the
// commands that set it: it took the waiting ones and brought an older rate back.
TEST_F(SoundTest, AChannelsRateReadsAsLastSetWhateverCommandsStillWait) {
  Start(kNoDevice);
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  {
    std::lock_guard<std::mutex> noMixing(mixer->mixLock);
    ASSERT_EQ(vktSoundChannelSetInt(4, 1, 22050), 0);
    ASSERT_EQ(vktSoundChannelSetInt(4, 1, 44100), 0);
    ASSERT_EQ(vktSoundSetInt(2, 16000), 0);  // an idle channel takes the new default at once
    EXPECT_EQ(vktSoundChannelGetInt(4, 1), 16000);
  }
  vktSoundMixWithoutOutput(vktTimerGetMs() + 1000);
  SoundMixElapsed(1u << 30);
  EXPECT_EQ(vktSoundChannelGetInt(4, 1), 16000);
  // A play takes the rate the channel reads, not the step of the commands before it.
  std::vector<s16> block(160, 1000);
  ASSERT_EQ(vktSoundChannelPlay(4, block.data(), 160, 1, 0), 0);
  vktSoundMixWithoutOutput(vktTimerGetMs() + 1000);
  EXPECT_EQ(mixer->channels[4]->play.step, SoundStepFor(mixer, 16000));
}

TEST_F(SoundTest, NotInitialisedAnswersUnavailable) {
  EXPECT_EQ(vktSoundGetInt(0), -1);
  EXPECT_EQ(vktSoundGetError(), VKT_SOUND_ERR_UNAVAIL);
  EXPECT_EQ(vktSoundGetInt(3), 0);
  EXPECT_EQ(vktSoundChannelStop(0), 1);
  EXPECT_EQ(vktSoundGetFreeChannel(), -1);
}

// Nothing drains while the test holds the mix lock; a full ring makes the
// post fail after its wait, with an error, and the channel is not left busy.
TEST_F(SoundTest, PostIntoAFullRingFailsAndLeavesTheChannelFree) {
  Start(kNoDevice);
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  std::vector<s16> block(100, 1);
  {
    std::lock_guard<std::mutex> noMixing(mixer->mixLock);
    s32 posted = 0;
    while (posted < 200 && vktSoundChannelSetInt(7, 3, posted % 2 ? 100 : 200) == 0) ++posted;
    EXPECT_GE(posted, 80);
    EXPECT_LT(posted, 200);
    EXPECT_EQ(vktSoundGetError(), VKT_SOUND_ERR_TOO_MANY);
    EXPECT_EQ(vktSoundChannelPlay(9, block.data(), 100, 1, 0), 1);  // fails at once now
    EXPECT_EQ(vktSoundGetError(), VKT_SOUND_ERR_TOO_MANY);
    EXPECT_EQ(vktSoundChannelGetInt(9, 4), 0);
    EXPECT_EQ(vktSoundGetFreeChannel(), 0);
  }
  // Once drained, posting works again (the ring has room).
  vktSoundMixWithoutOutput(vktTimerGetMs() + 1000);
  SoundMixElapsed(1u << 30);
  EXPECT_EQ(vktSoundChannelPlay(9, block.data(), 100, 1, 0), 0);
  EXPECT_EQ(vktSoundChannelGetInt(9, 4), 1);
}

// An end callback that replays its channel from the fill thread, while the
// application plays, stops and changes channels as fast as it can.
struct Replayer {
  std::vector<s16>* block;
  std::atomic<int> replays{0};
};
s32 ReplayOnEnd(void* system, void* user) {
  auto* r = static_cast<Replayer*>(user);
  auto* event = static_cast<vktSoundEndOfSampleEvent*>(system);
  if (r->replays++ % 3 == 0) vktSoundChannelPlay(event->channel, r->block->data(), 300, 1, 0);
  return 0;
}

TEST_F(SoundTest, PlayStopStormWhileTheFillThreadMixes) {
  Start();
  std::vector<s16> block = Sine1k(300);
  Replayer replayer{&block};
  for (s32 c = 0; c < 24; ++c) ASSERT_EQ(vktSoundChannelRegister(c, 0, &ReplayOnEnd, &replayer), 0);
  std::mt19937 random(7);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  s32 failures = 0;
  while (std::chrono::steady_clock::now() < end) {
    s32 c = static_cast<s32>(random() % 24);
    switch (random() % 6) {
      case 0:
      case 1: failures += vktSoundChannelPlay(c, block.data(), 300, static_cast<s32>(random() % 3), 0); break;
      case 2: failures += vktSoundChannelStop(c); break;
      case 3: failures += vktSoundChannelSetInt(c, 3, static_cast<s32>(random() % 257)); break;
      case 4: failures += vktSoundChannelSetInt(c, 1, 8000 + static_cast<s32>(random() % 40000)); break;
      default: vktSoundGetFreeChannel(); break;
    }
  }
  EXPECT_EQ(failures, 0);
  for (s32 c = 0; c < 24; ++c) vktSoundChannelUnRegister(c, 0);
  vktSoundStopAllChannels();
  EXPECT_TRUE(WaitFor([] { return static_cast<u32>(vktSoundGetInt(4)) == 0xff000000u; }));
  Stop();  // the replayer lives on this stack
  EXPECT_GT(replayer.replays, 0);
}

// The elapsed-time advance and the fill thread may both want to mix while the
// output starts and stops; a generator sees whether two mixes ever overlap.
struct OverlapProbe {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> calls{0};
};
s32 ProbeGenerator(void* system, void* user) {
  auto* probe = static_cast<OverlapProbe*>(user);
  auto* event = static_cast<vktSoundGeneratorEvent*>(system);
  if (probe->inside.fetch_add(1) != 0) probe->overlapped = true;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (!event->mix) std::memset(event->target, 0, static_cast<size_t>(event->countWanted) * 2);
  probe->calls++;
  probe->inside.fetch_sub(1);
  return event->countWanted;
}

TEST_F(SoundTest, FillThreadAndElapsedAdvanceNeverMixAtOnce) {
  Start();
  OverlapProbe probe;
  s16 dummy[2] = {};
  ASSERT_EQ(vktSoundChannelRegister(0, 1, &ProbeGenerator, &probe), 0);
  ASSERT_EQ(vktSoundChannelPlay(0, dummy, 2, 0, 0), 0);
  std::atomic<bool> done{false};
  std::thread yields([&] {
    u64 now = 0;
    while (!done) {
      now += 25;
      vktSoundMixWithoutOutput(now);
    }
  });
  for (int i = 0; i < 40; ++i) {
    vktSoundSetInt(0, i % 2 ? 256 : 0);  // 0 stops the output, raising it starts it again
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  done = true;
  yields.join();
  Stop();  // the generator's probe lives on this stack
  EXPECT_GT(probe.calls, 10);
  EXPECT_FALSE(probe.overlapped);
}

}  // namespace
