#include "CGameSpecificMain.h"

#include "krcore/debug/krDebugReport.h"

void CGameSpecificMain::start(CGameSpecificMain* app) {
  if (krCAppCoreMain::instanceGet()) {
    krReport("CGameSpecificMain::create", "Already created.\n");
    krCAppCoreMain::destroy();
  }
  krCAppCoreMain::instanceSet(app);
  app->initialise();
}

// The scene levels' game components join here with the game's achievements.
void CGameSpecificMain::sceneReload() { krCHogCoreMain::sceneReload(); }
