#include "krhogcore/src/krCHogCoreMain.h"

#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/particles/krCParticleDataManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krINode.h"
#include "krcore/debug/krDebugReport.h"
#include "krhogcore/components/gui/krCPlayerScreensGui.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// The scenes that remove themselves before the next one may be built.
constexpr const char* kMainMenuNode = "MainMenuGui";
constexpr const char* kLevelNode = "HogLevel";
constexpr const char* kGuiSceneMark = ".txt";
constexpr const char* kMapScene = "map";
constexpr const char* kFirstSceneSetting = "firstScene";
}  // namespace

krCHogCoreMain* krCHogCoreMain::instanceGet() { return dynamic_cast<krCHogCoreMain*>(krCAppCoreMain::instanceGet()); }

// A level asked for is where the player continues from now on. The scene
// being left writes the player's file as it goes: left for a level, that file
// must lead Continue into the level, as the way there (the map's pointer at
// it, emptied by the rule) is used up. A screen or the map leaves the level
// to continue at as it stands, with the finished game's marker.
void krCHogCoreMain::sceneSet(const krStr& name) {
  mPendingScene = mapLevelRuleApply(name);
  const bool level = !mPendingScene.empty() && mPendingScene != kMapScene &&
                     mPendingScene.find(kGuiSceneMark) == krStr::npos;
  if (!level) return;
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, mPendingScene);
}

void krCHogCoreMain::currentLevelSceneSet(const krStr& name) {
  sceneSet(name);
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, mPendingScene);
}

void krCHogCoreMain::currentLevelStore(const krStr& name) {
  const krStr scene = mapLevelRuleApply(name);
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, scene);
}

void krCHogCoreMain::newGameStart() {
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->newGameReset();
  // The first scene opens without the map's rule: a new game never starts
  // by pointing the map anywhere.
  mPendingScene = krCAppSettings::instanceGet()->strGetOrDefault(krStr(kFirstSceneSetting), krStr());
}

// A "map->level" name shows the map pointing at level, unless the map already
// points somewhere; reaching the level the map pointed at clears the pointer.
krStr krCHogCoreMain::mapLevelRuleApply(const krStr& name) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return name;
  if (name.find(krNText::mapLevelPrefix) != krStr::npos) {
    krStr level = name;
    level.tokenGet(krNText::mapLevelPrefix.c_str());
    if (user->strGet(krNText::mapLev).empty()) user->strSet(krNText::mapLev, level);
    return krStr(kMapScene);
  }
  if (user->strGet(krNText::mapLev) == name) user->strSet(krNText::mapLev, krStr());
  return name;
}

void krCHogCoreMain::savedDataCreate() {
  krCHogGlobalSavedData::create();
  krCHogUserSavedData::create();
}

void krCHogCoreMain::messageDispatchersDestroy() {
  krCHogMessageDispatcher::destroy();
  krCAppCoreMain::messageDispatchersDestroy();
}

krIMessageDispatcher* krCHogCoreMain::gameDispatcherGet() { return krCHogMessageDispatcher::instanceGet(); }

krStr krCHogCoreMain::autoTestLevelNameGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  return level ? level->levelNameGet() : krStr();
}

void krCHogCoreMain::autoTestLocksAndKeysForce() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return;
  for (krCEntity* holder : level->entitiesWithComponentTypeGet(typeid(krCLockComponent)))
    if (auto* lock = static_cast<krCLockComponent*>(holder->componentGet(krNIds::krCLockComponent))) lock->allKeysUse();
  for (krCEntity* holder : level->entitiesWithComponentTypeGet(typeid(krCDraggableKeyComponent)))
    if (auto* key = static_cast<krCDraggableKeyComponent*>(holder->componentGet(krNIds::krCDraggableKeyComponent)))
      key->dragCancel();
}

void krCHogCoreMain::shownSceneStore() {
  if (krIHogLevel* level = krIHogLevel::instanceGet()) level->levelStateStore();
}

void krCHogCoreMain::messageDispatchersCreate() { krCHogMessageDispatcher::create(); }

void krCHogCoreMain::frameUpdate(s32) {
  if (mPendingScene.empty()) return;
  if (appDisplayNodeFind(krStr(kMainMenuNode)) || appDisplayNodeFind(krStr(kLevelNode))) return;
  sceneReload();
}

void krCHogCoreMain::factoriesCreate() {
  krCHogComponentFactory::create();
  krCHogEntityFactory::create();
  krCCollectionEffectFactory::create();
  gameComponentCreatorsRegister();
  // Levels ask this object for their scene changes.
  krIHogLevel::SceneCalls calls;
  calls.sceneSet = [](const krStr& scene) {
    if (krCHogCoreMain* app = instanceGet()) app->sceneSet(scene);
  };
  calls.currentLevelStore = [](const krStr& scene) {
    if (krCHogCoreMain* app = instanceGet()) app->currentLevelStore(scene);
  };
  krIHogLevel::sceneCallsSet(calls);
}

void krCHogCoreMain::extraFactoriesDestroy() {
  krIHogLevel::sceneCallsSet(krIHogLevel::SceneCalls());
  krCCollectionEffectFactory::destroy();
}

void krCHogCoreMain::shutdownPrepare() {
  if (krIHogLevel* level = krIHogLevel::instanceGet()) level->appShutdownHandle();
  // A player only tried out on a choose-player screen left open is not the
  // one the next start greets.
  for (krINode* child : mAppDisplay->childrenGet()) {
    auto* top = dynamic_cast<krCEntity*>(child);
    if (!top) continue;
    for (krCEntity* screen : top->entitiesWithComponentTypeGet(typeid(krCChoosePlayerGui)))
      static_cast<krCChoosePlayerGui*>(screen->componentGet(krNIds::krCChoosePlayerGui))->openingProfileRestore();
  }
}

// A scene that cannot be shown (a level name with no folder behind it, a
// stale saved game, a next level the data does not hold, a level too few of
// whose items could be loaded, a name refused as a path, a file that builds
// no screen) would become a level that ends at once and pays its round score,
// or a black screen. The main menu comes instead; a saved game that would
// lead back there gets no Continue, so the menu offers a new game.
void krCHogCoreMain::sceneRefuse() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (user && user->strGet(krNText::CurrLev) == mPendingScene) user->strSet(krNText::CurrLev, krStr());
  mPendingScene = krIHogLevel::kMainMenuScene;
}

void krCHogCoreMain::sceneReload() {
  // What the old scene loaded on demand is not kept for the new one.
  krCBrushManager::instanceGet()->cacheClear();
  krCParticleDataManager::instanceGet()->cacheClear();
  krCAnimationDataManager::instanceGet()->cacheClear();
  krIAudioManager::instanceGet()->effectsClear();

  // Scene names come from the player's file and become paths.
  if (!krIHogLevel::sceneNameSafe(mPendingScene)) {
    krError("krCHogCoreMain::sceneReload", "Scene name %s refused; going to the main menu.\n", mPendingScene.c_str());
    sceneRefuse();
  } else if (mPendingScene.find(kGuiSceneMark) == krStr::npos) {
    if (!krIHogLevel::levelFolderExists(mPendingScene)) {
      krError("krCHogCoreMain::sceneReload", "No level %s exists; going to the main menu.\n", mPendingScene.c_str());
      sceneRefuse();
    } else if (!krIHogLevel::create(mPendingScene.c_str())) {
      // The level has told why it cannot be played.
      sceneRefuse();
    }
  }
  if (mPendingScene.find(kGuiSceneMark) != krStr::npos) {
    krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(mPendingScene, 0), nullptr, true);
    // A screen is a layout whose root is the node a scene change waits for,
    // as the main menu's is: it goes when the next scene is asked for, and
    // leads on. Any other layout (a HUD, a round score, a notice) would stand
    // over black with nothing that leads anywhere, and stay under every later
    // scene. Tried once: the main menu is taken as it builds.
    if ((!gui || gui->nameGet() != kMainMenuNode) && mPendingScene != krIHogLevel::kMainMenuScene) {
      krError("krCHogCoreMain::sceneReload", "Scene %s builds no screen; going to the main menu.\n",
              mPendingScene.c_str());
      delete gui;
      sceneRefuse();
      gui = krIGuiComponent::guiCreateFromFile(krCResourceName(mPendingScene, 0), nullptr, true);
    }
    if (gui) appDisplayChildAdd(gui);
  }
  krCScreenFade::instanceGet()->fadeIn(kSceneFadeInMs);
  mPendingScene.clear();
}
