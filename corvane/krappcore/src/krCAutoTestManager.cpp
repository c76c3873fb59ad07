/*
 * Starts at most one test robot per manager and clears up after it at the end of the run. The
 * decision lies in testStartCheck, which create calls once and messageProcess calls after each
 * profile creation. Its outcome is held in mTestComponent, which blocks a second start, and in
 * mProfileToRemove, which tells destroy what it may delete. The component creators must be
 * registered before the first check, and destroy can remove the profile only while the profile
 * manager and the saved data exist.
 */
#include "krappcore/src/krCAutoTestManager.h"

#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/src/krCAutoTestComponents.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

namespace {

krCAutoTestManager* g_autoTests = nullptr;

constexpr char kTestSetting[] = "autoTest";
constexpr char kNoTest[] = "none";
constexpr char kLevelLoadTest[] = "levelLoad";
// The profile names that start a robot when the setting is "none". Settings,
// so that a release can change them or turn them off (empty).
constexpr char kLoadTriggerSetting[] = "autoTestLoadProfileName";
constexpr char kPlayTriggerSetting[] = "autoTestPlayProfileName";

krStr settingGet(const char* key, const krStr& fallback) {
  const krCAppSettings* settings = krCAppSettings::instanceGet();
  return settings ? settings->strGetOrDefault(krStr(key), fallback) : fallback;
}

s32 profileCount() {
  const krCGlobalSavedData* global = krCGlobalSavedData::instanceGet();
  return global ? global->numProfilesGet() : 0;
}

// New profiles are appended, so this is the newest one's name. A count above zero also proves that
// the saved data exists.
krStr lastProfileName() {
  const s32 count = profileCount();
  return count > 0 ? krCGlobalSavedData::instanceGet()->profileNameGet(count - 1) : krStr();
}

}  // namespace

void krCAutoTestManager::create(krINode* appDisplay) {
  if (g_autoTests) {
    krReport("krCAutoTestManager::create", "Already created krCAutoTestManager.\n");
    destroy();
  }
  // Set before the check, which may create a profile: code reached from there can already ask
  // testRunningGet.
  g_autoTests = new krCAutoTestManager(appDisplay);
  g_autoTests->testStartCheck();
  if (appDisplay) appDisplay->childAdd(g_autoTests->mEntity);
}

krCAutoTestManager* krCAutoTestManager::instanceGet() {
  if (!g_autoTests) krReport("krCAutoTestManager::instanceGet", "Not created.\n");
  return g_autoTests;
}

bool krCAutoTestManager::testRunningGet() { return g_autoTests && g_autoTests->testComponentExists(); }

krCAutoTestManager::krCAutoTestManager(krINode* appDisplay) : mAppDisplay(appDisplay) {
  if (krCComponentFactory* factory = krCComponentFactory::instanceGet()) {
    factory->creatorRegister(krNIds::krCAutoTestLevelLoadComponent, &krCAutoTestLevelLoadComponent::create);
    factory->creatorRegister(krNIds::krCAutoTestLevelPlayComponent, &krCAutoTestLevelPlayComponent::create);
  }
  messagesRegister();
  mEntity = new krCEntity(krStr("autoTestManager"));
}

// Otherwise the dispatcher would keep a pointer to a deleted listener.
krCAutoTestManager::~krCAutoTestManager() { messagesDeregister(); }

void krCAutoTestManager::messagesRegister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerRegister(krNIds::ProfileCreationComplete, this);
}

void krCAutoTestManager::messagesDeregister() {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->listenerDeregister(krNIds::ProfileCreationComplete, this);
}

bool krCAutoTestManager::messageProcess(const krCUniqueId& type, void*) {
  if (type == krNIds::ProfileCreationComplete) testStartCheck();
  return false;
}

void krCAutoTestManager::testStartCheck() {
  // A started robot stays until destroy. This also ends the nested call that profileCreate causes
  // below.
  if (mTestComponent || !mEntity) return;
  const krStr name = lastProfileName();
  const krStr setting = settingGet(kTestSetting, krStr(kNoTest));
  if (setting != kNoTest) {
    // Any value other than "none" and "levelLoad" starts the play robot, a misspelt one included.
    mTestComponent = mEntity->componentAdd(setting == kLevelLoadTest ? krNIds::krCAutoTestLevelLoadComponent
                                                                     : krNIds::krCAutoTestLevelPlayComponent);
    // Remembered first: creating the profile comes straight back here.
    mProfileToRemove = krNText::autoTestProfile;
    if (krCProfileManager* profiles = krCProfileManager::instanceGet()) profiles->profileCreate(krNText::autoTestProfile);
    return;
  }
  if (name.empty()) return;
  const krStr loadTrigger = settingGet(kLoadTriggerSetting, krNText::autoTestLevelLoadProfile);
  const krStr playTrigger = settingGet(kPlayTriggerSetting, krNText::autoTestLevelPlayProfile);
  // A trigger name further up the list starts nothing. The load trigger wins when both settings
  // hold the same name.
  if (!loadTrigger.empty() && name == loadTrigger)
    mTestComponent = mEntity->componentAdd(krNIds::krCAutoTestLevelLoadComponent);
  else if (!playTrigger.empty() && name == playTrigger)
    mTestComponent = mEntity->componentAdd(krNIds::krCAutoTestLevelPlayComponent);
  if (mTestComponent) mProfileToRemove = name;
}

// Only a run that started a robot removes a profile, and only the one that
// run made or that started it, so a player's own profile of the same name
// from an earlier run without a test stays.
void krCAutoTestManager::destroy() {
  krCAutoTestManager* manager = g_autoTests;
  if (!manager) {
    krReport("krCAutoTestManager::destroy", "Not created.\n");
    return;
  }
  // Cleared before the profile goes, so a listener told of the changed slots gets false from
  // testRunningGet.
  g_autoTests = nullptr;
  // The name is compared again because the list may have changed: with another player added since,
  // the last name differs and nothing is deleted.
  if (manager->mTestComponent && !manager->mProfileToRemove.empty() && lastProfileName() == manager->mProfileToRemove)
    if (krCProfileManager* profiles = krCProfileManager::instanceGet()) profiles->profileDelete(profileCount() - 1);
  // The entity belongs to the scene graph once added; alone it is ours.
  if (manager->mEntity && !manager->mEntity->parentGet()) delete manager->mEntity;
  else if (manager->mEntity) manager->mEntity->destroy();
  // Comes last because the entity is reached through the manager.
  delete manager;
}
