// A framework texture: one engine texture with, optionally, a hit map of one
// bit per texel of its content saying where the picture is solid.
//
// Hit map layout: mWidth x mHeight bits row by row from the top, rows packed
// without gaps; texel (x, y) is bit i = y * width + x, in byte i / 8 at bit
// i % 8 from the least significant bit; unused high bits of the last byte are
// 0. A bit is 1 where the texel's alpha is not 0.
#pragma once

#include <memory>

#include "krcore/krValueTypes.h"

class krCResourceName;
class krCTexture;

class krITexture {
 public:
  krITexture() = default;
  krITexture(const krITexture&) = delete;
  krITexture& operator=(const krITexture&) = delete;
  virtual ~krITexture();

  // Content size in texels.
  virtual s32 widthGet() const = 0;
  virtual s32 heightGet() const = 0;
  // Size of the engine texture (an alpha texture from a hit map is rounded
  // up to powers of two; its content sits in the top-left corner).
  virtual s32 textureWidthGet() const = 0;
  virtual s32 textureHeightGet() const = 0;
  virtual bool hasAlpha() const = 0;
  virtual void imageLoad(const krCResourceName& name) = 0;
  virtual void upload() = 0;
  // 0..255 of a texel of the loaded image (255 when there is none to read).
  virtual s32 alphaValueGet(s32 x, s32 y) = 0;
  // The alpha values of row y's first `count` texels, as alphaValueGet gives
  // them, into `alphas`; false when the texture has no quicker way than
  // asking texel by texel.
  virtual bool alphaRowGet(s32 /*y*/, s32 /*count*/, u8* /*alphas*/) { return false; }
  virtual void createFromBuffer(const u8* bytes, s32 width, s32 height, s32 textureWidth, s32 textureHeight) = 0;

  // Built from the loaded image; must run before upload.
  void hitMapCreate();
  bool hitMapExists() const { return mHitMap != nullptr; }
  const u8* hitMapGet() const { return mHitMap; }
  // Whether the texel is solid; false without a hit map or outside the content.
  bool hitTest(const krPoint& texel) const;
  // Whether any texel of the area is solid: the part of it on the content is
  // looked at, without a report for the rest. False without a hit map.
  bool hitAnyIn(s32 x, s32 y, s32 width, s32 height) const;

  // An alpha buffer of (at least 16, powers of two) textureWidth x
  // textureHeight bytes, 0xFF where the source's hit map is set inside the
  // area, else 0. The caller frees it with delete[].
  static u8* alpha8TexDataGet(const std::shared_ptr<krITexture>& source, s32 x, s32 y, s32 width, s32 height,
                              s32& textureWidth, s32& textureHeight);
  static std::shared_ptr<krCTexture> alpha8TextureFromHitMapCreate(const std::shared_ptr<krITexture>& source, s32 x,
                                                                   s32 y, s32 width, s32 height);

 protected:
  u8* mHitMap = nullptr;
};
