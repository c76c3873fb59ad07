/*
 * Looks an animation up by path in one of two maps and loads it on a miss, both public getters
 * going through cachedGet. The maps stay the owners of what is handed out: a reloadable animation
 * dies at cacheClear or destroy, a persistent one at destroy. create comes first, since
 * instanceGet reports and returns null without it.
 */
#include "krappcore/animation/krCAnimationDataManager.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
krCAnimationDataManager* g_manager = nullptr;
}

void krCAnimationDataManager::create() {
  if (g_manager) krReport("krCAnimationDataManager::create", "Already created krCAnimationDataManager.\n");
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
  // Without this, instanceGet would hand out the deleted manager and the next create would report.
  g_manager = nullptr;
}

krCAnimationDataManager::~krCAnimationDataManager() {
  krNCoreUtils::ptrMapDeleteAll(mReloadable);
  krNCoreUtils::ptrMapDeleteAll(mPersistent);
}

krCAnimationDataInstance* krCAnimationDataManager::animationDataGet(const krCResourceName& file, bool hitMap) {
  return cachedGet(mReloadable, file, hitMap);
}

krCAnimationDataInstance* krCAnimationDataManager::persistentAnimationDataGet(const krCResourceName& file,
                                                                              bool hitMap) {
  return cachedGet(mPersistent, file, hitMap);
}

void krCAnimationDataManager::cacheClear() { krNCoreUtils::ptrMapDeleteAll(mReloadable); }

krCAnimationDataInstance* krCAnimationDataManager::cachedGet(Cache& cache, const krCResourceName& file,
                                                             bool hitMap) {
  auto found = cache.find(file.pathGet());
  // The key is the path alone: a file loaded with hitMap false and asked for again with true comes
  // back as first loaded.
  if (found != cache.end()) return found->second;
  auto* instance = new krCAnimationDataInstance();
  instance->loadFromFile(file, hitMap);
  cache.emplace(file.pathGet(), instance);
  return instance;
}

