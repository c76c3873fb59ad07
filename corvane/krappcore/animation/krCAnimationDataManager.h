// Loads each animation file once and hands the same loaded animation to every
// user of that file. Two caches keyed by the file's path: the reloadable one,
// emptied when the game reloads its scene, and the persistent one for
// animations that must survive that (the software cursor). The two never look
// into each other. A file that cannot be read is cached as an empty animation.
#pragma once

#include <map>

#include "krappcore/animation/krCAnimationDataInstance.h"
#include "krcore/krCResourceName.h"

class krCAnimationDataManager {
 public:
  // A second create reports and makes a new manager, which becomes the
  // instance; the first is left alone.
  static void create();
  static krCAnimationDataManager* instanceGet();
  static void destroy();
  virtual ~krCAnimationDataManager();

  // The cached animation of the file, loaded on a miss; never null. hitMap
  // matters only for the load.
  krCAnimationDataInstance* animationDataGet(const krCResourceName& file, bool hitMap);
  krCAnimationDataInstance* persistentAnimationDataGet(const krCResourceName& file, bool hitMap);
  // Deletes the reloadable cache's animations: sprites playing them must go
  // first.
  void cacheClear();

 private:
  using Cache = std::map<krStr, krCAnimationDataInstance*>;
  krCAnimationDataManager() = default;
  static krCAnimationDataInstance* cachedGet(Cache& cache, const krCResourceName& file, bool hitMap);

  Cache mReloadable;
  Cache mPersistent;
};
