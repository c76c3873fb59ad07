/*
 * Builds a three-point curve when the trail starts and then reads the entity's position from it,
 * using the elapsed milliseconds as the point index.
 */
#include "krappcore/trails/krCArcLineTrailComponent.h"

#include "krcore/krCEntity.h"
#include "krcore/src/krNCoreUtils.h"

krFloatPoint krCArcLineTrailComponent::controlPointGet(const krFloatPoint& start, const krFloatPoint& end) {
  const float dx = start.x - end.x;
  const float dy = start.y - end.y;
  const float distance = krNCoreUtils::sqrt(dx * dx + dy * dy);
  const krFloatPoint middle{(start.x + end.x) / 2.0f, (start.y + end.y) / 2.0f};
  if (distance == 0.0f) return middle;
  // The unit vector from end to start, turned a quarter turn.
  const float ux = dx / distance;
  const float uy = dy / distance;
  const float step = distance / 5.0f;
  // Both cases bend a level trail towards smaller y: from (100, 0) to (0, 0) ux is 1 and step 20,
  // giving (50, -20); the opposite direction has ux -1 and the other signs, giving (50, -20) too.
  if (end.x < start.x) return {middle.x + uy * step, middle.y - ux * step};
  return {middle.x - uy * step, middle.y + ux * step};
}

void krCArcLineTrailComponent::trailStartDo(const krPoint& start, const krPoint& end) {
  const krFloatPoint s{static_cast<float>(start.x), static_cast<float>(start.y)};
  const krFloatPoint e{static_cast<float>(end.x), static_cast<float>(end.y)};
  mCurve = std::make_unique<krCBezierCurve>(std::vector<krFloatPoint>{s, controlPointGet(s, e), e}, mDuration);
}

void krCArcLineTrailComponent::positionUpdateDo() {
  if (isComplete() || !mCurve) return;
  const krFloatPoint at = mCurve->evenPointGet(mElapsed);
  // Toward zero, as a cast does.
  mEntity->posSet(krPoint(static_cast<s32>(at.x), static_cast<s32>(at.y)));
}
