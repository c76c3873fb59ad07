/*
 * Takes a compressed block from raw bytes to GL. A caller finds the family's handler by pixel
 * format, and the shared Upload checks the block's header, asks the handler's IsSupported and
 * sends the stored levels one after another. A bad header, an unsupported format or a refusal by
 * GL ends in the placeholder and still returns true. The handlers exist only between
 * KvZrCompressionHandlersCreate and KvZrCompressionHandlersDelete.
 */
#include "graphics/zr/kv_zr_compression.h"

#include <cstring>

#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_upload.h"

using namespace kvgl;  // the GL numbers

namespace {

// Extension indices of the GL layer's scan.
enum : s32 {
  kExtS3TC = 17,
  kExtETC1 = 22,
  kExtDXT1 = 30,
  kExtPVRTC = 82,
  kExtATITC = 83,
  kExtDXT3 = 85,
  kExtDXT5 = 86,
};

// The slot order is fixed: Create fills the slots and Find returns them by the same literal
// indices.
CKvZrCompressionHandler* g_handlers[4] = {};

// Reads byte by byte, so p needs no alignment and the result does not depend on the machine's byte
// order: 01 02 00 00 gives 0x201, or 513.
u32 ReadU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// The stand-in for a texture GL cannot take: a 2 x 2 checker of half-clear
// white (on the diagonal) and black, and its 1 x 1 white level.
void UploadPlaceholder(CKvTexture* texture, GLenum target) {
  if (texture->mGLName == kKvTextureNoName) {
    GLuint name = 0;
    kvgl::glGenTextures(1, &name);
    texture->mGLName = name;
  }
  // For another target, such as a cube face, the caller must have bound the texture, because
  // glBindTexture does not accept a face.
  if (target == GL_TEXTURE_2D) kvgl::glBindTexture(GL_TEXTURE_2D, texture->mGLName);
  static const u8 kChecker[16] = {255, 255, 255, 128, 0, 0, 0, 128, 0, 0, 0, 128, 255, 255, 255, 128};
  kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  kvgl::glTexImage2D(target, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kChecker);
  // Level 1 completes the mip chain of a 2 x 2 texture, so a mipmapping filter can sample it. It
  // reads just the first four bytes, the half-clear white texel.
  kvgl::glTexImage2D(target, 1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kChecker);
}

}  // namespace

bool KvZrCompressedHeaderRead(const u8* block, u32 available, KvZrCompressedHeader* out) {
  if (block == nullptr || available < 24) return false;
  KvZrCompressedHeader h{};
  h.format = u16(block[0] | block[1] << 8);
  h.version = u16(block[2] | block[3] << 8);
  h.blockSize = ReadU32(block + 4);
  h.glFormat = ReadU32(block + 8);
  h.levelCount = ReadU32(block + 12);
  h.width = ReadU32(block + 16);
  h.height = ReadU32(block + 20);
  h.headerSize = h.version == 1 ? 64 : 72;
  const u32 room = (h.headerSize - 24) / 4;  // 10 or 12 level sizes
  if (h.levelCount == 0 || h.levelCount > room) return false;
  // This must come before the loop: it proves that the whole header, level sizes included, lies
  // within the available bytes.
  if (h.blockSize < h.headerSize || h.blockSize > available) return false;
  // 64 bits, because the sizes are unchecked 32-bit values: two of 0x80000000 would add up to 0 in
  // a u32 and pass the test below.
  u64 data = 0;
  for (u32 i = 0; i < h.levelCount; ++i) {
    h.levelSizes[i] = ReadU32(block + 24 + i * 4);
    data += h.levelSizes[i];
  }
  // Cannot underflow after the blockSize check. With version 1 and blockSize 200 there are 136
  // bytes of data, so levels of 128 and 8 just fit.
  if (data > h.blockSize - h.headerSize) return false;
  *out = h;
  return true;
}

// The supported path neither creates nor binds a GL name, so the texture must already be bound to
// the target.
bool CKvZrCompressionHandler::Upload(CKvTexture* texture, GLenum target, const u8* block, u32 available) {
  if (block == nullptr) return false;
  KvZrCompressedHeader h;
  if (!KvZrCompressedHeaderRead(block, available, &h)) {
    UploadPlaceholder(texture, target);
    return true;
  }
  const bool supported = IsSupported(h.format);
  if (!supported) UploadPlaceholder(texture, target);
  const u32 offset = (texture->mFlags & KV_TEX_NO_MIPMAPS) ? 0 : u32(KvZrUploadMipmapOffset());
  if (supported) kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const u8* data = block + h.headerSize;
  for (u32 i = 0; i < h.levelCount; ++i) {
    // A side that shifts down to 0 is held at 1: for 64 x 16, level 5 is 2 x 1.
    const u32 width = i < 32 && (h.width >> i) > 0 ? h.width >> i : 1;
    const u32 height = i < 32 && (h.height >> i) > 0 ? h.height >> i : 1;
    if (i >= offset && supported) {
      // Skipped levels renumber the rest: with an offset of 1, stored level 1 becomes GL level 0
      // at half the size.
      kvgl::glCompressedTexImage2D(target, GLint(i - offset), h.glFormat, GLsizei(width), GLsizei(height), 0,
                                   GLsizei(h.levelSizes[i]), data);
      // A GL that names the extension may still refuse the format (Mesa's
      // OpenGL ES 1.1 does for DXT): the placeholder, not an empty texture.
      if (i == offset && KvGLErrorFetch() != GL_NO_ERROR) {
        kvgl::glGetError();
        UploadPlaceholder(texture, target);
        return true;
      }
    }
    // Also advances past skipped levels, as they still take up room in the block.
    data += h.levelSizes[i];
  }
  return true;
}

bool CKvZrPVRCompressionHandler::IsSupported(u32 format) const {
  return (format == PVRTC_2 || format == PVRTC_4) && KvGLExtAvailable(kExtPVRTC);
}

bool CKvZrATITCCompressionHandler::IsSupported(u32 format) const {
  return format == ATITC && KvGLExtAvailable(kExtATITC);
}

bool CKvZrETCCompressionHandler::IsSupported(u32 format) const {
  return format == ETC && KvGLExtAvailable(kExtETC1);
}

bool CKvZrDXTCompressionHandler::IsSupported(u32 format) const {
  switch (format) {
    // The general S3TC extension covers all three formats; failing that, the one for the single
    // format is enough.
    case DXT1: return KvGLExtAvailable(kExtS3TC) || KvGLExtAvailable(kExtDXT1);
    case DXT3: return KvGLExtAvailable(kExtS3TC) || KvGLExtAvailable(kExtDXT3);
    case DXT5: return KvGLExtAvailable(kExtS3TC) || KvGLExtAvailable(kExtDXT5);
    default: return false;
  }
}

bool CKvZrPVRCompressionHandler::CanCompress(const CKvImage& image, u32 flags, u32 targetFormat) const {
  // An image with alpha is turned down unless bit 31 of the flags is set as well.
  if ((flags & KV_TEX_HAS_ALPHA) && !(flags & (1u << 31))) return false;
  const u32 longer = image.mWidth > image.mHeight ? image.mWidth : image.mHeight;
  const u32 shorter = image.mWidth > image.mHeight ? image.mHeight : image.mWidth;
  const u32 minimum = targetFormat == PVRTC_2 ? 32 : 8;
  // The zero test guards the division, which rounds down: 1024 x 205 gives 4 and passes, 1024 x
  // 204 gives 5 and fails.
  return shorter != 0 && longer / shorter < 5 && !CKvImage::IsCompressedFormat(image.mFormat) &&
         image.mWidth >= minimum && image.mWidth <= 2048;
}

bool CKvZrATITCCompressionHandler::CanCompress(const CKvImage& image, u32, u32) const {
  return !CKvImage::IsCompressedFormat(image.mFormat) && image.mWidth >= 8;
}

bool CKvZrETCCompressionHandler::CanCompress(const CKvImage& image, u32 flags, u32) const {
  // ETC1 has no alpha channel, so textures flagged with alpha are refused.
  return !(flags & KV_TEX_HAS_ALPHA) && !CKvImage::IsCompressedFormat(image.mFormat) && image.mWidth >= 8;
}

bool CKvZrDXTCompressionHandler::CanCompress(const CKvImage& image, u32, u32) const {
  return !CKvImage::IsCompressedFormat(image.mFormat) && image.mWidth >= 4 && image.mHeight >= 4;
}

void KvZrCompressionHandlersCreate() {
  // Frees any earlier set first, so calling this twice does not leak.
  KvZrCompressionHandlersDelete();
  g_handlers[0] = new CKvZrPVRCompressionHandler();
  g_handlers[1] = new CKvZrATITCCompressionHandler();
  g_handlers[2] = new CKvZrETCCompressionHandler();
  g_handlers[3] = new CKvZrDXTCompressionHandler();
}

void KvZrCompressionHandlersDelete() {
  for (CKvZrCompressionHandler*& handler : g_handlers) {
    delete handler;
    // Nulling the slot makes a repeated delete harmless and lets Find return null until the next
    // Create.
    handler = nullptr;
  }
}

// Null can mean an unhandled format or that the handlers do not exist yet, so callers must test
// the result.
CKvZrCompressionHandler* KvZrCompressionHandlerFind(u32 format) {
  switch (format) {
    case PVRTC_2: case PVRTC_4: return g_handlers[0];
    case ATITC: return g_handlers[1];
    case ETC: return g_handlers[2];
    case DXT1: case DXT3: case DXT5: return g_handlers[3];
    default: return nullptr;
  }
}
