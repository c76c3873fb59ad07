/*
 * Carries one pick-list slot from idle through arriving, shown and leaving to done, and keeps the
 * text, kind and entities it stands for. activate() fills these fields and starts the arrival,
 * update() moves on when the entry kind's transition hook returns true, and a matching collection
 * message starts the leaving. The slot then stays done until completionTake() or reset() makes it
 * idle. Collections are matched by display name, not by entity pointer, so mItemText decides what
 * the entry hears. On loading, the base state has to be read before storedRemainingLoad(), which
 * picks its lower limit from mState.
 */
#include "krhogcore/components/gui/krIPickListEntryGui.h"

#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

// The settings are read anew at each call, so a changed colour shows the next time a text is
// coloured. Without a settings object the fallback is used.
krCColour settingColourGet(const char* key, const char* fallback) {
  krStr text(fallback);
  if (krCAppSettings* settings = krCAppSettings::instanceGet())
    text = settings->strGetOrDefault(krStr(key), krStr(fallback));
  return krCColour(text);
}

// The collectable items below the node.
void itemsCount(const krINode* node, s32& items) {
  // The node itself is counted after its children, and the result is added to items, so the caller
  // has to start it at zero.
  for (const krINode* child : node->childrenGet())
    if (child) itemsCount(child, items);
  const auto* entity = dynamic_cast<const krCEntity*>(node);
  if (entity && krICollectableComponent::get(entity)) ++items;
}

}  // namespace

// The cast finds an entry of whatever kind, so callers need not know the component's own
// identifier.
krIPickListEntryGui* krIPickListEntryGui::get(const krCEntity* entity) {
  if (!entity) return nullptr;
  for (krIComponent* component : entity->componentsGet())
    if (auto* entry = dynamic_cast<krIPickListEntryGui*>(component)) return entry;
  return nullptr;
}

// Hidden before required before task: an item carrying two marks is the
// first kind.
s32 krIPickListEntryGui::entityTypeOf(const krCEntity* entity) {
  if (entity->componentGet(krNIds::krCHiddenPickableComponent)) return kHiddenItem;
  if (entity->componentGet(krNIds::krCRequiredPickableComponent)) return kRequiredItem;
  if (entity->componentGet(krNIds::krCTaskComponent)) return kTaskItem;
  return kRandomItem;
}

// An empty vector is reported and leaves the entry as it was, with no state change and no message.
// The text and kind are set before activateDo(), so an entry kind can use them there.
void krIPickListEntryGui::activate(const std::vector<krCEntity*>& entities) {
  if (isActive()) krReport("krIPickListEntryGui::activate", "Already active.\n");
  if (entities.empty()) {
    krReport("krIPickListEntryGui::activate", "Expected at least one entity in the vector.\n");
    return;
  }
  mEntities = entities;
  // The first entity speaks for the whole group, in text and in kind. Without a name component the
  // text is empty.
  krCNameComponent* names = krCNameComponent::get(entities.front());
  mItemText = names ? names->nameStrGet() : krStr();
  mEntityType = entityTypeOf(entities.front());
  // Items have to be activated here to count as findable: uncollectedEntitiesInSubSceneAddToVec()
  // passes over those still unactivated.
  entitiesMakeCollectable(entities);
  activateDo(entities);
  // The state changes only after activateDo(), so that hook still sees the earlier one. The
  // message goes out last, when a listener that asks the entry finds it filled and arriving.
  mState = kTransitionOn;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::AddedEntry, krIMessageDispatcher::emptyPayloadGet());
}

void krIPickListEntryGui::entitiesMakeCollectable(const std::vector<krCEntity*>& entities) {
  for (krCEntity* entity : entities) {
    krICollectableComponent* collectable = krICollectableComponent::get(entity);
    if (!collectable) {
      krReport("krIPickListEntryGui::entitiesMakeCollectable", "Expected entity %s to have a collectable component.\n",
               entity->nameGet().c_str());
      continue;
    }
    collectable->activate();
  }
}

// resetDo() runs last and finds the base fields already cleared. No message is sent, and an entry
// dropped this way never reports completion.
void krIPickListEntryGui::reset() {
  mState = kIdle;
  mEntityType = kRandomItem;
  mItemText.clear();
  mEntities.clear();
  resetDo();
}

// Only the state changes: the old text and entities stay until the next activate() or reset(). The
// idle test in messageProcess() keeps that old text from matching a later collection.
bool krIPickListEntryGui::completionTake() {
  if (mState != kDone) return false;
  mState = kIdle;
  return true;
}

// At most one change of state happens per call. With hooks that return true at once, an arriving
// entry (1) is shown (2) after one update, and a leaving entry (3) is done (4) after one. Idle,
// shown and done entries do not change here.
void krIPickListEntryGui::update(s32 dtMs) {
  if (mState == kTransitionOn) {
    if (transitionOnUpdate(dtMs)) mState = kShown;
  } else if (mState == kTransitionOff) {
    if (transitionOffUpdate(dtMs)) mState = kDone;
  }
}

void krIPickListEntryGui::textColourSet(krCTextSpriteComponent* text, bool allFound) const {
  if (!text) return;
  // Being found outranks the kind, so a found task item gets the collected colour and not the task
  // colour.
  if (allFound) {
    text->colourSet(settingColourGet("listColCollected", "000000ff"));
    return;
  }
  switch (mEntityType) {
    case kHiddenItem: text->colourSet(settingColourGet("listColHidden", "ff00ffff")); return;
    case kRequiredItem: text->colourSet(settingColourGet("listColRequired", "00ffffff")); return;
    case kTaskItem: text->colourSet(settingColourGet("listColTask", "ffff00ff")); return;
    // Random items leave the switch to share the last line with unknown kinds, which are reported
    // first but still get a colour.
    case kRandomItem: break;
    default: krReport("krIPickListEntryGui::textColourSet", "Unhandled entity type: %d.\n", mEntityType);
  }
  text->colourSet(settingColourGet("listColRandom", "ffffffff"));
}

// Matches are appended and out is not cleared, so one vector can gather the items of several
// entries.
void krIPickListEntryGui::uncollectedEntitiesInSubSceneAddToVec(std::vector<krCEntity*>& out,
                                                                 s32 subSceneIndex) const {
  for (krCEntity* entity : mEntities) {
    krICollectableComponent* collectable = krICollectableComponent::get(entity);
    if (!collectable) {
      krReport("krIPickListEntryGui::uncollectedEntitiesInSubSceneAddToVec",
               "Expected entity %s to have a collectable component.\n", entity->nameGet().c_str());
      continue;
    }
    // Only an item ready for collection can be found where the hint points.
    if (collectable->isCollectionTriggered() || collectable->isUnactivated()) continue;
    // Only the direct parent is looked at. An item nested one level deeper below its sub-scene is
    // reported and left out.
    auto* parent = dynamic_cast<krCEntity*>(entity->parentGet());
    if (!parent) {
      krReport("krIPickListEntryGui::uncollectedEntitiesInSubSceneAddToVec",
               "Expected collectable entity to be linked to another entity.\n");
      continue;
    }
    auto* subScene = dynamic_cast<krCSubSceneComponent*>(parent->componentGet(krNIds::krCSubSceneComponent));
    if (!subScene) {
      krReport("krIPickListEntryGui::uncollectedEntitiesInSubSceneAddToVec",
               "Expected collectable entity parent to have a subscene component.\n");
      continue;
    }
    if (subScene->indexGet() == subSceneIndex) out.push_back(entity);
  }
}

// stateLoad() reads text, state and kind in this same order, so a change here needs the same
// change there. The entities are not stored, and loading leaves mEntities untouched.
void krIPickListEntryGui::stateSave(krStr& text) {
  krINode::strSave(text, mItemText);
  krINode::s32Save(text, mState);
  krINode::s32Save(text, mEntityType);
}

void krIPickListEntryGui::stateLoad(krStr& text) {
  mItemText = krINode::strLoad(text);
  mState = krIHogLevel::storedNumberLoad(text, entityGet(), "state", kIdle, kDone);
  mEntityType = krIHogLevel::storedNumberLoad(text, entityGet(), "kind", kRandomItem, kTaskItem);
}

// An entry still finding its item has at least one left, and no entry more
// than the level holds items.
s32 krIPickListEntryGui::storedRemainingLoad(krStr& text) const {
  // The climb starts at the entry's own entity and stops at the nearest level. With 7 collectable
  // items in the level, a shown entry gets the range 1 to 7 and a leaving one 0 to 7. If no level
  // or no item is found, a shown entry gets 1 to 1, so the upper limit never falls below the
  // lower.
  s32 items = 0;
  const krINode* level = entityGet();
  while (level && !dynamic_cast<const krIHogLevel*>(level)) level = level->parentGet();
  if (level) itemsCount(level, items);
  const s32 low = mState == kTransitionOn || mState == kShown ? 1 : 0;
  return krIHogLevel::storedNumberLoad(text, entityGet(), "remaining", low, items > low ? items : low);
}

void krIPickListEntryGui::messagesRegister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerRegister(krNIds::CollectableEntityCollected, this);
}

void krIPickListEntryGui::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerDeregister(krNIds::CollectableEntityCollected, this);
}

// Every entry and every other listener sees every collection. An idle entry
// lists nothing: counting a collection there would finish a slot that no item
// of the list occupies.
bool krIPickListEntryGui::messageProcess(const krCUniqueId& type, void* payload) {
  if (type != krNIds::CollectableEntityCollected || !payload || mState == kIdle) return false;
  // The cast is unchecked: whoever sends this message has to pass a krCEntity as payload.
  krCNameComponent* names = krCNameComponent::get(static_cast<krCEntity*>(payload));
  // Any item with the same display name counts, whether or not it is in mEntities.
  if (!names || names->nameStrGet() != mItemText) return false;
  // The hook returns true when nothing is left to find. The entry then starts leaving, even if it
  // was still arriving.
  if (entityCollectedDo()) mState = kTransitionOff;
  return false;
}
