// Keeps the animations read from animation XML files, loaded on first use and
// held until the manager goes. Reading an animation's frames and timelines is
// not part of the framework yet: a file that parses gives no animation (null)
// until then; one that does not parse is reported.
#pragma once

#include "krcore/krCResourceName.h"

class krCAnimationData;

class krCAnimationDataManager {
 public:
  // A second create reports and replaces the manager.
  static void create();
  static krCAnimationDataManager* instanceGet();
  static void destroy();

  krCAnimationData* persistentAnimationDataGet(const krCResourceName& name, s32 flags);

 private:
  krCAnimationDataManager() = default;
};
