// Runs one particle effect: owns the fixed pool of particles its description
// made for it, emits from the pool at the description's rate while its
// lifetime lasts, ages and moves them, hands them their node's matrix and
// draws them. Fractions of particles owed to the rate carry from update to
// update; requests beyond the idle particles are dropped.
#pragma once

#include <vector>

#include "krcore/krValueTypes.h"

class krCEntity;
class krCParticleData;
class krIParticle;

class krCParticleEmitter {
 public:
  // The description stays the particle data manager's.
  explicit krCParticleEmitter(krCParticleData* description);
  virtual ~krCParticleEmitter();
  krCParticleEmitter(const krCParticleEmitter&) = delete;
  krCParticleEmitter& operator=(const krCParticleEmitter&) = delete;

  void update(s32 dtMs);
  // Runs ahead by the description's prerun, in whole 32 ms steps, undrawn.
  void prerun();
  void render();
  void matrixApply(const krAffineMtx2d& world);
  // The emitter's position in its parent's coordinates (used when unlinked).
  void posSet(const krPoint& position) { mPosition = position; }
  // Particles start across this entity's sprite from now on; null: at the
  // emit position.
  void entitySet(krCEntity* entity) { mSpawnArea = entity; }
  bool linkedGet() const;
  bool isEmitting() const;
  bool runsForever() const;
  s32 particleCountGet() const { return mLiveCount; }
  const std::vector<krIParticle*>& particlesGet() const { return mParticles; }
  float accumulatorGet() const { return mAccumulator; }

 private:
  void particlesUpdate(s32 dtMs, float dtSeconds);
  void emit(float dtSeconds);

  krCParticleData* mDescription;
  std::vector<krIParticle*> mParticles;
  krPoint mPosition{0, 0};
  float mAccumulator = 0.0f;
  s32 mElapsedMs = 0;
  s32 mLiveCount = 0;
  krCEntity* mSpawnArea = nullptr;
};
