/*
 * Plays music through the runtime's audio calls and effects through the engine's sound library. An
 * effect's samples are built on its first play, kept under the hash of its path and reused until
 * the effects are cleared. A record ties a playing instance to its effect, and the instance's
 * removal callback uses that record to start a loop again or to mark the record free. Music and
 * effect volumes are stored unscaled and multiplied by the master volume when sent on.
 */
#include "krappcore/impl/velmorand/krCAudioManager.h"

#include <algorithm>

#include "engine/sound/kv_sound_manager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCUniqueId.h"
#include "krcore/krIFile.h"
#include "kvcrt/api/kv_api.h"

namespace {
constexpr s32 kMusicForever = 0;
constexpr s32 kAudioPropertyVolume = 0;
constexpr float kRuntimeFullVolume = 256.0f;
constexpr float kEngineFullVolume = 4096.0f;

krCAudioManager* Manager() { return dynamic_cast<krCAudioManager*>(krIAudioManager::instanceGet()); }

// Volumes multiply; a product outside 0..1 would overflow the engine's 16-bit
// volume or be cut by the runtime anyway.
float Effective(float volume, float master) { return std::clamp(volume * master, 0.0f, 1.0f); }
}  // namespace

krCCachedSoundEffect::krCCachedSoundEffect(CKvSoundData* data) : mData(data) { mSpec.data = data; }

krCCachedSoundEffect::~krCCachedSoundEffect() {
  // Set before the stop, because the stop runs the removal callbacks: effectLoopCb asks this
  // effect to play again and now gets null, so a looping sound ends instead of restarting on
  // samples about to be deleted.
  mClosing = true;
  if (CKvSoundManager* manager = KvSoundManagerGet()) manager->StopSpecInstances(&mSpec);
  mSpec.data = nullptr;
  delete mData;
}

CKvSoundInstance* krCCachedSoundEffect::play() { return mClosing ? nullptr : mSpec.Play(nullptr); }

krCAudioManager::krCAudioManager() { KvSoundInit(); }

krCAudioManager::~krCAudioManager() {
  // Must come before KvSoundTerminate, since deleting an effect still asks the sound manager to
  // stop its instances.
  effectsClear();
  KvSoundTerminate();
}

void krCAudioManager::update(s32) {
  if (CKvSoundManager* manager = KvSoundManagerGet()) manager->Update();
}

void krCAudioManager::masterVolumeSet(float volume) {
  // Stored first, because both setters below read it to work out the product they send.
  mMasterVolume = volume;
  musicVolumeSet(mMusicVolume);
  effectsVolumeSet(mEffectsVolume);
}

void krCAudioManager::musicPlay(const krCResourceName& name) {
  const krStr& path = name.pathGet();
  if (path == mMusicPath) return;
  // A failed start leaves the path empty, so the same track can be asked for again instead of
  // being taken as already chosen.
  mMusicPath = vktAudioPlay(path.c_str(), kMusicForever) == 0 ? path : krStr();
}

// The track stays chosen: asking for it again plays nothing until another
// track has been chosen.
void krCAudioManager::musicStop() {
  if (mMusicPath.empty()) return;
  vktAudioStop();
}

void krCAudioManager::musicVolumeSet(float volume) {
  mMusicVolume = volume;
  // With volume 0.5 and master 0.5 the product is 0.25, sent as 64 of 256.
  vktAudioSetInt(kAudioPropertyVolume, static_cast<s32>(Effective(volume, mMasterVolume) * kRuntimeFullVolume));
}

void krCAudioManager::effectsVolumeSet(float volume) {
  mEffectsVolume = volume;
  if (CKvSoundManager* manager = KvSoundManagerGet()) {
    manager->masterVolume = static_cast<s16>(Effective(volume, mMasterVolume) * kEngineFullVolume);
    manager->flags |= kKvSoundManagerChanged;
  }
}

void krCAudioManager::effectPlay(const krCResourceName& name, bool loop) {
  if (!krIFile::exists(name)) return;
  const u32 key = krCUniqueId::hashGet(name.pathGet());
  auto cached = mEffects.find(key);
  if (cached == mEffects.end()) {
    auto* data = static_cast<CKvSoundData*>(mWavHandler.Build(name.pathGet().c_str()));
    if (!data) {
      krError("krCAudioManager::effectPlay", "Could not read the sound effect %s.\n", name.pathGet().c_str());
      return;
    }
    cached = mEffects.emplace(key, new krCCachedSoundEffect(data)).first;
  }
  CKvSoundInstance* instance = cached->second->play();
  if (!instance) return;
  // Reuses the first record whose sound has ended, so the list grows only when no record is free.
  auto free = std::find_if(mRecords.begin(), mRecords.end(), [](const InstanceRecord& r) { return !r.instance; });
  if (free == mRecords.end()) free = mRecords.insert(mRecords.end(), InstanceRecord{});
  free->instance = instance;
  free->effect = cached->second;
  instance->removalCallback = loop ? &krCAudioManager::effectLoopCb : &krCAudioManager::effectCompleteCb;
}

void krCAudioManager::effectsClear() {
  for (auto& entry : mEffects) delete entry.second;
  mEffects.clear();
  // The records go last: deleting an effect runs the callbacks of its playing instances, and these
  // look their records up.
  mRecords.clear();
}

void krCAudioManager::allPause() {
  vktAudioPause();
  for (const InstanceRecord& record : mRecords)
    if (record.instance) record.instance->Pause();
}

void krCAudioManager::allResume() {
  vktAudioResume();
  for (const InstanceRecord& record : mRecords)
    if (record.instance) record.instance->Resume();
}

s32 krCAudioManager::instanceRecordFind(const CKvSoundInstance* instance) const {
  for (size_t i = 0; i < mRecords.size(); ++i)
    if (mRecords[i].instance == instance) return static_cast<s32>(i);
  return -1;
}

void krCAudioManager::effectLoopCb(CKvSoundInstance* instance) {
  krCAudioManager* self = Manager();
  // Null is ruled out before the search, since a free record holds null and would match it.
  const s32 index = self && instance ? self->instanceRecordFind(instance) : -1;
  if (index < 0) {
    krReport("krCAudioManager::effectLoopCb", "Not found a record of this sound instance.\n");
    return;
  }
  InstanceRecord& record = self->mRecords[static_cast<size_t>(index)];
  // The new instance takes over the same record, so pausing still reaches it; a null from play
  // frees the record and ends the loop.
  record.instance = record.effect->play();
  if (record.instance) record.instance->removalCallback = &krCAudioManager::effectLoopCb;
}

void krCAudioManager::effectCompleteCb(CKvSoundInstance* instance) {
  krCAudioManager* self = Manager();
  const s32 index = self && instance ? self->instanceRecordFind(instance) : -1;
  if (index < 0) {
    krReport("krCAudioManager::effectCompleteCb", "Not found a record of this sound instance.\n");
    return;
  }
  self->mRecords[static_cast<size_t>(index)].instance = nullptr;
}
