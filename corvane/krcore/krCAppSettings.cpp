/*
 * Keeps the one settings table behind a file-local pointer, from create, which also loads it, to
 * destroy.
 */
#include "krcore/krCAppSettings.h"

#include "krcore/debug/krDebugReport.h"

namespace {
krCAppSettings* g_settings = nullptr;
}

void krCAppSettings::create() {
  if (g_settings) {
    krReport("krCAppSettings::create", "Already created krCAppSettings.\n");
    delete g_settings;
  }
  g_settings = new krCAppSettings();
  // The pointer is already set here, so instanceGet finds the table even while it is loading.
  g_settings->fileLoad(krCResourceName("appSettings.txt", 0));
}

krCAppSettings* krCAppSettings::instanceGet() {
  if (!g_settings) krReport("krCAppSettings::instanceGet", "Not created.\n");
  return g_settings;
}

void krCAppSettings::destroy() {
  if (!g_settings) {
    krReport("krCAppSettings::destroy", "Not created.\n");
    return;
  }
  delete g_settings;
  g_settings = nullptr;
}
