/*
 * Reads a lock's keys and optional task from its entity's name, marks keys used as they are
 * dropped, and starts the collection with the last one. Two routes are kept apart: the overridden
 * collectionProcessTrigger only shows a hint, while keyUse, allKeysUse and stateLoad call the
 * krICollectableComponent version by its qualified name to collect for real. What the collection
 * then does is settled in collectedDo, by whether there is a task.
 */
#include "krhogcore/components/krCLockComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
const char kLockPrefix[] = "PRE-";

krStr itemNameOf(krCEntity* entity) {
  krCNameComponent* names = entity ? krCNameComponent::get(entity) : nullptr;
  return names ? names->itemNameGet() : krStr();
}
}  // namespace

krIComponent* krCLockComponent::create(krCEntity* owner) {
  auto* lock = new krCLockComponent(owner);
  auto* ghost = static_cast<krCGhostSpriteComponent*>(owner->componentAdd(krNIds::krCGhostSpriteComponent));
  if (ghost) ghost->enabledSet(true);
  lock->ghostSpriteSet(ghost);
  // The owner needs its name component by now; without one the lock is left with no keys and no
  // task.
  lock->initialiseFromName();
  return lock;
}

void krCLockComponent::initialiseFromName() {
  // Emptied first, so that a repeated call does not list the keys twice.
  mKeys.clear();
  mTaskName.clear();
  krCNameComponent* names = krCNameComponent::get(mEntity);
  if (!names) {
    krReport("krCLockComponent::initialiseFromName", "Expected %s to have a name component.\n", mEntity->nameGet().c_str());
    return;
  }
  // The base name has already lost its copy suffix. With it, PRE-red-chest-m2 would yield "chest"
  // as a second key.
  krStr rest = names->baseNameGet();
  const size_t prefix = rest.find(kLockPrefix);
  if (prefix == krStr::npos)
    krReport("krCLockComponent::initialiseFromName", "Expected lock name %s to contain %s.\n", mEntity->nameGet().c_str(),
             kLockPrefix);
  else
    rest = rest.substr(prefix + sizeof(kLockPrefix) - 1);
  // Each part that ends in a dash is a key. PRE-red-blue-door+chest arrives here as
  // "red-blue-door+chest" (sizeof counts the closing null, hence the - 1 above), gives the keys
  // red and blue, and leaves "door+chest", from which the task "door" is cut below.
  for (size_t dash = rest.find('-'); dash != krStr::npos; dash = rest.find('-')) {
    mKeys.push_back({rest.substr(0, dash), false});
    rest = rest.substr(dash + 1);
  }
  if (mKeys.empty())
    krError("krCLockComponent::initialiseFromName", "%s: Expected lock %s to require keys to unlock. No key opens it.\n",
            krIHogLevel::levelFileGet(mEntity, "coords.txt").c_str(), mEntity->nameGet().c_str());
  const size_t plus = rest.find('+');
  if (plus != krStr::npos) mTaskName = rest.substr(0, plus);
}

std::vector<krCLockComponent::KeyEntry>::iterator krCLockComponent::keyEntryFind(const krStr& name) {
  for (auto entry = mKeys.begin(); entry != mKeys.end(); ++entry)
    if (entry->name == name) return entry;
  return mKeys.end();
}

bool krCLockComponent::keyIsNeeded(krCEntity* key) {
  auto entry = keyEntryFind(itemNameOf(key));
  return entry != mKeys.end() && !entry->used;
}

bool krCLockComponent::keyUse(krCEntity* key, krCSpriteComponent* keySprite) {
  auto entry = keyEntryFind(itemNameOf(key));
  if (entry == mKeys.end()) return false;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  // All of this is tested before the entry is marked, so a key dropped beside the lock stays
  // unused and can be tried again.
  if (entry->used || !sprite || !keySprite || !sprite->hitTest(*keySprite, true)) return false;
  entry->used = true;
  // The qualified name matters: a plain call would run this class's override and show a hint
  // instead of collecting.
  if (allKeysUsed()) krICollectableComponent::collectionProcessTrigger();
  return true;
}

// True for a lock without keys as well, but keyUse finds no entry there and allKeysUse sees no
// change, so neither starts a collection.
bool krCLockComponent::allKeysUsed() const {
  for (const KeyEntry& entry : mKeys)
    if (!entry.used) return false;
  return true;
}

void krCLockComponent::allKeysUse() {
  bool changed = false;
  for (KeyEntry& entry : mKeys) {
    changed = changed || !entry.used;
    entry.used = true;
  }
  if (changed) krICollectableComponent::collectionProcessTrigger();
}

// With red used, blue missing, the task door and the item chest, the result is
// "HINT-blue-door+chest".
krStr krCLockComponent::hintKeyGet() {
  krStr key("HINT-");
  for (const KeyEntry& entry : mKeys)
    if (!entry.used) key += entry.name + "-";
  if (!mTaskName.empty()) key += mTaskName + "+";
  return key + itemNameOf(mEntity);
}

void krCLockComponent::collectionProcessTrigger() {
  krStr text;
  // A combination of missing keys that has no localised text makes the tap do nothing.
  if (!krCLocalisedStrings::localisedStringGetIfExists(hintKeyGet(), text)) return;
  if (krCNotificationsGui* notifications = krCNotificationsGui::instanceGet()) notifications->notificationAdd(text);
}

void krCLockComponent::collectedDo() {
  if (mTaskName.empty()) {
    krCTappableCollectableComponent::collectedDo();
    return;
  }
  // Listeners get a pointer to this copy, so nothing they write through it can change mTaskName.
  // The inherited collectedDo is not run on this path.
  krStr task = mTaskName;
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::TaskComplete, &task);
}

// Only the flags go back; the keys and the task come from the name and stay.
void krCLockComponent::resetDo() {
  krCTappableCollectableComponent::resetDo();
  for (KeyEntry& entry : mKeys) entry.used = false;
}

// The flags follow the inherited state in the order of mKeys, with no count before them. stateLoad
// has to read in the same order and relies on the name giving the same number of keys.
void krCLockComponent::stateSave(krStr& text) {
  krCTappableCollectableComponent::stateSave(text);
  for (const KeyEntry& entry : mKeys) krINode::boolSave(text, entry.used);
}

// A collection saved while its effects ran starts again once the keys that
// opened the lock are back.
void krCLockComponent::stateLoad(krStr& text) {
  krCTappableCollectableComponent::stateLoad(text);
  for (KeyEntry& entry : mKeys) entry.used = krINode::boolLoad(text);
  if (stateGet() == kEffectsRunning && allKeysUsed()) {
    // The collection is triggered from kActivated, not from the loaded kEffectsRunning.
    stateSet(kActivated);
    krICollectableComponent::collectionProcessTrigger();
  }
}

// The load has restarted a running collection already (a lock only runs
// one once every key is used); the collectable's own restart after the
// level's load would run the lock's tap instead.
bool krCLockComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::levelLoadComp) return false;
  return krCTappableCollectableComponent::messageProcess(type, payload);
}
