// The command ring: the only path from the API side to the mixing side.
// Posters write at the write index and publish it with release order; the
// mixer reads up to the write index it acquired and publishes its read index
// the same way, so each side sees the other's words complete.
#include <chrono>
#include <thread>

#include "core/fibre/fibre.h"
#include "vkt/vkt_api.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"

namespace {

// Carries commands through a ring of words. A poster takes postLock, writes a header word, the
// arguments and an end marker, then moves the write index; when the ring is full it waits, at most
// about this many milliseconds. The mixing side calls SoundCommandsDrain, which decodes each
// command and hands it to Apply, the place where channel state changes. ArgumentCount must agree
// with what the posters send. A thread marked by SoundMixingScope does not wait, since it would be
// waiting for itself.
constexpr u64 kPostWaitLimitMs = 1000;

// A steady clock keeps changes to the system time from stretching or cutting the wait.
u64 SteadyMs() {
  using namespace std::chrono;
  return static_cast<u64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whether k more words fit, keeping the writer clear of the reader.
bool Fits(s32 w, s32 r, s32 k) {
  // Strictly less, because equal indices mean an empty ring: a writer that caught up with the
  // reader would make a full ring look empty.
  if (w < r) return w + k < r;
  // Either the words end before the ring does, or they wrap and must stay clear of the reader.
  // With w = 254 and k = 6 the new index is 4, and 260 - 254 = 6 must be below r, so r has to be
  // at least 7.
  return w + k < kSoundRingWords || w + k - (kSoundRingWords - 2) < r;
}

// The argument words each command carries.
s32 ArgumentCount(s32 command) {
  switch (command) {
    case SOUND_CMD_PLAY: return 4;
    case SOUND_CMD_VOLUME:
    case SOUND_CMD_RATE: return 1;
    case SOUND_CMD_SKIP_TWO:
    case SOUND_CMD_END_CALLBACK:
    case SOUND_CMD_GENERATOR:
    case SOUND_CMD_STEREO_GENERATOR:
    case SOUND_CMD_STOP_CALLBACK: return 2;
    default: return 0;
  }
}

// Does nothing on an idle channel or with fades turned off; the stop or pause flag set by the
// caller stands either way.
void StartFade(vktSoundChannel* c, bool rising) {
  const s32 steps = SoundModuleGet().fadeSteps;
  if (!c->IsPlaying() || steps <= 0) return;
  c->fadeStepsLeft = static_cast<s16>(steps);
  c->fadeCounter = 0;
  c->fadingIn = rising ? 1 : 0;
}

// Only marks the channel and starts the fade; the sample position and the busy bit are left as
// they are.
void ChannelStop(vktSoundChannel* c) {
  c->stopping = 1;
  StartFade(c, false);
}
void ChannelPause(vktSoundChannel* c) {
  c->paused.store(1, std::memory_order_relaxed);
  StartFade(c, false);
}
void ChannelResume(vktSoundChannel* c) {
  // Clearing this as well means a resume also takes back a stop that has not finished yet.
  c->stopping = 0;
  c->paused.store(0, std::memory_order_relaxed);
  StartFade(c, true);
}

void Apply(vktSoundMixer* mixer, s32 command, s32 index, const uintptr_t* a) {
  vktSoundChannel* c = mixer->channels[index];
  switch (command) {
    case SOUND_CMD_PLAY: {
      vktSoundResampleState& p = c->play;
      // A new play cancels a pause or fade left over from the previous sample.
      c->paused.store(0, std::memory_order_relaxed);
      c->fadeStepsLeft = 0;
      c->fadingIn = 0;
      c->fadeCounter = 0;
      // Uses the rate stored at the time of applying, which may be newer than the play itself.
      p.step = SoundStepFor(mixer, c->rate.load(std::memory_order_relaxed));
      p.volume = c->mixerVolume;
      p.position = reinterpret_cast<s16*>(a[0]);
      p.end = reinterpret_cast<s16*>(a[1]);
      p.playsLeft = static_cast<s32>(static_cast<intptr_t>(a[2]));
      c->loopForever = p.playsLeft == 0 ? 1 : 0;
      p.loopStart = reinterpret_cast<s16*>(a[3]);
      c->stopping = 0;
      // Clears the interpolation state so nothing of the previous sample carries into the first
      // output value.
      p.fraction = 0;
      p.seamFlag = 0;
      p.seamSample = 0;
      // Busy before the pending bit goes, so a reader never sees the channel free in between.
      mixer->busyMask.fetch_or(1u << index, std::memory_order_release);
      mixer->pendingStartMask.fetch_and(~(1u << index), std::memory_order_release);
      break;
    }
    case SOUND_CMD_STOP: ChannelStop(c); break;
    case SOUND_CMD_PAUSE: ChannelPause(c); break;
    case SOUND_CMD_RESUME: ChannelResume(c); break;
    case SOUND_CMD_STOP_ALL:
    case SOUND_CMD_PAUSE_ALL:
    case SOUND_CMD_RESUME_ALL:
      for (s32 i = 0; i < mixer->channelCount; ++i) {
        vktSoundChannel* each = mixer->channels[i];
        if (command == SOUND_CMD_STOP_ALL) ChannelStop(each);
        else if (command == SOUND_CMD_PAUSE_ALL) ChannelPause(each);
        else ChannelResume(each);
      }
      break;
    case SOUND_CMD_VOLUME:
      // Kept apart from play.volume so that later plays and a volume refresh can start from it
      // again.
      c->mixerVolume = static_cast<s16>(a[0]);
      c->play.volume = c->mixerVolume;
      break;
    case SOUND_CMD_VOLUME_REFRESH:
      for (s32 i = 0; i < mixer->channelCount; ++i) mixer->channels[i]->play.volume = mixer->channels[i]->mixerVolume;
      break;
    case SOUND_CMD_RATE:
      // The rate the application reads back was stored when it set it; this
      // command may be older than the latest setting, so only the step moves.
      c->play.step = SoundStepFor(mixer, static_cast<s32>(a[0]));
      break;
    case SOUND_CMD_END_CALLBACK:
      c->endCallback = reinterpret_cast<vktCallbackFn>(a[0]);
      c->endUserData = reinterpret_cast<void*>(a[1]);
      break;
    case SOUND_CMD_GENERATOR:
      c->generator = reinterpret_cast<vktCallbackFn>(a[0]);
      c->generatorUserData = reinterpret_cast<void*>(a[1]);
      break;
    case SOUND_CMD_STEREO_GENERATOR:
      c->stereoGenerator = reinterpret_cast<vktCallbackFn>(a[0]);
      c->stereoGeneratorUserData = reinterpret_cast<void*>(a[1]);
      break;
    case SOUND_CMD_STOP_CALLBACK:
      c->stopCallback = reinterpret_cast<vktCallbackFn>(a[0]);
      c->stopUserData = reinterpret_cast<void*>(a[1]);
      break;
    case SOUND_CMD_CLEAR_CALLBACKS:
      for (s32 i = 0; i < mixer->channelCount; ++i) {
        vktSoundChannel* each = mixer->channels[i];
        each->endCallback = nullptr;
        each->endUserData = nullptr;
        each->generator = nullptr;
        each->generatorUserData = nullptr;
        each->stopCallback = nullptr;
        each->stopUserData = nullptr;
      }
      break;
    default: break;
  }
}

// Per thread, so other threads may still wait on a full ring while this one mixes.
thread_local bool t_mixing = false;

}  // namespace

SoundMixingScope::SoundMixingScope() { t_mixing = true; }
// Clears the mark rather than restoring the earlier value, so scopes must not be nested on one
// thread.
SoundMixingScope::~SoundMixingScope() { t_mixing = false; }
bool SoundIsMixingThread() { return t_mixing; }

// Can block while the ring is full, and returns false when the command was not queued.
bool SoundCommandPost(vktSoundMixer* mixer, s32 command, s32 channel, const uintptr_t* args, s32 argCount) {
  SoundModule& module = SoundModuleGet();
  // The two extra words are the header and the end marker, so a play takes 6.
  const s32 k = argCount + 2;
  std::unique_lock<std::mutex> hold(mixer->postLock);
  const u64 t0 = SteadyMs();
  for (;;) {
    s32 w = mixer->writeIndex.load(std::memory_order_relaxed);
    s32 r = mixer->readIndex.load(std::memory_order_acquire);
    if (Fits(w, r, k)) {
      uintptr_t* ring = mixer->ring;
      // The command sits above bit 16 and the channel in the low byte: command 10 on channel 3
      // gives 0xA0003.
      ring[w] = (static_cast<uintptr_t>(command) << 16) | static_cast<uintptr_t>(channel & 0xff);
      for (s32 i = 0; i < argCount; ++i) ring[(w + 1 + i) % kSoundRingWords] = args[i];
      ring[(w + k - 1) % kSoundRingWords] = kSoundCommandEnd;
      // Moved only after all the words are written; the release order lets the reader see the
      // command complete.
      mixer->writeIndex.store((w + k) % kSoundRingWords, std::memory_order_release);
      return true;
    }
    if (t_mixing) return false;
    // Once one wait has run past the limit, the flag makes later posts that find the ring full
    // fail at once instead of each waiting again.
    if (module.waitedTooLong.load(std::memory_order_acquire) || SteadyMs() - t0 > kPostWaitLimitMs) {
      module.waitedTooLong.store(true, std::memory_order_release);
      return false;
    }
    // Let a mixer that runs without output drain; callbacks it runs may post, so not under the lock.
    hold.unlock();
    vktSoundMixWithoutOutput(vktTimerGetMs());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop reads both indices afresh, since other posters may have used the ring while the
    // lock was free.
    hold.lock();
  }
}

void SoundCommandsDrain(vktSoundMixer* mixer) {
  const uintptr_t* ring = mixer->ring;
  s32 r = mixer->readIndex.load(std::memory_order_relaxed);
  // Read once, so commands posted during the drain wait for the next one.
  const s32 w = mixer->writeIndex.load(std::memory_order_acquire);
  while (r != w) {
    uintptr_t word = ring[r];
    r = (r + 1) % kSoundRingWords;
    s32 command = static_cast<s32>(word >> 16);
    s32 index = static_cast<s32>(word & 0xff);
    s32 argCount = ArgumentCount(command);
    uintptr_t args[4] = {};
    // Arguments are taken by count, so one that happens to equal the end marker is not mistaken
    // for it.
    for (s32 i = 0; i < argCount && r != w; ++i) {
      args[i] = ring[r];
      r = (r + 1) % kSoundRingWords;
    }
    if (index < mixer->channelCount && command <= SOUND_CMD_CLEAR_CALLBACKS) Apply(mixer, command, index, args);
    // Skips to just past the end marker, which brings the reader to the next header even after a
    // command it does not know.
    while (r != w) {
      uintptr_t skipped = ring[r];
      r = (r + 1) % kSoundRingWords;
      if (skipped == kSoundCommandEnd) break;
    }
  }
  // Published once at the end, so posters gain the freed space only when the whole drain is done.
  mixer->readIndex.store(r, std::memory_order_release);
}

s32 SoundCallApp(vktCallbackFn function, void* event, void* userData) {
  // Only the address matters; the content is not read here.
  static char marker;
  vktStackSwitchSetThreadContext(&marker);
  s32 result = function(event, userData);
  // Resets the context to null, not to what it was before the call.
  vktStackSwitchSetThreadContext(nullptr);
  return result;
}
