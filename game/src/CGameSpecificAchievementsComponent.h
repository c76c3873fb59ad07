// The game's achievements for the life of a scene level: it owns the
// achievement store while the level lives, loads the game's definitions
// ("gui/achievements/achievementsMap.txt") and the lost-and-found dictionary,
// and applies the game's rules when an item is collected and when the level
// is completed. Unlocks are shown by the achievement pop-up, built over the
// level on the first unlock.
#pragma once

#include <vector>

#include "krcore/krIMessageListenerComponent.h"
#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

class CGameSpecificAchievementsComponent : public krIMessageListenerComponent {
 public:
  explicit CGameSpecificAchievementsComponent(krCEntity* owner);
  ~CGameSpecificAchievementsComponent() override;
  static krIComponent* create(krCEntity* owner) { return new CGameSpecificAchievementsComponent(owner); }

  // "LevelComplete" and "CollectableEntityCollected" on the game-play
  // dispatcher; never consumed, so the level and others hear them too.
  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  // The store's show callback: queues the name on the pop-up over the level
  // (built when none is open). Without a level component or a pop-up that
  // can take it, the name is reported and dropped.
  static void achievementShow(const krStr& name, const krPoint& position);

  // Where the played levels' medals come from ("gold", "silver", "bronze"),
  // which the map works out from a level's stored state. Until one is set no
  // level counts as gold.
  using MedalSource = krStr (*)(const krStr& level);
  static void medalSourceSet(MedalSource source) { sMedalSource = source; }

  // True when every played level but the map has the gold medal (also when
  // no level has been played).
  static bool allLevelsGoldGet();

  const std::vector<krStr>& progressNamesGet() const { return mProgressNames; }
  static CGameSpecificAchievementsComponent* currentGet() { return sCurrent; }

  static constexpr const char* kDefinitionsFile = "gui/achievements/achievementsMap.txt";
  static constexpr const char* kDictionaryFile = "gui/lostAndFound/lostAndFoundMap.txt";
  static constexpr const char* kEffectLayoutFile = "gui/achievementEffect/achievementEffect.txt";
  static constexpr const char* kEffectNode = "achievementEffectScreenGui";
  // Play time limits, in ms, strictly below which the timed achievements unlock.
  static constexpr float kPuzzleAceMs = 60000.0f;
  static constexpr float kCruiseSprinterMs = 10800000.0f;

 private:
  void definitionsLoad();
  // Unlocks a defined name that is complete and not yet recorded; true when it did.
  bool progressAchievementAward(const krStr& name, const krPoint& position);
  // The first progress name that can be awarded is.
  void progressAchievementsAward(const krPoint& position);
  void hintFreeRuleApply();
  void puzzleRuleApply();
  void gameEndRuleApply();

  std::vector<krStr> mProgressNames;

  static CGameSpecificAchievementsComponent* sCurrent;
  static MedalSource sMedalSource;
};
