/*
 * Collects an item when the first finger presses and releases on it. A press that hits sets
 * mPressed and makes the item the priority listener; moves are then swallowed until the release,
 * which tests the position again before it triggers the collection. mPressed and the priority have
 * to change together, so release, cancel and deregistration all give them up through
 * priorityRelease(). The state hooks of the collectable base switch the ghost sprite along with
 * the item.
 */
#include "krhogcore/components/krCTappableCollectableComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIInputManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// One table for registering and deregistering, so both cover the same messages. It holds addresses
// and so does not need the ids to be constructed before it.
const krCUniqueId* const kPointerMessages[] = {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp};
}  // namespace

krIComponent* krCTappableCollectableComponent::create(krCEntity* owner) {
  auto* tappable = new krCTappableCollectableComponent(owner);
  tappable->mGhostSprite = static_cast<krCGhostSpriteComponent*>(owner->componentAdd(krNIds::krCGhostSpriteComponent));
  return tappable;
}

void krCTappableCollectableComponent::touchHitSpriteStore() {
  auto* parent = dynamic_cast<krCEntity*>(mEntity->parentGet());
  if (!parent) {
    krReport("krCTappableCollectableComponent::touchHitSpriteStore", "Expected parent to be an entity.\n");
    return;
  }
  auto* subScene = static_cast<krCSubSceneComponent*>(parent->componentGet(krNIds::krCSubSceneComponent));
  if (!subScene) {
    // A line after a picture built as no sub-scene (a name holding
    // "Background" with another prefix): told with that picture.
    krError("krCTappableCollectableComponent::touchHitSpriteStore",
            "%s: Expected parent to have a SubSceneComponent. %s is hit by its pixels alone.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str(), mEntity->nameGet().c_str());
    return;
  }
  // May be null, in which case hitTest() goes by the pointer position alone.
  mTouchHitSprite = subScene->touchHitSpriteGet();
}

bool krCTappableCollectableComponent::hitTest(const krPoint& world) {
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krCTappableCollectableComponent::hitTest",
             "Expected a sprite component on entities with a TappableCollectableComponent.\n");
    return false;
  }
  krPoint local(0, 0);
  if (mTouchHitSprite && mEntity->posWorldToLocal(world, local)) {
    const krPoint own = mEntity->posGet();
    // Every item of a sub-scene gets this same sprite, so it is moved to the finger before each
    // test. The local point is relative to the item, and adding the item's position makes it
    // relative to the parent: an item at (300, 200) touched at local (10, -5) puts the sprite at
    // (310, 195).
    mTouchHitSprite->entityGet()->posSet(krPoint(local.x + own.x, local.y + own.y));
    return sprite->hitTest(*mTouchHitSprite, true);
  }
  return sprite->pointHitTest(world, true);
}

// A lock's ghost is on from its creation: one stored found is switched off.
void krCTappableCollectableComponent::stateLoad(krStr& text) {
  // The base reads the stored text first, since both checks below ask for the state it restores.
  krICollectableComponent::stateLoad(text);
  if (stateGet() == kActivated) ghostEnabledSet(true);
  else if (isCollectionTriggered()) ghostEnabledSet(false);
}

void krCTappableCollectableComponent::activateDo() { ghostEnabledSet(true); }
void krCTappableCollectableComponent::collectionStartDo() { ghostEnabledSet(false); }
void krCTappableCollectableComponent::resetDo() { ghostEnabledSet(false); }

void krCTappableCollectableComponent::ghostEnabledSet(bool enabled) {
  if (mGhostSprite) mGhostSprite->enabledSet(enabled);
}

void krCTappableCollectableComponent::messagesRegister() {
  krICollectableComponent::messagesRegister();
  if (krIInputManager* input = krIInputManager::instanceFind())
    for (const krCUniqueId* type : kPointerMessages) input->listenerRegister(*type, this);
}

// A pressed item going away must not stay behind as the priority listener.
void krCTappableCollectableComponent::messagesDeregister() {
  if (mPressed) priorityRelease();
  if (krIInputManager* input = krIInputManager::instanceFind())
    for (const krCUniqueId* type : kPointerMessages) input->listenerDeregister(*type, this);
  krICollectableComponent::messagesDeregister();
}

void krCTappableCollectableComponent::priorityRelease() {
  mPressed = false;
  krIInputManager* input = krIInputManager::instanceFind();
  // Someone else may have become the priority listener in the meantime; only the item's own entry
  // is removed.
  if (input && input->priorityListenerGet() == this) input->priorityListenerDeregister(this);
}

bool krCTappableCollectableComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (stateGet() != kActivated || !payload) return krICollectableComponent::messageProcess(type, payload);
  // Not each message that gets here carries pointer data. The pointer is followed only in the
  // branches for pointer messages, and the rest goes to the base with its payload untouched.
  auto* pointer = static_cast<krPointerMessageData*>(payload);
  if (type == krNIds::pointerDown) {
    // A further finger never starts a press. On the item it is swallowed; elsewhere it is passed
    // on, with the item noted in extra if the first finger still holds it. A reader of extra has
    // to take it back as a krIMessageListener.
    if (pointer->index != 0) {
      if (hitTest(pointer->pos)) return true;
      if (mPressed) pointer->extra = static_cast<krIMessageListener*>(this);
      return false;
    }
    if (mPressed || !hitTest(pointer->pos)) return false;
    mPressed = true;
    if (krIInputManager* input = krIInputManager::instanceFind()) input->priorityListenerRegister(this);
    return true;
  }
  if (type == krNIds::pointerMove) return mPressed;
  if (type == krNIds::pointerUp && mPressed) {
    // The item lets go whether or not the release still hits. A finger that slid off collects
    // nothing, yet its release is swallowed like the press was.
    priorityRelease();
    if (hitTest(pointer->pos)) collectionProcessTrigger();
    return true;
  }
  return krICollectableComponent::messageProcess(type, payload);
}

void krCTappableCollectableComponent::listenerHook() {
  // Comes before the dispatch, so the item no longer holds the priority when the press is offered
  // to others.
  priorityRelease();
  krIInputManager* input = krIInputManager::instanceFind();
  if (!input) return;
  krPointerMessageData steal;
  // The position is a fixed (0, 0), so a listener cannot learn from this message where the press
  // was.
  steal.pos = krPoint(0, 0);
  steal.index = 0;
  steal.down = true;
  input->messageDispatch(krNIds::pointerDownSteal, &steal);
}
