// What the renderer draws of a sprite: its material (texture and alpha mode,
// the pair that decides batching) and the quad's corners, texture
// coordinates and colour word in the order the renderer copies them.
#pragma once

#include <memory>

#include "krcore/krValueTypes.h"

class krCBrush;
class krITexture;

// Alpha modes, the engine's blend modes: 0 none, 1 half, 2 add, 3 subtract,
// 4 normal alpha blending.
class krCMaterial {
 public:
  krCMaterial() = default;
  virtual ~krCMaterial() = default;
  krCMaterial(const krCMaterial&) = default;
  krCMaterial& operator=(const krCMaterial&) = default;

  void alphaModeSet(s32 mode) { mAlphaMode = mode; }
  s32 alphaModeGet() const { return mAlphaMode; }
  krITexture* textureGet() const { return mTexture; }
  // Another texture or another alpha mode.
  bool differs(const krCMaterial& other) const {
    return mTexture != other.mTexture || mAlphaMode != other.mAlphaMode;
  }
  // The brush's texture; mode 4 when the texture at the end of its parent
  // chain has alpha, else 0.
  void brushSet(const std::shared_ptr<krCBrush>& brush);

 private:
  krITexture* mTexture = nullptr;  // kept alive by the brush of the owner
  s32 mAlphaMode = 4;
};

// A colour as the engine takes it: alpha in bits 24-31, blue 16-23, green
// 8-15, red 0-7 (bytes red, green, blue, alpha in memory); each channel times
// 255, truncated, and held within 0..255.
u32 krColourWordGet(const krCColour& colour);

class krISpriteRenderData {
 public:
  krISpriteRenderData() = default;
  virtual void cornersSet(const krFloatPoint corners[4]) = 0;
  virtual void uvRectSet(float uLeft, float uRight, float vTop, float vBottom) = 0;
  virtual void colourSet(const krCColour& colour) = 0;
  virtual ~krISpriteRenderData() = default;

  void alphaModeSet(s32 mode) { mMaterial.alphaModeSet(mode); }
  void brushSet(const std::shared_ptr<krCBrush>& brush);
  // The brush's rectangle over its texture's uploaded size.
  void uvRectFromBrushSet(const krCBrush& brush);
  const krCMaterial& materialGet() const { return mMaterial; }

 protected:
  krCMaterial mMaterial;
};

class krCSpriteRenderData : public krISpriteRenderData {
 public:
  krCSpriteRenderData() = default;
  void cornersSet(const krFloatPoint corners[4]) override;
  // Corner 0 (left, top), 1 (left, bottom), 2 (right, bottom), 3 (right, top).
  void uvRectSet(float uLeft, float uRight, float vTop, float vBottom) override;
  void colourSet(const krCColour& colour) override { mColour = krColourWordGet(colour); }

  const krFloatPoint* cornersGet() const { return mCorners; }
  const krFloatPoint* uvsGet() const { return mUVs; }
  u32 colourWordGet() const { return mColour; }

 private:
  krFloatPoint mCorners[4] = {};
  krFloatPoint mUVs[4] = {};
  u32 mColour = 0xFFFFFFFFu;
};
