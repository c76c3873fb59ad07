/*
 * Holds a texture's image in memory until the renderer's upload hook has taken it, then frees it
 * unless a keep flag is set. The image arrives by copy, by transfer or through Serialise, which
 * ends by calling Upload when the flags ask for it. KV_TEX_UPLOADED in mFlags ties the parts
 * together: it stops a second upload, decides whether a filter switch reaches GL at once, and
 * makes HasAlpha answer from a flag instead of the texels. The renderer is reached through a
 * shared hook table, so textures can be built and loaded while it is not running.
 */
#include "graphics/zr/kv_texture.h"

#include <cstring>
#include <new>

#include "engine/image/kv_image_memory.h"
#include "engine/util/kv_serialise.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_upload.h"

using namespace kvgl;  // the GL numbers

namespace {

// All null until the renderer fills the table through KvTextureHooksGet; each use below tests its
// hook and skips that step when it is null.
KvTextureHooks g_hooks = {};

constexpr u32 kVersionClearsBit1 = 0x030409;
constexpr u32 kVersionUVScale = 0x030501;
constexpr u32 kVersionExtraBlock = 0x030502;

u32 MipLevelBytesLeftBound(u32 count) {
  // Each level needs at least its presence byte.
  return KvSerialiseCountFits(count, 1) ? count : 0;
}

}  // namespace

KvTextureHooks& KvTextureHooksGet() { return g_hooks; }

CKvTexture::CKvTexture()
    : mFlags(KV_TEX_UPLOAD_ON_LOAD | KV_TEX_DEFAULT_BIT8 | KV_TEX_SERIALISED | KV_TEX_MANAGED) {
  // Runs inside the constructor, so for a derived class the hook still sees a plain CKvTexture:
  // virtual calls resolve to this class. The flags are already set.
  if (g_hooks.created != nullptr) g_hooks.created(this);
}

CKvTexture::~CKvTexture() {
  // The shadow entry goes first, and the destroyed hook runs before the image is freed, so the
  // hook can still look at the image.
  KvZrContextShadowRemove(this);
  if ((mFlags & KV_TEX_MANAGED) && g_hooks.destroyed != nullptr) g_hooks.destroyed(this);
  FreeImageData();
  delete[] mExtra;
  mExtra = nullptr;
}

void CKvTexture::FreeMipLevels() {
  if (mMipLevels != nullptr) {
    for (s32 i = 0; i < mMipLevelCount; ++i) delete mMipLevels[i];
    delete[] mMipLevels;
  }
  mMipLevels = nullptr;
  mMipLevelCount = 0;
}

void CKvTexture::FreeImageData() {
  mImage.Release();
  FreeMipLevels();
}

bool CKvTexture::CopyFromBuffer(u16 width, u16 height, u32 format, u16 pitch, const void* palette,
                                const void* texels) {
  if (mImage.mTexels != nullptr) mImage.Release();
  mImage.SetFormat(format);
  mImage.SetWidth(width);
  mImage.SetHeight(height);
  // The image's own pitch follows from the format and width just set, so this comes after them and
  // before the buffers are made. The pitch argument describes the caller's rows instead.
  mImage.RecomputePitch();
  if (!mImage.SetBuffers(nullptr, 0, nullptr)) return false;
  mImage.SetTexelRows(pitch, texels, palette);
  return true;
}

bool CKvTexture::CopyFromImage(const CKvImage& image) {
  mImage.CopyFrom(image);
  mImage.MakeDataOwned(3);
  // An image without texels counts as a success; the result is false only when the source had
  // texels and the copy ended up with none.
  return image.mTexels == nullptr || mImage.mTexels != nullptr;
}

void CKvTexture::TakeImage(CKvImage& image) { mImage.TakeFrom(image); }

// ---- Stored form ----

void CKvTexture::Serialise() {
  CKvManaged::Serialise();
  const bool reading = KvSerialiseIsReading();
  const u32 version = KvSerialiseVersionGet();
  const u32 before = mFlags;
  KvSerialiseUInt32(&mFlags, 1, 32, 4);
  if (reading) {
    // Bits 13 and 14 describe the live object, so the values from before the read win over the
    // stored ones.
    mFlags = (mFlags & ~(KV_TEX_KEPT13 | KV_TEX_MANAGED)) | (before & (KV_TEX_KEPT13 | KV_TEX_MANAGED));
    mFlags |= KV_TEX_SERIALISED;
    if (version < kVersionClearsBit1) mFlags &= ~KV_TEX_LEGACY_BIT1;
    if (mFlags & KV_TEX_CLEARS13) mFlags &= ~KV_TEX_KEPT13;
    // The stored bit speaks of an earlier GL texture. Left set, it would make the Upload at the
    // end return at once.
    mFlags &= ~KV_TEX_UPLOADED;
  }
  KvSerialiseUInt8(&mHardwareFormat, 1, 8, 1);
  KvSerialiseUInt8(&mGLFormat, 1, 8, 1);
  if (version >= kVersionUVScale) KvSerialiseFloat(mUVScale, 2, 32, 4);

  if (!(mFlags & KV_TEX_NO_IMAGE_STORED)) {
    if (mFlags & KV_TEX_SHARED_TEXELS) {
      KvSerialiseUInt32(&mSharedImageValue, 1, 32, 4);
      // Just the header is stored here, because BringInSharedTexels fetches the texels from the
      // lender at upload.
      mImage.SerialiseHeader();
    } else {
      mImage.Serialise();
      mFlags &= ~KV_TEX_SHARED_TEXELS;
    }
  }

  u8 hasMips = mMipLevels != nullptr && mMipLevelCount > 0 ? 1 : 0;
  KvSerialiseUInt8(&hasMips, 1, 8, 1);
  if (hasMips && !KvSerialiseFailed()) {
    u32 count = u32(mMipLevelCount);
    // 31 bits keep the count within s32, so the cast below cannot turn negative.
    KvSerialiseUInt32(&count, 1, 31, 4);
    if (reading) {
      FreeMipLevels();
      // A count that cannot fit in the remaining data becomes 0, so no array is allocated from it
      // and the loop below does not run.
      count = MipLevelBytesLeftBound(count);
      if (count > 0 && !KvSerialiseFailed()) {
        // The trailing () sets the entries to null, so FreeMipLevels can delete the whole array
        // even when reading stops halfway.
        mMipLevels = new (std::nothrow) CKvImage*[count]();
        if (mMipLevels != nullptr) mMipLevelCount = s32(count);
      }
    }
    for (s32 i = 0; i < mMipLevelCount && !KvSerialiseFailed(); ++i) {
      u8 present = mMipLevels[i] != nullptr ? 1 : 0;
      KvSerialiseUInt8(&present, 1, 8, 1);
      if (!present) continue;
      if (reading) mMipLevels[i] = new (std::nothrow) CKvImage();
      if (mMipLevels[i] == nullptr) break;
      mMipLevels[i]->Serialise();
    }
  }

  if (version >= kVersionExtraBlock && (mFlags & KV_TEX_EXTRA_BLOCK)) {
    if (reading && mExtra == nullptr) mExtra = new (std::nothrow) u32[kKvTextureExtraWords]();
    if (mExtra != nullptr) KvSerialiseUInt32(mExtra, kKvTextureExtraWords, 32, 4);
  }
  // Must stay last: Upload may free the image and mip levels that were just read.
  if (reading && (mFlags & KV_TEX_UPLOAD_ON_LOAD) && !KvSerialiseFailed()) Upload();
}

// ---- Upload and resolve ----

void CKvTexture::BringInSharedTexels() {
  if (CKvImage::FormatPaletteSize(mImage.mFormat) == 0) return;
  CKvTexture* lender = g_hooks.sharedLookup != nullptr ? g_hooks.sharedLookup(this) : nullptr;
  if (lender == nullptr) return;
  CKvImage& shared = lender->mImage;
  if (!(shared.mFlags & KV_IMAGE_NO_COLOUR_KEY)) mImage.ApplyPaletteColourKey(128, 255, 0, 255);
  if (mImage.mTexels == nullptr) {
    // The palette is detached, passed back in through SetBuffers, and its saved ownership bit is
    // set again afterwards, so a palette the image owned stays marked as owned.
    void* palette = mImage.mPalette;
    const u16 ownsPalette = mImage.mFlags & KV_IMAGE_OWNS_PALETTE;
    mImage.mPalette = nullptr;
    mImage.SetBuffers(nullptr, 0, palette);
    mImage.mFlags |= ownsPalette;
  }
  if (mImage.mTexels == nullptr) return;
  const u32 bytes = mImage.GetTexelsSize();
  // The copy takes this image's size, so the lender must have at least as many bytes. The lender's
  // texels may be gone, as its own Upload frees them unless a keep flag is set; the 0xF0 fill then
  // gives alternating indices 0 and 15 in a 4-bit format.
  if (shared.mTexels != nullptr && shared.GetTexelsSize() >= bytes) std::memcpy(mImage.mTexels, shared.mTexels, bytes);
  else std::memset(mImage.mTexels, 0xF0, bytes);
}

void CKvTexture::Upload() {
  if (mFlags & KV_TEX_UPLOADED) return;
  // KV_TEX_UPLOADED stays clear on this path, so a later call can still do the upload.
  if (g_hooks.upload == nullptr) return;  // the renderer is not running
  if (mFlags & KV_TEX_SHARED_TEXELS) BringInSharedTexels();
  KvZrContextShadowAddTexture(this);
  CKvImage work, description;
  g_hooks.upload(this, &work, &description);
  if (!(mFlags & (KV_TEX_KEEP_IMAGE | KV_TEX_KEEP_IMAGE2))) FreeImageData();
  mFlags |= KV_TEX_UPLOADED;
}

void CKvTexture::Resolve() {
  if ((mFlags & KV_TEX_SHARED_TEXELS) && CKvImage::FormatPaletteSize(mImage.mFormat) != 0 &&
      g_hooks.sharedLookup != nullptr) {
    CKvTexture* lender = g_hooks.sharedLookup(this);
    if (lender != nullptr) lender->Upload();
  }
  Upload();
}

void CKvTexture::ReplaceWith(CKvManaged* other) {
  // The cast is unchecked, so the caller must pass a CKvTexture.
  CKvTexture* replaced = static_cast<CKvTexture*>(other);
  KvZrContextShadowRetarget(replaced, this);
  CKvTextureSet* set = mOwningSet;
  CKvManagedRefCount::ReplaceWith(other);
  if (set != nullptr) set->TextureReplaced(replaced, this);
}

// ---- Switches ----

void CKvTexture::SendFilterParameters() {
  if (g_kvZr == nullptr || mGLName == kKvTextureNoName) return;
  const GLenum target = (mFlags & KV_TEX_CUBE_MAP) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  kvgl::glBindTexture(target, mGLName);
  if (g_kvZr->apiMode == KVZR_API_FIXED && g_kvZr->glVersion > 0x100)
    kvgl::glTexParameteri(target, GL_GENERATE_MIPMAP, GL_FALSE);
  const bool mips = !(mFlags & KV_TEX_NO_MIPMAPS), nearer = (g_kvZr->renderFlags & KVZR_RF_MIP_LINEAR) != 0;
  GLenum mag, min;
  if (!(mFlags & KV_TEX_NO_FILTERING)) {
    mag = GL_LINEAR;
    // The render flag chooses between blending two mip levels and taking the nearest one. It does
    // so with filtering off too, where only the sampling within a level becomes GL_NEAREST.
    min = !mips ? GL_LINEAR : nearer ? kvzr::GL_LINEAR_MIPMAP_LINEAR : kvzr::GL_LINEAR_MIPMAP_NEAREST;
  } else {
    mag = GL_NEAREST;
    min = !mips ? GL_NEAREST : nearer ? GL_NEAREST_MIPMAP_LINEAR : kvzr::GL_NEAREST_MIPMAP_NEAREST;
  }
  kvgl::glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(mag));
  kvgl::glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(min));
}

void CKvTexture::SetFiltering(bool on) {
  if (on) mFlags &= ~KV_TEX_NO_FILTERING;
  else mFlags |= KV_TEX_NO_FILTERING;
  if (mFlags & KV_TEX_UPLOADED) SendFilterParameters();
}

void CKvTexture::SetMipmapping(bool on) {
  if (!on) {
    mFlags |= KV_TEX_NO_MIPMAPS;
  } else {
    // Mipmaps cannot be switched on while the owning set lists no textures; the flags are left as
    // they were.
    if (mOwningSet != nullptr && mOwningSet->TextureCount() == 0) return;
    mFlags &= ~KV_TEX_NO_MIPMAPS;
  }
  if (mFlags & KV_TEX_UPLOADED) SendFilterParameters();
  if (mFlags & KV_TEX_MIPMAPS_WANTED) {
    if (mFlags & KV_TEX_NO_MIPMAPS) mFlags |= KV_TEX_MIPMAPS_WANTED;
    else mFlags &= ~KV_TEX_MIPMAPS_WANTED;
  }
}

void CKvTexture::KeepImage(bool on) {
  if (on) {
    // Asking to keep the image works only before the upload, since afterwards it may already have
    // been freed.
    if (!(mFlags & KV_TEX_UPLOADED)) mFlags |= KV_TEX_KEEP_IMAGE;
    return;
  }
  mFlags &= ~KV_TEX_KEEP_IMAGE;
  if (mFlags & KV_TEX_UPLOADED) FreeImageData();
}

void CKvTexture::ChangePalette(const void* palette, u32 format) {
  // Works only while the image still has a palette in memory, so a texture that should change
  // palettes after its upload needs a keep flag.
  if (palette == nullptr || mImage.mPalette == nullptr || CKvImage::FormatPaletteSize(format) == 0) return;
  CKvImage::ConvertRawPalette(static_cast<const u8*>(palette), mImage.mPalette, format, mImage.mFormat);
  if (mFlags & KV_TEX_MANAGED) KvZrTextureReupload(this);
}

void CKvTexture::ChangeTexels(const void* texels, u32 format) {
  if (texels == nullptr) return;
  // Passing the image's own texels means they were edited in place, so nothing is converted. If
  // the image has no texels, the caller's go to the update unconverted and format is ignored.
  if (texels != mImage.mTexels && mImage.mTexels != nullptr)
    CKvImage::ConvertRawTexels(static_cast<const u8*>(texels), mImage.mTexels, format, mImage.mFormat, mImage.mWidth,
                               mImage.mHeight);
  if (mFlags & KV_TEX_MANAGED) KvZrTextureUpdateTexels(this, mImage.mTexels ? mImage.mTexels : texels, 0);
}

void CKvTexture::ReadPalette(void* out, u32 format) const {
  if (out == nullptr || mImage.mPalette == nullptr) return;
  CKvImage::ConvertRawPalette(mImage.mPalette, static_cast<u8*>(out), mImage.mFormat, format);
}

// ---- Alpha and format ----

bool CKvTexture::HasAlpha(const CKvImage* image) {
  if (mFlags & KV_TEX_UPLOADED) return (mFlags & KV_TEX_HAS_ALPHA) != 0;
  CKvImage& tested = image != nullptr ? const_cast<CKvImage&>(*image) : mImage;
  // This writes to the tested image, even one passed in as const: its key colour has to count when
  // the texture asks for colour keying.
  if (mFlags & KV_TEX_COLOUR_KEY) tested.mFlags &= u16(~KV_IMAGE_NO_COLOUR_KEY);
  const KvPixelFormatInfo& info = KvPixelFormatGet(tested.mFormat);
  // Two or more alpha bits settle it without a scan. A 1-bit format such as ABGR_1555 goes on to
  // the texel test, so a fully opaque one can still be reported as having no alpha.
  if ((info.flags & KV_PF_ALPHA) && info.bits[3] >= 2) return true;
  if (tested.HasAlphaBelow(255)) return true;
  return tested.HasKeyColour();
}

u32 CKvTexture::ChosenFormat() const {
  const u32 format = mImage.mFormat;
  // These two carry alpha in each texel, so they are picked out before the palette-size switch,
  // which would give them a palettised 1555 format.
  if (format == A5_PALETTE3_BGR_555 || format == A3_PALETTE5_BGR_555) return ABGR_4444;
  if (format == PALETTE4_ABGR_4444) return PALETTE4_ABGR_4444;
  switch (CKvImage::FormatPaletteSize(format)) {
    case 0: break;
    case 16: return PALETTE4_ABGR_1555;
    case 32: return PALETTE5_ABGR_1555;
    case 64: return PALETTE6_ABGR_1555;
    case 128: return PALETTE7_ABGR_1555;
    default: return PALETTE8_ABGR_1555;
  }
  // Reached only by formats without a palette, so KV_TEX_AS_565 has no effect on palettised
  // images. It does override ABGR_4444. Anything left over, such as ABGR_8888, becomes ABGR_1555.
  if (format == RGB_565 || (mFlags & KV_TEX_AS_565)) return RGB_565;
  if (format == ABGR_4444 || format == ABGR_1555) return format;
  return ABGR_1555;
}
