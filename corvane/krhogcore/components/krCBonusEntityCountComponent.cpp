/*
 * Counts the marked items below its entity once, when it is built, and then adds to the found
 * counts as collection messages come in. The totals also serve as limits when a saved state is
 * read, so loading needs a level built with the same items. Saving and loading go through the same
 * five values in the same order.
 */
#include "krhogcore/components/krCBonusEntityCountComponent.h"

#include <typeinfo>

#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"
#include "krhogcore/components/krPickableMarkers.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

// Entities below the owner (the owner itself not counted) holding the marker.
s32 EntitiesBelowCount(krCEntity* owner, const std::type_info& marker) {
  s32 count = 0;
  // The owner is left out by pointer, so an owner that carries the marker itself does not raise
  // the total.
  for (krCEntity* entity : owner->entitiesWithComponentTypeGet(marker))
    if (entity != owner) ++count;
  return count;
}

}  // namespace

// The items have to be below the owner before this component is made, as those added later are
// missing from the totals.
krCBonusEntityCountComponent::krCBonusEntityCountComponent(krCEntity* owner)
    : krIMessageListenerComponent(owner),
      mSilhouettesTotal(EntitiesBelowCount(owner, typeid(krCBonusSilhouetteComponent))),
      mBonusTotal(EntitiesBelowCount(owner, typeid(krCBonusComponent))) {}

void krCBonusEntityCountComponent::messagesRegister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerRegister(krNIds::CollectableEntityCollected, this);
}

void krCBonusEntityCountComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->listenerDeregister(krNIds::CollectableEntityCollected, this);
}

// Other listeners (the pick list, achievements) see the same collection.
bool krCBonusEntityCountComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::CollectableEntityCollected && payload) {
    auto* collected = static_cast<krCEntity*>(payload);
    // An item carrying both markers counts as a bonus item only. Items with neither marker leave
    // the counts alone.
    if (collected->componentGet(krNIds::krCBonusComponent)) ++mBonusFound;
    else if (collected->componentGet(krNIds::krCBonusSilhouetteComponent)) ++mSilhouettesFound;
  }
  return false;
}

// The order is identifier, bonus found, bonus total, silhouettes found, silhouettes total. A
// reader of this block depends on it.
void krCBonusEntityCountComponent::stateSave(krStr& text) {
  krINode::strSave(text, krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet()));
  krINode::s32Save(text, mBonusFound);
  krINode::s32Save(text, mBonusTotal);
  krINode::s32Save(text, mSilhouettesFound);
  krINode::s32Save(text, mSilhouettesTotal);
}

// The identifier is read past, not compared: the block is this component's.
// The totals are the level's as built, the counts found at most those.
void krCBonusEntityCountComponent::stateLoad(krStr& text) {
  krINode::strLoad(text);
  // The found count is limited by the total from the constructor, not by the stored one that
  // follows. With 5 bonus items built, the range for found is 0 to 5 and the range for the total
  // is 5 to 5.
  mBonusFound = krIHogLevel::storedNumberLoad(text, mEntity, "bonus found", 0, mBonusTotal);
  mBonusTotal = krIHogLevel::storedNumberLoad(text, mEntity, "bonus total", mBonusTotal, mBonusTotal);
  mSilhouettesFound = krIHogLevel::storedNumberLoad(text, mEntity, "silhouettes found", 0, mSilhouettesTotal);
  mSilhouettesTotal =
      krIHogLevel::storedNumberLoad(text, mEntity, "silhouettes total", mSilhouettesTotal, mSilhouettesTotal);
}
