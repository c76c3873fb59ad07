#include "CAchievementEffectScreen.h"

#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/krCEntity.h"
#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"

namespace {
constexpr u32 kDataFile = 0;
}  // namespace

void CAchievementEffectScreen::initialiseFromVariableTableDo(const krCVariableTable& table) {
  krIGuiComponent::initialiseFromVariableTableDo(table);
  mAchievementsFolder = table.strGet("achievmentsFolder");
  if (!mEntity->componentGet(krNIds::krCSpriteComponent)) mEntity->componentAdd(krNIds::krCSpriteComponent);
  mDuration = kDurationMs;
  curvesBuild();
}

// Fade in over the first 30%, hold until 90%, fade out; the scale pops up
// to full size, bounces back three times in the first 35% and then grows.
// The points are fractions of the duration in whole milliseconds.
void CAchievementEffectScreen::curvesBuild() {
  const s32 d = mDuration;
  mAlphaCurve = krCGraph<float>(0.0f);
  mAlphaCurve.dataAdd(d * 3 / 10, 1.0f);
  mAlphaCurve.dataAdd(d * 9 / 10 - d * 3 / 10, 1.0f);
  mAlphaCurve.dataAdd(d - d * 9 / 10, 0.0f);

  const float bounce[] = {1.0f, 0.5f, 1.0f, 0.65f, 1.0f, 0.75f, 1.0f};
  mScaleCurve = krCGraph<float>(0.1f);
  s32 at = 0;
  for (s32 k = 1; k <= 7; ++k) {
    mScaleCurve.dataAdd(d * k / 20 - at, bounce[k - 1]);
    at = d * k / 20;
  }
  mScaleCurve.dataAdd(d * 8 / 10 - at, 1.2f);
  mScaleCurve.dataAdd(d - d * 8 / 10, 1.65f);
}

void CAchievementEffectScreen::update(s32 dtMs) {
  if (mClosing) return;
  if (mRemaining != 0) {
    mRemaining -= dtMs;
    if (mRemaining >= 0) {
      curvesApply(mDuration - mRemaining);
    } else {
      mRemaining = 0;
      if (auto* emitter = static_cast<krCParticleEmitterComponent*>(mEntity->componentGet(krNIds::krCParticleEmitterComponent)))
        emitter->enabledSet(false);
    }
    if (mRemaining == 0) mShown.clear();
    return;
  }
  if (!mQueue.empty()) {
    const krStr name = mQueue.back();
    mQueue.pop_back();
    nameShow(name);
    return;
  }
  // Nothing left: the pop-up goes, and gives up its name at once so that an
  // unlock later in this frame builds a new one instead of queueing on it.
  mClosing = true;
  mEntity->destroy();
  mEntity->nameSet(krStr());
}

void CAchievementEffectScreen::nameShow(const krStr& name) {
  const krCResourceName picture(mAchievementsFolder + name + "B.png", kDataFile);
  if (!krIFile::exists(picture)) return;
  auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent));
  if (sprite)
    if (krCBrushManager* brushes = krCBrushManager::instanceGet()) sprite->brushSet(brushes->brushGet(picture, false));
  emitterLink();
  mShown = name;
  mRemaining = mDuration;
  curvesApply(0);
}

void CAchievementEffectScreen::curvesApply(s32 elapsedMs) {
  mColour.alphaSet(mAlphaCurve.valueGet(elapsedMs));
  if (auto* sprite = static_cast<krCSpriteComponent*>(mEntity->componentGet(krNIds::krCSpriteComponent)))
    sprite->colourSet(mColour);
  mEntity->scaleSet(mScaleCurve.valueGet(elapsedMs));
}

void CAchievementEffectScreen::emitterLink() {
  if (auto* emitter = static_cast<krCParticleEmitterComponent*>(mEntity->componentGet(krNIds::krCParticleEmitterComponent)))
    emitter->emitterEntitySet();
}

void CAchievementEffectScreen::stateLoad(krStr&) { emitterLink(); }
