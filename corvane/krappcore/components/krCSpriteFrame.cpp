/*
 * Keeps one picture of an animation with its own alpha and matrix, and joins that matrix to the
 * animation's when the frame is placed.
 */
#include "krappcore/components/krCSpriteFrame.h"

krCSpriteFrame* krCSpriteFrame::create(const std::shared_ptr<krCBrush>& brush, float alpha,
                                       const krAffineMtx2d& matrix) {
  auto* frame = new krCSpriteFrame();
  frame->frameSet(brush, alpha, matrix);
  return frame;
}

// The matrix is only stored here; it reaches the sprite with the next matrixApply.
void krCSpriteFrame::frameSet(const std::shared_ptr<krCBrush>& brush, float alpha, const krAffineMtx2d& matrix) {
  if (!brush) return;
  mSprite.brushSet(brush);
  mShown = true;
  mSprite.colourSet(krCColour(1, 1, 1, alpha));
  mMatrix = matrix;
}

void krCSpriteFrame::render() {
  if (mShown) mSprite.render();
}

void krCSpriteFrame::matrixApply(const krAffineMtx2d& animation) { mSprite.matrixApply(animation * mMatrix); }
