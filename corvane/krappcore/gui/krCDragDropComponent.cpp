/*
 * Carries an entity along with one pointer and tells the GUI dispatcher how the drag ended. A
 * fresh entity is built here, attached by the caller and handed the pointer through dragStart;
 * moves then place it in its parent's space until a release or a cancel.
 */
#include "krappcore/gui/krCDragDropComponent.h"

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

krCEntity* krCDragDropComponent::dragEntityCreate(const krStr& name, const std::shared_ptr<krCBrush>& brush,
                                                  const krPoint& position) {
  auto* entity = new krCEntity(name);
  if (auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent)))
    sprite->brushSet(brush);
  entity->componentAdd(krNIds::krCDragDropComponent);
  entity->posSet(position);
  return entity;
}

void krCDragDropComponent::dragStart(const krPoint& point, s32 pointerIndex) {
  if (gestureStateGet() != kIdle || pointersDownGet() != 0)
    krReport("krCDragDropComponent::dragStart",
             "dragStart() should be called immediately after creating the DragDropComponent.\n");
  // A negative index, meaning no particular pointer, is taken as pointer 0.
  dragStateEnter(point, pointerIndex < 0 ? 0u : static_cast<u32>(pointerIndex));
}

void krCDragDropComponent::onDragMove(const krPoint& point) {
  // Not yet attached: there is no parent space, so the world is taken as it.
  krPoint local = point;
  if (krINode* parent = entityGet()->parentGet()) {
    local = krPoint(0, 0);
    // Positions are relative to the parent: under an unscaled parent at (100, 50), a pointer at
    // (130, 70) puts the entity at (30, 20).
    parent->posWorldToLocal(point, local);
  }
  entityGet()->posSet(local);
}

void krCDragDropComponent::onDragEnd(const krPoint& point) {
  // The release may lie away from the last move, so the entity is placed before listeners hear of
  // the drop.
  onDragMove(point);
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::DragDropCompDragEnd, krIMessageDispatcher::emptyPayloadGet());
}

// The entity stays where the last move left it.
void krCDragDropComponent::onDragCancel(const krPoint&) {
  if (krCGuiMessageDispatcher* dispatcher = krCGuiMessageDispatcher::instanceGet())
    dispatcher->messageDispatch(krNIds::DragDropCompDragCancel, krIMessageDispatcher::emptyPayloadGet());
}
