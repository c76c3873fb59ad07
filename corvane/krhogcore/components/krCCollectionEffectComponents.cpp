/*
 * Runs the effects that play when an item is collected, each on an entity of its own until its
 * update() calls finish(). The animation, particle and fade effects are given their content by an
 * initialise method, while the three flying ones are put together by a static create(). That adds
 * the component, starts a trail, adds particles or a picture and puts the entity into the level
 * last. From then on update() only watches whether the trail is complete. The pick-list trail also
 * depends on a finder function shared by the whole program, which has to be registered before an
 * entry can be located.
 */
#include "krhogcore/components/krCCollectionEffectComponents.h"

#include <vector>

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krappcore/particles/krCParticleEmitter.h"
#include "krappcore/trails/krCArcLineTrailComponent.h"
#include "krappcore/trails/krCStraightLineTrailComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krHogMessages.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

const char kPickListTrailParticles[] = "particles/pPickListCollectTrail.txt";
const char kScoreTrailParticles[] = "particles/pScoreCollectTrail.txt";

// Null until entryFinderSet() is called. Until then every search for an entry ends in a report and
// a null result.
krCPickListTrailCollectionEffectComponent::EntryFinder g_entryFinder = nullptr;

// The effect's particles follow its entity. They are made before the entity
// joins the level, so that starting them does not step the flight on.
void trailParticlesAdd(krCEntity* effect, const char* file) {
  // If the emitter component cannot be added, the effect flies on without particles.
  if (auto* emitter =
          static_cast<krCParticleEmitterComponent*>(effect->componentAdd(krNIds::krCParticleEmitterComponent)))
    emitter->initialise(krCResourceName(krStr(file), 0));
}

// The type has to name a component derived from krITrailComponent, because the cast is unchecked.
// The result is null if the component could not be added, which the update methods treat as a
// finished flight.
krITrailComponent* trailStart(krCEntity* effect, const krCUniqueId& type, const krPoint& start, const krPoint& target,
                              s32 flightMs) {
  auto* trail = static_cast<krITrailComponent*>(effect->componentAdd(type));
  if (trail) trail->trailStart(start, target, flightMs, false);
  return trail;
}

// The entities below a node (and the node) holding a component of the type,
// children before their parent, depth first, as the framework collects.
void holdersCollect(krINode* node, const krCUniqueId& type, std::vector<krCEntity*>& found) {
  // Matches are appended to found. Their order matters to pickListEntryLocate(), which takes the
  // first list that has the entry.
  for (krINode* child : node->childrenGet()) holdersCollect(child, type, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(type)) found.push_back(entity);
}

void levelAdd(krCEntity* effect) {
  if (krIHogLevel* level = krIHogLevel::instanceGet()) level->childAdd(effect);
}

}  // namespace

// ---- Animation -------------------------------------------------------------

krCAnimCollectionEffectComponent::~krCAnimCollectionEffectComponent() { delete mSprite; }

void krCAnimCollectionEffectComponent::animationInitialise(const krCResourceName& file) {
  // A second call replaces the earlier animation. A looping one is reported but still kept, and as
  // long as it plays, update() does not reach finish().
  delete mSprite;
  mSprite = new krCAnimatingSprite(file, false);
  if (mSprite->isLooping())
    krReport("krCAnimCollectionEffectComponent::animationInitialise",
             "Cannot use looping animations as collection effects %s.\n", mEntity->nameGet().c_str());
}

void krCAnimCollectionEffectComponent::update(s32 dtMs) {
  if (!mSprite) {
    krReport("krCAnimCollectionEffectComponent::update", "Not initialised.\n");
    return;
  }
  // The sprite is stepped before the test, so the update that plays the animation out also ends
  // the effect.
  mSprite->update(dtMs);
  if (!mSprite->isPlaying()) finish();
}

void krCAnimCollectionEffectComponent::render() {
  if (!mSprite) {
    krReport("krCAnimCollectionEffectComponent::render", "Not initialised.\n");
    return;
  }
  mSprite->render();
}

void krCAnimCollectionEffectComponent::matrixApply() {
  if (!mSprite) {
    krReport("krCAnimCollectionEffectComponent::matrixApply", "Not initialised.\n");
    return;
  }
  mSprite->matrixApply(mEntity->matrixGet());
}

// ---- Particles -------------------------------------------------------------

krCParticleCollectionEffectComponent::~krCParticleCollectionEffectComponent() { delete mEmitter; }

void krCParticleCollectionEffectComponent::particleInitialise(const krCResourceName& file) {
  krCParticleData* description = nullptr;
  if (krCParticleDataManager* manager = krCParticleDataManager::instanceGet())
    description = manager->particleDataGet(file);
  // The effect owns its emitter, so a second call frees the earlier one first. An emitter that
  // runs forever is reported but kept, and update() would not come to its end.
  delete mEmitter;
  mEmitter = new krCParticleEmitter(description);
  if (mEmitter->runsForever())
    krReport("krCParticleCollectionEffectComponent::particleInitialise",
             "Collection particle effects (%s) should not run forever.\n", mEntity->nameGet().c_str());
}

void krCParticleCollectionEffectComponent::update(s32 dtMs) {
  if (!mEmitter) {
    krReport("krCParticleCollectionEffectComponent::update", "Not initialised.\n");
    return;
  }
  mEmitter->update(dtMs);
  // Both conditions are needed. An emitter that has stopped may still have, say, 12 particles in
  // flight, and ending then would cut them off in mid-air.
  if (!mEmitter->isEmitting() && mEmitter->particleCountGet() == 0) finish();
}

void krCParticleCollectionEffectComponent::render() {
  if (!mEmitter) {
    krReport("krCParticleCollectionEffectComponent::render", "Not initialised.\n");
    return;
  }
  mEmitter->render();
}

// As the emitter component does: a linked effect draws under the entity's
// matrix, an unlinked one from the entity's place under its parent's.
void krCParticleCollectionEffectComponent::matrixApply() {
  if (!mEmitter) {
    krReport("krCParticleCollectionEffectComponent::matrixApply", "Not initialised.\n");
    return;
  }
  if (mEmitter->linkedGet()) {
    mEmitter->matrixApply(mEntity->matrixGet());
    return;
  }
  // The entity's position goes to the emitter and only the parent's matrix is applied, so the
  // entity's own turn and scale do not reach the particles. An entity without a parent uses a
  // default matrix.
  mEmitter->posSet(mEntity->posGet());
  krINode* parent = mEntity->parentGet();
  mEmitter->matrixApply(parent ? parent->matrixGet() : krAffineMtx2d());
}

// ---- Fade ------------------------------------------------------------------

krCFadeCollectionEffectComponent::krCFadeCollectionEffectComponent(krCEntity* owner)
    : krICollectionEffectComponent(owner) {
  // Both graphs run from 0 to kDurationMs, the same 2000 ms after which update() ends the effect.
  // A new duration has to reach the graphs as well as mDurationMs, or the fade would be cut short
  // or finish early.
  mColour.dataAdd(0, krCColour(krStr("ffffffff")));
  mColour.dataAdd(kDurationMs, krCColour(krStr("ffffff00")));
  mScale.dataAdd(0, 1.0f);
  mScale.dataAdd(kDurationMs, kEndScale);
}

// Only the brush is taken from the item. If there is no sprite component this is reported, and the
// effect still runs out its time without the item's picture.
void krCFadeCollectionEffectComponent::spriteInitialise(krCEntity* collected) {
  auto* sprite = collected ? static_cast<krCSpriteComponent*>(collected->componentGet(krNIds::krCSpriteComponent)) : nullptr;
  if (!sprite) {
    krReport("krCFadeCollectionEffectComponent::spriteInitialise", "Expecting a sprite component to copy.\n");
    return;
  }
  mSprite.brushSet(sprite->brushGet());
}

void krCFadeCollectionEffectComponent::update(s32 dtMs) {
  mElapsedMs += dtMs;
  // The end is tested before the graphs are read, so their last points are not applied. With
  // updates of 16 ms, the 124th (1984 ms) still sets colour and scale, and the 125th (2000 ms)
  // finishes.
  if (mElapsedMs >= mDurationMs) {
    finish();
    return;
  }
  mSprite.colourSet(mColour.valueGet(mElapsedMs));
  mEntity->scaleSet(mScale.valueGet(mElapsedMs));
}

void krCFadeCollectionEffectComponent::matrixApply() { mSprite.matrixApply(mEntity->matrixGet()); }

// ---- Pick-list trail -------------------------------------------------------

void krCPickListTrailCollectionEffectComponent::entryFinderSet(EntryFinder finder) { g_entryFinder = finder; }

krCEntity* krCPickListTrailCollectionEffectComponent::pickListEntryLocate(const krStr& text) {
  // Without a level no holders are gathered, and the search ends in the report below.
  krIHogLevel* level = krIHogLevel::instanceGet();
  krCEntity* gameGui = level ? level->entityFind(krStr("GameGui")) : nullptr;
  std::vector<krCEntity*> holders;
  // The HUD files name their root after the HUD ("hogGui"), not "GameGui":
  // without that entity the lists are looked for below the whole level.
  if (gameGui) holdersCollect(gameGui, krNIds::krCPickListGui, holders);
  else if (level) holdersCollect(level, krNIds::krCPickListGui, holders);
  for (krCEntity* holder : holders) {
    if (!g_entryFinder) break;
    // The finder receives a component that is known to exist, as holdersCollect() keeps only
    // entities that have one. The first list with a matching entry ends the search.
    if (krCEntity* entry = g_entryFinder(holder->componentGet(krNIds::krCPickListGui), text)) return entry;
  }
  krReport("krCPickListTrailCollectionEffectComponent::pickListEntryLocate", "Failed to find an entry for %s.\n",
           text.c_str());
  return nullptr;
}

krCPickListTrailCollectionEffectComponent* krCPickListTrailCollectionEffectComponent::create(krCEntity* effect,
                                                                                             const krStr& displayName,
                                                                                             const krPoint& start) {
  auto* self = static_cast<krCPickListTrailCollectionEffectComponent*>(
      effect->componentAdd(krNIds::krCPickListTrailCollectionEffectComponent));
  // On this path the entity has not been added to the level, so it is still the caller's to deal
  // with.
  if (!self) return nullptr;
  krPoint target(0, 0);
  krCEntity* entry = pickListEntryLocate(displayName);
  krIHogLevel* level = krIHogLevel::instanceGet();
  // The effect becomes a child of the level, so the entry's world position has to be turned into
  // the level's coordinates. The start point is used as given and must already be in them. If the
  // conversion fails, the effect flies to the level's origin.
  if (entry && (!level || !level->posWorldToLocal(entry->worldPosGet(), target))) {
    krReport("krCPickListTrailCollectionEffectComponent::create", "Failed to convert coordinates.\n");
    target = krPoint(0, 0);
  }
  // The trail is started even when no entry was found. Clearing the pointer afterwards is what
  // makes update() finish at once.
  self->mTrail = trailStart(effect, krNIds::krCStraightLineTrailComponent, start, target, kFlightMs);
  // With nowhere to fly the effect ends at its first update.
  if (!entry) self->mTrail = nullptr;
  trailParticlesAdd(effect, kPickListTrailParticles);
  levelAdd(effect);
  return self;
}

void krCPickListTrailCollectionEffectComponent::update(s32) {
  // A missing trail counts as a completed one, so an effect without a flight still ends and does
  // not stay in the level.
  if (!mTrail || mTrail->isComplete()) finish();
}

// ---- Score trail -----------------------------------------------------------

s32 krCScoreTrailCollectionEffectComponent::scoreGet(const krCEntity* collected) {
  // The silhouette marker is tested first, so an item with both markers scores 50 and not 20. An
  // absent item scores like an ordinary one.
  if (!collected) return 10;
  if (collected->componentGet(krNIds::krCBonusSilhouetteComponent)) return 50;
  if (collected->componentGet(krNIds::krCBonusComponent)) return 20;
  return 10;
}

// Start and target are both used as given, with no conversion, so the caller has to pass them in
// the level's coordinates.
krCScoreTrailCollectionEffectComponent* krCScoreTrailCollectionEffectComponent::create(krCEntity* effect,
                                                                                       const krPoint& start,
                                                                                       const krPoint& target,
                                                                                       krCEntity* collected) {
  auto* self = static_cast<krCScoreTrailCollectionEffectComponent*>(
      effect->componentAdd(krNIds::krCScoreTrailCollectionEffectComponent));
  if (!self) return nullptr;
  self->mTrail = trailStart(effect, krNIds::krCStraightLineTrailComponent, start, target, kFlightMs);
  // The score is taken now: the item may be gone when the flight ends.
  self->mScore = scoreGet(collected);
  trailParticlesAdd(effect, kScoreTrailParticles);
  levelAdd(effect);
  return self;
}

void krCScoreTrailCollectionEffectComponent::update(s32) {
  if (mTrail && !mTrail->isComplete()) return;
  // The points are sent only when the flight is over. mScore is read after finish(), so finish()
  // has to leave this component alive until update() returns.
  finish();
  // The message lives on the stack, so a listener has to take the points during the dispatch and
  // must not keep the pointer.
  krCScoreMessage score;
  score.points = mScore;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::scoreCollectionEffectComplete, &score);
}

// ---- Spinning --------------------------------------------------------------

krCSpinningCollectionEffectComponent* krCSpinningCollectionEffectComponent::create(krCEntity* effect,
                                                                                   krCEntity* collected,
                                                                                   const krPoint& target,
                                                                                   const krPoint& start) {
  auto* self = static_cast<krCSpinningCollectionEffectComponent*>(
      effect->componentAdd(krNIds::krCSpinningCollectionEffectComponent));
  if (!self) return nullptr;
  // This flight follows the arc trail and lasts 1200 ms, while the other two use the straight one
  // for 2000 ms.
  self->mTrail = trailStart(effect, krNIds::krCArcLineTrailComponent, start, target, kFlightMs);
  // The picture is optional: without a collected item or its sprite the copy still flies and
  // finishes, but has no brush set. The brush is taken now, so the flight does not need the item
  // afterwards.
  auto* source = collected ? static_cast<krCSpriteComponent*>(collected->componentGet(krNIds::krCSpriteComponent)) : nullptr;
  if (auto* sprite = static_cast<krCSpriteComponent*>(effect->componentAdd(krNIds::krCSpriteComponent)))
    if (source) sprite->brushSet(source->brushGet());
  levelAdd(effect);
  return self;
}

void krCSpinningCollectionEffectComponent::update(s32) {
  if (!mTrail || mTrail->isComplete()) {
    finish();
    return;
  }
  // The step is pi/10, which in radians is 18 degrees, so 20 updates make a full turn. At 60
  // updates a second, the 1200 ms flight has about 72 updates, or 3.6 turns. The update that finds
  // the trail complete does not turn the copy again.
  mEntity->angleSet(mEntity->angleGet() + kTurnPerUpdate);
}
