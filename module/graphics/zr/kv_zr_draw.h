// The renderer's frame calls: materials, streams, lights, projection, draws,
// flush and swap.
#pragma once

#include "engine/geom/kv_geom.h"
#include "vkt/vkt_types.h"

class CKvMaterial;
struct KvZrStreamDesc;

void KvZrSetMaterial(CKvMaterial* material);
void KvZrSetOverrideMaterial(CKvMaterial* material);

// Position streams (formats 0, 1, 2, 3 and 5); the screen-space shift s makes
// a unit 1 / 2^(3 - s) pixel.
void KvZrSetVertStreamModelSpace(const float* positions, s32 count);
void KvZrSetVertStreamWorldSpace(const float* positions, s32 count);
void KvZrSetVertStreamViewSpace(const float* positions, s32 count);
void KvZrSetVertStreamScreenSpace(const s16* positions, s32 count, s32 shift);
void KvZrSetVertStreamScreenSpaceFloat(const float* positions, s32 count);
// Colours as R, G, B, A bytes (count 0: the position count); UV streams 0 and 1.
void KvZrSetColourStream(const u8* colours, s32 count);
void KvZrSetAttribStream(const float* uvs, s32 index);
void KvZrSetUVStreamFixed(const s16* uvs, s32 index, s32 count);
void KvZrSetNormStream(const float* normals, s32 count);
// Environment-map UVs from the current normal stream for a material without
// a shader technique and effect preset 2 or 3 (*uvs null otherwise); false
// when the data cache has no room.
bool KvZrEnvMapUVsGenerate(const CKvMaterial* material, const float** uvs);
// Skinning of the 3D draws that follow: `count` bone matrices (4 x 4 floats
// each, column-major; the fixed-function path loads the first 8 as its matrix
// palette where GL has one) and the vertices' weight and matrix-index streams.
// Count 0 ends skinning. Everything stays the caller's until the flush.
void KvZrSetSkinning(u16 count, const float* matrices, const KvZrStreamDesc* weights, const KvZrStreamDesc* indices);
// The window (x, y, width, height) over which 3D batches are projected
// orthographically; a width or height of 0 returns them to the perspective.
void KvZrSetViewWindow(s32 x, s32 y, s32 width, s32 height);

void KvZrLightSetColour(s32 light, const u8 rgba[4]);
void KvZrLightSetColourRGB(s32 light, u8 r, u8 g, u8 b);
void KvZrLightSetDirection(s32 light, float x, float y, float z);
void KvZrSetProjectionMatrix(const float* matrix);
// The model and view matrices of the 3D draws that follow (rotation rows
// applied to row vectors, then the translation). Model-space draws (format 0)
// are placed by the model matrix alone, world-space draws (format 1) by the
// model matrix relative to the view; view-space draws (formats 2 and 4) take
// the view's translation.
void KvZrSetModelMatrix(const KvMatrix34& matrix);
void KvZrSetViewMatrix(const KvMatrix34& matrix);

// Draws `count` indices (sprite lists: sprites) of a primitive type; a null
// index stream draws the vertices in order. Queued until the flush.
void KvZrDrawPrims(u32 type, const u16* indices, s32 count);
// A textured screen rectangle of the current material's first texture.
void KvZrScreenRectDraw(s16 x, s16 y, s16 w, s16 h, const float uvOrigin[2], const float uvSize[2],
                        const u8* cornerColours);
// Part of the texture: the UV rectangle from its origin over its size.
void KvZrScreenRectDrawUV(s16 x, s16 y, s16 w, s16 h, const float uvOrigin[2], const float uvSize[2]);
// The whole texture, optionally with corner colours.
void KvZrScreenRectDrawFull(s16 x, s16 y, s16 w, s16 h, const u8* cornerColours);

// The slot of the screen-space draws that follow: 0 or more a front slot,
// negative a back slot counted from the last.
void KvZrSetSlotIndex(s32 slot);

void KvZrFlush();
void KvZrSwapBuffers();
// Flush callbacks: id 1 at the start of every flush with work, id 2 after the
// display geometry changed.
void KvZrFlushCallbackAdd(u32 id, void (*function)());
void KvZrFlushCallbackRemove(u32 id, void (*function)());

// The default index stream 0, 1, 2, ... (its length in *count).
const u16* KvZrUnIndexedStream(u32* count);
void KvZrUnIndexedStreamInit(u32 count);
void KvZrUnIndexedStreamTerminate();
