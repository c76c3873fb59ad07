// A brush: a rectangle of a shared texture. Everything drawn from an image
// draws one. A parent brush, when set, answers the brush's hit queries (a
// draggable item tested against a separate hit image).
#pragma once

#include <memory>

#include "krcore/krValueTypes.h"

class krCTexture;

class krCBrush {
 public:
  krCBrush() = default;
  virtual ~krCBrush() = default;

  // Stores the area; an odd size is reported under the given name and kept.
  void init(const krStr& name, const std::shared_ptr<krCTexture>& texture, s32 x, s32 y, s32 width, s32 height);

  const std::shared_ptr<krCTexture>& textureGet() const { return mTexture; }
  s32 xGet() const { return mX; }
  s32 yGet() const { return mY; }
  s32 widthGet() const { return mWidth; }
  s32 heightGet() const { return mHeight; }
  // The direct parent's size when there is a parent (one link only), else this one's.
  s32 hitWidthGet() const;
  s32 hitHeightGet() const;
  // Of the texture at the end of the parent chain.
  bool hitMapExistsGet() const;
  bool alphaExistsGet() const;
  // A texel relative to the area's top-left corner; a parent answers for the
  // same point at its own position.
  bool hitTest(const krPoint& texel) const;
  // Whether any texel of the area can be hit: false for an empty area, one
  // off its texture, or one with nothing solid in it.
  bool hitAnyGet() const;
  void parentBrushSet(const std::shared_ptr<krCBrush>& parent) { mParent = parent; }
  const std::shared_ptr<krCBrush>& parentBrushGet() const { return mParent; }

  // A new, uncached brush over an 8-bit alpha texture made from the hit map
  // under the given brush's area.
  static std::shared_ptr<krCBrush> alpha8BrushFromHitMapCreate(const std::shared_ptr<krCBrush>& brush);

 private:
  const krCBrush* chainEndGet() const;

  // Released in reverse: the parent before the texture.
  std::shared_ptr<krCTexture> mTexture;
  s32 mX = 0;
  s32 mY = 0;
  s32 mWidth = 0;
  s32 mHeight = 0;
  std::shared_ptr<krCBrush> mParent;
};
