// The framework's textured quad: a brush, a size and a 2D transform, centred
// on its origin. The corners are transformed when the transform or the size
// changes, so drawing only hands the render data to the renderer.
#pragma once

#include <memory>

#include "krappcore/render/krCSpriteRenderData.h"

class krCBrush;

// An integer rectangle; empty when right <= left or bottom <= top.
class krRect {
 public:
  krRect() = default;
  krRect(s32 l, s32 r, s32 t, s32 b) : left(l), right(r), top(t), bottom(b) {}
  virtual ~krRect() = default;
  krRect(const krRect&) = default;
  krRect& operator=(const krRect&) = default;

  krRect intersectionGet(const krRect& other) const;
  bool isEmpty() const { return right <= left || bottom <= top; }

  s32 left = 0;
  s32 right = 0;
  s32 top = 0;
  s32 bottom = 0;
};

class krCSprite {
 public:
  krCSprite() = default;
  virtual ~krCSprite() = default;
  krCSprite(const krCSprite&) = delete;
  krCSprite& operator=(const krCSprite&) = delete;

  void render();
  void matrixApply(const krAffineMtx2d& matrix);
  // The brush's texture, alpha and size; no brush: size 0, no texture.
  void brushSet(const std::shared_ptr<krCBrush>& brush);
  std::shared_ptr<krCBrush> brushGet() const { return mBrush; }
  void widthSet(s32 width);
  void heightSet(s32 height);
  s32 widthGet() const { return mWidth; }
  s32 heightGet() const { return mHeight; }
  void colourSet(const krCColour& colour) { mRenderData.colourSet(colour); }
  void alphaModeSet(s32 mode) { mRenderData.alphaModeSet(mode); }
  // A point in sprite space over [-w/2, w - w/2) x [-h/2, h - h/2); the brush's
  // hit map decides where it has one.
  bool hitTest(const krPoint& point, bool hitMapRequired) const;
  void cornersRebuild();

  const krCSpriteRenderData& renderDataGet() const { return mRenderData; }
  const krFloatPoint* worldCornersGet() const { return mWorldCorners; }

 private:
  krCSpriteRenderData mRenderData;
  krAffineMtx2d mMatrix;
  std::shared_ptr<krCBrush> mBrush;
  krFloatPoint mLocalCorners[4] = {};
  krFloatPoint mWorldCorners[4] = {};
  s32 mWidth = 0;
  s32 mHeight = 0;
};
