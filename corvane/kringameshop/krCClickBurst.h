// The clicks of one fast burst, as a hand makes them on a mouse: each within
// the desktops' usual double-click time of the one before and about where it
// was. The shop's screens let a click that goes on from one that opened or
// closed a pop-up do nothing, so that a burst never buys or opens something
// the player has not seen.
#pragma once

#include <cstdlib>

#include "krcore/krValueTypes.h"

class krCClickBurst {
 public:
  // The double-click time, and a little more than a hand's tremble between
  // the clicks of one burst, in the pointer's pixels.
  static constexpr s32 kMultiClickMs = 500;
  static constexpr s32 kMultiClickRadius = 16;

  // A burst starts with the click at the point.
  void burstStart(const krPoint& at) {
    mLast = at;
    mAgeMs = 0;
    mStarted = true;
  }
  // The game's time since the burst's last click.
  void update(s32 dtMs) {
    if (mStarted && mAgeMs < kMultiClickMs && dtMs > 0) mAgeMs += dtMs;
  }
  // Whether a click at the point goes on from the burst's last one; when it
  // does, the burst goes on from it.
  bool clickGoesOn(const krPoint& at) {
    if (!mStarted || mAgeMs >= kMultiClickMs) return false;
    if (std::abs(at.x - mLast.x) > kMultiClickRadius || std::abs(at.y - mLast.y) > kMultiClickRadius) return false;
    burstStart(at);
    return true;
  }

 private:
  krPoint mLast{0, 0};
  s32 mAgeMs = 0;
  bool mStarted = false;
};
