// The sound module's records: the mixer, its channels, the command ring that
// carries every playback change from the API side to the thread that mixes,
// and the callback event records handed to application code.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"
#include "vkt/vkt_sound_events.h"

constexpr s32 kSoundStateBlockId = 12;
constexpr s32 kSoundMaxChannels = 32;
constexpr s32 kSoundChannelCount = 24;
constexpr s32 kSoundRingWords = 256;
constexpr uintptr_t kSoundCommandEnd = 0x12345678;
constexpr s32 kSoundDefaultRate = 11000;
constexpr s32 kSoundMaxRate = 0x40000;
constexpr s32 kSoundFadeFramesPerStep = 20;

enum SoundCommand : s32 {
  SOUND_CMD_PLAY = 0,
  SOUND_CMD_STOP = 1,
  SOUND_CMD_STOP_ALL = 2,
  SOUND_CMD_VOLUME = 3,
  SOUND_CMD_VOLUME_REFRESH = 4,
  SOUND_CMD_SKIP_TWO = 5,
  SOUND_CMD_PAUSE = 6,
  SOUND_CMD_RESUME = 7,
  SOUND_CMD_PAUSE_ALL = 8,
  SOUND_CMD_RESUME_ALL = 9,
  SOUND_CMD_RATE = 10,
  SOUND_CMD_END_CALLBACK = 11,
  SOUND_CMD_GENERATOR = 12,
  SOUND_CMD_STEREO_GENERATOR = 13,
  SOUND_CMD_STOP_CALLBACK = 14,
  SOUND_CMD_CLEAR_CALLBACKS = 18,
};

enum SoundCallbackId : s32 {
  SOUND_CB_END_OF_SAMPLE = 0,
  SOUND_CB_GENERATOR = 1,
  SOUND_CB_STOP = 2,
  SOUND_CB_STEREO_GENERATOR = 3,
};

// The resampler's state: the channel record's fields from the current position on.
struct vktSoundResampleState {
  s16* position;
  s16* loopStart;
  s16* end;
  s32 playsLeft;
  s32 fraction;
  s32 step;
  s16 volume;
  s16 seamSample;
  s16 seamFlag;
};

// Overwrite stores values truncated to 16 bits, as the mixer's channels do;
// the saturating overwrite clamps them (recording volumes above unity).
enum SoundMixMode : s32 { SOUND_MIX_OVERWRITE = 0, SOUND_MIX_ADD = 1, SOUND_MIX_OVERWRITE_SATURATE = 2 };

// Linear-interpolation resampler in 4.12 fixed point, shared with recording.
// Produces at most `count` values; returns the number of target values passed
// over and sets *ended when the sample (or this pass of it) ran out.
s32 vktSoundResample(vktSoundResampleState* state, s16* target, s32 count, SoundMixMode mode, bool* ended);

struct vktSoundMixer;

struct vktSoundChannel {
  vktCallbackFn endCallback;
  void* endUserData;
  vktCallbackFn generator;
  void* generatorUserData;
  vktCallbackFn stereoGenerator;
  void* stereoGeneratorUserData;
  void* stopUserData;
  vktCallbackFn stopCallback;
  std::atomic<s16> apiVolume;
  s32 index;
  s16 mixerVolume;
  vktSoundResampleState play;  // position .. seam flag
  std::atomic<s16> paused;  // read by the API side
  std::atomic<s32> userValue;
  std::atomic<s32> rate;
  s32 loopForever;
  s16 fadeStepsLeft;
  u8 fadingIn;
  u8 stopping;
  s32 fadeCounter;
  vktSoundMixer* mixer;

  bool IsPlaying() const { return play.position != nullptr; }
};

using vktSoundFillFunction = void (*)(void* context, s16* target, s32 frames);
struct vktSoundFillRecord {
  vktSoundFillFunction function;
  void* context;
};

struct vktSoundMixer {
  vktSoundChannel* channels[kSoundMaxChannels];
  std::atomic<u32> busyMask;
  std::atomic<u32> pendingStartMask;
  std::atomic<s32> masterVolume;
  s32 volumeScale;
  s32 stepFactor;
  s32 outputRate;
  s32 channelCount;
  std::atomic<vktCallbackFn> stereoGeneratorRegistered;
  std::atomic<vktCallbackFn> generatorRegistered;
  std::atomic<s32> defaultChannelRate;
  s16* scratch;  // mono channels in stereo output
  s32 scratchBytes;
  s16* fadeScratch;  // a fading channel's own span, faded before it is added
  s32 fadeScratchBytes;
  // Pointer-sized words: commands carry sample pointers, functions and user data.
  uintptr_t ring[kSoundRingWords];
  std::atomic<s32> readIndex;   // written by the mixing side only
  std::atomic<s32> writeIndex;  // written by the posting side only
  std::mutex postLock;          // posts from the application and from callbacks on the fill thread
  std::mutex mixLock;           // the fill thread and the elapsed-time advance never mix at once
  bool stereo;
};

// Module-wide values of the sound module.
struct SoundModule {
  vktSoundMixer* mixer;
  s32 fadeSteps;
  std::atomic<bool> outputRunning;
  std::atomic<bool> suspended;
  std::atomic<bool> waitedTooLong;
  std::atomic<u64> lastAdvanceMs;
  vktSoundFillRecord fill;
};
SoundModule& SoundModuleGet();

// ---- Mixing side (sound_mixer.cpp) ----
void SoundChannelInit(vktSoundChannel* channel, vktSoundMixer* mixer, s32 index);
s32 SoundStepFor(const vktSoundMixer* mixer, s32 rate);
void SoundMixerMix(vktSoundMixer* mixer, s16* target, s32 frames);
void SoundMixerFill(void* mixer, s16* target, s32 frames);
void SoundMixElapsed(u64 nowMs);

// Set on a thread while it mixes: a callback there that finds the ring full
// cannot wait for a drain that only its own thread would do.
struct SoundMixingScope {
  SoundMixingScope();
  ~SoundMixingScope();
};
bool SoundIsMixingThread();

// ---- Command ring (sound_commands.cpp) ----
// Posts one command of `argCount` argument words; false when it could not be posted.
bool SoundCommandPost(vktSoundMixer* mixer, s32 command, s32 channel, const uintptr_t* args, s32 argCount);
void SoundCommandsDrain(vktSoundMixer* mixer);

// Sets the calling thread's no-bracket marker around a call into application code.
s32 SoundCallApp(vktCallbackFn function, void* event, void* userData);

// ---- Output (sound_output.cpp) ----
bool vktSoundOutputOpen(const vktSoundFillRecord* record, bool stereo);
void vktSoundOutputClose();
void vktSoundOutputPause();
void vktSoundOutputResume();
bool vktSoundOutputIsOpen();
bool vktSoundOutputIsStereo();
s32 vktSoundOutputRateGet();
