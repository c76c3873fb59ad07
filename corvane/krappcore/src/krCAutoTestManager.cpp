#include "krappcore/src/krCAutoTestManager.h"

#include "krcore/debug/krDebugReport.h"

namespace {
krCAutoTestManager* g_autoTests = nullptr;
}

void krCAutoTestManager::create(krINode* appDisplay) {
  if (g_autoTests) {
    krReport("krCAutoTestManager::create", "Already created krCAutoTestManager.\n");
    delete g_autoTests;
  }
  g_autoTests = new krCAutoTestManager(appDisplay);
}

krCAutoTestManager* krCAutoTestManager::instanceGet() {
  if (!g_autoTests) krReport("krCAutoTestManager::instanceGet", "Not created.\n");
  return g_autoTests;
}

void krCAutoTestManager::destroy() {
  if (!g_autoTests) {
    krReport("krCAutoTestManager::destroy", "Not created.\n");
    return;
  }
  delete g_autoTests;
  g_autoTests = nullptr;
}
