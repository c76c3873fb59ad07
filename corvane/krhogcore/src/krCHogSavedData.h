// The game's saved data: the global table (profiles, and in memory the
// default high-score table from appSettings.txt) and the current player's
// table (options, progress, per-level state, counters). Each takes the slot
// of the framework's singleton, so framework code reaches the same table.
#pragma once

#include <vector>

#include "krcore/krCSavedData.h"

class krCHogGlobalSavedData : public krCGlobalSavedData {
 public:
  // A second create reports and replaces the first object.
  static void create();
  // The global saved data when it is this game's, else null (reported).
  static krCHogGlobalSavedData* instanceGet();
  ~krCHogGlobalSavedData() override = default;

  void defaultsSet() override;

  // Out-of-range entries read as score 0 and an empty name.
  s32 highScoreCountGet() const { return static_cast<s32>(mHighScores.size()); }
  s32 highScoreGet(s32 index) const;
  krStr highScoreNameGet(s32 index) const;
  // highName0, highName1 ... of the settings up to the first gap, highest
  // score first.
  void highScoresInitialise();

 private:
  struct HighScore {
    s32 score;
    krStr name;
  };
  krCHogGlobalSavedData() = default;
  std::vector<HighScore> mHighScores;
};

class krCHogUserSavedData : public krCUserSavedData {
 public:
  static void create();
  static krCHogUserSavedData* instanceGet();
  ~krCHogUserSavedData() override = default;

  void defaultsSet() override;
  // A fresh player: the defaults, then no progress.
  void resetAllDo() override;
  // A new game: every level's saved state, the map's and the current level go.
  void progressResetDo() override;
  void profileReset() { resetAllDo(); }
  void newGameReset() { progressResetDo(); }

  bool currentLevelExists() const;
  bool levelDataExists(const krStr& level) const;
  // An absent key counts as 0.
  void s32Increment(const krStr& key);

 private:
  krCHogUserSavedData() = default;
};
