#include "krhogcore/src/krCHogLevel.h"

#include <typeinfo>

#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/gui/krCEndMenuGui.h"
#include "krhogcore/components/gui/krCRoundCongratulationsGui.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/components/krCInstantInventoryMiniGameLogicComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCTutorialComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/krPickableMarkers.h"
#include "krhogcore/components/minigames/krMinigameTypes.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace {

const char kRoundScoreNode[] = "roundScoreGui";
// The block a level finished and paid keeps its round score's values in
// until that round score has shown.
const char kRoundScoreOwedMark[] = "roundScoreOwed";
const char kCheatWindowNode[] = "inGameCheatWindow";
const char kCheatWindowFile[] = "gui/debugWindow/inGameCheatWindow.txt";

const krCUniqueId* const kHogMessages[] = {&krNIds::LevelComplete, &krNIds::continueGame, &krNIds::replayLevel,
                                           &krNIds::conversationComplete};

void hogSend(const krCUniqueId& type) {
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
}

// A GUI file built over the level, beside it; null results are reported.
krCEntity* guiOverLevelCreate(krINode* levelParent, const krStr& file, const char* method) {
  krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(file, 0), nullptr, true);
  if (!gui) {
    krError(method, "The GUI %s could not be built. It is not shown.\n", file.c_str());
    return nullptr;
  }
  if (levelParent) levelParent->childAdd(gui);
  return gui;
}

}  // namespace

krCHogLevel* krCHogLevel::create() {
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app || !app->appDisplayGet()) {
    krReport("krCHogLevel::create", "No application display to hold the level.\n");
    return nullptr;
  }
  auto* level = new krCHogLevel();
  app->appDisplayChildAdd(level);
  level->componentAdd(krNIds::krCLevelCompleteCheckerComponent);
  return level;
}

bool krCHogLevel::cheatFlagGet() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  return user && user->boolGet(krNText::cheat);
}

void krCHogLevel::messagesRegister() {
  krIHogLevel::messagesRegister();
  krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet();
  if (hog)
    for (const krCUniqueId* type : kHogMessages) hog->listenerRegister(*type, this);
  mCheatKeysRegistered = cheatFlagGet();
  if (!mCheatKeysRegistered) return;
  if (hog) {
    hog->listenerRegister(krNIds::DualTouch, this);
    hog->listenerRegister(krNIds::TripleTouch, this);
  }
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerRegister(krNIds::typedChar, this);
}

// The cheat messages go as they came, even when the flag changed meanwhile.
void krCHogLevel::messagesDeregister() {
  krIHogLevel::messagesDeregister();
  krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet();
  if (hog)
    for (const krCUniqueId* type : kHogMessages) hog->listenerDeregister(*type, this);
  if (!mCheatKeysRegistered) return;
  mCheatKeysRegistered = false;
  if (hog) {
    hog->listenerDeregister(krNIds::DualTouch, this);
    hog->listenerDeregister(krNIds::TripleTouch, this);
  }
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::typedChar, this);
}

bool krCHogLevel::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::LevelComplete) {
    levelCompleteProcess();
  } else if (type == krNIds::continueGame) {
    levelCompleteProcess();
    mContinuePending = true;
    return true;
  } else if (type == krNIds::replayLevel) {
    reset();
    // Played again, the level is the one to continue at until it ends again.
    if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, levelNameGet());
    return true;
  } else if (type == krNIds::FadeOutComplete) {
    // Left past its round score: stored as played (reset) with the scene it
    // leads to, and written so (the base's handling) before the next scene
    // is built.
    if (mContinuePending) {
      reset();
      mContinuePending = false;
      nextLevelStore();
    }
  } else if (type == krNIds::conversationComplete) {
    if (payload && static_cast<const krStr*>(payload)->find("-post") != krStr::npos) nextLevelGo();
  } else if (cheatFlagGet()) {
    if (type == krNIds::typedChar) {
      if (payload) cheatKeyProcess(static_cast<const krTypedCharMessageData*>(payload)->character);
      return true;
    }
    if (type == krNIds::DualTouch) {
      krIInputManager* input = krIInputManager::instanceFind();
      if (input && input->pointerTypeGet() != krIInputManager::kPointerMouse) {
        hogSend(krNIds::LevelComplete);
        return true;
      }
    } else if (type == krNIds::TripleTouch) {
      cheatWindowToggle();
    }
  }
  return krIHogLevel::messageProcess(type, payload);
}

krStr krCHogLevel::rewardLayoutGet() {
  krINode* parent = parentGet();
  if (parent && parent->descendantFind(krStr(kRoundScoreNode))) return krStr();
  krStr layout = settingsGet().strGet(krStr("rewardLayoutFile"));
  if (layout.empty())
    if (krCAppSettings* settings = krCAppSettings::instanceGet()) layout = settings->strGet(krStr("rewardLayoutFile"));
  return layout;
}

void krCHogLevel::levelCompleteProcess() {
  const krStr layout = rewardLayoutGet();
  if (!layout.empty()) {
    // The reward screen has paid the level's round score as it was built.
    if (guiOverLevelCreate(parentGet(), layout, "krCHogLevel::levelCompleteProcess")) earnedSave();
    return;
  }
  // The closing conversation's end ("conversationComplete") goes on.
  if (krCConversationGui::conversationExistsGet(levelNameGet() + "-post")) {
    krCConversationGui::conversationShow(levelNameGet() + "-post", parentGet());
    return;
  }
  nextLevelGo();
}

// What a finished level earned goes to disk in one save with everything it
// depends on: the level stored, the purse, finds and awards its completion
// paid, and the scene to continue at. Until its round score has shown that
// is the level itself, stored finished with what the round score paid: a
// game stopped meanwhile shows that round score again, unpaid, when it is
// continued. From then on it is the scene the level leads to, and the
// level, stored finished, comes back as played (stateLoadFinish). Either
// way nothing is paid twice. A level that names no next level stays the
// one to continue at.
void krCHogLevel::earnedSave() {
  if (!roundScoreOwedGet()) nextLevelStore();
  levelStateWrite();
}

void krCHogLevel::nextLevelStore() {
  const krStr next = nextLevelGet();
  if (!next.empty()) currentLevelStore(next);
}

void krCHogLevel::roundScoreShown() { earnedSave(); }

krCRoundScoreGui* krCHogLevel::roundScoreGet() {
  krINode* parent = parentGet();
  auto* window = parent ? dynamic_cast<krCEntity*>(parent->descendantFind(krStr(kRoundScoreNode))) : nullptr;
  return window ? dynamic_cast<krCRoundScoreGui*>(window->componentGet(krNIds::krCRoundScoreGui)) : nullptr;
}

// Celebrated and paid, its round score not yet seen (one that shows for a
// skipped puzzle never is: it goes on by itself).
bool krCHogLevel::roundScoreOwedGet() {
  const auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(componentGet(krNIds::krCRoundCongratulationsGui));
  const krCRoundScoreGui* window = roundScoreGet();
  return congrats && congrats->stateGet() == krCRoundCongratulationsGui::kFinished && window &&
         !window->shownGet() && !minigameSkippedGet();
}

void krCHogLevel::stateMarksSave(krStr& marks) {
  krIHogLevel::stateMarksSave(marks);
  if (!roundScoreOwedGet()) return;
  krCEntity mark{krStr(kRoundScoreOwedMark)};
  marks += mark.saveHeaderGet();
  roundScoreGet()->stateSave(marks);
  marks += "}";
}

// The round score the level stored as owed, built over the level once it
// runs; it shows what was paid and pays nothing. Without one to build (the
// game's data changed since), the level comes back played, as after it.
void krCHogLevel::updateDo(s32 dtMs) {
  krIHogLevel::updateDo(dtMs);
  if (mRoundScoreOwed.empty()) return;
  const krStr layout = rewardLayoutGet();
  const bool built = !layout.empty() && guiOverLevelCreate(parentGet(), layout, "krCHogLevel::updateDo");
  mRoundScoreOwed.clear();
  if (!built) reset();
}

// An empty next level would leave a blank screen after the fade: the main
// menu takes its place.
void krCHogLevel::nextLevelGo() {
  krStr next = nextLevelGet();
  if (next.empty()) {
    krError("krCHogLevel::nextLevelGo", "%s: The level %s names no next level. Going to the main menu.\n",
            levelFileGet(this).c_str(), levelNameGet().c_str());
    next = kMainMenuScene;
  }
  sceneSet(next);
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
}

void krCHogLevel::resetMessagesSend() {
  hogSend(krNIds::resetLevel);
  hogSend(krNIds::postResetLevel);
}

void krCHogLevel::reset() {
  resetMessagesSend();
  nonPickListCollectableEntitiesActivate();
  minigameEntitiesInitialise();
}

// Hot spots and locks are found without a pick list: a lock must be ready for
// its keys and for the tap that shows what it still needs.
void krCHogLevel::nonPickListCollectableEntitiesActivate() {
  for (krCEntity* entity : entitiesWithComponentTypesGet({&typeid(krCHotComponent), &typeid(krCLockComponent)})) {
    krICollectableComponent* collectable = krICollectableComponent::get(entity);
    if (!collectable) {
      krReport("krCHogLevel::nonPickListCollectableEntitiesActivate", "Expecting %s to have a collectable component.\n",
               entity->nameGet().c_str());
      continue;
    }
    collectable->activate();
  }
}

std::vector<krCEntity*> krCHogLevel::minigameEntitiesGet() {
  return entitiesWithComponentTypesGet(krNMinigameTypes::typesGet());
}

void krCHogLevel::minigameEntitiesInitialise() {
  const krIMinigameComponent::SetUpRun run;
  // The pieces are lines of the coordinates file: their faults are its.
  krCFileReports reports("krCHogLevel::minigameEntitiesInitialise",
                         krCResourceName(folderPathGet() + "coords.txt", 0).pathGet());
  for (krCEntity* entity : minigameEntitiesGet()) {
    if (krIMinigameComponent* piece = krIMinigameComponent::get(entity)) {
      piece->minigameRestart(settingsGet());
      continue;
    }
    krReport("krCHogLevel::minigameEntitiesInitialise",
             "Expected a component derived from krIMinigameComponent in entity %s.\n", entity->nameGet().c_str());
  }
}

// Every puzzle piece solved, then the instant-inventory locks and keys forced.
void krCHogLevel::minigamesSolve() {
  for (krCEntity* entity : minigameEntitiesGet())
    if (krIMinigameComponent* piece = krIMinigameComponent::get(entity)) piece->minigameSolve();
  if (auto* instant = static_cast<krCInstantInventoryMiniGameLogicComponent*>(
          componentGet(krNIds::krCInstantInventoryMiniGameLogicComponent)))
    instant->locksAndKeysForce();
}

void krCHogLevel::levelLoadFinish() {
  nonPickListCollectableEntitiesActivate();
  minigameEntitiesInitialise();
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (user && user->boolGet(krNText::Casual)) componentAdd(krNIds::krCTutorialSequencerComponent);
  componentAdd(krNIds::krCBonusEntityCountComponent);
  instantInventorySetUp();
}

void krCHogLevel::stateLoadFinish() {
  // Stored after its celebration had ended: the level was finished and paid.
  // Stored before its round score showed, it stays finished and the round
  // score comes again (updateDo); after, it comes back as the round score's
  // Continue leaves a level, reset. Neither ends it again nor pays twice.
  auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(componentGet(krNIds::krCRoundCongratulationsGui));
  if (congrats && congrats->stateGet() == krCRoundCongratulationsGui::kFinished) {
    mRoundScoreOwed = roundScoreOwedLoad();
    if (mRoundScoreOwed.empty()) reset();
    else congrats->announcedKeep();
  }
  if (componentGet(krNIds::krCTutorialSequencerComponent)) return;
  for (krCEntity* step : entitiesWithComponentTypeGet(typeid(krCTutorialComponent))) step->visibleSet(false);
}

// The instant-inventory logic on "ins_" levels; every level celebrates its
// completion.
void krCHogLevel::instantInventorySetUp() {
  if (levelNameGet().rfind("ins_", 0) == 0)
    if (krIComponent* instant = componentAdd(krNIds::krCInstantInventoryMiniGameLogicComponent))
      instant->initialiseFromVariableTable(settingsGet());
  componentAdd(krNIds::krCRoundCongratulationsGui);
}

// The round score's values as the level stored them owed, or empty.
krStr krCHogLevel::roundScoreOwedLoad() {
  const krCUserSavedData* user = krCUserSavedData::instanceGet();
  const krStr state = user ? user->strGet(krNText::LevDat + levelNameGet()) : krStr();
  const krStr header = krCEntity(krStr(kRoundScoreOwedMark)).saveHeaderGet();
  const size_t start = state.find(header);
  if (start == krStr::npos) return krStr();
  const size_t values = start + header.size();
  const size_t end = state.find('}', values);
  return end == krStr::npos ? krStr() : krStr(state.substr(values, end - values));
}

// A round score still to be seen stays owed: the level is stored finished
// with it and continues there.
void krCHogLevel::levelExitPrepare() {
  krINode* parent = parentGet();
  if (!parent || !parent->descendantFind(krStr(kRoundScoreNode)) || roundScoreOwedGet()) return;
  resetMessagesSend();
  nonPickListCollectableEntitiesActivate();
  minigameEntitiesInitialise();
  currentLevelStore(nextLevelGet());
}

void krCHogLevel::cheatKeyProcess(s32 character) {
  if (character == 's') {
    // A puzzle is skipped; the level no level follows, the game's end, is
    // left as its end menu leaves it.
    if (krCRoundScoreGui::currentLevelUnderscoreGet()) {
      minigameSkip();
    } else if (nextLevelGet().empty()) {
      mainMenuReturn();
      krCEndMenuGui::noMoreLevelsSave();
    } else {
      hogSend(krNIds::LevelComplete);
    }
  } else if (character == 'S') {
    mContinuePending = true;
    nextLevelGo();
  } else if (character == 'c') {
    cheatWindowToggle();
  }
}

void krCHogLevel::cheatWindowToggle() { cheatWindowToggleIn(parentGet()); }

void krCHogLevel::cheatWindowToggleIn(krINode* parent) {
  if (!parent) return;
  if (krCEntity* window = parent->entityFind(krStr(kCheatWindowNode))) {
    window->destroy();
    return;
  }
  guiOverLevelCreate(parent, krStr(kCheatWindowFile), "krCHogLevel::cheatWindowToggleIn");
}
