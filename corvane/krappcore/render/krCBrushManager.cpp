#include "krappcore/render/krCBrushManager.h"

#include "krcore/debug/krDebugReport.h"

namespace {
krCBrushManager* g_brushes = nullptr;
}

void krCBrushManager::create() {
  if (g_brushes) {
    krReport("krCBrushManager::create", "Already created krCBrushManager.\n");
    delete g_brushes;
  }
  g_brushes = new krCBrushManager();
}

krCBrushManager* krCBrushManager::instanceGet() {
  if (!g_brushes) krReport("krCBrushManager::instanceGet", "Not created.\n");
  return g_brushes;
}

void krCBrushManager::destroy() {
  if (!g_brushes) {
    krReport("krCBrushManager::destroy", "Not created.\n");
    return;
  }
  delete g_brushes;
  g_brushes = nullptr;
}
