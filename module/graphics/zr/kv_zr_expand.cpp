// Streams generated or rewritten in the data cache: environment-map UVs,
// batches as triangle lists and the flat-shading expansion; and the view
// window of 3D batches.
#include <cstring>

#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"

namespace {

// Data-cache sizes are taken in whole 4-byte words.
u32 Words(u32 bytes) { return (bytes + 3) & ~3u; }

// Bytes of one position of a format.
u32 PositionSize(u32 format) { return format == 3 ? 4 : format == 5 ? 8 : 12; }

// Whether every triangle of three consecutive colours is one colour already.
bool ColoursUniform(const u8* colours, u32 count) {
  // Only whole triples are compared: of 7 colours the last is ignored, and fewer than three count
  // as uniform.
  for (u32 i = 0; i + 3 <= count; i += 3)
    if (std::memcmp(colours + i * 4, colours + i * 4 + 4, 4) != 0 ||
        std::memcmp(colours + i * 4, colours + i * 4 + 8, 4) != 0)
      return false;
  return true;
}

}  // namespace

bool KvZrEnvMapUVsGenerate(const CKvMaterial* material, const float** uvs) {
  *uvs = nullptr;
  // True only says that the cache did not run out. A caller learns from *uvs whether UVs were
  // made.
  if (g_kvZr == nullptr || material == nullptr) return true;
  const KvZrState& s = *g_kvZr;
  const u32 preset = material->EffectPreset();
  if (material->mTechnique != nullptr || (preset != 2 && preset != 3) || s.normals == nullptr || s.normalCount <= 0)
    return true;
  // Two floats for each normal.
  auto* out = static_cast<float*>(KvZrDataCacheAlloc(u32(s.normalCount) * 8, true));
  if (out == nullptr) return false;
  // The view's rotation is used as it is now, so the view matrix must be set before the draw.
  KvZrEnvMapUVs(s.view.rotation, static_cast<const float*>(s.normals), u32(s.normalCount), out);
  *uvs = out;
  return true;
}

void KvZrSetViewWindow(s32 x, s32 y, s32 width, s32 height) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  const s32 window[4] = {x, y, width, height};
  std::memcpy(s.viewWindow, window, sizeof window);
  // The window is stored either way; the flag decides whether it applies.
  if (width != 0 && height != 0) s.renderFlags |= KVZR_RF_VIEW_WINDOW;
  else s.renderFlags &= ~KVZR_RF_VIEW_WINDOW;
}

void KvZrSetSkinning(u16 count, const float* matrices, const KvZrStreamDesc* weights, const KvZrStreamDesc* indices) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  // Skinning needs all four parts. If one is missing everything is cleared, so FillBatch can go by
  // the bone count alone.
  const bool on = count != 0 && matrices != nullptr && weights != nullptr && indices != nullptr;
  s.boneCount = on ? count : 0;
  s.boneMatrices = on ? matrices : nullptr;
  s.skinWeights = on ? weights : nullptr;
  s.skinIndices = on ? indices : nullptr;
}

// Rewrites the batch only once the new indices exist; a false result leaves it exactly as it was.
bool KvZrPrimsToTriangleList(KvZrPrimBatch* b) {
  // A batch that is a list already may still have null indices, which callers must handle.
  if (b->type == KVZR_PRIM_TRIANGLES) return true;
  // Indices held as a descriptor can't be read here, and the types beyond quad strips are not
  // converted.
  if (b->type > KVZR_PRIM_QUAD_STRIP || b->count <= 0 || (b->streamFlags & KVZR_STREAM_INDICES)) return false;
  const u16* in = b->indices;
  if (in == nullptr) {
    u32 available = 0;
    in = KvZrUnIndexedStream(&available);
    // The default stream has to cover the whole count, or the conversion would read past its end.
    if (in == nullptr || u32(b->count) > available) return false;
  }
  // Nine indices take 18 bytes, which are rounded up to 20.
  auto* out = static_cast<u16*>(KvZrDataCacheAlloc(Words(KvZrTriangleListMax(b->type, u32(b->count)) * 2)));
  if (out == nullptr) return false;
  // The old type and count are inputs of the conversion, so the type is changed only afterwards.
  b->count = s32(KvZrTriangleListIndices(b->type, in, u32(b->count), out));
  b->indices = out;
  b->type = KVZR_PRIM_TRIANGLES;
  return true;
}

// Gives every triangle corner a vertex of its own, with the normal and colour of the triangle's
// third vertex. Interpolating three equal values then gives a flat face. On any early return the
// batch can still be drawn, with smooth shading.
void KvZrFlatShadeExpand(KvZrPrimBatch* b) {
  if (b->positions == nullptr) return;
  // Streams GL holds cannot be rewritten here.
  if (b->streamFlags != 0) return;
  const bool lit = (b->renderFlags & (KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR)) != 0;
  // Without colours or directional lighting nothing varies across a triangle.
  if (b->colours == nullptr && !lit) return;
  if (b->colours != nullptr && ColoursUniform(b->colours, b->positionCount)) return;
  if (!KvZrPrimsToTriangleList(b)) return;
  const u32 count = u32(b->count);
  const u16* index = b->indices;
  // A list that arrived without indices draws its vertices in order, and the default stream
  // supplies that order.
  if (index == nullptr) {
    u32 available = 0;
    index = KvZrUnIndexedStream(&available);
    if (index == nullptr || count > available) return;
  }
  const u32 positionSize = PositionSize(b->format);
  auto* positions = static_cast<u8*>(KvZrDataCacheAlloc(Words(count * positionSize), true));
  auto* normals = b->normals ? static_cast<float*>(KvZrDataCacheAlloc(count * 12, true)) : nullptr;
  auto* colours = b->colours ? static_cast<u8*>(KvZrDataCacheAlloc(count * 4)) : nullptr;
  float* uvs[2] = {b->uvs[0] ? static_cast<float*>(KvZrDataCacheAlloc(count * 8, true)) : nullptr,
                   b->uvs[1] ? static_cast<float*>(KvZrDataCacheAlloc(count * 8, true)) : nullptr};
  // The batch still points at its old streams here, so giving up now loses nothing.
  if (positions == nullptr || (b->normals && !normals) || (b->colours && !colours) || (b->uvs[0] && !uvs[0]) ||
      (b->uvs[1] && !uvs[1]))
    return;  // no room: drawn smooth
  const auto* fromPositions = static_cast<const u8*>(b->positions);
  const auto* fromNormals = static_cast<const float*>(b->normals);
  for (u32 i = 0; i < count; ++i) {
    const u32 v = index[i];
    // Picks the last corner of the triangle that i belongs to: for i = 4 that is 4 - 1 + 2 = 5. An
    // incomplete last triangle falls back to the final index.
    const u32 third = index[i - i % 3 + 2 < count ? i - i % 3 + 2 : count - 1];
    std::memcpy(positions + i * positionSize, fromPositions + v * positionSize, positionSize);
    for (u32 k = 0; k < 2; ++k)
      if (uvs[k]) std::memcpy(uvs[k] + i * 2, static_cast<const float*>(b->uvs[k]) + v * 2, 8);
    if (normals) std::memcpy(normals + i * 3, fromNormals + third * 3, 12);
    if (colours) std::memcpy(colours + i * 4, b->colours + third * 4, 4);
  }
  // Replaced only after the loop, which still reads the old streams through the batch.
  b->positions = positions;
  b->normals = normals;
  b->colours = colours;
  b->uvs[0] = uvs[0];
  b->uvs[1] = uvs[1];
  // Vertices now lie in drawing order, one per former index, so the batch needs no indices and its
  // position count equals its count.
  b->indices = nullptr;
  b->positionCount = count;
}
