#include "CGameSpecificMain.h"

void CGameSpecificMain::create() {
  auto* app = new CGameSpecificMain();
  krCAppCoreMain::instanceSet(app);
  app->initialise();
}
