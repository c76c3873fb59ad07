// A material applied to GL, and the per-unit texture binding it uses.
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_state.h"

using namespace kvgl;  // the GL numbers

namespace {

// The starting point for each material's depth writes: KvZrApplyMaterial can switch them off from
// here but not on.
bool g_depthWritePermission = true;

// Indexed by the material's alpha test. Zero means no test of its own, and the four-bit field can
// hold up to 15, so the caller must reject values above 8 first.
constexpr GLenum kAlphaFunctions[9] = {0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, kvzr::GL_NOTEQUAL,
                                       kvzr::GL_GEQUAL, GL_ALWAYS};

// Sets the scale from stored texture coordinates to GL's. Without the ATI formats 4096 units make
// 1.0, so with a UV scale of 1 a coordinate of 2048 becomes 0.5. The texture's unit must already
// be active.
void SetTextureMatrixScale(u32 unit, const CKvTexture* texture) {
  KvZrState& s = *g_kvZr;
  const float unitScale = s.atiTexCoordFormats ? 1.0f : 1.0f / 4096.0f;
  const float sx = texture->mUVScale[0] * unitScale, sy = texture->mUVScale[1] * unitScale;
  // The scale is remembered per unit, and in the programmable mode too, where the remembered value
  // is the only result.
  if (s.textureMatrixScale[unit][0] == sx && s.textureMatrixScale[unit][1] == sy) return;
  s.textureMatrixScale[unit][0] = sx;
  s.textureMatrixScale[unit][1] = sy;
  if (s.apiMode != KVZR_API_FIXED) return;  // the programmable path passes it as a uniform
  kvgl::glMatrixMode(GL_TEXTURE);
  kvgl::glLoadIdentity();
  kvgl::glScalef(sx, sy, 1.0f);
  kvgl::glMatrixMode(GL_MODELVIEW);
}

// Sets how the active unit mixes its texture with the colour so far. The 2x and 4x modes need
// combine support and fall back to the blend environment without it.
void SetStageEnvironment(const CKvMaterial* material) {
  const KvZrState& s = *g_kvZr;
  switch (material->BlendMode()) {
    case KV_BLEND_MODULATE: kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
    case KV_BLEND_DECAL: kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); break;
    case KV_BLEND_ADD: kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
    case KV_BLEND_REPLACE: kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
    case KV_BLEND_MODULATE_2X:
    case KV_BLEND_MODULATE_4X:
      if (s.combineSupported) {
        kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        kvgl::glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, material->BlendMode() == KV_BLEND_MODULATE_2X ? 2.0f : 4.0f);
        break;
      }
      [[fallthrough]];
    default: kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kvzr::GL_BLEND_ENV); break;
  }
}

// A scale of 0 leaves the unit's RGB scale as it was.
void Combine(GLenum function, GLenum source0, GLenum source1, float scale) {
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(function));
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GLint(source0));
  kvgl::glTexEnvi(GL_TEXTURE_ENV, kvzr::GL_SRC1_RGB, GLint(source1));
  if (scale > 0) kvgl::glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
}

}  // namespace

void KvZrForgetBindings() {
  if (g_kvZr == nullptr) return;
  // Null would mean that nothing is bound, and a request for no texture would then be skipped; the
  // unknown marker makes the next bind go through.
  for (CKvTexture*& bound : g_kvZr->boundTextures) bound = KvZrUnknownTexture();
}

void KvZrSetDepthWritePermission(bool allowed) { g_depthWritePermission = allowed; }

bool KvZrBindTexture(u32 stage, const CKvMaterial* material, CKvTexture* texture) {
  if (g_kvZr == nullptr) return false;
  KvZrState& s = *g_kvZr;
  if (stage >= s.textureStages) return false;
  // Preset 7 uses its upper stages only where custom shaders can run; elsewhere they are bound as
  // empty.
  if (stage > 0 && material->EffectPreset() == 7 &&
      (s.apiMode == KVZR_API_FIXED || (s.renderFlags & KVZR_RF_NO_CUSTOM_SHADERS)))
    texture = nullptr;
  // A hit returns without selecting the unit, so callers that go on to change unit state must call
  // glActiveTexture themselves.
  if (stage < kKvZrCachedUnits && s.boundTextures[stage] == texture) return texture != nullptr;
  if (stage < kKvZrCachedUnits) s.boundTextures[stage] = texture;

  const GLenum target = texture != nullptr && (texture->mFlags & KV_TEX_CUBE_MAP) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  kvgl::glActiveTexture(GL_TEXTURE0 + stage);
  if (texture == nullptr || texture->mGLName == kKvTextureNoName) {
    if (s.apiMode == KVZR_API_FIXED) kvgl::glDisable(target);
    kvgl::glBindTexture(target, 0);
    return false;
  }
  if (s.apiMode == KVZR_API_FIXED) kvgl::glEnable(target);
  kvgl::glBindTexture(target, texture->mGLName);
  // Only the first two units get a texture matrix scale.
  if (stage < 2) SetTextureMatrixScale(stage, texture);
  // The material's clamp flag counts for stage 0 only. Wrap modes stay with the texture, so its
  // flag records what was last sent and GL is called only when the wish changes.
  const bool clamp = (texture->mFlags & KV_TEX_CLAMP) || (stage == 0 && material->Clamped());
  if (clamp && !(texture->mFlags & KV_TEX_CLAMP_SENT)) {
    kvgl::glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(kvzr::GL_CLAMP_TO_EDGE));
    kvgl::glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(kvzr::GL_CLAMP_TO_EDGE));
    texture->mFlags |= KV_TEX_CLAMP_SENT;
  } else if (!clamp && (texture->mFlags & KV_TEX_CLAMP_SENT)) {
    kvgl::glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(GL_REPEAT));
    kvgl::glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(GL_REPEAT));
    texture->mFlags &= ~KV_TEX_CLAMP_SENT;
  }
  return true;
}

// Binds the textures first, then settles blending, alpha test, culling and combiners. The depth
// mask goes last because several of these steps can withdraw it.
void KvZrApplyMaterial(CKvMaterial* material) {
  if (g_kvZr == nullptr || material == nullptr) return;
  KvZrState& s = *g_kvZr;
  const bool fixed = s.apiMode == KVZR_API_FIXED;

  CKvTexture* stage0 = material->mStages[0];
  CKvTexture* stage1 = material->mStages[1];
  // For presets 1 and 6 the two textures trade units: stage 1 feeds the dot product on unit 0, and
  // stage 0 is multiplied onto the result on unit 1.
  if (material->NeedsStage1() && s.combineSupported && (fixed || material->mTechnique == nullptr)) {
    stage0 = material->mStages[1];
    stage1 = material->mStages[0];
  }
  const bool unit0 = KvZrBindTexture(0, material, stage0);
  bool unit1 = false;
  if (unit0) {
    unit1 = KvZrBindTexture(1, material, stage1);
    if (fixed && s.textureStages > 1) {
      // The stage-1 environment belongs to unit 1, which a cached binding
      // above may not have made active.
      kvgl::glActiveTexture(GL_TEXTURE0 + 1);
      SetStageEnvironment(material);
    }
    if (!fixed) {
      // Upper stages are bound in order and stop at the first empty one.
      const bool unit2 = unit1 && KvZrBindTexture(2, material, material->mStages[2]);
      if (unit2) KvZrBindTexture(3, material, material->mStages[3]);
    }
  } else if (s.textureStages > 1) {
    // Without a texture on unit 0, unit 1 is emptied so that the previous material's texture does
    // not show.
    KvZrBindTexture(1, material, nullptr);
  }
  // The binds above may leave another unit active; the combiner set-up below relies on unit 0.
  kvgl::glActiveTexture(GL_TEXTURE0);
  if (fixed) kvgl::glShadeModel((material->mFlags & KV_MAT_FLAT_F) ? GL_FLAT : GL_SMOOTH);

  bool depthWrite = g_depthWritePermission;
  bool alphaTestOn = false;
  const u32 alphaMode = material->AlphaMode();
  if (material->EffectPreset() == 5) {
    kvgl::glEnable(GL_BLEND);
    // Multiplies what is on screen by the source: a source of 0.5 turns 200 into 100. This preset
    // overrides the alpha mode.
    kvgl::glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  } else if (alphaMode == KV_ALPHA_DEFAULT && stage0 != nullptr && stage0->HasAlpha()) {
    kvgl::glDisable(GL_BLEND);
    if (fixed) {
      kvgl::glEnable(GL_ALPHA_TEST);
      // Cut-out instead of blending, so depth writes can stay on: an alpha of 191 (0.749) is
      // dropped and 192 (0.753) is drawn.
      kvgl::glAlphaFunc(GL_GREATER, 0.75f);
      alphaTestOn = true;
    }
  } else {
    switch (alphaMode) {
      case KV_ALPHA_HALF:
      case KV_ALPHA_BLEND:
        kvgl::glEnable(GL_BLEND);
        kvgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces do not write depth, so they do not hide what is drawn behind them
        // later.
        depthWrite = false;
        break;
      case KV_ALPHA_ADD:
        kvgl::glEnable(GL_BLEND);
        kvgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        depthWrite = false;
        break;
      case KV_ALPHA_SUB:
        kvgl::glEnable(GL_BLEND);
        // Darkens by the source colour: a source of 0.25 leaves three quarters of what is there.
        kvgl::glBlendFunc(GL_ZERO, kvzr::GL_ONE_MINUS_SRC_COLOR);
        depthWrite = false;
        break;
      default: kvgl::glDisable(GL_BLEND); break;
    }
  }

  const u32 test = material->AlphaTest();
  // The cut-out test set above stays only when the material has no test of its own; otherwise the
  // material's test replaces it.
  if (fixed && !(alphaTestOn && test == 0)) {
    if (test == 0 || test > 8) {
      kvgl::glDisable(GL_ALPHA_TEST);
    } else {
      const GLenum function = kAlphaFunctions[test];
      kvgl::glEnable(GL_ALPHA_TEST);
      // The stored byte maps to 0..1, so 128 gives about 0.502; the two functions that ignore the
      // reference get 0.
      kvgl::glAlphaFunc(function, function == GL_NEVER || function == GL_ALWAYS ? 0.0f : material->mAlphaRef / 255.0f);
    }
  }

  if (material->mFlags & KV_MAT_TWO_SIDED_F) {
    kvgl::glDisable(GL_CULL_FACE);
  } else {
    kvgl::glEnable(GL_CULL_FACE);
    bool front = (material->mFlags & KV_MAT_CULL_FRONT_F) != 0;
    // Flipping Y mirrors the image and reverses the winding, so the culled side has to change with
    // it.
    if (s.optionFlags & KVZR_OPT_FLIP_Y) front = !front;
    kvgl::glCullFace(front ? GL_FRONT : GL_BACK);
  }
  // Comes after the blend modes, so the flag holds for opaque materials too.
  if (material->mFlags & KV_MAT_NO_DEPTH_WRITE) depthWrite = false;

  if (fixed && s.combineSupported) {
    if (material->NeedsStage1()) {
      kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      Combine(kvzr::GL_DOT3_RGB, GL_TEXTURE, GL_PREVIOUS, 1.0f);
      if (unit1) {
        kvgl::glActiveTexture(GL_TEXTURE0 + 1);
        kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // Scale 0 keeps the 2x or 4x that SetStageEnvironment may just have given unit 1.
        Combine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS, 0.0f);
        // Back to unit 0, the unit this function leaves active.
        kvgl::glActiveTexture(GL_TEXTURE0);
      }
    } else if (unit0) {
      if (material->EffectPreset() == 4) {
        kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        Combine(GL_REPLACE, GL_PRIMARY_COLOR, GL_PREVIOUS, 0.0f);
      } else {
        Combine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS, 0.0f);
      }
    }
  }
  kvgl::glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
}
