/*
 * Plays sound specs on mixer channels through a fixed pool of instances. A play takes an instance,
 * acquires a channel, claims a voice of the spec's group if it has one, and then starts the
 * channel; Update later notices that the play ended and gives the instance and the voice back. The
 * pool list keeps the active instances in front, so taking one raises the active count and
 * removing one swaps it with the last active. Channel slots outlive the instances and remember the
 * latest play's sequence number and resources. The stop functions, called from the resource
 * destructors, use them to wait for the mixer after an instance is gone.
 */
#include "engine/sound/kv_sound_manager.h"

#include <new>

#include "engine/sound/kv_sound_adpcm.h"
#include "engine/sound/kv_sound_channels.h"
#include "engine/util/kv_class_factory.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"

namespace {

constexpr s32 kCallbackEndOfSample = 0;
constexpr s32 kCallbackGenerator = 1;
constexpr s32 kCallbackStop = 2;
constexpr s32 kChannelRate = 1;
constexpr s32 kChannelUserValue = 2;
constexpr s32 kChannelVolume = 3;
// Long enough for the longest stop fade the mixer allows (2.5 s) and its
// queue ahead of the device.
constexpr u64 kStopWaitLimitMs = 3000;

CKvSoundManager* g_manager = nullptr;

// The upper end is exclusive: 10 and 20 can never give 20. Equal ends return early because the
// remainder by a span of 0 is undefined. The span is an s32 since two s16 ends can lie up to 65535
// apart.
s16 Pick(s16 low, s16 high) {
  if (low == high) return low;
  s32 span = high - low;
  return static_cast<s16>(low + static_cast<s32>(KvRandom()) % span);
}

// Multiplies fixed-point factors where 4096 is 1.0: 2048 by 2048 gives 1024, a quarter. The result
// must stay below 32768, which is 8.0, to fit the s16.
s16 Scale(s32 a, s32 b) { return static_cast<s16>((a * b) >> 12); }

}  // namespace

// ---- Instances ----

void CKvSoundInstance::Stop() {
  CKvSoundManager* manager = KvSoundManagerGet();
  if (!manager || !manager->Enabled()) return;
  // With sequence 0 the channel was never started for this instance, so a stop could hit another
  // play. The instance stays in the active list until Update or InstanceRemove takes it out.
  if (playSequence != 0) vktSoundChannelStop(channel);
  flags |= kKvSoundInstanceFinished;
}

void CKvSoundInstance::Pause() {
  CKvSoundManager* manager = KvSoundManagerGet();
  if (manager && manager->Enabled()) vktSoundChannelPause(channel);
}

void CKvSoundInstance::Resume() {
  CKvSoundManager* manager = KvSoundManagerGet();
  if (manager && manager->Enabled()) vktSoundChannelResume(channel);
}

// ---- Manager ----

CKvSoundManager* KvSoundManagerGet() { return g_manager; }

CKvSoundManager::CKvSoundManager() {
  g_manager = this;
  mDefaultGroup = new (std::nothrow) CKvSoundGroup();
  mDefaultParams = new (std::nothrow) CKvSoundPlayParams();
  s32 wanted = 8;
  if (vktConfigGetInt("SOUND", "MaxChannels", &wanted) != 0) wanted = 8;
  s32 channels = vktSoundGetInt(3);
  // The pool is the smallest of the configured count, the runtime's channels and the slot table.
  // With 8 wanted and 4 channels it holds 4. The cap at the table size also bounds the local
  // arrays in StopInstancesWhere.
  s32 most = wanted < channels ? wanted : channels;
  if (most > kKvSoundChannelTableSize) most = kKvSoundChannelTableSize;
  mMaxInstances = most > 0 ? static_cast<u32>(most) : 0;
  KvSoundAdpcmTablesBuild();
  KvSoundChannelSlotsReset();
  mInstances = new (std::nothrow) CKvSoundInstance[mMaxInstances ? mMaxInstances : 1];
  mList = new (std::nothrow) CKvSoundInstance*[mMaxInstances ? mMaxInstances : 1];
  // If any allocation failed the pool counts as empty, so InstanceAlloc returns null and Play
  // gives up before it needs the missing parts.
  if (!mInstances || !mList || !mDefaultGroup || !mDefaultParams) mMaxInstances = 0;
  // The list holds each pool entry exactly once and later calls only swap its pointers. Entries
  // below mActiveCount are active, the rest are free.
  for (u32 i = 0; i < mMaxInstances; ++i) mList[i] = &mInstances[i];
}

CKvSoundManager::~CKvSoundManager() {
  // The channels keep our callbacks; take them back so a later user of a
  // channel does not run the engine's generators.
  if (vktSoundGetInt(3) > 0)
    for (u32 c = 0; c < mMaxInstances; ++c) vktSoundChannelUnRegister(static_cast<s32>(c), -1);
  // The group's destructor calls back into this manager through g_manager and walks mList, so it
  // has to go before both arrays and before g_manager is cleared.
  delete mDefaultGroup;
  delete mDefaultParams;
  delete[] mInstances;
  delete[] mList;
  // A manager constructed later has replaced g_manager and must keep it.
  if (g_manager == this) g_manager = nullptr;
}

// Hands out the first free entry, which becomes the last active one; StopOldest relies on that
// position. The spec pointer and other fields keep the previous play's values until Play fills
// them.
CKvSoundInstance* CKvSoundManager::InstanceAlloc() {
  if (mActiveCount >= mMaxInstances) return nullptr;
  CKvSoundInstance* instance = mList[mActiveCount++];
  instance->flags = 0;
  instance->playSequence = 0;
  return instance;
}

// Takes back an instance whose play was abandoned before it counted as a voice or started a
// channel. It leaves the group, the removal callback and the channel alone; InstanceRemove handles
// those.
void CKvSoundManager::InstanceFree(CKvSoundInstance* instance) {
  instance->flags |= kKvSoundInstanceFree;
  instance->useCounter += 1;
  for (u32 i = 0; i < mActiveCount; ++i) {
    if (mList[i] != instance) continue;
    mList[i] = mList[mActiveCount - 1];
    mList[mActiveCount - 1] = instance;
    mActiveCount -= 1;
    return;
  }
}

CKvSoundGroup* CKvSoundManager::GroupOf(const CKvSoundInstance* instance) const {
  if (instance->spec && instance->spec->group) return instance->spec->group;
  return mDefaultGroup;
}

void CKvSoundManager::GroupRelease(CKvSoundInstance* instance) {
  if (!(instance->flags & kKvSoundInstanceCounted)) return;
  instance->flags &= ~kKvSoundInstanceCounted;
  // Only a spec's own group is counted, never the default group, so GroupOf would be the wrong
  // lookup here.
  CKvSoundGroup* group = instance->spec ? instance->spec->group : nullptr;
  if (group && group->playing > 0) group->playing -= 1;
}

void CKvSoundManager::InstanceRemove(u32 listIndex) {
  if (listIndex >= mActiveCount) return;
  CKvSoundInstance* instance = mList[listIndex];
  // The voice is released and the callback runs while the instance is still listed and still has
  // its spec and channel.
  GroupRelease(instance);
  if (instance->removalCallback) instance->removalCallback(instance);
  // The channel's end-of-sample callback names this play; once the channel
  // serves another instance it is that one's to keep.
  KvSoundChannelSlot* slot = KvSoundChannelSlotGet(instance->channel);
  if (instance->playSequence != 0 && slot && slot->owner == instance) {
    // Only the end-of-sample callback goes. The stop callback stays registered, because a later
    // wait still needs the channel's idle report.
    if (Enabled()) vktSoundChannelUnRegister(instance->channel, kCallbackEndOfSample);
    // The slot keeps its spec, data and group pointers, by which StopInstancesWhere finds a
    // channel whose instance is already removed.
    slot->owner = nullptr;
  }
  instance->useCounter += 1;
  instance->flags = static_cast<u16>((instance->flags & ~(kKvSoundInstanceFinished | kKvSoundInstanceChanged)) |
                                     kKvSoundInstanceFree);
  // Removing index 0 of A, B, C leaves C, B active and A free. Another instance now sits at this
  // index, so a caller going upwards must look at it again, and one going downwards has already
  // seen it.
  mList[listIndex] = mList[mActiveCount - 1];
  mList[mActiveCount - 1] = instance;
  mActiveCount -= 1;
}

s32 CKvSoundManager::ChannelAcquire(CKvSoundInstance* instance, u32 format) {
  if (!Enabled()) return -1;
  s32 c = vktSoundGetFreeChannel();
  // A channel beyond the pool size is refused because the destructor and StopInstancesWhere walk
  // just the first mMaxInstances channels.
  if (c < 0 || static_cast<u32>(c) >= mMaxInstances) return -1;
  KvSoundChannelSlot* slot = KvSoundChannelSlotGet(c);
  if (format == kKvSoundFormatPcm8 || format == kKvSoundFormatPcm16) {
    slot->pcm.instance = instance;
    slot->pcm.position = nullptr;
    vktSoundChannelRegister(c, kCallbackGenerator,
                            format == kKvSoundFormatPcm8 ? &KvSoundGenerate8 : &KvSoundGenerate16, slot);
  } else if (format == kKvSoundFormatAdpcm) {
    slot->adpcm.source = nullptr;
    vktSoundChannelRegister(c, kCallbackGenerator, &KvSoundGenerateAdpcm, slot);
  }
  return c;
}

// Combines group, master and instance factors: a group at 4096, a master at 2048 and an instance
// at 2048 give 1024. The instance's spec and its data must be set, as the rate also depends on the
// data's sample rate.
void CKvSoundManager::ChannelApply(const CKvSoundInstance* instance, const CKvSoundGroup* group) const {
  s16 volume = Scale(Scale(group->volume, masterVolume), instance->volume);
  s16 pitch = Scale(Scale(group->pitch, masterPitch), instance->pitch);
  vktSoundChannelSetInt(instance->channel, kChannelVolume, KvSoundChannelVolume(volume));
  vktSoundChannelSetInt(instance->channel, kChannelRate, KvSoundChannelRate(pitch, instance->spec->data->sampleRate));
}

bool CKvSoundManager::ChannelStart(CKvSoundInstance* instance) {
  const CKvSoundSpec* spec = instance->spec;
  const CKvSoundData* data = spec->data;
  const s32 c = instance->channel;
  KvSoundChannelSlot* slot = KvSoundChannelSlotGet(c);
  // A new number for each play on the channel keeps a report about an earlier play from being
  // taken for this one.
  const u32 sequence = slot->playSequence.load(std::memory_order_relaxed) + 1;
  slot->playSequence.store(sequence, std::memory_order_release);
  // The slot is filled before the channel is played, since the callbacks receive it as their
  // argument.
  slot->owner = instance;
  slot->data = data;
  slot->spec = spec;
  slot->group = spec->group;
  vktSoundChannelRegister(c, kCallbackEndOfSample, &KvSoundEndOfSample, slot);
  vktSoundChannelRegister(c, kCallbackStop, &KvSoundChannelStoppedReport, slot);
  ChannelApply(instance, GroupOf(instance));
  // The channel's s32 value names the table entry that holds the layout.
  if (data->format == kKvSoundFormatAdpcm) {
    const auto* adpcm = static_cast<const CKvSoundDataADPCM*>(data);
    slot->adpcmSamplesPerBlock = adpcm->samplesPerBlock;
    slot->adpcmBlockAlign = adpcm->blockAlign;
    slot->adpcmSampleCount = adpcm->sampleCount;
    vktSoundChannelSetInt(c, kChannelUserValue, c);
  }
  const s32 repeat = (spec->flags & kKvSoundSpecLooped) ? -1 : 1;
  // The length is passed in 16-bit units whatever the format, so 1000 bytes of 8-bit samples are
  // given as 500. The generator registered in ChannelAcquire matches the real format.
  if (vktSoundChannelPlay(c, reinterpret_cast<const s16*>(data->samples), static_cast<s32>(data->size / 2), repeat,
                          0) != 0) {
    slot->owner = nullptr;
    slot->data = nullptr;
    // Nothing started: the channel has nothing to report for this play.
    slot->stoppedSequence.store(sequence, std::memory_order_release);
    return false;
  }
  // Set only after a successful start. While it is 0, Stop and InstanceRemove leave the channel
  // alone.
  instance->playSequence = sequence;
  return true;
}

void CKvSoundManager::Update() {
  if (!Enabled()) return;
  mUpdateCounter += 1;
  for (u32 i = 0; i < mActiveCount;) {
    CKvSoundInstance* instance = mList[i];
    if (instance->spec) {
      // Finished: stopped here, or the mixer reported the end of the sample
      // or the channel idle (also when something else stopped the channel).
      const KvSoundChannelSlot* slot = KvSoundChannelSlotGet(instance->channel);
      bool done = (instance->flags & kKvSoundInstanceFinished) ||
                  (instance->playSequence != 0 && (KvSoundChannelEnded(slot, instance->playSequence) ||
                                                   KvSoundChannelStopped(slot, instance->playSequence)));
      if (done) {
        // The index stays put because the last active instance has just been swapped into this
        // place.
        InstanceRemove(i);
        continue;
      }
      // StopOldest steals only from age 1 upwards, so a play survives at least until the next
      // update.
      instance->age += 1;
    }
    ++i;
  }
  for (u32 i = 0; i < mActiveCount; ++i) {
    CKvSoundInstance* instance = mList[i];
    if (!instance->spec) return;
    CKvSoundGroup* group = GroupOf(instance);
    if ((instance->flags & kKvSoundInstanceChanged) || (group->flags & kKvSoundGroupChanged) ||
        (flags & kKvSoundManagerChanged)) {
      ChannelApply(instance, group);
      instance->flags &= ~kKvSoundInstanceChanged;
    }
  }
  // Group flags are cleared after the whole loop because several instances may share a group;
  // clearing inside it would leave the later ones with the old volume and pitch.
  for (u32 i = 0; i < mActiveCount; ++i) GroupOf(mList[i])->flags &= ~kKvSoundGroupChanged;
  flags &= ~kKvSoundManagerChanged;
}

bool CKvSoundManager::WaitStopped(const s32* channels, const u32* sequences, u32 count) {
  if (count == 0 || vktSoundGetInt(3) <= 0) return true;  // no mixer: nothing reads the samples
  auto allStopped = [&] {
    for (u32 i = 0; i < count; ++i)
      if (!KvSoundChannelStopped(KvSoundChannelSlotGet(channels[i]), sequences[i])) return false;
    return true;
  };
  const u64 start = vktTimerGetMs();
  while (!allStopped()) {
    if (vktTimerGetMs() - start > kStopWaitLimitMs) {
      // The mixer takes its commands before it mixes again: without our
      // callbacks and with a sample of our own the channel cannot reach the
      // old samples any more.
      static const s16 kSilence[2] = {0, 0};
      // The silence buffer is static because the mixer may still read it after this function has
      // returned.
      for (u32 i = 0; i < count; ++i) {
        if (KvSoundChannelStopped(KvSoundChannelSlotGet(channels[i]), sequences[i])) continue;
        vktSoundChannelUnRegister(channels[i], -1);
        vktSoundChannelPlay(channels[i], kSilence, 2, 1, 0);
      }
      return false;
    }
    vktDeviceYield(1);
  }
  return true;
}

// Stops and removes the matching instances, then waits for every channel
// whose latest play matches and has not been reported idle yet: that also
// covers plays whose instances were stopped and removed earlier.
template <typename Match>
void CKvSoundManager::StopInstancesWhere(Match match) {
  // Going downwards is safe with InstanceRemove's swap: the instance moved into place i comes from
  // a higher index and was already checked.
  for (u32 i = mActiveCount; i-- > 0;) {
    CKvSoundInstance* instance = mList[i];
    if (!instance->spec || !match(instance->spec, instance->spec->data, instance->spec->group)) continue;
    instance->Stop();
    InstanceRemove(i);
  }
  if (!Enabled()) return;
  s32 channels[kKvSoundChannelTableSize];
  u32 sequences[kKvSoundChannelTableSize];
  u32 waiting = 0;
  for (u32 c = 0; c < mMaxInstances; ++c) {
    const KvSoundChannelSlot* slot = KvSoundChannelSlotGet(static_cast<s32>(c));
    u32 sequence = slot->playSequence.load(std::memory_order_relaxed);
    // Compares the pointers stored in the slot without following them, since the spec of an
    // earlier play may no longer exist.
    if (sequence == 0 || KvSoundChannelStopped(slot, sequence) || !match(slot->spec, slot->data, slot->group))
      continue;
    // Stopped already when its instance went; a play that ended on its own
    // has been reported, so only a channel still running gets here.
    vktSoundChannelStop(static_cast<s32>(c));
    channels[waiting] = static_cast<s32>(c);
    sequences[waiting] = sequence;
    ++waiting;
  }
  WaitStopped(channels, sequences, waiting);
}

void CKvSoundManager::StopSpecInstances(const CKvSoundSpec* spec) {
  if (!spec) return;
  StopInstancesWhere([spec](const CKvSoundSpec* s, const CKvSoundData*, const CKvSoundGroup*) { return s == spec; });
}

void CKvSoundManager::StopDataInstances(const CKvSoundData* data) {
  if (!data) return;
  StopInstancesWhere([data](const CKvSoundSpec*, const CKvSoundData* d, const CKvSoundGroup*) { return d == data; });
}

void CKvSoundManager::StopGroupInstances(const CKvSoundGroup* group) {
  // A null group would match the slots of plays whose spec has no group.
  if (!group) return;
  StopInstancesWhere([group](const CKvSoundSpec*, const CKvSoundData*, const CKvSoundGroup* g) { return g == group; });
}

void CKvSoundManager::StopAll() {
  for (u32 i = 0; i < mActiveCount; ++i) mList[i]->Stop();
  if (!Enabled()) return;
  // Removes what the loop marked as finished, so the last call mainly has to wait for channels
  // that are still running.
  Update();
  StopInstancesWhere([](const CKvSoundSpec*, const CKvSoundData*, const CKvSoundGroup*) { return true; });
}

// ---- Groups and specs ----

CKvSoundGroup::~CKvSoundGroup() {
  if (CKvSoundManager* manager = KvSoundManagerGet()) manager->StopGroupInstances(this);
}

bool CKvSoundGroup::StopOldest(bool excludeLast) {
  CKvSoundManager* manager = KvSoundManagerGet();
  if (!manager) return false;
  u32 count = manager->ActiveCount();
  // Play calls this with its own new instance already at the end of the list, and that one must
  // not be considered.
  if (excludeLast && count > 0) count -= 1;
  CKvSoundInstance* oldest = nullptr;
  for (u32 i = 0; i < count; ++i) {
    CKvSoundInstance* instance = manager->Active(i);
    // One already stolen or removed from the count frees no voice.
    if (!instance->spec || instance->spec->group != this || !(instance->flags & kKvSoundInstanceCounted)) continue;
    if (instance->age > 0 && (!oldest || instance->age > oldest->age)) oldest = instance;
  }
  if (!oldest) return false;
  oldest->Stop();
  // Frees the voice at once, although the instance stays listed until the next update. With a
  // limit of 4 and 4 playing, the count drops to 3 and the new play brings it back to 4.
  manager->GroupRelease(oldest);
  return true;
}

CKvSoundSpec::~CKvSoundSpec() {
  if (CKvSoundManager* manager = KvSoundManagerGet()) manager->StopSpecInstances(this);
}

CKvSoundInstance* CKvSoundSpec::Play(const CKvSoundPlayParams* params) {
  CKvSoundManager* manager = KvSoundManagerGet();
  if (!manager) return nullptr;
  // A format above ADPCM is refused here because ChannelAcquire has no generator to register for
  // it.
  if (!data || !data->samples || data->format > kKvSoundFormatAdpcm) {
    KvErrorShow("Sound spec %#x has no playable data", NameHash());
    return nullptr;
  }
  if (data->format == kKvSoundFormatAdpcm) {
    const auto* adpcm = static_cast<const CKvSoundDataADPCM*>(data);
    // Data created without a layout has 0 for both values and is refused. A block of 256 bytes
    // allows at most 505 samples: 252 code bytes hold two each, plus one.
    if (!CKvSoundDataADPCM::LayoutValid(adpcm->samplesPerBlock, adpcm->blockAlign)) {
      KvErrorShow("Sound spec %#x: ADPCM data with a broken block layout", NameHash());
      return nullptr;
    }
  }
  CKvSoundInstance* instance = manager->InstanceAlloc();
  if (!instance) return nullptr;
  s32 channel = manager->ChannelAcquire(instance, data->format);
  if (channel < 0) {
    manager->InstanceFree(instance);
    return nullptr;
  }
  if (!params) params = manager->DefaultParams();
  if (group) {
    // A limit of 0 means no limit.
    if (group->voiceLimit != 0 && group->playing >= group->voiceLimit) {
      // All of the group's voices played since the last update cannot be
      // stolen: the play fails as it does without the steal flag.
      if (!(group->flags & kKvSoundGroupSteal) || !group->StopOldest(true)) {
        manager->InstanceFree(instance);
        return nullptr;
      }
    }
    group->playing += 1;
    instance->flags |= kKvSoundInstanceCounted;
  }
  instance->age = 0;
  s16 volume = Pick(volumeMin, volumeMax);
  s16 pan = Pick(panMin, panMax);
  s16 pitch = Pick(pitchMin, pitchMax);
  instance->spec = this;
  instance->volume = Scale(params->volume, volume);
  s32 panned = params->pan + pan;
  // The sum is clamped to the range -4096 to 4096: 3000 plus 2000 becomes 4096.
  instance->pan = static_cast<s16>(panned < -4096 ? -4096 : (panned > 4096 ? 4096 : panned));
  instance->pitch = Scale(params->pitch, pitch);
  instance->channel = static_cast<u16>(channel);
  // Drops the callback left by the instance's previous play; a caller that wants one sets it after
  // Play returns.
  instance->removalCallback = nullptr;
  // A failed start goes through InstanceRemove, not InstanceFree, because the group's voice has
  // been counted by now and must be given back.
  if (manager->Enabled() && !manager->ChannelStart(instance)) {
    // A play the runtime refused would never end: it is not handed out.
    for (u32 i = manager->ActiveCount(); i-- > 0;)
      if (manager->Active(i) == instance) manager->InstanceRemove(i);
    return nullptr;
  }
  return instance;
}

// ---- Library ----

void KvSoundInit() {
  if (g_manager) return;
  // The result is not kept because the constructor stores itself in g_manager. If the allocation
  // fails, g_manager stays null.
  new (std::nothrow) CKvSoundManager();
  KvClassFactoryAdd("CKvSoundData", &CKvSoundData::Create, sizeof(CKvSoundData));
  KvClassFactoryAdd("CKvSoundDataADPCM", &CKvSoundDataADPCM::Create, sizeof(CKvSoundDataADPCM));
  KvClassFactoryAdd("CKvSoundGroup", &CKvSoundGroup::Create, sizeof(CKvSoundGroup));
  KvClassFactoryAdd("CKvSoundSpec", &CKvSoundSpec::Create, sizeof(CKvSoundSpec));
}

void KvSoundTerminate() {
  if (!g_manager) return;
  // Stops and waits while the manager is still complete. Once its destructor has cleared
  // g_manager, resources destroyed later skip their stop calls.
  g_manager->StopAll();
  delete g_manager;
}
