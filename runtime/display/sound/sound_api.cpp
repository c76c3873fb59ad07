// The sound module's life and its API entries. Every entry that changes
// playback posts a command for the mixer; only the API copies of a channel's
// volume, rate and user value are touched here directly.
#include <new>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"
#include "vkt/vkt_api.h"

namespace {

// Owns the one mixer and serves the application's calls on it. vktSoundInit allocates the mixer,
// opens the output and creates the channels; vktSoundTerminate undoes this even after a partial
// start. A playback entry fetches the mixer, checks the channel and arguments, then queues a
// command through Post, so its effect shows only after the mixing side drains the ring. Play also
// marks its channel in pendingStartMask, which makes it count as busy before the command is
// applied. The outputRunning flag decides whether the device or the elapsed-time advance moves the
// channels, and a master volume of 0 keeps the output stopped.
constexpr s32 kErrModule = VKT_MODULE_SOUND;

SoundModule g_sound{};
// The module's state block: the mixer pointer.
struct SoundStateBlock {
  vktSoundMixer* mixer;
  u8 reserved[24];
} g_state;

// Null while the subsystem is off, so the API entries fail early. The output start and terminate
// read g_sound.mixer directly and do not depend on that switch.
vktSoundMixer* Mixer() { return SubsystemIsOn(SUBSYS_SOUND) ? g_sound.mixer : nullptr; }

// Reports the error itself, so callers only return their own failure value.
bool ChannelValid(vktSoundMixer* mixer, s32 channel) {
  if (channel >= 0 && channel < mixer->channelCount) return true;
  ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 2, "Invalid channel: %d (num channels=%d)", channel,
              mixer->channelCount);
  return false;
}

void EnumOutOfRange() { ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 1, "enum out of range"); }
void ParamNoText() {
  ErrorSetDetailText(nullptr);
  ErrorSet(kErrModule, VKT_SOUND_ERR_PARAM, 1);
}

// A command that cannot be posted is a failure the caller hears of.
s32 Post(vktSoundMixer* mixer, s32 command, s32 channel, const uintptr_t* args = nullptr, s32 argCount = 0) {
  if (SoundCommandPost(mixer, command, channel, args, argCount)) return 0;
  ErrorReport(kErrModule, VKT_SOUND_ERR_TOO_MANY, 1, "Sound command queue full");
  return 1;
}

// The function goes in the first word and its user data in the second, the order in which Apply
// reads them back.
s32 PostCallback(vktSoundMixer* mixer, s32 command, s32 channel, vktCallbackFn function, void* userData) {
  uintptr_t args[2] = {reinterpret_cast<uintptr_t>(function), reinterpret_cast<uintptr_t>(userData)};
  return Post(mixer, command, channel, args, 2);
}

s32 ClampVolume(s32 value) { return value < 0 ? 0 : (value > 256 ? 256 : value); }

// Clamps before comparing, so 300 on a mixer already at 256 changes nothing and posts nothing.
void MasterVolumeSet(vktSoundMixer* mixer, s32 value) {
  if (value > 256) value = 256;
  if (value < 0) value = 0;
  s32 old = mixer->masterVolume.load(std::memory_order_relaxed);
  if (value == old) return;
  // The new value must be stored before the output is started: vktSoundOutputStart reads it and
  // refuses to run at 0.
  mixer->masterVolume.store(value, std::memory_order_relaxed);
  if (value == 0) {
    vktSoundOutputStop();
    // With the output stopped, the channels move on by elapsed time; the time of the stop is
    // recorded here for that.
    g_sound.lastAdvanceMs.store(vktTimerGetMs(), std::memory_order_relaxed);
  } else if (old == 0) {
    vktSoundOutputStart();
  }
  Post(mixer, SOUND_CMD_VOLUME_REFRESH, 0);
}

// Returns false only when a channel cannot be allocated. Having no output device is not a failure.
bool MixerOpen(vktSoundMixer* mixer) {
  s32 scale = ConfigGetRuntimeIntDefault("SoundVolScale", 100);
  mixer->volumeScale = scale < 0 ? 0 : (scale > 100 ? 100 : scale);
  ConfigGetRuntimeBoolDefault("SoundStereo", 0);  // read, and the output is tried in stereo all the same
  g_sound.fill = vktSoundFillRecord{&SoundMixerFill, mixer};
  bool opened = vktSoundOutputOpen(&g_sound.fill, true);
  if (!opened && !vktSoundOutputIsStereo()) opened = vktSoundOutputOpen(&g_sound.fill, false);
  // Servers, containers and CI have no sound device: the game plays on, unheard.
  if (!opened) vktDebugOutputString("Sound: no output device could be opened; the sound output is silent");
  mixer->stereo = opened && vktSoundOutputIsStereo();
  g_sound.outputRunning.store(false, std::memory_order_release);
  mixer->outputRate = vktSoundOutputRateGet();
  // Integer division drops the remainder: an output rate of 48000 gives 1048576 / 48000 = 21.
  mixer->stepFactor = (1 << 20) / mixer->outputRate;
  for (s32 i = 0; i < kSoundChannelCount; ++i) {
    auto* channel = static_cast<vktSoundChannel*>(vktMallocOS(sizeof(vktSoundChannel)));
    if (!channel) return false;
    // The memory comes raw from the allocator, so the atomics in the record need constructing
    // before SoundChannelInit fills it.
    new (channel) vktSoundChannel;
    SoundChannelInit(channel, mixer, i);
    mixer->channels[i] = channel;
    // The count grows with each finished channel, so it covers only slots that hold one.
    mixer->channelCount = i + 1;
  }
  return true;
}

}  // namespace

SoundModule& SoundModuleGet() { return g_sound; }

// Returns 0 on success and 1 on failure, with everything allocated so far released again.
s32 vktSoundInit() {
  vktStateBlockInit(kSoundStateBlockId, &g_state, sizeof g_state);
  auto* mixer = static_cast<vktSoundMixer*>(vktMallocOS(sizeof(vktSoundMixer)));
  if (!mixer) return 1;
  // Value initialisation nulls all the channel slots, which lets vktSoundTerminate skip those that
  // were never filled.
  new (mixer) vktSoundMixer{};
  s32 fading = ConfigGetRuntimeIntDefault("SoundFadingDuration", 300);
  fading = fading < 0 ? 0 : (fading > 2500 ? 2500 : fading);
  // The default of 300 gives 15 steps and the upper limit of 2500 gives 125. A setting below 20
  // gives 0, which turns fades off in StartFade.
  g_sound.fadeSteps = fading / kSoundFadeFramesPerStep;
  g_sound.waitedTooLong.store(false);
  g_sound.suspended.store(false);
  g_sound.lastAdvanceMs.store(0);
  // Published before MixerOpen because vktSoundTerminate finds the mixer through this pointer when
  // the opening fails.
  g_sound.mixer = mixer;
  g_state.mixer = mixer;
  if (!MixerOpen(mixer)) {
    vktSoundTerminate();
    return 1;
  }
  mixer->defaultChannelRate.store(kSoundDefaultRate);
  // Stored directly rather than through MasterVolumeSet, so init neither starts the output nor
  // posts a command.
  mixer->masterVolume.store(ClampVolume(ConfigGetRuntimeIntDefault("SoundVolDefault", 256)));
  return 0;
}

// The output closes first because its fill record holds the mixer as context. The mixer may be
// null, as after an init that could not allocate it.
void vktSoundTerminate() {
  vktSoundOutputClose();
  vktSoundMixer* mixer = g_sound.mixer;
  if (mixer) {
    for (vktSoundChannel*& channel : mixer->channels) {
      if (!channel) continue;
      channel->~vktSoundChannel();
      vktFreeOS(channel);
      channel = nullptr;
    }
    vktFreeOS(mixer->scratch);
    vktFreeOS(mixer->fadeScratch);
    mixer->~vktSoundMixer();
    vktFreeOS(mixer);
  }
  g_sound.mixer = nullptr;
  g_sound.outputRunning.store(false);
  vktStateBlockClear(kSoundStateBlockId, &g_state, sizeof g_state);
}

// Does nothing without a mixer, when already running, while suspended or at master volume 0, so
// callers need not check these first.
void vktSoundOutputStart() {
  vktSoundMixer* mixer = g_sound.mixer;
  if (!mixer || g_sound.outputRunning.load() || g_sound.suspended.load()) return;
  if (mixer->masterVolume.load(std::memory_order_relaxed) == 0) return;
  vktSoundOutputResume();
  // Raised after the device resumes; until then vktSoundMixWithoutOutput still advances the
  // channels by elapsed time.
  g_sound.outputRunning.store(true, std::memory_order_release);
}

void vktSoundOutputStop() {
  // The exchange lets just one of several callers pause the device.
  if (!g_sound.outputRunning.exchange(false, std::memory_order_acq_rel)) return;
  vktSoundOutputPause();
}

// Marks only an output that was running. One already stopped stays unmarked, so vktSoundResume
// leaves it stopped.
void vktSoundSuspend() {
  if (ConfigGetRuntimeBoolDefault("AudioAllowBackground", 0)) return;
  if (g_sound.suspended.load() || !g_sound.outputRunning.load()) return;
  g_sound.suspended.store(true);
  g_sound.outputRunning.store(false);
  vktSoundOutputPause();
}

void vktSoundResume() {
  // The flag has to be down before vktSoundOutputStart, which refuses while suspended. That call
  // also keeps the output stopped if the master volume became 0 in the meantime.
  if (!g_sound.suspended.exchange(false)) return;
  vktSoundOutputStart();
}

// Without a device nothing else moves the channels, so the advance goes on
// while the output is marked running but has no device to run.
void vktSoundMixWithoutOutput(u64 nowMs) {
  if (!g_sound.outputRunning.load(std::memory_order_acquire) || !vktSoundOutputIsOpen()) SoundMixElapsed(nowMs);
}

// ---- API entries ----

s32 vktSoundGetInt(s32 property) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) {
    ErrorSetDetailText(nullptr);
    ErrorSet(kErrModule, VKT_SOUND_ERR_UNAVAIL, 1);
    return (property == 3 || property == 5) ? 0 : -1;
  }
  switch (property) {
    case 0: return mixer->masterVolume.load(std::memory_order_relaxed);
    case 1: return mixer->outputRate;
    case 2: return mixer->defaultChannelRate.load(std::memory_order_relaxed);
    case 3: return mixer->channelCount;
    case 4: {
      // A play that is queued but not yet applied counts as busy too.
      u32 busy = mixer->busyMask.load(std::memory_order_acquire) | mixer->pendingStartMask.load(std::memory_order_acquire);
      // Bits past the last channel read as busy: 24 channels give 0xFF000000. The test for 32
      // avoids a shift by the full width, which is undefined.
      u32 beyond = mixer->channelCount >= 32 ? 0u : ~0u << mixer->channelCount;
      return static_cast<s32>(busy | beyond);
    }
    case 5: return 1;
    case 6: return ConfigGetRuntimeIntDefault("SoundVolDefault", 256);
    case 7: return mixer->stereo ? 1 : 0;
    default: EnumOutOfRange(); return -1;
  }
}

// Only properties 0 and 2 can be set. The other known ones, up to 7, and unknown numbers both fail
// but report different errors.
s32 vktSoundSetInt(s32 property, s32 value) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  switch (property) {
    case 0: MasterVolumeSet(mixer, value); return 0;
    case 2:
      if (value > kSoundMaxRate) {
        ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 1, "Frequency %d is too large", value);
        return 1;
      }
      mixer->defaultChannelRate.store(value, std::memory_order_relaxed);
      for (s32 i = 0; i < mixer->channelCount; ++i) {
        u32 busy = mixer->busyMask.load(std::memory_order_acquire) | mixer->pendingStartMask.load(std::memory_order_acquire);
        // Idle channels take the new default while busy ones keep their own rate. No command is
        // needed, because a play works out its step from this stored rate when it is applied.
        if (!(busy & (1u << i))) mixer->channels[i]->rate.store(value, std::memory_order_relaxed);
      }
      return 0;
    default:
      if (property >= 0 && property <= 7)
        ParamNoText();
      else
        EnumOutOfRange();
      return 1;
  }
}

// Returns the lowest free channel or -1. Nothing is reserved: two calls with no play between them
// can return the same channel.
s32 vktSoundGetFreeChannel(void) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return -1;
  u32 busy = mixer->busyMask.load(std::memory_order_acquire) | mixer->pendingStartMask.load(std::memory_order_acquire);
  s32 limit = mixer->channelCount < kSoundChannelCount ? mixer->channelCount : kSoundChannelCount;
  for (s32 i = 0; i < limit; ++i)
    if (!(busy & (1u << i))) return i;
  return -1;
}

// The samples are not copied here; the command carries pointers into the caller's buffer, which
// must stay valid while the channel plays. A repeatCount of 0 loops without end.
s32 vktSoundChannelPlay(s32 channel, const s16* samples, s32 sampleCount, s32 repeatCount, s32 loopFrom) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  if (!ChannelValid(mixer, channel)) return 1;
  if (!samples || sampleCount == 0) {
    ParamNoText();
    return 1;
  }
  // A negative count would put the end before the start, and a loop point
  // outside the block a loop with nothing in it: the mixer would never get on.
  if (sampleCount < 0) {
    ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 1, "Invalid sample count: %d", sampleCount);
    return 1;
  }
  // With 1000 samples, a loop point of 400 is kept, while 1000 or -1 falls back to the start of
  // the block.
  if (loopFrom < 0 || loopFrom >= sampleCount) loopFrom = 0;
  vktSoundOutputStart();
  // The order is start, end (one past the last sample), repeat count and loop start, as Apply
  // expects. Widening through intptr_t keeps a negative repeat count intact on the way back.
  uintptr_t args[4] = {reinterpret_cast<uintptr_t>(samples), reinterpret_cast<uintptr_t>(samples + sampleCount),
                       static_cast<uintptr_t>(static_cast<intptr_t>(repeatCount)),
                       reinterpret_cast<uintptr_t>(samples + loopFrom)};
  const u32 bit = 1u << channel;
  // Set before posting, because the mixer clears this bit when it applies the play. Set
  // afterwards, it could arrive after the clearing and leave the channel busy for good.
  u32 before = mixer->pendingStartMask.fetch_or(bit, std::memory_order_acq_rel);
  if (Post(mixer, SOUND_CMD_PLAY, channel, args, 4) == 0) return 0;
  // The play never reaches the mixer: the channel must not stay marked busy.
  if (!(before & bit)) mixer->pendingStartMask.fetch_and(~bit, std::memory_order_acq_rel);
  return 1;
}

namespace {
s32 PostForChannel(s32 channel, s32 command) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  if (!ChannelValid(mixer, channel)) return 1;
  return Post(mixer, command, channel);
}
// Channel 0 is only a placeholder that passes the drain's index check; the command itself walks
// all channels.
void PostForAll(s32 command) {
  if (vktSoundMixer* mixer = Mixer()) Post(mixer, command, 0);
}
}  // namespace

s32 vktSoundChannelStop(s32 channel) { return PostForChannel(channel, SOUND_CMD_STOP); }
s32 vktSoundChannelPause(s32 channel) { return PostForChannel(channel, SOUND_CMD_PAUSE); }
s32 vktSoundChannelResume(s32 channel) { return PostForChannel(channel, SOUND_CMD_RESUME); }
void vktSoundStopAllChannels(void) { PostForAll(SOUND_CMD_STOP_ALL); }
void vktSoundPauseAllChannels(void) { PostForAll(SOUND_CMD_PAUSE_ALL); }
void vktSoundResumeAllChannels(void) { PostForAll(SOUND_CMD_RESUME_ALL); }

s32 vktSoundChannelGetInt(s32 channel, s32 property) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return -1;
  if (!ChannelValid(mixer, channel)) return -1;
  vktSoundChannel* c = mixer->channels[channel];
  switch (property) {
    case 0: {
      u64 defaultRate = static_cast<u32>(mixer->defaultChannelRate.load(std::memory_order_relaxed));
      if (defaultRate == 0) return -1;
      // The rate relative to the default in 16.16 fixed point: 22000 against 11000 gives 131072,
      // which is 2.0. The 64-bit shift keeps high rates from overflowing.
      return static_cast<s32>((static_cast<u64>(static_cast<u32>(c->rate.load())) << 16) / defaultRate);
    }
    case 1: return c->rate.load(std::memory_order_relaxed);
    case 2: return c->userValue.load(std::memory_order_relaxed);
    // The volume last set through the API, which can be ahead of the mixer's own copy until the
    // command is drained.
    case 3: return c->apiVolume.load(std::memory_order_relaxed);
    case 4: {
      u32 busy = mixer->busyMask.load(std::memory_order_acquire) | mixer->pendingStartMask.load(std::memory_order_acquire);
      return (busy >> channel) & 1u;
    }
    // Written by the mixing side, so a pause just posted may still read as 0.
    case 5: return c->paused.load(std::memory_order_relaxed) ? 1 : 0;
    default: ParamNoText(); return -1;
  }
}

s32 vktSoundChannelSetInt(s32 channel, s32 property, s32 value) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  if (!ChannelValid(mixer, channel)) return 1;
  vktSoundChannel* c = mixer->channels[channel];
  switch (property) {
    case 0:
      // The inverse of the relative rate, with the low 8 bits of the value dropped: 0x18000 (1.5)
      // becomes 384, and 11000 * 384 / 256 = 16500. It then goes on as a plain rate.
      value = static_cast<s32>(static_cast<s64>(mixer->defaultChannelRate.load()) * (value >> 8) / 256);
      [[fallthrough]];
    case 1: {
      // Too high a rate is lowered to the limit here, whereas the default rate is refused with an
      // error.
      if (value > kSoundMaxRate) value = kSoundMaxRate;
      c->rate.store(value, std::memory_order_relaxed);
      uintptr_t rate = static_cast<uintptr_t>(value);
      return Post(mixer, SOUND_CMD_RATE, channel, &rate, 1);
    }
    case 2: c->userValue.store(value, std::memory_order_relaxed); return 0;
    case 3: {
      if (value == c->apiVolume.load(std::memory_order_relaxed)) return 0;
      value = ClampVolume(value);
      // Stored at once so that a read straight after the set returns the clamped value; the
      // mixer's copy follows with the command.
      c->apiVolume.store(static_cast<s16>(value), std::memory_order_relaxed);
      uintptr_t volume = static_cast<uintptr_t>(value);
      return Post(mixer, SOUND_CMD_VOLUME, channel, &volume, 1);
    }
    default: ParamNoText(); return 1;
  }
}

// A null function is an error here; callbacks are removed through vktSoundChannelUnRegister.
s32 vktSoundChannelRegister(s32 channel, s32 callbackId, vktCallbackFn function, void* userData) {
  if (!function) {
    ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 2, "Null fn pointer.");
    return 1;
  }
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  if (!ChannelValid(mixer, channel)) return 1;
  switch (callbackId) {
    case SOUND_CB_END_OF_SAMPLE: return PostCallback(mixer, SOUND_CMD_END_CALLBACK, channel, function, userData);
    case SOUND_CB_GENERATOR:
      mixer->generatorRegistered.store(function);
      return PostCallback(mixer, SOUND_CMD_GENERATOR, channel, function, userData);
    case SOUND_CB_STOP: return PostCallback(mixer, SOUND_CMD_STOP_CALLBACK, channel, function, userData);
    case SOUND_CB_STEREO_GENERATOR:
      // A stereo generator needs a generator registered first. The record is kept per mixer, not
      // per channel, and without one the call does nothing yet returns 0.
      if (!mixer->generatorRegistered.load()) return 0;
      mixer->stereoGeneratorRegistered.store(function);
      return PostCallback(mixer, SOUND_CMD_STEREO_GENERATOR, channel, function, userData);
    default: EnumOutOfRange(); return 1;
  }
}

s32 vktSoundChannelUnRegister(s32 channel, s32 callbackId) {
  vktSoundMixer* mixer = Mixer();
  if (!mixer) return 1;
  // Channel -1 addresses all channels at once, and callbackId is then ignored.
  if (channel == -1) return Post(mixer, SOUND_CMD_CLEAR_CALLBACKS, 0);
  if (!ChannelValid(mixer, channel)) return 1;
  // A callback ID of -1 walks IDs 0 to 3; another value makes the loop run once.
  s32 first = callbackId == -1 ? 0 : callbackId;
  s32 last = callbackId == -1 ? 3 : callbackId;
  s32 result = 0;
  bool badId = false;
  for (s32 id = first; id <= last; ++id) {
    switch (id) {
      // The results are combined with OR, so one failed post makes the whole call fail while the
      // remaining IDs are still tried.
      case SOUND_CB_END_OF_SAMPLE: result |= PostCallback(mixer, SOUND_CMD_END_CALLBACK, channel, nullptr, nullptr); break;
      case SOUND_CB_GENERATOR:
        // A generator stays in place while a stereo generator is registered, and skipping it does
        // not count as a failure.
        if (mixer->stereoGeneratorRegistered.load()) break;
        mixer->generatorRegistered.store(nullptr);
        result |= PostCallback(mixer, SOUND_CMD_GENERATOR, channel, nullptr, nullptr);
        break;
      case SOUND_CB_STOP: result |= PostCallback(mixer, SOUND_CMD_STOP_CALLBACK, channel, nullptr, nullptr); break;
      case SOUND_CB_STEREO_GENERATOR:
        mixer->stereoGeneratorRegistered.store(nullptr);
        result |= PostCallback(mixer, SOUND_CMD_STEREO_GENERATOR, channel, nullptr, nullptr);
        break;
      default: badId = true; break;
    }
  }
  if (badId) {
    ErrorReport(kErrModule, VKT_SOUND_ERR_PARAM, 2, "Invalid callback ID");
    return 1;
  }
  return result;
}

s32 vktSoundGetError(void) { return ErrorGet(kErrModule); }
const char* vktSoundGetErrorString(void) { return ErrorGetString(kErrModule); }
