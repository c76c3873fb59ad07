// One turnable piece of a rotate puzzle. A piece turns in equal steps and is
// solved while at step 0; every tap turns it a step further. With the level
// setting linked, the pieces form a ring: a tap turns the tapped piece a step
// forward and the next piece of the ring a step back.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCRotateMinigameComponent : public krIMinigameComponent {
 public:
  static constexpr s32 kDefaultSteps = 4;

  explicit krCRotateMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCRotateMinigameComponent() override = default;

  s32 stepGet() const { return mStep; }
  s32 stepsGet() const { return mSteps; }
  krCRotateMinigameComponent* linkGet() const { return mLink; }
  // The angle of a step, in radians.
  float stepAngleGet() const;

  void stepMove(bool forward, bool immediately);
  void pieceRotationApply(bool immediately);

  bool inputEnabledGet() override { return !inputFrozenGet(); }
  // A piece of a ring turns with its neighbours' taps, solved or not, and
  // its own taps turn the next one: every piece of it is played.
  bool inputNeededGet() const override { return mLink || krIMinigameComponent::inputNeededGet(); }
  void onTap() override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void storedStateSettle() override;

 private:
  krCRotateMinigameComponent* mLink = nullptr;
  s32 mSteps = 0;
  s32 mStep = 0;
  bool mStoredStateTold = false;
};
