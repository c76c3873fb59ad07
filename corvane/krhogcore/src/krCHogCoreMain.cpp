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

void krCHogCoreMain::sceneSet(const krStr& name) {
  mPendingScene = name;
  mapLevelRuleApply();
}

void krCHogCoreMain::currentLevelSceneSet(const krStr& name) {
  sceneSet(name);
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->strSet(krNText::CurrLev, mPendingScene);
}

void krCHogCoreMain::newGameStart() {
  if (krCHogUserSavedData* user = krCHogUserSavedData::instanceGet()) user->newGameReset();
  // The first scene opens without the map's rule: a new game never starts
  // by pointing the map anywhere.
  mPendingScene = krCAppSettings::instanceGet()->strGetOrDefault(krStr(kFirstSceneSetting), krStr());
}

// A "map->level" name shows the map pointing at level, unless the map already
// points somewhere; reaching the level the map pointed at clears the pointer.
void krCHogCoreMain::mapLevelRuleApply() {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return;
  if (mPendingScene.find(krNText::mapLevelPrefix) != krStr::npos) {
    krStr level = mPendingScene;
    level.tokenGet(krNText::mapLevelPrefix.c_str());
    mPendingScene = kMapScene;
    if (user->strGet(krNText::mapLev).empty()) user->strSet(krNText::mapLev, level);
  } else if (user->strGet(krNText::mapLev) == mPendingScene) {
    user->strSet(krNText::mapLev, krStr());
  }
}

void krCHogCoreMain::savedDataCreate() {
  krCHogGlobalSavedData::create();
  krCHogUserSavedData::create();
}

void krCHogCoreMain::messageDispatchersDestroy() {
  krCHogMessageDispatcher::destroy();
  krCAppCoreMain::messageDispatchersDestroy();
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
  gameComponentCreatorsRegister();
}

void krCHogCoreMain::sceneReload() {
  // What the old scene loaded on demand is not kept for the new one.
  krCBrushManager::instanceGet()->cacheClear();
  krCParticleDataManager::instanceGet()->cacheClear();
  krCAnimationDataManager::instanceGet()->cacheClear();
  krIAudioManager::instanceGet()->effectsClear();

  if (mPendingScene.find(kGuiSceneMark) != krStr::npos) {
    if (krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(mPendingScene, 0), nullptr, true))
      appDisplayChildAdd(gui);
  } else {
    krIHogLevel::create(mPendingScene.c_str());
  }
  krCScreenFade::instanceGet()->fadeIn(kSceneFadeInMs);
  mPendingScene.clear();
}
