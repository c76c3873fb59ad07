// One card of a pairs (memory) puzzle. The card entity is the card's back:
// visible, the card is face down; hidden, the picture laid out beneath it
// shows. Two cards turned with the same number in their item names stay open,
// each with its collection effect; two different ones blink for two seconds
// while every other card refuses taps, then both turn face down again.
#pragma once

#include "krhogcore/components/minigames/krIMinigameComponent.h"

class krCPairsMinigameComponent : public krIMinigameComponent {
 public:
  enum CardState : s32 { kFaceDown = 0, kTurned = 1, kMismatch = 2, kFrozen = 3, kMatched = 4 };
  static constexpr s32 kMismatchMs = 2000;

  explicit krCPairsMinigameComponent(krCEntity* owner) : krIMinigameComponent(owner) {}
  ~krCPairsMinigameComponent() override = default;

  s32 pairIndexGet() const { return mPairIndex; }
  s32 cardStateGet() const { return mCardState; }
  s32 mismatchTimerGet() const { return mMismatchTimer; }

  bool inputEnabledGet() override { return !inputFrozenGet() && mCardState == kFaceDown; }
  void onTap() override;
  void update(s32 dtMs) override;
  void minigameSolve() override;
  void minigameInitialise(const krCVariableTable& levelSettings) override;
  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void storedStateSettle() override;
  // Cards are matched two of a number at a time: a number on an odd count
  // of cards leaves one never matched.
  krStr finishFault() const override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 private:
  void faceDownShow(bool faceDown) { mEntity->visibleSet(faceDown); }

  s32 mPairIndex = -1;
  s32 mCardState = kFaceDown;
  s32 mMismatchTimer = 0;
  bool mStoredStateTold = false;
};
