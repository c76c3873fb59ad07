// A sub-scene of a level: the main picture (index 0) or a close-up, whose
// entity holds the items listed after its background. Only what the level
// and its items need so far: the index, and the touch-area sprite the
// tappable items of a touch screen test against (none with a mouse). Opening,
// closing and the missed-tap marker come with the sub-scene screens.
#pragma once

#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krIMessageListenerComponent.h"

class krCSpriteComponent;

class krCSubSceneComponent : public krIMessageListenerComponent, public krISubSceneIndexed {
 public:
  explicit krCSubSceneComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCSubSceneComponent() override = default;

  void initialise(s32 index) { mIndex = index; }
  s32 indexGet() const override { return mIndex; }
  krCSpriteComponent* touchHitSpriteGet() const { return mTouchHitSprite; }

  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId&, void*) override { return false; }

 private:
  krCSpriteComponent* mTouchHitSprite = nullptr;
  s32 mIndex = 0;
};
