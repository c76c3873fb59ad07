// The list of items to find in a scene. Its child entities "pickItem" + N
// (N from 0 up to the first gap) are the slots, each with an entry that shows
// one item (or one group of a display name). The list fills free slots one
// item at a time, at least 100 ms apart, from the scene's items of its
// priority types first and then of its random types; it counts completed
// entries into "itemCountText" as "found / total", shows "completeSprite"
// once complete, and, when "requiredForActCompletion" is set, is a completion
// requirement of the level (named by its entity) and answers the hint button.
#pragma once

#include <typeinfo>
#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krStr.h"

class krCEntity;
class krCLevelReach;
class krIPickListEntryGui;
class krIHogLevel;

class krCPickListGui : public krIMessageListenerGuiComponent {
 public:
  explicit krCPickListGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCPickListGui() override = default;

  // The level's own total overrides the one chosen at set-up.
  void itemCountTotalSet(s32 total);
  // The level setting "numHogItems", when above 0, becomes the total of the
  // list on the level's "hogPickList".
  static void levelItemCountApply(krCEntity& level, const krCVariableTable& settings);
  // Whether the level holds items enough for the list on its "hogPickList":
  // as many as its total ("numHogItems", else the list's own), counted as
  // the entries take them. True when the level has no such list.
  static bool levelItemsFillList(krCEntity& level, const krCVariableTable& settings);
  // The first entry, in slot order and whatever its state, listing that text.
  krIPickListEntryGui* entryGetByText(const krStr& text) const;

  s32 itemCountTotalGet() const { return mItemCountTotal; }
  s32 itemsAddedGet() const { return mItemsAdded; }
  s32 itemsFoundGet() const { return mItemsFound; }
  const std::vector<krIPickListEntryGui*>& entriesGet() const { return mEntries; }
  const std::vector<krCEntity*>& hintedEntitiesGet() const { return mHintedEntities; }
  bool requiredForActCompletionGet() const { return mRequiredForActCompletion; }
  // The marker types of the items listed first, and of those listed after.
  const std::vector<const std::type_info*>& priorityTypesGet() const { return mPriorityTypes; }
  const std::vector<const std::type_info*>& randomTypesGet() const { return mRandomTypes; }

  // Listable items (holding a collectable not yet activated) of the types,
  // shuffled; the first alone, or with grouping the first and every other of
  // its display name.
  std::vector<krCEntity*> candidatesGet(const std::vector<const std::type_info*>& types) const;
  void entityAddToList();
  void reset();
  // True when a hint was placed.
  bool hint();
  // After a load: every active entry again holds every item of its display
  // name ready for collection, with the other places of those items (made
  // ready too); an entry whose item was being found at one place holds the
  // places left, unready, until it is done.
  void entriesRelink();
  // After a load: a list that was complete is complete again. The level
  // built anew has the list's requirement unmet, and the counts stored do
  // not say it was met: every item was found, or the list ran out of items
  // to list (its added count then runs ahead of the items found and those
  // still listed).
  void completionRestore();
  // The list is done: every item found, or it ran out of items to list
  // (its added count runs ahead of the items found and those still listed).
  bool completeGet() const;
  // As the level's files built it: what keeps a list the level waits for
  // from ending, or empty: an item it may list out of the player's reach.
  krStr builtFault(krCEntity& level, krCLevelReach& reach) const;
  // After a load: what would keep the list from ending, or empty: a list
  // the level waits for hidden, or done while the level was not stored
  // celebrating its end; an entry listing a name whose items are all
  // collected, unready or out of reach; an item still to be listed out of
  // reach.
  krStr storedStateFault(krIHogLevel& level, krCLevelReach& reach, bool endStored) const;

  void update(s32 dtMs) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void stateLoadComplete() override {
    entriesRelink();
    completionRestore();
  }

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  static constexpr s32 kAddIntervalMs = 100;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void slotsFind();
  static void typesRead(const krStr& prefixes, std::vector<const std::type_info*>& types);
  s32 matchingItemCountGet() const;
  std::vector<krCEntity*> entitiesWithSameTextGet(const std::vector<krCEntity*>& candidates) const;
  krIPickListEntryGui* randomAvailableSlotGet() const;
  void copiesAdd(krIPickListEntryGui* entry);
  bool placesToComeBack() const;
  void placesReturn();
  bool heldByActiveEntry(const krCEntity* entity) const;
  void listComplete();
  void itemCountUpdate();
  void completeSpriteShow(bool visible);
  void requirementSend(const krCUniqueId& type);
  // The level's hint effect at the target, told in the log; false when none
  // could be shown.
  bool hintEffectShow(krCEntity* target);

  std::vector<krCEntity*> mHintedEntities;
  std::vector<krIPickListEntryGui*> mEntries;
  std::vector<const std::type_info*> mPriorityTypes;
  std::vector<const std::type_info*> mRandomTypes;
  s32 mAddTimer = kAddIntervalMs;
  s32 mItemCountTotal = 0;
  s32 mItemsAdded = 0;
  bool mGroupEntries = false;
  bool mRequiredForActCompletion = false;
  s32 mItemsFound = 0;
  // The short-of-slots report is made when the shortage begins, not at every
  // frame it lasts.
  bool mSlotsShortReported = false;
};
