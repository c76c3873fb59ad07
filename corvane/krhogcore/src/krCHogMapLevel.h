// The map: a level built from scenes/map/ whose buttons lead to the scenes.
// After its state load it shows the buttons of the scenes the player has
// visited or plays next, lets the next scene's glow marker pulse, puts each
// visited scene's medal on its progress marker and hands the buttons'
// roll-over texts to the map's roll-over GUI. A tap on a scene button opens
// the scene's pop-up. Time on the map is not play time. With the "cheat" flag
// "s" goes on to the next scene and "c" toggles the cheat window.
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

  s32 mPulseTime = 0;
  bool mRevealAll = false;
  krCEntity* mGlowMarker = nullptr;
  std::vector<krCRollOverGui::Entry> mRollOverEntries;
};
