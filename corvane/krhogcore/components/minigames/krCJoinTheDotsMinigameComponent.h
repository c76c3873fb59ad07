// One numbered dot of a join-the-dots puzzle. Dots are tapped in the order
// of their numbers from 1; a dot tapped in turn disappears with its mask
// picture ("MASK" + item name + ".png" beside it) and is solved. A dot tapped
// out of turn blinks for a second while every dot refuses taps; with the
// level setting fullReset the puzzle then starts over. Dots whose item name
// holds "dummy" are decoys: solved from the start, and a tap on one is wrong.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCJoinTheDotsMinigameComponent : public krIMinigameComponent {
 public:
  static constexpr s32 kBlinkMs = 1000;

  explicit krCJoinTheDotsMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCJoinTheDotsMinigameComponent() override = default;

  // The number that must be tapped next, shared by every dot.
  static s32 nextDotGet() { return sNextDot; }
  s32 numberGet() const { return mNumber; }
  s32 blinkTimerGet() const { return mBlinkTimer; }
  bool jtdFrozenGet() const { return mJtdFrozen; }
  krINode* maskGet() const { return mMask; }

  bool inputEnabledGet() override { return !inputFrozenGet(); }
  void onTap() override;
  void update(s32 dtMs) override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void storedStateSettle() override;
  // The dots are joined from 1 up, each number once: a number left out, or
  // one twice, stops the chain there.
  krStr finishFault() const override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void shownSet(bool shown);
  // The number its item name gives; -1 for a decoy.
  s32 ownNumberGet() const;

  static s32 sNextDot;
  static bool sFullReset;

  krINode* mMask = nullptr;
  s32 mNumber = -1;
  s32 mBlinkTimer = 0;
  bool mJtdFrozen = false;
  // What this dot's stored state held, for the settling of the whole puzzle.
  s32 mStoredNextDot = 1;
  bool mStoredStateTold = false;
};
