/*
 * Raises the player's saved counts when a bonus entity is collected. The component found on the
 * entity picks the count, and entities with neither component change nothing. Without the player's
 * saved data the message is ignored altogether, wildlife entry included.
 */
#include "CGameSpecificCollectionListener.h"

#include "krachievements/krCAchievementManager.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"

void CGameSpecificCollectionListener::messagesRegister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    hog->listenerRegister(krNIds::CollectableEntityCollected, this);
}

void CGameSpecificCollectionListener::messagesDeregister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    hog->listenerDeregister(krNIds::CollectableEntityCollected, this);
}

bool CGameSpecificCollectionListener::messageProcess(const krCUniqueId& type, void* payload) {
  if (type != krNIds::CollectableEntityCollected || !payload) return false;
  const auto* collected = static_cast<const krCEntity*>(payload);
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return false;
  // Tested first, so an entity with both components counts as lost and found and not as trash.
  if (collected->componentGet(krNIds::krCBonusSilhouetteComponent)) {
    // Level items are named after their picture files: the entry is the
    // name without its extension.
    const krStr& fileName = collected->nameGet();
    // The last dot is the one that counts: red.fox.png gives red.fox, and a name without a dot is
    // kept whole.
    const size_t dot = fileName.rfind('.');
    const krStr name = dot == krStr::npos ? fileName : krStr(fileName.substr(0, dot));
    if (krCAchievementManager* manager = krCAchievementManager::instanceGet())
      manager->achievementUnlock(krStr(kWildlifeCategory), name, collected->posGet());
    // Raised even when there is no store to take the entry.
    user->s32Increment(krNText::lostAndFoundCount);
  } else if (collected->componentGet(krNIds::krCBonusComponent)) {
    user->s32Increment(krNText::trashCount);
  }
  return false;
}
