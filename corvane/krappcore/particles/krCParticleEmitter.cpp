/*
 * Drives a pool of particles that is filled once, at construction. An update first ages the pool
 * and advances the clock, then turns rate and elapsed time into whole starts while the emitter's
 * life lasts. The live count rises with the starts and falls with the deaths the particles report.
 * Without a description the pool stays empty and updates do nothing.
 */
#include "krappcore/particles/krCParticleEmitter.h"

#include <cmath>
#include <cstdint>

#include "krappcore/particles/krCParticleData.h"
#include "krappcore/particles/krIParticle.h"

krCParticleEmitter::krCParticleEmitter(krCParticleData* description) : mDescription(description) {
  if (!mDescription) return;
  // A negative maximum would turn into a huge size_t, so it reserves nothing.
  mParticles.reserve(size_t(mDescription->maxParticlesGet() > 0 ? mDescription->maxParticlesGet() : 0));
  mDescription->particleCacheCreate(mParticles);
}

krCParticleEmitter::~krCParticleEmitter() {
  for (krIParticle* particle : mParticles) delete particle;
}

void krCParticleEmitter::particlesUpdate(s32 dtMs, float dtSeconds) {
  for (krIParticle* particle : mParticles)
    if (particle->update(dtMs, dtSeconds)) --mLiveCount;
  // The clock stops at the 32-bit end rather than wrapping to the past.
  mElapsedMs = dtMs > INT32_MAX - mElapsedMs ? INT32_MAX : mElapsedMs + dtMs;
}

void krCParticleEmitter::emit(float dtSeconds) {
  mAccumulator = mDescription->emitSpeedGet() * dtSeconds + mAccumulator;
  const float whole = std::trunc(mAccumulator);
  if (whole < 1.0f) return;
  // No more can start than the cache holds, which also keeps the count
  // within 32 bits after a long frame.
  const float cacheSize = static_cast<float>(mParticles.size());
  const s32 count = static_cast<s32>(whole < cacheSize ? whole : cacheSize);
  mLiveCount += mDescription->particlesStart(mParticles, count, mPosition, mSpawnArea);
  // The whole part goes even when the pool capped the count, or the backlog would burst out later.
  // At 50 a second and 32 ms the sum is 1.6: one is asked for, 0.6 stays, and the next step makes
  // 2.2.
  mAccumulator -= whole;
}

void krCParticleEmitter::update(s32 dtMs) {
  if (!mDescription) return;
  const float dtSeconds = static_cast<float>(dtMs) / 1000.0f;
  // Ageing comes first, so a particle started below is not aged by the frame that started it.
  particlesUpdate(dtMs, dtSeconds);
  if (!isEmitting()) return;
  emit(dtSeconds);
}

void krCParticleEmitter::prerun() {
  if (!mDescription || mDescription->prerunGet() <= 0) return;
  // Rounds up without adding to the prerun first, which could overflow: 32 gives 1 step, 33 gives
  // 2.
  const s32 steps = (mDescription->prerunGet() - 1) / 32 + 1;
  for (s32 step = 0; step < steps; ++step) {
    particlesUpdate(32, 0.032f);
    if (isEmitting()) emit(0.032f);
  }
}

void krCParticleEmitter::render() {
  for (krIParticle* particle : mParticles) particle->render();
}

void krCParticleEmitter::matrixApply(const krAffineMtx2d& world) {
  for (krIParticle* particle : mParticles) particle->matrixApply(world);
}

bool krCParticleEmitter::linkedGet() const { return mDescription && mDescription->linkToEmitterGet(); }
bool krCParticleEmitter::runsForever() const { return mDescription && mDescription->emitterLifeMsGet() == 0; }
bool krCParticleEmitter::isEmitting() const {
  return mDescription && (mDescription->emitterLifeMsGet() == 0 || mElapsedMs < mDescription->emitterLifeMsGet());
}
