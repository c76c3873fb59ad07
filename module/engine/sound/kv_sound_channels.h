// The sound manager's per-channel table and the callbacks the runtime's mixer
// calls on its fill thread: the PCM and IMA-ADPCM generators, the end of a
// sample and the channel's stop.
//
// The table is module-wide and never freed, so a callback that the mixer
// still holds for a channel never reaches freed memory through its user
// data. A channel's s32 user value names its entry by index: a pointer does
// not fit in it.
#pragma once

#include <atomic>

#include "engine/sound/kv_sound_adpcm.h"
#include "vkt/vkt_types.h"

class CKvSoundData;
class CKvSoundGroup;
class CKvSoundInstance;
class CKvSoundSpec;

// The runtime has 24 mixer channels; the table has room for a few more.
constexpr s32 kKvSoundChannelTableSize = 32;

// 8-bit and 16-bit PCM generator position.
struct KvSoundPcmState {
  const u8* position;  // null: start again from the mixer's event
  const u8* end;
  s32 fraction;  // 12 bits
  CKvSoundInstance* instance;
};

struct KvSoundChannelSlot {
  KvSoundPcmState pcm;
  KvSoundAdpcmState adpcm;
  // What the channel's latest play was started with; kept until the next
  // play, so resources can wait for a channel whose instance is gone. The
  // channel's user value holds the index of this entry, where the ADPCM
  // generator finds its data's layout.
  const CKvSoundData* data;
  const CKvSoundSpec* spec;
  const CKvSoundGroup* group;
  // The ADPCM layout, copied at the play: the generator never reads the data
  // object itself, which may be in its destructor waiting for this channel.
  u32 adpcmSamplesPerBlock;
  u32 adpcmBlockAlign;
  u32 adpcmSampleCount;
  // The instance playing on the channel (application thread only).
  CKvSoundInstance* owner;
  // Each play raises the sequence; the mixer's stop and end-of-sample
  // callbacks copy the sequence of the play they report, so a report is
  // always matched with the play it belongs to.
  std::atomic<u32> playSequence;
  std::atomic<u32> stoppedSequence;
  std::atomic<u32> endedSequence;
};

KvSoundChannelSlot* KvSoundChannelSlotGet(s32 index);
// Back to the state of a channel that never played (positions cleared).
void KvSoundChannelSlotsReset();

// Whether the mixer has reported the play `sequence` of the slot idle: it
// reads none of its samples any more.
inline bool KvSoundChannelStopped(const KvSoundChannelSlot* slot, u32 sequence) {
  return static_cast<s32>(slot->stoppedSequence.load(std::memory_order_acquire) - sequence) >= 0;
}
inline bool KvSoundChannelEnded(const KvSoundChannelSlot* slot, u32 sequence) {
  return static_cast<s32>(slot->endedSequence.load(std::memory_order_acquire) - sequence) >= 0;
}

// Mixer callbacks; the user data is the channel's slot.
s32 KvSoundGenerate8(void* event, void* slot);
s32 KvSoundGenerate16(void* event, void* slot);
s32 KvSoundGenerateAdpcm(void* event, void* slot);
s32 KvSoundEndOfSample(void* event, void* slot);
s32 KvSoundChannelStoppedReport(void* event, void* slot);

// An engine volume (4096 = 1.0) as a channel volume 0..256, and an engine
// pitch with a sample rate as a channel rate.
s32 KvSoundChannelVolume(s16 volume);
s32 KvSoundChannelRate(s16 pitch, u32 sampleRate);
