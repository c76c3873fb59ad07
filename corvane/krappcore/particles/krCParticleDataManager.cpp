/*
 * Holds one global manager and, inside it, a map from path to particle description that fills on
 * demand. The map owns the descriptions, so pointers handed out die with a clear or with the
 * manager.
 */
#include "krappcore/particles/krCParticleDataManager.h"

#include "krappcore/particles/krCParticleDataLoader.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
krCParticleDataManager* g_manager = nullptr;
}

void krCParticleDataManager::create() {
  if (g_manager) krReport("krCParticleDataManager::create", "Already created krCParticleDataManager.\n");
  g_manager = new krCParticleDataManager();
}

krCParticleDataManager* krCParticleDataManager::instanceGet() {
  if (!g_manager) krReport("krCParticleDataManager::instanceGet", "Not created.\n");
  return g_manager;
}

void krCParticleDataManager::destroy() {
  if (!g_manager) {
    krReport("krCParticleDataManager::destroy", "Not created.\n");
    return;
  }
  delete g_manager;
  // Cleared so that a later request reports instead of handing out a deleted manager.
  g_manager = nullptr;
}

krCParticleDataManager::~krCParticleDataManager() { krNCoreUtils::ptrMapDeleteAll(mCache); }

krCParticleData* krCParticleDataManager::particleDataGet(const krCResourceName& file) {
  auto found = mCache.find(file.pathGet());
  if (found != mCache.end()) return found->second;
  // Reached only when the path is not in the map, so a changed file goes unnoticed until the cache
  // is cleared.
  krCParticleDataLoader loader;
  krCParticleData* data = loader.particleDataCreateFromFile(file);
  mCache.emplace(file.pathGet(), data);
  return data;
}

void krCParticleDataManager::cacheClear() { krNCoreUtils::ptrMapDeleteAll(mCache); }
