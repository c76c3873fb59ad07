/*
 * Holds the one audio manager behind the krIAudioManager interface, creating krCAudioManager as
 * the implementation and deleting it on destroy or on a repeated create.
 */
#include "krappcore/krIAudioManager.h"

#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krcore/debug/krDebugReport.h"

namespace {
krIAudioManager* g_audio = nullptr;
}

void krIAudioManager::create() {
  if (g_audio) {
    krReport("krIAudioManager::create", "Already created krIAudioManager.\n");
    // The old manager stops the engine sound library as it goes; the new one
    // starts it again.
    delete g_audio;
    g_audio = nullptr;
  }
  g_audio = new krCAudioManager();
}

krIAudioManager* krIAudioManager::instanceGet() {
  if (!g_audio) krReport("krIAudioManager::instanceGet", "Not created.\n");
  return g_audio;
}

krIAudioManager* krIAudioManager::instanceFind() { return g_audio; }

void krIAudioManager::destroy() {
  if (!g_audio) {
    krReport("krIAudioManager::destroy", "Not created.\n");
    return;
  }
  delete g_audio;
  g_audio = nullptr;
}

// A null manager is accepted and ignored, so the pause handler can call this before any manager
// has been made.
void krAudioManagerAllPause(krIAudioManager* manager) {
  if (manager) manager->allPause();
}
