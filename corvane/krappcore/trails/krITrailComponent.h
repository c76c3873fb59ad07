// A trail moves its entity from a start point to an end point over a fixed
// time, one position per update; a derived class supplies the path. The
// elapsed time grows only in the entity's updates, so a paused game pauses
// the trail. A trail runs once.
#pragma once

#include "krcore/krIComponent.h"
#include "krcore/krValueTypes.h"

class krITrailComponent : public krIComponent {
 public:
  explicit krITrailComponent(krCEntity* owner) : krIComponent(owner) {}

  // Prepares the path and puts the entity on the start point; the elapsed
  // time is kept. With destroyWhenDone the entity is flagged for destruction
  // by the update that completes the trail, or, with a rest, by the one that
  // ends the rest: the entity stays on the end point for restMs first.
  void trailStart(const krPoint& start, const krPoint& end, s32 durationMs, bool destroyWhenDone, s32 restMs = 0);
  bool isComplete() const { return mElapsed >= mDuration; }
  void update(s32 dt) override;

 protected:
  virtual void trailStartDo(const krPoint& start, const krPoint& end) = 0;
  // Moves the entity to the path's position for the elapsed time.
  virtual void positionUpdateDo() = 0;

  s32 mDuration = 0;
  s32 mElapsed = 0;
  s32 mRestMs = 0;
  s32 mRested = 0;
  bool mDestroyWhenDone = false;
};
