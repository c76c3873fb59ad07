/*
 * Builds an emitter's stock of idle particles and starts them on request. particleCacheCreate
 * makes the objects up front; particlesStart then reuses the ones that are not alive, asking
 * startStateGet for a new random state per particle. The methods read the effect's settings
 * without changing them, apart from animationLoad, which stores the animation.
 */
#include "krappcore/particles/krCParticleData.h"

#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/particles/krIParticle.h"
#include "krappcore/render/krCBrushManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/src/krNCoreUtils.h"

void krCParticleData::animationLoad(const krCResourceName& animation) {
  if (krCAnimationDataManager* manager = krCAnimationDataManager::instanceGet())
    mAnimation = manager->animationDataGet(animation, false);
}

// The stored value was lowered by the spread, so the offset runs upward from 0. For 2 ± 0.5 the
// value is 1.5 and the range 1024: a draw of 512 adds 0.5 and gives 2 again.
float krCParticleData::rangeOffsetGet(s32 range) {
  if (range <= 0) return 0.0f;
  return static_cast<float>(krNCoreUtils::randomRangeGet(static_cast<u32>(range))) / 1024.0f;
}

krVec2d krCParticleData::rangeOffsetGet(const krPoint& range) {
  krVec2d offset;
  offset.y = rangeOffsetGet(range.y);
  offset.x = rangeOffsetGet(range.x);
  return offset;
}

krVec2d krCParticleData::entitySpawnPosGet(const krCEntity& entity) const {
  const auto* sprite = dynamic_cast<const krCSpriteComponent*>(entity.componentGet(krNIds::krCSpriteComponent));
  if (!sprite) return mEmitPos;
  const s32 width = sprite->widthGet();
  krVec2d position;
  // Starts from the sprite's left edge: with mEmitPos.x 10 and width 64 that is 10 - 32 = -22, and
  // a draw of 40 gives 18. A width of 0 draws nothing.
  position.x = mEmitPos.x - static_cast<float>(width) * 0.5f;
  if (width > 0) position.x += static_cast<float>(krNCoreUtils::randomRangeGet(static_cast<u32>(width)));
  position.y = static_cast<float>(sprite->heightGet()) * 0.5f + mEmitPos.y;
  return position;
}

krParticleStartState krCParticleData::startStateGet(const krPoint& emitterPosition, const krCEntity* spawnArea) const {
  krParticleStartState state;
  // A spawn area replaces the emit spread altogether: mEmitPosRange is not drawn from then.
  state.position = spawnArea ? entitySpawnPosGet(*spawnArea) : mEmitPos + rangeOffsetGet(mEmitPosRange);
  if (!mLinkToEmitter)
    state.position = state.position + krVec2d{static_cast<float>(emitterPosition.x), static_cast<float>(emitterPosition.y)};
  state.acceleration = mAcceleration + rangeOffsetGet(mAccelerationRange);
  state.velocity = mVelocity + rangeOffsetGet(mVelocityRange);
  state.scaleDelta = mScaleDelta + rangeOffsetGet(mScaleDeltaRange);
  state.scale = mScale + rangeOffsetGet(mScaleRange);
  state.angleDelta = mAngleDelta + rangeOffsetGet(mAngleDeltaRange);
  state.angle = mAngle + rangeOffsetGet(mAngleRange);
  return state;
}

void krCParticleData::particleCacheCreate(std::vector<krIParticle*>& cache) const {
  if (!cache.empty()) krReport("krCParticleData::particleCacheCreate", "Expected the particle cache to be empty.\n");
  const s32 count = mMaxParticles > 0 ? mMaxParticles : 0;
  cache.reserve(cache.size() + size_t(count));
  if (mImage) {
    // One brush lookup serves the whole cache, as the sprite particles share the brush. The colour
    // graph is passed as a bare pointer and stays owned by this object.
    std::shared_ptr<krCBrush> brush;
    if (krCBrushManager* brushes = krCBrushManager::instanceGet()) brush = brushes->brushGet(*mImage, false);
    for (s32 i = 0; i < count; ++i)
      cache.push_back(new krCSpriteParticle(brush, mAlphaMode, mColour, mColourGraph.get()));
    return;
  }
  if (!mAnimation)
    krError("krCParticleData::particleCacheCreate",
            "Expecting either an 'imageFileName' or 'animFileName' for a particle.\n");
  for (s32 i = 0; i < count; ++i) cache.push_back(new krCAnimationParticle(mAnimation, mColourGraph.get()));
}

s32 krCParticleData::particlesStart(std::vector<krIParticle*>& cache, s32 count, const krPoint& emitterPosition,
                                    const krCEntity* spawnArea) const {
  s32 started = 0;
  for (krIParticle* particle : cache) {
    if (started >= count) break;
    // Live particles are skipped before a state is drawn, so they use up no random numbers. With
    // count 10 and 3 idle particles, 3 are started and 3 is returned.
    if (particle->isAlive()) continue;
    const krParticleStartState state = startStateGet(emitterPosition, spawnArea);
    particle->startStateSet(state.position, state.velocity, state.acceleration);
    particle->scaleSet(state.scale, state.scaleDelta);
    particle->angleSet(state.angle, state.angleDelta);
    particle->start(mParticleLifeMs);
    ++started;
  }
  return started;
}
