#include "krappcore/impl/velmorand/krCTexture.h"

#include <cstring>
#include <set>

#include "engine/image/kv_image.h"
#include "graphics/zr/kv_texture.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCResourceName.h"

namespace {

// Sprites sample their brushes inside the picture and are never tiled, so
// their textures clamp; unmipmapped and clamped, the OpenGL ES 2.0 renderer
// uploads a picture at its own size instead of padding a copy of it to
// powers of two (a 1024 x 768 background would be copied to and sent as
// 1024 x 1024).
constexpr u32 kTextureFlags = KV_TEX_NO_MIPMAPS | KV_TEX_COLOUR_KEY | KV_TEX_CLAMP;
std::set<krStr>* g_unreadableReported = nullptr;

// True the first time a path is seen unreadable.
bool FirstFailureOf(const krStr& path) {
  if (!g_unreadableReported) g_unreadableReported = new std::set<krStr>();
  return g_unreadableReported->insert(path).second;
}

}  // namespace

krCTexture::~krCTexture() {
  delete mEngineTexture;
  delete mImage;
}

void krCTexture::loadFailuresForget() {
  delete g_unreadableReported;
  g_unreadableReported = nullptr;
}

std::shared_ptr<krCTexture> krCTexture::createFromFile(const krCResourceName& name, bool hitMap) {
  auto texture = std::make_shared<krCTexture>();
  texture->imageLoad(name);
  if (hitMap) texture->hitMapCreate();
  texture->upload();
  return texture;
}

s32 krCTexture::textureWidthGet() const { return mEngineTexture ? mEngineTexture->mImage.mWidth : 0; }
s32 krCTexture::textureHeightGet() const { return mEngineTexture ? mEngineTexture->mImage.mHeight : 0; }

bool krCTexture::hasAlpha() const {
  const u32 format = mEngineTexture ? mEngineTexture->mImage.mFormat : mImage ? mImage->mFormat : 0;
  return format == ABGR_8888 || format == ARGB_8888;
}

void krCTexture::imageLoad(const krCResourceName& name) {
  delete mImage;
  mImage = new CKvImage();
  mImage->LoadFromFile(name.pathGet().c_str());
  if (!mImage->mTexels && FirstFailureOf(name.pathGet()))
    krError("krCTexture::imageLoad", "Could not load the image %s.\n", name.pathGet().c_str());
  // A picture that could not be read (or held: one too large for its heap)
  // has no texels, whatever size its header gave.
  mWidth = mImage->mTexels ? mImage->mWidth : 0;
  mHeight = mImage->mTexels ? mImage->mHeight : 0;
}

void krCTexture::upload() {
  delete mEngineTexture;
  mEngineTexture = new CKvTexture();
  mEngineTexture->mFlags |= kTextureFlags;
  // The decoded picture is handed over, not copied: it is freed below anyway,
  // and a copy of a large picture costs as much as its upload. The texture
  // must own what it holds, as a copy would.
  if (mImage) {
    mEngineTexture->TakeImage(*mImage);
    mEngineTexture->mImage.MakeDataOwned(3);
  }
  mEngineTexture->Upload();
  delete mImage;
  mImage = nullptr;
}

s32 krCTexture::alphaValueGet(s32 x, s32 y) {
  if (!mImage) {
    krReport("krCTexture::alphaValueGet", "Trying to read image data after it has been uploaded to VRAM.\n");
    return 255;
  }
  const u32 format = mImage->mFormat;
  if (format == RGB_888 || format == BGR_888) return 255;
  if (format != ABGR_8888 && format != ARGB_8888) {
    // Once per texture: a hit map of a large picture asks for every texel.
    if (!mFormatReported)
      krReport("krCTexture::alphaValueGet", "Unhandled image format (%d). Not returning default value.\n",
               int(format));
    mFormatReported = true;
    return 255;
  }
  if (x < 0 || y < 0 || x >= mImage->mWidth || y >= mImage->mHeight || !mImage->mTexels) return 255;
  const u32 bits = CKvImage::FormatTexelBits(format);
  const size_t texel = size_t(y) * (size_t(mImage->mPitch) * 8 / bits) + size_t(x);
  u32 value = 0;
  std::memcpy(&value, mImage->mTexels + texel * 4, 4);
  return s32(value >> 24);
}

// The formats alphaValueGet reads, a row at once; the others texel by texel
// (with its report).
bool krCTexture::alphaRowGet(s32 y, s32 count, u8* alphas) {
  if (!mImage || !mImage->mTexels || y < 0 || y >= mImage->mHeight || count < 0 || count > mImage->mWidth) return false;
  const u32 format = mImage->mFormat;
  if (format == RGB_888 || format == BGR_888) {
    std::memset(alphas, 255, size_t(count));
    return true;
  }
  if (format != ABGR_8888 && format != ARGB_8888) return false;
  const u32 bits = CKvImage::FormatTexelBits(format);
  const u8* row = mImage->mTexels + size_t(y) * (size_t(mImage->mPitch) * 8 / bits) * 4;
  for (s32 x = 0; x < count; ++x) alphas[x] = row[size_t(x) * 4 + 3];
  return true;
}

void krCTexture::createFromBuffer(const u8* bytes, s32 width, s32 height, s32 textureWidth, s32 textureHeight) {
  static const u8 kWhitePalette[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  delete mEngineTexture;
  mEngineTexture = new CKvTexture();
  mEngineTexture->mFlags |= kTextureFlags;
  mEngineTexture->CopyFromBuffer(u16(textureWidth), u16(textureHeight), A5_PALETTE3_BGR_555, u16(textureWidth),
                                 kWhitePalette, bytes);
  mEngineTexture->Upload();
  mWidth = width;
  mHeight = height;
}
