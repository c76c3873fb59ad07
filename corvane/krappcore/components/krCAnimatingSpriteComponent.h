// An animated sprite on an entity. It keeps the animation it is given; the
// frames, the timeline and drawing come with the animation player.
#pragma once

#include "krcore/krIComponent.h"

class krCAnimationDataInstance;

class krCAnimatingSpriteComponent : public krIComponent {
 public:
  explicit krCAnimatingSpriteComponent(krCEntity* owner) : krIComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCAnimatingSpriteComponent(owner); }

  // Gives the component a new, empty animating sprite (no animation).
  void animatingSpriteCreate() { mAnimation = nullptr; }
  // The animation to show; null shows nothing. The data stay their owner's.
  void animationDataSet(krCAnimationDataInstance* animation) { mAnimation = animation; }
  krCAnimationDataInstance* animationDataGet() const { return mAnimation; }

 private:
  krCAnimationDataInstance* mAnimation = nullptr;
};
