// The primitive batch: a snapshot of the render state a draw call queues in
// the data cache, linked into a render list or slot until the flush.
#pragma once

#include "engine/geom/kv_geom.h"
#include "graphics/zr/kv_zr_state.h"

struct KvZrInstanceValue;

// A stream given as a descriptor instead of plain memory (a batch's stream
// flag bit says which). The client pointer is pointer-sized.
struct KvZrStreamDesc {
  u16 format;  // bits 0-3 GL type offset from GL_BYTE, bits 11-13 components
  u16 flags;   // bit 3: float data whatever the type bits say
  u16 stride;
  u16 reserved;
  u32 offset;
  u32 buffer;  // 0: client memory
  const void* pointer;
  u32 count;
};

struct KvZrPrimBatch {
  KvZrPrimBatch* prev;
  KvZrPrimBatch* next;
  KvZrPrimBatch* mergedEnd;  // after a merge: the first batch not absorbed
  CKvMaterial* material;
  u32 renderFlags;
  u32 format;
  u16 shift;
  s16 slot;
  KvMatrix34 transform;
  KvMatrix34 model, view;  // the renderer's, as they were at the draw
  u32 positionCount;
  u8 materialEmissive[4], materialAmbient[4], materialDiffuse[4];
  u8 ambientLight[4], diffuseLight[4], specularLight[4];
  float diffuseDirection[3];
  float uvOffset[2][2];
  u16 boneCount;
  const float* boneMatrices;
  const KvZrStreamDesc* skinWeights;
  const KvZrStreamDesc* skinIndices;
  u32 type;
  s32 count;
  s16 depthOffset;
  float forcedDepth;
  u16 clip[4];
  s32 viewWindow[4];
  u32 streamFlags;
  const void* positions;
  const void* normals;
  const u8* colours;
  const u16* indices;
  const void* uvs[2];
  // The material technique's instance parameters as captured for this batch.
  KvZrInstanceValue* instanceValues;
};

enum : u32 {
  KVZR_STREAM_POSITIONS = 1u << 0,
  KVZR_STREAM_NORMALS = 1u << 1,
  KVZR_STREAM_COLOURS = 1u << 4,
  KVZR_STREAM_INDICES = 1u << 5,
  KVZR_STREAM_UV0 = 1u << 6,
  KVZR_STREAM_UV1 = 1u << 7,
};

inline bool KvZrScreenSpaceFormat(u32 format) { return format == 3 || format == 5; }

// The batch as a triangle list: strips, fans, quads and quad strips
// converted into data-cache indices (false for lines, a stream GL holds, or
// no room).
bool KvZrPrimsToTriangleList(KvZrPrimBatch* batch);
// Flat shading for the programmable path: the batch's triangles get their
// own vertices, each taking the colour and normal of its third vertex; drawn
// without indices afterwards. Nothing when no triangle needs it.
void KvZrFlatShadeExpand(KvZrPrimBatch* batch);

// What the primitive module puts in the operation table: the position
// setters, the colour adjustment, the fixed-function lighting set-up and the
// draw call.
KvZrOperations KvZrPrimitiveOperations();
// The fixed-function lighting of a batch (operation slot 7 under API mode 1).
void KvZrFixedLightingSetUp(KvZrPrimBatch* batch);

// Links a filled batch into its list or slot (false: dropped).
bool KvZrBatchAdd(KvZrPrimBatch* batch);
// The list flush of the fixed-function path (operation slot 10) and the
// rendering of one list.
void KvZrFlushFixed();
void KvZrRenderListFixed(KvZrPrimList& list);
// The list flush of either path: the clear, then every list and slot in the
// flush order, each drawn by `renderList`.
void KvZrFlushLists(void (*renderList)(KvZrPrimList& list));
// Absorbs the compatible triangle lists after `first` into its draw; returns
// the batch after the run.
KvZrPrimBatch* KvZrBatchMerge(KvZrPrimBatch* first);
// The GL depth range in the active API mode's form.
void KvZrDepthRangeSet(float nearZ, float farZ);
// The GL viewport of the renderer's viewport, rotation and flip.
void KvZrViewportRect(s32 out[4]);
// Marks the depth buffer fresh (after a swap without persistent depth).
void KvZrDepthFreshSet(bool fresh);
bool KvZrDepthFresh();
