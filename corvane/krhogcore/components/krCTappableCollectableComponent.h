// An item collected by a tap: a first-finger press on its visible pixels and
// a release that still lands on them. While pressed the item is the input
// manager's priority listener. On a touch screen the sub-scene's touch-area
// sprite stands for the fingertip. Each tappable carries a ghost sprite,
// switched on while the item can be found.
#pragma once

#include "krhogcore/components/krICollectableComponent.h"

class krCSpriteComponent;
class krCGhostSpriteComponent;

class krCTappableCollectableComponent : public krICollectableComponent {
 public:
  // Used by the derived lock and tutorial items, whose creators add the ghost.
  explicit krCTappableCollectableComponent(krCEntity* owner) : krICollectableComponent(owner) {}
  ~krCTappableCollectableComponent() override = default;
  // The factory's creator: the component and a ghost sprite on the entity.
  static krIComponent* create(krCEntity* owner);

  // The touch-area sprite of the sub-scene the item lies in.
  void touchHitSpriteStore();
  bool hitTest(const krPoint& world);
  bool pressedGet() const { return mPressed; }
  krCGhostSpriteComponent* ghostSpriteGet() const { return mGhostSprite; }

  void stateLoad(krStr& text) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;
  // The press is cancelled: let go of the pointer and offer the press to a
  // gesture through "pointerDownSteal".
  void listenerHook() override;
  // The press is taken away: the item lets go of the pointer and a release
  // no longer collects it.
  void pointerCancel() override { priorityRelease(); }

 protected:
  void activateDo() override;
  // A found item may stay in view: its ghost no longer shows it.
  void collectionStartDo() override;
  void resetDo() override;
  // For derived items whose creators add the ghost themselves.
  void ghostSpriteSet(krCGhostSpriteComponent* ghost) { mGhostSprite = ghost; }

 private:
  void priorityRelease();
  void ghostEnabledSet(bool enabled);

  bool mPressed = false;
  krCSpriteComponent* mTouchHitSprite = nullptr;
  krCGhostSpriteComponent* mGhostSprite = nullptr;
};
