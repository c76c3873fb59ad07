// The audio manager on the runtime's audio player (music) and the engine
// sound library (effects read from WAV files).
#pragma once

#include <map>
#include <vector>

#include "engine/sound/kv_sound_data.h"
#include "engine/sound/kv_sound_wav.h"
#include "krappcore/krIAudioManager.h"

class CKvSoundInstance;

// An effect kept loaded: its samples and the CKvSoundSpec that plays them.
class krCCachedSoundEffect {
 public:
  explicit krCCachedSoundEffect(CKvSoundData* data);
  // Stops the effect's playing instances (their end callbacks run) first.
  virtual ~krCCachedSoundEffect();
  krCCachedSoundEffect(const krCCachedSoundEffect&) = delete;
  krCCachedSoundEffect& operator=(const krCCachedSoundEffect&) = delete;

  // Null while closing or when no channel is free.
  CKvSoundInstance* play();

 private:
  CKvSoundData* mData;
  CKvSoundSpec mSpec;
  bool mClosing = false;
};

class krCAudioManager : public krIAudioManager {
 public:
  krCAudioManager();
  ~krCAudioManager() override;

  void update(s32 dtMs) override;
  void masterVolumeSet(float volume) override;
  void musicPlay(const krCResourceName& name) override;
  const krStr& musicPathGet() override { return mMusicPath; }
  void musicStop() override;
  void musicVolumeSet(float volume) override;
  void effectPlay(const krCResourceName& name, bool loop) override;
  void effectsVolumeSet(float volume) override;
  void effectsClear() override;
  void allPause() override;
  void allResume() override;

  // What the tests and the debug menu look at.
  size_t cachedEffectCountGet() const { return mEffects.size(); }
  float masterVolumeGet() const { return mMasterVolume; }
  size_t instanceRecordCountGet() const { return mRecords.size(); }
  // The index of the record holding the instance, or -1.
  s32 instanceRecordFind(const CKvSoundInstance* instance) const;

  static void effectLoopCb(CKvSoundInstance* instance);
  static void effectCompleteCb(CKvSoundInstance* instance);

 private:
  struct InstanceRecord {
    CKvSoundInstance* instance = nullptr;  // null: the record is free
    krCCachedSoundEffect* effect = nullptr;
  };

  std::map<u32, krCCachedSoundEffect*> mEffects;
  std::vector<InstanceRecord> mRecords;
  CKvResHandlerWAV mWavHandler;
  krStr mMusicPath;
  float mMasterVolume = 1.0f;
  float mMusicVolume = 1.0f;
  float mEffectsVolume = 1.0f;
};
