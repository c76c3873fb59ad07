/*
 * Carries a level item from activation through its collection effects to the collected state, and
 * puts it back on a level reset. The trigger asks the effect factory for effects and keeps their
 * number; each effect's finish() sends a message that messageProcess counts down, and the last one
 * completes the item. Without effects the item is collected at once. A level completion cuts the
 * wait short, while a finished load starts an interrupted collection again. Derived classes add
 * their part through the Do methods.
 */
#include "krhogcore/components/krICollectableComponent.h"

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

// The three completions that end a running collection at once: the waiting
// forms too, or an item whose effects still run would be collected only
// after the level had been announced complete.
const krCUniqueId* const kListened[] = {&krNIds::LevelComplete,           &krNIds::LevelCompleteWaiting,
                                        &krNIds::LevelCompleteWaitingCongrats, &krNIds::CollectionEffectComplete,
                                        &krNIds::resetLevel,              &krNIds::levelLoadComp};

// Without a name component the item name is empty, so the particle file becomes
// "particles/PAR--post.txt".
krStr itemNameOf(const krCEntity* entity) {
  if (krCNameComponent* names = krCNameComponent::get(const_cast<krCEntity*>(entity))) return names->itemNameGet();
  return krStr();
}

// Takes the child out of the parent and frees it, listeners deregistered.
void childDestroyNow(krINode* parent, krINode* child) {
  parent->childRemove(child);
  child->destroy();
}

}  // namespace

krICollectableComponent* krICollectableComponent::get(const krCEntity* entity) {
  if (!entity) return nullptr;
  for (krIComponent* component : entity->componentsGet())
    if (auto* collectable = dynamic_cast<krICollectableComponent*>(component)) return collectable;
  return nullptr;
}

krStr krICollectableComponent::postParticleFileGet() const {
  return krStr("particles/PAR-") + itemNameOf(mEntity) + "-post.txt";
}

krStr krICollectableComponent::postMarkerNameGet() const { return itemNameOf(mEntity) + "PostMarker"; }

void krICollectableComponent::activate() {
  if (mState != kUnactivated) krReport("krICollectableComponent::activate", "Already activated.\n");
  mState = kActivated;
  activateDo();
}

void krICollectableComponent::deactivate() {
  if (mState != kActivated) return;
  mState = kUnactivated;
  resetDo();
}

void krICollectableComponent::collectionProcessTrigger() {
  // The report does not stop the collection; only a running or finished one is turned away, below.
  if (mState == kUnactivated)
    krReport("krICollectableComponent::collectionProcessTrigger", "This entity has not been activated for collection.\n");
  if (mState == kEffectsRunning || mState == kCollected) {
    // Going on would build the effects again and announce the item twice.
    krReport("krICollectableComponent::collectionProcessTrigger",
             "Collection process already triggered on this entity (%s).\n", mEntity->nameGet().c_str());
    return;
  }
  collectionStartDo();
  // An item with a post marker stays visible; any other vanishes before its effects are created,
  // until reset() shows it again.
  mEntity->visibleSet(mHasPostMarker);
  krCCollectionEffectFactory* factory = krCCollectionEffectFactory::instanceGet();
  // Count and state are stored only after effectsCreate returns, so an effect must not end inside
  // that call: its end would not be counted.
  mEffectsRunning = factory ? factory->effectsCreate(mEntity) : 0;
  if (mEffectsRunning == 0) {
    // The state changes before the announcement, so listeners that ask this item already see it as
    // collected.
    mState = kCollected;
    collectedDo();
    if (mHasPostMarker) postMarkerCreate();
  } else {
    mState = kEffectsRunning;
  }
}

void krICollectableComponent::postMarkerSet(const krStr& animation) {
  // An entity that already has the hot component takes no marker, and so is hidden when its
  // collection starts.
  if (mEntity->componentGet(krNIds::krCHotComponent)) return;
  mHasPostMarker = true;
  mPostMarkerAnimation = animation;
}

void krICollectableComponent::collectedDo() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::CollectableEntityCollected, mEntity);
  postParticlesCreate();
}

void krICollectableComponent::collectionFinish() {
  mState = kCollected;
  collectedDo();
  if (mHasPostMarker) postMarkerCreate();
}

void krICollectableComponent::stateSave(krStr& text) { krINode::s32Save(text, static_cast<s32>(mState)); }

void krICollectableComponent::stateLoad(krStr& text) {
  mState = static_cast<u32>(krIHogLevel::storedNumberLoad(text, mEntity, "state", kUnactivated, kCollected));
  // A collected item gets its particles and marker back without being announced again. One saved
  // with its effects running waits for levelLoadComp, since neither the effects nor their count
  // are saved.
  if (mState != kCollected) return;
  postParticlesCreate();
  if (mHasPostMarker) postMarkerCreate();
}

// Both directions walk the same table, so a type added there is registered and deregistered alike.
void krICollectableComponent::messageRegistration(bool add) {
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  if (!dispatcher) return;
  for (const krCUniqueId* type : kListened) {
    if (add) dispatcher->listenerRegister(*type, this);
    else dispatcher->listenerDeregister(*type, this);
  }
}

void krICollectableComponent::messagesRegister() { messageRegistration(true); }
void krICollectableComponent::messagesDeregister() { messageRegistration(false); }

// Returns true only for an effect end that names this item; resets, loads and completions concern
// every item and return false.
bool krICollectableComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::CollectionEffectComplete) {
    // Effects cut short by a level completion may still send their ends, which would otherwise be
    // reported as unexpected.
    if (mFinishedEarly || !payload) return false;
    if (*static_cast<const krStr*>(payload) != mEntity->nameGet()) return false;
    if (mState != kEffectsRunning || mEffectsRunning <= 0) {
      // A stray end would otherwise announce the item a second time.
      krReport("krICollectableComponent::messageProcess", "Not expecting a collection effect complete message (%s).\n",
               mEntity->nameGet().c_str());
      return true;
    }
    // With two effects the first end takes the count from 2 to 1 and waits; the second reaches 0
    // and finishes the item.
    if (--mEffectsRunning != 0) return true;
    collectionFinish();
    return true;
  }
  if (type == krNIds::resetLevel) {
    // Bonus and tutorial items that were already collected stay so through a reset; those not yet
    // collected are reset like the rest.
    const bool keptCollected =
        mState == kCollected &&
        (mEntity->componentGet(krNIds::krCBonusComponent) || mEntity->componentGet(krNIds::krCBonusListComponent) ||
         mEntity->componentGet(krNIds::krCBonusSilhouetteComponent) || mEntity->componentGet(krNIds::krCTutorialComponent));
    if (!keptCollected) reset();
    return false;
  }
  if (type == krNIds::levelLoadComp) {
    if (mState == kEffectsRunning) {
      // The state must step back to activated first, because the trigger refuses an item whose
      // effects are running. The effects are then built and counted anew.
      mState = kActivated;
      collectionProcessTrigger();
    }
    return false;
  }
  if (type == krNIds::LevelComplete || type == krNIds::LevelCompleteWaiting ||
      type == krNIds::LevelCompleteWaitingCongrats) {
    // Finishing moves the state to collected, so a second completion message finds nothing to do
    // and the item is announced once.
    if (mState == kEffectsRunning) {
      collectionFinish();
      mFinishedEarly = true;
    }
    return false;
  }
  return false;
}

// Finds the particles and the marker by the same names they were created under, so the item name
// must not change between collection and reset.
void krICollectableComponent::reset() {
  mEntity->visibleSet(true);
  if (krINode* parent = mEntity->parentGet()) {
    if (krCEntity* particles = parent->entityFind(postParticleFileGet())) childDestroyNow(parent, particles);
    if (krCEntity* marker = parent->entityFind(postMarkerNameGet())) childDestroyNow(parent, marker);
  }
  // State and counters are cleared before resetDo, so a derived class sees the item as not
  // activated.
  mState = kUnactivated;
  mEffectsRunning = 0;
  mFinishedEarly = false;
  resetDo();
}

void krICollectableComponent::postParticlesCreate() {
  const krStr file = postParticleFileGet();
  const krCResourceName resource(file, 0);
  krINode* parent = mEntity->parentGet();
  // The particle file is optional: an item without one simply leaves no particles.
  if (!parent || !krIFile::exists(resource)) return;
  auto* particles = new krCEntity(file);
  if (auto* emitter = static_cast<krCParticleEmitterComponent*>(particles->componentAdd(krNIds::krCParticleEmitterComponent)))
    emitter->initialise(resource);
  particles->posSet(mEntity->posGet());
  parent->childAdd(particles);
}

void krICollectableComponent::postMarkerCreate() {
  krINode* parent = mEntity->parentGet();
  if (!parent) return;
  auto* marker = new krCEntity(postMarkerNameGet());
  if (auto* sprite = static_cast<krCAnimatingSpriteComponent*>(marker->componentAdd(krNIds::krCAnimatingSpriteComponent)))
    sprite->animationCreate(krCResourceName(mPostMarkerAnimation, 0), false);
  marker->posSet(mEntity->posGet());
  parent->childAdd(marker);
}

void krICollectionEffectComponent::finish() {
  // An effect entity named "keyCollectionEffect" yields "key", which messageProcess compares with
  // the collectable's entity name. The message goes out before the entity is destroyed, as its
  // payload points into this component.
  krStr name = mEntity->nameGet();
  mCollectableName = name.tokenGet("CollectionEffect");
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::CollectionEffectComplete, &mCollectableName);
  mEntity->destroy();
}
