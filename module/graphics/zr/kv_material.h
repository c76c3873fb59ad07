// CKvMaterial: how the renderer draws a batch. Blending, alpha testing,
// culling, shading, up to four texture stages with their combine mode, the
// lighting colours, a depth offset, per-stage UV offsets and an optional
// shader technique.
#pragma once

#include "engine/util/kv_resource.h"

class CKvTexture;
class CKvZrShaderTechnique;
struct KvZrPrimBatch;

enum : u32 {
  KV_MAT_INTENSITY_F = 1u << 0,
  KV_MAT_UNMODULATE_F = 1u << 1,
  KV_MAT_FLAT_F = 1u << 2,
  KV_MAT_TWO_SIDED_F = 1u << 3,
  KV_MAT_CULL_FRONT_F = 1u << 4,
  KV_MAT_NO_FILTERING_F = 1u << 5,
  KV_MAT_NO_RENDER_F = 1u << 6,
  KV_MAT_CLAMP_UV_F = 1u << 8,
  KV_MAT_STAGE0_NOT_RESOURCE = 1u << 9,
  KV_MAT_NO_FOG = 1u << 10,
  KV_MAT_USED = 1u << 12,
  KV_MAT_NO_DEPTH_WRITE = 1u << 29,
};

enum KvAlphaMode : u32 { KV_ALPHA_NONE = 0, KV_ALPHA_HALF, KV_ALPHA_ADD, KV_ALPHA_SUB, KV_ALPHA_BLEND, KV_ALPHA_DEFAULT };
enum KvBlendMode : u32 {
  KV_BLEND_MODULATE = 0,
  KV_BLEND_DECAL,
  KV_BLEND_ADD,
  KV_BLEND_REPLACE,
  KV_BLEND_BLEND,
  KV_BLEND_MODULATE_2X,
  KV_BLEND_MODULATE_4X
};

constexpr u32 kKvMaterialStages = 4;

struct KvMaterialAnimation {
  u8 kind;
  u32 value;
  float a, b, unused, c, d, e;
};

class CKvMaterial : public CKvResource {
 public:
  // A copy of the renderer's default material (the defaults of a material
  // built from scratch while the renderer is not running).
  CKvMaterial();
  // A material built from scratch: the renderer's own default starts here.
  struct FromScratch {};
  explicit CKvMaterial(FromScratch);
  ~CKvMaterial() override;
  CKvMaterial(const CKvMaterial&) = delete;
  CKvMaterial& operator=(const CKvMaterial&) = delete;

  bool ParseAttribute(CKvTextParser*, const char*) override { return false; }
  void Serialise() override;
  void Resolve() override;
  const char* GetClassName() const override { return "CKvMaterial"; }
  void AddDebugMenuItems(CKvMenu*) override {}
  void ReplaceWith(CKvManaged* other) override;

  void CopyFrom(const CKvMaterial& other);
  void SetFiltering(bool on);

  u32 AlphaMode() const { return (mFlags >> 16) & 7; }
  void SetAlphaMode(u32 mode) { mFlags = (mFlags & ~(7u << 16)) | ((mode & 7) << 16); }
  u32 BlendMode() const { return (mFlags >> 19) & 7; }
  void SetBlendMode(u32 mode) { mFlags = (mFlags & ~(7u << 19)) | ((mode & 7) << 19); }
  u32 EffectPreset() const { return (mFlags >> 22) & 7; }
  void SetEffectPreset(u32 preset) { mFlags = (mFlags & ~(7u << 22)) | ((preset & 7) << 22); }
  u32 AlphaTest() const { return (mFlags >> 25) & 15; }
  void SetAlphaTest(u32 test) { mFlags = (mFlags & ~(15u << 25)) | ((test & 15) << 25); }

  // 0 none, else GL_FRONT or GL_BACK.
  u32 CullMode() const;
  bool NoRender() const { return (mFlags & KV_MAT_NO_RENDER_F) != 0; }
  bool Clamped() const { return (mFlags & KV_MAT_CLAMP_UV_F) != 0; }
  bool NeedsStage1() const { return EffectPreset() == 1 || EffectPreset() == 6; }
  bool AlphaTestedByTexture() const;
  bool InDataCache() const;

  u32 mFlags = 0;
  u16 mValue16a = 0;
  u8 mValue8 = 0;
  u8 mAlphaRef = 0;
  s16 mDepthOffset = 0;
  u16 mValue16b = 0;
  u8 mEmissive[4] = {0, 0, 0, 255};
  u8 mAmbient[4] = {128, 128, 128, 255};
  u8 mDiffuse[4] = {128, 128, 128, 255};
  u8 mSpecular[4] = {0, 0, 0, 10};  // colour and power
  CKvTexture* mStages[kKvMaterialStages] = {};
  KvZrPrimBatch* mLastBatch[3] = {};
  KvMaterialAnimation* mAnimation = nullptr;
  float mUVOffset[2][2] = {};
  CKvZrShaderTechnique* mTechnique = nullptr;

 private:
  void SetNameCopy(const char* name);
  void AnimationForget();
};

// Applies a material to GL (operation slot 12) in the active API mode.
void KvZrApplyMaterial(CKvMaterial* material);
// Binds a stage's texture on its unit; true when a texture is bound.
bool KvZrBindTexture(u32 stage, const CKvMaterial* material, CKvTexture* texture);
// Forgets the cached unit bindings (start of every flush).
void KvZrForgetBindings();
// The depth writes the list flush allows the materials it applies.
void KvZrSetDepthWritePermission(bool allowed);
