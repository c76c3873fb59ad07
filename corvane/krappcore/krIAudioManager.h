// The framework's one sound service: one music track at a time on the
// runtime's audio player, any number of effects through the engine sound
// library (each effect file kept loaded after its first use), three volumes,
// pause and resume of everything, and looping effects restarted as they end.
#pragma once

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

class krIAudioManager {
 public:
  // A second create reports, releases the old manager as destroy would and replaces it.
  static void create();
  static krIAudioManager* instanceGet();
  // The manager or null, without a report: for callers that run before the
  // start sequence has made it.
  static krIAudioManager* instanceFind();
  static void destroy();

  virtual void update(s32 dtMs) = 0;
  virtual void masterVolumeSet(float volume) = 0;
  virtual void musicPlay(const krCResourceName& name) = 0;
  virtual const krStr& musicPathGet() = 0;
  virtual void musicStop() = 0;
  virtual void musicVolumeSet(float volume) = 0;
  virtual void effectPlay(const krCResourceName& name, bool loop) = 0;
  virtual void effectsVolumeSet(float volume) = 0;
  virtual void effectsClear() = 0;
  virtual void allPause() = 0;
  virtual void allResume() = 0;
  virtual ~krIAudioManager() = default;
};

// The application's pause handler calls this on the manager it holds.
void krAudioManagerAllPause(krIAudioManager* manager);
