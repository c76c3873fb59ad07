// CKvTexture: the renderer's texture resource. An engine image with optional
// mip-level images, flags saying how it is filtered, wrapped, kept and
// uploaded, and the GL texture it gets once uploaded.
#pragma once

#include "engine/image/kv_image.h"
#include "engine/util/kv_resource.h"

enum : u32 {
  KV_TEX_UPLOADED = 1u << 0,
  KV_TEX_LEGACY_BIT1 = 1u << 1,
  KV_TEX_UPLOAD_ON_LOAD = 1u << 2,
  KV_TEX_HAS_ALPHA = 1u << 3,
  KV_TEX_OPAQUE = 1u << 4,
  KV_TEX_COLOUR_KEY = 1u << 5,
  KV_TEX_NO_FILTERING = 1u << 6,
  KV_TEX_DEFAULT_BIT8 = 1u << 8,
  KV_TEX_SERIALISED = 1u << 9,
  KV_TEX_EXTRA_BLOCK = 1u << 10,
  KV_TEX_AS_565 = 1u << 11,
  KV_TEX_SHARED_TEXELS = 1u << 12,
  KV_TEX_KEPT13 = 1u << 13,
  KV_TEX_MANAGED = 1u << 14,
  KV_TEX_KEEP_IMAGE = 1u << 15,
  KV_TEX_CLEARS13 = 1u << 17,
  KV_TEX_NO_MIPMAPS = 1u << 18,
  KV_TEX_CLAMP = 1u << 19,
  KV_TEX_MIPMAPS_WANTED = 1u << 20,
  KV_TEX_KEEP_IMAGE2 = 1u << 23,
  KV_TEX_CLAMP_SENT = 1u << 24,
  KV_TEX_NO_IMAGE_STORED = 1u << 25,
  KV_TEX_GL_COPY = 1u << 28,
  KV_TEX_CUBE_MAP = 1u << 29,
  KV_TEX_NO_MIP_OFFSET = 1u << 30,
};

constexpr u32 kKvTextureNoName = 0xFFFFFFFFu;
constexpr u32 kKvTextureExtraWords = 32;

class CKvTexture;
// Hooks the renderer installs while it runs: a new texture is announced, the
// upload is handed over, and a managed texture's end is told.
struct KvTextureHooks {
  void (*created)(CKvTexture* texture);
  void (*upload)(CKvTexture* texture, CKvImage* work, CKvImage* description);
  void (*destroyed)(CKvTexture* texture);
  // The font library's lookup of the texture that lends a shared-texel
  // texture its texels (null: none installed).
  CKvTexture* (*sharedLookup)(CKvTexture* texture);
};
KvTextureHooks& KvTextureHooksGet();

// The owning set a texture may be listed in (kept up to date by ReplaceWith).
class CKvTextureSet {
 public:
  virtual ~CKvTextureSet() = default;
  virtual u32 TextureCount() const = 0;
  virtual void TextureReplaced(CKvTexture* from, CKvTexture* to) = 0;
};

class CKvTexture : public CKvResource {
 public:
  CKvTexture();
  ~CKvTexture() override;
  CKvTexture(const CKvTexture&) = delete;
  CKvTexture& operator=(const CKvTexture&) = delete;

  void Serialise() override;
  void Resolve() override;
  const char* GetClassName() const override { return "CKvTexture"; }
  void ReplaceWith(CKvManaged* other) override;
  virtual void Upload();

  // Filling.
  bool CopyFromBuffer(u16 width, u16 height, u32 format, u16 pitch, const void* palette, const void* texels);
  bool CopyFromImage(const CKvImage& image);
  void TakeImage(CKvImage& image);

  // Switches.
  void SetFiltering(bool on);
  void SetMipmapping(bool on);
  void KeepImage(bool on);
  void ChangePalette(const void* palette, u32 format);
  void ChangeTexels(const void* texels, u32 format);
  void ReadPalette(void* out, u32 format) const;

  // Alpha: an uploaded texture answers from its flags; otherwise the image
  // (this texture's or the given one) is tested.
  bool HasAlpha(const CKvImage* image = nullptr);
  // The hardware format the upload starts from when none is set.
  u32 ChosenFormat() const;
  // Sends the filter parameters for the texture's flags (bound first).
  void SendFilterParameters();
  void FreeImageData();

  CKvImage mImage;
  u32 mFlags;
  CKvImage** mMipLevels = nullptr;
  s32 mMipLevelCount = 0;
  u8 mHardwareFormat = 0;
  u8 mGLFormat = 0;
  CKvTextureSet* mOwningSet = nullptr;
  u32* mExtra = nullptr;
  u32 mSharedImageValue = 0;
  u32 mGLName = kKvTextureNoName;
  u8 mSizeShift[2] = {0, 0};
  float mUVScale[2] = {4096.0f, 4096.0f};

 private:
  void BringInSharedTexels();
  void FreeMipLevels();
};
