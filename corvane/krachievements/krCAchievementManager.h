// The store of achievements: the definitions the game loads, a dictionary of
// texts for the achievement screens, and the unlocks and per-item collection
// counts kept in the player's saved data under a category key.
//
// A category value is a run of whole entries, each followed by ';': a
// recorded unlock is its name ("hawkEye;"), a counted entry (a name without
// a definition) is the name and its count ("owl2;"). Names are compared as
// whole entries, so "cat" is never found inside "bobcat3;".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "krcore/krCVariableTable.h"
#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

struct krAchievementRecord {
  krStr name;     // unique within the manager
  krStr saveKey;  // user integer measuring progress; empty: always complete
  s32 saveCount = 0;
};

class krCAchievementManager {
 public:
  // Puts an unlocked achievement (or a counted item) on screen.
  using ShowCallback = std::function<void(const krStr& name, const krPoint& position)>;

  // A second create reports and replaces the first manager.
  static void create();
  static void destroy();
  static krCAchievementManager* instanceGet() { return sInstance; }

  void showCallbackSet(ShowCallback callback) { mShowCallback = std::move(callback); }

  // Merges a variable-table file into the dictionary; a missing file adds nothing.
  void dictionaryLoad(const krStr& path);
  krStr dictionaryTextGet(const krStr& name) const { return mDictionary.strGet(name); }

  void achievementAdd(std::unique_ptr<krAchievementRecord> record);
  const krAchievementRecord* recordFind(const krStr& name) const;

  // Asks about the text after the last '/'. No definition: false; an empty
  // save key: true; else the user integer must equal the save count.
  bool isComplete(const krStr& nameOrPath) const;
  // The name is recorded in the category, as an unlock or a counted entry.
  bool isUnlocked(const krStr& name, const krStr& category) const;
  // The counted entry of the name ("owl3", without its ';'), or empty text.
  krStr progressEntryGet(const krStr& category, const krStr& name) const;
  s32 progressCountGet(const krStr& category, const krStr& name) const;

  // A defined name is recorded and shown once, when complete; any other name
  // is counted (its entry moves to the end) and shown every time.
  void achievementUnlock(const krStr& category, const krStr& name, const krPoint& position);

 private:
  krCAchievementManager() = default;
  bool recordComplete(const krAchievementRecord& record) const;
  void show(const krStr& name, const krPoint& position);

  static krCAchievementManager* sInstance;

  ShowCallback mShowCallback;
  krCVariableTable mDictionary;
  std::vector<std::unique_ptr<krAchievementRecord>> mAchievements;
};
