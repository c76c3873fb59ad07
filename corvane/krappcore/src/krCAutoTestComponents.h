// The two robots of the automatic level tests. Both wait a moment after each
// scene fades in, then press the buttons of the screens and dialogs that
// stand in the way; the load robot skips the level as soon as nothing is left
// to press, the play robot taps the level in a sweeping grid (and at random
// every 10th frame) until it is complete or its 20 seconds are up. With the
// application setting "autoTestSnapshotFolder" (a runtime folder that exists)
// both keep the first frame of each level once it has faded in there, as
// "<NN>-<level>.png" in the order the levels came.
#pragma once

#include <vector>

#include "krcore/krIMessageListenerComponent.h"

class krCEntity;
class krCTextSpriteComponent;

class krIAutoTestLevelUserInputComponent : public krIMessageListenerComponent {
 public:
  explicit krIAutoTestLevelUserInputComponent(krCEntity* owner) : krIMessageListenerComponent(owner) {}
  ~krIAutoTestLevelUserInputComponent() override = default;

  void update(s32 dtMs) override;
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // Presses what stands in the way; false when nothing did.
  virtual bool userInputSimulate() { return false; }

  s32 stepTimerGet() const { return mStepTimer; }

 protected:
  // Counts the step timer down by dtMs; true when a step is due and the
  // screen shows. A fading or covered screen puts the step off.
  bool stepDue(s32 dtMs);
  bool screenAdvance();
  bool guiButtonPress(krCEntity* gui);
  // Sends "LevelComplete" on the game's dispatcher; the level's name, or
  // empty when none is shown.
  static krStr levelCompleteSend();
  // At a fade-in: the level now shown into the snapshot folder, once.
  void levelSnapshotTake();

  s32 mStepTimer = 0;  // ms; 0 = idle
  s32 mSnapshotCount = 0;
  krStr mSnapshotLevel;  // the level the last snapshot showed
};

class krCAutoTestLevelLoadComponent : public krIAutoTestLevelUserInputComponent {
 public:
  explicit krCAutoTestLevelLoadComponent(krCEntity* owner);
  ~krCAutoTestLevelLoadComponent() override;
  static krIComponent* create(krCEntity* owner) { return new krCAutoTestLevelLoadComponent(owner); }

  bool userInputSimulate() override { return screenAdvance(); }
};

class krCAutoTestLevelPlayComponent : public krIAutoTestLevelUserInputComponent {
 public:
  explicit krCAutoTestLevelPlayComponent(krCEntity* owner);
  ~krCAutoTestLevelPlayComponent() override;
  static krIComponent* create(krCEntity* owner) { return new krCAutoTestLevelPlayComponent(owner); }

  void update(s32 dtMs) override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;
  bool userInputSimulate() override { return screenAdvance(); }

 private:
  void playRestart();
  void sweepStep();
  void tapAt(s32 x, s32 y);
  void timerTextUpdate();

  std::vector<krCEntity*> mMarkers;  // owned by the scene graph
  s32 mNextMarker = 0;
  s32 mMarkerCount = 20;
  krCEntity* mTimerText = nullptr;   // owned by the scene graph
  krCEntity* mTimerBack = nullptr;   // owned by the scene graph
  s32 mFrameCount = 0;
  s32 mElapsed = 0;                  // ms since the scene faded in
  s32 mTimeLimit = 20000;            // ms
  s32 mSweepX = 0;
  s32 mStepX = 48;
  s32 mSweepY = 96;
  s32 mStepY = 48;
  s32 mTopY = 96;
  s32 mBottomY = 0;                  // visible canvas height - 120
  s32 mWidth = 0, mHeight = 0;       // visible canvas
};
