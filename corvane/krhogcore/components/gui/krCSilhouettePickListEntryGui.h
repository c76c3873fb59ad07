// A pick-list entry that shows its one item as a silhouette: the item's own
// picture, tinted black and fitted into the slot ("width" x "height") keeping
// its proportions. It fades in black over 250 ms; once the item is found it
// turns to its true colours in 250 ms, holds them for 2 s and fades out.
#pragma once

#include "krcore/krCGraph.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"

class krCSpriteComponent;

class krCSilhouettePickListEntryGui : public krIPickListEntryGui {
 public:
  explicit krCSilhouettePickListEntryGui(krCEntity* owner);
  ~krCSilhouettePickListEntryGui() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCSilhouettePickListEntryGui(owner); }

  // The item's picture into the entry's sprite, tinted as arriving at that time.
  void spriteBrushSet(s32 timeMs);
  const krStr& itemEntityNameGet() const { return mItemEntityName; }

  static constexpr s32 kArrivingMs = 250;
  static constexpr s32 kLeavingMs = 2500;

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  // The item the entry was stored showing is not one of the level's items
  // of its text (a damaged or another level's state).
  krStr storedStateFault() const override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  void activateDo(const std::vector<krCEntity*>& entities) override;
  void resetDo() override;
  bool transitionOnUpdate(s32 dtMs) override;
  bool transitionOffUpdate(s32 dtMs) override;
  bool entityCollectedDo() override;

 private:
  bool tintAt(const krCGraph<krCColour>& colours);
  // The listed item's sprite in the level, or null.
  krCSpriteComponent* itemSpriteGet() const;

  krCGraph<krCColour> mArrivingColours;
  krCGraph<krCColour> mLeavingColours;
  s32 mElapsed = 0;
  float mSlotWidth = 0.0f;
  float mSlotHeight = 0.0f;
  krStr mItemEntityName;
};
