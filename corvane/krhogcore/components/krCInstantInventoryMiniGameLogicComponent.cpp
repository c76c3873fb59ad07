/*
 * Tracks how many locks of an inventory mini-game have been opened and tells the level when all of
 * them are. Initialisation announces a completion requirement and gathers the keys and locks below
 * this entity; each collection that stands for a lock raises mCollectedCount, and the requirement
 * is met when it reaches the number of locks. The list of locks is therefore the measure for
 * counting, saving and loading, and has to be filled before a stored state is loaded.
 */
#include "krhogcore/components/krCInstantInventoryMiniGameLogicComponent.h"

#include "krappcore/krIAudioManager.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"
#include "krhogcore/src/krHogMessages.h"

namespace {

// The name of a setting, whereas kDefaultSound is a file path.
const char kOpenedSound[] = "sfxUseInsInvMiniGame";
const char kDefaultSound[] = "audio/sfx/find.wav";

// Appends to found without clearing it; the caller empties the list first.
void holdersCollect(krINode* node, const krCUniqueId& type, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet()) holdersCollect(child, type, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(type)) found.push_back(entity);
}

// The mini-games' sound rule: the setting's file, the find sound without one.
void soundPlay(const char* key) {
  krCAppSettings* settings = krCAppSettings::instanceGet();
  const krStr name = settings && settings->exists(krStr(key)) ? settings->strGet(krStr(key)) : krStr(kDefaultSound);
  const krCResourceName resource(name, 0);
  krIAudioManager* audio = krIAudioManager::instanceFind();
  // A setting that exists but is empty silences the sound, since the default only replaces a
  // missing one.
  if (audio && !name.empty() && krIFile::exists(resource)) audio->effectPlay(resource, false);
}

}  // namespace

// The payload points to a local string that is gone when this returns, so a listener that needs
// the name later has to copy it.
void krCInstantInventoryMiniGameLogicComponent::requirementSend(const krCUniqueId& type) {
  krStr name = mEntity->nameGet();
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet()) dispatcher->messageDispatch(type, &name);
}

void krCInstantInventoryMiniGameLogicComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIMessageListenerComponent::initialiseFromVariableTableDo(table);
  requirementSend(krNIds::CompletionRequirementAdd);
  // Without clearing, a second initialisation would list each lock twice: 3 locks would count as
  // 6, and opening all 3 would not complete the game.
  mKeyEntities.clear();
  mLockEntities.clear();
  holdersCollect(mEntity, krNIds::krCDraggableKeyComponent, mKeyEntities);
  holdersCollect(mEntity, krNIds::krCLockComponent, mLockEntities);
}

void krCInstantInventoryMiniGameLogicComponent::messagesRegister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerRegister(krNIds::CollectableEntityCollected, this);
    hog->listenerRegister(krNIds::resetLevel, this);
  }
}

void krCInstantInventoryMiniGameLogicComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerDeregister(krNIds::CollectableEntityCollected, this);
    hog->listenerDeregister(krNIds::resetLevel, this);
  }
}

// A lock with a task announces no collection of its own: the task it
// completes stands for it.
bool krCInstantInventoryMiniGameLogicComponent::countsAsLockOpened(krCEntity* collected) const {
  // The empty payload stands for no item, so it is turned away before any component is asked for.
  if (!collected || collected == krNHogMessages::emptyPayloadGet()) return false;
  if (collected->componentGet(krNIds::krCLockComponent)) return true;
  if (!collected->componentGet(krNIds::krCTaskComponent)) return false;
  krCNameComponent* names = krCNameComponent::get(collected);
  if (!names) return false;
  for (krCEntity* holder : mLockEntities) {
    auto* lock = static_cast<krCLockComponent*>(holder->componentGet(krNIds::krCLockComponent));
    // Locks without a task are skipped; otherwise an empty task name would match a collected task
    // whose item name is empty.
    if (lock && !lock->taskNameGet().empty() && lock->taskNameGet() == names->itemNameGet()) return true;
  }
  return false;
}

bool krCInstantInventoryMiniGameLogicComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::CollectableEntityCollected) {
    if (!countsAsLockOpened(static_cast<krCEntity*>(payload))) return false;
    // The limit is tested before the increment, so the count cannot pass the number of locks and
    // completion is sent once. With 3 locks the third opening goes from 2 to 3 and sends it, and a
    // fourth changes nothing. With no locks nothing is sent.
    if (mCollectedCount < static_cast<s32>(mLockEntities.size()) &&
        ++mCollectedCount == static_cast<s32>(mLockEntities.size())) {
      requirementSend(krNIds::CompletionRequirementMet);
      soundPlay(kOpenedSound);
    }
  } else if (type == krNIds::resetLevel) {
    // Back at 0, the count can reach the number of locks and complete the game again.
    mCollectedCount = 0;
  }
  return false;
}

// Has every lock use all its keys, then ends drags in progress and hides the keys. The count is
// not changed directly here; it rises only when a collection message arrives.
void krCInstantInventoryMiniGameLogicComponent::locksAndKeysForce() {
  for (krCEntity* holder : mLockEntities)
    if (auto* lock = static_cast<krCLockComponent*>(holder->componentGet(krNIds::krCLockComponent))) lock->allKeysUse();
  for (krCEntity* holder : mKeyEntities)
    if (auto* key = static_cast<krCDraggableKeyComponent*>(holder->componentGet(krNIds::krCDraggableKeyComponent)))
      key->dragCancel();
}

void krCInstantInventoryMiniGameLogicComponent::stateSave(krStr& text) { krINode::s32Save(text, mCollectedCount); }

// At most every lock opened; once they all were, the level's requirement is
// met again (it was met before the level was stored, and is not stored).
void krCInstantInventoryMiniGameLogicComponent::stateLoad(krStr& text) {
  // The number of locks is the upper bound, so loading before initialisation would allow nothing
  // but 0.
  mCollectedCount =
      krIHogLevel::storedNumberLoad(text, mEntity, "locks opened", 0, static_cast<s32>(mLockEntities.size()));
  // Without the test for an empty list, a game with no locks would report completion on load, as 0
  // equals 0. The opening sound is not played again here.
  if (!mLockEntities.empty() && mCollectedCount == static_cast<s32>(mLockEntities.size()))
    requirementSend(krNIds::CompletionRequirementMet);
}
