// A sub-scene of a level: the main picture (index 0) or a close-up that opens
// over it, whose entity holds the items listed after its background. An open
// sub-scene takes every pointer message its items and newer listeners left,
// so nothing below it reacts; the top open one closes on "CloseTopSubScene".
// It tells its buttons whether it still holds something to do, closes itself
// when its last item is found, points the hint at a difference not found yet
// or at a button of a further close-up, and turns the second and third finger
// into the developer's touches. On a spot-the-difference picture a tap that
// finds nothing shows a short marker that holds all pointer input while it
// plays. On a touch screen it carries the invisible disc its tappable items
// test against.
#pragma once

#include <vector>

#include "krappcore/gui/krCRollOverGui.h"
#include "krcore/krIMessageListenerComponent.h"

class krCAnimatingSpriteComponent;
class krCSpotTheDiffMinigameComponent;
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
  // Hides an open close-up, and the HUD's exit button that a full-screen one
  // brought.
  void close();
  // A tap that nothing inside the open sub-scene took.
  void missedTapHandle(const krPointerMessageData& pointer);
  // The marker of the last missed tap while it plays, else null.
  krCAnimatingSpriteComponent* missedTapMarkerGet() const { return mMissedTapMarker; }

  // Ends the missed-tap marker once its animation has stopped.
  void update(s32 dtMs) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void touchHitSpriteCreate();
  // The spot-the-difference areas below the owner.
  std::vector<krCSpotTheDiffMinigameComponent*> differencesGet();
  void missedTapMarkerRemove();
  // The level's hint at the target, told in the log; false when none could
  // be shown.
  bool hintGive(krCEntity* target);
  bool spotTheDifferenceHint();
  bool subSceneButtonHint();
  void messageRegistration(bool add);

  // Owned through its entity, a child of the owner.
  krCAnimatingSpriteComponent* mMissedTapMarker = nullptr;
  krCSpriteComponent* mTouchHitSprite = nullptr;
  s32 mIndex = 0;
  bool mFullScreen = false;
  // Its emptiness has been told; told again only after content came back.
  bool mEmptyTold = false;
};
