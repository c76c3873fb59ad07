// Sound data, groups and sound settings through the serialisation stream, and a sound setting
// resolving its data and group through a resource group.
#include <cstring>
#include <memory>
#include <string>

#include "engine/sound/kv_sound_data.h"
#include "engine/util/kv_resource.h"
#include "engine/util/kv_serialise.h"
#include "sound_fixture.h"

namespace {

using SoundSerialiseTest = EngineSoundTest;

// Writes out to a RAM file and reads it back into in, both through the type's one Serialise: the
// second argument of the open, 0 or 1, sets the direction. Pass a fresh in, so that a field
// missing from the record shows as a mismatch. The read must succeed, so a record meant to fail
// the stream can't go through here.
template <typename T>
void RoundTrip(T* out, T* in) {
  KvSerialiseOpen("ram://sound.bin", 0);
  out->Serialise();
  KvSerialiseClose();
  KvSerialiseOpen("ram://sound.bin", 1);
  in->Serialise();
  EXPECT_FALSE(KvSerialiseFailed());
  KvSerialiseClose();
}

TEST_F(SoundSerialiseTest, DataGroupAndSpecReadBack) {
  CKvSoundData pcm(kKvSoundFormatPcm8, 11025);
  pcm.SetName("boom");
  ASSERT_TRUE(pcm.SetBufferSize(5));
  // The zero among the bytes means they must be copied and compared by length, not as a string.
  std::memcpy(pcm.samples, "\x01\x80\x7f\x00\xff", 5);
  CKvSoundData pcmIn;
  RoundTrip(&pcm, &pcmIn);
  EXPECT_EQ(pcmIn.NameHash(), KvNameHash("boom"));
  EXPECT_EQ(pcmIn.size, 5u);
  EXPECT_EQ(pcmIn.sampleCount, 5u);
  EXPECT_EQ(pcmIn.sampleRate, 11025u);
  EXPECT_EQ(pcmIn.format, kKvSoundFormatPcm8);
  ASSERT_NE(pcmIn.samples, nullptr);
  EXPECT_EQ(0, std::memcmp(pcmIn.samples, pcm.samples, 5));

  CKvSoundDataADPCM ad(22050, 121, 64);
  ASSERT_TRUE(ad.SetBufferSize(128));
  std::memset(ad.samples, 0x35, 128);
  // 128 bytes in blocks of 64 are two blocks, and 2 * 121 = 242 samples.
  ad.sampleCount = 242;
  CKvSoundDataADPCM adIn;
  RoundTrip(&ad, &adIn);
  EXPECT_EQ(adIn.samplesPerBlock, 121u);
  EXPECT_EQ(adIn.blockAlign, 64u);
  EXPECT_EQ(adIn.sampleCount, 242u);
  EXPECT_EQ(adIn.format, kKvSoundFormatAdpcm);
  EXPECT_EQ(0, std::memcmp(adIn.samples, ad.samples, 128));

  CKvSoundGroup g;
  g.volume = -1234;
  g.pitch = 8192;
  g.voiceLimit = 2;
  g.flags = kKvSoundGroupSteal;
  g.playing = 3;
  CKvSoundGroup gIn;
  RoundTrip(&g, &gIn);
  EXPECT_EQ(gIn.volume, -1234);
  EXPECT_EQ(gIn.pitch, 8192);
  EXPECT_EQ(gIn.voiceLimit, 2);
  EXPECT_EQ(gIn.flags, kKvSoundGroupSteal);
  EXPECT_EQ(gIn.playing, 0);  // not stored

  g.SetName("sfx");
  CKvSoundSpec soundSpec;
  soundSpec.flags = kKvSoundSpecLooped;
  soundSpec.volumeMin = 2048;
  soundSpec.panMin = -4096;
  soundSpec.panMax = 4096;
  soundSpec.pitchMax = 6000;
  soundSpec.data = &pcm;
  soundSpec.group = &g;
  CKvSoundSpec soundSpecIn;
  RoundTrip(&soundSpec, &soundSpecIn);
  EXPECT_EQ(soundSpecIn.flags, kKvSoundSpecLooped);
  EXPECT_EQ(soundSpecIn.volumeMin, 2048);
  EXPECT_EQ(soundSpecIn.panMin, -4096);
  EXPECT_EQ(soundSpecIn.panMax, 4096);
  EXPECT_EQ(soundSpecIn.pitchMax, 6000);
  // After reading, data and group hold name hashes cast to pointers. They mustn't be dereferenced
  // until Resolve has replaced them, and the targets must be named before the spec is written.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(soundSpecIn.data), KvNameHash("boom"));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(soundSpecIn.group), KvNameHash("sfx"));

  // Resolve: through a resource group of the manager.
  CKvResourceManager* manager = CKvResourceManager::Create();
  auto* group = new CKvResourceGroup(KvNameHash("level"));
  auto* data = new CKvSoundData(kKvSoundFormatPcm8, 11025);
  data->SetName("boom");
  auto* sg = new CKvSoundGroup();
  sg->SetName("sfx");
  group->AddResource("CKvSoundData", data);
  group->AddResource("CKvSoundGroup", sg);
  manager->AddGroup(group);
  // Resolve takes no argument, so the group to search has to be current before the call.
  manager->current = group;
  soundSpecIn.Resolve();
  EXPECT_EQ(soundSpecIn.data, data);
  EXPECT_EQ(soundSpecIn.group, sg);
  CKvResourceManager::Destroy();
}

TEST_F(SoundSerialiseTest, DamagedRecordsAllocateNothingHuge) {
  // A record claiming 2 GB of samples in a file of a few bytes.
  KvSerialiseOpen("ram://bad.bin", 0);
  // The claimed size, 0x80000000, is 2^31 bytes, and the stream ends after these three values.
  u32 fields[3] = {KvNameHash("x"), 0x80000000u, 5};
  KvSerialiseUInt32(fields, 3, 32, 4);
  KvSerialiseClose();
  long before = enginehost::HeapUsedBytes();
  CKvSoundData in;
  KvSerialiseOpen("ram://bad.bin", 1);
  in.Serialise();
  EXPECT_TRUE(KvSerialiseFailed());
  KvSerialiseClose();
  EXPECT_EQ(in.samples, nullptr);
  // in is still alive here, so a buffer it had kept would show in the count.
  EXPECT_EQ(enginehost::HeapUsedBytes(), before);

  // An ADPCM record whose block layout would decode outside its blocks.
  CKvSoundDataADPCM bad(22050, 500, 8);
  ASSERT_TRUE(bad.SetBufferSize(16));
  CKvSoundDataADPCM badIn;
  RoundTrip(&bad, &badIn);
  EXPECT_EQ(badIn.samples, nullptr);
  EXPECT_EQ(badIn.size, 0u);
}

}  // namespace
