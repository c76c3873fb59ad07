#include "krappcore/trails/krITrailComponent.h"

#include "krcore/krCEntity.h"

void krITrailComponent::trailStart(const krPoint& start, const krPoint& end, s32 durationMs, bool destroyWhenDone) {
  mDuration = durationMs;
  mDestroyWhenDone = destroyWhenDone;
  trailStartDo(start, end);
  mEntity->posSet(start);
}

void krITrailComponent::update(s32 dt) {
  if (isComplete()) return;
  mElapsed += dt;
  positionUpdateDo();
  if (mDestroyWhenDone && isComplete()) mEntity->destroy();
}
