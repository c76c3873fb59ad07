// A trail along a smooth arc through the start, a middle point set off to one
// side of the straight line, and the end: a curve of as many points as the
// trail lasts milliseconds.
#pragma once

#include <memory>

#include "krappcore/trails/krITrailComponent.h"
#include "krcore/krCBezierCurve.h"

class krCArcLineTrailComponent : public krITrailComponent {
 public:
  explicit krCArcLineTrailComponent(krCEntity* owner) : krITrailComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCArcLineTrailComponent(owner); }

  // The point on the perpendicular bisector of start and end, a fifth of
  // their distance from the midpoint: towards smaller y for a trail mainly
  // along x, and to the right of the direction of travel otherwise. Start and
  // end together give the start: there is no side to step to.
  static krFloatPoint controlPointGet(const krFloatPoint& start, const krFloatPoint& end);

 protected:
  void trailStartDo(const krPoint& start, const krPoint& end) override;
  void positionUpdateDo() override;

 private:
  std::unique_ptr<krCBezierCurve> mCurve;
};
