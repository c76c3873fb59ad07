#include "krhogcore/components/krCCollectionEffectFactory.h"

#include "krappcore/krIAudioManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
krCCollectionEffectFactory* g_factory = nullptr;
const char kDefaultSound[] = "audio/sfx/find.wav";

krStr settingOrDefault(const char* key) {
  krCAppSettings* settings = krCAppSettings::instanceGet();
  const krStr name(key);
  if (settings && settings->exists(name)) return settings->strGet(name);
  return krStr(kDefaultSound);
}
}  // namespace

void krCCollectionEffectFactory::create() {
  if (g_factory) {
    krReport("krCCollectionEffectFactory::create", "Already created krCCollectionEffectFactory.\n");
    return;
  }
  g_factory = new krCCollectionEffectFactory();
}

krCCollectionEffectFactory* krCCollectionEffectFactory::instanceGet() {
  if (!g_factory) krReport("krCCollectionEffectFactory::instanceGet", "Not created.\n");
  return g_factory;
}

krCCollectionEffectFactory* krCCollectionEffectFactory::instanceFind() { return g_factory; }

void krCCollectionEffectFactory::destroy() {
  if (!g_factory) {
    krReport("krCCollectionEffectFactory::destroy", "Not created.\n");
    return;
  }
  delete g_factory;
  g_factory = nullptr;
}

krStr krCCollectionEffectFactory::collectionSoundGet(const krCEntity* e) {
  if (e->componentGet(krNIds::krCTaskComponent) || e->componentGet(krNIds::krCRequiredPickableComponent) ||
      e->componentGet(krNIds::krCRandomPickableComponent) || e->componentGet(krNIds::krCHiddenPickableComponent))
    return settingOrDefault("sfxCollectHOGList");
  if (e->componentGet(krNIds::krCBonusComponent)) return settingOrDefault("sfxCollectTrash");
  if (e->componentGet(krNIds::krCBonusSilhouetteComponent)) return settingOrDefault("sfxCollectLostFound");
  return krStr();
}

s32 krCCollectionEffectFactory::effectsCreate(krCEntity* collected) {
  if (!collected) return 0;
  const krStr sound = collectionSoundGet(collected);
  if (!sound.empty()) {
    const krCResourceName resource(sound, 0);
    krIAudioManager* audio = krIAudioManager::instanceFind();
    if (audio && krIFile::exists(resource)) audio->effectPlay(resource, false);
  }
  return 0;
}

krPoint krCCollectionEffectFactory::localStartCoordGet(const krPoint& world) {
  krPoint local = world;
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level || !level->posWorldToLocal(world, local)) {
    krReport("krCCollectionEffectFactory::localStartCoordGet", "Failed to convert coordinates.\n");
    return world;
  }
  return local;
}
