#include "krappcore/trails/krCStraightLineTrailComponent.h"

#include "krcore/krCEntity.h"

void krCStraightLineTrailComponent::trailStartDo(const krPoint& start, const krPoint& end) {
  mX = krCGraph<float>();
  mY = krCGraph<float>();
  mX.dataAdd(0, static_cast<float>(start.x));
  mX.dataAdd(mDuration, static_cast<float>(end.x));
  mY.dataAdd(0, static_cast<float>(start.y));
  mY.dataAdd(mDuration, static_cast<float>(end.y));
}

// Past the last key the graphs hold the end point, so an update that
// overshoots the duration still lands there.
void krCStraightLineTrailComponent::positionUpdateDo() {
  mEntity->posSet(krPoint(static_cast<s32>(mX.valueGet(mElapsed)), static_cast<s32>(mY.valueGet(mElapsed))));
}
