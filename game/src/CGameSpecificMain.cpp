#include "CGameSpecificMain.h"

#include "CAchievementEffectScreen.h"
#include "CGameSpecificAchievementsComponent.h"
#include "CGameSpecificCollectionListener.h"
#include "engine/tarnu/tarnu_mount.h"
#include "krachievements/krCAchievementsScreen.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krFrameworkConstants.h"
#include "kringameshop/krCCatalogueParserVarTable.h"
#include "kringameshop/krCInGameShopGui.h"
#include "kringameshop/krCInGameShopItemPopupGui.h"
#include "kringameshop/krCPurchaseManager.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "kvcrt/kv_static_init.h"

// The archive named by [tarnu] autoload is mounted before the game reads any
// data (it runs once however many modules' sources ask for it).
KV_STATIC_INIT(tarnuMountAutoload);

namespace {
constexpr const char* kShopCatalogue = "shop/catalogue.txt";
}  // namespace

void CGameSpecificMain::start(CGameSpecificMain* app) {
  if (krCAppCoreMain::instanceGet()) {
    krReport("CGameSpecificMain::create", "Already created.\n");
    krCAppCoreMain::destroy();
  }
  krCAppCoreMain::instanceSet(app);
  app->initialise();
}

void CGameSpecificMain::gameCreatorsAdd() {
  krCComponentFactory* factory = krCComponentFactory::instanceGet();
  if (!factory) return;
  factory->creatorAdd(krNIds::CGameSpecificCollectionListener, &CGameSpecificCollectionListener::create);
  factory->creatorAdd(krNIds::CGameSpecificAchievementsComponent, &CGameSpecificAchievementsComponent::create);
  // The all-gold achievement judges the levels by the map's medals.
  CGameSpecificAchievementsComponent::medalSourceSet(&krCHogMapLevel::medalGet);
  factory->creatorAdd(krNIds::CAchievementEffectScreen, &CAchievementEffectScreen::create);
  factory->creatorAdd(krNIds::krCInGameShopGui, &krCInGameShopGui::create);
  factory->creatorAdd(krNIds::krCInGameShopItemPopupGui, &krCInGameShopItemPopupGui::create);
  factory->creatorAdd(krNIds::krCAchievementsScreen, &krCAchievementsScreen::create);
  factory->creatorAdd(krNIds::krCBonusCollectionScreen, &krCBonusCollectionScreen::create);
}

void CGameSpecificMain::sceneLevelEquip(krINode* appDisplay) {
  // The level may still wait to be attached: descendantFind sees it.
  krINode* node = appDisplay ? appDisplay->descendantFind(krStr("HogLevel")) : nullptr;
  auto* level = dynamic_cast<krCHogLevel*>(node);
  if (!level) return;
  level->componentAdd(krNIds::CGameSpecificAchievementsComponent);
  level->componentAdd(krNIds::CGameSpecificCollectionListener);
}

// The goods of the shop's catalogue (as the shop's layout names it) are
// counts of the player's file: bounded with the file's other numbers when it
// is read, whatever scene reads them first.
void CGameSpecificMain::savedDataCreate() {
  krCHogCoreMain::savedDataCreate();
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user) return;
  const std::unique_ptr<krCShopCatalogue> catalogue = krCCatalogueParserVarTable().parse(krStr(kShopCatalogue));
  for (const krStr& key : krCPurchaseActionAddToInventory::countKeysGet(*catalogue)) user->countKeyAdd(key);
}

void CGameSpecificMain::sceneReload() {
  krCHogCoreMain::sceneReload();
  sceneLevelEquip(appDisplayGet());
}
