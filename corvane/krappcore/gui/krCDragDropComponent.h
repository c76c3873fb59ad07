// Makes its entity follow one pointer until it is released, then announces
// the drop with "DragDropCompDragEnd" (no data: the listener knows its own
// drag), or a drag taken away without a drop (a modal window opened over
// it) with "DragDropCompDragCancel". The game lifts a fresh entity out of a panel while the pointer is
// already down (dragEntityCreate, attach, dragStart); a layout element of
// this type is dragged by a press on its sprite instead.
#pragma once

#include <memory>

#include "krappcore/krIGestureHandlingComponent.h"

class krCBrush;

class krCDragDropComponent : public krIGestureHandlingComponent {
 public:
  explicit krCDragDropComponent(krCEntity* owner) : krIGestureHandlingComponent(owner, false, true, false) {}
  ~krCDragDropComponent() override = default;

  // A new entity without a parent, with a sprite of the brush and this
  // component, at the position; the caller attaches it before the pointer's
  // next message.
  static krCEntity* dragEntityCreate(const krStr& name, const std::shared_ptr<krCBrush>& brush, const krPoint& position);
  // Hands the pointer that is down at the point over to the component.
  void dragStart(const krPoint& point, s32 pointerIndex);

  bool inputEnabledGet() override { return true; }
  void onDragMove(const krPoint& point) override;
  void onDragEnd(const krPoint& point) override;
  void onDragCancel(const krPoint& point) override;
};
