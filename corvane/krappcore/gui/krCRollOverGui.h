// A hover label: a small panel with one line of text shown above a sprite
// while the pointer is over it, gone when the pointer leaves every such
// sprite. Its owner (the map, the achievements screen) fills the entries,
// each a text and the entity whose sprite is the hover area; earlier entries
// win where areas overlap. The panel's background is stretched sideways to
// the text, measured against the width of the GUI's "maxStr" text.
//
// The sub-scene label skips the entries of a sub-scene that lies under the
// close-up open on top of it.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krValueTypes.h"

class krCSpriteComponent;
class krCTextSpriteComponent;

class krCRollOverGui : public krIMessageListenerGuiComponent {
 public:
  struct Entry {
    krStr text;
    krCEntity* entity = nullptr;
  };
  // The label goes 70 above the hover area's position: positionSet lifts
  // the panel by 80 and the hover adds 10.
  static constexpr s32 kPanelLift = 80;
  static constexpr s32 kHoverDrop = 10;

  explicit krCRollOverGui(krCEntity* owner) : krIMessageListenerGuiComponent(owner) {}
  ~krCRollOverGui() override;

  void rollOverEntriesSet(const std::vector<Entry>& entries) { mEntries = entries; }
  void entriesClear() { mEntries.clear(); }
  const std::vector<Entry>& entriesGet() const { return mEntries; }
  s32 measureWidthGet() const { return mMeasureWidth; }

  // "pointerMove" from the input manager and "closeRollOver" from the GUI
  // dispatcher; neither is consumed.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // Shows the label over the first entry whose sprite the point (in world
  // space) hits, or hides it when none does.
  virtual void hoverUpdate(const krPoint& position);

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

  // The entry's sprite is hit by the point (hidden entities never are).
  static bool entryHit(const Entry& entry, const krPoint& position);
  // Shows the label for the entry hit (hides it when null).
  void hitShow(const Entry* hit);

 private:
  void measureInitialise(const krCVariableTable& table);
  bool textNeedsShowing(const krStr& text);
  void positionSet(const krPoint& position);
  void textShow(const krStr& text);
  krCTextSpriteComponent* textElementGet();
  krCEntity* backgroundElementGet();

  std::vector<Entry> mEntries;
  s32 mMeasureWidth = 0;
  bool mRegistered = false;
};

// What the sub-scene label needs of a sub-scene's component (the level's
// krCSubSceneComponent): the index the level loader gave it, 0 for the main
// picture.
class krISubSceneIndexed {
 public:
  virtual s32 indexGet() const = 0;

 protected:
  ~krISubSceneIndexed() = default;
};

class krCRollOverSubSceneGui : public krCRollOverGui {
 public:
  explicit krCRollOverSubSceneGui(krCEntity* owner) : krCRollOverGui(owner) {}
  ~krCRollOverSubSceneGui() override;

  void hoverUpdate(const krPoint& position) override;

  // The greatest index among the level's visible sub-scenes; -1 when none is
  // visible or there is no level ("HogLevel" under "AppDisplay").
  static s32 topSubSceneIndexGet();
  // The index of the first sub-scene in the subtree of the entity's parent
  // (children first); 0 when there is none.
  static s32 subSceneIndexOf(krCEntity* entity);
};
