// The taps that find what a level's pick lists show, as a player makes them:
// for each shown entry, its first item ready for collection, tapped at a
// point of its picture that the item's hit test takes. An item in a closed
// close-up has the close-up opened for the tap and closed again, as its
// button would. A task is done as a player does it: each key its lock still
// needs is dragged from a point of the key's picture onto a point of the
// lock's, both shown. The probe's "tap listed" and the in-process level
// tests (LevelFolderFuzz) tap and drag the same items at the same points.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIDisplay.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"
#include "krhogcore/components/krCDraggableKeyComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krICollectableComponent.h"

namespace listedtap {

// The point lies on the screen, the display's visible canvas, where a
// person's tap or drop can land (anywhere when no display runs).
inline bool OnScreen(const krPoint& at) {
  const krIDisplay* display = krIDisplay::instanceGet();
  if (!display) return true;
  const float halfW = float(display->visibleCanvasWidthGet()) / 2, halfH = float(display->visibleCanvasHeightGet()) / 2;
  const float corners[4] = {-halfW, -halfH, halfW, halfH};
  float screen[4];
  display->matrixGet().pointsTransform(corners, screen, 2);
  return float(at.x) >= std::min(screen[0], screen[2]) && float(at.x) < std::max(screen[0], screen[2]) &&
         float(at.y) >= std::min(screen[1], screen[3]) && float(at.y) < std::max(screen[1], screen[3]);
}

// A point of the item's picture on the screen that a tap hits (its centre
// may be clear), searched on a grid from the centre outwards, every other
// point first and then every point (a sliver left on the screen may be
// thin); none when no point is.
inline std::optional<krPoint> PicturePointGet(krCEntity* item) {
  const krPoint centre = item->worldPosGet();
  auto* sprite = dynamic_cast<krCSpriteComponent*>(item->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) return std::nullopt;
  const s32 reach = std::max(sprite->widthGet(), sprite->heightGet()) / 2 + 1;
  for (s32 step : {2, 1})
    for (s32 ring = 0; ring <= reach; ring += step)
      for (s32 dy = -ring; dy <= ring; dy += step)
        for (s32 dx = -ring; dx <= ring; dx += step) {
          if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
          const krPoint at(centre.x + dx, centre.y + dy);
          if (OnScreen(at) && sprite->pointHitTest(at, true)) return at;
        }
  return std::nullopt;
}

struct Listed {
  krCEntity* item;
  krCEntity* entry;           // the entry's own entity (its slot)
  std::optional<krPoint> at;  // where the tap (a task: its keys' drops) went; none: not done,
                              // no point of the picture takes one
  std::vector<krCEntity*> keys;  // a task's keys dragged onto its lock; none for a lock already opening
};

// The entity's names, asked without a report: most entities of a level
// (its sub-scenes, the HUD) have none.
inline const krCNameComponent* NamesOf(krCEntity* entity) {
  return dynamic_cast<const krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent));
}

// The node and every node above it are visible: a player sees it.
inline bool Shown(const krINode* node) {
  for (; node; node = node->parentGet())
    if (!node->isVisible()) return false;
  return true;
}

inline std::vector<krCEntity*> EntitiesBelow(krINode& root) {
  std::vector<krCEntity*> entities;
  std::vector<krINode*> nodes{&root};
  for (size_t at = 0; at < nodes.size(); ++at) {
    for (krINode* child : nodes[at]->childrenGet())
      if (child) nodes.push_back(child);
    if (auto* entity = dynamic_cast<krCEntity*>(nodes[at])) entities.push_back(entity);
  }
  return entities;
}

// A task listed: the lock that names it takes each key it still needs,
// dragged by drag(key, from, to) from a point of the shown key's picture
// to a point of the shown lock's. Done only when the lock and every key it
// needs are shown and each has a point to press or drop on; a lock already
// opening (its keys all used before, its effects running) needs nothing
// more, and the task follows it.
inline Listed TaskDo(krINode& root, krCEntity* task, krCEntity* entry,
                     const std::function<void(krCEntity*, const krPoint&, const krPoint&)>& drag) {
  Listed done{task, entry, std::nullopt, {}};
  const krCNameComponent* taskName = NamesOf(task);
  if (!taskName) return done;
  const std::vector<krCEntity*> entities = EntitiesBelow(root);
  krCLockComponent* lock = nullptr;
  for (krCEntity* entity : entities) {
    auto* candidate = dynamic_cast<krCLockComponent*>(krICollectableComponent::get(entity));
    if (!candidate || candidate->taskNameGet() != taskName->itemNameGet() ||
        candidate->stateGet() == krICollectableComponent::kCollected)
      continue;
    if (candidate->stateGet() == krICollectableComponent::kEffectsRunning) {
      done.at = candidate->entityGet()->worldPosGet();
      return done;
    }
    lock = candidate;
    break;
  }
  const std::optional<krPoint> drop =
      lock && Shown(lock->entityGet()) ? PicturePointGet(lock->entityGet()) : std::nullopt;
  if (!drop) return done;
  std::vector<std::pair<krCEntity*, krPoint>> keys;
  for (const krCLockComponent::KeyEntry& needed : lock->keysGet()) {
    if (needed.used) continue;
    std::optional<std::pair<krCEntity*, krPoint>> found;
    for (krCEntity* entity : entities) {
      const krCNameComponent* keyName = NamesOf(entity);
      if (!keyName || keyName->itemNameGet() != needed.name || !Shown(entity) ||
          !entity->componentGet(krNIds::krCDraggableKeyComponent))
        continue;
      if (const std::optional<krPoint> from = PicturePointGet(entity)) {
        found = std::make_pair(entity, *from);
        break;
      }
    }
    if (!found) return done;
    keys.push_back(*found);
  }
  for (const auto& [key, from] : keys) {
    drag(key, from, *drop);
    done.keys.push_back(key);
  }
  done.at = drop;
  return done;
}

// Taps the first ready item of every shown entry of each pick list below the
// root (only the list whose entity has the name, when one is given; of the
// first `most` entries), each by tap(item, point) at a point of its picture
// (the host's pointer, or the item's own listener where no input manager
// runs), a task by drag(key, from, to) of its keys onto its lock, and says
// which it tapped. An entry can hold items the level left unused (one of
// several places of an item): only the one made ready for collection is
// there to be found.
inline std::vector<Listed> ListedTap(krINode& root, const char* listName, size_t most,
                                     const std::function<void(krCEntity*, const krPoint&)>& tap,
                                     const std::function<void(krCEntity*, const krPoint&, const krPoint&)>& drag) {
  std::vector<krCPickListGui*> lists;
  std::vector<krINode*> nodes{&root};
  for (size_t at = 0; at < nodes.size(); ++at) {
    for (krINode* child : nodes[at]->childrenGet())
      if (child) nodes.push_back(child);
    auto* entity = dynamic_cast<krCEntity*>(nodes[at]);
    if (entity && listName && entity->nameGet() != listName) continue;
    if (auto* list = entity ? dynamic_cast<krCPickListGui*>(entity->componentGet(krNIds::krCPickListGui)) : nullptr)
      lists.push_back(list);
  }
  std::vector<Listed> tapped;
  for (krCPickListGui* list : lists)
    for (krIPickListEntryGui* entry : list->entriesGet()) {
      if (entry->stateGet() != krIPickListEntryGui::kShown || tapped.size() == most) continue;
      for (krCEntity* item : entry->entitiesGet()) {
        const krICollectableComponent* collectable = krICollectableComponent::get(item);
        if (!collectable || collectable->isCollectionTriggered() ||
            collectable->stateGet() != krICollectableComponent::kActivated)
          continue;
        if (dynamic_cast<const krCTaskComponent*>(collectable)) {
          tapped.push_back(TaskDo(root, item, entry->entityGet(), drag));
          break;
        }
        krINode* subScene = item->parentGet();
        const bool closed = subScene && !subScene->isVisible();
        if (closed) subScene->visibleSet(true);
        const std::optional<krPoint> at = PicturePointGet(item);
        tap(item, at.value_or(item->worldPosGet()));
        if (closed) subScene->visibleSet(false);
        tapped.push_back({item, entry->entityGet(), at, {}});
        break;
      }
    }
  return tapped;
}

}  // namespace listedtap
