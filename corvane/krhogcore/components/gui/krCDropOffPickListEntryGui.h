// A pick-list entry shown as a line of text ("PickListEntryText"), with a
// picture of its own when "image" names one. It pops in (scale 0 to 1.2 in
// 500 ms, settling to 1.0 by 600 ms); while more than one of its items is
// left the text carries the number, "Key(3)". The last find gives it the found
// colour and it drops off: a sideways push, gravity and a spin, per frame of
// 60 a second, until it has fallen 120 units; then it hides at home, the
// place the layout gave it.
#pragma once

#include "krcore/krCGraph.h"
#include "krcore/krValueTypes.h"
#include "krhogcore/components/gui/krIPickListEntryGui.h"

class krCDropOffPickListEntryGui : public krIPickListEntryGui {
 public:
  explicit krCDropOffPickListEntryGui(krCEntity* owner);
  ~krCDropOffPickListEntryGui() override = default;
  static krIComponent* create(krCEntity* owner) { return new krCDropOffPickListEntryGui(owner); }

  s32 remainingGet() const { return mRemaining; }
  krPoint homeGet() const { return mHome; }
  void textUpdate();

  static constexpr float kFrameMs = 16.6666f;
  static constexpr float kFallDistance = 120.0f;
  static constexpr float kGravity = 0.4f;
  static constexpr float kSpin = 0.02f;

  void stateSave(krStr& text) override;
  void stateLoad(krStr& text) override;
  void stateLoadComplete() override;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
  void activateDo(const std::vector<krCEntity*>& entities) override;
  void resetDo() override;
  bool transitionOnUpdate(s32 dtMs) override;
  bool transitionOffUpdate(s32 dtMs) override;
  bool entityCollectedDo() override;

 private:
  void frontBring();
  // Brought to the front of its siblings, then set up to fall from where it stands.
  void fallStart();
  void fallSetUp();
  void homeReturn();

  krCGraph<float> mPopScale;
  krPoint mHome{0, 0};
  float mFallX = 0.0f;
  float mFallY = 0.0f;
  float mSpeedX = 0.0f;
  float mSpeedY = 0.0f;
  float mFallEndY = 0.0f;
  float mAngle = 0.0f;
  float mAngleSpeed = 0.0f;
  s32 mRemaining = 0;
  s32 mElapsed = 0;
};
