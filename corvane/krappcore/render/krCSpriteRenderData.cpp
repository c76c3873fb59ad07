/*
 * Turns a brush and a colour into what the renderer reads: material, texture coordinates and a
 * packed colour word. Setting a brush derives the coordinates from its rectangle and then the
 * material, while the corners arrive separately and are copied in the order given.
 */
#include "krappcore/render/krCSpriteRenderData.h"

#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCBrush.h"

void krCMaterial::brushSet(const std::shared_ptr<krCBrush>& brush) {
  mTexture = brush ? brush->textureGet().get() : nullptr;
  mAlphaMode = brush && brush->alphaExistsGet() ? 4 : 0;
}

namespace {
// Truncated toward zero like the plain product, but a channel outside 0..1
// cannot spill into its neighbours.
u32 ChannelByte(float channel) {
  const float scaled = channel * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // NaN too
  if (scaled >= 255.0f) return 255;
  return u32(scaled);
}
}  // namespace

// Red 1, green 0.5, blue 0 and alpha 1 give 0xFF007FFF: 0.5 * 255 is 127.5, cut to 0x7F.
u32 krColourWordGet(const krCColour& colour) {
  return (ChannelByte(colour.alphaGet()) << 24) | (ChannelByte(colour.blueGet()) << 16) |
         (ChannelByte(colour.greenGet()) << 8) | ChannelByte(colour.redGet());
}

void krISpriteRenderData::brushSet(const std::shared_ptr<krCBrush>& brush) {
  // Without a brush the old coordinates stay as they are; the material then has no texture for
  // them to address.
  if (brush) uvRectFromBrushSet(*brush);
  mMaterial.brushSet(brush);
}

void krISpriteRenderData::uvRectFromBrushSet(const krCBrush& brush) {
  const krCTexture* texture = brush.textureGet().get();
  const float tw = texture ? float(texture->textureWidthGet()) : 0.0f;
  const float th = texture ? float(texture->textureHeightGet()) : 0.0f;
  if (tw <= 0.0f || th <= 0.0f) {
    uvRectSet(0, 0, 0, 0);  // nothing to sample: an unreadable image
    return;
  }
  // A 32 x 16 rectangle at (64, 0) on a 256 x 64 texture gives u 0.25 to 0.375 and v 0 to 0.25.
  uvRectSet(float(brush.xGet()) / tw, float(brush.xGet() + brush.widthGet()) / tw, float(brush.yGet()) / th,
            float(brush.yGet() + brush.heightGet()) / th);
}

void krCSpriteRenderData::cornersSet(const krFloatPoint corners[4]) {
  for (int i = 0; i < 4; ++i) mCorners[i] = corners[i];
}

void krCSpriteRenderData::uvRectSet(float uLeft, float uRight, float vTop, float vBottom) {
  mUVs[0] = {uLeft, vTop};
  mUVs[1] = {uLeft, vBottom};
  mUVs[2] = {uRight, vBottom};
  mUVs[3] = {uRight, vTop};
}
