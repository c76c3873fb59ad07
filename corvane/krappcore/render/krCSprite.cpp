/*
 * Keeps a sprite's quad in step with its brush, size and matrix. A new brush or size rebuilds the
 * centred local corners, which then pass through the stored matrix into the world corners and on
 * to the render data; a new matrix enters at that second step. Drawing passes the render data by
 * reference, so the sprite must live until the batch ends.
 */
#include "krappcore/render/krCSprite.h"

#include <algorithm>

#include "krappcore/render/krCBrush.h"
#include "krappcore/render/krIRenderer.h"
#include "krcore/debug/krDebugReport.h"

krRect krRect::intersectionGet(const krRect& other) const {
  return krRect(std::max(left, other.left), std::min(right, other.right), std::max(top, other.top),
                std::min(bottom, other.bottom));
}

void krCSprite::render() {
  if (krIRenderer* renderer = krIRenderer::instanceGet()) renderer->spriteAddToBatch(mRenderData);
}

void krCSprite::matrixApply(const krAffineMtx2d& matrix) {
  mMatrix = matrix;
  mMatrix.pointsTransform(&mLocalCorners[0].x, &mWorldCorners[0].x, 4);
  mRenderData.cornersSet(mWorldCorners);
}

void krCSprite::cornersRebuild() {
  const float hw = float(mWidth / 2), hh = float(mHeight / 2);
  mLocalCorners[0] = {-hw, -hh};
  mLocalCorners[1] = {-hw, hh};
  mLocalCorners[2] = {hw, hh};
  mLocalCorners[3] = {hw, -hh};
  matrixApply(mMatrix);
}

void krCSprite::brushSet(const std::shared_ptr<krCBrush>& brush) {
  mRenderData.brushSet(brush);
  mBrush = brush;
  mWidth = brush ? brush->widthGet() : 0;
  mHeight = brush ? brush->heightGet() : 0;
  cornersRebuild();
}

void krCSprite::widthSet(s32 width) {
  mWidth = width;
  cornersRebuild();
}

void krCSprite::heightSet(s32 height) {
  mHeight = height;
  cornersRebuild();
}

bool krCSprite::hitTest(const krPoint& point, bool hitMapRequired) const {
  // Moves the origin from the centre to the top-left corner: for a width of 5, point.x -2 becomes
  // 0 and 2 becomes 4, the last column inside.
  const s32 x = point.x + mWidth / 2, y = point.y + mHeight / 2;
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return false;
  if (mBrush && mBrush->hitMapExistsGet()) return mBrush->hitTest(krPoint(x, y));
  // The report does not change the answer: without a hit map the whole rectangle counts as hit.
  if (hitMapRequired)
    krReport("krCSprite::hitTest", "Attempting a hitmap test on a SpriteComponent that does not have a hitmap.\n");
  return true;
}
