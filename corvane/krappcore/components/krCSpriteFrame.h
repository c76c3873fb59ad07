// One frame of an animation: a sprite with its own transform and alpha,
// placed by the animation's matrix. A frame never given a picture is not drawn.
#pragma once

#include <memory>

#include "krappcore/render/krCSprite.h"

class krCSpriteFrame {
 public:
  krCSpriteFrame() = default;
  virtual ~krCSpriteFrame() = default;
  krCSpriteFrame(const krCSpriteFrame&) = delete;
  krCSpriteFrame& operator=(const krCSpriteFrame&) = delete;

  // Owned by the caller.
  static krCSpriteFrame* create(const std::shared_ptr<krCBrush>& brush, float alpha, const krAffineMtx2d& matrix);
  // No brush: nothing changes.
  void frameSet(const std::shared_ptr<krCBrush>& brush, float alpha, const krAffineMtx2d& matrix);
  void render();
  // The animation's matrix, applied after the frame's own.
  void matrixApply(const krAffineMtx2d& animation);

  bool isShown() const { return mShown; }
  const krCSprite& spriteGet() const { return mSprite; }

 private:
  krAffineMtx2d mMatrix;
  krCSprite mSprite;
  bool mShown = false;
};
