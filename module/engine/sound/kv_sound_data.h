// The engine's sound resources: sample blocks (PCM and IMA ADPCM), groups
// sharing volume, pitch and a voice limit, and playable specs with ranges.
#pragma once

#include "engine/util/kv_array.h"
#include "engine/util/kv_managed.h"

struct CKvSoundPlayParams;
class CKvSoundInstance;

constexpr u32 kKvSoundFormatPcm8 = 0;
constexpr u32 kKvSoundFormatPcm16 = 1;
constexpr u32 kKvSoundFormatAdpcm = 2;

class CKvSoundData : public CKvResource {
 public:
  CKvSoundData() = default;
  CKvSoundData(u32 format, u32 sampleRate) : sampleRate(sampleRate), format(format) {}
  ~CKvSoundData() override;
  CKvSoundData(const CKvSoundData&) = delete;
  CKvSoundData& operator=(const CKvSoundData&) = delete;

  static CKvManaged* Create();
  void Serialise() override;
  const char* GetClassName() const override { return "CKvSoundData"; }

  // A buffer of `bytes` uninitialised bytes; the sample count follows the
  // format. False when the buffer could not be had (the data is then empty).
  bool SetBufferSize(u32 bytes);
  // Views of the samples that borrow the buffer (the array frees nothing).
  void Samples8(CKvArray<s8>* view) const;
  void Samples16(CKvArray<s16>* view) const;

  u32 size = 0;
  u32 sampleCount = 0;
  u8* samples = nullptr;  // owned
  u32 sampleRate = 44100;
  u32 format = kKvSoundFormatPcm16;

 protected:
  void SerialiseData();
};

class CKvSoundDataADPCM : public CKvSoundData {
 public:
  CKvSoundDataADPCM() : CKvSoundData(kKvSoundFormatAdpcm, 44100) {}
  CKvSoundDataADPCM(u32 sampleRate, u32 samplesPerBlock, u32 blockAlign)
      : CKvSoundData(kKvSoundFormatAdpcm, sampleRate), samplesPerBlock(samplesPerBlock), blockAlign(blockAlign) {}

  static CKvManaged* Create();
  void Serialise() override;
  const char* GetClassName() const override { return "CKvSoundDataADPCM"; }

  // Whether a block layout can be decoded without reading outside a block.
  static bool LayoutValid(u32 samplesPerBlock, u32 blockAlign);

  u32 samplesPerBlock = 0;
  u32 blockAlign = 0;
};

constexpr u16 kKvSoundGroupChanged = 0x1;
constexpr u16 kKvSoundGroupSteal = 0x2;

class CKvSoundGroup : public CKvResource {
 public:
  CKvSoundGroup() = default;
  // Its instances stop first: they keep a pointer to their group.
  ~CKvSoundGroup() override;
  CKvSoundGroup(const CKvSoundGroup&) = delete;
  CKvSoundGroup& operator=(const CKvSoundGroup&) = delete;
  static CKvManaged* Create() { return new CKvSoundGroup(); }
  bool ParseAttribute(CKvTextParser*, const char*) override { return false; }
  void Serialise() override;
  const char* GetClassName() const override { return "CKvSoundGroup"; }
  // Stops the group's oldest instance that was played before the last update
  // (without the newest active instance when excludeLast is set); false when
  // none qualifies.
  bool StopOldest(bool excludeLast);

  s16 volume = 4096;
  s16 reserved = 0;
  s16 pitch = 4096;
  u16 voiceLimit = 4;
  u16 playing = 0;
  u16 flags = 0;
};

constexpr u16 kKvSoundSpecLooped = 0x1;

class CKvSoundSpec : public CKvResource {
 public:
  CKvSoundSpec() = default;
  // Stops the spec's playing instances first.
  ~CKvSoundSpec() override;
  CKvSoundSpec(const CKvSoundSpec&) = delete;
  CKvSoundSpec& operator=(const CKvSoundSpec&) = delete;
  static CKvManaged* Create() { return new CKvSoundSpec(); }
  bool ParseAttribute(CKvTextParser*, const char*) override { return false; }
  void Serialise() override;
  void Resolve() override;
  const char* GetClassName() const override { return "CKvSoundSpec"; }
  // Plays the spec (params may be null); the instance, or null when no
  // instance, channel or voice of the group is free or the data cannot play.
  CKvSoundInstance* Play(const CKvSoundPlayParams* params);

  u16 flags = 0;
  s16 volumeMin = 4096, volumeMax = 4096;
  s16 panMin = 0, panMax = 0;
  s16 pitchMin = 4096, pitchMax = 4096;
  CKvSoundData* data = nullptr;
  CKvSoundGroup* group = nullptr;
};
