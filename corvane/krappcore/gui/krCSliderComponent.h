// A slider for a value from 0 to 1: its entity is the knob, dragged along a
// horizontal track of "range" units centred on the knob's layout position.
// A press on the track beside the knob moves the knob there and drags it on
// from that place, as a press on the knob drags it from where it stands.
// Every drag movement sends "SliderMoved" and the release "SliderReleased",
// both with the entity's live name and the value.
#pragma once

#include <memory>

#include "krappcore/krIGestureHandlingComponent.h"

class krCBrush;

class krCSliderComponent : public krIGestureHandlingComponent {
 public:
  // The payload of "SliderMoved" and "SliderReleased".
  struct ValueRecord {
    const krStr& entityName;
    float value;
  };

  explicit krCSliderComponent(krCEntity* owner);
  ~krCSliderComponent() override = default;

  // Unclamped; moves the knob, sends nothing.
  void valueSet(float value);
  float valueGet() const { return mRecord.value; }
  float rangeGet() const { return mRange; }
  krPoint trackStartGet() const { return mTrackStart; }

  bool inputEnabledGet() override { return true; }
  // The knob, or the track: its length and half the knob beyond each end,
  // as high as the knob.
  bool pressHitTest(const krPoint& point) override;
  // The down picture while highlighted; without one, no change (false).
  bool pressedVisualUpdate() override;
  void onDragStart(const PointerRecord& pointer) override;
  void onDragMove(const krPoint& point) override;
  void onDragEnd(const krPoint& point) override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void spriteInitialise(const krCVariableTable& table);
  void rangeAndPosInitialise(const krCVariableTable& table);
  void knobPlace();
  // The pointer in the parent's space; the world point itself without a parent.
  krPoint parentSpacePoint(const krPoint& world, const krPoint& fallback);

  ValueRecord mRecord;
  std::shared_ptr<krCBrush> mNormalBrush;
  std::shared_ptr<krCBrush> mHighlightBrush;
  krPoint mDragStart{0, 0};
  krPoint mTrackStart{0, 0};
  float mRange = 0.0f;
  float mValueAtDragStart = 0.0f;
};
