// The taps that find what a level's pick lists show, as a player makes them:
// for each shown entry, its first item ready for collection, tapped at a
// point of its picture that the item's hit test takes. Only the picture on
// top takes a press, so the way to an item goes as a player's does: a
// close-up open over its picture is closed (a tap beside it, or the HUD's
// exit button for one that fills the screen), and a closed close-up is
// opened by a tap on a button of it that shows, on the screen, on a picture
// brought on top the same way. A task is done as a player does it: its
// lock's picture brought on top, each key its lock still needs is dragged
// from a point of the key's picture onto a point of the lock's, the key on
// the lock's picture. What no such way reaches is left out of reach, with no
// tap. The probe's "tap listed" and the in-process level tests
// (LevelFolderFuzz) tap and drag the same things at the same points.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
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
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krCTaskComponent.h"
#include "krhogcore/components/krICollectableComponent.h"

namespace listedtap {

using Tap = std::function<void(krCEntity*, const krPoint&)>;
using Drag = std::function<void(krCEntity*, const krPoint&, const krPoint&)>;

// The HUD's button that closes a close-up filling the screen.
constexpr const char* kExitButton = "GameGuiSubSceneExitButton";

// The screen, the display's visible canvas, where a person's tap or drop can
// land: its left, top, right and bottom in the world (unbounded when no
// display runs).
struct Screen {
  float left, top, right, bottom;
};
inline Screen ScreenGet() {
  const krIDisplay* display = krIDisplay::instanceGet();
  if (!display) return {-1e9f, -1e9f, 1e9f, 1e9f};
  const float halfW = float(display->visibleCanvasWidthGet()) / 2, halfH = float(display->visibleCanvasHeightGet()) / 2;
  const float corners[4] = {-halfW, -halfH, halfW, halfH};
  float screen[4];
  display->matrixGet().pointsTransform(corners, screen, 2);
  return {std::min(screen[0], screen[2]), std::min(screen[1], screen[3]), std::max(screen[0], screen[2]),
          std::max(screen[1], screen[3])};
}

inline bool OnScreen(const krPoint& at) {
  const Screen screen = ScreenGet();
  return float(at.x) >= screen.left && float(at.x) < screen.right && float(at.y) >= screen.top &&
         float(at.y) < screen.bottom;
}

inline krCSpriteComponent* SpriteOf(krCEntity* entity) {
  return dynamic_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
}

// The world point lies on the entity's picture (its pixels a tap takes, or
// with hitMap false its whole box), as it shows once its close-up is open.
inline bool OnPicture(krCEntity* entity, const krPoint& at, bool hitMap) {
  krCSpriteComponent* sprite = SpriteOf(entity);
  krPoint local;
  return sprite && entity->posWorldToLocal(at, local) && sprite->spriteGet().hitTest(local, hitMap);
}

// A point of the thing's picture on the screen that a tap hits (its centre
// may be clear), searched on a grid from the centre outwards, every other
// point first and then every point (a sliver left on the screen may be
// thin); none when no point is.
inline std::optional<krPoint> PicturePointGet(krCEntity* thing) {
  const krPoint centre = thing->worldPosGet();
  krCSpriteComponent* sprite = SpriteOf(thing);
  if (!sprite) return std::nullopt;
  const s32 reach = std::max(sprite->widthGet(), sprite->heightGet()) / 2 + 1;
  for (s32 step : {2, 1})
    for (s32 ring = 0; ring <= reach; ring += step)
      for (s32 dy = -ring; dy <= ring; dy += step)
        for (s32 dx = -ring; dx <= ring; dx += step) {
          if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
          const krPoint at(centre.x + dx, centre.y + dy);
          if (OnScreen(at) && OnPicture(thing, at, true)) return at;
        }
  return std::nullopt;
}

// The entity's names, asked without a report: most entities of a level
// (its sub-scenes, the HUD) have none.
inline const krCNameComponent* NamesOf(krCEntity* entity) {
  return dynamic_cast<const krCNameComponent*>(entity->componentGet(krNIds::krCNameComponent));
}

inline krCSubSceneComponent* SubSceneOf(krCEntity* entity) {
  return dynamic_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent));
}

// The picture a thing lies on: the main picture or a close-up; none for
// what is on no picture (the HUD).
inline krCEntity* PictureOf(krINode* node) {
  for (; node; node = node->parentGet()) {
    auto* entity = dynamic_cast<krCEntity*>(node);
    if (entity && SubSceneOf(entity)) return entity;
  }
  return nullptr;
}

// The thing shows as far as its own flags go: up to its picture (whose
// flag is its close-up being open), or up to the root for what is on none.
inline bool ShownOnItsPicture(krCEntity* thing) {
  for (krINode* at = thing; at; at = at->parentGet()) {
    auto* entity = dynamic_cast<krCEntity*>(at);
    if (entity && SubSceneOf(entity)) return true;
    if (!at->visibleGet()) return false;
  }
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

// A tap the way to a thing takes: a close-up's button, a point beside an
// open close-up, or the HUD's exit button.
struct Step {
  krCEntity* thing;
  krPoint at;
};

// The level's pictures as the player finds them: which are open, the one on
// top (the open one of the highest index, whose picture swallows every press
// that nothing on it takes) and the taps that change them. The view follows
// its own taps rather than the level, whose probe plays them later.
class PicturesView {
 public:
  explicit PicturesView(krINode& root) : mEntities(EntitiesBelow(root)) {
    for (krCEntity* entity : mEntities) {
      if (SubSceneOf(entity)) mPictures.push_back({entity, entity->isVisible()});
      if (entity->nameGet() == kExitButton) mExitButton = entity;
    }
  }

  // The taps that bring the picture on top, the view following them; none
  // needed when it is on top. Nothing when a player cannot: then the view
  // stays as it was.
  std::optional<std::vector<Step>> Bring(krCEntity* picture) {
    PicturesView tried = *this;
    std::vector<Step> steps;
    if (!tried.BringFrom(picture, steps, 0)) return std::nullopt;
    *this = tried;
    return steps;
  }

  krCEntity* Top() const {
    const Picture* top = nullptr;
    for (const Picture& picture : mPictures)
      if (picture.open && (!top || IndexOf(picture.entity) > IndexOf(top->entity))) top = &picture;
    return top ? top->entity : nullptr;
  }

 private:
  struct Picture {
    krCEntity* entity;
    bool open;
  };

  static s32 IndexOf(krCEntity* picture) { return SubSceneOf(picture)->indexGet(); }

  const Picture* Find(krCEntity* entity) const {
    for (const Picture& picture : mPictures)
      if (picture.entity == entity) return &picture;
    return nullptr;
  }
  Picture* Find(krCEntity* entity) { return const_cast<Picture*>(std::as_const(*this).Find(entity)); }

  bool BringFrom(krCEntity* picture, std::vector<Step>& steps, size_t depth) {
    Picture* wanted = Find(picture);
    if (!wanted) return false;
    if (wanted->open) {
      // Each close-up over it closed in turn, the top one first.
      for (krCEntity* top = Top(); top && top != picture; top = Top())
        if (IndexOf(top) == 0 || !Close(top, steps)) return false;
      return true;
    }
    // A chain of close-ups each opened from the one before is no longer
    // than the level has pictures.
    if (depth > mPictures.size()) return false;
    for (krCEntity* button : mEntities) {
      auto* way = dynamic_cast<krCSubSceneNavigateComponent*>(button->componentGet(krNIds::krCSubSceneNavigateComponent));
      if (!way || way->targetIndexGet() != IndexOf(picture) || !ShownOnItsPicture(button)) continue;
      krCEntity* from = PictureOf(button);
      if (!from || from == picture) continue;
      PicturesView tried = *this;
      std::vector<Step> wayIn;
      if (!tried.BringFrom(from, wayIn, depth + 1)) continue;
      const std::optional<krPoint> at = PicturePointGet(button);
      if (!at) continue;
      tried.Find(picture)->open = true;
      if (tried.Top() != picture) continue;
      *this = tried;
      steps.insert(steps.end(), wayIn.begin(), wayIn.end());
      steps.push_back({button, *at});
      return true;
    }
    return false;
  }

  // The close-up on top closed as a player closes it: one smaller than the
  // screen by a tap beside its picture, where nothing else shows to take the
  // tap; one that fills it by the HUD's exit button, which it shows.
  bool Close(krCEntity* top, std::vector<Step>& steps) {
    std::optional<krPoint> at;
    krCEntity* thing = top;
    if (SubSceneOf(top)->fullScreenGet()) {
      thing = mExitButton;
      if (thing) at = PicturePointGet(thing);
    } else {
      at = BesidePointGet(top);
    }
    if (!at) return false;
    steps.push_back({thing, *at});
    Find(top)->open = false;
    return true;
  }

  // A point of the screen off the close-up's picture that nothing shown
  // takes: no item or button of an open picture, nothing of the HUD.
  std::optional<krPoint> BesidePointGet(krCEntity* closeUp) const {
    // From the close-up's middle, or the screen's edge nearest it, outwards
    // over the whole screen.
    const Screen screen = ScreenGet();
    const krPoint middle = closeUp->worldPosGet();
    const krPoint centre(s32(std::clamp(float(middle.x), screen.left, screen.right - 1)),
                         s32(std::clamp(float(middle.y), screen.top, screen.bottom - 1)));
    const s32 across = s32(std::min(std::max(screen.right - screen.left, screen.bottom - screen.top), 4096.0f));
    std::vector<krCEntity*> shown;
    for (krCEntity* entity : mEntities) {
      if (entity == closeUp || !SpriteOf(entity) || SubSceneOf(entity) || !ShownOnItsPicture(entity)) continue;
      krCEntity* picture = PictureOf(entity);
      const Picture* on = picture ? Find(picture) : nullptr;
      if (picture ? on && on->open : entity->isVisible()) shown.push_back(entity);
    }
    for (s32 ring = 8; ring <= across; ring += 8)
      for (s32 dy = -ring; dy <= ring; dy += 8)
        for (s32 dx = -ring; dx <= ring; dx += 8) {
          if (std::abs(dx) != ring && std::abs(dy) != ring) continue;
          const krPoint at(centre.x + dx, centre.y + dy);
          if (!OnScreen(at) || OnPicture(closeUp, at, false)) continue;
          if (std::none_of(shown.begin(), shown.end(), [&](krCEntity* e) { return OnPicture(e, at, false); }))
            return at;
        }
    return std::nullopt;
  }

  std::vector<krCEntity*> mEntities;
  std::vector<Picture> mPictures;
  krCEntity* mExitButton = nullptr;
};

struct Listed {
  krCEntity* item;
  krCEntity* entry;           // the entry's own entity (its slot)
  bool awaited;               // its list is one the level's end waits for
  std::optional<krPoint> at;  // where the tap (a task: its keys' drops) went; none: not done,
                              // no way reaches it or no point of its picture takes a tap
  std::vector<krCEntity*> keys;  // a task's keys dragged onto its lock; none for a lock already opening
};

inline void StepsTap(const std::vector<Step>& steps, const Tap& tap) {
  for (const Step& step : steps) tap(step.thing, step.at);
}

// A task listed: the lock that names it takes each key it still needs,
// dragged by drag(key, from, to) from a point of the shown key's picture
// to a point of the shown lock's, on the lock's picture brought on top.
// Done only when that picture can be, the lock and every key it needs show
// on it and each has a point to press or drop on; a lock already opening
// (its keys all used before, its effects running) needs nothing more, and
// the task follows it.
inline Listed TaskDo(const std::vector<krCEntity*>& entities, PicturesView& view, krCEntity* task, krCEntity* entry,
                     bool awaited, const Tap& tap, const Drag& drag) {
  Listed done{task, entry, awaited, std::nullopt, {}};
  const krCNameComponent* taskName = NamesOf(task);
  if (!taskName) return done;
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
  if (!lock || !ShownOnItsPicture(lock->entityGet())) return done;
  krCEntity* picture = PictureOf(lock->entityGet());
  const std::optional<krPoint> drop = PicturePointGet(lock->entityGet());
  if (!picture || !drop) return done;
  std::vector<std::pair<krCEntity*, krPoint>> keys;
  for (const krCLockComponent::KeyEntry& needed : lock->keysGet()) {
    if (needed.used) continue;
    std::optional<std::pair<krCEntity*, krPoint>> found;
    for (krCEntity* entity : entities) {
      const krCNameComponent* keyName = NamesOf(entity);
      if (!keyName || keyName->itemNameGet() != needed.name || PictureOf(entity) != picture ||
          !ShownOnItsPicture(entity) || !entity->componentGet(krNIds::krCDraggableKeyComponent))
        continue;
      if (const std::optional<krPoint> from = PicturePointGet(entity)) {
        found = std::make_pair(entity, *from);
        break;
      }
    }
    if (!found) return done;
    keys.push_back(*found);
  }
  const std::optional<std::vector<Step>> way = view.Bring(picture);
  if (!way) return done;
  StepsTap(*way, tap);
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
// runs), a task by drag(key, from, to) of its keys onto its lock, the way to
// each by tap(button or close-up, point), and says which it tapped. An
// entry can hold items the level left unused (one of several places of an
// item): only the one made ready for collection is there to be found.
inline std::vector<Listed> ListedTap(krINode& root, const char* listName, size_t most, const Tap& tap,
                                     const Drag& drag) {
  const std::vector<krCEntity*> entities = EntitiesBelow(root);
  PicturesView view(root);
  std::vector<krCPickListGui*> lists;
  for (krCEntity* entity : entities) {
    if (listName && entity->nameGet() != listName) continue;
    if (auto* list = dynamic_cast<krCPickListGui*>(entity->componentGet(krNIds::krCPickListGui))) lists.push_back(list);
  }
  std::vector<Listed> tapped;
  for (krCPickListGui* list : lists) {
    const bool awaited = list->requiredForActCompletionGet();
    for (krIPickListEntryGui* entry : list->entriesGet()) {
      if (entry->stateGet() != krIPickListEntryGui::kShown || tapped.size() == most) continue;
      for (krCEntity* item : entry->entitiesGet()) {
        const krICollectableComponent* collectable = krICollectableComponent::get(item);
        if (!collectable || collectable->isCollectionTriggered() ||
            collectable->stateGet() != krICollectableComponent::kActivated)
          continue;
        if (dynamic_cast<const krCTaskComponent*>(collectable)) {
          tapped.push_back(TaskDo(entities, view, item, entry->entityGet(), awaited, tap, drag));
          break;
        }
        Listed listed{item, entry->entityGet(), awaited, std::nullopt, {}};
        krCEntity* picture = PictureOf(item);
        const std::optional<std::vector<Step>> way =
            picture && ShownOnItsPicture(item) ? view.Bring(picture) : std::nullopt;
        if (way) {
          StepsTap(*way, tap);
          listed.at = PicturePointGet(item);
          tap(item, listed.at.value_or(item->worldPosGet()));
        }
        tapped.push_back(listed);
        break;
      }
    }
  }
  return tapped;
}

}  // namespace listedtap
