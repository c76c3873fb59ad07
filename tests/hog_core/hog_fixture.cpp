/*
 * Starts and ends the engine's services around a test and reads the debug output they leave. The
 * settings and strings helpers write their file first and then recreate the service, which reads
 * it. DestroyQuietly shares the captured output with ReportCount and Reports, so it cuts away what
 * its own calls add.
 */
#include "hog_fixture.h"

#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"

namespace hogtest {

namespace {
// Singletons a test may leave behind, found without a report.
template <typename Service>
void DestroyQuietly(Service* (*find)(), void (*destroy)()) {
  // Asking for a service that doesn't exist can itself add a report, so the output is cut back to
  // its earlier length, with whatever destroy wrote.
  const size_t before = frameworktest::DebugOutput().size();
  if (find()) destroy();
  frameworktest::DebugOutput().resize(before);
}
}  // namespace

void HogCore::TearDown() {
  DestroyQuietly(&krCHogMessageDispatcher::instanceGet, &krCHogMessageDispatcher::destroy);
  // The game's factories sit in the framework's slots, so the framework's classes are used to end
  // them.
  DestroyQuietly(&krCEntityFactory::instanceGet, &krCEntityFactory::destroy);
  DestroyQuietly(&krCComponentFactory::instanceGet, &krCComponentFactory::destroy);
  DestroyQuietly(&krCUserSavedData::instanceGet, &krCUserSavedData::destroy);
  DestroyQuietly(&krCGlobalSavedData::instanceGet, &krCGlobalSavedData::destroy);
  DestroyQuietly(&krCLocalisedStrings::instanceGet, &krCLocalisedStrings::destroy);
  DestroyQuietly(&krCAppSettings::instanceGet, &krCAppSettings::destroy);
  Framework::TearDown();
}

void HogCore::SettingsUse(const std::string& text) {
  enginehost::WriteFile(Rom("appSettings.txt"), text);
  DestroyQuietly(&krCAppSettings::instanceGet, &krCAppSettings::destroy);
  krCAppSettings::create();
}

void HogCore::StringsUse(const std::string& text) {
  enginehost::WriteFile(Rom("strings.txt"), text);
  DestroyQuietly(&krCLocalisedStrings::instanceGet, &krCLocalisedStrings::destroy);
  krCLocalisedStrings::create();
}

int HogCore::ReportCount(const std::string& text) {
  int count = 0;
  // Counts lines, not hits: a line holding the text twice adds one.
  for (const std::string& line : frameworktest::DebugOutput())
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

std::string HogCore::Reports() {
  std::string all;
  for (const std::string& line : frameworktest::DebugOutput()) all += line;
  return all;
}

}  // namespace hogtest
