/*
 * Turns pointer messages into taps, drags, two-pointer pinches and mouse hovers for one component.
 * messageProcess drops a hover the pointer has left, then hands each message to the down, move, up
 * or steal handler, which acts on mGestureState. A press picks the first state from the enabled
 * gesture kinds, moves may turn it into a drag, a second pointer may turn it into a pinch, and
 * releases wind it down. mPointers holds each pointer's last place and whether it takes part,
 * while mPointersDown counts the pointers that must lift before the component is idle again.
 */
#include "krappcore/krIGestureHandlingComponent.h"

#include <cstdlib>

#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"

namespace {
// Serves the paths that set up or start something; the paths that give things back ask
// instanceFind instead, because they can run at shut-down.
krIInputManager* Input() { return krIInputManager::instanceGet(); }

// The payload's extra object: its operation in slot 3 is called when a second
// pointer starts a pinch.
struct krIPointerExtra {
  // These empty operations only hold places: pinchJoined must stay the fourth virtual, since the
  // call goes by position in the table and the payload's object is cast without a check.
  virtual void slot0() {}
  virtual void slot1() {}
  virtual void slot2() {}
  virtual void pinchJoined() {}
  virtual ~krIPointerExtra() = default;
};
}  // namespace

// Pointer type and point count are read once, here. Without an input manager mPointers stays
// empty, record() gives null for every index, and gestureStartProcess then refuses every press.
krIGestureHandlingComponent::krIGestureHandlingComponent(krCEntity* owner, bool tap, bool drag, bool pinch)
    : krIMessageListenerComponent(owner, 0), mTapEnabled(tap), mDragEnabled(drag), mPinchEnabled(pinch) {
  if (krIInputManager* input = Input()) {
    mMousePointer = input->pointerTypeGet() == krIInputManager::kPointerMouse;
    // Clamped before the cast, because a negative count turned into size_t would ask for an
    // enormous vector.
    mPointers.resize(static_cast<size_t>(input->maxInputPointsGet() > 0 ? input->maxInputPointsGet() : 0));
  }
}

krIGestureHandlingComponent::~krIGestureHandlingComponent() {
  // The manager must not keep a priority listener that no longer exists.
  if (krIInputManager* input = krIInputManager::instanceFind())
    if (input->priorityListenerGet() == this) input->priorityListenerDeregister(this);
}

void krIGestureHandlingComponent::gestureTypesSet(bool tap, bool drag, bool pinch) {
  // The report does not stop the change: a running gesture keeps its state, and only later
  // decisions see the new flags.
  if (mGestureState != kIdle)
    krReport("krIGestureHandlingComponent::gestureTypesSet", "Not safe to change input type during a gesture.\n");
  mTapEnabled = tap;
  mDragEnabled = drag;
  mPinchEnabled = pinch;
}

bool krIGestureHandlingComponent::hitTest(const krPoint& point) {
  // The cast relies on whatever is stored under this identifier being a krCSpriteComponent.
  auto* sprite = static_cast<krCSpriteComponent*>(entityGet()->componentGet(krNIds::krCSpriteComponent));
  if (!sprite) {
    krReport("krIGestureHandlingComponent::hitTest",
             "Expected a sprite component on entities with a GestureHandlingComponent.\n");
    return false;
  }
  return sprite->pointHitTest(point, true);
}

bool krIGestureHandlingComponent::pointerListenersRegister(krIMessageListener* listener) {
  krIInputManager* input = Input();
  if (!input) return false;
  input->listenerRegister(krNIds::pointerDown, listener);
  input->listenerRegister(krNIds::pointerMove, listener);
  input->listenerRegister(krNIds::pointerUp, listener);
  return true;
}

void krIGestureHandlingComponent::pointerListenersDeregister(krIMessageListener* listener) {
  // At shut-down the input manager may already be gone.
  if (krIInputManager* input = krIInputManager::instanceFind()) {
    input->listenerDeregister(krNIds::pointerDown, listener);
    input->listenerDeregister(krNIds::pointerMove, listener);
    input->listenerDeregister(krNIds::pointerUp, listener);
  }
}

void krIGestureHandlingComponent::messagesRegister() {
  // Keeps the result rather than plain true, so a call made without an input manager can be
  // repeated later, while a successful one is not doubled.
  if (!mRegistered) mRegistered = pointerListenersRegister(this);
}

void krIGestureHandlingComponent::messagesDeregister() {
  if (!mRegistered) return;
  mRegistered = false;
  pointerListenersDeregister(this);
}

bool krIGestureHandlingComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (!payload) return false;
  const auto& data = *static_cast<const krPointerMessageData*>(payload);
  // A press or release can come with no move before it (a click made where
  // the window had not seen the pointer, or a press a text field took
  // first): its place alone tells that the pointer has left, and a hover
  // kept would hold the priority listener and the lit look away from it.
  if (mGestureState == kHovering && type != krNIds::pointerDownSteal && !hitTest(data.pos))
    hoverEnd();
  // Stands after the hover check, so a component disabled while hovered still gives up its look
  // and the priority listener.
  if (!inputEnabledGet()) return false;
  if (type == krNIds::pointerDown) return pointerDownProcess(data);
  if (type == krNIds::pointerMove) return pointerMoveProcess(data, data.index, data.down);
  if (type == krNIds::pointerUp) return pointerUpProcess(data, data.index);
  if (type == krNIds::pointerDownSteal) return pointerDownStealProcess(data);
  return false;
}

krIGestureHandlingComponent::PointerRecord* krIGestureHandlingComponent::record(u32 index) {
  return index < mPointers.size() ? &mPointers[index] : nullptr;
}

void krIGestureHandlingComponent::lookOn() {
  if (mPressed) return;
  // Set before the update, so that an override reading pressedGet() sees the new look; the guard
  // above keeps the update to real changes.
  mPressed = true;
  pressedVisualUpdate();
}

void krIGestureHandlingComponent::lookOff() {
  if (!mPressed) return;
  mPressed = false;
  pressedVisualUpdate();
}

void krIGestureHandlingComponent::priorityTake() {
  krIInputManager* input = Input();
  if (input && input->priorityListenerGet() != this) input->priorityListenerRegister(this);
}

void krIGestureHandlingComponent::priorityRelease() {
  krIInputManager* input = krIInputManager::instanceFind();
  // Releases only its own registration; another listener that has taken priority since is left
  // alone.
  if (input && input->priorityListenerGet() == this) input->priorityListenerDeregister(this);
}

bool krIGestureHandlingComponent::pointerDownProcess(const krPointerMessageData& data) {
  if (mGestureState == kIdle || mGestureState == kHovering) return gestureStartProcess(data, false);
  if (mGestureState == kTapping) return false;
  if (!mMousePointer) {
    if (mGestureState == kPinching || mGestureState == kFinishing) {
      // Further fingers do not change the gesture but are counted, because pointerUpProcess
      // returns to idle only when the count reaches zero.
      ++mPointersDown;
      return true;
    }
    if (mGestureState == kDragging) {
      ++mPointersDown;
      if (mPinchEnabled && data.index <= 1) {
        // The drag is closed first, so the hooks run as onDragEnd and then onPinchStart, and
        // pinchStartProcess replaces the kFinishing left by the drag's end.
        dragEndProcess(data, data.index);
        pinchStartProcess(data, data.index);
      }
      return true;
    }
    if (mGestureState == kPressed) {
      ++mPointersDown;
      // The count already includes this pointer: the first press made it 1, so 2 means the second
      // finger has just landed.
      if (mPinchEnabled && mPointersDown == 2) pinchStartProcess(data, data.index);
      return true;
    }
  }
  krReport("krIGestureHandlingComponent::pointerDownProcess", "Down State not handled yet.\n");
  return false;
}

bool krIGestureHandlingComponent::gestureStartProcess(const krPointerMessageData& data, bool hitTested) {
  if (mPointersDown != 0)
    krReport("krIGestureHandlingComponent::gestureStartProcess",
             "Not expecting to get here when any pointers are down.\n");
  if (!hitTested && !pressHitTest(data.pos)) return false;
  if (data.index == 0) {
    if (!record(0)) return false;
    if (mGestureState == kIdle) priorityTake();
    if (mTapEnabled) {
      // With tap alone the gesture is settled at once as kTapping. With drag or pinch also enabled
      // it waits in kPressed until a long enough move, a second pointer or the release decides.
      if (mDragEnabled || mPinchEnabled) {
        mGestureState = kPressed;
        *record(0) = PointerRecord{data.pos, true};
        lookOn();
      } else {
        tapStartProcess(data, 0);
      }
    } else if (mDragEnabled) {
      dragStartProcess(data, 0);
    }
    ++mPointersDown;
    return true;
  }
  // A second finger can open a pinch alone when the first went down elsewhere. Only this one is
  // counted, so mPointersDown is 1 and the first release of either finger takes the pinch through
  // kFinishing to kIdle.
  if (data.index == 1) {
    if (mMousePointer || !mPinchEnabled || !record(1)) return false;
    ++mPointersDown;
    if (data.extra) static_cast<krIPointerExtra*>(data.extra)->pinchJoined();
    priorityTake();
    pinchStartProcess(data, 1);
    return true;
  }
  return false;
}

void krIGestureHandlingComponent::tapStartProcess(const krPointerMessageData& data, u32 index) {
  if (mDragEnabled || mPinchEnabled) krReport("krIGestureHandlingComponent::tapStartProcess", "Broken logic.\n");
  mGestureState = kTapping;
  lookOn();
  if (PointerRecord* r = record(index)) *r = PointerRecord{data.pos, true};
}

void krIGestureHandlingComponent::dragStartProcess(const krPointerMessageData& data, u32 index) {
  PointerRecord* r = record(index);
  if (!r) return;
  mGestureState = kDragging;
  *r = PointerRecord{data.pos, true};
  // The record already holds the current place, not the press: pressed at x 100 and moved to 117,
  // the hook receives 117.
  onDragStart(*r);
  onDragMove(data.pos);
  lookOff();
}

void krIGestureHandlingComponent::pinchStartProcess(const krPointerMessageData& data, u32 index) {
  // A pinch needs two records; with fewer input points there is no pinch.
  PointerRecord* r = record(index);
  if (!r || !record(0) || !record(1)) return;
  mGestureState = kPinching;
  r->pos = data.pos;
  // Both are marked as taking part, since pointerMoveProcess ignores a pointer whose record is not
  // down.
  record(0)->down = true;
  record(1)->down = true;
  onPinchStart(*record(0), *record(1));
}

bool krIGestureHandlingComponent::pointerMoveProcess(const krPointerMessageData& data, u32 index, bool down) {
  if (mMousePointer && !down) return hoverProcess(data);
  PointerRecord* r = record(index);
  if (!r || !r->down) return false;
  switch (mGestureState) {
    case kPressed: {
      // The press position is not advanced in this state, so slow drift adds up. From x 100, a
      // move to 116 is still a press and 117 starts the drag.
      const krPoint d = data.pos - r->pos;
      if (std::abs(d.x) > kDragDistance || std::abs(d.y) > kDragDistance) dragStartProcess(data, index);
      return true;
    }
    case kTapping: {
      // Sliding off the sprite only puts the look out and sliding back restores it; the tap itself
      // is decided at the release.
      const bool over = hitTest(data.pos);
      if (over != mPressed) {
        mPressed = over;
        pressedVisualUpdate();
      }
      return true;
    }
    case kDragging:
      onDragMove(data.pos);
      r->pos = data.pos;
      return true;
    case kPinching: {
      // The step since this pointer's last message, which is why r->pos is updated only after the
      // hook: from (40, 10) to (43, 10) gives (3, 0).
      const krPoint d = data.pos - r->pos;
      onPinchMove(data.pos, d, index);
      r->pos = data.pos;
      return true;
    }
    default:
      krReport("krIGestureHandlingComponent::pointerMoveProcess", "Move State not handled yet.\n");
      return false;
  }
}

bool krIGestureHandlingComponent::hoverProcess(const krPointerMessageData& data) {
  if (mGestureState == kIdle && hitTest(data.pos)) {
    if (mPressed) return false;
    mPressed = true;
    // The override's result decides whether there is a hover at all; the base returns false, so
    // such a component takes neither the priority listener nor kHovering.
    if (!pressedVisualUpdate()) return false;
    priorityTake();
    mGestureState = kHovering;
    return true;
  }
  // Still hovering: the pointer is still over the component (a move off it
  // has ended the hover before it came here).
  return mGestureState == kHovering;
}

void krIGestureHandlingComponent::hoverEnd() {
  priorityRelease();
  mGestureState = kIdle;
  lookOff();
}

bool krIGestureHandlingComponent::pointerUpProcess(const krPointerMessageData& data, u32 index) {
  if (mGestureState == kIdle || mGestureState == kHovering) return false;
  if (mMousePointer && index != 0) return false;
  if (mPointersDown > 0) --mPointersDown;
  PointerRecord* r = record(index);
  if (r && r->down) {
    if (mGestureState == kFinishing)
      krReport("krIGestureHandlingComponent::pointerUpProcess", "Pointer should not be in the gesture in this state.\n");
    r->down = false;
    if (mGestureState == kPressed || mGestureState == kTapping) {
      // Returns straight afterwards, as tapEndProcess has settled state and priority itself and
      // onTap may have closed the GUI.
      tapEndProcess(data);
      return true;
    }
    if (mGestureState == kDragging) dragEndProcess(data, index);
    else if (mGestureState == kPinching) pinchEndProcess(data, index);
  }
  // Reached also by pointers outside the gesture: lifting the last finger ends kFinishing
  // whichever finger it is.
  if (mPointersDown == 0) {
    priorityRelease();
    mGestureState = kIdle;
  }
  return true;
}

void krIGestureHandlingComponent::tapEndProcess(const krPointerMessageData& data) {
  lookOff();
  if (mPointersDown == 0) {
    mGestureState = kIdle;
    priorityRelease();
  } else {
    mGestureState = kFinishing;
  }
  // Settled first: the tap may close the GUI that holds this component.
  if (hitTest(data.pos)) {
    // Stored before the hook, so onTap can read it through tapPosGet().
    mTapPos = data.pos;
    onTap();
  }
}

void krIGestureHandlingComponent::dragEndProcess(const krPointerMessageData& data, u32) {
  // Settled first: the drop may open a window over the component, which
  // would take the ending drag for one still running.
  mGestureState = kFinishing;
  lookOff();
  // A last move to the release point, so the owner's position is current when onDragEnd runs.
  onDragMove(data.pos);
  onDragEnd(data.pos);
}

void krIGestureHandlingComponent::pinchEndProcess(const krPointerMessageData& data, u32 index) {
  PointerRecord* r = record(index);
  const krPoint d = r ? data.pos - r->pos : krPoint(0, 0);
  onPinchMove(data.pos, d, index);
  onPinchEnd(data.pos, d, index);
  // The count was lowered before this call. One finger left goes back to kPressed with its record
  // still down, and the drag distance is measured from its last place in the pinch.
  if (mPointersDown == 1) {
    mGestureState = kPressed;
    if (r) r->down = false;
  } else {
    // Clearing both records makes later moves be ignored until the remaining pointers lift.
    mGestureState = kFinishing;
    if (record(0)) record(0)->down = false;
    if (record(1)) record(1)->down = false;
  }
  lookOff();
}

bool krIGestureHandlingComponent::pointerDownStealProcess(const krPointerMessageData& data) {
  if (mGestureState != kIdle && mGestureState != kHovering) return false;
  // Taken as a press that needs no hit test, so that the release ends it: a
  // press counted without a gesture would swallow a later release meant for
  // another control.
  if (data.index != 0) return false;
  return gestureStartProcess(data, true);
}

void krIGestureHandlingComponent::pointerCancel() {
  const s32 state = mGestureState;
  // Where the pointer that took part was last, and which one it was.
  u32 index = 0;
  while (index < mPointers.size() && !mPointers[index].down) ++index;
  const krPoint last = index < mPointers.size() ? mPointers[index].pos : krPoint(0, 0);
  // Settled before the hooks run, which may open or close windows.
  mGestureState = kIdle;
  mPointersDown = 0;
  for (PointerRecord& r : mPointers) r.down = false;
  priorityRelease();
  lookOff();
  // Works from the saved state, as mGestureState is already idle. A cancelled press or tap gets no
  // hook, so onTap does not run.
  if (state == kDragging) onDragCancel(last);
  else if (state == kPinching) onPinchEnd(last, krPoint(0, 0), index < mPointers.size() ? index : 0);
}

bool krIGestureHandlingComponent::dragStateEnter(const krPoint& point, u32 index) {
  const bool wasIdle = mGestureState == kIdle && mPointersDown == 0;
  mGestureState = kDragging;
  if (PointerRecord* r = record(index)) *r = PointerRecord{point, true};
  // Set to one, not increased, so that the release of the pointer taken over brings the count to
  // zero and ends the gesture.
  mPointersDown = 1;
  priorityTake();
  return wasIdle;
}

// Calls no drag or pinch end hook, unlike pointerCancel.
void krIGestureHandlingComponent::gestureReset() {
  mGestureState = kIdle;
  if (record(0)) record(0)->down = false;
  lookOff();
  mPointersDown = 0;
}
