#include "krhogcore/src/krCLevelReach.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/render/krCBrush.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krICollectableComponent.h"
#include "krhogcore/components/minigames/krMinigameTypes.h"

namespace {

krCSubSceneComponent* subSceneOf(const krCEntity* entity) {
  return entity ? static_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent)) : nullptr;
}

// The transform from the node's own space to the space the level is shown
// in: the canvas, centred on the level's origin. Composed from the nodes'
// own transforms, as a level is judged while it is built, before it hangs
// below the display.
krAffineMtx2d toCanvasOf(const krINode& node, const krINode& level) {
  krAffineMtx2d toCanvas;
  for (const krINode* at = &node; at; at = at->parentGet()) {
    krAffineMtx2d own;
    own.transformBuildFromPoint(at->posGet(), at->scaleXGet(), at->scaleYGet(), at->angleGet());
    toCanvas = own * toCanvas;
    if (at == &level) break;
  }
  return toCanvas;
}

// The box round a rectangle of the node's own space, in the canvas's.
krRect canvasBoxOf(const krAffineMtx2d& toCanvas, float left, float top, float right, float bottom) {
  const float corners[8] = {left, top, right, top, left, bottom, right, bottom};
  float canvas[8];
  toCanvas.pointsTransform(corners, canvas, 4);
  float low[2] = {canvas[0], canvas[1]}, high[2] = {canvas[0], canvas[1]};
  for (int at = 2; at < 8; at += 2)
    for (int axis = 0; axis < 2; ++axis) {
      low[axis] = std::min(low[axis], canvas[at + axis]);
      high[axis] = std::max(high[axis], canvas[at + axis]);
    }
  return krRect(s32(std::floor(low[0])), s32(std::ceil(high[0])), s32(std::floor(low[1])), s32(std::ceil(high[1])));
}

// The picture a thing lies on: the sub-scene above it, or null.
krCEntity* pictureOf(krINode& node) {
  for (krINode* at = &node; at; at = at->parentGet()) {
    auto* entity = dynamic_cast<krCEntity*>(at);
    if (subSceneOf(entity)) return entity;
  }
  return nullptr;
}

krStr itemNameOf(krCEntity* entity) {
  const krCNameComponent* names = krCNameComponent::get(entity);
  return names ? names->itemNameGet() : krStr();
}

}  // namespace

krCLevelReach::krCLevelReach(krCEntity& level) : mLevel(level) {
  mButtons = level.entitiesWithComponentTypeGet(typeid(krCSubSceneNavigateComponent));
  mKeys = level.entitiesWithComponentTypeGet(typeid(krCDraggableKeyComponent));
  mLocks = level.entitiesWithComponentTypeGet(typeid(krCLockComponent));
  // Only a level that ends once its requirements are met waits for its
  // puzzle pieces: the map builds a piece a damaged line names, but never
  // sets it up or plays it.
  if (level.componentGet(krNIds::krCLevelCompleteCheckerComponent))
    mPieces = level.entitiesWithComponentTypesGet(krNMinigameTypes::typesGet());
  mSubSceneCount = level.entitiesWithComponentTypeGet(typeid(krCSubSceneComponent)).size();
}

krStr krCLevelReach::predicateOf(const krStr& clause) {
  if (clause.rfind("it ", 0) == 0) return krStr(clause.substr(3));
  return krStr("cannot be reached: ") + clause;
}

// The press of a tap or a drag hit-tests the sprite's picture: one that
// could not be loaded, is clear throughout or lies off the screen takes none.
krStr krCLevelReach::pictureFault(krCEntity& entity) const {
  const auto* sprite = static_cast<krCSpriteComponent*>(entity.componentGet(krNIds::krCSpriteComponent));
  const std::shared_ptr<krCBrush> brush = sprite ? sprite->brushGet() : nullptr;
  if (!brush || !brush->hitAnyGet()) return krStr("it has no picture to tap");
  if (liesOffTheScreen(entity, mLevel, *sprite)) return krStr("it lies off the screen");
  return krStr();
}

bool krCLevelReach::liesOffTheScreen(const krINode& node, const krINode& level, const krCSpriteComponent& sprite) {
  const krIDisplay* display = krIDisplay::instanceGet();
  if (!display) return false;
  const s32 halfW = display->visibleCanvasWidthGet() / 2, halfH = display->visibleCanvasHeightGet() / 2;
  const krRect screen(-halfW, halfW, -halfH, halfH);
  const s32 w = sprite.widthGet(), h = sprite.heightGet();
  const float left = -float(w / 2), top = -float(h / 2);
  const krAffineMtx2d toCanvas = toCanvasOf(node, level);
  const krRect box = canvasBoxOf(toCanvas, left, top, left + float(w), top + float(h));
  const krRect onScreen = box.intersectionGet(screen);
  if (onScreen.isEmpty()) return true;
  if (onScreen.left == box.left && onScreen.right == box.right && onScreen.top == box.top &&
      onScreen.bottom == box.bottom)
    return false;
  // Partly off: the part on the screen has a texel a tap takes, or the
  // picture lies off the screen as far as a tap goes.
  const std::shared_ptr<krCBrush> brush = sprite.brushGet();
  const bool hitMap = brush && brush->hitMapExistsGet();
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const float texel[2] = {left + float(x) + 0.5f, top + float(y) + 0.5f};
      float at[2];
      toCanvas.pointTransform(texel, at);
      if (at[0] < float(screen.left) || at[0] >= float(screen.right) || at[1] < float(screen.top) ||
          at[1] >= float(screen.bottom))
        continue;
      if (!hitMap || brush->hitTest(krPoint(x, y))) return false;
    }
  return true;
}

krStr krCLevelReach::sightFault(krINode& node, Ways ways, Pictures pictures) {
  return sightFaultFrom(node, ways, pictures, true, 0);
}

// Without its own flag: a close-up's button, whose own flag its caller asks
// as it takes the ways in (a button shows and hides with what its close-up
// holds to find).
krStr krCLevelReach::sightFaultFrom(krINode& node, Ways ways, Pictures pictures, bool ownFlag, size_t depth) {
  for (krINode* at = &node; at; at = at->parentGet()) {
    krCSubSceneComponent* subScene = subSceneOf(dynamic_cast<krCEntity*>(at));
    if (subScene) {
      if (subScene->indexGet() == 0 || at->isVisible()) {
        if (!at->isVisible()) return krStr("its picture ") + at->nameGet() + " is hidden";
        return krStr();
      }
      return wayInFault(*subScene, ways, pictures, depth);
    }
    if (!at->visibleGet() && (ownFlag || at != &node)) return krStr("it is hidden");
  }
  return krStr();
}

krStr krCLevelReach::wayInFault(krCSubSceneComponent& subScene, Ways ways, Pictures pictures, size_t depth) {
  const auto key = std::make_tuple(&subScene, ways, pictures);
  const auto known = mWayInFaults.find(key);
  if (known != mWayInFaults.end()) return known->second;
  const krStr closeUp = subScene.entityGet()->nameGet();
  krStr fault = krStr("its close-up ") + closeUp + " has no way in";
  // A chain of close-ups each opened from the one before is no longer than
  // the level has close-ups; a longer one goes round in a circle.
  if (depth <= mSubSceneCount) {
    for (krCEntity* button : mButtons) {
      const auto* way =
          static_cast<krCSubSceneNavigateComponent*>(button->componentGet(krNIds::krCSubSceneNavigateComponent));
      if (!way || way->targetIndexGet() != subScene.indexGet()) continue;
      krStr own;
      if (ways == Ways::kAsShown && !button->visibleGet()) own = "it is hidden";
      if (own.empty()) own = sightFaultFrom(*button, ways, pictures, false, depth + 1);
      if (own.empty() && pictures == Pictures::kCounted) own = pictureFault(*button);
      if (own.empty()) {
        fault.clear();
        break;
      }
      fault = krStr("its way in, ") + button->nameGet() + ", " + predicateOf(own);
    }
  }
  mWayInFaults[key] = fault;
  return fault;
}

krStr krCLevelReach::tapFault(krCEntity& entity, Ways ways) {
  const krStr fault = sightFault(entity, ways, Pictures::kCounted);
  return fault.empty() ? pictureFault(entity) : fault;
}

krStr krCLevelReach::lockOwnFault(krCEntity& lock) { return tapFault(lock, Ways::kAsShown); }

krStr krCLevelReach::keyFault(krCEntity& key, Pictures pictures) {
  krStr fault = sightFault(key, Ways::kAsShown, pictures);
  if (!fault.empty() || pictures == Pictures::kNotCounted) return fault;
  fault = pictureFault(key);
  if (!fault.empty()) return fault;
  // A drop touches the lock with the drag icon: the key's own icon when it
  // has one, else its picture.
  auto* draggable = static_cast<krCDraggableKeyComponent*>(key.componentGet(krNIds::krCDraggableKeyComponent));
  const std::shared_ptr<krCBrush> icon = draggable ? draggable->inventoryIconGet() : nullptr;
  if (!icon || !icon->hitAnyGet()) return krStr("its drag icon has no picture to touch a lock");
  return krStr();
}

// A drag is made on the picture on top, which alone takes the press: a key
// dropped there is tried on the locks of that picture alone, and a key on
// the main picture is covered by a close-up open over it. A key therefore
// opens only a lock of its own picture.
krStr krCLevelReach::apartFault(krCEntity& key, krCEntity& lock) {
  krCEntity* keyPicture = pictureOf(key);
  krCEntity* lockPicture = pictureOf(lock);
  if (keyPicture == lockPicture || !keyPicture || !lockPicture) return krStr();
  return krStr("it lies on ") + keyPicture->nameGet() + " and the lock on " + lockPicture->nameGet() +
         ": a key is dragged only onto a lock of its own picture";
}

krStr krCLevelReach::lockKeysFault(krCEntity& lock, Pictures pictures) {
  const auto* component = static_cast<krCLockComponent*>(lock.componentGet(krNIds::krCLockComponent));
  if (!component) return krStr();
  for (const krCLockComponent::KeyEntry& entry : component->keysGet()) {
    if (entry.used) continue;
    krStr fault = krStr("it needs the key ") + entry.name + ", which the level does not hold";
    for (krCEntity* key : mKeys) {
      if (itemNameOf(key) != entry.name) continue;
      krStr own = keyFault(*key, pictures);
      if (own.empty()) own = apartFault(*key, lock);
      if (own.empty()) {
        fault.clear();
        break;
      }
      fault = krStr("its key ") + key->nameGet() + " " + predicateOf(own);
    }
    if (!fault.empty()) return fault;
  }
  return krStr();
}

krStr krCLevelReach::lockFault(krCEntity& lock, Pictures pictures) {
  if (pictures == Pictures::kCounted) {
    const krStr own = lockOwnFault(lock);
    if (!own.empty()) return own;
  }
  return lockKeysFault(lock, pictures);
}

// A lock whose collection runs with every key used goes on to do its task
// once the level runs; one collected has done it.
krStr krCLevelReach::taskFault(krCEntity& task) {
  const krStr name = itemNameOf(&task);
  krStr fault("no lock opens it");
  for (krCEntity* lock : mLocks) {
    const auto* component = static_cast<krCLockComponent*>(lock->componentGet(krNIds::krCLockComponent));
    if (!component || component->taskNameGet() != name) continue;
    if (component->stateGet() == krICollectableComponent::kCollected) {
      fault = krStr("its lock ") + lock->nameGet() + " opened without doing it";
      continue;
    }
    if (component->stateGet() == krICollectableComponent::kEffectsRunning && component->allKeysUsed()) return krStr();
    const krStr own = lockOwnFault(*lock);
    fault = own.empty() ? lockKeysFault(*lock, Pictures::kCounted)
                        : krStr("its lock ") + lock->nameGet() + " " + predicateOf(own);
    if (fault.empty()) return fault;
  }
  return fault;
}

krStr krCLevelReach::findFault(krCEntity& entity, Ways ways) {
  if (entity.componentGet(krNIds::krCTaskComponent)) return taskFault(entity);
  return tapFault(entity, ways);
}

krStr krCLevelReach::piecesFault() {
  // The groups one piece in reach serves, in the level's order, and the
  // first fault of each (empty once a piece of it is in reach).
  struct Group {
    const std::type_info* type;
    s32 number;
    krStr fault;
  };
  std::vector<Group> groups;
  for (krCEntity* entity : mPieces) {
    krIMinigameComponent* piece = krIMinigameComponent::get(entity);
    if (!piece || !piece->inputNeededGet()) continue;
    krStr fault = tapFault(*entity, Ways::kAsShown);
    if (fault.empty() && !piece->inputEnabledGet()) fault = "it takes no input";
    if (!fault.empty()) fault = entity->nameGet() + " cannot be reached: " + fault;
    const s32 group = piece->reachGroupGet();
    if (group < 0) {
      if (!fault.empty()) return fault;
      continue;
    }
    const std::type_info* type = &typeid(*piece);
    auto known = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.type == type && g.number == group; });
    if (known == groups.end()) groups.push_back({type, group, fault});
    else if (fault.empty()) known->fault.clear();
  }
  for (const Group& group : groups)
    if (!group.fault.empty()) return group.fault;
  return krStr();
}
