// The achievement screens. The achievements screen marks the numbered icons
// its layout places ("achievement1", "achievement2", ... up to the first gap):
// unlocked ones in full colour, locked ones as faint shadows without their
// text. The bonus collection screen builds those icons itself as a paged
// grid of collected items, each showing the picture of its collection count.
// Both read the achievement manager, which a scene level owns; opened where
// there is none (over the map), a screen makes one for as long as it shows:
// the unlocks and counts it reads are the player's saved data, and its
// layout names the dictionary it needs.
#pragma once

#include "krappcore/krIGuiComponent.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krValueTypes.h"

class krCAchievementManager;
class krCRollOverGui;

class krCAchievementsScreen : public krIGuiComponent {
 public:
  explicit krCAchievementsScreen(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCAchievementsScreen() override;
  static krIComponent* create(krCEntity* owner) { return new krCAchievementsScreen(owner); }

  // "AchievementsScreenDoneButton" closes the screen.
  bool onButtonClicked(krCButtonComponent* button) override;

  // Builds the current page's icons (nothing here: the layout places them).
  virtual void pageBuild() {}
  // Unlocked or locked colours on every numbered element from the page's first.
  virtual void entriesColour();
  // The hover label in the screen (the first in its subtree, children before
  // their parent) gets "<name>RO" of each numbered element from the page's
  // first; a page turn gives it the new page's, so it never points at the
  // old page's items.
  void rollOverTextsSet();

  const krStr& achievementKeyGet() const { return mAchievementKey; }
  s32 firstIndexGet() const { return mFirstIndex; }

 protected:
  // "achievementKey" (the category and the elements' name prefix) and
  // "achievementDictionary" (merged into the manager's dictionary).
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  krStr elementNameGet(s32 slot) const { return mAchievementKey + krStr::s32ToStr(slot); }
  krCRollOverGui* rollOverGuiFind() const;

  krStr mAchievementKey = "achievement";
  s32 mFirstIndex = 0;

 private:
  // The manager this screen made because none existed; it goes with the screen.
  krCAchievementManager* mOwnManager = nullptr;
};

class krCBonusCollectionScreen : public krCAchievementsScreen {
 public:
  explicit krCBonusCollectionScreen(krCEntity* owner) : krCAchievementsScreen(owner) {}
  ~krCBonusCollectionScreen() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCBonusCollectionScreen(owner); }

  // "lostAndFoundGuiBackButton" closes, "lostAndFoundGuiNextButton" and
  // "lostAndFoundGuiPreviousButton" turn whole pages. Each page button shows
  // only while there is a page its way: a button that would do nothing is
  // not offered.
  bool onButtonClicked(krCButtonComponent* button) override;
  // One page of the grid: a slot whose picture is missing stays empty.
  void pageBuild() override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  // The catalogue's folder, up to and including its last '/'.
  krStr imageFolderGet() const;
  // Flags the page's items for destruction and takes their names away, so
  // that the next page's lookups find only its own items.
  void pageClear();
  void pageTurn(s32 direction);
  // Whether a page follows this one: only its first slot's picture,
  // uncollected, tells.
  bool nextPageExists() const;
  void pageButtonsRefresh();

  krPoint mFirstAchievementPos{0, 0};
  krPoint mAchievementPosInc{0, 0};
  krPoint mAchievementPosStrideInc{0, 0};
  s32 mAchievementStride = 0;
  s32 mMaxNumAchievements = 0;
  krStr mAchievementLayout;
  krStr mCatalogue;
  krCVariableTable mCatalogueTable;
};
