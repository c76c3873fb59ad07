/*
 * Builds the entities that mark a collection and then plays its sound. effectsCreate drives the
 * work: groupOneCreate puts an effect under the item's own parent, groupTwoCreate starts the
 * flight and the score trail and hands back the sound's name, and the sound is played last. The
 * one factory lives in g_factory between create and destroy and holds no data of its own, so one
 * collection does not influence the next. The item must still be in the scene when it is passed
 * in, because its parent takes the effect and its grandparent is searched for the display targets.
 */
#include "krhogcore/components/krCCollectionEffectFactory.h"

#include "krappcore/krIAudioManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/krCCollectionEffectComponents.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {
// Owned here: create fills it, destroy deletes it, and it is null at all other times.
krCCollectionEffectFactory* g_factory = nullptr;
const char kDefaultSound[] = "audio/sfx/find.wav";

// Only a missing setting or a missing settings object leads to the default. A setting that exists
// but is empty comes back empty, and effectsCreate then plays nothing.
krStr settingOrDefault(const char* key) {
  krCAppSettings* settings = krCAppSettings::instanceGet();
  const krStr name(key);
  if (settings && settings->exists(name)) return settings->strGet(name);
  return krStr(kDefaultSound);
}
}  // namespace

// A second call reports and keeps the existing factory, so pointers handed out earlier stay valid.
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
  // Without this, instanceFind would hand out a deleted object and create would refuse to build a
  // new one.
  g_factory = nullptr;
}

// The first matching kind wins, in the same order as in groupTwoCreate, so sound and flight agree:
// an item with both krCTaskComponent and krCBonusComponent gets the list's sound and the pick-list
// flight. Keep the two chains in step.
krStr krCCollectionEffectFactory::collectionSoundGet(const krCEntity* e) {
  if (e->componentGet(krNIds::krCTaskComponent) || e->componentGet(krNIds::krCRequiredPickableComponent) ||
      e->componentGet(krNIds::krCRandomPickableComponent) || e->componentGet(krNIds::krCHiddenPickableComponent))
    return settingOrDefault("sfxCollectHOGList");
  if (e->componentGet(krNIds::krCBonusComponent)) return settingOrDefault("sfxCollectTrash");
  if (e->componentGet(krNIds::krCBonusSilhouetteComponent)) return settingOrDefault("sfxCollectLostFound");
  return krStr();
}

namespace {

// A mini-game piece collects with the mini-games' shared particles.
bool holdsMinigame(const krCEntity* e) {
  const krCUniqueId* const kinds[] = {&krNIds::krCFlipsawMinigameComponent,     &krNIds::krCJigsawMinigameComponent,
                                      &krNIds::krCJoinTheDotsMinigameComponent, &krNIds::krCPairsMinigameComponent,
                                      &krNIds::krCRotateMinigameComponent,      &krNIds::krCSpotTheDiffMinigameComponent,
                                      &krNIds::krCSlidasquareMinigameComponent};
  for (const krCUniqueId* kind : kinds)
    if (e->componentGet(*kind)) return true;
  return false;
}

// Empty without a name component; groupOneCreate then skips the level's animation.
krStr itemNameOf(krCEntity* e) {
  krCNameComponent* names = krCNameComponent::get(e);
  return names ? names->itemNameGet() : krStr();
}

krStr displayNameOf(krCEntity* e) {
  krCNameComponent* names = krCNameComponent::get(e);
  return names ? names->nameStrGet() : krStr();
}

// The world position of <outer>/<inner> below a node, in the level's
// coordinates; 0,0 when either is missing.
krPoint hudTargetGet(krCCollectionEffectFactory* factory, krINode* below, const char* outer, const char* inner) {
  krCEntity* holder = below ? below->entityFind(krStr(outer)) : nullptr;
  krCEntity* target = holder ? holder->entityFind(krStr(inner)) : nullptr;
  if (!target) return krPoint(0, 0);
  return factory->localStartCoordGet(target->worldPosGet());
}

}  // namespace

// Tries animation, particles and fading picture in that order and stops at the first one
// available. Returns 1 when an effect was added, 0 when the item has no parent or none of the
// three applies.
s32 krCCollectionEffectFactory::groupOneCreate(krCEntity* collected) {
  krINode* parent = collected->parentGet();
  if (!parent) return 0;
  const krStr effectName = collected->nameGet() + "CollectionEffect";
  const krStr item = itemNameOf(collected);
  krCEntity* effect = nullptr;

  // Folder and item are joined with nothing between them, so the folder path must end in its own
  // separator: "levels/attic/" and "ring" give "levels/attic/ring.xml".
  const krCResourceName animation(levelFolderGet() + item + ".xml", 0);
  // An item named "ring" looks for "particles/PAR-ring.txt". A mini-game piece ignores its name
  // here, but an animation in the level folder still comes first for it.
  krStr particles = holdsMinigame(collected) ? krStr("particles/pMinigameCollectEffect.txt")
                                             : krStr("particles/PAR-") + item + ".txt";
  const krCResourceName particleFile(particles, 0);
  // An empty name would still form a path, such as "levels/attic/.xml", so both parts are checked
  // before the file is looked up.
  if (!item.empty() && !levelFolderGet().empty() && krIFile::exists(animation)) {
    effect = new krCEntity(effectName);
    auto* anim = static_cast<krCAnimCollectionEffectComponent*>(effect->componentAdd(krNIds::krCAnimCollectionEffectComponent));
    if (anim) anim->animationInitialise(animation);
  } else if (krIFile::exists(particleFile)) {
    effect = new krCEntity(effectName);
    auto* burst =
        static_cast<krCParticleCollectionEffectComponent*>(effect->componentAdd(krNIds::krCParticleCollectionEffectComponent));
    if (burst) burst->particleInitialise(particleFile);
  } else if (collected->componentGet(krNIds::krCSpriteComponent)) {
    effect = new krCEntity(effectName);
    auto* fade = static_cast<krCFadeCollectionEffectComponent*>(effect->componentAdd(krNIds::krCFadeCollectionEffectComponent));
    if (fade) fade->spriteInitialise(collected);
  }
  if (!effect) return 0;
  // The position is copied without conversion because the effect goes under the same parent as the
  // item.
  effect->posSet(collected->posGet());
  parent->childAdd(effect);
  return 1;
}

s32 krCCollectionEffectFactory::groupTwoCreate(krCEntity* e, krStr& sound) {
  enum class Flight { None, PickList, Spinning } flight = Flight::None;
  if (e->componentGet(krNIds::krCTaskComponent) || e->componentGet(krNIds::krCRequiredPickableComponent) ||
      e->componentGet(krNIds::krCRandomPickableComponent) || e->componentGet(krNIds::krCHiddenPickableComponent))
    flight = Flight::PickList;
  else if (e->componentGet(krNIds::krCBonusComponent))
    flight = Flight::Spinning;
  else if (e->componentGet(krNIds::krCBonusSilhouetteComponent))
    flight = Flight::PickList;
  // Set before the early return below, so an item with no level around it still gets its sound.
  sound = collectionSoundGet(e);
  // The flights belong to the level; without one there is nowhere to fly.
  if (flight == Flight::None || !krIHogLevel::instanceGet()) return 0;

  // The flights start in the level's coordinates, so the item's world position is converted first,
  // unlike the plain copy in groupOneCreate.
  const krPoint start = localStartCoordGet(e->worldPosGet());
  krINode* parent = e->parentGet();
  krINode* grandparent = parent ? parent->parentGet() : nullptr;
  const krStr effectName = e->nameGet() + "CollectionEffect";

  auto* first = new krCEntity(effectName);
  first->posSet(start);
  if (flight == Flight::PickList) {
    krCPickListTrailCollectionEffectComponent::create(first, displayNameOf(e), start);
  } else {
    // Only the spinning copy is given a target here. An item without a grandparent has nowhere to
    // search, and its target becomes 0,0.
    const krPoint target = hudTargetGet(this, grandparent, "recyclePickList", "completeSprite");
    krCSpinningCollectionEffectComponent::create(first, e, target, start);
  }
  // A separate entity with the same start and the same name as the flight; a search by that name
  // cannot tell them apart.
  auto* score = new krCEntity(effectName);
  score->posSet(start);
  krCScoreTrailCollectionEffectComponent::create(score, start, hudTargetGet(this, grandparent, "topGuiBackground", "currency"),
                                                 e);
  return 2;
}

krStr krCCollectionEffectFactory::levelFolderGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  return level ? level->folderPathGet() : krStr();
}

// Adds 0 or 1 from the first group to 0 or 2 from the second: a bonus item with a sprite, inside a
// level, gives 1 + 2 = 3. A null item gives 0 and no sound.
s32 krCCollectionEffectFactory::effectsCreate(krCEntity* collected) {
  if (!collected) return 0;
  s32 count = groupOneCreate(collected);
  krStr sound;
  count += groupTwoCreate(collected, sound);
  if (!sound.empty()) {
    const krCResourceName resource(sound, 0);
    krIAudioManager* audio = krIAudioManager::instanceFind();
    if (audio && krIFile::exists(resource)) audio->effectPlay(resource, false);
  }
  return count;
}

// When there is no level or the conversion fails, the problem is reported and the world position
// is returned, whatever the failed call left in local.
krPoint krCCollectionEffectFactory::localStartCoordGet(const krPoint& world) {
  krPoint local = world;
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level || !level->posWorldToLocal(world, local)) {
    krReport("krCCollectionEffectFactory::localStartCoordGet", "Failed to convert coordinates.\n");
    return world;
  }
  return local;
}
