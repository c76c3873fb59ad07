// The map: a level built from scenes/map/ whose buttons lead to the scenes.
// After its state load it shows the buttons of the scenes the player has
// visited or plays next, lets the next scene's glow marker pulse, puts each
// visited scene's medal on its progress marker and hands the buttons'
// roll-over texts to the map's roll-over GUI. A tap on a scene button opens
// the scene's pop-up. Once built, each button it shows is one a player can
// tap; one that is not is left out and told. Time on the map is not play
// time. With the "cheat" flag "s" goes on to the next scene and "c" toggles
// the cheat window.
#pragma once

#include <vector>

#include "krappcore/gui/krCRollOverGui.h"
#include "krhogcore/src/krIHogLevel.h"

class krCHogMapLevel : public krIHogLevel {
 public:
  static constexpr const char* kFirstVisitPopUp = "gui/mapHUD/firstVisitScenePopup/firstVisitScenePopup.txt";
  static constexpr const char* kScenePopUp = "gui/mapHUD/scenePopup/scenePopup.txt";
  static constexpr const char* kMedalFolder = "gui/mapHUD/mapStars/";

  // A new map level under "AppDisplay".
  static krCHogMapLevel* create();
  ~krCHogMapLevel() override = default;

  // MASK-forest-g -> forest, NAV-forest -> forest: after the first "-", up to the last.
  static krStr sceneNameFromEntity(const krStr& baseName);
  // The map's setting "<mapLev>Override" when it is set, else "mapLev" itself.
  static krStr mapNameGet();
  // "gold", "silver" or "bronze" by the scene's bonus counts.
  static krStr medalGet(const krStr& scene);

  void mapSetUp();
  void entitySetUp(krCEntity* entity);
  void medalShow(krCEntity* entity, const krStr& scene);
  void rollOverEntriesApply();
  void subSceneExitsHide();
  // The pop-up for the scene in "mapLev", over the map.
  void firstVisitPopupShow();
  // Each button the map shows (a scene's, a close-up's) lies on the screen,
  // on a picture that is open or opened by a button in reach, and has a
  // picture to tap; one that does not is hidden and disabled, told with the
  // map's coordinates file, as is a shown scene's button whose line was left
  // out. The Continue leads to the next scene whatever its button's state.
  void waysJudge();
  void cheatKeyProcess(s32 character);

  bool revealAllGet() const { return mRevealAll; }
  krCEntity* glowMarkerGet() const { return mGlowMarker; }
  const std::vector<krCRollOverGui::Entry>& rollOverEntriesGet() const { return mRollOverEntries; }

  void stateLoadFinish() override;
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  krCHogMapLevel() = default;
  void updateDo(s32 dtMs) override;

 private:
  krCEntity* popUpCreate(const char* layout, const krStr& scene);
  // The scene has been played, or every scene counts as played.
  bool sceneVisitedGet(const krStr& scene) const;
  // The close-ups' buttons show while their close-ups hold an enabled
  // scene button.
  void closeUpButtonsUpdate();
  void buttonLeaveOut(krCEntity& button, const krStr& fault);
  // What a scene button left out leaves the player: the next scene is
  // reached by the Continue all the same.
  krStr sceneStillReachedGet(const krStr& scene) const;

  s32 mPulseTime = 0;
  bool mRevealAll = false;
  krCEntity* mGlowMarker = nullptr;
  std::vector<krCRollOverGui::Entry> mRollOverEntries;
};
