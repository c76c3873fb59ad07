// The achievement pop-up: shows each queued achievement's picture
// (achievmentsFolder + name + "B.png") for 3.5 s, fading in, holding and
// fading out while it bounces and grows; names queued together show newest
// first. With nothing left to show it closes itself.
#pragma once

#include <vector>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krCGraph.h"
#include "krcore/krValueTypes.h"

class CAchievementEffectScreen : public krIGuiComponent {
 public:
  explicit CAchievementEffectScreen(krCEntity* owner) : krIGuiComponent(owner) {}
  ~CAchievementEffectScreen() override = default;
  static krIComponent* create(krCEntity* owner) { return new CAchievementEffectScreen(owner); }

  void update(s32 dtMs) override;
  void stateLoad(krStr& state) override;

  void achievementQueue(const krStr& name) { mQueue.push_back(name); }

  s32 remainingGet() const { return mRemaining; }
  const krCColour& colourGet() const { return mColour; }
  float alphaAt(s32 elapsedMs) const { return mAlphaCurve.valueGet(elapsedMs); }
  float scaleAt(s32 elapsedMs) const { return mScaleCurve.valueGet(elapsedMs); }
  // The name of the picture on show; empty while idle.
  const krStr& shownGet() const { return mShown; }
  bool closingGet() const { return mClosing; }

  static constexpr s32 kDurationMs = 3500;

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

 private:
  void curvesBuild();
  void nameShow(const krStr& name);
  void curvesApply(s32 elapsedMs);
  void emitterLink();

  krStr mAchievementsFolder;
  s32 mDuration = kDurationMs;
  s32 mRemaining = 0;
  krCColour mColour{1.0f, 1.0f, 1.0f, 1.0f};
  krCGraph<float> mAlphaCurve;
  krCGraph<float> mScaleCurve;
  std::vector<krStr> mQueue;
  krStr mShown;
  bool mClosing = false;
};
