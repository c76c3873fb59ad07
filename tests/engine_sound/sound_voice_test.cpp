// The manager's pool and voice limits on the real mixer: MaxChannels, group
// limits with and without stealing, the group count after a steal, plays the
// runtime refuses, and the class registration of the library's start.
#include <memory>

#include "engine/sound/kv_sound_channels.h"
#include "engine/util/kv_class_factory.h"
#include "kvcrt/api/kv_api.h"
#include "sound_manager_fixture.h"
#include "platform/wav_writer.h"

namespace {

struct SoundVoiceTest : SoundManagerTest {
  std::unique_ptr<CKvSoundData> data;
  void SetUp() override {
    SoundManagerTest::SetUp();
    if (HasFatalFailure()) return;
    data.reset(Load("hum.wav", wavw::Pcm16(std::vector<s16>(4000, 1000), 44100)));
    ASSERT_TRUE(data);
  }
  void TearDown() override {
    KvSoundTerminate();
    data.reset();
    SoundManagerTest::TearDown();
  }
  // A looped spec: its instances play until stopped.
  std::unique_ptr<CKvSoundSpec> Spec(CKvSoundGroup* group = nullptr) {
    auto spec = std::make_unique<CKvSoundSpec>();
    spec->data = data.get();
    spec->group = group;
    spec->flags = kKvSoundSpecLooped;
    return spec;
  }
  static u32 Unfinished(const CKvSoundGroup* group) {
    u32 n = 0;
    for (u32 i = 0; i < Manager()->ActiveCount(); ++i) {
      CKvSoundInstance* instance = Manager()->Active(i);
      if (instance->spec->group == group && !(instance->flags & kKvSoundInstanceFinished)) ++n;
    }
    return n;
  }
};

TEST_F(SoundVoiceTest, MaxChannelsBoundsThePool) {
  ASSERT_EQ(vktSoundGetInt(3), 24);
  EXPECT_EQ(Manager()->MaxInstances(), 8u);
  auto spec = Spec();
  u32 channelsSeen = 0;
  for (int i = 0; i < 8; ++i) {
    CKvSoundInstance* instance = spec->Play(nullptr);
    ASSERT_NE(instance, nullptr) << i;
    ASSERT_LT(instance->channel, 8);
    channelsSeen |= 1u << instance->channel;
  }
  EXPECT_EQ(channelsSeen, 0xFFu);
  EXPECT_EQ(spec->Play(nullptr), nullptr);
  EXPECT_EQ(Manager()->ActiveCount(), 8u);
  Manager()->StopSpecInstances(spec.get());
  EXPECT_EQ(Manager()->ActiveCount(), 0u);
  // Every channel reported idle before the stop returned: all can play again.
  for (int i = 0; i < 8; ++i) EXPECT_NE(spec->Play(nullptr), nullptr) << i;
}

TEST_F(SoundVoiceTest, GroupLimitStealsTheOldestOrRefuses) {
  CKvSoundGroup steal;
  steal.voiceLimit = 2;
  steal.flags = kKvSoundGroupSteal;
  auto spec = Spec(&steal);
  CKvSoundInstance* a = spec->Play(nullptr);
  Manager()->Update();
  CKvSoundInstance* b = spec->Play(nullptr);
  Manager()->Update();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->age, 2);
  EXPECT_EQ(b->age, 1);
  CKvSoundInstance* c = spec->Play(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(a->flags & kKvSoundInstanceFinished);
  EXPECT_FALSE(b->flags & kKvSoundInstanceFinished);
  EXPECT_EQ(steal.playing, 2);
  // The update removes the stolen instance without lowering the count again.
  Manager()->Update();
  EXPECT_EQ(Manager()->ActiveCount(), 2u);
  EXPECT_EQ(steal.playing, 2);
  for (int round = 0; round < 4; ++round) {
    ASSERT_NE(spec->Play(nullptr), nullptr) << round;
    Manager()->Update();
    EXPECT_EQ(steal.playing, 2) << round;
    EXPECT_EQ(Unfinished(&steal), 2u) << round;
  }
  Manager()->StopSpecInstances(spec.get());
  EXPECT_EQ(steal.playing, 0);

  // Equal ages: the first in list order goes.
  CKvSoundInstance* first = spec->Play(nullptr);
  CKvSoundInstance* second = spec->Play(nullptr);
  for (int i = 0; i < 5; ++i) Manager()->Update();
  ASSERT_EQ(first->age, 5);
  ASSERT_EQ(second->age, 5);
  ASSERT_EQ(Manager()->Active(0), first);
  ASSERT_NE(spec->Play(nullptr), nullptr);
  EXPECT_TRUE(first->flags & kKvSoundInstanceFinished);
  EXPECT_FALSE(second->flags & kKvSoundInstanceFinished);
  Manager()->StopSpecInstances(spec.get());

  // Both voices played since the last update: nothing may be stolen, the play fails.
  ASSERT_NE(spec->Play(nullptr), nullptr);
  ASSERT_NE(spec->Play(nullptr), nullptr);
  EXPECT_EQ(spec->Play(nullptr), nullptr);
  EXPECT_EQ(steal.playing, 2);
  EXPECT_EQ(Manager()->ActiveCount(), 2u);
  Manager()->StopSpecInstances(spec.get());

  // Without the steal flag a full group refuses, whatever the ages.
  CKvSoundGroup strict;
  strict.voiceLimit = 2;
  auto strictSpec = Spec(&strict);
  ASSERT_NE(strictSpec->Play(nullptr), nullptr);
  ASSERT_NE(strictSpec->Play(nullptr), nullptr);
  Manager()->Update();
  EXPECT_EQ(strictSpec->Play(nullptr), nullptr);
  EXPECT_EQ(strict.playing, 2);
  EXPECT_EQ(Manager()->ActiveCount(), 2u);
  Manager()->StopSpecInstances(strictSpec.get());
  EXPECT_EQ(strict.playing, 0);

  // Deleting a group stops its instances first: they point at it.
  auto* doomed = new CKvSoundGroup();
  auto doomedSpec = Spec(doomed);
  ASSERT_NE(doomedSpec->Play(nullptr), nullptr);
  delete doomed;
  EXPECT_EQ(Manager()->ActiveCount(), 0u);
  doomedSpec->group = nullptr;
}

TEST_F(SoundVoiceTest, VolumeAndPitchReachTheChannel) {
  CKvSoundGroup group;
  group.voiceLimit = 0;
  group.volume = 2048;
  group.pitch = 8192;
  auto spec = Spec(&group);
  spec->volumeMin = spec->volumeMax = 4096;
  CKvSoundPlayParams params;
  params.volume = 2048;
  params.pitch = 4096;
  CKvSoundInstance* instance = spec->Play(&params);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(vktSoundChannelGetInt(instance->channel, 3), 64);  // 0.5 * 0.5 of 256
  EXPECT_EQ(vktSoundChannelGetInt(instance->channel, 1), 88200);
  // A changed group is applied at the next update; volumes above unity cap at 256.
  group.volume = 4112 * 2;
  group.flags |= kKvSoundGroupChanged;
  Manager()->Update();
  EXPECT_EQ(vktSoundChannelGetInt(instance->channel, 3), 256);
  EXPECT_FALSE(group.flags & kKvSoundGroupChanged);
  Manager()->masterPitch = 2048;
  Manager()->flags |= kKvSoundManagerChanged;
  Manager()->Update();
  EXPECT_EQ(vktSoundChannelGetInt(instance->channel, 1), 44100);
}

TEST(SoundChannelValues, EngineVolumeAndPitchAsChannelValues) {
  struct {
    s16 volume;
    s32 channelVolume;
  } volumes[] = {{4096, 256}, {4100, 256}, {4112, 256}, {32767, 256}, {2048, 128}, {15, 0}, {-4096, -256}};
  for (const auto& v : volumes) EXPECT_EQ(KvSoundChannelVolume(v.volume), v.channelVolume) << v.volume;
  EXPECT_EQ(KvSoundChannelRate(8192, 22050), 44100);
  EXPECT_EQ(KvSoundChannelRate(4096, 11025), 11025);
  EXPECT_EQ(KvSoundChannelRate(32767, 0xFFFFFFFFu), 0x7FFFFFFF);  // no wrap into a negative rate
}

// Only a real range draws a random number, in the order volume, pan, pitch.
TEST_F(SoundVoiceTest, RangesDrawRandomNumbersInOrder) {
  KvRandomReset();
  const u32 r1 = KvRandom(), r2 = KvRandom(), r3 = KvRandom();
  auto spec = Spec();
  spec->volumeMin = 2048;
  spec->volumeMax = 4096;
  spec->panMin = spec->panMax = 100;
  spec->pitchMin = 4096;
  spec->pitchMax = 6096;
  KvRandomReset();
  CKvSoundInstance* instance = spec->Play(nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->volume, static_cast<s16>(2048 + r1 % 2048));
  EXPECT_EQ(instance->pan, 100);
  EXPECT_EQ(instance->pitch, static_cast<s16>(4096 + r2 % 2000));
  EXPECT_EQ(KvRandom(), r3);
  // Fixed values draw nothing.
  auto fixed = Spec();
  KvRandomReset();
  ASSERT_NE(fixed->Play(nullptr), nullptr);
  EXPECT_EQ(KvRandom(), r1);
}

TEST_F(SoundVoiceTest, PauseAndResumeReachTheChannel) {
  auto spec = Spec();
  CKvSoundInstance* instance = spec->Play(nullptr);
  ASSERT_NE(instance, nullptr);
  auto channelPaused = [&](s32 wanted) {
    for (int waited = 0; waited < 2000; waited += 5) {
      if (vktSoundChannelGetInt(instance->channel, 5) == wanted) return true;
      SleepMs(5);
    }
    return false;
  };
  instance->Pause();
  EXPECT_TRUE(channelPaused(1));
  Manager()->Update();
  EXPECT_EQ(Manager()->ActiveCount(), 1u);  // a paused sound is not finished
  instance->Resume();
  EXPECT_TRUE(channelPaused(0));
}

TEST_F(SoundVoiceTest, PlaysThatCannotStartLeaveNothing) {
  CKvSoundGroup group;
  // One byte holds no 16-bit sample: the runtime refuses the play.
  std::unique_ptr<CKvSoundData> tiny(Load("tiny.wav", wavw::Pcm8({200}, 44100)));
  ASSERT_TRUE(tiny);
  CKvSoundSpec spec;
  spec.data = tiny.get();
  spec.group = &group;
  EXPECT_EQ(spec.Play(nullptr), nullptr);
  EXPECT_EQ(Manager()->ActiveCount(), 0u);
  EXPECT_EQ(group.playing, 0);

  CKvSoundSpec empty;
  enginehost::ClearShown();
  EXPECT_EQ(empty.Play(nullptr), nullptr);
  EXPECT_EQ(enginehost::Shown().size(), 1u);
  EXPECT_EQ(Manager()->ActiveCount(), 0u);
}

TEST_F(SoundVoiceTest, StartRegistersTheResourceClasses) {
  const char* names[] = {"CKvSoundData", "CKvSoundDataADPCM", "CKvSoundGroup", "CKvSoundSpec"};
  for (const char* name : names) {
    std::unique_ptr<CKvManaged> made(KvClassFactoryCreate(KvNameHash(name)));
    ASSERT_TRUE(made) << name;
    EXPECT_STREQ(made->GetClassName(), name);
    EXPECT_GT(KvClassFactoryGetSize(KvNameHash(name)), 0u);
  }
}

}  // namespace
