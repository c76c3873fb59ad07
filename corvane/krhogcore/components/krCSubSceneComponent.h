// A sub-scene of a level: the main picture (index 0) or a close-up that opens
// over it, whose entity holds the items listed after its background. An open
// sub-scene takes every pointer message its items and newer listeners left,
// so nothing below it reacts; the top open one closes on "CloseTopSubScene".
// It tells its buttons whether it still holds something to do, closes itself
// when its last item is found, points the hint at a button of a further
// close-up, and turns the second and third finger into the developer's
// touches. On a touch screen it carries the invisible disc its tappable items
// test against.
#pragma once

#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krIMessageListenerComponent.h"

class krCSpriteComponent;
struct krPointerMessageData;

class krCSubSceneComponent : public krIMessageListenerComponent, public krISubSceneIndexed {
 public:
  explicit krCSubSceneComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krCSubSceneComponent() override = default;
  // Builds the component and, on a touch screen, its touch-area sprite.
  static krIComponent* create(krCEntity* owner);

  // Called by the level loader once the sub-scene has its index and picture.
  void initialise(s32 index);
  s32 indexGet() const override { return mIndex; }
  bool fullScreenGet() const { return mFullScreen; }
  krCSpriteComponent* touchHitSpriteGet() const { return mTouchHitSprite; }

  // An activated item still to be found, or an enabled navigation button.
  bool contentRemains();
  void deactivateIfEmpty();
  // A tap that nothing inside the open sub-scene took.
  void missedTapHandle(const krPointerMessageData& pointer);

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void touchHitSpriteCreate();
  bool subSceneButtonHint();
  void messageRegistration(bool add);

  krCSpriteComponent* mTouchHitSprite = nullptr;
  s32 mIndex = 0;
  bool mFullScreen = false;
};
