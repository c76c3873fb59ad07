// Reads each particle file once and hands the same description to every
// emitter of that file. The cache, keyed by the file's path, is emptied when
// the game reloads its scene. A file that cannot be read is cached with its
// defaults, so its faults are reported on the first request only.
#pragma once

#include <map>

#include "krappcore/particles/krCParticleData.h"

class krCParticleDataManager {
 public:
  // A second create reports and makes a new manager, which becomes the
  // instance; the first is left alone.
  static void create();
  static krCParticleDataManager* instanceGet();
  static void destroy();
  virtual ~krCParticleDataManager();

  // Never null.
  krCParticleData* particleDataGet(const krCResourceName& file);
  // Deletes every description: emitters made from them must go first.
  void cacheClear();

 private:
  krCParticleDataManager() = default;

  std::map<krStr, krCParticleData*> mCache;
};
