#include "krhogcore/src/krCHogLevelLoaderComponent.h"

#include <algorithm>

#include "krappcore/components/krCAnimatingSpriteComponent.h"
#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCEntity.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/krNDataNumbers.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krCTutorialComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/minigames/krIMinigameComponent.h"
#include "krhogcore/src/krCLevelReach.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

bool containsAtLeast(const krStr& name, const char* part, size_t minimumLength) {
  return name.size() >= minimumLength && name.find(part) != krStr::npos;
}

// What play finds by its name: what is found, opened or dragged, a close-up's
// button and a puzzle's piece. Two of one name would answer for each other
// (an end of a collection taken by the other, a key's icon found beside the
// other key), so a level waits for ever.
bool foundByName(krCEntity* entity) {
  return krICollectableComponent::get(entity) || entity->componentGet(krNIds::krCDraggableKeyComponent) ||
         entity->componentGet(krNIds::krCSubSceneNavigateComponent) || krIMinigameComponent::get(entity);
}

krCTappableCollectableComponent* tappableGet(const krCEntity* entity) {
  for (krIComponent* component : entity->componentsGet())
    if (auto* tappable = dynamic_cast<krCTappableCollectableComponent*>(component)) return tappable;
  return nullptr;
}

// A place on the canvas: bounds far past any canvas, within which an item's
// offset from its background and its place on screen stay exact.
s32 positionRead(const krStr& text, const krCResourceName& coords, const krStr& key) {
  using krNDataNumbers::kPixelLimit;
  return krNDataNumbers::boundedGet("krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile", text, -kPixelLimit,
                                    kPixelLimit, coords.pathGet(), key);
}

}  // namespace

size_t krCHogLevelLoaderComponent::load(const krStr& /*levelName*/, const krStr& folderPath) {
  texturePagesLoad(folderPath);
  // What the coordinates file's lines make (entities, their pictures and
  // sub-scenes) is told as that file's faults.
  mCoordsFile = krCResourceName(folderPath + "coords.txt", 0).pathGet();
  krCFileReports reports("krCHogLevelLoaderComponent::load", mCoordsFile);
  std::vector<krCEntity*> entities = entitiesCreateFromCoordsFile(folderPath);
  imagesAttach(entities, folderPath);
  const size_t leftOut = itemsWithoutPictureLeaveOut(entities, folderPath);
  entitesAddToSubScenes(entities);
  for (krCEntity* entity : entities)
    if (krCTappableCollectableComponent* tappable = tappableGet(entity)) tappable->touchHitSpriteStore();
  postCollectionMarkersSet(entities);
  particleEmittersInitialise(entities);
  return leftOut;
}

// Pages 0, 1, 2 ... up to the first missing one.
void krCHogLevelLoaderComponent::texturePagesLoad(const krStr& folderPath) {
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  if (!brushes) return;
  for (s32 n = 0;; ++n) {
    const krCResourceName page(folderPath + "texturePage" + krStr::s32ToStr(n) + ".txt", 0);
    if (!krIFile::exists(page)) return;
    brushes->texturePageLoad(page, true);
  }
}

std::vector<krCEntity*> krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile(const krStr& folderPath) {
  std::vector<krCEntity*> entities;
  const krCResourceName coords(folderPath + "coords.txt", 0);
  // A level without items is no fault.
  if (!krIFile::exists(coords)) return entities;
  krStr text = krNCoreUtils::strGetFromFile(coords);
  krCEntityFactory* factory = krCEntityFactory::instanceGet();
  krStr name = text.tokenGet(",");
  while (!name.empty()) {
    if (text.find(',') != krStr::npos && text.find('\n') == krStr::npos)
      krError("krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile",
              "%s: Expecting coods file in the format 'EntName.png,posX,posY\\n' per entry. The last line, %s, is "
              "read to the end of the file.\n",
              coords.pathGet().c_str(), name.c_str());
    const s32 x = positionRead(text.tokenGet(","), coords, name + " x");
    const s32 y = positionRead(text.tokenGet("\n"), coords, name + " y");
    // Tutorial items are the tutorial's to create.
    if (!containsAtLeast(name, "tutorial-", 9)) {
      // A name makes the same kind of thing each time: the first of its
      // name tells whether play finds it by its name.
      const bool repeated = std::any_of(entities.begin(), entities.end(),
                                        [&](krCEntity* e) { return e->nameGet() == name && foundByName(e); });
      krCEntity* entity = factory && !repeated ? factory->entityConstruct(name) : nullptr;
      if (repeated) {
        krError("krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile",
                "%s: %s is listed again; the line is left out.\n", coords.pathGet().c_str(), name.c_str());
        leftOutNote(name);
      } else if (entity) {
        entity->posSet(krPoint(x, y));
        entities.push_back(entity);
      } else {
        krLog("krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile", "Couldn't construct %s in %s \r\n",
              name.c_str(), folderPath.c_str());
        leftOutNote(name);
      }
    }
    name = text.tokenGet(",");
  }
  return entities;
}

void krCHogLevelLoaderComponent::imagesAttach(const std::vector<krCEntity*>& entities, const krStr& folderPath) {
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  for (krCEntity* entity : entities) {
    const krStr& name = entity->nameGet();
    if (auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent))) {
      krStr path = folderPath + name;
      // Pictures shared between levels live in common/.
      if (containsAtLeast(name, "CMN-", 4)) path = krStr("common/") + krStr(name.substr(name.find("CMN-") + 4));
      if (brushes) sprite->brushSet(brushes->brushGet(krCResourceName(path, 0), true));
    } else if (auto* animation = static_cast<krCAnimatingSpriteComponent*>(
                   entity->componentGet(krNIds::krCAnimatingSpriteComponent))) {
      animation->animationCreate(krCResourceName(folderPath + name, 0), false);
    }
  }
}

size_t krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut(std::vector<krCEntity*>& entities,
                                                               const krStr& folderPath) {
  std::vector<krCEntity*> kept;
  for (krCEntity* entity : entities) {
    krCTappableCollectableComponent* tappable = tappableGet(entity);
    // Locks and the tutorial's items are taken their own ways.
    const bool takenByATap = tappable && !dynamic_cast<krCLockComponent*>(tappable) &&
                             !dynamic_cast<krCTutorialComponent*>(tappable);
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
    const std::shared_ptr<krCBrush> brush = sprite ? sprite->brushGet() : nullptr;
    const char* why = nullptr;
    if (takenByATap && brush && !brush->hitAnyGet()) why = "has no picture to tap";
    // Its line's place is its place in the level: it lies on no picture yet.
    else if (takenByATap && brush && krCLevelReach::liesOffTheScreen(*entity, *entity, *sprite))
      why = "lies off the screen";
    if (why) {
      krError("krCHogLevelLoaderComponent::itemsWithoutPictureLeaveOut", "%s: %s %s; the item is left out.\n",
              folderPath.c_str(), entity->nameGet().c_str(), why);
      leftOutNote(entity->nameGet());
      delete entity;
      continue;
    }
    kept.push_back(entity);
  }
  const size_t leftOut = entities.size() - kept.size();
  entities.swap(kept);
  return leftOut;
}

void krCHogLevelLoaderComponent::entitesAddToSubScenes(std::vector<krCEntity*>& entities) {
  s32 counter = 0;
  krCEntity* background = nullptr;
  krStr backgroundLeftOut;  // the background line whose lines are being left out with it
  std::vector<krCEntity*> placed;
  for (krCEntity* entity : entities) {
    if (containsAtLeast(entity->nameGet(), "Background", 10)) {
      // Numbered as written either way, so that the close-up buttons open
      // the pictures their names number.
      const s32 index = counter++;
      // Without its main picture a level shows nothing to open a close-up
      // from: every later line goes with it.
      const bool mainPictureLeftOut = index > 0 && !backgroundLeftOut.empty() && placed.empty();
      if (!entity->componentGet(krNIds::krCSubSceneComponent) || mainPictureLeftOut) {
        // A name that holds "Background" without being one (a line damaged
        // before it, a decoration named for the sky it shows) makes a
        // picture nothing can show, open or close: the items on it could
        // never be found, and a level without its main picture has no scene
        // to drop a key in. The line says why, since the name alone looks
        // like a plain decoration to whoever wrote it.
        if (mainPictureLeftOut)
          krError("krCHogLevelLoaderComponent::entitesAddToSubScenes",
                  "%s: %s is a close-up of a level whose main picture is left out; it is left out too.\n",
                  mCoordsFile.c_str(), entity->nameGet().c_str());
        else
          krError("krCHogLevelLoaderComponent::entitesAddToSubScenes",
                  "%s: %s is taken for a picture of its own, as every name holding \"Background\" is, and is "
                  "no background a level can show; it and the lines after it up to the next background are "
                  "left out.\n",
                  mCoordsFile.c_str(), entity->nameGet().c_str());
        leftOutNote(entity->nameGet());
        backgroundLeftOut = entity->nameGet();
        background = nullptr;
        delete entity;
        continue;
      }
      mEntity->childAdd(entity);
      background = entity;
      subSceneCompInit(entity, index);
    } else if (background) {
      entity->posSet(entity->posGet() - background->posGet());
      background->childAdd(entity);
    } else {
      // Nothing would own it: it would never be drawn, saved or freed.
      if (backgroundLeftOut.empty())
        krError("krCHogLevelLoaderComponent::entitesAddToSubScenes",
                "%s: Expected first entity in the scene to be a background. %s is left out.\n",
                mCoordsFile.c_str(), entity->nameGet().c_str());
      else
        krError("krCHogLevelLoaderComponent::entitesAddToSubScenes", "%s: %s lies on %s; it is left out too.\n",
                mCoordsFile.c_str(), entity->nameGet().c_str(), backgroundLeftOut.c_str());
      leftOutNote(entity->nameGet());
      delete entity;
      continue;
    }
    placed.push_back(entity);
  }
  entities.swap(placed);
}

void krCHogLevelLoaderComponent::leftOutNote(const krStr& name) {
  if (auto* level = dynamic_cast<krIHogLevel*>(mEntity)) level->leftOutAdd(name);
}

// The entity has its sub-scene component: a background without one is left out.
void krCHogLevelLoaderComponent::subSceneCompInit(krCEntity* entity, s32 index) {
  entity->nameSet(krNText::SubScene + krStr::s32ToStr(index));
  static_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent))->initialise(index);
  entity->visibleSet(index == 0);
}

void krCHogLevelLoaderComponent::postCollectionMarkersSet(const std::vector<krCEntity*>& entities) {
  auto* level = dynamic_cast<krIHogLevel*>(mEntity);
  if (!level || !level->settingsGet().boolGetOrDefault(krStr("postCollectionVisible"), false)) return;
  krStr marker;
  const krStr levelKey("postCollectionVisibleMarker");
  krCAppSettings* settings = krCAppSettings::instanceGet();
  if (level->settingsGet().exists(levelKey)) marker = level->settingsGet().strGet(levelKey);
  else if (settings) marker = settings->strGetOrDefault(krStr("diffFoundMarker"), krStr());
  for (krCEntity* entity : entities) {
    if (krCTappableCollectableComponent* tappable = tappableGet(entity)) {
      // A tutorial step is collected when the player has done what it
      // pointed at: nothing was found at its place, which stays unmarked.
      if (!entity->componentGet(krNIds::krCBonusComponent) &&
          !entity->componentGet(krNIds::krCBonusSilhouetteComponent) &&
          !entity->componentGet(krNIds::krCTutorialComponent))
        tappable->postMarkerSet(marker);
    } else if (entity->componentGet(krNIds::krCTaskComponent)) {
      if (krICollectableComponent* task = krICollectableComponent::get(entity)) task->postMarkerSet(marker);
    }
  }
}

void krCHogLevelLoaderComponent::particleEmittersInitialise(const std::vector<krCEntity*>& entities) {
  for (krCEntity* entity : entities) {
    auto* emitter = static_cast<krCParticleEmitterComponent*>(entity->componentGet(krNIds::krCParticleEmitterComponent));
    // A close-up button's sparkles come with their own file.
    if (!emitter || emitter->emitterGet()) continue;
    krCNameComponent* names = krCNameComponent::get(entity);
    const krStr item = names ? names->itemNameGet() : entity->nameGet();
    emitter->initialise(krCResourceName(krStr("particles/") + item + ".txt", 0));
  }
}
