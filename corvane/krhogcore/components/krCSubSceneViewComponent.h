// Zoom and pan of the open sub-scene on a touch screen: two fingers zoom the
// top sub-scene (their distance / 200, held within 1.0 .. 2.0), one finger
// moves it while it is zoomed, a drag beyond the edges is damped and a
// release there springs back, halving the overshoot every frame. Completing
// the level resets the view. With a mouse nothing of this is active.
#pragma once

#include "krappcore/krIGestureHandlingComponent.h"

class krCSubSceneViewComponent : public krIGestureHandlingComponent {
 public:
  static constexpr float kPinchDistanceForZoom1 = 200.0f;
  static constexpr float kTouchMaximumZoom = 2.0f;

  explicit krCSubSceneViewComponent(krCEntity* owner);
  ~krCSubSceneViewComponent() override = default;

  // The visible entity with a sub-scene below the current level that comes
  // last in tree order; null when none is.
  static krCEntity* topSubSceneGet();

  void update(s32 dtMs) override;
  bool inputEnabledGet() override { return true; }
  void onDragStart(const PointerRecord& pointer) override;
  void onDragMove(const krPoint& pos) override;
  void onDragEnd(const krPoint& pos) override;
  void onPinchStart(const PointerRecord& first, const PointerRecord& second) override;
  void onPinchMove(const krPoint& pos, const krPoint& delta, u32 finger) override;
  void onPinchEnd(const krPoint& pos, const krPoint& delta, u32 finger) override;

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  float zoomGet() const { return mZoom; }
  krPoint offsetGet() const { return mOffset; }
  bool zoomEnabledGet() const { return mZoomEnabled; }

 private:
  bool zoomApply();
  bool panApply();
  void topSubSceneShow();
  krPoint panLimitGet() const;

  float mPinchZoom = 0.0f;
  krPoint mFirstFinger{0, 0};
  krPoint mSecondFinger{0, 0};
  s32 mCanvasWidth = 0;
  s32 mCanvasHeight = 0;
  float mMaximumZoom = 1.0f;
  float mMinimumZoom = 1.0f;
  float mZoom = 1.0f;
  krPoint mOffset{0, 0};
  bool mPinching = false;
  bool mDragging = false;
  krPoint mLastDragPos{0, 0};
  krPoint mDragDelta{0, 0};
  bool mZoomEnabled = false;
  bool mPanEnabled = false;
};
