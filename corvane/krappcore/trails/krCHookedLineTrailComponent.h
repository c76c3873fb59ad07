// A trail that swings out to one side of the straight line, then runs into a
// loop of twelve quarter turns around the end point and settles on it: the
// flight of the level's hint. The loop turns the other way for an end point
// left of the origin, so it curls towards the screen's middle.
#pragma once

#include <memory>
#include <vector>

#include "krappcore/trails/krITrailComponent.h"
#include "krcore/krCBezierCurve.h"

class krCHookedLineTrailComponent : public krITrailComponent {
 public:
  static constexpr float kLoopRadius = 50.0f;
  static constexpr s32 kLoopPoints = 12;

  explicit krCHookedLineTrailComponent(krCEntity* owner) : krITrailComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCHookedLineTrailComponent(owner); }

  // The knots the curve runs through: the start, the control point, the
  // loop, and the end point itself. Start and end together have no
  // direction: the control point is the end and the loop starts at angle 0.
  static std::vector<krFloatPoint> knotsGet(const krPoint& start, const krPoint& end);

 protected:
  void trailStartDo(const krPoint& start, const krPoint& end) override;
  void positionUpdateDo() override;

 private:
  std::unique_ptr<krCBezierCurve> mCurve;
  krPoint mEnd{0, 0};
};
