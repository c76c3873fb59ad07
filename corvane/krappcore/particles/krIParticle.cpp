/*
 * Moves particles by elapsed time and rebuilds their matrices lazily. Setters and updates mark the
 * matrix stale; the next render of a live particle rebuilds it once, joins it to the parent's and
 * passes the result to the visual. The base class keeps life, age and motion, while the sprite and
 * animation classes supply colour, placing and drawing.
 */
#include "krappcore/particles/krIParticle.h"

#include <cstdint>

#include "krappcore/animation/krCAnimatingSprite.h"
#include "krcore/debug/krDebugReport.h"

void krIParticle::startStateSet(const krVec2d& position, const krVec2d& velocity, const krVec2d& acceleration) {
  mPosition = position;
  mVelocity = velocity;
  mAcceleration = acceleration;
  mMatrixStale = true;
}

void krIParticle::scaleSet(float scale, float scaleDelta) {
  mScale = scale;
  mScaleDelta = scaleDelta;
  mMatrixStale = true;
}

void krIParticle::angleSet(float angle, float angleDelta) {
  mAngle = angle;
  mAngleDelta = angleDelta;
  mMatrixStale = true;
}

void krIParticle::start(s32 lifeMs) {
  mLifeMs = lifeMs;
  mAgeMs = 0;
  // Follows the age reset, so a reused sprite particle with a graph begins with the colour for age
  // 0, not the one it died with.
  colourGraphUpdate();
  mAlive = true;
}

void krIParticle::matrixApply(const krAffineMtx2d& parent) {
  mParentMatrix = parent;
  mMatrixStale = true;
}

bool krIParticle::update(s32 dtMs, float dtSeconds) {
  if (!mAlive) return false;
  // A particle that never dies stops ageing at the 32-bit end.
  mAgeMs = dtMs > INT32_MAX - mAgeMs ? INT32_MAX : mAgeMs + dtMs;
  // Checked before moving, so a dying particle keeps its last place. With a life of 100, age 96
  // plus 32 ends it here.
  if (mLifeMs > 0 && mAgeMs >= mLifeMs) {
    mAlive = false;
    return true;
  }
  velocityIntegrate(dtSeconds);
  if (mScaleDelta != 0.0f) {
    mScale += mScaleDelta * dtSeconds;
    // A negative scale would mirror the visual and let it grow again: 0.1 at -2 a second over 0.1
    // s gives -0.1, held at 0.
    if (mScale < 0.0f) mScale = 0.0f;
    mMatrixStale = true;
  }
  if (mAngleDelta != 0.0f) {
    mMatrixStale = true;
    mAngle += mAngleDelta * dtSeconds;
  }
  colourGraphUpdate();
  updateDo(dtMs);
  return false;
}

void krIParticle::velocityIntegrate(float dtSeconds) {
  const krVec2d step{mVelocity.x * dtSeconds, mVelocity.y * dtSeconds};
  // Uses the velocity from before this step's gain: at velocity 10 and acceleration 100, 0.1 s
  // moves it by 1 and leaves velocity 20.
  mPosition = mPosition + step;
  if (mPosition.x != mBuiltPosition.x || mPosition.y != mBuiltPosition.y) mMatrixStale = true;
  const krVec2d gain{mAcceleration.x * dtSeconds, mAcceleration.y * dtSeconds};
  mVelocity = mVelocity + gain;
}

void krIParticle::render() {
  if (!mAlive) return;
  if (mMatrixStale) {
    mBuiltPosition = mPosition;
    mParticleMatrix.transformBuild(mBuiltPosition.x, mBuiltPosition.y, mScale, mScale, mAngle);
    matrixApplyDo(mParentMatrix * mParticleMatrix);
    mMatrixStale = false;
  }
  renderDo();
}

krCSpriteParticle::krCSpriteParticle(const std::shared_ptr<krCBrush>& brush, s32 alphaMode, const krCColour& colour,
                                     const krCGraph<krCColour>* graph)
    : krIParticle(graph) {
  mSprite.brushSet(brush);
  mSprite.alphaModeSet(alphaMode);
  mSprite.colourSet(colour);
}

void krCSpriteParticle::colourGraphUpdate() {
  if (mColourGraph) mSprite.colourSet(mColourGraph->valueGet(mAgeMs));
}

krCAnimationParticle::krCAnimationParticle(krCAnimationDataInstance* data, const krCGraph<krCColour>* graph)
    : krIParticle(graph), mAnimation(new krCAnimatingSprite()) {
  mAnimation->animationDataSet(data);
}

// Defined here because the header only declares krCAnimatingSprite, and delete needs the full type
// to run its destructor.
krCAnimationParticle::~krCAnimationParticle() { delete mAnimation; }

void krCAnimationParticle::colourGraphUpdate() {
  if (mColourGraph)
    krReport("krCAnimationParticle::colourGraphUpdate", "Colours on animation particles are not supported currently.\n");
}

void krCAnimationParticle::matrixApplyDo(const krAffineMtx2d& world) { mAnimation->matrixApply(world); }
void krCAnimationParticle::updateDo(s32 dtMs) { mAnimation->update(dtMs); }
void krCAnimationParticle::renderDo() { mAnimation->render(); }
