/*
 * Sends engine images to OpenGL ES as textures. Once the hooks are registered, a texture reaches
 * KvZrTextureUpload, which gives it a GL name, binds it and passes its image to
 * KvZrTextureUploadImage or to the cube map code. An ordinary image is then converted to a format
 * GL takes, padded, and sent either as a paletted block or as texels with a mip chain. The steps
 * talk through the texture's flags: the alpha decision made during conversion steers the target
 * format, so their order matters. Direct GL binds leave the table of bound textures in g_kvZr out
 * of date, so each of them is paired with marking its entries unknown.
 */
#include "graphics/zr/kv_zr_upload.h"

#include <cstring>

#include "engine/image/kv_image_memory.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_compression.h"
#include "graphics/zr/kv_zr_cube_upload.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/kv_malloc.h"

using namespace kvgl;  // the GL numbers

namespace {

// How many of the largest mip levels are left out of an upload; kept at zero or above by its
// setter.
s32 g_mipmapOffset = 0;
u32 g_placeholderCounter = 0;
// The hooks found at registration, put back by KvZrUploadRelease.
KvTextureHooks g_previousHooks = {};
bool g_hooksInstalled = false;

void DestroyedHook(CKvTexture* texture) { KvZrTextureDeleteGL(texture); }

bool HasAlphaBits(u32 format) { return KvPixelFormatGet(format).bits[3] != 0; }

bool IsPaletted(u32 format) { return CKvImage::FormatPaletteSize(format) != 0; }

// Formats GL cannot take, mapped to ones it can.
u32 MapToGL(u32 format) {
  // The 16-bit formats change only their component order, while the 8-bit RGB_332 and BGR_233 are
  // widened. Anything not listed is returned unchanged, so the result is not sure to be a GL
  // format; KvZrUploadTargetFormat tests it afterwards.
  switch (format) {
    case RGB_332: case BGR_233: case BGR_565: return RGB_565;
    case ABGR_4444: return RGBA_4444;
    case ABGR_1555: return RGBA_5551;
    case RGB_888: return BGR_888;
    case RGBA_6666: case ABGR_6666: case RGBA_8888: case RGBA_AAA2: case ABGR_2AAA: case ARGB_8888:
    case A5_PALETTE3_BGR_555: case A3_PALETTE5_BGR_555:
      return ABGR_8888;
    case PALETTE4_ABGR_1555: case PALETTE4_BGR555: return PALETTE4_RGBA_5551;
    case PALETTE8_ABGR_1555: case PALETTE7_ABGR_1555: case PALETTE6_ABGR_1555: case PALETTE5_ABGR_1555:
    case PALETTE8_BGR555:
      return PALETTE8_RGBA_5551;
    default: return format;
  }
}

// The direct format a palette's colours expand to.
u32 ExpandedFormat(u32 paletted) {
  // The tests run from the widest colours down. A palette that has neither 8-bit nor 4-bit reds
  // nor 6-bit greens becomes RGBA_5551, whether or not it has alpha.
  const KvPixelFormatInfo& info = KvPixelFormatGet(paletted);
  if (info.bits[0] == 8) return info.bits[3] ? ABGR_8888 : BGR_888;
  if (info.bits[0] == 4) return RGBA_4444;
  if (info.bits[1] == 6) return RGB_565;
  return RGBA_5551;
}

// The texels of an image in a block of its own (or shared when already so),
// rows tightly packed.
bool TightPitch(const CKvImage& image) {
  // The comparison is in bits so that it works for 4-bit texels: width 6 needs 24 bits and matches
  // a pitch of 3, while width 5 needs 20 and matches no whole number of bytes, so such an image is
  // converted.
  return u64(image.mPitch) * 8 == u64(image.mWidth) * CKvImage::FormatTexelBits(image.mFormat);
}

void ApplyParameters(CKvTexture* texture) { texture->SendFilterParameters(); }

// A compressed block through its family's handler: the format, or 0 without one.
u32 UploadCompressed(CKvTexture* texture, GLenum target, u32 format, const u8* block, u32 available) {
  // 0 stands both for a format without a handler and for a handler that failed. The filter
  // parameters are sent only after a successful upload.
  CKvZrCompressionHandler* handler = KvZrCompressionHandlerFind(format);
  if (handler == nullptr || !handler->Upload(texture, target, block, available)) return 0;
  ApplyParameters(texture);
  return format;
}

// Swaps the first and third byte of every 4-byte texel.
void SwapRedBlue(u8* texels, u64 count) {
  for (u64 i = 0; i < count; ++i) {
    const u8 t = texels[i * 4];
    texels[i * 4] = texels[i * 4 + 2];
    texels[i * 4 + 2] = t;
  }
}

// The swap happens in the image's own memory and is undone once GL has copied the texels, because
// the mip levels are still to be made from the same base image. With `swap` set, the caller must
// pass texels that may be written to.
void TexImage(GLenum target, GLint level, const CKvImage& image, GLenum glFormat, GLenum glType, bool swap) {
  u8* texels = image.mTexels;
  const u64 count = u64(image.mWidth) * image.mHeight;
  if (swap) SwapRedBlue(texels, count);
  kvgl::glTexImage2D(target, level, GLint(glFormat), image.mWidth, image.mHeight, 0, glFormat, glType, texels);
  if (swap) SwapRedBlue(texels, count);
}

// The paletted block GL takes: the palette in GL's byte order, then the
// indices (16-entry palettes with the first texel in the high nibble).
void UploadPaletted(CKvTexture* texture, GLenum target, const CKvImage& image, GLenum glFormat) {
  // Only level 0 is sent for a paletted texture, so the flag is set before the filter parameters
  // go out.
  texture->mFlags |= KV_TEX_NO_MIPMAPS;
  ApplyParameters(texture);
  const u32 entries = CKvImage::FormatPaletteSize(image.mFormat);
  const u32 entryBytes = CKvImage::FormatBitDepth(image.mFormat) / 8;
  const u32 texelBits = CKvImage::FormatTexelBits(image.mFormat);
  // Rows are rounded up to whole bytes: five 4-bit texels are 20 bits and take 3 bytes. An 8 x 8
  // image with 16 two-byte palette entries makes a block of 32 + 4 * 8 = 64 bytes.
  const u64 rowBytes = (u64(image.mWidth) * texelBits + 7) / 8;
  const u64 paletteBytes = u64(entries) * entryBytes;
  const u64 size = paletteBytes + rowBytes * image.mHeight;
  u8* block = static_cast<u8*>(kvcrt::malloc(size ? size : 1));
  // One test covers a failed allocation and an image lacking a palette or texels; nothing is sent
  // in these cases.
  if (block == nullptr || image.mPalette == nullptr || image.mTexels == nullptr) {
    kvcrt::free(block);
    return;
  }
  // Entries of three or four bytes are stored in the opposite byte order to GL's and are turned
  // round; two-byte entries are copied as they stand.
  const bool reverse = entryBytes == 3 || entryBytes == 4;
  for (u32 i = 0; i < entries; ++i) {
    const u8* from = image.mPalette + u64(i) * entryBytes;
    u8* to = block + u64(i) * entryBytes;
    for (u32 b = 0; b < entryBytes; ++b) to[b] = reverse ? from[entryBytes - 1 - b] : from[b];
  }
  u8* indices = block + paletteBytes;
  // Source rows are a pitch apart and may have padding, while the rows in the block follow each
  // other directly.
  for (u32 y = 0; y < image.mHeight; ++y) {
    const u8* row = image.mTexels + u64(y) * image.mPitch;
    u8* out = indices + u64(y) * rowBytes;
    // Swapping the nibbles turns 0x21 into 0x12, so the texel from the low half comes first.
    for (u64 x = 0; x < rowBytes; ++x) out[x] = texelBits == 4 ? u8((row[x] << 4) | (row[x] >> 4)) : row[x];
  }
  kvgl::glCompressedTexImage2D(target, 0, glFormat, image.mWidth, image.mHeight, 0, GLsizei(size), block);
  kvcrt::free(block);
}

// Gives the smallest exponent whose power of two reaches `value`: 64 gives 6, 65 gives 7, and both
// 0 and 1 give 0. The bound of 31 keeps the shift within 32 bits.
u32 CeilLog2(u32 value) {
  u32 log = 0;
  while ((1u << log) < value && log < 31) ++log;
  return log;
}

// The mip chain's levels, built one after another from the uploaded image,
// each in the data cache when it has room, else in a heap block.
void UploadMipChain(CKvTexture* texture, GLenum target, const CKvImage& base, GLenum glFormat, GLenum glType,
                    bool swap, bool fill, u32 offset) {
  // The longer side sets the length of the chain: 64 x 16 needs levels 1 to 6 below the base,
  // ending at a single texel.
  const u32 levels = CeilLog2(base.mWidth > base.mHeight ? base.mWidth : base.mHeight);
  for (u32 level = 1; level <= levels; ++level) {
    CKvImage mip;
    mip.mFormat = base.mFormat;
    u32 width = 0, height = 0;
    base.GetMipLevelDims(level, &width, &height);
    const u32 bytes = u32(CKvImage::PitchFor(base.mFormat, width)) * height;
    u8* buffer = static_cast<u8*>(KvZrDataCacheAlloc(bytes));
    u8* heap = nullptr;
    if (buffer == nullptr) buffer = heap = static_cast<u8*>(kvcrt::malloc(bytes ? bytes : 1));
    // Running out of memory ends the chain at this point, with the earlier levels already sent.
    if (buffer == nullptr) return;
    // Each level is made from the base image and not from the level before it, so a level that
    // fails doesn't stop the next.
    if (base.MakeMipLevel(mip, level, buffer, bytes, false)) {
      if (fill) mip.FillTransparentColours(128, 2);
      // Levels shift down by the offset: with an offset of 2, level 2 is sent as GL level 0 and
      // level 3 as level 1, while level 1 is built but not sent.
      if (level >= offset) TexImage(target, GLint(level - offset), mip, glFormat, glType, swap);
    }
    mip.mTexels = nullptr;  // the buffer is the data cache's or freed below
    kvcrt::free(heap);
  }
  (void)texture;
}

// The conversion of a texture's image into one GL takes: the result in
// `out` (sharing the image's texels when they already fit), its unpadded size
// kept for the UV scale.
bool ConvertForUpload(CKvTexture* texture, const CKvImage& source, CKvImage& out) {
  CKvImage& image = const_cast<CKvImage&>(source);
  // The faces of a cube map are tested together: one face with alpha must not
  // give it a format the others lack (GL leaves such a cube incomplete).
  const bool hasAlpha = texture->HasAlpha((texture->mFlags & KV_TEX_CUBE_MAP) ? &texture->mImage : &image);
  // Both flags are cleared first so that exactly one of them is set afterwards.
  texture->mFlags &= ~(KV_TEX_HAS_ALPHA | KV_TEX_OPAQUE);
  texture->mFlags |= hasAlpha ? KV_TEX_HAS_ALPHA : KV_TEX_OPAQUE;
  const u32 chosen = texture->mHardwareFormat ? texture->mHardwareFormat : texture->ChosenFormat();
  // When the chosen format has at most one alpha bit, keyed palette colours count as transparency.
  // This has to come before the target format is picked, since that choice reads the alpha flag.
  if (KvPixelFormatGet(chosen).bits[3] <= 1 && image.mPalette != nullptr &&
      image.ApplyPaletteColourKey(128, 255, 0, 255) != 0) {
    texture->mFlags = (texture->mFlags & ~KV_TEX_OPAQUE) | KV_TEX_HAS_ALPHA;
  }

  const u32 result = KvZrUploadTargetFormat(texture, image);
  out.Release();
  out.mFlags = 0;
  // Sharing avoids a copy, but `out` then uses the source's texels, which is why later steps take
  // ownership before writing to them.
  if (result == image.mFormat && TightPitch(image)) {
    out.ShareFrom(image);
  } else {
    out.SetFormat(result);
    out.SetWidth(image.mWidth);
    out.SetHeight(image.mHeight);
    out.RecomputePitch();
    if (!image.ConvertTo(out, false)) return false;
  }
  // The keyed colour can turn transparent only if the result has an alpha channel to hold that,
  // hence the test of the format.
  if (HasAlphaBits(out.mFormat) && KvPixelFormatGet(out.mFormat).bits[0] != 0 && out.UsesColourKey())
    out.ReplaceColour(255, 0, 255, 255, 0, 0, 0, 0);
  return true;
}

// Pads to power-of-two sides (GL ES 2.0 takes unmipmapped clamped textures at
// any size) and records the UV scale of the padding.
void PadForUpload(CKvTexture* texture, CKvImage& image) {
  const u32 width = image.mWidth, height = image.mHeight;
  u32 paddedWidth = width, paddedHeight = height;
  const bool anySize = g_kvZr->apiMode == KVZR_API_PROGRAMMABLE && (texture->mFlags & KV_TEX_NO_MIPMAPS) &&
                       (texture->mFlags & KV_TEX_CLAMP);
  if (!anySize) {
    u8* padded = image.PadToPowerOfTwo(&paddedWidth, &paddedHeight, 1, 1, 0x10000, 0x10000);
    if (padded != nullptr) {
      // The palette is taken off the image before Release, which would otherwise free it when
      // owned, and is then put back with the same ownership. The padded texels replace the old
      // ones and belong to the image from here on.
      u8* palette = image.mPalette;
      const bool ownsPalette = (image.mFlags & KV_IMAGE_OWNS_PALETTE) != 0;
      image.mFlags &= u16(~KV_IMAGE_OWNS_PALETTE);
      image.mPalette = nullptr;
      image.Release();
      image.SetWidth(u16(paddedWidth));
      image.SetHeight(u16(paddedHeight));
      image.RecomputePitch();
      image.mTexels = padded;
      image.mPalette = palette;
      image.mFlags |= KV_IMAGE_OWNS_TEXELS | (ownsPalette ? KV_IMAGE_OWNS_PALETTE : 0);
    }
  }
  // The scale is the used part of each side in 4096ths: a width of 100 padded to 128 gives 100 *
  // 4096 / 128 = 3200, and an unpadded side gives 4096. The inner test guards the division against
  // a zero side.
  texture->mUVScale[0] = float(u16(width * 4096 / (paddedWidth ? paddedWidth : 1)));
  texture->mUVScale[1] = float(u16(height * 4096 / (paddedHeight ? paddedHeight : 1)));
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero is
// excluded by hand, as it would pass that test.
bool IsPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

// A negative offset counts as 0. The value is read at upload time, so textures already sent keep
// their levels.
void KvZrUploadSetMipmapOffset(s32 offset) { g_mipmapOffset = offset > 0 ? offset : 0; }
s32 KvZrUploadMipmapOffset() { return g_mipmapOffset; }

void KvZrUploadRegisterHooks() {
  // A second registration would save this renderer's own hooks as the previous ones, and releasing
  // could then no longer restore the originals.
  if (g_hooksInstalled) return;
  KvTextureHooks& hooks = KvTextureHooksGet();
  g_previousHooks = hooks;
  hooks.created = &KvZrTextureInitGL;
  hooks.upload = &KvZrTextureUpload;
  hooks.destroyed = &DestroyedHook;
  g_hooksInstalled = true;
}

void KvZrUploadRelease() {
  if (!g_hooksInstalled) return;
  KvTextureHooks& hooks = KvTextureHooksGet();
  hooks.created = g_previousHooks.created;
  hooks.upload = g_previousHooks.upload;
  hooks.destroyed = g_previousHooks.destroyed;
  g_hooksInstalled = false;
  g_mipmapOffset = 0;
}

bool KvZrGLFormatOf(u32 format, GLenum* glFormat, GLenum* glType, bool* paletted) {
  *paletted = false;
  *glFormat = GL_RGB;
  *glType = GL_UNSIGNED_SHORT_5_6_5;
  // A format without a GL form returns false and leaves the outputs at their RGB_565 defaults with
  // `paletted` false.
  switch (format) {
    case RGB_565: return true;
    case RGBA_4444: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_4_4_4_4; return true;
    case RGBA_5551: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_SHORT_5_5_5_1; return true;
    case BGR_888: *glType = GL_UNSIGNED_BYTE; return true;
    case ABGR_8888: *glFormat = GL_RGBA; *glType = GL_UNSIGNED_BYTE; return true;
    default: break;
  }
  // The offset arithmetic needs the engine's paletted formats to run in the same order as GL's
  // palette constants, without gaps. The type is 0 because a compressed upload takes none.
  if (format >= PALETTE4_RGB_888 && format <= PALETTE4_RGBA_5551) {
    *glFormat = kvzr::GL_PALETTE4_RGB8_OES + (format - PALETTE4_RGB_888);
  } else if (format >= PALETTE8_RGB_888 && format <= PALETTE8_RGBA_5551) {
    *glFormat = kvzr::GL_PALETTE8_RGB8_OES + (format - PALETTE8_RGB_888);
  } else {
    return false;
  }
  *glType = 0;
  *paletted = true;
  return true;
}

// KV_TEX_HAS_ALPHA must be settled before this is called, as it is in ConvertForUpload.
u32 KvZrUploadTargetFormat(CKvTexture* texture, const CKvImage& image) {
  u32 format = MapToGL(texture->mHardwareFormat ? texture->mHardwareFormat : image.mFormat);
  // Paletted GL formats need the paletted-texture extension (Mesa's 2.0
  // context refuses them): without it the palette is expanded here, as when
  // no hardware format is set.
  const bool expand = texture->mHardwareFormat == 0 || !g_kvZr->palettedTextures;
  if (expand) {
    if (IsPaletted(format)) format = ExpandedFormat(format);
    // The two formats without alpha move to the counterpart that has it: RGB_565 to RGBA_4444 at
    // the same size, BGR_888 to ABGR_8888 with one byte more per texel.
    if (texture->mFlags & KV_TEX_HAS_ALPHA) {
      if (format == RGB_565) format = RGBA_4444;
      else if (format == BGR_888) format = ABGR_8888;
    }
  }
  GLenum glFormat, glType;
  bool paletted;
  if (!KvZrGLFormatOf(format, &glFormat, &glType, &paletted))
    format = IsPaletted(format) ? ExpandedFormat(format) : ABGR_8888;
  // The second query refreshes `paletted` for the replaced format, which the next test relies on,
  // and falls back to ABGR_8888 if that one has no GL form either.
  if (!KvZrGLFormatOf(format, &glFormat, &glType, &paletted)) format = ABGR_8888;
  // Sub-byte indices cannot be padded by rows of whole texels.
  if (paletted && CKvImage::FormatTexelBits(format) < 8 && (!IsPowerOfTwo(image.mWidth) || !IsPowerOfTwo(image.mHeight)))
    format = ExpandedFormat(format);
  return format;
}

// The marker makes KvZrTextureUpload generate a name at the first upload.
void KvZrTextureInitGL(CKvTexture* texture) { texture->mGLName = kKvTextureNoName; }

// Returns the format that was sent, or 0 when no image data went out, in which case
// KvZrTextureUpload leaves the recorded formats alone. The texture must already be bound to
// `target`.
u32 KvZrTextureUploadImage(CKvTexture* texture, GLenum target, const CKvImage& image) {
  if (g_kvZr == nullptr) return 0;
  KvZrState& s = *g_kvZr;
  if (s.noTextureUpload) {
    static const u8 kColours[7][4] = {{0, 0, 255, 255},   {0, 255, 0, 255},   {255, 0, 0, 255},   {255, 0, 255, 255},
                                      {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
    kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ApplyParameters(texture);
    // The counter moves before it is used and wraps after 6, so successive placeholders take
    // different colours from the table.
    g_placeholderCounter = (g_placeholderCounter + 1) % 7;
    kvgl::glTexImage2D(target, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kColours[g_placeholderCounter]);
    return 0;
  }
  // KvZrTextureDeleteGL deletes the GL object only of textures that carry this flag.
  texture->mFlags |= KV_TEX_GL_COPY;
  GLenum glFormat, glType;
  bool paletted;
  // Without texels, only storage of the right size is created. glTexImage2D takes no paletted
  // formats, so the format the palette would expand to is used.
  if (image.mTexels == nullptr) {
    kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    KvZrGLFormatOf(MapToGL(image.mFormat), &glFormat, &glType, &paletted);
    if (paletted) KvZrGLFormatOf(ExpandedFormat(MapToGL(image.mFormat)), &glFormat, &glType, &paletted);
    ApplyParameters(texture);
    kvgl::glTexImage2D(target, 0, GLint(glFormat), image.mWidth, image.mHeight, 0, glFormat, glType, nullptr);
    return 0;
  }
  // Compressed blocks leave here, before the conversion, padding and mip steps, which work on
  // plain texels.
  if (CKvImage::IsCompressedFormat(image.mFormat))
    return UploadCompressed(texture, target, image.mFormat, image.mTexels, image.mCompressedSize);

  if ((texture->mFlags & KV_TEX_HAS_ALPHA) && (image.mFlags & KV_IMAGE_MULTI_BIT_ALPHA))
    texture->mFlags = (texture->mFlags & ~KV_TEX_HAS_ALPHA) | KV_TEX_OPAQUE;
  CKvImage converted;
  if (!ConvertForUpload(texture, image, converted)) return 0;
  // The converted texels have the last word: a single alpha below 255 makes the texture count as
  // transparent even if the earlier test found it opaque.
  if (!(texture->mFlags & KV_TEX_HAS_ALPHA) && converted.HasAlphaBelow(255))
    texture->mFlags = (texture->mFlags & ~KV_TEX_OPAQUE) | KV_TEX_HAS_ALPHA;
  PadForUpload(texture, converted);
  // Rows are tightly packed, so GL must not expect them to start at multiples of four bytes, its
  // default: a row of three BGR_888 texels is only 9 bytes long.
  kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  KvZrGLFormatOf(converted.mFormat, &glFormat, &glType, &paletted);

  if (paletted) {
    UploadPaletted(texture, target, converted, glFormat);
  } else {
    const bool fill = (texture->mFlags & KV_TEX_HAS_ALPHA) && !(image.mFlags & KV_IMAGE_MULTI_BIT_ALPHA);
    if (fill) {
      converted.MakeDataOwned(1);  // never fill the caller's texels
      converted.FillTransparentColours(128, 2);
    }
    ApplyParameters(texture);
    // 64 is the smallest limit OpenGL ES allows, so it holds on any device when the real one isn't
    // known.
    const s32 maxSize = s.maxTextureSize > 0 ? s.maxTextureSize : 64;
    // Large images skip further levels until both sides fit: with a limit of 2048, a 4096-wide
    // image starts at level 1.
    u32 offset = (texture->mFlags & (KV_TEX_NO_MIPMAPS | KV_TEX_NO_MIP_OFFSET)) ? 0 : u32(g_mipmapOffset);
    while (offset < 16 && (s32(converted.mWidth >> offset) > maxSize || s32(converted.mHeight >> offset) > maxSize))
      ++offset;
    const bool swap = glFormat == GL_RGBA && glType == GL_UNSIGNED_BYTE && !(s.capabilities & KVZR_CAP_RGBA_UPLOAD);
    // TexImage swaps bytes in place, and the texels may still be shared with the caller's image.
    if (swap) converted.MakeDataOwned(1);
    // With an offset, the base is not sent, and the mip chain supplies GL level 0 in its place.
    if (offset == 0) TexImage(target, 0, converted, glFormat, glType, swap);
    if (!(texture->mFlags & KV_TEX_NO_MIPMAPS))
      UploadMipChain(texture, target, converted, glFormat, glType, swap, fill, offset);
  }
  // Stores 16 minus the exponent of each padded side: 256 gives 8, 1024 gives 6.
  texture->mSizeShift[0] = u8(16 - CeilLog2(converted.mWidth));
  texture->mSizeShift[1] = u8(16 - CeilLog2(converted.mHeight));
  return converted.mFormat;
}

void KvZrTextureUpload(CKvTexture* texture, CKvImage* /*work*/, CKvImage* description) {
  if (g_kvZr == nullptr) return;
  // Each stage is unbound and unit 0 is left active for the binds that follow. The table entries
  // are then marked unknown, so they don't claim bindings GL no longer has.
  for (u32 stage = 0; stage < g_kvZr->textureStages; ++stage) {
    kvgl::glActiveTexture(GL_TEXTURE0 + stage);
    kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  }
  kvgl::glActiveTexture(GL_TEXTURE0);
  for (CKvTexture*& bound : g_kvZr->boundTextures) bound = KvZrUnknownTexture();
  // A texture that already has a name keeps it, so a repeated upload replaces the contents of the
  // same GL object.
  if (texture->mGLName == kKvTextureNoName) {
    GLuint name = 0;
    kvgl::glGenTextures(1, &name);
    texture->mGLName = name;
  }
  u32 uploaded;
  if ((texture->mFlags & KV_TEX_CUBE_MAP) && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) {
    uploaded = KvZrCubeMapUpload(texture);
  } else if (texture->mFlags & KV_TEX_CUBE_MAP) {
    // OpenGL ES 1.1 has no cube maps: the first face stands alone as a 2D texture.
    texture->mFlags &= ~KV_TEX_CUBE_MAP;
    CKvImage face;
    // The flag was cleared just above, so the texture is handled as 2D from now on. If the face
    // can't be made, nothing is sent.
    const bool ready = KvZrCubeMapFace(texture->mImage, 0, &face);
    kvgl::glBindTexture(GL_TEXTURE_2D, texture->mGLName);
    uploaded = ready ? KvZrTextureUploadImage(texture, GL_TEXTURE_2D, face) : 0;
  } else {
    kvgl::glBindTexture(GL_TEXTURE_2D, texture->mGLName);
    uploaded = KvZrTextureUploadImage(texture, GL_TEXTURE_2D, texture->mImage);
  }
  if (uploaded != 0) {
    // The format is kept in one byte, so format numbers must stay below 256.
    texture->mGLFormat = u8(uploaded);
    if (description != nullptr) description->mFormat = uploaded;
  }
}

void KvZrTextureReupload(CKvTexture* texture) {
  if (g_kvZr == nullptr || !(texture->mFlags & KV_TEX_UPLOADED)) return;
  // KvZrTextureDeleteGL may return early and keep the name, so it is reset by hand here; the
  // upload then always generates a new one.
  KvZrTextureDeleteGL(texture);
  texture->mGLName = kKvTextureNoName;
  KvZrTextureUpload(texture, nullptr, nullptr);
}

void KvZrTextureUpdateTexels(CKvTexture* texture, const void* texels, GLenum format) {
  if (g_kvZr == nullptr || !(texture->mFlags & KV_TEX_UPLOADED)) return;
  if (g_kvZr->noTextureUpload) return;  // texel data never reaches GL then
  const CKvImage& image = texture->mImage;
  GLenum glFormat, glType;
  bool paletted;
  const bool direct = KvZrGLFormatOf(image.mFormat, &glFormat, &glType, &paletted) && !paletted;
  // The quick path sends the caller's texels as they are, so it is limited to images that need no
  // conversion, no padding and no mip levels.
  if (direct && (texture->mFlags & KV_TEX_NO_MIPMAPS) && IsPowerOfTwo(image.mWidth) && IsPowerOfTwo(image.mHeight)) {
    kvgl::glBindTexture(GL_TEXTURE_2D, texture->mGLName);
    for (CKvTexture*& bound : g_kvZr->boundTextures) bound = KvZrUnknownTexture();
    // A nonzero `format` overrides the one derived from the image, but the component type still
    // comes from the image.
    const GLenum sent = format != 0 ? format : glFormat;
    kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GLint(sent), image.mWidth, image.mHeight, 0, sent, glType, texels);
    return;
  }
  // The full path sends the texture's own image, not `texels`, so the caller must have the new
  // data in mImage.
  KvZrTextureUpload(texture, nullptr, nullptr);
}

void KvZrTextureDeleteGL(CKvTexture* texture) {
  if (g_kvZr == nullptr || !g_kvZr->glStarted) return;
  // The name is deleted only if the texture has a GL copy, a real name and the managed flag;
  // otherwise it is left as it was.
  if (!(texture->mFlags & KV_TEX_GL_COPY) || texture->mGLName == kKvTextureNoName || !(texture->mFlags & KV_TEX_MANAGED))
    return;
  const GLuint name = texture->mGLName;
  kvgl::glDeleteTextures(1, &name);
  texture->mGLName = kKvTextureNoName;
  // GL drops a deleted texture from its bindings, so the matching table entries must not name it
  // any longer.
  for (CKvTexture*& bound : g_kvZr->boundTextures)
    if (bound == texture) bound = KvZrUnknownTexture();
}

void KvZrTexturePalette16(CKvTexture* texture, u8** out) {
  *out = nullptr;
  const CKvImage& image = texture->mImage;
  const u32 entries = CKvImage::FormatPaletteSize(image.mFormat);
  // The palette is available only while the texture keeps its image. On each early return `out`
  // stays null.
  if (!(texture->mFlags & KV_TEX_KEEP_IMAGE) || image.mPalette == nullptr || entries == 0) return;
  // Each converted entry takes two bytes, and the block passes to the caller, who frees it with
  // kvcrt::free.
  u8* block = static_cast<u8*>(kvcrt::malloc(size_t(entries) * 2));
  if (block == nullptr) return;
  // The layout follows the entry count only to name a matching paletted format; both choices have
  // ABGR_1555 colours. Source entries are found by bit depth: entry 2 of a 24-bit palette starts
  // at byte 2 * 24 / 8 = 6.
  const u32 layout = entries == 16 ? PALETTE4_ABGR_1555 : PALETTE8_ABGR_1555;
  for (u32 i = 0; i < entries; ++i)
    CKvImage::ConvertColour(image.mPalette + u64(i) * CKvImage::FormatBitDepth(image.mFormat) / 8, block + i * 2,
                            image.mFormat, layout);
  *out = block;
}
