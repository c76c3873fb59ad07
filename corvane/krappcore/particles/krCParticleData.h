// One particle effect as a particle file describes it: how many particles an
// emitter holds, how long they live, how fast and for how long they are
// emitted, where they start and how they move, grow, turn and are coloured,
// and what they draw (an image or an animation). Read once per file by the
// particle data manager and shared, read-only, by every emitter of the file.
//
// Random spreads are kept pre-scaled: a spread of ±r around a value is kept
// as the value lowered by r and a range R = r·2048, and each start adds
// randomRangeGet(R)/1024, one generator call per spread component.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "krappcore/particles/krVec2d.h"
#include "krcore/krCGraph.h"
#include "krcore/krCResourceName.h"
#include "krcore/krValueTypes.h"

class krCAnimationDataInstance;
class krCEntity;
class krIParticle;

// The randomised state a particle starts with: where, how it moves, grows
// and turns.
struct krParticleStartState {
  krVec2d position;
  krVec2d velocity;      // units a second
  krVec2d acceleration;  // units a second, a second
  float scale = 1.0f;
  float scaleDelta = 0.0f;  // a second
  float angle = 0.0f;       // radians
  float angleDelta = 0.0f;  // radians a second
};

class krCParticleData {
 public:
  krCParticleData() = default;
  virtual ~krCParticleData() = default;
  krCParticleData(const krCParticleData&) = delete;
  krCParticleData& operator=(const krCParticleData&) = delete;

  // The image drawn by sprite particles, without hit map; an image wins over
  // an animation when a file names both.
  void imageLoad(const krCResourceName& image) { mImage = image; }
  // The animation played by animation particles, from the animation data
  // manager's reloadable cache.
  void animationLoad(const krCResourceName& animation);

  // The start state of one particle emitted at the emitter's position: on
  // the spawn area's sprite when the emitter has a spawn-area entity (each
  // emitter keeps its own, so a start never reads an entity that is gone),
  // else at the emit position with its spread; relative to the emitter when
  // particles follow it. The random draws come in a fixed order: position,
  // acceleration y and x, velocity y and x, scaleDelta, scale, angleDelta,
  // angle, each only where its range is above 0.
  krParticleStartState startStateGet(const krPoint& emitterPosition, const krCEntity* spawnArea) const;

  // Appends maxParticles idle particles to an emitter's cache (the emitter
  // owns them): sprite particles of the image's brush, which the brush
  // manager hands out now, else animation particles.
  void particleCacheCreate(std::vector<krIParticle*>& cache) const;
  // Starts up to count idle particles of the cache, in cache order, each
  // from a fresh start state; returns how many it started.
  s32 particlesStart(std::vector<krIParticle*>& cache, s32 count, const krPoint& emitterPosition,
                     const krCEntity* spawnArea) const;

  // x and y offsets of a pre-scaled range pair, y drawn first; a component
  // whose range is 0 or below draws nothing and gives 0.
  static krVec2d rangeOffsetGet(const krPoint& range);
  // Offset of one pre-scaled float range (0 when the range is 0 or below).
  static float rangeOffsetGet(s32 range);
  // Where a particle starts across the sprite of a spawn-area entity: a whole
  // x spread over the sprite's width and y half its height below the emit
  // position. An entity without a sprite spawns at the emit position.
  krVec2d entitySpawnPosGet(const krCEntity& entity) const;

  bool linkToEmitterGet() const { return mLinkToEmitter; }
  s32 maxParticlesGet() const { return mMaxParticles; }
  s32 particleLifeMsGet() const { return mParticleLifeMs; }
  float emitSpeedGet() const { return mEmitSpeed; }
  s32 prerunGet() const { return mPrerun; }
  s32 emitterLifeMsGet() const { return mEmitterLifeMs; }
  const krVec2d& emitPosGet() const { return mEmitPos; }
  const krPoint& emitPosRangeGet() const { return mEmitPosRange; }
  const krVec2d& velocityGet() const { return mVelocity; }
  const krPoint& velocityRangeGet() const { return mVelocityRange; }
  const krVec2d& accelerationGet() const { return mAcceleration; }
  const krPoint& accelerationRangeGet() const { return mAccelerationRange; }
  float scaleGet() const { return mScale; }
  s32 scaleRangeGet() const { return mScaleRange; }
  float scaleDeltaGet() const { return mScaleDelta; }
  s32 scaleDeltaRangeGet() const { return mScaleDeltaRange; }
  float angleGet() const { return mAngle; }
  s32 angleRangeGet() const { return mAngleRange; }
  float angleDeltaGet() const { return mAngleDelta; }
  s32 angleDeltaRangeGet() const { return mAngleDeltaRange; }
  s32 alphaModeGet() const { return mAlphaMode; }
  const krCColour& colourGet() const { return mColour; }
  // Null without a "colourGraph".
  const krCGraph<krCColour>* colourGraphGet() const { return mColourGraph.get(); }
  const std::optional<krCResourceName>& imageGet() const { return mImage; }
  krCAnimationDataInstance* animationGet() const { return mAnimation; }

 private:
  friend class krCParticleDataLoader;

  bool mLinkToEmitter = false;
  s32 mMaxParticles = 0;
  s32 mParticleLifeMs = 0;  // 0 or below: particles never die
  float mEmitSpeed = 0.0f;  // particles a second
  krVec2d mEmitPos;
  krPoint mEmitPosRange{0, 0};
  krVec2d mVelocity;  // units a second
  krPoint mVelocityRange{0, 0};
  krVec2d mAcceleration;  // units a second, a second
  krPoint mAccelerationRange{0, 0};
  float mScale = 1.0f;
  s32 mScaleRange = 0;
  float mScaleDelta = 0.0f;
  s32 mScaleDeltaRange = 0;
  float mAngle = 0.0f;  // radians
  s32 mAngleRange = 0;
  float mAngleDelta = 0.0f;  // radians a second
  s32 mAngleDeltaRange = 0;
  s32 mAlphaMode = 4;
  s32 mPrerun = 0;
  s32 mEmitterLifeMs = 0;  // 0: emits for ever
  krCColour mColour;
  std::unique_ptr<krCGraph<krCColour>> mColourGraph;
  std::optional<krCResourceName> mImage;
  krCAnimationDataInstance* mAnimation = nullptr;  // the animation data manager's
};
