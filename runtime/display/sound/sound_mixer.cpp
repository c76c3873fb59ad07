// The mixing side: resampling, a channel's step through its sample (or its
// generator), end of sample, fades, and the mix of every channel into the
// output target. Runs on the fill thread, or inside the elapsed-time advance;
// never on both at once (the mixer's mix lock).
#include <algorithm>
#include <cstring>

#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"

namespace {

inline s16 Saturate(s32 v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<s16>(v);
}

inline bool ChannelHasGenerator(const vktSoundChannel* c) { return c->generator || c->stereoGenerator; }

// One interpolated value into the target, by mode; volume 0 in add mode only advances.
template <SoundMixMode Mode, bool Silent>
inline void Emit(s16* target, s32 v, s32 volume) {
  if constexpr (Mode == SOUND_MIX_ADD) {
    if constexpr (!Silent) *target = Saturate(*target + ((v * volume) >> 8));
  } else if constexpr (Mode == SOUND_MIX_OVERWRITE_SATURATE) {
    *target = Silent ? 0 : Saturate((v * volume) >> 8);
  } else {
    if constexpr (Silent)
      *target = 0;
    else
      *target = static_cast<s16>((v * volume) >> 8);
  }
}

// The main interpolation loop while the position is before the last sample.
template <SoundMixMode Mode, bool Silent>
s32 InterpolateRun(s16*& pos, const s16* last, s32& fraction, s32 step, s32 volume, s16* target, s32 count) {
  s32 produced = 0;
  while (produced < count && pos < last) {
    s32 s0 = pos[0];
    s32 s1 = pos[1];
    Emit<Mode, Silent>(target + produced, s0 + (((s1 - s0) * fraction) >> 12), volume);
    ++produced;
    fraction += step;
    pos += fraction >> 12;
    fraction &= 4095;
  }
  return produced;
}

template <SoundMixMode Mode, bool Silent>
s32 ResampleImpl(vktSoundResampleState* st, s16* target, s32 count, bool* ended) {
  *ended = false;
  s16* pos = st->position;
  s32 fraction = st->fraction;
  const s32 step = st->step;
  const s32 volume = st->volume;
  const s16* last = st->end - 1;
  s32 produced = 0;

  if (st->seamFlag) {
    s32 seam = st->seamSample;
    while (fraction < 4096) {
      if (produced == count) {
        st->fraction = fraction;
        return produced;
      }
      s32 s0 = pos[0];
      Emit<Mode, Silent>(target + produced, seam + (((s0 - seam) * fraction) >> 12), volume);
      ++produced;
      fraction += step;
    }
    pos += (fraction >> 12) - 1;
    fraction &= 4095;
    st->seamFlag = 0;
    st->seamSample = 0;
  }

  while (produced < count) {
    produced += InterpolateRun<Mode, Silent>(pos, last, fraction, step, volume, target + produced, count - produced);
    if (produced == count) break;
    if (pos == last) {
      s32 s0 = pos[0];
      if (st->playsLeft == 1) {
        // The last pass: fade the final sample to zero over one step, so it ends without a click.
        Emit<Mode, Silent>(target + produced, s0 + ((-(s0 * fraction)) >> 12), volume);
        ++produced;
        fraction += step;
        pos += fraction >> 12;
        fraction &= 4095;
        continue;
      }
      st->seamSample = static_cast<s16>(s0);
      st->seamFlag = 1;
      *ended = true;
      break;
    }
    *ended = true;  // past the last sample
    break;
  }
  st->position = pos;
  st->fraction = fraction;
  return produced;
}

void ZeroValues(s16* target, s32 count) {
  if (count > 0) std::memset(target, 0, static_cast<size_t>(count) * sizeof(s16));
}

bool GrowBuffer(s16** buffer, s32* bytes, s32 wanted) {
  if (*bytes >= wanted) return true;
  void* grown = vktReallocOS(*buffer, static_cast<size_t>(wanted));
  if (!grown) return false;
  *buffer = static_cast<s16*>(grown);
  *bytes = wanted;
  return true;
}

// Idle first, report second: a stop callback tells its listener the channel
// is free, so the busy bit must already be clear for any thread that acts on
// that report (the mix's closing store of the mask comes too late for it).
void StopAndReport(vktSoundChannel* c) {
  c->play.position = nullptr;
  c->mixer->busyMask.fetch_and(~(1u << c->index), std::memory_order_release);
  if (!c->stopCallback) return;
  vktSoundStopEvent event{};
  event.channel = c->index;
  SoundCallApp(c->stopCallback, &event, c->stopUserData);
}

// Returns true when the channel stopped for good.
bool EndOfSample(vktSoundChannel* c, s16* rest, s32 values, SoundMixMode mode) {
  vktSoundResampleState& p = c->play;
  if (p.playsLeft != 0) p.playsLeft -= 1;
  if (c->loopForever) p.playsLeft = -1;
  if (ChannelHasGenerator(c)) p.position = p.end;
  intptr_t overshoot = std::max<intptr_t>(0, p.position - p.end);
  if (c->endCallback) {
    vktSoundEndOfSampleEvent event{c->index, p.playsLeft, nullptr, 0};
    s32 goOn = SoundCallApp(c->endCallback, &event, c->endUserData);
    if (goOn) {
      if (event.newSample && event.newSampleCount > 0) {
        overshoot %= event.newSampleCount;
        p.loopStart = event.newSample + overshoot;
        p.position = p.loopStart;
        p.end = p.loopStart + event.newSampleCount;
      } else {
        p.position = p.loopStart;
      }
      return false;
    }
    StopAndReport(c);
    if (mode == SOUND_MIX_OVERWRITE) ZeroValues(rest, values);
    return true;
  }
  if (p.playsLeft == 0) {
    StopAndReport(c);
    if (mode == SOUND_MIX_OVERWRITE) ZeroValues(rest, values);
    return true;
  }
  // A very high step can overshoot by more than a whole loop; wrap it so the position stays inside.
  intptr_t loopLength = p.end - p.loopStart;
  if (loopLength > 0) overshoot %= loopLength;
  p.position = p.loopStart + overshoot;
  return false;
}

// Volume applied while copying at the output rate.
template <SoundMixMode Mode>
void CopyScaled(s16* target, const s16* source, s32 count, s32 volume) {
  if (volume == 0) {
    if constexpr (Mode == SOUND_MIX_OVERWRITE) ZeroValues(target, count);
    return;
  }
  for (s32 i = 0; i < count; ++i) {
    s16 v = Saturate((source[i] * volume) >> 8);
    if constexpr (Mode == SOUND_MIX_ADD)
      target[i] = Saturate(target[i] + v);
    else
      target[i] = v;
  }
}

// The sample path: true when the channel ended for good within these values.
bool ChannelMix(vktSoundChannel* c, s16* target, s32 n, SoundMixMode mode, bool stereo) {
  vktSoundResampleState& p = c->play;
  vktCallbackFn generator = stereo ? c->stereoGenerator : c->generator;
  const s32 perFrame = stereo ? 2 : 1;
  if (generator) {
    void* userData = stereo ? c->stereoGeneratorUserData : c->generatorUserData;
    s32 emptyCalls = 0;
    while (n > 0) {
      vktSoundGeneratorEvent event{};
      event.channel = c->index;
      event.target = target;
      event.countWanted = n;
      event.mix = mode == SOUND_MIX_ADD ? 1 : 0;
      event.position = p.position;
      event.remaining = static_cast<s32>(p.end - p.position);
      event.stereo = stereo ? 1 : 0;
      s32 made = SoundCallApp(generator, &event, userData);
      made = std::clamp(made, 0, n);
      n -= made;
      target += made * perFrame;
      emptyCalls = made == 0 ? emptyCalls + 1 : 0;
      if (event.endOfSample && emptyCalls < 2) {
        if (EndOfSample(c, target, n * perFrame, mode)) return true;
      } else if (made == 0) {
        // A generator that makes nothing and does not end would spin the fill thread forever.
        if (mode == SOUND_MIX_OVERWRITE) ZeroValues(target, n * perFrame);
        return false;
      }
    }
    return false;
  }

  if (p.step == 4096) {
    while (n > 0) {
      s32 remaining = static_cast<s32>(std::max<intptr_t>(0, p.end - p.position));
      s32 count = std::min(remaining, n);
      if (mode == SOUND_MIX_ADD)
        CopyScaled<SOUND_MIX_ADD>(target, p.position, count, p.volume);
      else
        CopyScaled<SOUND_MIX_OVERWRITE>(target, p.position, count, p.volume);
      p.position += count;
      target += count;
      n -= count;
      if (p.position >= p.end) {
        if (EndOfSample(c, target, n, mode)) return true;
      }
    }
    return false;
  }

  while (n > 0) {
    bool ended = false;
    s32 made = vktSoundResample(&p, target, n, mode, &ended);
    target += made;
    n -= made;
    if (ended) {
      if (EndOfSample(c, target, n, mode)) {
        p.seamFlag = 0;
        return true;
      }
    }
  }
  return false;
}

// The fade ramp over the values the channel has just produced.
void Fade(vktSoundChannel* c, s16* values, s32 count, bool stereo) {
  const s32 steps = SoundModuleGet().fadeSteps;
  if (steps <= 0) {
    c->fadeStepsLeft = 0;
    return;
  }
  const s32 period = stereo ? 2 * kSoundFadeFramesPerStep : kSoundFadeFramesPerStep;
  s32 gain = c->fadingIn ? steps - c->fadeStepsLeft : c->fadeStepsLeft;
  for (s32 i = 0; i < count; ++i) {
    if (c->fadeCounter % period == 0) {
      c->fadeStepsLeft -= 1;
      if (c->fadeStepsLeft <= 0) {
        c->fadeStepsLeft = 0;
        if (!c->fadingIn) ZeroValues(values + i, count - i);
        return;
      }
      gain = c->fadingIn ? steps - c->fadeStepsLeft : c->fadeStepsLeft;
    }
    values[i] = static_cast<s16>(values[i] * gain / steps);
    c->fadeCounter += 1;
  }
}

// One channel's share of a mix: true when it wrote into the target.
bool ChannelMixStep(vktSoundMixer* mixer, vktSoundChannel* c, s16* target, s32 n, SoundMixMode mode, bool stereo) {
  if (c->fadeStepsLeft == 0) {
    if (c->stopping) {
      c->stopping = 0;
      StopAndReport(c);
      return false;
    }
    if (c->paused.load(std::memory_order_relaxed)) return false;
  }
  const s32 values = stereo ? 2 * n : n;
  if (c->fadeStepsLeft == 0) {
    if (ChannelMix(c, target, n, mode, stereo)) {
      c->stopping = 0;
      c->fadeStepsLeft = 0;
    }
    return true;
  }
  // A fading channel is mixed and faded on its own span, then added, so the
  // channels mixed before it are not faded with it.
  if (!GrowBuffer(&mixer->fadeScratch, &mixer->fadeScratchBytes, values * static_cast<s32>(sizeof(s16)))) return false;
  s16* own = mixer->fadeScratch;
  if (ChannelMix(c, own, n, SOUND_MIX_OVERWRITE, stereo)) {
    c->stopping = 0;
    c->fadeStepsLeft = 0;
  } else {
    Fade(c, own, values, stereo);
  }
  if (mode == SOUND_MIX_OVERWRITE) {
    std::memcpy(target, own, static_cast<size_t>(values) * sizeof(s16));
  } else {
    for (s32 i = 0; i < values; ++i) target[i] = Saturate(target[i] + own[i]);
  }
  return true;
}

}  // namespace

s32 vktSoundResample(vktSoundResampleState* state, s16* target, s32 count, SoundMixMode mode, bool* ended) {
  if (mode == SOUND_MIX_ADD)
    return state->volume == 0 ? ResampleImpl<SOUND_MIX_ADD, true>(state, target, count, ended)
                              : ResampleImpl<SOUND_MIX_ADD, false>(state, target, count, ended);
  if (mode == SOUND_MIX_OVERWRITE_SATURATE)
    return state->volume == 0 ? ResampleImpl<SOUND_MIX_OVERWRITE_SATURATE, true>(state, target, count, ended)
                              : ResampleImpl<SOUND_MIX_OVERWRITE_SATURATE, false>(state, target, count, ended);
  return state->volume == 0 ? ResampleImpl<SOUND_MIX_OVERWRITE, true>(state, target, count, ended)
                            : ResampleImpl<SOUND_MIX_OVERWRITE, false>(state, target, count, ended);
}

void SoundChannelInit(vktSoundChannel* c, vktSoundMixer* mixer, s32 index) {
  c->endCallback = nullptr;
  c->endUserData = nullptr;
  c->generator = nullptr;
  c->generatorUserData = nullptr;
  c->stereoGenerator = nullptr;
  c->stereoGeneratorUserData = nullptr;
  c->stopUserData = nullptr;
  c->stopCallback = nullptr;
  c->apiVolume.store(256, std::memory_order_relaxed);
  c->index = index;
  c->mixerVolume = 256;
  c->play = vktSoundResampleState{};
  c->play.step = 1;
  c->play.volume = 256;
  c->paused.store(0, std::memory_order_relaxed);
  c->userValue.store(0, std::memory_order_relaxed);
  c->rate.store(kSoundDefaultRate, std::memory_order_relaxed);
  c->loopForever = 0;
  c->fadeStepsLeft = 0;
  c->fadingIn = 0;
  c->stopping = 0;
  c->fadeCounter = 0;
  c->mixer = mixer;
}

// Kept in 32 bits: at a 22050 Hz output the highest rates give steps above
// 32767, which 16 bits would turn negative and walk the position backwards
// out of the sample. A negative rate plays nothing rather than backwards.
s32 SoundStepFor(const vktSoundMixer* mixer, s32 rate) {
  if (rate == mixer->outputRate) return 4096;
  if (rate <= 0) return 0;
  if (rate > kSoundMaxRate) rate = kSoundMaxRate;
  return (rate * mixer->stepFactor) >> 8;
}

void SoundMixerMix(vktSoundMixer* mixer, s16* target, s32 n) {
  const bool stereo = mixer->stereo;
  const s32 values = stereo ? 2 * n : n;
  if (stereo) {
    if (!GrowBuffer(&mixer->scratch, &mixer->scratchBytes, n * static_cast<s32>(sizeof(s16)))) {
      ZeroValues(target, values);
      return;
    }
    ZeroValues(mixer->scratch, n);
    ZeroValues(target, values);
  }
  bool wroteMono = false, wroteStereo = false;
  u32 playing = 0;
  for (s32 i = mixer->channelCount - 1; i >= 0; --i) {
    vktSoundChannel* c = mixer->channels[i];
    if (!c || !c->IsPlaying()) continue;
    if (!stereo) {
      if (ChannelMixStep(mixer, c, target, n, wroteMono ? SOUND_MIX_ADD : SOUND_MIX_OVERWRITE, false)) wroteMono = true;
    } else if (c->stereoGenerator) {
      if (ChannelMixStep(mixer, c, target, n, wroteStereo ? SOUND_MIX_ADD : SOUND_MIX_OVERWRITE, true))
        wroteStereo = true;
    } else {
      if (ChannelMixStep(mixer, c, mixer->scratch, n, wroteMono ? SOUND_MIX_ADD : SOUND_MIX_OVERWRITE, false))
        wroteMono = true;
    }
    if (c->IsPlaying()) playing |= 1u << i;
  }
  if (!wroteMono && !wroteStereo) {
    ZeroValues(target, values);
  } else {
    if (stereo && wroteMono) {
      const s16* mono = mixer->scratch;
      if (wroteStereo) {
        for (s32 f = 0; f < n; ++f) {
          target[2 * f] = Saturate(target[2 * f] + mono[f]);
          target[2 * f + 1] = Saturate(target[2 * f + 1] + mono[f]);
        }
      } else {
        for (s32 f = 0; f < n; ++f) target[2 * f] = target[2 * f + 1] = mono[f];
      }
    }
    const s32 master = mixer->masterVolume.load(std::memory_order_relaxed);
    if (master == 0) {
      ZeroValues(target, values);
    } else if (master != 256) {
      for (s32 i = 0; i < values; ++i) target[i] = static_cast<s16>((target[i] * master) >> 8);
    }
  }
  mixer->busyMask.store(mixer->pendingStartMask.load(std::memory_order_acquire) | playing, std::memory_order_release);
}

namespace {
struct ExtraSource {
  SoundExtraSource function = nullptr;
  void* context = nullptr;
};
ExtraSource g_extraSource;  // written under the mix lock, read inside a fill
}  // namespace

// The fill callback the output calls on its thread.
void SoundMixerFill(void* context, s16* target, s32 frames) {
  auto* mixer = static_cast<vktSoundMixer*>(context);
  std::lock_guard<std::mutex> hold(mixer->mixLock);
  SoundMixingScope mixing;
  SoundCommandsDrain(mixer);
  if (!target) return;
  SoundMixerMix(mixer, target, frames);
  if (SoundExtraSource extra = g_extraSource.function) extra(g_extraSource.context, target, frames, mixer->stereo ? 2 : 1);
}

void vktSoundExtraSourceSet(SoundExtraSource source, void* context) {
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  // Under the mix lock, so a fill never runs a source that was just taken away.
  std::unique_lock<std::mutex> hold;
  if (mixer) hold = std::unique_lock<std::mutex>(mixer->mixLock);
  g_extraSource.function = source;
  g_extraSource.context = context;
}

void SoundMixElapsed(u64 nowMs) {
  SoundModule& module = SoundModuleGet();
  vktSoundMixer* mixer = module.mixer;
  if (!mixer || !SubsystemIsOn(SUBSYS_SOUND)) return;
  u64 last = module.lastAdvanceMs.load(std::memory_order_relaxed);
  u32 elapsed = static_cast<u32>(nowMs - last);
  if (elapsed < 20) return;
  // A callback that posts into a full ring from inside a mix comes back here: never mix twice at once.
  std::unique_lock<std::mutex> hold(mixer->mixLock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  SoundMixingScope mixing;
  u32 busy = mixer->busyMask.load(std::memory_order_acquire) | mixer->pendingStartMask.load(std::memory_order_acquire);
  if (busy == 0) {
    SoundCommandsDrain(mixer);
    return;
  }
  module.lastAdvanceMs.store(nowMs, std::memory_order_relaxed);
  s32 frames = static_cast<s32>(static_cast<s64>(mixer->outputRate) * std::min<u32>(elapsed, 100) / 1000);
  s16 discard[256];
  while (frames > 0) {
    s32 chunk = std::min(frames, 128);
    SoundCommandsDrain(mixer);
    SoundMixerMix(mixer, discard, chunk);
    frames -= chunk;
  }
}
