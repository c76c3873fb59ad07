#include "krhogcore/src/krIHogLevel.h"

#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krappcore/src/krCProfileManager.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/krNDataNumbers.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krCRoundCongratulationsGui.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/minigames/krIMinigameComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krCHogLevelLoaderComponent.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krCLevelReach.h"

namespace {
krIHogLevel::SceneCalls g_sceneCalls;
const char kLevelNodeName[] = "HogLevel";
const char kDefaultHud[] = "gui/hogGui/hogGui.txt";

// A level stored while its opening conversation is still read keeps an empty
// block of this name below its own: the next visit opens with the whole
// conversation again. No node of the level has the name, so building the
// level from its state leaves the block alone.
const char kOpeningUnreadMark[] = "openingConversationUnread";

// Where a level's files lie in the game folder.
krStr levelFolderGet(const krStr& name) { return krStr("scenes/") + name + "/"; }
constexpr char kNextLevelSetting[] = "ACT1NextLev";
}  // namespace

const char* const krIHogLevel::kMainMenuScene = "gui/mainMenu/mainMenu.txt";

void krIHogLevel::sceneCallsSet(const SceneCalls& calls) { g_sceneCalls = calls; }

void krIHogLevel::sceneSet(const krStr& scene) {
  if (g_sceneCalls.sceneSet) g_sceneCalls.sceneSet(scene);
  else krReport("krIHogLevel::sceneSet", "No application to change the scene to %s.\n", scene.c_str());
}

void krIHogLevel::currentLevelStore(const krStr& scene) {
  if (g_sceneCalls.currentLevelStore) g_sceneCalls.currentLevelStore(scene);
  else krReport("krIHogLevel::currentLevelStore", "No application to store the level %s.\n", scene.c_str());
}

bool krIHogLevel::levelNameSafe(const krStr& name) {
  if (name.empty() || name.find("..") != krStr::npos) return false;
  for (const char byte : name)
    if (byte == '/' || byte == '\\' || byte == ':' || static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
      return false;
  return true;
}

bool krIHogLevel::sceneNameSafe(const krStr& scene) {
  if (scene.find(".txt") == krStr::npos) return levelNameSafe(scene);
  return scene.find("..") == krStr::npos && scene.find(':') == krStr::npos;
}

bool krIHogLevel::levelFolderExists(const krStr& name) {
  return krIFile::exists(krCResourceName(levelFolderGet(name) + "coords.txt", 0));
}

bool krIHogLevel::levelEndsTheGame(const krStr& name) {
  if (!levelNameSafe(name) || !levelFolderExists(name)) return false;
  krCVariableTable settings;
  settings.fileLoad(krCResourceName(levelFolderGet(name) + name + ".txt", 0));
  return settings.strGet(krStr(kNextLevelSetting)).empty();
}

krIHogLevel::krIHogLevel() : krIMessageListenerEntity(krStr(kLevelNodeName)) {}

krIHogLevel* krIHogLevel::instanceGet() {
  krCAppCoreMain* app = krCAppCoreMain::instanceGet();
  if (!app || !app->appDisplayGet()) return nullptr;
  return dynamic_cast<krIHogLevel*>(app->appDisplayNodeFind(krStr(kLevelNodeName)));
}

krIHogLevel* krIHogLevel::create(const char* name) {
  const krStr levelName(name);
  if (instanceGet()) krReport("krIHogLevel::create", "Already created.\n");
  // The name comes from the player's file and becomes a folder path.
  if (!levelNameSafe(levelName)) {
    krError("krIHogLevel::create", "Refusing the level name %s. Going to the main menu.\n", levelName.c_str());
    sceneSet(krStr(kMainMenuScene));
    return nullptr;
  }
  krIHogLevel* level = build(levelName);
  if (level && level->mStateRefused) {
    // The stored state is gone from the player's data: the level comes again
    // as it was first built.
    deleteNode(level);
    level = build(levelName);
  }
  if (!level) return nullptr;
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) {
    const krStr music = level->mSettings.strGet(krStr("music"));
    if (!music.empty()) audio->musicPlay(krCResourceName(music, 0));
    const krStr ambient = level->mSettings.strGet(krStr("ambient"));
    if (!ambient.empty()) audio->effectPlay(krCResourceName(ambient, 0), true);
  }
  return level;
}

krIHogLevel* krIHogLevel::build(const krStr& name) {
  krIHogLevel* level = name == "map" ? static_cast<krIHogLevel*>(krCHogMapLevel::create()) : krCHogLevel::create();
  if (!level) return nullptr;
  level->messagesRegister();
  if (!level->load(name)) {
    deleteNode(level);
    return nullptr;
  }
  return level;
}

bool krIHogLevel::load(const krStr& name) {
  mLevelName = name;
  mFolderPath = levelFolderGet(name);
  settingsLoad();
  if (auto* loader = static_cast<krCHogLevelLoaderComponent*>(componentAdd(krNIds::krCHogLevelLoaderComponent))) {
    loader->load(name, mFolderPath);
    componentRemove(krNIds::krCHogLevelLoaderComponent);
  }
  subScenesStore();
  levelLoadFinish();
  hudCreate();
  // A level that cannot be played to its end would end at once and pay its
  // round score with nothing found, or never end. It is not played, and
  // nothing of it is stored.
  const krStr fault = builtFault();
  if (!fault.empty()) {
    krError("krIHogLevel::load", "%s: %s; the level cannot be played, going to the main menu.\n",
            mFolderPath.c_str(), fault.c_str());
    return false;
  }
  // Each puzzle piece's stored state is loaded as one set-up run of the
  // level's pieces. The opening conversation plays on a first visit, and
  // again after a visit left while it was read.
  bool stored = false;
  {
    const krIMinigameComponent::SetUpRun run;
    stored = levelStateLoad();
  }
  if (mStateRefused) return true;
  if ((!stored || mOpeningConversationUnread) && krCConversationGui::conversationExistsGet(name + "-pre"))
    krCConversationGui::conversationShow(name + "-pre", parentGet());
  guiInit();
  miniGameHelpSet();
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, name);
  if (krINode* parent = parentGet()) parent->update(1);
  if (krCHogMessageDispatcher* dispatcher = krCHogMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::levelLoadComp, krIMessageDispatcher::emptyPayloadGet());
  return true;
}

void krIHogLevel::settingsLoad() {
  const krCResourceName file(mFolderPath + mLevelName + ".txt", 0);
  mSettings.fileLoad(file);
  settingsBound(file.pathGet());
}

// The numbers the puzzles compute with, held to the canvas and to what a
// puzzle can play. Below these bounds the puzzles keep their own least values
// (two rotate steps, a slide speed and jigsaw ranges of 1) and the jigsaw its
// turn of at most a whole one, each told by the puzzle.
void krIHogLevel::settingsBound(const krStr& file) {
  using krNDataNumbers::kNoLow;
  const krIDisplay* display = krIDisplay::instanceGet();
  const s32 w = display ? display->appCanvasWidthGet() : krNDataNumbers::kPixelLimit;
  const s32 h = display ? display->appCanvasHeightGet() : krNDataNumbers::kPixelLimit;
  const struct {
    const char* key;
    s32 low, high;
  } bounds[] = {
      // Turns of at least a degree, as the jigsaw's: the scramble and the
      // taps that undo it stay short.
      {"steps", kNoLow, 360},
      // A tile that crosses the whole canvas in one update arrives at once.
      {"speed", kNoLow, w > h ? w : h},
      // The jigsaw's stack lies on the canvas and is at most as large as it,
      // its size when the level gives none.
      {"stackOriginX", -w / 2, w / 2},
      {"stackOriginY", -h / 2, h / 2},
      {"xRange", kNoLow, w / 2},
      {"yRange", kNoLow, h / 2},
  };
  for (const auto& bound : bounds) {
    const krStr key(bound.key);
    if (!mSettings.exists(key)) continue;
    const krStr text = mSettings.strGet(key);
    const s32 value = krNDataNumbers::boundedGet("krIHogLevel::settingsLoad", text, bound.low, bound.high, file, key);
    if (value != krNDataNumbers::wideGet(text)) mSettings.s32Set(key, value);
  }
}

void krIHogLevel::subScenesStore() {
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCSubSceneComponent))) {
    auto* subScene = static_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent));
    if (!subScene) {
      krReport("krIHogLevel::subScenesStore", "Expected a SubSceneComponent.\n");
      continue;
    }
    if (subScene->indexGet() < 0)
      krReport("krIHogLevel::subScenesStore", "Code elsewhere assumes subscenes will be in order in this vector.\n");
    mSubScenes.push_back(subScene);
  }
}

// Not modal: a modal HUD would take every tap away from the scene.
void krIHogLevel::hudCreate() {
  const krStr file = mSettings.strGetOrDefault(krStr("GUI"), krStr(kDefaultHud));
  krCEntity* hud = krIGuiComponent::guiCreateFromFile(krCResourceName(file, 0), nullptr, false);
  if (!hud) {
    krError("krIHogLevel::hudCreate", "%s: The HUD %s could not be built. The level shows without it.\n",
            levelFileGet(this).c_str(), file.c_str());
    return;
  }
  childAdd(hud);
  mHud = hud;
}

void krIHogLevel::guiInit() { krCPickListGui::levelItemCountApply(*this, mSettings); }

void krIHogLevel::miniGameHelpSet() {
  const krStr key = mSettings.strGet(krStr("helpText"));
  if (key.empty()) return;
  krCEntity* help = entityFind(krStr("GUIMinigameHelpText"));
  if (!help) return;
  auto* text = static_cast<krCTextSpriteComponent*>(help->componentGet(krNIds::krCTextSpriteComponent));
  if (!text) {
    krReport("krIHogLevel::miniGameHelpSet", "Expected GUIMinigameHelpText entity to have a text sprite component.\n");
    return;
  }
  text->textSet(krCLocalisedStrings::localisedStringGet(key));
}

// A stored state is loaded only when it is this level's whole state, and
// kept only when the level it gives can be played to its end: anything else
// would show a level that is black, lists an item that cannot be found or
// cannot end, and would be stored so again. It is dropped with one line and
// the level is new.
bool krIHogLevel::levelStateLoad() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  const krStr key = krNText::LevDat + mLevelName;
  krStr state = user ? user->strGet(key) : krStr();
  krStr why;
  if (!state.empty() && !treeStateFits(state, why)) {
    if (why == "does not parse")
      krError("krIHogLevel::levelStateLoad", "saved game: %s does not parse; the level is built afresh.\n",
              krCVariableTable::nameFold(key).c_str());
    else
      krError("krIHogLevel::levelStateLoad",
              "saved game: %s is not this level's state (%s); the level is built afresh.\n",
              krCVariableTable::nameFold(key).c_str(), why.c_str());
    user->entryErase(key);
    state.clear();
  }
  if (state.empty()) {
    stateLoadFinish();
    return false;
  }
  mOpeningConversationUnread = state.find(krCEntity(krStr(kOpeningUnreadMark)).saveHeaderGet()) != krStr::npos;
  mStateLoading = true;
  treeLoad(state);
  mStateLoading = false;
  krIMinigameComponent::storedStatesSettle(*this);
  stateLoadFinish();
  why = storedStateFault();
  if (why.empty()) return true;
  krError("krIHogLevel::levelStateLoad",
          "saved game: %s leaves the level unplayable (%s); the level is built afresh.\n",
          krCVariableTable::nameFold(key).c_str(), why.c_str());
  user->entryErase(key);
  mStateRefused = true;
  return false;
}

krStr krIHogLevel::storedKeyGet(const krCEntity* entity, const char* what) {
  const krIHogLevel* level = nullptr;
  for (const krINode* at = entity; at && !level; at = at->parentGet()) level = dynamic_cast<const krIHogLevel*>(at);
  krStr key = krCVariableTable::nameFold(krNText::LevDat + (level ? level->levelNameGet() : krStr()));
  if (entity && entity != level) key += krStr(" ") + entity->nameGet();
  if (what) key += krStr(" ") + what;
  return key;
}

s32 krIHogLevel::storedNumberLoad(krStr& text, const krCEntity* entity, const char* what, s32 low, s32 high,
                                  bool* told) {
  if (told) {
    const size_t comma = text.find(',');
    const s64 wide = krNDataNumbers::wideGet(krStr(text.c_str(), comma == krStr::npos ? text.size() : comma));
    *told = wide < low || wide > high;
  }
  return krINode::s32LoadWithin(text, low, high, krStr("saved game"), storedKeyGet(entity, what));
}

krStr krIHogLevel::levelFileGet(const krCEntity* entity, const char* file) {
  const krIHogLevel* level = nullptr;
  for (const krINode* at = entity; at && !level; at = at->parentGet()) level = dynamic_cast<const krIHogLevel*>(at);
  if (!level) level = instanceGet();
  if (!level) return krStr(file ? file : "the level's settings");
  return level->mFolderPath + (file ? krStr(file) : level->mLevelName + ".txt");
}

// Lines left out of its coordinates (not built, no picture to tap, before
// any background) can leave too few items for its list, which would run out
// at once.
krStr krIHogLevel::builtFault() {
  if (!mLeftOut.empty() && !krCPickListGui::levelItemsFillList(*this, mSettings))
    return krStr("too few items are left for its list");
  krCLevelReach reach(*this);
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCPickListGui)))
    if (auto* list = dynamic_cast<krCPickListGui*>(entity->componentGet(krNIds::krCPickListGui))) {
      const krStr fault = list->builtFault(*this, reach);
      if (!fault.empty()) return fault;
    }
  if (const krStr fault = locksToOpenFault(reach); !fault.empty()) return fault;
  if (const krStr fault = reach.piecesFault(); !fault.empty()) return fault;
  return krIMinigameComponent::puzzlesFinishFault(*this);
}

// An instant-inventory level ends once every lock is open.
krStr krIHogLevel::locksToOpenFault(krCLevelReach& reach) {
  if (!componentGet(krNIds::krCInstantInventoryMiniGameLogicComponent)) return krStr();
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCLockComponent))) {
    const krICollectableComponent* lock = krICollectableComponent::get(entity);
    if (!lock || lock->isCollectionTriggered()) continue;
    const krStr fault = reach.lockFault(*entity, krCLevelReach::Pictures::kCounted);
    if (!fault.empty()) return entity->nameGet() + " cannot be reached: " + fault;
  }
  return krStr();
}

krStr krIHogLevel::storedStateFault() {
  if (!visibleGet()) return krStr("the level is hidden");
  if (!mSubScenes.empty() && !mSubScenes.front()->entityGet()->visibleGet())
    return krStr("its picture ") + mSubScenes.front()->entityGet()->nameGet() + " is hidden";
  if (mHud && !mHud->visibleGet()) return krStr("its HUD ") + mHud->nameGet() + " is hidden";
  krCLevelReach reach(*this);
  // A level stored celebrating its end (or after it) was played to it.
  const auto* congrats =
      static_cast<krCRoundCongratulationsGui*>(componentGet(krNIds::krCRoundCongratulationsGui));
  const bool endStored = congrats && congrats->storedStateGet() != krCRoundCongratulationsGui::kIdle;
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCPickListGui)))
    if (auto* list = dynamic_cast<krCPickListGui*>(entity->componentGet(krNIds::krCPickListGui))) {
      const krStr fault = list->storedStateFault(*this, reach, endStored);
      if (!fault.empty()) return fault;
    }
  // An item made ready for collection waits for its tap in sight.
  for (krCEntity* entity :
       entitiesWithComponentTypesGet({&typeid(krCTappableCollectableComponent), &typeid(krCLockComponent)})) {
    const krICollectableComponent* collectable = krICollectableComponent::get(entity);
    if (!collectable || collectable->stateGet() != krICollectableComponent::kActivated) continue;
    const krStr fault =
        reach.sightFault(*entity, krCLevelReach::Ways::kAsShown, krCLevelReach::Pictures::kNotCounted);
    if (!fault.empty()) return entity->nameGet() + " cannot be reached: " + fault;
  }
  // A lock still to open needs each key it has not taken in sight.
  for (krCEntity* entity : entitiesWithComponentTypeGet(typeid(krCLockComponent))) {
    const krICollectableComponent* lock = krICollectableComponent::get(entity);
    if (!lock || lock->isCollectionTriggered()) continue;
    const krStr fault = reach.lockFault(*entity, krCLevelReach::Pictures::kNotCounted);
    if (!fault.empty()) return entity->nameGet() + " cannot be reached: " + fault;
  }
  if (const krStr fault = locksToOpenFault(reach); !fault.empty()) return fault;
  if (const krStr fault = reach.piecesFault(); !fault.empty()) return fault;
  if (const krStr fault = krIMinigameComponent::puzzlesFinishFault(*this); !fault.empty()) return fault;
  const auto* checker =
      static_cast<krCLevelCompleteCheckerComponent*>(componentGet(krNIds::krCLevelCompleteCheckerComponent));
  if (!checker || !congrats) return krStr();
  // The celebration goes on to pay the round score.
  const bool celebrating = congrats->storedStateGet() == krCRoundCongratulationsGui::kSparkles ||
                           congrats->storedStateGet() == krCRoundCongratulationsGui::kWellDone;
  if (celebrating && !checker->allMetGet())
    return krStr("it was stored celebrating an end it had not reached (") + checker->unmetGet() + " is not met)";
  if (!endStored && checker->allMetGet()) return krStr("all it waits for is done, though it was not stored finished");
  return krStr();
}

// Only the play time since the last store is added: a level stored twice
// (shut-down after a completed fade-out) counts its time once.
void krIHogLevel::levelStateStore() {
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  if (!user) return;
  krStr state;
  treeSave(state);
  krStr marks;
  stateMarksSave(marks);
  state.insert(state.size() - 1, marks);
  user->strSet(krNText::LevDat + mLevelName, state);
  if (auto* hogUser = dynamic_cast<krCHogUserSavedData*>(user)) hogUser->playTimeAdd(mPlayTime - mPlayTimeStored);
  mPlayTimeStored = mPlayTime;
}

void krIHogLevel::stateMarksSave(krStr& marks) {
  if (krCConversationGui::conversationShownGet(mLevelName + "-pre", parentGet()))
    krCEntity(krStr(kOpeningUnreadMark)).treeSave(marks);
}

// A level left is on disk with everything it paid, the moment it goes: a
// game stopped at the menu or in the next scene has it as it was left.
void krIHogLevel::levelStateWrite() {
  levelStateStore();
  if (krCProfileManager* profiles = krCProfileManager::instanceFind()) profiles->dataSave();
}

krCSubSceneComponent* krIHogLevel::currentSubSceneGet() {
  for (auto at = mSubScenes.rbegin(); at != mSubScenes.rend(); ++at)
    if ((*at)->entityGet()->isVisible()) return *at;
  krReport("krIHogLevel::currentSubSceneGet", "Expected to find an active subscene.\n");
  return nullptr;
}

void krIHogLevel::mainMenuReturn() {
  if (krCScreenFade* fade = krCScreenFade::instanceGet()) fade->fadeOut(kFadeMs);
  sceneSet(krStr(kMainMenuScene));
}

void krIHogLevel::minigameSkip() {
  mMinigameSkipped = true;
  minigamesSolve();
}

krStr krIHogLevel::nextLevelGet() const { return mSettings.strGet(krStr(kNextLevelSetting)); }

void krIHogLevel::appShutdownHandle() {
  levelExitPrepare();
  levelStateStore();
}

void krIHogLevel::updateDo(s32 dtMs) {
  krCEntity::updateDo(dtMs);
  if (dtMs > 0) mPlayTime += static_cast<u64>(dtMs);
}

void krIHogLevel::messagesRegister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerRegister(krNIds::FadeOutComplete, this);
}

void krIHogLevel::messagesDeregister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerDeregister(krNIds::FadeOutComplete, this);
}

// Any completed fade-out ends the level; others hear it too.
bool krIHogLevel::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::FadeOutComplete) {
    levelStateWrite();
    destroy();
  }
  return false;
}
