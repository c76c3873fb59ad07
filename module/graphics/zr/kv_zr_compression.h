// Block-compressed textures (PVRTC, ATITC, ETC, DXT): one handler per family
// says whether GL takes a format and uploads the stored mip levels as they
// are; a format GL does not take shows a placeholder checker instead.
#pragma once

#include "engine/image/kv_image.h"
#include "vkt/vkt_gl_types.h"

class CKvTexture;

// The compressed block a compressed image's texels hold (little-endian).
struct KvZrCompressedHeader {
  u16 format;
  u16 version;     // 1: a 64-byte header (room for 10 level sizes); else 72 (12)
  u32 blockSize;   // header and data
  u32 glFormat;    // the internal format glCompressedTexImage2D takes
  u32 levelCount;
  u32 width, height;
  u32 levelSizes[12];
  u32 headerSize;  // 64 or 72 (not stored)
};

// Reads and checks a block of `available` bytes: the level count within the
// header's room, the levels within the block's size and the block within the
// bytes there are. False for a block that cannot be uploaded safely.
bool KvZrCompressedHeaderRead(const u8* block, u32 available, KvZrCompressedHeader* out);

class CKvZrCompressionHandler {
 public:
  virtual ~CKvZrCompressionHandler() = default;
  // No family compresses images here.
  virtual bool Compress(const CKvImage&, CKvImage*) { return false; }
  // The pixel format an image of this family falls back to.
  virtual u32 FallbackFormat() const = 0;
  // True for PVRTC only.
  virtual bool IsPVRFamily() const { return false; }
  // Uploads the block's levels to `target` of the texture's GL name (made
  // when it has none); an unsupported format or a bad block gets the 2 x 2
  // placeholder checker. False only for a null block.
  virtual bool Upload(CKvTexture* texture, GLenum target, const u8* block, u32 available);
  virtual bool IsSupported(u32 format) const = 0;
  // Whether an image with these texture flags would suit the family.
  virtual bool CanCompress(const CKvImage& image, u32 textureFlags, u32 targetFormat) const = 0;
  virtual const char* GetName() const = 0;
};

class CKvZrPVRCompressionHandler : public CKvZrCompressionHandler {
 public:
  u32 FallbackFormat() const override { return ABGR_8888; }
  bool IsPVRFamily() const override { return true; }
  bool IsSupported(u32 format) const override;
  bool CanCompress(const CKvImage& image, u32 textureFlags, u32 targetFormat) const override;
  const char* GetName() const override { return "PVRTC"; }
};

class CKvZrATITCCompressionHandler : public CKvZrCompressionHandler {
 public:
  u32 FallbackFormat() const override { return ABGR_8888; }
  bool IsSupported(u32 format) const override;
  bool CanCompress(const CKvImage& image, u32 textureFlags, u32 targetFormat) const override;
  const char* GetName() const override { return "ATITC"; }
};

class CKvZrETCCompressionHandler : public CKvZrCompressionHandler {
 public:
  u32 FallbackFormat() const override { return RGB_888; }
  bool IsSupported(u32 format) const override;
  bool CanCompress(const CKvImage& image, u32 textureFlags, u32 targetFormat) const override;
  const char* GetName() const override { return "ETC"; }
};

class CKvZrDXTCompressionHandler : public CKvZrCompressionHandler {
 public:
  u32 FallbackFormat() const override { return ABGR_8888; }
  bool IsSupported(u32 format) const override;
  bool CanCompress(const CKvImage& image, u32 textureFlags, u32 targetFormat) const override;
  const char* GetName() const override { return "DXT"; }
};

// The four handlers, made after the renderer's GL set-up and deleted at its end.
void KvZrCompressionHandlersCreate();
void KvZrCompressionHandlersDelete();
// The handler of a pixel format, or null.
CKvZrCompressionHandler* KvZrCompressionHandlerFind(u32 format);
