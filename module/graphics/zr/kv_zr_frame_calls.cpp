// The frame calls: the current material, colour, UV and normal streams,
// lights, the projection, the flush, the swap with its brightness overlay and
// frame time, the flush callbacks and the per-frame display check.
#include <cmath>
#include <cstring>

#include "graphics/gl/kv_gl.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_overlay.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"

namespace {

// Keeps the renderer's current drawing state in the shared g_kvZr object and runs the end of a
// frame. The setters record a material, streams, lights and matrices for later draws, and do
// nothing while no state object exists. KvZrFlush hands queued work to the list flush in
// g_kvZrOps. KvZrSwapBuffers discards whatever is still queued, runs the overlays and calls the
// swap entry, which KvZrInit points at KvZrSwap; that one adds the brightness overlay, swaps and
// checks the display. The callback table is kept packed, so walking it can stop at the first zero
// id.
void CallFlushCallbacks(u32 id) {
  for (const KvZrFlushCallbackEntry& entry : g_kvZr->flushCallbacks) {
    if (entry.id == 0) break;
    if (entry.id == id && entry.function != nullptr) entry.function();
  }
}

void BrightnessOverlay() {
  KvZrState& s = *g_kvZr;
  if (s.brightnessLevel == 10) return;
  const u32 savedFlags = s.renderFlags;
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  CKvMaterial* material = KvZrScratchMaterialNew();
  auto* colours = static_cast<u8*>(KvZrDataCacheAlloc(16));
  if (material != nullptr && colours != nullptr) {
    material->mStages[0] = nullptr;
    u8 colour[4];
    // Below 9 the overlay brightens by adding grey: level 5 gives (8 - 5) * 8 = 24, level 0 gives
    // 64.
    if (s.brightnessLevel < 9) {
      material->SetAlphaMode(KV_ALPHA_ADD);
      const u8 g = u8((8 - s.brightnessLevel) * 8);
      colour[0] = colour[1] = colour[2] = g;
      colour[3] = 255;
    } else {
      // Higher levels darken by blending black over the frame, with alpha as the strength: level
      // 15 gives (15 - 8) * 3 = 21 of 255.
      material->SetAlphaMode(KV_ALPHA_BLEND);
      colour[0] = colour[1] = colour[2] = 0;
      colour[3] = u8((s.brightnessLevel - 8) * 3);
    }
    for (u32 i = 0; i < 4; ++i) std::memcpy(colours + i * 4, colour, 4);
    // KvZrSetMaterial refuses a material while an override is in force, so the override is lifted
    // for this draw and put back once it is flushed.
    CKvMaterial* override = s.overrideMaterial;
    s.overrideMaterial = nullptr;
    KvZrSetMaterial(material);
    KvZrScreenRectDrawFull(0, 0, s16(s.logicalWidth), s16(s.logicalHeight), colours);
    KvZrFlush();
    s.overrideMaterial = override;
  }
  // Only the lighting bit returns to its saved value; other flags keep what KvZrSetMaterial made
  // of them.
  s.renderFlags = (s.renderFlags & ~KVZR_RF_LIGHTING) | (savedFlags & KVZR_RF_LIGHTING);
}

}  // namespace

// ---- Materials ----

void KvZrSetMaterial(CKvMaterial* material) {
  if (g_kvZr == nullptr || material == nullptr) return;
  KvZrState& s = *g_kvZr;
  if (s.overrideMaterial != nullptr) return;
  // The bit is cleared first and raised again by any stage texture that is not uploaded, so it
  // describes this material alone.
  s.optionFlags &= ~KVZR_OPT_TEXTURE_PENDING;
  s.currentMaterial = material;
  for (const CKvTexture* texture : material->mStages)
    if (texture != nullptr && !(texture->mFlags & KV_TEX_UPLOADED)) s.optionFlags |= KVZR_OPT_TEXTURE_PENDING;
  if (s.renderFlags & KVZR_RF_COPY_MATERIAL_COLOURS) {
    std::memcpy(s.materialEmissive, material->mEmissive, 4);
    std::memcpy(s.materialAmbient, material->mAmbient, 4);
    std::memcpy(s.materialDiffuse, material->mDiffuse, 4);
  }
  // The sum starts from the base each time, so offsets do not pile up: base 10 and material 5 give
  // 15 however often this runs.
  if (s.renderFlags & KVZR_RF_COPY_DEPTH_OFFSET) s.depthOffset = s16(s.baseDepthOffset + material->mDepthOffset);
  if (s.renderFlags & KVZR_RF_COPY_UV) std::memcpy(s.uvOffset, material->mUVOffset, sizeof s.uvOffset);
  if (material->EffectPreset() == 3) s.renderFlags |= KVZR_RF_PRESET3;
  else s.renderFlags &= ~KVZR_RF_PRESET3;
}

void KvZrSetOverrideMaterial(CKvMaterial* material) {
  if (g_kvZr == nullptr) return;
  if (material == nullptr) {
    g_kvZr->overrideMaterial = nullptr;
    return;
  }
  // The old override must go first, or KvZrSetMaterial would reject the new one. Storing it
  // afterwards locks out later KvZrSetMaterial calls until null is passed here.
  g_kvZr->overrideMaterial = nullptr;
  KvZrSetMaterial(material);
  g_kvZr->overrideMaterial = material;
}

// ---- Streams ----

void KvZrSetColourStream(const u8* colours, s32 count) {
  if (g_kvZr == nullptr) return;
  // Only the pointer is kept, so the caller's array must outlive the draws that read it. Half
  // colours and descriptor 4 are dropped so that they cannot compete with it.
  g_kvZr->colours = colours;
  g_kvZr->colourCount = count;
  g_kvZr->halfColours = nullptr;
  g_kvZr->streamDescs[4] = nullptr;
}

void KvZrSetAttribStream(const float* uvs, s32 index) {
  if (g_kvZr == nullptr || index < 0 || index > 1) return;
  g_kvZr->uvStreams[index] = uvs;
  g_kvZr->streamDescs[6 + index] = nullptr;
}

void KvZrSetUVStreamFixed(const s16* uvs, s32 index, s32 count) {
  if (g_kvZr == nullptr) return;
  if (uvs == nullptr || count <= 0) {
    KvZrSetAttribStream(nullptr, index);
    return;
  }
  auto* converted = static_cast<float*>(KvZrDataCacheAlloc(u32(count) * 8, true));
  // On failure the stream is cleared, so that UVs from an earlier call are not used by mistake.
  if (converted == nullptr) {
    KvZrSetAttribStream(nullptr, index);
    return;
  }
  // Two values per vertex, with 4096 standing for 1.0: 2048 becomes 0.5 and -4096 becomes -1.0.
  for (s32 i = 0; i < count * 2; ++i) converted[i] = float(uvs[i]) / 4096.0f;
  KvZrSetAttribStream(converted, index);
}

void KvZrSetNormStream(const float* normals, s32 count) {
  if (g_kvZr == nullptr) return;
  g_kvZr->normals = normals;
  g_kvZr->normalCount = normals != nullptr && count > 0 ? count : 0;
  g_kvZr->streamDescs[1] = nullptr;
}

// ---- Lights and projection ----

void KvZrLightSetColour(s32 light, const u8 rgba[4]) {
  if (g_kvZr == nullptr || light < 0 || light > 1) return;
  KvZrLight& l = g_kvZr->lights[light];
  std::memcpy(l.colour, rgba, 4);
  if (l.type == 1) std::memcpy(g_kvZr->ambientLight, rgba, 4);
  if (l.type == 2) std::memcpy(g_kvZr->diffuseLight, rgba, 4);
}

void KvZrLightSetColourRGB(s32 light, u8 r, u8 g, u8 b) {
  const u8 rgba[4] = {r, g, b, 255};
  KvZrLightSetColour(light, rgba);
}

void KvZrLightSetDirection(s32 light, float x, float y, float z) {
  if (g_kvZr == nullptr || light < 0 || light > 1) return;
  KvZrLight& l = g_kvZr->lights[light];
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero vector gets scale 0 and stays zero, which avoids a division by zero.
  const float scale = length > 0 ? 1.0f / length : 0.0f;
  l.direction[0] = x * scale;
  l.direction[1] = y * scale;
  l.direction[2] = z * scale;
  if (l.type == 2) {
    g_kvZr->diffuseDirection[0] = x;
    g_kvZr->diffuseDirection[1] = y;
    g_kvZr->diffuseDirection[2] = z;
  }
}

void KvZrSetProjectionMatrix(const float* matrix) {
  if (g_kvZr == nullptr) return;
  if (matrix == nullptr) {
    g_kvZr->userProjectionValid = 0;
    return;
  }
  std::memcpy(g_kvZr->userProjection, matrix, sizeof g_kvZr->userProjection);
  g_kvZr->userProjectionValid = 1;
}

void KvZrSetModelMatrix(const KvMatrix34& matrix) {
  if (g_kvZr == nullptr) return;
  g_kvZr->model = matrix;
  KvZrDerivedMatricesUpdate();
}

void KvZrSetViewMatrix(const KvMatrix34& matrix) {
  if (g_kvZr == nullptr) return;
  g_kvZr->view = matrix;
  KvZrDerivedMatricesUpdate();
}

void KvZrSetSlotIndex(s32 slot) {
  if (g_kvZr != nullptr) g_kvZr->slotIndex = u32(slot);
}

// ---- Flush and swap ----

void KvZrFlush() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  // With nothing queued the lists are discarded and the callbacks of id 1 do not run, yet the
  // flush counter still advances.
  if (!s.queued) {
    KvZrDiscard();
  } else {
    CallFlushCallbacks(1);
    if (g_kvZrOps.flushLists != nullptr) g_kvZrOps.flushLists();
    else KvZrDiscard();  // no list flush for this API mode yet
  }
  ++s.flushCounter;
  s.queued = 0;
}

void KvZrSwap() {
  KvZrState& s = *g_kvZr;
  vktDeviceYield(-1);  // a negative time: events are delivered, nothing waits
  if (KvGLGetEGLDisplay() != nullptr) {
    BrightnessOverlay();
    KvGLSwapBuffers();
  }
  KvZrDisplayCheck();
  if (!(s.capabilities & KVZR_CAP_PERSISTENT_DEPTH)) s.depthFresh = true;
}

void KvZrSwapBuffers() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  // Queued primitives are dropped here, not drawn; KvZrFlush has to come before this call.
  KvZrDiscard();
  s.queued = 0;
  s.clearRequest = 0;
  KvZrOverlaysBeforeSwap();
  if (g_kvZrOps.swap != nullptr) g_kvZrOps.swap();
  ++s.frameCounter;
  if (s.frameCounter % 10 == 0) {
    const u64 now = vktTimerGetMs();
    // The mean of ten frames in 1/4096 ms: 160 ms for ten frames gives 160 * 4096 / 10 = 65536,
    // which is 16 ms.
    s.frameTime = u32(u64(now - s.frameMark) * 4096 / 10);
    s.frameMark = now;
  }
}

void KvZrFlushCallbackAdd(u32 id, void (*function)()) {
  if (g_kvZr == nullptr || id == 0) return;
  // The first free entry is taken. A full table drops the request silently, and a pair added twice
  // is called twice.
  for (KvZrFlushCallbackEntry& entry : g_kvZr->flushCallbacks)
    if (entry.id == 0) {
      entry.id = id;
      entry.function = function;
      return;
    }
}

void KvZrFlushCallbackRemove(u32 id, void (*function)()) {
  if (g_kvZr == nullptr) return;
  KvZrFlushCallbackEntry* table = g_kvZr->flushCallbacks;
  u32 to = 0;
  // Survivors move down in order and the tail is cleared, leaving no gap that would hide later
  // entries from CallFlushCallbacks.
  for (u32 from = 0; from < kKvZrFlushCallbacks && table[from].id != 0; ++from)
    if (!(table[from].id == id && table[from].function == function)) table[to++] = table[from];
  for (; to < kKvZrFlushCallbacks; ++to) table[to] = KvZrFlushCallbackEntry{};
}

// ---- Display check ----

void KvZrDisplayCheck() {
  KvZrState& s = *g_kvZr;
  if (!s.orientationHandled) {
    if (s.perspective != 0) {
      const u32 w = u32(vktSurfaceGetInt(0)), h = u32(vktSurfaceGetInt(1));
      if (w != s.deviceWidth || h != s.deviceHeight) KvZrApplySurface(w, h, vktSurfacePtr());
    }
  } else if (s.surfaceChangePending) {
    KvZrDiscard();
    const s32* event = KvZrSettingsGet().surfaceEvent;
    if (s.optionFlags & KVZR_OPT_PIXELS_CURRENT)
      KvZrApplySurface(u32(vktSurfaceGetInt(0)), u32(vktSurfaceGetInt(1)), vktSurfacePtr());
    if (event[3] >= 0 && event[3] <= 3) KvZrRequestRotation(u32(event[3]));
    // Cleared before the callbacks, so a change flagged by one of them waits for the next check.
    s.surfaceChangePending = false;
    CallFlushCallbacks(2);
  }
  // Set after any surface change above, so the clip covers the device size now in force.
  s.clip[0] = s.clip[1] = 0;
  s.clip[2] = u16(s.deviceWidth);
  s.clip[3] = u16(s.deviceHeight);
}
