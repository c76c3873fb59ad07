// A trail on a straight line at constant speed. Positions are truncated
// toward zero, as the other trails do.
#pragma once

#include "krappcore/trails/krITrailComponent.h"
#include "krcore/krCGraph.h"

class krCStraightLineTrailComponent : public krITrailComponent {
 public:
  explicit krCStraightLineTrailComponent(krCEntity* owner) : krITrailComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCStraightLineTrailComponent(owner); }

 protected:
  void trailStartDo(const krPoint& start, const krPoint& end) override;
  void positionUpdateDo() override;

 private:
  krCGraph<float> mX;
  krCGraph<float> mY;
};
