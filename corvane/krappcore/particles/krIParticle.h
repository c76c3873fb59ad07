// One particle of an effect: its life, age and motion, and the matrix that
// places its visual (a sprite, or an animation) under the emitter's node.
// Particles are pooled by their emitter and started again and again; none is
// made or deleted while an effect runs. The visual is placed again only when
// the particle moved, scaled or turned, or its parent matrix was set.
#pragma once

#include <memory>

#include "krappcore/particles/krVec2d.h"
#include "krappcore/render/krCSprite.h"
#include "krcore/krCGraph.h"
#include "krcore/krValueTypes.h"

class krCAnimatingSprite;
class krCAnimationDataInstance;
class krCBrush;

class krIParticle {
 public:
  explicit krIParticle(const krCGraph<krCColour>* colourGraph) : mColourGraph(colourGraph) {}
  virtual ~krIParticle() = default;
  krIParticle(const krIParticle&) = delete;
  krIParticle& operator=(const krIParticle&) = delete;

  void startStateSet(const krVec2d& position, const krVec2d& velocity, const krVec2d& acceleration);
  void scaleSet(float scale, float scaleDelta);
  void angleSet(float angle, float angleDelta);
  bool isAlive() const { return mAlive; }
  // lifeMs 0 or less: the particle never dies of age.
  void start(s32 lifeMs);
  // The world matrix of the emitter's node (or its parent); idle particles too.
  void matrixApply(const krAffineMtx2d& parent);
  // Ages and moves a live particle; true exactly when it died in this call.
  bool update(s32 dtMs, float dtSeconds);
  void render();
  void velocityIntegrate(float dtSeconds);

  s32 ageGet() const { return mAgeMs; }
  const krVec2d& positionGet() const { return mPosition; }
  const krVec2d& velocityGet() const { return mVelocity; }
  float scaleGet() const { return mScale; }
  float angleGet() const { return mAngle; }

 protected:
  virtual void colourGraphUpdate() = 0;
  virtual void matrixApplyDo(const krAffineMtx2d& world) = 0;
  virtual void updateDo(s32 dtMs) = 0;
  virtual void renderDo() = 0;

  bool mAlive = false;
  s32 mLifeMs = 0;
  s32 mAgeMs = 0;
  krAffineMtx2d mParentMatrix;
  krAffineMtx2d mParticleMatrix;
  bool mMatrixStale = false;
  krVec2d mBuiltPosition;
  krVec2d mPosition;
  krVec2d mVelocity;
  krVec2d mAcceleration;
  float mScale = 1.0f;
  float mScaleDelta = 0.0f;
  float mAngle = 0.0f;
  float mAngleDelta = 0.0f;
  const krCGraph<krCColour>* mColourGraph;  // the particle description's; may be null
};

// Draws one brush, tinted by the colour graph over its age when there is one.
class krCSpriteParticle : public krIParticle {
 public:
  krCSpriteParticle(const std::shared_ptr<krCBrush>& brush, s32 alphaMode, const krCColour& colour,
                    const krCGraph<krCColour>* graph);
  const krCSprite& spriteGet() const { return mSprite; }

 protected:
  void colourGraphUpdate() override;
  void matrixApplyDo(const krAffineMtx2d& world) override { mSprite.matrixApply(world); }
  void updateDo(s32) override {}
  void renderDo() override { mSprite.render(); }

 private:
  krCSprite mSprite;
};

// Plays its own copy of an animation; a reused particle goes on where its
// previous life ended. Colours do not apply to animations.
class krCAnimationParticle : public krIParticle {
 public:
  krCAnimationParticle(krCAnimationDataInstance* data, const krCGraph<krCColour>* graph);
  ~krCAnimationParticle() override;
  const krCAnimatingSprite& animatingSpriteGet() const { return *mAnimation; }

 protected:
  void colourGraphUpdate() override;
  void matrixApplyDo(const krAffineMtx2d& world) override;
  void updateDo(s32 dtMs) override;
  void renderDo() override;

 private:
  krCAnimatingSprite* mAnimation;
};
