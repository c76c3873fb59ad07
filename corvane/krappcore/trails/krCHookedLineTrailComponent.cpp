#include "krappcore/trails/krCHookedLineTrailComponent.h"

#include "krappcore/trails/krCArcLineTrailComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
constexpr float kHalfTurn = 3.14159265358979f * 0.5f;
}  // namespace

std::vector<krFloatPoint> krCHookedLineTrailComponent::knotsGet(const krPoint& start, const krPoint& end) {
  const krFloatPoint s{static_cast<float>(start.x), static_cast<float>(start.y)};
  const krFloatPoint e{static_cast<float>(end.x), static_cast<float>(end.y)};
  std::vector<krFloatPoint> knots{s, krCArcLineTrailComponent::controlPointGet(s, e)};

  const float sign = end.x < 0 ? -1.0f : 1.0f;
  const float dx = static_cast<float>(start.x - end.x);
  const float dy = static_cast<float>(start.y - end.y);
  const float distance = krNCoreUtils::sqrt(dx * dx + dy * dy);
  // The angle whose sine is dx / d and cosine dy / d; none without a distance.
  float angle = distance > 0.0f ? krNCoreUtils::atan2(dx / distance, dy / distance) : 0.0f;
  const float step = kHalfTurn * sign;
  for (s32 k = 0; k < kLoopPoints; ++k) {
    knots.push_back({e.x + kLoopRadius * krNCoreUtils::cos(angle), e.y + kLoopRadius * krNCoreUtils::sin(angle)});
    angle += step;
  }
  // The loop ends on its circle; the last stretch brings the flight onto
  // the target it was aimed at.
  knots.push_back(e);
  return knots;
}

void krCHookedLineTrailComponent::trailStartDo(const krPoint& start, const krPoint& end) {
  mEnd = end;
  // Point t of the curve is the place after t ms.
  mCurve = std::make_unique<krCBezierCurve>(knotsGet(start, end), mDuration > 0 ? mDuration : 1);
}

void krCHookedLineTrailComponent::positionUpdateDo() {
  if (!mCurve) return;
  if (isComplete()) {
    mEntity->posSet(mEnd);
    return;
  }
  const krFloatPoint at = mCurve->evenPointGet(mElapsed < mDuration ? mElapsed : mDuration - 1);
  mEntity->posSet(krPoint(static_cast<s32>(at.x), static_cast<s32>(at.y)));
}
