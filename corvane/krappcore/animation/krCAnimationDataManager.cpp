#include "krappcore/animation/krCAnimationDataManager.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/xml/krIXmlParser.h"

namespace {
krCAnimationDataManager* g_manager = nullptr;
}

void krCAnimationDataManager::create() {
  if (g_manager) {
    krReport("krCAnimationDataManager::create", "Already created krCAnimationDataManager.\n");
    delete g_manager;
  }
  g_manager = new krCAnimationDataManager();
}

krCAnimationDataManager* krCAnimationDataManager::instanceGet() {
  if (!g_manager) krReport("krCAnimationDataManager::instanceGet", "Not created.\n");
  return g_manager;
}

void krCAnimationDataManager::destroy() {
  if (!g_manager) {
    krReport("krCAnimationDataManager::destroy", "Not created.\n");
    return;
  }
  delete g_manager;
  g_manager = nullptr;
}

krCAnimationData* krCAnimationDataManager::persistentAnimationDataGet(const krCResourceName& name, s32) {
  boost::shared_ptr<krIXmlParser> parser = krIXmlParser::create();
  const s32 result = parser->parse(name);
  if (result != 0)
    krReport("krCAnimationDataManager::persistentAnimationDataGet", "Failed to parse animation file %s (%d).\n",
             name.pathGet().c_str(), result);
  return nullptr;
}
