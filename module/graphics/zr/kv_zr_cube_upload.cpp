#include "graphics/zr/kv_zr_cube_upload.h"

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_compression.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_upload.h"

using namespace kvgl;  // the GL numbers

namespace {

u32 ReadU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

}  // namespace

bool KvZrCubeMapFace(const CKvImage& stacked, u32 face, CKvImage* out) {
  if (stacked.mTexels == nullptr || face > 5) return false;
  out->ShareFrom(stacked);
  if (CKvImage::IsCompressedFormat(stacked.mFormat)) {
    // Blocks follow the container's header, each sized by its second word.
    u64 at = kKvCompressedBlockHeader;
    const u64 total = stacked.mCompressedSize;
    for (u32 f = 0;; ++f) {
      if (at + 8 > total) return false;
      const u32 size = ReadU32(stacked.mTexels + at + 4);
      if (size < 8 || size > total - at) return false;
      if (f == face) {
        out->mTexels = stacked.mTexels + at;
        out->mCompressedSize = size;
        return true;
      }
      at += size;
    }
  }
  const u16 height = u16(stacked.mHeight / 6);
  out->mTexels = stacked.mTexels + u64(face) * height * stacked.mPitch;
  out->SetHeight(height);
  return height != 0;
}

u32 KvZrCubeMapUpload(CKvTexture* texture) {
  texture->mFlags |= KV_TEX_CLAMP;
  kvgl::glBindTexture(GL_TEXTURE_CUBE_MAP, texture->mGLName);
  const CKvImage& image = texture->mImage;
  // One bad compressed face (beyond the data, or a block that fails its
  // checks) would leave GL's cube incomplete beside the others: every face
  // gets the placeholder then, through an empty block.
  bool allPlaceholders = false;
  if (CKvImage::IsCompressedFormat(image.mFormat) && image.mTexels != nullptr) {
    for (u32 f = 0; f < 6 && !allPlaceholders; ++f) {
      CKvImage face;
      KvZrCompressedHeader header;
      allPlaceholders = !KvZrCubeMapFace(image, f, &face) ||
                        !KvZrCompressedHeaderRead(face.mTexels, face.mCompressedSize, &header);
    }
  }
  u32 first = 0;
  for (u32 f = 0; f < 6; ++f) {
    CKvImage face;
    if (allPlaceholders) {
      face.ShareFrom(image);
      face.mCompressedSize = 0;
    } else if (!KvZrCubeMapFace(image, f, &face)) {
      continue;  // the face stays empty
    }
    const u32 uploaded = KvZrTextureUploadImage(texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, face);
    if (f == 0) first = uploaded;
  }
  return first;
}
