// The six effects that show an item's collection. Three stay where the item
// was (an animation from the level's folder, a particle burst, a growing and
// fading copy of the item); three fly across the level (a particle trail to
// the item's pick-list entry, one to the currency display, and a spinning
// copy of a bonus item flying to the recycle list). Each lives on an entity
// of its own named after the item and ends through finish(), which counts
// down the item's running effects and removes the entity.
#pragma once

#include "krappcore/render/krCSprite.h"
#include "krcore/krCGraph.h"
#include "krhogcore/components/krICollectableComponent.h"

class krCAnimatingSprite;
class krCParticleEmitter;
class krCResourceName;
class krITrailComponent;

class krCAnimCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  explicit krCAnimCollectionEffectComponent(krCEntity* owner) : krICollectionEffectComponent(owner) {}
  ~krCAnimCollectionEffectComponent() override;

  void animationInitialise(const krCResourceName& file);
  void update(s32 dtMs) override;
  void render() override;
  void matrixApply() override;

 private:
  krCAnimatingSprite* mSprite = nullptr;
};

class krCParticleCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  explicit krCParticleCollectionEffectComponent(krCEntity* owner) : krICollectionEffectComponent(owner) {}
  ~krCParticleCollectionEffectComponent() override;

  void particleInitialise(const krCResourceName& file);
  void update(s32 dtMs) override;
  void render() override;
  void matrixApply() override;

 private:
  krCParticleEmitter* mEmitter = nullptr;
};

class krCFadeCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  static constexpr s32 kDurationMs = 2000;
  static constexpr float kEndScale = 1.25f;

  explicit krCFadeCollectionEffectComponent(krCEntity* owner);

  // Shows the collected item's picture.
  void spriteInitialise(krCEntity* collected);
  void update(s32 dtMs) override;
  void render() override { mSprite.render(); }
  void matrixApply() override;
  const krCSprite& spriteGet() const { return mSprite; }

 private:
  krCSprite mSprite;
  krCGraph<krCColour> mColour;
  krCGraph<float> mScale;
  s32 mDurationMs = kDurationMs;
  s32 mElapsedMs = 0;
};

class krCPickListTrailCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  static constexpr s32 kFlightMs = 2000;
  // How a pick list answers which of its entries shows a text: the pick list
  // registers it, so the effects need not know the list's class.
  using EntryFinder = krCEntity* (*)(krIComponent* pickList, const krStr& text);
  static void entryFinderSet(EntryFinder finder);

  explicit krCPickListTrailCollectionEffectComponent(krCEntity* owner) : krICollectionEffectComponent(owner) {}

  // Adds the effect to the entity, which flies from the start point to the
  // entry showing the display name. Without such an entry the effect is
  // reported and ends at its first update.
  static krCPickListTrailCollectionEffectComponent* create(krCEntity* effect, const krStr& displayName,
                                                           const krPoint& start);
  // The entity of the first pick-list entry below "GameGui" that shows the
  // text, or null (reported).
  static krCEntity* pickListEntryLocate(const krStr& text);
  void update(s32 dtMs) override;

 private:
  krITrailComponent* mTrail = nullptr;
};

class krCScoreTrailCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  static constexpr s32 kFlightMs = 2000;

  explicit krCScoreTrailCollectionEffectComponent(krCEntity* owner) : krICollectionEffectComponent(owner) {}

  static krCScoreTrailCollectionEffectComponent* create(krCEntity* effect, const krPoint& start, const krPoint& target,
                                                        krCEntity* collected);
  // 50 for a bonus silhouette, 20 for a bonus item, 10 for any other.
  static s32 scoreGet(const krCEntity* collected);
  void update(s32 dtMs) override;

 private:
  krITrailComponent* mTrail = nullptr;
  s32 mScore = 0;
};

class krCSpinningCollectionEffectComponent : public krICollectionEffectComponent {
 public:
  static constexpr s32 kFlightMs = 1200;
  // A turn per update, not per millisecond: the copy spins faster at a
  // higher frame rate, as it always has.
  static constexpr float kTurnPerUpdate = 3.14159265358979f / 10.0f;

  explicit krCSpinningCollectionEffectComponent(krCEntity* owner) : krICollectionEffectComponent(owner) {}

  static krCSpinningCollectionEffectComponent* create(krCEntity* effect, krCEntity* collected, const krPoint& target,
                                                      const krPoint& start);
  void update(s32 dtMs) override;

 private:
  krITrailComponent* mTrail = nullptr;
};
