// Rewrites a resource path for the platform the game runs on.
#pragma once

#include "krcore/krStr.h"

class krIResourceNamePathAdjuster {
 public:
  virtual ~krIResourceNamePathAdjuster() = default;
  virtual void pathAdjust(krStr& path, s32 kind) = 0;
};
