/*
 * Moves a key through a drag: a press hides it and puts a drag entity beside it under the same
 * parent, and the end of the drag decides whether it shows again. messageProcess routes the
 * events, and mDragging marks the one key a drag belongs to, since the drag messages are not
 * checked for a sender. The drag entity is not kept as a pointer but found again by the name
 * dragEntityNameGet builds. A drop runs dragEndHandle, which offers the key to the locks; the
 * cancel paths go through dragEntityRemove instead.
 */
#include "krhogcore/components/krCDraggableKeyComponent.h"

#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCDragDropComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCLockComponent.h"
#include "krhogcore/components/krCNameComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

// krReport takes its format as a literal.
#define KR_NO_SPRITE_TEXT "Expected a sprite component on entities with a GestureHandlingComponent.\n"

namespace {

// For an item named "key" the suffix "C.png" gives "inventoryIcons/keyC.png". Without a name
// component the item part is empty and the path is "inventoryIcons/C.png".
krStr iconPathGet(krCEntity* key, const char* suffix) {
  krCNameComponent* names = krCNameComponent::get(key);
  return krStr("inventoryIcons/") + (names ? names->itemNameGet() : krStr()) + suffix;
}

krCSpriteComponent* spriteOf(krCEntity* entity) {
  return entity ? static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent)) : nullptr;
}

// Null without a brush manager, so callers have to check the result.
std::shared_ptr<krCBrush> brushLoad(const krStr& path) {
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  return brushes ? brushes->brushGet(krCResourceName(path, 0), true) : nullptr;
}

// Children are visited before their parent, so a lock nested inside another lock's entity is
// offered the key first. The node itself must not be null.
void lockHoldersCollect(krINode* node, std::vector<krCEntity*>& found) {
  for (krINode* child : node->childrenGet()) lockHoldersCollect(child, found);
  auto* entity = dynamic_cast<krCEntity*>(node);
  if (entity && entity->componentGet(krNIds::krCLockComponent)) found.push_back(entity);
}

}  // namespace

// Switching the ghost on only permits it; it is drawn once a hint is active as well.
krIComponent* krCDraggableKeyComponent::create(krCEntity* owner) {
  if (auto* ghost = static_cast<krCGhostSpriteComponent*>(owner->componentAdd(krNIds::krCGhostSpriteComponent)))
    ghost->enabledSet(true);
  return new krCDraggableKeyComponent(owner);
}

// Creation and lookup both use this name, so it must stay the same for the length of a drag.
krStr krCDraggableKeyComponent::dragEntityNameGet() const { return mEntity->nameGet() + "DragDrop"; }

void krCDraggableKeyComponent::stateSave(krStr& text) { krINode::boolSave(text, mDragging); }

// Only a key saved in mid-drag is made visible; otherwise the visibility is left as it is, so a
// used key is not brought back here. The flag is cleared because the loaded key starts with no
// drag running.
void krCDraggableKeyComponent::stateLoad(krStr& text) {
  if (krINode::boolLoad(text)) mEntity->visibleSet(true);
  mDragging = false;
}

void krCDraggableKeyComponent::messagesRegister() {
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerRegister(krNIds::pointerDown, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerRegister(krNIds::DragDropCompDragEnd, this);
    gui->listenerRegister(krNIds::DragDropCompDragCancel, this);
  }
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) hog->listenerRegister(krNIds::resetLevel, this);
}

// Mirrors messagesRegister; a message added there has to be removed here too.
void krCDraggableKeyComponent::messagesDeregister() {
  if (krIInputManager* input = krIInputManager::instanceFind()) input->listenerDeregister(krNIds::pointerDown, this);
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind()) {
    gui->listenerDeregister(krNIds::DragDropCompDragEnd, this);
    gui->listenerDeregister(krNIds::DragDropCompDragCancel, this);
  }
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
    hog->listenerDeregister(krNIds::resetLevel, this);
}

bool krCDraggableKeyComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::pointerDown) {
    const auto* pointer = static_cast<const krPointerMessageData*>(payload);
    // The hit test stands last because it does more than test: on a hit it builds the drag entity
    // and hides the key. Other pointers than index 0 and presses during a drag must be turned away
    // before that.
    if (!pointer || pointer->index != 0 || mDragging || !startDragEventIfHit(*pointer)) return false;
    mDragging = true;
    return true;
  }
  if (type == krNIds::DragDropCompDragEnd) {
    // The message says nothing here about whose drag ended, so keys that are not being dragged
    // ignore it.
    if (!mDragging) return false;
    dragEndHandle();
    return true;
  }
  if (type == krNIds::DragDropCompDragCancel) {
    if (!mDragging) return false;
    dragEntityRemove();
    mEntity->visibleSet(true);
    return true;
  }
  if (type == krNIds::resetLevel) {
    mDragging = false;
    mEntity->visibleSet(true);
  }
  return false;
}

// Prefers the icon file and falls back to the brush of the key's own sprite. Null, with a report,
// when there is neither.
std::shared_ptr<krCBrush> krCDraggableKeyComponent::inventoryIconGet() {
  const krStr icon = iconPathGet(mEntity, "C.png");
  if (krIFile::exists(krCResourceName(icon, 0))) return brushLoad(icon);
  krCSpriteComponent* sprite = spriteOf(mEntity);
  if (!sprite) {
    krReport("krCDraggableKeyComponent::inventoryIconGet", KR_NO_SPRITE_TEXT);
    return nullptr;
  }
  return sprite->brushGet();
}

bool krCDraggableKeyComponent::startDragEventIfHit(const krPointerMessageData& pointer) {
  krCSpriteComponent* sprite = spriteOf(mEntity);
  if (!sprite) {
    krReport("krCDraggableKeyComponent::startDragEventIfHit", KR_NO_SPRITE_TEXT);
    return false;
  }
  if (!sprite->pointHitTest(pointer.pos, true)) return false;
  std::shared_ptr<krCBrush> icon = inventoryIconGet();
  const krStr hitImage = iconPathGet(mEntity, "C_hit.png");
  if (icon && krIFile::exists(krCResourceName(hitImage, 0)))
    if (std::shared_ptr<krCBrush> hit = brushLoad(hitImage)) icon->parentBrushSet(hit);
  // Takes the key's own position, which fits because the drag entity is added under the key's
  // parent below.
  krCEntity* drag = krCDragDropComponent::dragEntityCreate(dragEntityNameGet(), icon, mEntity->posGet());
  if (auto* dragDrop = static_cast<krCDragDropComponent*>(drag->componentGet(krNIds::krCDragDropComponent)))
    dragDrop->dragStart(pointer.pos, static_cast<s32>(pointer.index));
  if (krINode* parent = mEntity->parentGet()) parent->childAdd(drag);
  mEntity->visibleSet(false);
  return true;
}

// Settles a drop. With no level or no sub-scene on top the list of locks stays empty, so nothing
// takes the key and it returns.
void krCDraggableKeyComponent::dragEndHandle() {
  mDragging = false;
  krINode* parent = mEntity->parentGet();
  auto* drag = parent ? dynamic_cast<krCEntity*>(parent->descendantFind(dragEntityNameGet())) : nullptr;
  if (!drag) {
    krReport("krCDraggableKeyComponent::dragEndHandle", "Expected to find the DragDrop entity we created.\n");
    return;
  }
  std::vector<krCEntity*> locks;
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (krCSubSceneComponent* subScene = level ? level->currentSubSceneGet() : nullptr)
    lockHoldersCollect(subScene->entityGet(), locks);
  bool used = false;
  bool neededElsewhere = false;
  krCSpriteComponent* dropped = spriteOf(drag);
  // The loop does not stop at the first lock that takes the key, so one drop can serve several.
  // Only locks that refused it are asked whether they still need it.
  for (krCEntity* holder : locks) {
    auto* lock = static_cast<krCLockComponent*>(holder->componentGet(krNIds::krCLockComponent));
    if (lock->keyUse(mEntity, dropped)) {
      used = true;
      krStr name = mEntity->nameGet();
      if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
        gui->messageDispatch(krNIds::tutorialButtonPressed, &name);
    } else if (lock->keyIsNeeded(mEntity)) {
      neededElsewhere = true;
    }
  }
  // With two locks, one taking the key and the other still needing it, the key returns; if the
  // other does not need it, the key stays hidden. If neither took it, it returns in any case.
  if (!used || neededElsewhere) mEntity->visibleSet(true);
  // Destroyed last, because keyUse is given the sprite of this entity in the loop above.
  drag->destroy();
}

// Unlike the DragDropCompDragCancel branch, this leaves the key hidden. It also works with no drag
// running, since the removal then finds nothing to destroy.
void krCDraggableKeyComponent::dragCancel() {
  dragEntityRemove();
  mEntity->visibleSet(false);
}

void krCDraggableKeyComponent::dragEntityRemove() {
  mDragging = false;
  if (krINode* parent = mEntity->parentGet())
    if (krINode* drag = parent->descendantFind(dragEntityNameGet())) drag->destroy();
}
