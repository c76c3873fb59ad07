/*
 * Turns finger gestures into one zoom and one offset and sets them on the top visible sub-scene.
 * The move callbacks only record: a pinch leaves its wanted zoom in mPinchZoom, a drag adds up
 * mDragDelta. update() then takes both in, zoom before pan, because the pan limit depends on the
 * new zoom. Only the start of a pinch and the completed level change the picture outside update().
 */
#include "krhogcore/components/krCSubSceneViewComponent.h"

#include <cmath>
#include <typeinfo>

#include "krappcore/krIDisplay.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krIHogLevel.h"

namespace {

float fingerDistance(const krPoint& a, const krPoint& b) {
  const float dx = float(a.x - b.x), dy = float(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

krCSubSceneComponent* subSceneOf(const krCEntity* entity) {
  return entity ? static_cast<krCSubSceneComponent*>(entity->componentGet(krNIds::krCSubSceneComponent)) : nullptr;
}

// Beyond the limit on either side by how much; 0 within it.
s32 overshootGet(s32 offset, s32 limit) {
  // With a limit of 100, an offset of 130 gives 30 and one of -130 gives -30; the sign tells the
  // side.
  if (offset < -limit) return offset + limit;
  if (offset > limit) return offset - limit;
  return 0;
}

// A drag further out goes slower the further out the picture already is.
s32 dragDamp(s32 delta, s32 overshoot) {
  // At an overshoot of 10 a drag of 12 moves 12 / (10 / 2 + 1) = 2, and one of 5 is rounded down
  // to nothing. The second case mirrors this for the other side. A drag back towards the picture
  // matches neither and keeps its full length.
  if (overshoot > 0 && delta > 0) return delta / (overshoot / 2 + 1);
  if (overshoot < 0 && delta < 0) return delta / (1 - overshoot / 2);
  return delta;
}

krPoint plus(const krPoint& a, const krPoint& b) { return krPoint(a.x + b.x, a.y + b.y); }

// The part of the overshoot to take off in this frame. From 9 the picture goes to 5, 3, 2, 1 and
// 0. An overshoot of 1 is returned whole, because halving it gives 0 and the picture would stay
// one unit out.
s32 springBack(s32 overshoot) { return overshoot == 1 || overshoot == -1 ? overshoot : overshoot / 2; }

}  // namespace

krCSubSceneViewComponent::krCSubSceneViewComponent(krCEntity* owner)
    : krIGestureHandlingComponent(owner, true, true, true) {
  krIInputManager* input = krIInputManager::instanceFind();
  // Leaving here keeps zoom and pan off and the maximum zoom at 1.0.
  if (!input || input->pointerTypeGet() == krIInputManager::kPointerMouse) return;
  if (krIDisplay* display = krIDisplay::instanceGet()) {
    // Taken once, as the size of the picture at zoom 1; panLimitGet() scales it and compares it
    // with the size visible at that moment.
    mCanvasWidth = display->visibleCanvasWidthGet();
    mCanvasHeight = display->visibleCanvasHeightGet();
  }
  mMaximumZoom = kTouchMaximumZoom;
  mZoomEnabled = true;
  mPanEnabled = true;
}

krCEntity* krCSubSceneViewComponent::topSubSceneGet() {
  krIHogLevel* level = krIHogLevel::instanceGet();
  if (!level) return nullptr;
  krCEntity* top = nullptr;
  for (krCEntity* entity : level->entitiesWithComponentTypeGet(typeid(krCSubSceneComponent)))
    if (entity->isVisible()) top = entity;
  return top;
}

void krCSubSceneViewComponent::onPinchStart(const PointerRecord& first, const PointerRecord& second) {
  if (!mZoomEnabled) return;
  mPinching = true;
  mFirstFinger = first.pos;
  mSecondFinger = second.pos;
  // The zoom follows the distance itself, not its change since the fingers landed: 300 apart asks
  // for 1.5 whatever the zoom was before. zoomApply() holds the result within the limits.
  mPinchZoom = fingerDistance(mFirstFinger, mSecondFinger) / kPinchDistanceForZoom1;
  // At once, so the picture takes the zoom in the frame the fingers landed.
  if (zoomApply()) topSubSceneShow();
}

void krCSubSceneViewComponent::onPinchMove(const krPoint& pos, const krPoint&, u32 finger) {
  if (!mZoomEnabled || !mPinching) return;
  (finger != 0 ? mSecondFinger : mFirstFinger) = pos;
  // Several moves within one frame overwrite each other, and the next update takes the last.
  mPinchZoom = fingerDistance(mFirstFinger, mSecondFinger) / kPinchDistanceForZoom1;
}

void krCSubSceneViewComponent::onPinchEnd(const krPoint&, const krPoint&, u32) {
  if (mZoomEnabled) mPinching = false;
}

void krCSubSceneViewComponent::onDragStart(const PointerRecord& pointer) {
  // The exact comparison works because zoomApply() assigns the minimum itself when a pinch goes
  // below it.
  if (!mPanEnabled || mZoom == mMinimumZoom) return;
  mDragging = true;
  mLastDragPos = pointer.pos;
  mDragDelta = krPoint(0, 0);
}

void krCSubSceneViewComponent::onDragMove(const krPoint& pos) {
  if (!mPanEnabled || !mDragging) return;
  // Moves are summed, since more than one may arrive before panApply() uses them up.
  mDragDelta = plus(mDragDelta, pos - mLastDragPos);
  mLastDragPos = pos;
}

void krCSubSceneViewComponent::onDragEnd(const krPoint& pos) {
  if (!mPanEnabled) return;
  mDragDelta = plus(mDragDelta, pos - mLastDragPos);
  mLastDragPos = pos;
  mDragging = false;
}

bool krCSubSceneViewComponent::zoomApply() {
  // Zero means that no pinch value is waiting; it is set again below once a value has been used.
  if (mPinchZoom == 0.0f) return false;
  const float old = mZoom;
  mZoom = mPinchZoom;
  if (mZoom > mMaximumZoom) mZoom = mMaximumZoom;
  else if (mZoom < mMinimumZoom) mZoom = mMinimumZoom;
  mPinchZoom = 0.0f;
  // Compared after the limits were applied, so a pinch that stays beyond the maximum reports no
  // change.
  return mZoom != old;
}

krPoint krCSubSceneViewComponent::panLimitGet() const {
  krIDisplay* display = krIDisplay::instanceGet();
  const s32 visibleW = display ? display->visibleCanvasWidthGet() : 0;
  const s32 visibleH = display ? display->visibleCanvasHeightGet() : 0;
  // Half of what the zoomed picture has more than the view. A canvas of 1024 at zoom 1.5, seen
  // through 1024, may move (1536 - 1024) / 2 = 256 to either side. A picture no larger than the
  // view gets 0 and stays centred.
  const s32 x = static_cast<s32>((float(mCanvasWidth) * mZoom - float(visibleW)) * 0.5f);
  const s32 y = static_cast<s32>((float(mCanvasHeight) * mZoom - float(visibleH)) * 0.5f);
  return krPoint(x > 0 ? x : 0, y > 0 ? y : 0);
}

bool krCSubSceneViewComponent::panApply() {
  const krPoint old = mOffset;
  const krPoint limit = panLimitGet();
  // Measured before the drag is added, so the move that first crosses an edge is not damped, only
  // those after it.
  const s32 ox = overshootGet(mOffset.x, limit.x);
  const s32 oy = overshootGet(mOffset.y, limit.y);
  if (mDragging) {
    mOffset = plus(mOffset, krPoint(dragDamp(mDragDelta.x, ox), dragDamp(mDragDelta.y, oy)));
    mDragDelta = krPoint(0, 0);
  } else {
    // Within the limits this takes off 0. Zooming out narrows the limits, and an offset that then
    // lies beyond them slides back in the same way.
    mOffset = mOffset - krPoint(springBack(ox), springBack(oy));
  }
  return mOffset.x != old.x || mOffset.y != old.y;
}

void krCSubSceneViewComponent::topSubSceneShow() {
  if (krCEntity* top = topSubSceneGet()) {
    top->scaleXYSet(mZoom, mZoom);
    top->posSet(mOffset);
  }
}

// Both steps run every frame; the picture changes only when one moved.
void krCSubSceneViewComponent::update(s32) {
  const bool zoomed = zoomApply();
  const bool panned = panApply();
  if (zoomed || panned) topSubSceneShow();
}

void krCSubSceneViewComponent::messagesRegister() {
  // With a mouse the view neither zooms nor pans: it must not take presses
  // (and with them the pointer) from the items and close-ups of the scene.
  if (mZoomEnabled) krIGestureHandlingComponent::messagesRegister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerRegister(krNIds::OpenSubScene, this);
    hog->listenerRegister(krNIds::LevelComplete, this);
  }
}

void krCSubSceneViewComponent::messagesDeregister() {
  krIGestureHandlingComponent::messagesDeregister();
  if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet()) {
    hog->listenerDeregister(krNIds::OpenSubScene, this);
    hog->listenerDeregister(krNIds::LevelComplete, this);
  }
}

bool krCSubSceneViewComponent::messageProcess(const krCUniqueId& type, void* payload) {
  if (type == krNIds::OpenSubScene) {
    // Further moves of a finger already down are ignored until a new drag starts, so a drag begun
    // on the old picture does not carry on over the one being opened. Zoom and offset stay as they
    // are.
    mDragging = false;
    return false;
  }
  if (type == krNIds::LevelComplete) {
    krCSubSceneComponent* top = subSceneOf(topSubSceneGet());
    krCSubSceneComponent* own = subSceneOf(mEntity);
    // Only the view whose own sub-scene is the top one resets, as topSubSceneShow() writes to the
    // top one.
    if (mEntity->isVisible() && top && own && top->indexGet() == own->indexGet()) {
      mZoom = mMinimumZoom;
      mOffset = krPoint(0, 0);
      mDragging = false;
      topSubSceneShow();
    }
    return false;
  }
  return krIGestureHandlingComponent::messageProcess(type, payload);
}
