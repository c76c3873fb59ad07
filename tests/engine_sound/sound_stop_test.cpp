// Stopping before freeing: when a spec, its data or all sounds are stopped,
// the call returns only once the mixer has reported the channels idle, so the
// samples may be freed. The sounds here are silent; their samples are
// overwritten with loud values once a stop returns, so anything the mixer
// still read afterwards would be heard in the output. The storm at the end
// also runs under the address sanitizer build.
#include <cstring>
#include <memory>
#include <random>

#include "kvcrt/api/kv_api.h"
#include "sound_manager_fixture.h"

namespace {

CKvSoundData* SilentData(u32 format) {
  CKvSoundData* data = format == kKvSoundFormatAdpcm ? new CKvSoundDataADPCM(44100, 505, 256)
                                                     : new CKvSoundData(format, 44100);
  // Four ADPCM blocks of zero codes from a zero header decode to zeros.
  data->SetBufferSize(1024);
  std::memset(data->samples, 0, data->size);
  return data;
}

void MakeLoud(CKvSoundData* data) { std::memset(data->samples, 0x55, data->size); }

const u32 kFormats[] = {kKvSoundFormatPcm8, kKvSoundFormatPcm16, kKvSoundFormatAdpcm};

// The longest fade the mixer allows: a stop keeps the channel reading its
// samples for about 60 ms of output after the stop command is taken.
struct SoundStopTest : SoundManagerTest {
  int FadeMs() override { return 2500; }
};

TEST_F(SoundStopTest, StopsReturnOnlyWhenTheMixerIsDone) {
  enum Way { kDeleteSpec, kStopUpdateThenDeleteSpec, kStopAll, kDeleteGroup };
  for (Way way : {kDeleteSpec, kStopUpdateThenDeleteSpec, kStopAll, kDeleteGroup}) {
    for (u32 format : kFormats) {
      SCOPED_TRACE(testing::Message() << "way " << way << " format " << format);
      std::unique_ptr<CKvSoundData> data(SilentData(format));
      auto* group = new CKvSoundGroup();
      auto* spec = new CKvSoundSpec();
      spec->data = data.get();
      spec->group = group;
      spec->flags = kKvSoundSpecLooped;
      CKvSoundInstance* instance = spec->Play(nullptr);
      ASSERT_NE(instance, nullptr);
      SleepMs(30);
      switch (way) {
        case kDeleteSpec: delete spec; spec = nullptr; break;
        case kStopUpdateThenDeleteSpec:
          // The instance is gone from the list before the spec is deleted;
          // its channel may still be fading.
          instance->Stop();
          Manager()->Update();
          ASSERT_EQ(Manager()->ActiveCount(), 0u);
          delete spec;
          spec = nullptr;
          break;
        case kStopAll: Manager()->StopAll(); break;
        case kDeleteGroup: delete group; group = nullptr; spec->group = nullptr; break;
      }
      EXPECT_EQ(Manager()->ActiveCount(), 0u);
      MakeLoud(data.get());
      SleepMs(100);
      delete spec;
      delete group;
    }
  }
  EXPECT_TRUE(soundhost::Running());
  KvSoundTerminate();
  soundhost::WaitWritten(outFile, kFillAheadFrames + 8820);
  soundhost::Stop();
  EXPECT_TRUE(soundhost::AllSilent(outFile)) << "the mixer read samples after their stop returned";
}

// A removed instance's pool slot serves the next play at once, while its old
// channel may still be fading out: the end of the old sample on that channel
// must not finish the new play.
TEST_F(SoundStopTest, OldChannelDoesNotFinishTheReusedInstance) {
  std::unique_ptr<CKvSoundData> shortData(SilentData(kKvSoundFormatPcm16));
  shortData->SetBufferSize(200);  // 100 samples: ends well inside the fade
  std::memset(shortData->samples, 0, shortData->size);
  std::unique_ptr<CKvSoundData> longData(SilentData(kKvSoundFormatPcm16));
  CKvSoundSpec shortSpec, loopSpec;
  shortSpec.data = shortData.get();
  loopSpec.data = longData.get();
  loopSpec.flags = kKvSoundSpecLooped;
  CKvSoundInstance* first = shortSpec.Play(nullptr);
  ASSERT_NE(first, nullptr);
  const u16 oldChannel = first->channel;
  first->Stop();
  Manager()->Update();
  ASSERT_EQ(Manager()->ActiveCount(), 0u);
  CKvSoundInstance* second = loopSpec.Play(nullptr);
  ASSERT_EQ(second, first);
  ASSERT_NE(second->channel, oldChannel);
  SleepMs(200);
  Manager()->Update();
  EXPECT_EQ(Manager()->ActiveCount(), 1u);
  EXPECT_EQ(second->spec, &loopSpec);
  EXPECT_FALSE(second->flags & kKvSoundInstanceFinished);
}

struct SoundStormTest : SoundManagerTest {
  int FadeMs() override { return 400; }
};

// Plays, steals, stops, updates and frees in random order: the output stays
// silent and (under the sanitizer) nothing reads freed samples.
TEST_F(SoundStormTest, PlayStopFreeStorm) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<CKvSoundData*> datas;
    std::vector<CKvSoundGroup*> groups;
    std::vector<CKvSoundSpec*> specs;
    for (int i = 0; i < 3; ++i) datas.push_back(SilentData(kFormats[rng() % 3]));
    for (int i = 0; i < 2; ++i) {
      groups.push_back(new CKvSoundGroup());
      groups.back()->voiceLimit = 2;
      groups.back()->flags = i == 0 ? kKvSoundGroupSteal : 0;
    }
    for (int i = 0; i < 4; ++i) {
      auto* spec = new CKvSoundSpec();
      spec->data = datas[rng() % datas.size()];
      spec->group = rng() % 3 == 0 ? nullptr : groups[rng() % groups.size()];
      spec->flags = rng() % 2 ? kKvSoundSpecLooped : 0;
      spec->pitchMin = 2048;
      spec->pitchMax = 12000;
      specs.push_back(spec);
    }
    for (int step = 0; step < 12; ++step) {
      switch (rng() % 4) {
        case 0:
        case 1: specs[rng() % specs.size()]->Play(nullptr); break;
        case 2: Manager()->Update(); break;
        default:
          if (Manager()->ActiveCount() > 0) Manager()->Active(rng() % Manager()->ActiveCount())->Stop();
          break;
      }
      if (rng() % 3 == 0) SleepMs(2);
    }
    // Tear down in a random order. Data whose every spec is gone is made loud:
    // no channel may still be reading it.
    std::vector<int> order;
    for (int i = 0; i < 9; ++i) order.push_back(i);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> dataAlive(datas.size(), true), specAlive(specs.size(), true);
    for (int item : order) {
      if (item < 3) {
        delete datas[item];
        dataAlive[item] = false;
      } else if (item < 5) {
        delete groups[item - 3];
      } else {
        delete specs[item - 5];
        specAlive[item - 5] = false;
      }
      for (size_t d = 0; d < datas.size(); ++d) {
        if (!dataAlive[d]) continue;
        bool referenced = false;
        for (size_t s = 0; s < specs.size(); ++s) referenced |= specAlive[s] && specs[s]->data == datas[d];
        if (!referenced) MakeLoud(datas[d]);
      }
    }
    ASSERT_EQ(Manager()->ActiveCount(), 0u);
  }
  KvSoundTerminate();
  soundhost::WaitWritten(outFile, kFillAheadFrames + 8820);
  soundhost::Stop();
  EXPECT_TRUE(soundhost::AllSilent(outFile)) << "the mixer read samples after their stop returned";
}

}  // namespace
