// The engine's voice manager: a fixed pool of sound instances played on the
// runtime's mixer channels through the engine's own generators, with group,
// manager and instance volume and pitch and each group's voice limit.
#pragma once

#include "engine/sound/kv_sound_data.h"

struct CKvSoundPlayParams {
  s16 volume = 4096;  // 4096 = 1.0
  s16 pan = 0;        // added to the spec's pan
  s16 pitch = 4096;   // 4096 = 1.0
  s16 reserved = 0;
};

constexpr u16 kKvSoundInstanceChanged = 0x1;   // re-apply volume and rate at the next update
constexpr u16 kKvSoundInstanceFinished = 0x2;  // remove at the next update
constexpr u16 kKvSoundInstanceFree = 0x4;
// Set while the instance is counted in its group's playing count, so that a
// steal and the later removal together lower the count only once.
constexpr u16 kKvSoundInstanceCounted = 0x8;

class CKvSoundInstance {
 public:
  void Stop();
  void Pause();
  void Resume();

  CKvSoundSpec* spec = nullptr;
  s16 volume = 4096;
  s16 pan = 0;  // kept with the instance; the runtime's channels are mono
  s16 pitch = 4096;
  u16 flags = kKvSoundInstanceFree;
  u16 channel = 0;
  u16 age = 0;  // updates survived since the play
  u16 useCounter = 0;
  void (*removalCallback)(CKvSoundInstance*) = nullptr;
  // The channel's play sequence of this instance's play; 0 while the channel
  // was never started for it.
  u32 playSequence = 0;
};

constexpr u16 kKvSoundManagerChanged = 0x1;
constexpr u16 kKvSoundManagerEnabled = 0x2;

class CKvSoundManager {
 public:
  CKvSoundManager();
  virtual ~CKvSoundManager();
  CKvSoundManager(const CKvSoundManager&) = delete;
  CKvSoundManager& operator=(const CKvSoundManager&) = delete;

  // Once per frame: removes finished instances, ages the others and applies
  // changed volumes and pitches.
  void Update();
  // Stop and remove at once every instance of the spec (of the data, of the
  // group), then wait until the mixer no longer reads their samples.
  void StopSpecInstances(const CKvSoundSpec* spec);
  void StopDataInstances(const CKvSoundData* data);
  void StopGroupInstances(const CKvSoundGroup* group);
  // Stops every instance, runs the update and waits for the mixer as above.
  void StopAll();

  CKvSoundInstance* InstanceAlloc();
  void InstanceFree(CKvSoundInstance* instance);
  void InstanceRemove(u32 listIndex);
  s32 ChannelAcquire(CKvSoundInstance* instance, u32 format);

  bool Enabled() const { return (flags & kKvSoundManagerEnabled) != 0; }
  u32 MaxInstances() const { return mMaxInstances; }
  u32 ActiveCount() const { return mActiveCount; }
  CKvSoundInstance* Active(u32 index) const { return index < mActiveCount ? mList[index] : nullptr; }
  u32 UpdateCount() const { return mUpdateCounter; }
  CKvSoundGroup* DefaultGroup() const { return mDefaultGroup; }
  const CKvSoundPlayParams* DefaultParams() const { return mDefaultParams; }
  // The group an instance's volume and pitch come from.
  CKvSoundGroup* GroupOf(const CKvSoundInstance* instance) const;
  // Lowers the instance's group count if it is still counted there.
  void GroupRelease(CKvSoundInstance* instance);
  // Sets the channel volume and rate from the group, the manager and the instance.
  void ChannelApply(const CKvSoundInstance* instance, const CKvSoundGroup* group) const;
  // Registers the callbacks and starts the channel; false when it did not start.
  bool ChannelStart(CKvSoundInstance* instance);

  s16 masterVolume = 4096;
  s16 reserved = 0;
  s16 masterPitch = 4096;
  u16 flags = kKvSoundManagerEnabled;

 private:
  template <typename Match>
  void StopInstancesWhere(Match match);
  // Waits (bounded) until the mixer has reported each play idle; a channel
  // that does not report in time is cut off from its samples.
  bool WaitStopped(const s32* channels, const u32* sequences, u32 count);

  u32 mUpdateCounter = 0;
  CKvSoundInstance* mInstances = nullptr;
  CKvSoundInstance** mList = nullptr;
  u32 mMaxInstances = 0;
  u32 mActiveCount = 0;
  CKvSoundGroup* mDefaultGroup = nullptr;
  CKvSoundPlayParams* mDefaultParams = nullptr;
};

// The module's one manager; null before KvSoundInit and after KvSoundTerminate.
CKvSoundManager* KvSoundManagerGet();
void KvSoundInit();
void KvSoundTerminate();
