// One piece of a jigsaw puzzle. The scene lays every piece at its solved
// place; on start the piece remembers it as home, is thrown onto the stack
// area at a random spot and, with the level's rotationStep, turned by a
// random number of steps. Pieces are dragged back; one dropped less than 16
// units from home in each axis, and unturned, snaps home and is solved. With
// rotation on, a tap turns the piece a step.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCJigsawMinigameComponent : public krIMinigameComponent {
 public:
  static constexpr s32 kSnapDistance = 16;

  explicit krCJigsawMinigameComponent(krCEntity* owner);
  ~krCJigsawMinigameComponent() override = default;

  const krPoint& homeGet() const { return mHome; }
  s32 stepsGet() const { return mSteps; }
  s32 stepGet() const { return mStep; }
  bool atHomeGet() const { return mAtHome; }
  bool completeCheck();

  bool inputEnabledGet() override { return !mAtHome; }
  void onTap() override;
  void onDragStart(const PointerRecord& pointer) override;
  void onDragMove(const krPoint& world) override;
  void onDragEnd(const krPoint& world) override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;

 private:
  void scatter(const krCVariableTable& levelSettings);
  void randomRotationSet(const krCVariableTable& levelSettings);
  void angleApply();
  krPoint parentPointGet(const krPoint& world) const;

  krPoint mHome{0, 0};
  krPoint mGrab{0, 0};
  s32 mSteps = 0;
  s32 mStep = 0;
  bool mAtHome = false;
};
