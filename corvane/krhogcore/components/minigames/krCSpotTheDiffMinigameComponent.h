// One marked area of a spot-the-difference puzzle. A difference is marked on
// both pictures, by entities that share a number in their item names; a tap
// on any one of them finds the difference: every entity of that number plays
// its found marker (the animation the application setting diffFoundMarker
// names), is solved and refuses further taps.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCAnimatingSpriteComponent;

class krCSpotTheDiffMinigameComponent : public krIMinigameComponent {
 public:
  explicit krCSpotTheDiffMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCSpotTheDiffMinigameComponent() override = default;

  bool isFound() const { return mFound; }
  s32 indexGet() const { return mIndex; }
  krCAnimatingSpriteComponent* markerGet() const { return mMarker; }
  void differenceFound(bool withSound);

  bool inputEnabledGet() override { return !mFound; }
  s32 reachGroupGet() const override { return mIndex; }
  void onTap() override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void animInitialise();
  void markerRestart();

  krCAnimatingSpriteComponent* mMarker = nullptr;
  s32 mIndex = 0;
  bool mFound = false;
};
