// The level of a hidden-object scene (every scene but the map): it activates
// the items no pick list drives, adds the level-wide components, answers the
// level's completion with the reward screen, the closing conversation or the
// next level, resets the scene for a replay, and takes the developer's cheat
// keys when the player carries the "cheat" flag.
#pragma once

#include <vector>

#include "krhogcore/src/krIHogLevel.h"

class krCRoundScoreGui;

class krCHogLevel : public krIHogLevel {
 public:
  // A new level under "AppDisplay", with its completion checker.
  static krCHogLevel* create();
  ~krCHogLevel() override = default;

  void reset();
  void nonPickListCollectableEntitiesActivate();
  void minigameEntitiesInitialise();
  std::vector<krCEntity*> minigameEntitiesGet();
  void levelCompleteProcess();
  // The reward screen's layout; empty while one is open.
  krStr rewardLayoutGet();
  void nextLevelGo();
  void instantInventorySetUp();
  void cheatKeyProcess(s32 character);
  void cheatWindowToggle();
  // The cheat window over a level (or the map) under the given parent.
  static void cheatWindowToggleIn(krINode* parent);
  bool continuePendingGet() const { return mContinuePending; }
  // The round score over the level has shown: the level is earned.
  void roundScoreShown();
  // The round score's values a level stored before its round score showed;
  // empty once that round score is built again (or when none was owed).
  const krStr& roundScoreOwedValuesGet() const { return mRoundScoreOwed; }

  void levelExitPrepare() override;
  void minigamesSolve() override;
  void levelLoadFinish() override;
  // A level stored finished comes back reset, or finished with its round
  // score again when that had not shown. Without the tutorial's
  // sequencer (a player who is not casual) its steps' markers point at
  // nothing the player is told about: they are hidden, also when a stored
  // level would show them again.
  void stateLoadFinish() override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

 protected:
  krCHogLevel() = default;
  void updateDo(s32 dtMs) override;
  void stateMarksSave(krStr& marks) override;

 private:
  static bool cheatFlagGet();
  void resetMessagesSend();
  // The level stored and the player's data written with the scene to
  // continue at: the level while its round score is owed, else the next.
  void earnedSave();
  // The scene the level leads to becomes the one to continue at.
  void nextLevelStore();
  // The round score window over the level, or null.
  krCRoundScoreGui* roundScoreGet();
  bool roundScoreOwedGet();
  krStr roundScoreOwedLoad();

  bool mContinuePending = false;
  krStr mRoundScoreOwed;
  bool mCheatKeysRegistered = false;
};
