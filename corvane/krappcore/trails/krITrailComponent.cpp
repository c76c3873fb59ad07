/*
 * Runs the clock of a trail: updates move the entity until the duration is reached, then count the
 * optional rest before destroying it.
 */
#include "krappcore/trails/krITrailComponent.h"

#include "krcore/krCEntity.h"

void krITrailComponent::trailStart(const krPoint& start, const krPoint& end, s32 durationMs, bool destroyWhenDone,
                                   s32 restMs) {
  mDuration = durationMs;
  mDestroyWhenDone = destroyWhenDone;
  mRestMs = restMs > 0 ? restMs : 0;
  mRested = 0;
  // Comes after mDuration is stored, since derived classes build their paths from it.
  trailStartDo(start, end);
  mEntity->posSet(start);
}

void krITrailComponent::update(s32 dt) {
  if (isComplete()) {
    if (!mDestroyWhenDone || mRested >= mRestMs) return;
    mRested += dt;
    if (mRested >= mRestMs) mEntity->destroy();
    return;
  }
  mElapsed += dt;
  positionUpdateDo();
  if (mDestroyWhenDone && isComplete() && mRestMs == 0) mEntity->destroy();
}
