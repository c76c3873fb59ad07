/*
 * Feeds the mixer from a fixed table of channel slots: the generators resample, scale and mix PCM
 * or ADPCM data into the event's target, and two callbacks record how far a channel's plays have
 * finished. A null position or source in a slot makes the next generator call start from the
 * event's data, and the generators set it back to null when the data ends.
 */
#include "engine/sound/kv_sound_channels.h"

#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_sound_events.h"

namespace {

KvSoundChannelSlot g_slots[kKvSoundChannelTableSize];

inline s32 Saturate(s32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// 8-bit samples count as 16-bit samples of 256 times their value.
struct Pcm8 {
  static constexpr s32 kBytes = 1;
  static s32 At(const u8* p) { return static_cast<s8>(*p) * 256; }
};
struct Pcm16 {
  static constexpr s32 kBytes = 2;
  static s32 At(const u8* p) { return static_cast<s16>(static_cast<u16>(p[0] | (p[1] << 8))); }
};

// Only a sum is clamped: a sample scaled by at most 256/256 still fits 16 bits.
inline void Store(s16* target, s32 v, s32 mix) {
  *target = static_cast<s16>(mix ? Saturate(*target + v) : v);
}

// Channel rate over output rate in 4.12 fixed point.
s32 StepOf(s32 channel) {
  s32 outputRate = vktSoundGetInt(1);
  s32 rate = vktSoundChannelGetInt(channel, 1);
  if (outputRate <= 0 || rate <= 0) return 0;
  // A rate of 22050 on a 44100 output gives 2048, half an input sample per output sample. The
  // shift is done in 64 bits because rates from 524288 up would overflow 32.
  return static_cast<s32>((static_cast<s64>(rate) << 12) / outputRate);
}

template <typename Format>
s32 Generate(vktSoundGeneratorEvent* event, KvSoundPcmState* state) {
  if (!state->position) {
    state->position = reinterpret_cast<const u8*>(event->position);
    // The remaining length counts 16-bit units for both sample formats, hence 2 bytes each even
    // for 8-bit data.
    state->end = state->position + 2 * static_cast<s64>(event->remaining > 0 ? event->remaining : 0);
    state->fraction = 0;
  }
  const s32 step = StepOf(event->channel);
  s32 volume = vktSoundChannelGetInt(event->channel, 3);
  if (volume < 0) volume = 0;
  const s32 mix = event->mix;
  const s32 count = event->countWanted;
  s16* target = event->target;
  const u8* pos = state->position;
  const u8* end = state->end;
  s32 produced = 0;
  bool ended = false;

  // One input sample per output sample: no interpolation is needed and the stored fraction is left
  // untouched.
  if (step == 4096) {
    s64 remaining = (end - pos) / Format::kBytes;
    s32 n = remaining < count ? static_cast<s32>(remaining) : count;
    if (volume == 0) {
      if (!mix)
        for (s32 i = 0; i < n; ++i) target[i] = 0;
    } else {
      for (s32 i = 0; i < n; ++i) Store(target + i, (Format::At(pos + i * Format::kBytes) * volume) >> 8, mix);
    }
    pos += static_cast<s64>(n) * Format::kBytes;
    produced = n;
    // Tested after the advance, so the call that takes the last sample also reports the end.
    ended = end - pos < Format::kBytes;
  } else if (step > 0) {
    const u8* last = end - Format::kBytes;
    s32 fraction = state->fraction;
    while (produced < count) {
      if (pos > last) {
        ended = true;
        break;
      }
      s32 s0 = Format::At(pos);
      // Blends towards the next sample: 100 and 200 at fraction 2048 give 150. The last sample has
      // no successor inside the data, so it is held.
      s32 v = pos < last ? s0 + (((Format::At(pos + Format::kBytes) - s0) * fraction) >> 12) : s0;
      if (volume != 0)
        Store(target + produced, (v * volume) >> 8, mix);
      else if (!mix)
        target[produced] = 0;
      ++produced;
      fraction += step;
      // The whole part moves the position and the rest is kept: fraction 3000 plus step 6144 is
      // 9144, so 2 samples on with 952 left.
      pos += static_cast<s64>(fraction >> 12) * Format::kBytes;
      fraction &= 4095;
    }
    // The count may be reached just as the data runs out; the end is then reported now, not by an
    // empty call later.
    if (!ended && pos > last) ended = true;
    state->fraction = fraction;
  }
  // A step of 0 (a rate of 0) produces nothing and does not end: the mixer
  // fills the rest with silence and asks again in the next pass.
  state->position = pos;
  if (ended) {
    event->endOfSample = 1;
    state->position = nullptr;
  }
  return produced;
}

}  // namespace

KvSoundChannelSlot* KvSoundChannelSlotGet(s32 index) {
  return index >= 0 && index < kKvSoundChannelTableSize ? &g_slots[index] : nullptr;
}

// Leaves the three sequence counters as they are, so later plays go on counting and an old report
// is not taken for theirs.
void KvSoundChannelSlotsReset() {
  for (KvSoundChannelSlot& slot : g_slots) {
    slot.pcm = KvSoundPcmState{};
    slot.adpcm = KvSoundAdpcmState{};
    slot.data = nullptr;
    slot.adpcmSamplesPerBlock = slot.adpcmBlockAlign = slot.adpcmSampleCount = 0;
    slot.spec = nullptr;
    slot.group = nullptr;
    slot.owner = nullptr;
  }
}

s32 KvSoundGenerate8(void* event, void* slot) {
  return Generate<Pcm8>(static_cast<vktSoundGeneratorEvent*>(event), &static_cast<KvSoundChannelSlot*>(slot)->pcm);
}

s32 KvSoundGenerate16(void* event, void* slot) {
  return Generate<Pcm16>(static_cast<vktSoundGeneratorEvent*>(event), &static_cast<KvSoundChannelSlot*>(slot)->pcm);
}

s32 KvSoundGenerateAdpcm(void* eventData, void* slotData) {
  auto* event = static_cast<vktSoundGeneratorEvent*>(eventData);
  KvSoundAdpcmState* state = &static_cast<KvSoundChannelSlot*>(slotData)->adpcm;
  if (!state->source) {
    // The channel's user value names the table entry that holds the data.
    const KvSoundChannelSlot* named = KvSoundChannelSlotGet(vktSoundChannelGetInt(event->channel, 2));
    // A block size of 0 is what a reset slot holds. The decoder could not step from one block to
    // the next with it, so the sample ends at once.
    if (!named || !named->adpcmBlockAlign) {
      event->endOfSample = 1;
      return 0;
    }
    // Rounded down to an even count, so the data spans a multiple of 4 bytes: 7 units become 6, or
    // 12 bytes.
    s32 remaining = event->remaining > 0 ? event->remaining & ~1 : 0;
    state->source = reinterpret_cast<const u8*>(event->position);
    state->end = state->source + 2 * static_cast<s64>(remaining);
    state->samplesPerBlock = named->adpcmSamplesPerBlock;
    state->blockAlign = named->adpcmBlockAlign;
    state->samplesLeft = static_cast<s32>(named->adpcmSampleCount);
    state->fraction = 0;
    // No codes left and a null block make the decoder begin by reading a block header at source.
    state->codesLeft = 0;
    state->index = 0;
    state->block = nullptr;
  }
  s32 volume = vktSoundChannelGetInt(event->channel, 3);
  s32 ended = 0;
  // With a step of 0 the decoder returns 0 and leaves ended clear, so a rate of 0 holds the
  // position.
  s32 produced = KvSoundAdpcmDecode(state, event->target, event->countWanted, StepOf(event->channel),
                                    volume < 0 ? 0 : volume, event->mix, &ended);
  if (ended) {
    event->endOfSample = 1;
    state->source = nullptr;
  }
  return produced;
}

s32 KvSoundEndOfSample(void* eventData, void* slotData) {
  auto* event = static_cast<vktSoundEndOfSampleEvent*>(eventData);
  // More plays are to come, so no end is recorded yet.
  if (event->playsLeft != 0) return 1;
  auto* slot = static_cast<KvSoundChannelSlot*>(slotData);
  // A number rather than a flag: a report for play 5 does not make play 6 look ended.
  slot->endedSequence.store(slot->playSequence.load(std::memory_order_acquire), std::memory_order_release);
  return 0;
}

s32 KvSoundChannelStoppedReport(void*, void* slotData) {
  auto* slot = static_cast<KvSoundChannelSlot*>(slotData);
  slot->stoppedSequence.store(slot->playSequence.load(std::memory_order_acquire), std::memory_order_release);
  return 0;
}

s32 KvSoundChannelVolume(s16 volume) {
  // Divides by 16, so 2048 gives 128 and 4096 gives 256; anything louder is held at 256.
  if ((volume & ~15) > 4096) return 256;
  return volume >> 4;
}

s32 KvSoundChannelRate(s16 pitch, u32 sampleRate) {
  // A pitch of 4096 keeps the sample rate, and 8192 turns 22050 into 44100. The product needs 64
  // bits, and the result is capped to fit an s32.
  s64 rate = (static_cast<s64>(pitch) * static_cast<s64>(sampleRate)) >> 12;
  return rate > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(rate);
}
