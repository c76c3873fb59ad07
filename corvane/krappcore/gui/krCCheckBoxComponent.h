// A check box: a tap flips it and announces the flip with "CheckBoxToggled";
// it shows one of four pictures chosen by its state and by whether the
// pointer is over it. Boxes whose parent entity holds a krCCheckBoxGroupComponent
// are radio buttons: the first to join starts checked, a tap on another
// unchecks the rest, and a checked member takes no input at all.
#pragma once

#include <memory>
#include <vector>

#include "krappcore/krIGestureHandlingComponent.h"
#include "krcore/krIComponent.h"

class krCBrush;
class krCCheckBoxGroupComponent;

class krCCheckBoxComponent : public krIGestureHandlingComponent {
 public:
  // The payload of "CheckBoxToggled": the entity's live name (the one the
  // layout gave it, although the component was built before) and the state.
  struct ToggledRecord {
    const krStr& entityName;
    bool checked;
  };

  explicit krCCheckBoxComponent(krCEntity* owner);
  ~krCCheckBoxComponent() override = default;

  bool checkedGet() const { return mRecord.checked; }
  // Silent: no message, the group left as it is.
  void checkedSet(bool checked);
  krCCheckBoxGroupComponent* groupGet() const { return mGroup; }
  // The picture the sprite shows now: 0 off, 1 off and over, 2 on, 3 on and over.
  s32 shownIndexGet() const { return mShownIndex; }

  // A checked member of a group takes no pointer input.
  bool inputEnabledGet() override;
  bool pressedVisualUpdate() override;
  void onTap() override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void brushesLoad(const krCVariableTable& table);
  void brushLoad(const krCVariableTable& table, const char* key, s32 index);
  void brushShow();

  ToggledRecord mRecord;
  krCCheckBoxGroupComponent* mGroup = nullptr;
  std::shared_ptr<krCBrush> mBrushes[4];
  s32 mShownIndex = -1;
};

// The radio group of the check boxes below its entity, in the order they joined.
class krCCheckBoxGroupComponent : public krIComponent {
 public:
  explicit krCCheckBoxGroupComponent(krCEntity* owner) : krIComponent(owner) {}
  ~krCCheckBoxGroupComponent() override = default;

  // The first box to join is checked, every later one unchecked.
  void checkBoxAdd(krCCheckBoxComponent* box);
  void othersUncheck(krCCheckBoxComponent* box);
  const std::vector<krCCheckBoxComponent*>& checkBoxesGet() const { return mBoxes; }

 private:
  std::vector<krCCheckBoxComponent*> mBoxes;
};
