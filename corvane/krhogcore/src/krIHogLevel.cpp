#include "krhogcore/src/krIHogLevel.h"

#include "krcore/debug/krDebugReport.h"

krIHogLevel* krIHogLevel::create(const char* name) {
  krReport("krIHogLevel::create", "Levels cannot be built yet: %s\n", name);
  return nullptr;
}
