// The taps that find what a level's pick lists show, as a player makes them:
// for each shown entry, its first item ready for collection, tapped at a
// point of its picture that the item's hit test takes. An item in a closed
// close-up has the close-up opened for the tap and closed again, as its
// button would. The probe's "tap listed" and the in-process level tests
// (LevelFolderFuzz) tap the same items at the same points.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"
#include "krhogcore/components/krICollectableComponent.h"

namespace listedtap {

// A point of the item's picture that a tap hits (its centre may be clear),
// searched on a grid from the centre outwards; none when no point is.
inline std::optional<krPoint> PicturePointGet(krCEntity* item) {
  const krPoint centre = item->worldPosGet();
  auto* sprite = dynamic_cast<krCSpriteComponent*>(item->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) return std::nullopt;
  const s32 reach = std::max(sprite->widthGet(), sprite->heightGet()) / 2;
  for (s32 ring = 0; ring <= reach; ring += 2)
    for (s32 dy = -ring; dy <= ring; dy += 2)
      for (s32 dx = -ring; dx <= ring; dx += 2) {
        if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
        const krPoint at(centre.x + dx, centre.y + dy);
        if (sprite->pointHitTest(at, true)) return at;
      }
  return std::nullopt;
}

struct Listed {
  krCEntity* item;
  krCEntity* entry;           // the entry's own entity (its slot)
  std::optional<krPoint> at;  // where the tap went; none: no point of the picture takes one
};

// Taps the first ready item of every shown entry of each pick list below the
// root (only the list whose entity has the name, when one is given; of the
// first `most` entries), each by tap(item, point) at a point of its picture
// (the host's pointer, or the item's own listener where no input manager
// runs), and says which it tapped. An entry can hold items the level left
// unused (one of several places of an item): only the one made ready for
// collection is there to be found.
inline std::vector<Listed> ListedTap(krINode& root, const char* listName, size_t most,
                                     const std::function<void(krCEntity*, const krPoint&)>& tap) {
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
        krINode* subScene = item->parentGet();
        const bool closed = subScene && !subScene->isVisible();
        if (closed) subScene->visibleSet(true);
        const std::optional<krPoint> at = PicturePointGet(item);
        tap(item, at.value_or(item->worldPosGet()));
        if (closed) subScene->visibleSet(false);
        tapped.push_back({item, entry->entityGet(), at});
        break;
      }
    }
  return tapped;
}

}  // namespace listedtap
