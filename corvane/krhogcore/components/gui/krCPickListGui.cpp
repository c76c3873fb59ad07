#include "krhogcore/components/gui/krCPickListGui.h"

#include <algorithm>
#include <utility>

#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"
#include "krhogcore/components/krCCollectionEffectComponents.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCLevelReach.h"
#include "krhogcore/src/krIHogLevel.h"
#include "kvcrt/kv_static_init.h"

namespace {

// The pick-list trail flies to the entry that lists its item's name.
krCEntity* EntryEntityFind(krIComponent* pickList, const krStr& text) {
  const auto* gui = dynamic_cast<const krCPickListGui*>(pickList);
  krIPickListEntryGui* entry = gui ? gui->entryGetByText(text) : nullptr;
  return entry ? entry->entityGet() : nullptr;
}

void EntryFinderRegister() { krCPickListTrailCollectionEffectComponent::entryFinderSet(&EntryEntityFind); }
KV_STATIC_INIT(EntryFinderRegister);

const char kSlotPrefix[] = "pickItem";
const char kCountTextName[] = "itemCountText";
const char kCompleteSpriteName[] = "completeSprite";

template <typename T>
void shuffle(std::vector<T>& items) {
  for (size_t i = 1; i < items.size(); ++i)
    std::swap(items[i], items[krNCoreUtils::randomRangeGet(static_cast<u32>(i + 1))]);
}

bool contains(const std::vector<krCEntity*>& entities, const krCEntity* entity) {
  return std::find(entities.begin(), entities.end(), entity) != entities.end();
}

// Every entity below the node whose collection has not begun, children
// before their parent.
void untriggeredCollectablesCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet())
    if (child) untriggeredCollectablesCollect(child, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (!entity) return;
  const krICollectableComponent* collectable = krICollectableComponent::get(entity);
  if (collectable && !collectable->isCollectionTriggered()) found.push_back(entity);
}

// Visible entities below the node that carry a draggable key.
void visibleKeysCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet())
    if (child) visibleKeysCollect(child, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(krNIds::krCDraggableKeyComponent) && entity->isVisible()) found.push_back(entity);
}

krStr displayNameGet(krCEntity* entity) {
  const krCNameComponent* names = krCNameComponent::get(entity);
  return names ? names->nameStrGet() : krStr();
}

krStr baseNameGet(krCEntity* entity) {
  const krCNameComponent* names = krCNameComponent::get(entity);
  return names ? names->baseNameGet() : krStr();
}

bool sameBaseNameAsAny(krCEntity* entity, const std::vector<krCEntity*>& others) {
  const krStr base = baseNameGet(entity);
  return std::any_of(others.begin(), others.end(), [&](krCEntity* other) { return baseNameGet(other) == base; });
}

}  // namespace

void krCPickListGui::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  mGroupEntries = table.boolGetOrDefault(krStr("groupEntries"), false);
  mRequiredForActCompletion = table.boolGetOrDefault(krStr("requiredForActCompletion"), false);
  slotsFind();
  typesRead(table.strGet(krStr("priorityEntityTypes")), mPriorityTypes);
  typesRead(table.strGet(krStr("randomEntityTypes")), mRandomTypes);
  requirementSend(krNIds::CompletionRequirementAdd);
  if (table.boolGetOrDefault(krStr("collectAllEntities"), false)) mItemCountTotal = matchingItemCountGet();
  else mItemCountTotal = static_cast<s32>(mEntries.size());
  itemCountUpdate();
  completeSpriteShow(mItemsFound == mItemCountTotal);
}

void krCPickListGui::slotsFind() {
  mEntries.clear();
  for (s32 number = 0;; ++number) {
    krCEntity* slot = entityGet()->entityFind(krStr(kSlotPrefix) + krStr::s32ToStr(number));
    if (!slot) break;
    if (krIPickListEntryGui* entry = krIPickListEntryGui::get(slot)) mEntries.push_back(entry);
  }
}

void krCPickListGui::typesRead(const krStr& prefixes, std::vector<const std::type_info*>& types) {
  krCHogEntityFactory* factory = nullptr;
  size_t at = 0;
  while (at <= prefixes.size()) {
    size_t end = prefixes.find(' ', at);
    if (end == krStr::npos) end = prefixes.size();
    if (end > at) {
      if (!factory) factory = krCHogEntityFactory::instanceGet();
      if (!factory) return;  // reported
      if (const std::type_info* type = factory->entityIdentifierIdGet(krStr(prefixes.substr(at, end - at))))
        types.push_back(type);
    }
    at = end + 1;
  }
}

s32 krCPickListGui::matchingItemCountGet() const {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return 0;
  const std::vector<krCEntity*> priority = level->entitiesWithComponentTypesGet(mPriorityTypes);
  const std::vector<krCEntity*> random = level->entitiesWithComponentTypesGet(mRandomTypes);
  if (!mGroupEntries) return static_cast<s32>(priority.size() + random.size());
  s32 count = 0;
  for (const std::vector<krCEntity*>* set : {&random, &priority}) {
    std::vector<krStr> names;
    for (krCEntity* entity : *set) {
      const krStr name = displayNameGet(entity);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    count += static_cast<s32>(names.size());
  }
  return count;
}

namespace {
const char kLevelListName[] = "hogPickList";
const char kLevelTotalKey[] = "numHogItems";
}  // namespace

void krCPickListGui::levelItemCountApply(krCEntity& level, const krCVariableTable& settings) {
  krCEntity* list = level.entityFind(krStr(kLevelListName));
  const s32 total = settings.s32GetOrDefault(krStr(kLevelTotalKey), 0);
  if (!list || total <= 0) return;
  auto* pickList = dynamic_cast<krCPickListGui*>(list->componentGet(krNIds::krCPickListGui));
  if (!pickList) {
    krReport("krIHogLevel::guiInit", "Expecting a PickListGui component.");
    return;
  }
  pickList->itemCountTotalSet(total);
}

// A list that groups takes every place of a display name into one entry; one
// that does not takes an item with its other places, the copies of its base
// name.
bool krCPickListGui::levelItemsFillList(krCEntity& level, const krCVariableTable& settings) {
  krCEntity* list = level.entityFind(krStr("hogPickList"));
  const auto* pickList = list ? dynamic_cast<krCPickListGui*>(list->componentGet(krNIds::krCPickListGui)) : nullptr;
  if (!pickList) return true;
  const s32 shown = settings.s32GetOrDefault(krStr("numHogItems"), 0);
  const s32 total = shown > 0 ? shown : pickList->mItemCountTotal;
  std::vector<krStr> items;
  for (const std::vector<const std::type_info*>* types : {&pickList->mPriorityTypes, &pickList->mRandomTypes}) {
    if (types->empty()) continue;
    for (krCEntity* entity : level.entitiesWithComponentTypesGet(*types)) {
      const krStr item = pickList->mGroupEntries ? displayNameGet(entity) : baseNameGet(entity);
      if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
  }
  return static_cast<s32>(items.size()) >= total;
}

void krCPickListGui::itemCountTotalSet(s32 total) {
  mItemCountTotal = total;
  itemCountUpdate();
}

krIPickListEntryGui* krCPickListGui::entryGetByText(const krStr& text) const {
  for (krIPickListEntryGui* entry : mEntries)
    if (entry->textIs(text)) return entry;
  return nullptr;
}

std::vector<krCEntity*> krCPickListGui::candidatesGet(const std::vector<const std::type_info*>& types) const {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level || types.empty()) return {};
  std::vector<krCEntity*> candidates;
  for (krCEntity* entity : level->entitiesWithComponentTypesGet(types)) {
    const krICollectableComponent* collectable = krICollectableComponent::get(entity);
    // A place of an item that an entry still shows waits for the entry.
    if (collectable && collectable->isUnactivated() && !heldByActiveEntry(entity)) candidates.push_back(entity);
  }
  shuffle(candidates);
  if (candidates.empty()) return candidates;
  if (!mGroupEntries) return {candidates.front()};
  return entitiesWithSameTextGet(candidates);
}

// A first candidate without names groups nothing: it stands alone.
std::vector<krCEntity*> krCPickListGui::entitiesWithSameTextGet(const std::vector<krCEntity*>& candidates) const {
  std::vector<krCEntity*> group{candidates.front()};
  const krCNameComponent* first = krCNameComponent::get(candidates.front());
  if (!first) return group;
  for (size_t i = 1; i < candidates.size(); ++i) {
    const auto* names = dynamic_cast<krCNameComponent*>(candidates[i]->componentGet(krNIds::krCNameComponent));
    if (!names) {
      krReport("krCPickListGui::entitiesWithSameTextGet", "Expected entity to have a name component.");
      continue;
    }
    if (names->nameStrGet() == first->nameStrGet()) group.push_back(candidates[i]);
  }
  return group;
}

krIPickListEntryGui* krCPickListGui::randomAvailableSlotGet() const {
  std::vector<krIPickListEntryGui*> slots = mEntries;
  shuffle(slots);
  for (krIPickListEntryGui* entry : slots)
    if (!entry->isActive()) return entry;
  krReport("krCPickListGui::randomAvailableSlotGet", "Haven't found an available gui slot.\n");
  return nullptr;
}

void krCPickListGui::entityAddToList() {
  std::vector<krCEntity*> candidates = candidatesGet(mPriorityTypes);
  if (candidates.empty()) candidates = candidatesGet(mRandomTypes);
  if (candidates.empty()) {
    if (placesToComeBack()) return;  // asked again when the next addition is due
    if (mRequiredForActCompletion)
      krError("krCPickListGui::entityAddToList",
              "%s: Not enough entities in scene to fill the pick list. It is complete with those it listed.\n",
              krIHogLevel::levelFileGet(entityGet(), "coords.txt").c_str());
    mItemsAdded = mItemCountTotal;
    listComplete();
    return;
  }
  krIPickListEntryGui* slot = randomAvailableSlotGet();
  if (!slot) return;
  slot->activate(candidates);
  copiesAdd(slot);
  ++mItemsAdded;
}

// Once the item of an entry of a list that does not group is found at one
// of its places, the others are no longer what the entry asks for: they
// stop being ready at once. The entry holds them until it is done, so that
// they are not listed again while it still shows their item.
void krCPickListGui::placesReturn() {
  if (mGroupEntries) return;
  for (krIPickListEntryGui* entry : mEntries) {
    const std::vector<krCEntity*>& entities = entry->entitiesGet();
    if (!entry->isActive() || entities.size() < 2) continue;
    const bool found = std::any_of(entities.begin(), entities.end(), [](krCEntity* entity) {
      const krICollectableComponent* collectable = krICollectableComponent::get(entity);
      return collectable && collectable->isCollectionTriggered();
    });
    if (!found) continue;
    for (krCEntity* entity : entities)
      if (krICollectableComponent* collectable = krICollectableComponent::get(entity)) collectable->deactivate();
  }
}

bool krCPickListGui::heldByActiveEntry(const krCEntity* entity) const {
  return std::any_of(mEntries.begin(), mEntries.end(), [&](const krIPickListEntryGui* entry) {
    return entry->isActive() && contains(entry->entitiesGet(), entity);
  });
}

// An entry of a list that does not group counts one item, and holds its
// other places until it is done: while an entry holds places that are not
// ready, or two that are, some will come back and the list is not short of
// items yet.
bool krCPickListGui::placesToComeBack() const {
  if (mGroupEntries) return false;
  for (const krIPickListEntryGui* entry : mEntries) {
    if (!entry->isActive()) continue;
    s32 ready = 0;
    for (krCEntity* entity : entry->entitiesGet()) {
      const krICollectableComponent* collectable = krICollectableComponent::get(entity);
      if (!collectable) continue;
      if (collectable->isUnactivated()) return true;
      ready += collectable->stateGet() == krICollectableComponent::kActivated ? 1 : 0;
    }
    if (ready >= 2) return true;
  }
  return false;
}

// The other places of a listed item ("-m1".."-m9" copies of its base name)
// look exactly like it, so a tap on any of them must find it: they are made
// ready with it and stand in the entry beside it. The entry counts as it
// would for its item alone (a grouped list has taken them all already), and
// those left go back to the scene once it is found (placesReturn).
void krCPickListGui::copiesAdd(krIPickListEntryGui* entry) {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return;
  std::vector<krCEntity*> pool;
  untriggeredCollectablesCollect(level, pool);
  std::vector<krCEntity*> copies;
  for (krCEntity* entity : pool)
    if (krICollectableComponent::get(entity)->isUnactivated() && !heldByActiveEntry(entity) &&
        sameBaseNameAsAny(entity, entry->entitiesGet()))
      copies.push_back(entity);
  if (copies.empty()) return;
  krIPickListEntryGui::entitiesMakeCollectable(copies);
  std::vector<krCEntity*> entities = entry->entitiesGet();
  entities.insert(entities.end(), copies.begin(), copies.end());
  entry->entitiesSet(entities);
}

void krCPickListGui::update(s32 dtMs) {
  placesReturn();
  for (krIPickListEntryGui* entry : mEntries) {
    if (!entry->completionTake()) continue;
    ++mItemsFound;
    if (mItemsFound == mItemCountTotal) listComplete();
    itemCountUpdate();
  }
  bool slotFree = false;
  for (const krIPickListEntryGui* entry : mEntries) slotFree = slotFree || !entry->isActive();
  if (slotFree) {
    mSlotsShortReported = false;
  } else if (!mSlotsShortReported && !candidatesGet(mPriorityTypes).empty()) {
    mSlotsShortReported = true;
    krError("krCPickListGui::update",
            "%s: Not enough slots in the pick list to handle all priority entity types. They are listed as slots "
            "come free.\n",
            krIHogLevel::levelFileGet(entityGet(), "coords.txt").c_str());
  }
  if (!slotFree || mItemsAdded >= mItemCountTotal) return;
  mAddTimer -= dtMs;
  if (mAddTimer > 0) return;
  mAddTimer = kAddIntervalMs;
  entityAddToList();
}

void krCPickListGui::listComplete() {
  completeSpriteShow(true);
  requirementSend(krNIds::CompletionRequirementMet);
}

void krCPickListGui::itemCountUpdate() {
  krCEntity* counter = entityGet()->entityFind(krStr(kCountTextName));
  if (!counter) return;
  auto* text = dynamic_cast<krCTextSpriteComponent*>(counter->componentGet(krNIds::krCTextSpriteComponent));
  if (!text) {
    krReport("krCPickListGui::itemCountUpdate", "Expected ItemCountText to have a krCTextSpriteComponent.\n");
    return;
  }
  text->textSet(krStr::s32ToStr(mItemsFound) + " / " + krStr::s32ToStr(mItemCountTotal));
}

void krCPickListGui::completeSpriteShow(bool visible) {
  if (krCEntity* sprite = entityGet()->entityFind(krStr(kCompleteSpriteName))) sprite->visibleSet(visible);
}

void krCPickListGui::requirementSend(const krCUniqueId& type) {
  if (!mRequiredForActCompletion) return;
  krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet();
  if (!dispatcher) return;
  krStr name = entityGet()->nameGet();
  dispatcher->messageDispatch(type, &name);
}

void krCPickListGui::reset() {
  for (krIPickListEntryGui* entry : mEntries) entry->reset();
  mItemsAdded = 0;
  mItemsFound = 0;
  itemCountUpdate();
  requirementSend(krNIds::CompletionRequirementClear);
  completeSpriteShow(false);
}

// Each press points at an item of the open sub-scene not pointed at before in
// this cycle. When all have been, a new cycle begins at a visible key, or
// over the same items again when there is no key. An item the player cannot
// see is never pointed at: a press with nothing to show gives no hint.
bool krCPickListGui::hint() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  krCSubSceneComponent* subScene = level ? level->currentSubSceneGet() : nullptr;
  if (!subScene) return false;
  std::vector<krCEntity*> listed, candidates;
  for (const krIPickListEntryGui* entry : mEntries)
    entry->uncollectedEntitiesInSubSceneAddToVec(listed, subScene->indexGet());
  for (krCEntity* item : listed)
    if (item->isVisible()) candidates.push_back(item);
  std::vector<krCEntity*> keys;
  visibleKeysCollect(subScene->entityGet(), keys);
  candidates.insert(candidates.end(), keys.begin(), keys.end());
  if (candidates.empty()) return false;
  std::vector<krCEntity*> fresh;
  for (krCEntity* candidate : candidates)
    if (!contains(mHintedEntities, candidate)) fresh.push_back(candidate);
  if (fresh.empty()) {
    mHintedEntities.clear();
    fresh = keys.empty() ? candidates : keys;
  }
  shuffle(fresh);
  if (!hintEffectShow(fresh.front())) return false;
  mHintedEntities.push_back(fresh.front());
  return true;
}

bool krCPickListGui::hintEffectShow(krCEntity* target) {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level || !level->hintEffectCreate(target)) return false;
  krLog("krCPickListGui::hint", "Hint at %s.\r\n", target->nameGet().c_str());
  return true;
}

void krCPickListGui::entriesRelink() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return;
  std::vector<krCEntity*> pool;
  untriggeredCollectablesCollect(level, pool);
  // Grouped by display name, which is what an entry's text is: items of one
  // display name but different base names all return to the entry.
  std::vector<std::pair<krStr, std::vector<krCEntity*>>> groups;
  std::vector<krCEntity*> unready;
  for (krCEntity* entity : pool) {
    // An item no entry made ready is not one listed (an item of the name
    // that no entry took, or a place given back when its item was found at
    // another): a tap there finds nothing, so it stays out.
    if (krICollectableComponent::get(entity)->isUnactivated()) {
      unready.push_back(entity);
      continue;
    }
    const krStr name = displayNameGet(entity);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
    if (group == groups.end()) groups.push_back({name, {entity}});
    else group->second.push_back(entity);
  }
  for (auto& [name, entities] : groups) {
    const bool listed = std::any_of(mEntries.begin(), mEntries.end(), [&](const krIPickListEntryGui* entry) {
      return entry->isActive() && entry->textIs(name);
    });
    if (!listed) continue;
    // Other places of a listed item stored unready are made ready, as a new
    // listing makes them.
    std::vector<krCEntity*> copies;
    for (krCEntity* entity : unready)
      if (sameBaseNameAsAny(entity, entities)) copies.push_back(entity);
    krIPickListEntryGui::entitiesMakeCollectable(copies);
    entities.insert(entities.end(), copies.begin(), copies.end());
  }
  for (krIPickListEntryGui* entry : mEntries) {
    if (!entry->isActive()) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return entry->textIs(g.first); });
    if (group != groups.end()) {
      entry->entitiesSet(group->second);
    } else if (!mGroupEntries) {
      // Its item was being found at one place when the level was stored:
      // the places left wait, unready, until the entry is done.
      std::vector<krCEntity*> held;
      for (krCEntity* entity : unready)
        if (krICollectableComponent::get(entity)->isUnactivated() && entry->textIs(displayNameGet(entity)))
          held.push_back(entity);
      entry->entitiesSet(held);
    }
  }
}

krStr krCPickListGui::builtFault(krCEntity& level, krCLevelReach& reach) const {
  if (!mRequiredForActCompletion) return krStr();
  for (const std::vector<const std::type_info*>* types : {&mPriorityTypes, &mRandomTypes}) {
    if (types->empty()) continue;
    for (krCEntity* entity : level.entitiesWithComponentTypesGet(*types)) {
      if (!krICollectableComponent::get(entity)) continue;
      const krStr fault = reach.findFault(*entity, krCLevelReach::Ways::kOnceListed);
      if (!fault.empty()) return entity->nameGet() + " cannot be reached: " + fault;
    }
  }
  return krStr();
}

krStr krCPickListGui::storedStateFault(krIHogLevel& level, krCLevelReach& reach, bool endStored) const {
  if (mRequiredForActCompletion) {
    if (!entityGet()->isVisible()) return krStr("its list ") + entityGet()->nameGet() + " is hidden";
    // Done, it would end the level and pay its round score unplayed.
    if (!endStored && completeGet())
      return krStr("its list ") + entityGet()->nameGet() + " is done, though the level was not stored finished";
  }
  // What a tap can still take: ready and in reach, or being collected
  // (the effects start again once the level runs).
  std::vector<krCEntity*> findable;
  for (const std::vector<const std::type_info*>* types : {&mPriorityTypes, &mRandomTypes})
    for (krCEntity* entity : level.entitiesWithComponentTypesGet(*types)) {
      const krICollectableComponent* collectable = krICollectableComponent::get(entity);
      if (collectable && (collectable->stateGet() == krICollectableComponent::kEffectsRunning ||
                          (collectable->stateGet() == krICollectableComponent::kActivated &&
                           reach.findFault(*entity, krCLevelReach::Ways::kAsShown).empty())))
        findable.push_back(entity);
    }
  for (const krIPickListEntryGui* entry : mEntries) {
    if (const krStr fault = entry->storedStateFault(); !fault.empty()) return fault;
    if (entry->stateGet() != krIPickListEntryGui::kTransitionOn && entry->stateGet() != krIPickListEntryGui::kShown)
      continue;
    const bool found = std::any_of(findable.begin(), findable.end(),
                                   [&](krCEntity* entity) { return entry->textIs(displayNameGet(entity)); });
    if (!found) return krStr("the listed ") + entry->textGet() + " cannot be found";
  }
  // Items still to be listed, each by what an entry takes (its display name
  // on a list that groups, else its base name), beside every such name of
  // the level: collected without being counted, they would leave the list to
  // run out short of the finds the level gives it.
  std::vector<krStr> names, namesLeft;
  for (const std::vector<const std::type_info*>* types : {&mPriorityTypes, &mRandomTypes})
    for (krCEntity* entity : level.entitiesWithComponentTypesGet(*types)) {
      const krICollectableComponent* collectable = krICollectableComponent::get(entity);
      if (!collectable) continue;
      const krStr name = mGroupEntries ? displayNameGet(entity) : baseNameGet(entity);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      if (!collectable->isUnactivated() || heldByActiveEntry(entity)) continue;
      const krStr fault = reach.findFault(*entity, krCLevelReach::Ways::kOnceListed);
      if (!fault.empty()) return entity->nameGet() + " cannot be reached: " + fault;
      if (std::find(namesLeft.begin(), namesLeft.end(), name) == namesLeft.end()) namesLeft.push_back(name);
    }
  if (!mRequiredForActCompletion || completeGet()) return krStr();
  s32 listed = 0;
  for (const krIPickListEntryGui* entry : mEntries) listed += entry->isActive() ? 1 : 0;
  const s32 finds = std::min(mItemCountTotal, static_cast<s32>(names.size()));
  const s32 left = mItemsFound + listed + static_cast<s32>(namesLeft.size());
  if (left < finds)
    return krStr("its list ") + entityGet()->nameGet() + " has items left for " + krStr::s32ToStr(left) + " of its " +
           krStr::s32ToStr(finds) + " finds";
  return krStr();
}

bool krCPickListGui::completeGet() const {
  s32 listed = 0;
  for (const krIPickListEntryGui* entry : mEntries) listed += entry->isActive() ? 1 : 0;
  const bool allFound = mItemCountTotal > 0 && mItemsFound >= mItemCountTotal;
  const bool ranOut = mItemsAdded >= mItemCountTotal && mItemsFound + listed < mItemsAdded;
  return allFound || ranOut;
}

void krCPickListGui::completionRestore() {
  if (completeGet()) listComplete();
}

void krCPickListGui::stateSave(krStr& text) {
  krINode::s32Save(text, mItemCountTotal);
  krINode::s32Save(text, mItemsAdded);
  krINode::s32Save(text, mItemsFound);
}

// The total is the list's as built (the level's own total, which the level
// gives it once loaded, on the level's list); it has added at most that many
// and found at most as many as it added.
void krCPickListGui::stateLoad(krStr& text) {
  s32 built = mItemCountTotal;
  krINode* at = entityGet();
  while (at && !dynamic_cast<krIHogLevel*>(at)) at = at->parentGet();
  if (at && entityGet()->nameGet() == kLevelListName) {
    const s32 total = static_cast<krIHogLevel*>(at)->settingsGet().s32GetOrDefault(krStr(kLevelTotalKey), 0);
    if (total > 0) built = total;
  }
  mItemCountTotal = krIHogLevel::storedNumberLoad(text, entityGet(), "total", built, built);
  mItemsAdded = krIHogLevel::storedNumberLoad(text, entityGet(), "added", 0, mItemCountTotal);
  mItemsFound = krIHogLevel::storedNumberLoad(text, entityGet(), "found", 0, mItemsAdded);
  itemCountUpdate();
}

void krCPickListGui::messagesRegister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet()) {
    dispatcher->listenerRegister(krNIds::HintButtonPressed, this);
    dispatcher->listenerRegister(krNIds::postResetLevel, this);
  }
}

void krCPickListGui::messagesDeregister() {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet()) {
    dispatcher->listenerDeregister(krNIds::HintButtonPressed, this);
    dispatcher->listenerDeregister(krNIds::postResetLevel, this);
  }
}

bool krCPickListGui::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::HintButtonPressed) return mRequiredForActCompletion && hint();
  if (type == krNIds::postResetLevel) reset();
  return false;
}
