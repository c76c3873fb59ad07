// The base of every component that reacts to the pointer on its entity's
// sprite (buttons, check boxes, sliders, drag and drop, the mini-games). It
// listens to the input manager's pointer messages, hit-tests them against the
// sprite and runs a small gesture state machine per component: taps, drags
// (a move of more than 16 pixels along an axis from the press), two-pointer
// pinches and, with a mouse, hovering. While it tracks a pointer it holds the
// input manager's priority listener.
#pragma once

#include <vector>

#include "krappcore/krIInputManager.h"
#include "krcore/krIMessageListenerComponent.h"

class krIGestureHandlingComponent : public krIMessageListenerComponent {
 public:
  enum GestureState : s32 {
    kIdle = 0,
    kHovering = 1,
    kPressed = 2,
    kTapping = 3,
    kDragging = 4,
    kPinching = 5,
    kFinishing = 6,
  };
  static constexpr s32 kDragDistance = 16;

  struct PointerRecord {
    krPoint pos{0, 0};
    bool down = false;
  };

  krIGestureHandlingComponent(krCEntity* owner, bool tap, bool drag, bool pinch);
  ~krIGestureHandlingComponent() override;

  void gestureTypesSet(bool tap, bool drag, bool pinch);
  bool hitTest(const krPoint& point);
  // Whether a press at the point starts a gesture: on the entity's sprite,
  // unless a control answers for a wider place of its own.
  virtual bool pressHitTest(const krPoint& point) { return hitTest(point); }

  // "pointerDown", "pointerMove" and "pointerUp" with the input manager, in
  // that order; shared with the other pointer listeners (modal GUIs).
  // False when there is no input manager.
  static bool pointerListenersRegister(krIMessageListener* listener);
  static void pointerListenersDeregister(krIMessageListener* listener);

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;
  // Back to idle with no pointer down, the look off and the priority
  // listener given back; a drag in progress ends through onDragCancel, a
  // pinch through onPinchEnd.
  void pointerCancel() override;

  s32 gestureStateGet() const { return mGestureState; }
  s32 pointersDownGet() const { return mPointersDown; }
  bool pressedGet() const { return mPressed; }
  // Where the last tap on the component was let go, as its message gave it.
  const krPoint& tapPosGet() const { return mTapPos; }

  virtual void gestureReset();
  virtual bool inputEnabledGet() = 0;
  virtual bool pressedVisualUpdate() { return false; }
  virtual void onTap() {}
  virtual void onDragStart(const PointerRecord&) {}
  virtual void onDragMove(const krPoint&) {}
  virtual void onDragEnd(const krPoint&) {}
  // The drag is taken from the component where the pointer last was: it
  // ends there as if let go; a control whose drop acts (a key onto its lock,
  // a piece snapping home) drops nothing instead.
  virtual void onDragCancel(const krPoint& point) { onDragEnd(point); }
  virtual void onPinchStart(const PointerRecord&, const PointerRecord&) {}
  virtual void onPinchMove(const krPoint&, const krPoint&, u32) {}
  virtual void onPinchEnd(const krPoint&, const krPoint&, u32) {}

 protected:
  // Takes over a pointer that is already down (pressed on something else):
  // the drag state with that one pointer down at the point, and the priority
  // listener, so the pointer's moves and release come here. No drag-start
  // hook runs. False when a gesture or a pointer was already in progress
  // (it is replaced all the same).
  bool dragStateEnter(const krPoint& point, u32 index);

 private:
  bool pointerDownProcess(const krPointerMessageData& data);
  bool gestureStartProcess(const krPointerMessageData& data, bool hitTested);
  void tapStartProcess(const krPointerMessageData& data, u32 index);
  void dragStartProcess(const krPointerMessageData& data, u32 index);
  void pinchStartProcess(const krPointerMessageData& data, u32 index);
  bool pointerMoveProcess(const krPointerMessageData& data, u32 index, bool down);
  bool hoverProcess(const krPointerMessageData& data);
  // The pointer has left: the hover's priority listener and look are given back.
  void hoverEnd();
  bool pointerUpProcess(const krPointerMessageData& data, u32 index);
  void tapEndProcess(const krPointerMessageData& data);
  void dragEndProcess(const krPointerMessageData& data, u32 index);
  void pinchEndProcess(const krPointerMessageData& data, u32 index);
  bool pointerDownStealProcess(const krPointerMessageData& data);

  // Null for an index outside the input points, whoever sent it.
  PointerRecord* record(u32 index);
  void lookOn();
  void lookOff();
  void priorityTake();
  void priorityRelease();

  std::vector<PointerRecord> mPointers;
  s32 mGestureState = kIdle;
  s32 mPointersDown = 0;
  bool mPressed = false;
  bool mMousePointer = false;
  bool mTapEnabled;
  bool mDragEnabled;
  bool mPinchEnabled;
  bool mRegistered = false;
  krPoint mTapPos{0, 0};
};
