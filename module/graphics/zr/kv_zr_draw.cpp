// The draw calls: position streams, KvZrDrawPrims with its conversions, the
// default index stream and screen rectangles.
#include <cstdio>
#include <cstring>

#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_stream.h"
#include "graphics/zr/kv_zr_technique.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

namespace {

// The default index stream, in which entry i holds the value i, is owned here between
// KvZrUnIndexedStreamInit and KvZrUnIndexedStreamTerminate. The count stays 0 while there is no
// stream, so a length check alone is enough to refuse its use.
u16* g_unIndexed = nullptr;
u32 g_unIndexedCount = 0;
// The frame whose data-cache shortage was reported already.
u32 g_shortageReportedFrame = 0xFFFFFFFFu;

// Every draw that finds the data cache full calls this and gives up. The frame counter is
// remembered so that hundreds of dropped draws in one frame print one message.
void ReportShortage() {
  if (g_kvZr->frameCounter == g_shortageReportedFrame) return;
  g_shortageReportedFrame = g_kvZr->frameCounter;
  char text[128];
  std::snprintf(text, sizeof text, "KvZr: the data cache (DataCacheSize %u) is full; draws are skipped this frame\n",
                g_kvZr->dataCacheSize);
  vktDebugOutputString(text);
}

// All position setters end here. The pointer is stored, not the data, so the positions must stay
// valid as long as queued batches refer to them.
void SetPositions(const void* positions, s32 count, u32 format, u32 shift) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  s.positions = positions;
  s.positionCount = count;
  s.positionFormat = format;
  // FillBatch prefers a descriptor to a plain pointer, so one left from an earlier stream would
  // hide the new positions.
  s.streamDescs[0] = nullptr;
  if (KvZrScreenSpaceFormat(format)) s.subPixelShift = shift;
}

// A polygon point: screen positions in the plane (z 0), 3D ones as they are
// (the triangulation sees each polygon along its thinnest axis).
void PointOfStream(const void* context, u16 index, float point[3]) {
  // The context is the renderer state that DrawPrimitives hands to KvZrTriangulatePolygons along
  // with this callback.
  const KvZrState& s = *static_cast<const KvZrState*>(context);
  point[2] = 0;
  // The element step follows the format: 3 has two s16 per position, 5 two floats, the others
  // three floats. Index 3 therefore reads from element 6, 6 or 9.
  if (s.positionFormat == 3) {
    const s16* p = static_cast<const s16*>(s.positions) + index * 2;
    point[0] = p[0];
    point[1] = p[1];
    return;
  }
  const float* p = static_cast<const float*>(s.positions);
  if (s.positionFormat == 5) {
    point[0] = p[index * 2];
    point[1] = p[index * 2 + 1];
    return;
  }
  std::memcpy(point, p + index * 3, 3 * sizeof(float));
}

// The current material's texture for sprite sizes.
void TextureSize(u32* width, u32* height) {
  *width = *height = 0;
  // Without a material or a first texture both sizes stay 0. Otherwise a non-zero size shift n
  // stands for 1 << (16 - n) texels, scaled in 4096ths: shift 8 with scale 3072 gives 256 * 3072 /
  // 4096 = 192. A shift of 0 takes the image's own size.
  const CKvMaterial* m = g_kvZr->currentMaterial;
  const CKvTexture* t = m != nullptr ? m->mStages[0] : nullptr;
  if (t == nullptr) return;
  // The UV scale says how much of the (padded) GL texture the image fills.
  *width = t->mSizeShift[0] ? (1u << (16 - t->mSizeShift[0])) * u32(t->mUVScale[0]) / 4096 : t->mImage.mWidth;
  *height = t->mSizeShift[1] ? (1u << (16 - t->mSizeShift[1])) * u32(t->mUVScale[1]) / 4096 : t->mImage.mHeight;
}

// Turns each sprite into four corner vertices and two triangles, makes these the current streams
// and goes through KvZrDrawPrims again as a triangle list. The caller's position, UV and colour
// streams are therefore replaced afterwards.
void DrawSprites(const u16* indices, s32 count) {
  KvZrState& s = *g_kvZr;
  if (s.positionFormat != 3 || s.positions == nullptr || s.uvStreams[0] == nullptr) return;
  // Bytes per sprite: four corners of two s16 are 16, four UV pairs of floats 32, four RGBA
  // colours 16 and six u16 indices 12.
  auto* positions = static_cast<s16*>(KvZrDataCacheAlloc(u32(count) * 16));
  auto* uvs = static_cast<float*>(KvZrDataCacheAlloc(u32(count) * 32, true));
  u8* colours = s.colours != nullptr ? static_cast<u8*>(KvZrDataCacheAlloc(u32(count) * 16)) : nullptr;
  auto* out = static_cast<u16*>(KvZrDataCacheAlloc(u32(count) * 12));
  // A null colour block is a failure only if there was a colour stream to expand. Nothing in the
  // state has changed yet, so returning here leaves the caller's streams intact.
  if (positions == nullptr || uvs == nullptr || out == nullptr || (s.colours != nullptr && colours == nullptr)) {
    ReportShortage();
    return;
  }
  u32 textureWidth, textureHeight;
  TextureSize(&textureWidth, &textureHeight);
  const s16* from = static_cast<const s16*>(s.positions);
  const float* uvFrom = static_cast<const float*>(s.uvStreams[0]);
  for (s32 k = 0; k < count; ++k) {
    // The index picks the source sprite, while output goes to place k. Each source sprite has one
    // position (two s16) and four UV floats.
    const u32 i = indices[k];
    KvZrSpriteCorners(from[i * 2], from[i * 2 + 1], uvFrom + i * 4, textureWidth, textureHeight, positions + k * 8,
                      uvs + k * 8);
    if (colours != nullptr)
      for (u32 c = 0; c < 4; ++c) std::memcpy(colours + k * 16 + c * 4, s.colours + i * 4, 4);
    // Sprite 2 starts at vertex 8 and gives the triangles 8, 9, 10 and 8, 10, 11, which share the
    // edge from 8 to 10.
    const u16 base = u16(k * 4);
    const u16 quad[6] = {base, u16(base + 1), u16(base + 2), base, u16(base + 2), u16(base + 3)};
    std::memcpy(out + k * 6, quad, sizeof quad);
  }
  // Shift 3 makes one position unit a whole pixel.
  KvZrSetVertStreamScreenSpace(positions, count * 4, 3);
  s.uvStreams[0] = uvs;
  // The stream now has four colours per sprite, so the count follows it and the half-alpha copy of
  // the previous stream is dropped.
  if (colours != nullptr) {
    s.colours = colours;
    s.colourCount = count * 4;
    s.halfColours = nullptr;
  }
  // While a texture is pending the streams are still replaced, but no batch is queued.
  if (!(s.optionFlags & KVZR_OPT_TEXTURE_PENDING)) KvZrDrawPrims(KVZR_PRIM_TRIANGLES, out, count * 6);
}

// The colour stream with every alpha 128, made once per colour stream (the
// copy stays in the converted-colour slot until the stream changes).
const u8* HalfColours(const u8* colours) {
  KvZrState& s = *g_kvZr;
  // The source pointer is the key of the kept copy, so several draws from one colour stream share
  // one block of the data cache.
  if (s.halfColours != nullptr && s.halfColoursOf == colours) return s.halfColours;
  // A colour count of 0 means one colour per position.
  const s32 n = s.colourCount > 0 ? s.colourCount : s.positionCount;
  auto* copy = static_cast<u8*>(KvZrDataCacheAlloc(u32(n) * 4));
  if (copy == nullptr) return nullptr;
  for (s32 i = 0; i < n; ++i) {
    std::memcpy(copy + i * 4, colours + i * 4, 3);
    copy[i * 4 + 3] = 128;
  }
  s.halfColours = copy;
  s.halfColoursOf = colours;
  return copy;
}

// Copies the state by value into the batch, so that later changes of matrices, lights or clip
// don't affect a draw already queued. Streams and bone matrices are copied as pointers only. The
// batch must be zeroed beforehand, because the bone fields are written only for skinned draws.
void FillBatch(KvZrPrimBatch& b, CKvMaterial* material) {
  const KvZrState& s = *g_kvZr;
  b.material = material;
  b.renderFlags = s.renderFlags;
  b.format = s.positionFormat;
  b.shift = KvZrScreenSpaceFormat(s.positionFormat) ? u16(s.subPixelShift) : 0;
  if (KvZrScreenSpaceFormat(s.positionFormat)) b.renderFlags &= ~(1u << 31);
  b.slot = s16(s.slotIndex);
  // Starting from the identity lets the screen-space and view-space cases set a translation alone
  // and keep an unrotated matrix.
  b.transform = g_kvGeom.identity;
  if (KvZrScreenSpaceFormat(s.positionFormat)) {
    b.transform.translation[0] = s.screenOrigin[0];
    b.transform.translation[1] = s.screenOrigin[1];
    b.transform.translation[2] = 0;
  } else if (s.positionFormat == 0) {
    b.transform = s.model;
  } else if (s.positionFormat == 1) {
    // This is the model matrix followed by the inverse view, as KvZrDerivedMatricesUpdate last
    // left it; nothing here brings it up to date.
    b.transform = s.derived[0];
  } else {
    // View space: only the view's translation moves it.
    std::memcpy(b.transform.translation, s.view.translation, sizeof b.transform.translation);
  }
  b.model = s.model;
  b.view = s.view;
  b.positionCount = u32(s.positionCount);
  std::memcpy(b.materialEmissive, s.materialEmissive, 4);
  std::memcpy(b.materialAmbient, s.materialAmbient, 4);
  std::memcpy(b.materialDiffuse, s.materialDiffuse, 4);
  std::memcpy(b.ambientLight, s.ambientLight, 4);
  std::memcpy(b.diffuseLight, s.diffuseLight, 4);
  std::memcpy(b.specularLight, s.specularLight, 4);
  std::memcpy(b.diffuseDirection, s.diffuseDirection, sizeof b.diffuseDirection);
  std::memcpy(b.uvOffset, s.uvOffset, sizeof b.uvOffset);
  b.depthOffset = s.depthOffset;
  b.forcedDepth = s.forcedDepth;
  std::memcpy(b.clip, s.clip, sizeof b.clip);
  std::memcpy(b.viewWindow, s.viewWindow, sizeof b.viewWindow);
  // Screen-space draws are never skinned, even while bones are set for the 3D draws around them.
  if (!KvZrScreenSpaceFormat(s.positionFormat) && s.boneCount != 0) {
    b.boneCount = s.boneCount;
    b.boneMatrices = s.boneMatrices;
    b.skinWeights = s.skinWeights;
    b.skinIndices = s.skinIndices;
  }
  b.streamFlags = 0;
  b.positions = s.positions;
  b.normals = s.normals;
  b.colours = s.colours;
  b.uvs[0] = s.uvStreams[0];
  b.uvs[1] = s.uvStreams[1];
  // A stream held as a descriptor goes to the batch as that descriptor.
  const void** fields[8] = {&b.positions, &b.normals, nullptr, nullptr, reinterpret_cast<const void**>(&b.colours),
                            nullptr, &b.uvs[0], &b.uvs[1]};
  // The table is indexed like streamDescs, so positions are slot 0, normals 1, colours 4 and the
  // UV streams 6 and 7. Null entries have no field filled here; the index buffer in slot 5 is
  // taken up by DrawPrimitives.
  for (u32 i = 0; i < 8; ++i)
    if (fields[i] != nullptr && s.streamDescs[i] != nullptr) {
      *fields[i] = s.streamDescs[i];
      // The bit with the slot's number tells readers of the batch that the field points to a
      // descriptor and not to vertex data.
      b.streamFlags |= 1u << i;
    }
}

}  // namespace

// ---- The primitive module's operations ----

namespace {

// The third argument is the position format. The shift matters to screen-space formats alone, so
// the 3D setters pass 0.
void ModelSpacePositions(const void* positions, s32 count) { SetPositions(positions, count, 0, 0); }
void WorldSpacePositions(const void* positions, s32 count) { SetPositions(positions, count, 1, 0); }
void ViewSpacePositions(const void* positions, s32 count) { SetPositions(positions, count, 2, 0); }
void ScreenPositions16(const void* positions, s32 count, s32 shift) {
  // Limits the shift to 0 to 3: -1 becomes 0 and 7 becomes 3.
  SetPositions(positions, count, 3, u32(shift < 0 ? 0 : shift > 3 ? 3 : shift));
}
// Float positions are in whole pixels, hence the fixed shift 3.
void ScreenPositionsFloat(const void* positions, s32 count) { SetPositions(positions, count, 5, 3); }

// The colour stream a batch of the material takes: the half-alpha copy for
// HALF materials, else the stream as it is; false when the data cache has no
// room for the copy.
bool AdjustColours(CKvMaterial* material, const u8** colours) {
  // True with the pointer untouched means the stream can be used as it is. The caller passes a
  // local pointer, so the state's own stream is not replaced by the copy.
  if (*colours == nullptr || material->AlphaMode() != KV_ALPHA_HALF) return true;
  const u8* half = HalfColours(*colours);
  if (half == nullptr) return false;
  *colours = half;
  return true;
}

// Declared ahead because the operations table below takes its address before the definition.
void DrawPrimitives(u32 type, const u16* indices, s32 count);

}  // namespace

// The public calls reach this module through the g_kvZrOps table. Entries not set here stay null,
// and the wrappers treat a null entry as a call with no effect.
KvZrOperations KvZrPrimitiveOperations() {
  KvZrOperations ops{};
  ops.setPositions3D[0] = &ModelSpacePositions;
  ops.setPositions3D[1] = &WorldSpacePositions;
  ops.setPositions3D[2] = &ViewSpacePositions;
  ops.setScreenPositions16 = &ScreenPositions16;
  ops.setScreenPositionsFloat = &ScreenPositionsFloat;
  ops.adjustColours = &AdjustColours;
  ops.setUpLighting = &KvZrFixedLightingSetUp;
  ops.drawPrims = &DrawPrimitives;
  return ops;
}

// ---- Position streams ----

void KvZrSetVertStreamModelSpace(const float* positions, s32 count) {
  if (g_kvZr != nullptr && g_kvZrOps.setPositions3D[0] != nullptr) g_kvZrOps.setPositions3D[0](positions, count);
}
void KvZrSetVertStreamWorldSpace(const float* positions, s32 count) {
  if (g_kvZr != nullptr && g_kvZrOps.setPositions3D[1] != nullptr) g_kvZrOps.setPositions3D[1](positions, count);
}
void KvZrSetVertStreamViewSpace(const float* positions, s32 count) {
  if (g_kvZr != nullptr && g_kvZrOps.setPositions3D[2] != nullptr) g_kvZrOps.setPositions3D[2](positions, count);
}
void KvZrSetVertStreamScreenSpace(const s16* positions, s32 count, s32 shift) {
  if (g_kvZr != nullptr && g_kvZrOps.setScreenPositions16 != nullptr)
    g_kvZrOps.setScreenPositions16(positions, count, shift);
}
void KvZrSetVertStreamScreenSpaceFloat(const float* positions, s32 count) {
  if (g_kvZr != nullptr && g_kvZrOps.setScreenPositionsFloat != nullptr)
    g_kvZrOps.setScreenPositionsFloat(positions, count);
}

// ---- The default index stream ----

void KvZrUnIndexedStreamInit(u32 count) {
  // Releases an earlier stream first, so the length can be changed by calling this again.
  KvZrUnIndexedStreamTerminate();
  // A u16 index reaches 65535, so 65536 entries are the most that can be told apart.
  if (count > 65536) count = 65536;
  // A length of 0 still allocates one element.
  g_unIndexed = static_cast<u16*>(kvcrt::malloc(size_t(count ? count : 1) * 2));
  if (g_unIndexed == nullptr) return;
  for (u32 i = 0; i < count; ++i) g_unIndexed[i] = u16(i);
  // Set only after the allocation succeeded; on failure the length stays at the 0 left by the
  // release above.
  g_unIndexedCount = count;
}

// Pointers obtained from KvZrUnIndexedStream end here, and so do those in queued batches that use
// the default stream as their indices.
void KvZrUnIndexedStreamTerminate() {
  kvcrt::free(g_unIndexed);
  g_unIndexed = nullptr;
  g_unIndexedCount = 0;
}

const u16* KvZrUnIndexedStream(u32* count) {
  if (count != nullptr) *count = g_unIndexedCount;
  return g_unIndexed;
}

// ---- KvZrDrawPrims ----

void KvZrDrawPrims(u32 type, const u16* indices, s32 count) {
  if (g_kvZr != nullptr && g_kvZrOps.drawPrims != nullptr) g_kvZrOps.drawPrims(type, indices, count);
}

namespace {

// Checks the draw, converts what GL has no primitive for and queues one batch. The batch and every
// generated stream live in the data cache; if any of them finds no room, the whole draw is dropped
// and reported.
void DrawPrimitives(u32 type, const u16* indices, s32 count) {
  if (g_kvZr == nullptr || count <= 0 || type > KVZR_PRIM_POLYGONS) return;
  KvZrState& s = *g_kvZr;
  // These three types are rewritten on the CPU, which has to read real indices. The other types
  // can go on with a null stream.
  if (indices == nullptr && (type == KVZR_PRIM_QUADS || type == KVZR_PRIM_SPRITES || type == KVZR_PRIM_POLYGONS)) {
    // The default stream stands in only as far as it reaches.
    if (u32(count) > g_unIndexedCount) return;
    indices = g_unIndexed;
  }
  // Sprites leave before the material is tested, since their triangles come back through this
  // function and are tested then.
  if (type == KVZR_PRIM_SPRITES) {
    DrawSprites(indices, count);
    return;
  }
  CKvMaterial* material = s.currentMaterial;
  if (material == nullptr || material->NoRender()) return;

  // The adjustment needs colours the CPU can read; a colour stream in a GL
  // buffer is drawn as it is.
  const u8* colours = s.colours;
  if (g_kvZrOps.adjustColours != nullptr && !g_kvZrOps.adjustColours(material, &colours)) {
    ReportShortage();
    return;
  }
  // Stays null when the material needs no environment map, and the second UV stream is then used
  // unchanged.
  const float* envUVs = nullptr;
  if (!KvZrEnvMapUVsGenerate(material, &envUVs)) {
    ReportShortage();
    return;
  }
  auto* batch = static_cast<KvZrPrimBatch*>(KvZrDataCacheAlloc(sizeof(KvZrPrimBatch), true));
  if (batch == nullptr) {
    ReportShortage();
    return;
  }
  // FillBatch and the code below set only what applies to this draw and rely on zero for the rest.
  std::memset(static_cast<void*>(batch), 0, sizeof *batch);
  // The override replaces the material of the batch alone; the colour adjustment and environment
  // UVs above were chosen by the current material.
  FillBatch(*batch, s.overrideMaterial != nullptr ? s.overrideMaterial : material);
  // A generated stream is plain memory. If the descriptor bit set by FillBatch stayed on, the
  // colours would be read as a descriptor.
  if (colours != s.colours) {
    batch->colours = colours;
    batch->streamFlags &= ~KVZR_STREAM_COLOURS;
  }
  if (envUVs != nullptr) {
    batch->uvs[1] = envUVs;
    batch->streamFlags &= ~KVZR_STREAM_UV1;
  }
  // The technique sees the streams, matrices and lights, but type, indices and count are still
  // zero at this point.
  if (batch->material->mTechnique != nullptr) batch->material->mTechnique->CaptureInstanceParams(batch);
  batch->type = type;
  batch->indices = indices;
  batch->count = count;
  if (indices == nullptr && s.streamDescs[5] != nullptr) {
    // The current index buffer stands in for a missing index stream.
    batch->indices = static_cast<const u16*>(static_cast<const void*>(s.streamDescs[5]));
    batch->streamFlags |= KVZR_STREAM_INDICES;
  }

  if (type == KVZR_PRIM_QUADS) {
    // Each whole quad of four indices becomes six u16, or 12 bytes, with 4 bytes to spare: 10
    // indices hold two quads and reserve 28 bytes.
    auto* out = static_cast<u16*>(KvZrDataCacheAlloc(u32(count) / 4 * 12 + 4));
    if (out == nullptr) {
      ReportShortage();
      return;
    }
    batch->count = s32(KvZrQuadListIndices(indices, u32(count), out));
    batch->indices = out;
    batch->type = KVZR_PRIM_TRIANGLES;
    if (batch->count == 0) return;
  } else if (type == KVZR_PRIM_QUAD_STRIP) {
    // A quad strip lists its vertices in the order of a triangle strip, so only the type changes.
    batch->type = KVZR_PRIM_TRIANGLE_STRIP;
  } else if (type == KVZR_PRIM_POLYGONS) {
    // The maximum is counted in indices, hence the factor 2 for bytes.
    auto* out = static_cast<u16*>(KvZrDataCacheAlloc(KvZrPolygonOutputMax(u32(count)) * 2 + 4));
    if (out == nullptr) {
      ReportShortage();
      return;
    }
    // Positions only in a GL buffer cannot be read: the polygon is drawn as a fan.
    bool fan = s.positions == nullptr;
    // The triangulation may also ask for a fan through the last argument. In that case the batch
    // keeps the original indices and count, and the output block stays unused in the cache.
    const u32 n = fan ? 0 : KvZrTriangulatePolygons(indices, u32(count), &PointOfStream, &s, out, &fan);
    if (fan) {
      batch->type = KVZR_PRIM_TRIANGLE_FAN;
    } else {
      batch->type = KVZR_PRIM_TRIANGLES;
      batch->indices = out;
      batch->count = s32(n);
      if (n == 0) return;
    }
  }
  // The batch must be complete here. One abandoned by an earlier return was never queued and just
  // occupies the cache until the next reset.
  KvZrBatchAdd(batch);
}

}  // namespace

// ---- Screen rectangles ----

bool KvZrScreenRectSinglePath(s16 w, s16 h, const float uvSize[2], const u8* cornerColours) {
  // Decides whether one sprite gives the same picture as four lit vertices. It needs a flat
  // material, no corner colours, an unscaled image and lighting that leaves the texture's colours
  // alone. The renderer state must exist.
  const KvZrState& s = *g_kvZr;
  const CKvMaterial* m = s.currentMaterial;
  const CKvTexture* t = m != nullptr ? m->mStages[0] : nullptr;
  if (t == nullptr || !(m->mFlags & KV_MAT_FLAT_F) || cornerColours != nullptr) return false;
  u32 tw, th;
  TextureSize(&tw, &th);
  // A sprite takes its size from the texture, so the rectangle must match it texel for pixel: a
  // texture 64 wide with a UV width of 0.5 needs w to be 32.
  if (float(w) != float(tw) * uvSize[0] || float(h) != float(th) * uvSize[1]) return false;
  // An unmodulated texture ignores the lighting colours, so they need no test.
  if (m->mFlags & KV_MAT_UNMODULATE_F) return true;
  const bool emissive = (s.renderFlags & KVZR_RF_LIGHT_EMISSIVE) &&
                        (s.materialEmissive[0] | s.materialEmissive[1] | s.materialEmissive[2]) != 0;
  // With ambient lighting off this stays false and can't rule out the sprite.
  bool ambient = false;
  if (s.renderFlags & KVZR_RF_LIGHT_AMBIENT) {
    const bool whiteLight = s.ambientLight[0] == 255 && s.ambientLight[1] == 255 && s.ambientLight[2] == 255 &&
                            s.ambientLight[3] == 255;
    bool fullColour = true;
    // 254 still counts as full colour; a single component of 253 forces the four-vertex path.
    for (u32 i = 0; i < 4; ++i) fullColour &= s.materialAmbient[i] >= 254;
    ambient = !whiteLight || !fullColour;
  }
  return !emissive && !ambient;
}

void KvZrScreenRectDraw(s16 x, s16 y, s16 w, s16 h, const float uvOrigin[2], const float uvSize[2],
                        const u8* cornerColours) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  if (s.optionFlags & KVZR_OPT_TEXTURE_PENDING) return;
  s.queued = 1;
  if (KvZrScreenRectSinglePath(w, h, uvSize, cornerColours)) {
    // One position of two s16 and one UV rectangle of four floats.
    auto* position = static_cast<s16*>(KvZrDataCacheAlloc(4));
    auto* uv = static_cast<float*>(KvZrDataCacheAlloc(16, true));
    if (position == nullptr || uv == nullptr) {
      ReportShortage();
      return;
    }
    position[0] = x;
    position[1] = y;
    uv[0] = uvOrigin[0];
    uv[1] = uvOrigin[1];
    // A sprite's UVs are two opposite corners, so the far one is origin plus size.
    uv[2] = uvOrigin[0] + uvSize[0];
    uv[3] = uvOrigin[1] + uvSize[1];
    KvZrSetVertStreamScreenSpace(position, 1, 3);
    s.uvStreams[0] = uv;
    s.colours = nullptr;
    s.colourCount = 0;
    s.lastRectSingle = true;
    static const u16 kFirst = 0;
    KvZrDrawPrims(KVZR_PRIM_SPRITES, &kFirst, 1);
    return;
  }
  auto* positions = static_cast<s16*>(KvZrDataCacheAlloc(16));
  auto* uvs = static_cast<float*>(KvZrDataCacheAlloc(32, true));
  if (positions == nullptr || uvs == nullptr) {
    ReportShortage();
    return;
  }
  // The corners run down the left side and then down the right: (x, y), (x, y + h), (x + w, y), (x
  // + w, y + h). The UVs below and the indices in kQuad depend on this order.
  const s16 corners[8] = {x, y, x, s16(y + h), s16(x + w), y, s16(x + w), s16(y + h)};
  const float u = uvOrigin[0], v = uvOrigin[1], du = uvSize[0], dv = uvSize[1];
  const float coords[8] = {u, v, u, v + dv, u + du, v, u + du, v + dv};
  std::memcpy(positions, corners, sizeof corners);
  std::memcpy(uvs, coords, sizeof coords);
  KvZrSetVertStreamScreenSpace(positions, 4, 3);
  s.uvStreams[0] = uvs;
  // The corner colours are borrowed: the queued batch may point straight at them, so they must
  // outlive this call.
  s.colours = cornerColours;
  s.colourCount = cornerColours != nullptr ? 4 : 0;
  s.lastRectSingle = false;
  // Static because the batch keeps this pointer after the function has returned. The two triangles
  // share the edge between corners 1 and 2.
  static const u16 kQuad[6] = {0, 1, 2, 2, 1, 3};
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, kQuad, 6);
}

void KvZrScreenRectDrawUV(s16 x, s16 y, s16 w, s16 h, const float uvOrigin[2], const float uvSize[2]) {
  KvZrScreenRectDraw(x, y, w, h, uvOrigin, uvSize, nullptr);
}

void KvZrScreenRectDrawFull(s16 x, s16 y, s16 w, s16 h, const u8* cornerColours) {
  const float origin[2] = {0, 0}, size[2] = {1, 1};
  KvZrScreenRectDraw(x, y, w, h, origin, size, cornerColours);
}
