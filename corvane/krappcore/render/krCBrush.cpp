/*
 * Stores a rectangle of a texture and answers hit and alpha questions about it. Hit tests and
 * alpha checks follow the parent links to the last brush and ask its texture, with false when it
 * has none. The links must not form a loop, as the walk would not end.
 */
#include "krappcore/render/krCBrush.h"

#include "krappcore/impl/velmorand/krCTexture.h"
#include "krcore/debug/krDebugReport.h"

void krCBrush::init(const krStr& name, const std::shared_ptr<krCTexture>& texture, s32 x, s32 y, s32 width,
                    s32 height) {
  // A plain error line, without the check's source position: data, not code, is at fault.
  if ((width % 2) != 0 || (height % 2) != 0)
    krError("krCBrush::init", "%s width or height is not a multiple of 2 (%d,%d).\n", name.c_str(), width, height);
  mTexture = texture;
  mX = x;
  mY = y;
  mWidth = width;
  mHeight = height;
}

const krCBrush* krCBrush::chainEndGet() const {
  const krCBrush* brush = this;
  while (brush->mParent) brush = brush->mParent.get();
  return brush;
}

s32 krCBrush::hitWidthGet() const { return mParent ? mParent->mWidth : mWidth; }
s32 krCBrush::hitHeightGet() const { return mParent ? mParent->mHeight : mHeight; }

bool krCBrush::hitMapExistsGet() const {
  const krCBrush* end = chainEndGet();
  return end->mTexture && end->mTexture->hitMapExists();
}

bool krCBrush::alphaExistsGet() const {
  const krCBrush* end = chainEndGet();
  return end->mTexture && end->mTexture->hasAlpha();
}

bool krCBrush::hitTest(const krPoint& texel) const {
  if (mParent) return mParent->hitTest(texel);
  if (!mTexture) return false;
  // The texel is relative to the area: 3,4 in an area at 10,20 asks the texture for 13,24.
  return mTexture->hitTest(krPoint(texel.x + mX, texel.y + mY));
}

bool krCBrush::hitAnyGet() const {
  // The texels hitTest asks for: this area's size at the chain end's place.
  const krCBrush* end = chainEndGet();
  return end->mTexture && end->mTexture->hitAnyIn(end->mX, end->mY, mWidth, mHeight);
}

std::shared_ptr<krCBrush> krCBrush::alpha8BrushFromHitMapCreate(const std::shared_ptr<krCBrush>& brush) {
  // Reads the brush's own texture and area, even when a parent answers its hit tests. The brush
  // must not be null.
  std::shared_ptr<krCTexture> texture =
      krITexture::alpha8TextureFromHitMapCreate(brush->mTexture, brush->mX, brush->mY, brush->mWidth, brush->mHeight);
  auto made = std::make_shared<krCBrush>();
  // The old offset belongs to the source texture; in the new one the area starts at 0,0.
  made->init("Alpha8 brush created from hitmap.", texture, 0, 0, texture->widthGet(), texture->heightGet());
  return made;
}
