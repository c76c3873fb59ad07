// A light of the renderer: ambient (kind 0) or directional (any other kind),
// its colour and direction, and the engine slot it holds while added.
#pragma once

#include <climits>

#include "krcore/krValueTypes.h"

class krCLight {
 public:
  static constexpr s32 kDetached = INT_MAX;

  krCLight() = default;
  krCLight(s32 kind, const krCColour& colour, float x = 0, float y = 0, float z = 0)
      : mKind(kind), mColour(colour), mDirection{x, y, z} {}
  virtual ~krCLight() = default;

  s32 mKind = 0;
  krCColour mColour;
  float mDirection[3] = {0, 0, 0};
  s32 mLightIndex = kDetached;
};
