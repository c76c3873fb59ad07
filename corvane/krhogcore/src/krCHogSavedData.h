// The game's saved data: the global table (profiles, the players' best
// scores, and in memory the default high-score table from appSettings.txt)
// and the current player's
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

  // The table the high-score screen shows: the defaults and the players'
  // best scores, highest first (a default before a player of the same
  // score), at most kHighScoreEntries. Out-of-range entries read as score 0
  // and an empty name.
  s32 highScoreCountGet() const;
  s32 highScoreGet(s32 index) const;
  krStr highScoreNameGet(s32 index) const;
  // highName0, highName1 ... of the settings up to the first gap, highest
  // score first.
  void highScoresInitialise();
  // A player's score at the end of a level: a player stands in the table
  // once, with the best score handed in. Kept in this table, so global.txt
  // keeps it ("playerHighName<n>", "playerHighScore<n>"); an empty name or a
  // score of 0 or less changes nothing.
  void highScoreSubmit(const krStr& name, s32 score);
  // The players' best scores are 0 to the 32-bit top.
  void storedNumbersBound() override;
  // A deleted player's best score leaves the table with everything else the
  // player has done.
  void profileForget(const krStr& name) override;

  static constexpr s32 kHighScoreEntries = 10;

 private:
  struct HighScore {
    s32 score;
    krStr name;
  };
  krCHogGlobalSavedData() = default;
  std::vector<HighScore> playerHighScoresGet() const;
  void playerHighScoresSet(const std::vector<HighScore>& players);
  std::vector<HighScore> highScoresGet() const;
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
  // The counts the awards read are 0 to the 32-bit top, the run of
  // hint-free levels from -1 (a hint used in the level being played); the
  // play time as playTimeGet holds it.
  void storedNumbersBound() override;
  bool ownBoundsHas(const krStr& key) const override;
  // An absent key counts as 0; a count at the 32-bit top stays there.
  void s32Increment(const krStr& key) { countAdd(key, 1); }
  // The player's play time in ms ("time"), a count of 0 to the 32-bit top.
  // A stored value that is no such count (below 0, not a number, past 32
  // bits) is told once and the top is stored in its place: a time that is
  // not known must not pass for a short one.
  s32 playTimeGet();
  // Adds to it; the count stays at the top once it reaches it.
  void playTimeAdd(u64 ms);

 private:
  krCHogUserSavedData() = default;
};
