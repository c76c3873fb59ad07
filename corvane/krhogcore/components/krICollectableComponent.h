// The base of every item the player can find. It keeps the item's collection
// state (0 not activated, 1 activated, 2 effects running, 3 collected), starts
// the collection effects when a derived class triggers the collection, counts
// their ends and then announces the item with "CollectableEntityCollected".
// A collected item can leave post particles and an animated post marker.
//
// krICollectionEffectComponent is the base of the effects: it ends an effect
// and tells the collectable, which is named by the effect entity's name.
#pragma once

#include "krcore/krIMessageListenerComponent.h"
#include "krcore/krStr.h"

class krICollectableComponent : public krIMessageListenerComponent {
 public:
  enum State : u32 { kUnactivated = 0, kActivated = 1, kEffectsRunning = 2, kCollected = 3 };

  // The entity's first component that is a collectable, or null.
  static krICollectableComponent* get(const krCEntity* entity);

  void activate();
  // Ready but untouched: back to not activated, so that a pick list can list
  // it again (an item's other place, left when the item was found at
  // another). Any other state stays.
  void deactivate();
  virtual void collectionProcessTrigger();
  void postMarkerSet(const krStr& animation);

  u32 stateGet() const { return mState; }
  bool isUnactivated() const { return mState == kUnactivated; }
  bool isCollectionTriggered() const { return mState == kEffectsRunning || mState == kCollected; }
  bool isCollectionEffectRunning() const { return mState == kEffectsRunning; }
  bool postMarkerHasGet() const { return mHasPostMarker; }
  const krStr& postMarkerAnimationGet() const { return mPostMarkerAnimation; }

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // "particles/PAR-" + item name + "-post.txt", also the particles' entity name.
  krStr postParticleFileGet() const;
  krStr postMarkerNameGet() const;

 protected:
  explicit krICollectableComponent(krCEntity* owner, s32 dispatchRank = 0)
      : krIMessageListenerComponent(owner, dispatchRank) {}
  ~krICollectableComponent() override = default;

  // Sends "CollectableEntityCollected" with the owner, then the post particles.
  virtual void collectedDo();
  virtual void activateDo() {}
  // The item's collection has begun: it is no longer there to be found.
  virtual void collectionStartDo() {}
  virtual void resetDo() {}
  // For a derived item that restarts its own collection after a load.
  void stateSet(u32 state) { mState = state; }

 private:
  void reset();
  void collectionFinish();
  void postParticlesCreate();
  void postMarkerCreate();
  void messageRegistration(bool add);

  u32 mState = kUnactivated;
  s32 mEffectsRunning = 0;
  bool mFinishedEarly = false;
  bool mHasPostMarker = false;
  krStr mPostMarkerAnimation;
};

class krICollectionEffectComponent : public krIComponent {
 public:
  // Sends "CollectionEffectComplete" with the collectable's name (the effect
  // entity's name before "CollectionEffect") and flags the effect entity for
  // destruction. Every effect calls it once.
  void finish();
  const krStr& collectableNameGet() const { return mCollectableName; }

 protected:
  explicit krICollectionEffectComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krICollectionEffectComponent() override = default;

 private:
  krStr mCollectableName;
};
