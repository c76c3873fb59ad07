/*
 * Builds and reads a map of one bit per texel that marks where an image's alpha is not 0.
 * hitMapCreate fills it from the derived class's alpha values, and hitTest and hitAnyIn find a
 * texel with the same index formula, so the three must change together. The alpha8 functions
 * spread an area of another texture's map into a buffer of one byte per texel and make a texture
 * of it. The map belongs to the texture, which frees it on a rebuild and on destruction.
 */
#include "krappcore/render/krITexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "krappcore/impl/velmorand/krCTexture.h"
#include "krcore/debug/krDebugReport.h"

krITexture::~krITexture() { delete[] mHitMap; }

void krITexture::hitMapCreate() {
  const s32 width = widthGet(), height = heightGet();
  delete[] mHitMap;
  mHitMap = nullptr;
  const size_t bits = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
  // Rounds up to whole bytes: 10 x 3 texels are 30 bits and take 4 bytes.
  const size_t bytes = (bits + 7) / 8;
  // An empty image still gets one byte, so hitMapExists is true once this has run.
  mHitMap = new u8[bytes ? bytes : 1];
  std::memset(mHitMap, 0, bytes ? bytes : 1);
  size_t bit = 0;
  std::vector<u8> alphas(size_t(width > 0 ? width : 0));
  for (s32 y = 0; y < height; ++y) {
    // A row at a time: a large picture has a million texels.
    if (alphaRowGet(y, width, alphas.data())) {
      // The bit index runs on across rows without padding; both loops must advance it for clear
      // texels too, or later rows would shift.
      for (s32 x = 0; x < width; ++x, ++bit)
        if (alphas[size_t(x)] != 0) mHitMap[bit / 8] |= u8(1u << (bit % 8));
      continue;
    }
    for (s32 x = 0; x < width; ++x, ++bit)
      if (alphaValueGet(x, y) != 0) mHitMap[bit / 8] |= u8(1u << (bit % 8));
  }
}

bool krITexture::hitTest(const krPoint& texel) const {
  if (!mHitMap) {
    krReport("krITexture::hitTest", "Attempting to perform a hit text on a krITexture that does not have a hit map.\n");
    return false;
  }
  if (texel.x < 0 || texel.y < 0 || texel.x >= textureWidthGet() || texel.y >= textureHeightGet()) {
    krReport("krITexture::hitTest", "Attempting to test a hit point outside the bounds of the texture.\n");
    return false;
  }
  // The engine texture may be larger than the content the map covers: never
  // read past the map.
  if (texel.x >= widthGet() || texel.y >= heightGet()) return false;
  // With a width of 10, texel (3, 2) is bit 23: byte 2, bit 7.
  const size_t bit = size_t(texel.y) * size_t(widthGet()) + size_t(texel.x);
  return (mHitMap[bit / 8] >> (bit % 8)) & 1u;
}

bool krITexture::hitAnyIn(s32 x, s32 y, s32 width, s32 height) const {
  if (!mHitMap) return false;
  // Clipped in 64 bits, so x + width cannot overflow for an area near the s32 limits.
  const s64 left = std::max<s64>(x, 0), top = std::max<s64>(y, 0);
  const s64 right = std::min<s64>(s64(x) + width, widthGet()), bottom = std::min<s64>(s64(y) + height, heightGet());
  for (s64 row = top; row < bottom; ++row)
    for (s64 column = left; column < right; ++column) {
      const size_t bit = size_t(row) * size_t(widthGet()) + size_t(column);
      if ((mHitMap[bit / 8] >> (bit % 8)) & 1u) return true;
    }
  return false;
}

namespace {
// The smallest power of two that is at least 16 and not below size: 5 gives 16, 100 gives 128, 128
// stays 128.
s32 PowerOfTwoFrom16(s32 size) {
  s32 result = 16;
  while (result < size) result *= 2;
  return result;
}
}  // namespace

u8* krITexture::alpha8TexDataGet(const std::shared_ptr<krITexture>& source, s32 x, s32 y, s32 width, s32 height,
                                 s32& textureWidth, s32& textureHeight) {
  if (!source || !source->hitMapExists())
    krReport("krITexture::alpha8TexDataGet", "Source texture does not have a hitmap.\n");
  textureWidth = PowerOfTwoFrom16(width);
  textureHeight = PowerOfTwoFrom16(height);
  const size_t size = size_t(textureWidth) * size_t(textureHeight);
  u8* bytes = new u8[size];
  std::memset(bytes, 0, size);
  // Without a map the caller still gets both sizes and a zeroed buffer to free.
  if (!source || !source->hitMapExists()) return bytes;
  for (s32 j = 0; j < height; ++j)
    for (s32 i = 0; i < width; ++i)
      if (source->hitTest(krPoint(x + i, y + j))) bytes[size_t(j) * size_t(textureWidth) + size_t(i)] = 0xFF;
  return bytes;
}

std::shared_ptr<krCTexture> krITexture::alpha8TextureFromHitMapCreate(const std::shared_ptr<krITexture>& source, s32 x,
                                                                      s32 y, s32 width, s32 height) {
  s32 textureWidth = 0, textureHeight = 0;
  u8* bytes = alpha8TexDataGet(source, x, y, width, height, textureWidth, textureHeight);
  auto texture = std::make_shared<krCTexture>();
  // The buffer is deleted right after this call, so its pointer must not be used later.
  texture->createFromBuffer(bytes, width, height, textureWidth, textureHeight);
  delete[] bytes;
  return texture;
}
