// A pick-list entry that lists one kind of item as a sentence with the number
// still to find: "Find 3 cups in the scene". It suits a list that groups its
// entries: it stands for every item of one display name and counts down as
// they are found; the last one empties the text and frees the slot. With
// "visible" false it keeps counting but its text never shows.
#pragma once

#include "krhogcore/components/gui/krIPickListEntryGui.h"

class krCSingleItemPickListEntryGui : public krIPickListEntryGui {
 public:
  explicit krCSingleItemPickListEntryGui(krCEntity* owner) : krIPickListEntryGui(owner) {}
  ~krCSingleItemPickListEntryGui() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCSingleItemPickListEntryGui(owner); }

  s32 remainingGet() const { return mRemaining; }
  void textUpdate();

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  void activateDo(const std::vector<krCEntity*>& entities) override;
  void resetDo() override;
  // No animation: an entry arrives, and leaves, in one update.
  bool transitionOnUpdate(s32) override { return true; }
  bool transitionOffUpdate(s32) override { return true; }
  bool entityCollectedDo() override;

 private:
  bool mVisible = true;
  krStr mItemName;
  s32 mRemaining = 0;
};
