/*
 * Turns level messages into unlocks and unlocks into pictures. The constructor sets up the store
 * and reads the definitions, setting apart the names that depend on a saved count. messageProcess
 * then either looks through those names, after a collection, or runs the three level rules, after
 * a completed level. Both ways lead to the store's achievementUnlock; the store's show callback is
 * achievementShow, which finds or builds the pop-up below the level held by sCurrent. Saved counts
 * must be raised before the names are looked through.
 */
#include "CGameSpecificAchievementsComponent.h"

#include <memory>

#include "CAchievementEffectScreen.h"
#include "CGameSpecificMain.h"
#include "krachievements/krCAchievementManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krIHogLevel.h"

CGameSpecificAchievementsComponent* CGameSpecificAchievementsComponent::sCurrent = nullptr;
CGameSpecificAchievementsComponent::MedalSource CGameSpecificAchievementsComponent::sMedalSource = nullptr;

namespace {

constexpr u32 kDataFile = 0;
const krPoint kNoPosition{0, 0};

// Registering and deregistering walk the same list, so a type added here is covered by both.
const krCUniqueId* const kMessages[] = {&krNIds::LevelComplete, &krNIds::CollectableEntityCollected};

// The game's achievement names, the map's, the last scene's (the one the
// game's last level leads into) and a medal's.
constexpr const char* kHawkEye = "hawkEye";
constexpr const char* kEagleEye = "eagleEye";
constexpr const char* kPuzzleAce = "puzzleAce";
constexpr const char* kCruiseExpert = "cruiseExpert";
constexpr const char* kCruiseSprinter = "cruiseSprinter";
constexpr const char* kCruiseGenius = "cruiseGenius";
constexpr const char* kMapLevel = "map";
constexpr const char* kEndScene = "end";
constexpr const char* kGold = "gold";

// An unlock by one of the level rules: always in the game's category, at no position.
void ruleUnlock(const char* name) {
  if (krCAchievementManager* manager = krCAchievementManager::instanceGet())
    manager->achievementUnlock(krStr(CGameSpecificMain::achievementCategory), krStr(name), kNoPosition);
}

}  // namespace

CGameSpecificAchievementsComponent::CGameSpecificAchievementsComponent(krCEntity* owner)
    : krIMessageListenerComponent(owner) {
  krCAchievementManager::create();
  krCAchievementManager* manager = krCAchievementManager::instanceGet();
  manager->showCallbackSet(&CGameSpecificAchievementsComponent::achievementShow);
  manager->dictionaryLoad(krStr(kDictionaryFile));
  sCurrent = this;
  definitionsLoad();
}

// The store goes with the level that owns it; a level that outlives this
// component (or a pop-up asking later) finds no show target rather than a
// stale one.
CGameSpecificAchievementsComponent::~CGameSpecificAchievementsComponent() {
  // If a newer component has been constructed meanwhile, sCurrent points to that one, and the
  // older must leave the store and the pointer alone.
  if (sCurrent == this) {
    sCurrent = nullptr;
    krCAchievementManager::destroy();
  }
}

void CGameSpecificAchievementsComponent::definitionsLoad() {
  krCAchievementManager* manager = krCAchievementManager::instanceGet();
  krCVariableTable definitions;
  definitions.fileLoad(krCResourceName(krStr(kDefinitionsFile), kDataFile));
  // Numbering starts at 1 and the first number without a name ends the list: with achievement1,
  // achievement2 and achievement4 defined, achievement4 is not read.
  for (s32 i = 1;; ++i) {
    const krStr key = krStr("achievement") + krStr::s32ToStr(i);
    const krStr name = definitions.strGet(key);
    if (name.empty()) break;
    auto record = std::make_unique<krAchievementRecord>();
    record->name = name;
    record->saveKey = definitions.strGet(key + "SaveKey");
    record->saveCount = definitions.s32Get(key + "SaveCount");
    if (!record->saveKey.empty()) mProgressNames.push_back(name);
    manager->achievementAdd(std::move(record));
  }
}

void CGameSpecificAchievementsComponent::messagesRegister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kMessages) hog->listenerRegister(*type, this);
}

void CGameSpecificAchievementsComponent::messagesDeregister() {
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    for (const krCUniqueId* type : kMessages) hog->listenerDeregister(*type, this);
}

bool CGameSpecificAchievementsComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::CollectableEntityCollected) {
    const auto* collected = static_cast<const krCEntity*>(payload);
    progressAchievementsAward(collected ? collected->posGet() : kNoPosition);
  } else if (type == krNIds::LevelComplete) {
    hintFreeRuleApply();
    puzzleRuleApply();
    gameEndRuleApply();
  }
  return false;
}

bool CGameSpecificAchievementsComponent::progressAchievementAward(const krStr& name, const krPoint& position) {
  krCAchievementManager* manager = krCAchievementManager::instanceGet();
  const krStr category(CGameSpecificMain::achievementCategory);
  // An unlocked name gives false like an incomplete one, so the caller moves on to the next name
  // instead of stopping at it.
  if (!manager || manager->isUnlocked(name, category) || !manager->isComplete(name)) return false;
  manager->achievementUnlock(category, name, position);
  return true;
}

void CGameSpecificAchievementsComponent::progressAchievementsAward(const krPoint& position) {
  // At most one name is awarded per call. If two are complete at once, the earlier in the
  // definitions goes first and the other waits for a later collection or solved puzzle.
  for (const krStr& name : mProgressNames)
    if (progressAchievementAward(name, position)) return;
}

// A level finished without a hint adds to the run of hint-free levels
// (puzzles neither add nor break it); a hint used in it ends the run.
void CGameSpecificAchievementsComponent::hintFreeRuleApply() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return;
  // Here -1 marks a used hint. A run of 4 becomes 5 after a hint-free level and stays 4 after a
  // puzzle; a used hint turns -1 into 0, so the next hint-free level makes it 1.
  if (user->s32Get(krNText::succesiveHintFreeLevel) == -1) {
    user->s32Set(krNText::succesiveHintFreeLevel, 0);
    return;
  }
  if (!krCRoundScoreGui::currentLevelUnderscoreGet()) user->s32Increment(krNText::succesiveHintFreeLevel);
  ruleUnlock(kHawkEye);
  ruleUnlock(kEagleEye);
}

void CGameSpecificAchievementsComponent::puzzleRuleApply() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  const krIHogLevel* level = krIHogLevel::instanceGet();
  // currentLevelUnderscoreGet tells a puzzle from an ordinary level. A skipped puzzle earns
  // nothing; with no level instance the puzzle counts as not skipped.
  if (!user || !krCRoundScoreGui::currentLevelUnderscoreGet() || (level && level->minigameSkippedGet())) return;
  if (user->playTimeGet() < kPuzzleAceMs) ruleUnlock(kPuzzleAce);
  // Raised before the names are looked through, so that this puzzle already counts for them.
  user->s32Increment(krNText::miniGameCount);
  progressAchievementsAward(kNoPosition);
}

void CGameSpecificAchievementsComponent::gameEndRuleApply() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  const krIHogLevel* level = krIHogLevel::instanceGet();
  if (!user || !level || level->nextLevelGet() != kEndScene) return;
  ruleUnlock(kCruiseExpert);
  // The limit is three hours, 10800000 ms.
  if (user->playTimeGet() < kCruiseSprinterMs) ruleUnlock(kCruiseSprinter);
  if (allLevelsGoldGet()) ruleUnlock(kCruiseGenius);
}

bool CGameSpecificAchievementsComponent::allLevelsGoldGet() {
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return true;
  for (const krStr& key : user->namesWithPrefixGet(krNText::LevDat)) {
    const krStr level = key.substr(krNText::LevDat.size());
    if (level == kMapLevel) continue;
    if (!sMedalSource || sMedalSource(level) != kGold) return false;
  }
  return true;
}

void CGameSpecificAchievementsComponent::achievementShow(const krStr& name, const krPoint&) {
  krCEntity* level = sCurrent ? sCurrent->entityGet() : nullptr;
  if (!level) {
    krReport("CGameSpecificAchievementsComponent::achievementShow", "No level to show %s over; not shown.\n",
             name.c_str());
    return;
  }
  // A closing pop-up has already given up its name, so the search misses it and a new one is
  // built; one still showing is found and takes the name into its queue.
  krCEntity* screen = level->entityFind(krStr(kEffectNode));
  // Remembers whether this call made the screen, so that a failure below destroys only that one
  // and not a node that was already there.
  const bool built = !screen;
  if (built) screen = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(kEffectLayoutFile), kDataFile), level, true);
  auto* effect = screen ? dynamic_cast<CAchievementEffectScreen*>(screen->componentGet(krNIds::CAchievementEffectScreen))
                        : nullptr;
  if (!effect) {
    // A modal layout that cannot close itself would hold the level's input.
    if (built && screen) screen->destroy();
    krReport("CGameSpecificAchievementsComponent::achievementShow",
             "The achievement pop-up %s has no effect screen; %s not shown.\n", kEffectLayoutFile, name.c_str());
    return;
  }
  effect->achievementQueue(name);
}
