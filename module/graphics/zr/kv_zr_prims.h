// The index conversions of the primitive builders: quad lists, sprites,
// polygons (ear clipping) and strips, fans and quads into triangle lists.
// Pure functions over caller buffers; the draw calls put them in the data
// cache.
#pragma once

#include "engine/geom/kv_geom.h"
#include "vkt/vkt_types.h"

// Primitive types of KvZrDrawPrims.
enum : u32 {
  KVZR_PRIM_TRIANGLES = 0,
  KVZR_PRIM_TRIANGLE_STRIP = 1,
  KVZR_PRIM_TRIANGLE_FAN = 2,
  KVZR_PRIM_QUADS = 3,
  KVZR_PRIM_QUAD_STRIP = 4,
  KVZR_PRIM_LINES = 5,
  KVZR_PRIM_LINE_STRIP = 6,
  KVZR_PRIM_SPRITES = 7,
  KVZR_PRIM_POLYGONS = 8,
};

// Quad list a b c d -> a b d, d b c; a trailing partial quad is dropped.
// Returns the indices written (count / 4 x 6).
u32 KvZrQuadListIndices(const u16* in, u32 count, u16* out);

// One sprite of a sprite list: its four corners (x, y), (x, y + h),
// (x + w, y + h), (x + w, y) and their UVs, w and h from the UV rectangle on
// a texture of the given size.
void KvZrSpriteCorners(s16 x, s16 y, const float uv[4], u32 textureWidth, u32 textureHeight, s16 positions[8],
                       float uvs[8]);

// Polygons whose points (x, y, z; z 0 for screen positions) a caller supplies.
// Each polygon is cut in the plane of the two axes along which its bounding
// box is largest: z is dropped when its extent is the smallest, else x when
// y's extent is at least x's, else y.
using KvZrPointFn = void (*)(const void* context, u16 index, float point[3]);
// Largest polygon the ear clipping takes; larger ones are drawn as fans.
constexpr u32 kKvZrPolygonMax = 64;
// Upper bound of the indices the triangulation of `count` polygon indices writes.
inline u32 KvZrPolygonOutputMax(u32 count) { return count * 3; }
// Triangulates a polygon list (each polygon closed by repeating its first
// index; a trailing unclosed one runs to the end). Returns the indices written
// to `out`; *fan is set when the list was one unclosed convex polygon, which is
// then drawn as a fan of its own indices (nothing is written).
u32 KvZrTriangulatePolygons(const u16* indices, u32 count, KvZrPointFn point, const void* context, u16* out,
                            bool* fan);

// Strips, fans, quads and quad strips as an indexed triangle list (triangles
// with two equal indices dropped). Returns the indices written; `out` must
// hold (count x 3) for strips and fans, (count / 4 x 6) for quads and
// (count / 2 x 6) for quad strips.
u32 KvZrTriangleListIndices(u32 type, const u16* in, u32 count, u16* out);
inline u32 KvZrTriangleListMax(u32 type, u32 count) {
  return type == KVZR_PRIM_QUADS ? count / 4 * 6 : type == KVZR_PRIM_QUAD_STRIP ? count / 2 * 6 : count * 3;
}

// The depth range of a 3D batch from its forced depth (-1: none) or depth
// offset; false when the batch keeps the full range.
bool KvZrBatchDepthRange(float forcedDepth, s16 depthOffset, float nearPlane, float farPlane, float range[2]);

// Environment-map coordinates: the rotation (3 x 3, rows) orthonormalised
// (third row normalised, second = third x first, first = second x third),
// each normal turned by it as a row vector, u = x / 2 + 1/2, v = y / 2 + 1/2.
void KvZrEnvMapUVs(const float rotation[9], const float* normals, u32 count, float* uvs);

// A direction turned into a model's space: times the transpose of the model's
// rotation, orthonormalised as above first. `out` may be `direction`.
void KvZrDirectionIntoModel(const float rotation[9], const float* direction, float* out);

// An orthographic projection (column-major 4 x 4) over a view window
// (x, y, width, height) with depth bounds near and far.
void KvZrViewWindowProjection(const s32 window[4], float nearZ, float farZ, float out[16]);

// 3 x 4 matrices as the renderer keeps them: a point p becomes p x rotation +
// translation (rotation rows applied to the row vector p).
// a then b: p x a, then that x b.
KvMatrix34 KvZrMatrixThen(const KvMatrix34& a, const KvMatrix34& b);
// The matrix that undoes m; a rotation that cannot be undone (determinant 0)
// is taken as none, so only the translation is undone.
KvMatrix34 KvZrMatrixInverse(const KvMatrix34& m);
