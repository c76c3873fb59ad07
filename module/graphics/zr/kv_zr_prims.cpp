/*
 * Turns quads, polygons, strips and fans into triangle indices, and does the small maths of a
 * draw: sprite corners, depth ranges, environment-map UVs, a window projection and 3 x 4 matrices.
 * KvZrTriangulatePolygons splits its list at the closing indices and hands each piece to Clip,
 * which flattens it onto two axes and cuts ears, or falls back to Fan. No state is kept between
 * calls; results go to caller buffers or the return value.
 */
#include "graphics/zr/kv_zr_prims.h"

#include <cmath>
#include <cstring>

namespace {

// Steps of the ear walk after which a polygon is taken as a fan instead.
constexpr u32 kEarSteps = 7938;

// Twice the signed area of a b c, zero when the points are in line; (0, 0), (1, 0), (0, 1) give 1.
float Cross(float ax, float ay, float bx, float by, float cx, float cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether p lies in the triangle a b c of the given winding: on the edges a-b
// and b-c counts as inside, on the closing edge c-a does not.
bool Inside(float px, float py, const float* a, const float* b, const float* c, float sign) {
  const float e0 = Cross(a[0], a[1], b[0], b[1], px, py) * sign;
  const float e1 = Cross(b[0], b[1], c[0], c[1], px, py) * sign;
  const float e2 = Cross(c[0], c[1], a[0], a[1], px, py) * sign;
  // The strict last test keeps a point at the position of a or c from counting as inside, so a
  // doubled vertex there does not block the ear.
  return e0 >= 0 && e1 >= 0 && e2 > 0;
}

// Writes n - 2 triangles around the first point: 0 1 2 3 gives 0 1 2, 0 2 3.
u32 Fan(const u16* polygon, u32 n, u16* out) {
  u32 written = 0;
  for (u32 k = 2; k < n; ++k) {
    out[written++] = polygon[0];
    out[written++] = polygon[k - 1];
    out[written++] = polygon[k];
  }
  return written;
}

// Ear clipping of one polygon; *inOrder stays true while every ear came
// where the walk stood (a convex polygon).
u32 Clip(const u16* polygon, u32 n, KvZrPointFn point, const void* context, u16* out, bool* inOrder) {
  if (n < 3) return 0;
  if (n > kKvZrPolygonMax) {
    *inOrder = false;
    // The work arrays below hold kKvZrPolygonMax points, so a larger polygon has to leave here.
    return Fan(polygon, n, out);
  }
  float xyz[kKvZrPolygonMax][3];
  float low[3], high[3];
  for (u32 i = 0; i < n; ++i) {
    point(context, polygon[i], xyz[i]);
    for (u32 axis = 0; axis < 3; ++axis) {
      const float c = xyz[i][axis];
      low[axis] = i == 0 || c < low[axis] ? c : low[axis];
      high[axis] = i == 0 || c > high[axis] ? c : high[axis];
    }
  }
  const float ex = high[0] - low[0], ey = high[1] - low[1], ez = high[2] - low[2];
  // Extents 10, 4, 0 pick x and y; 2, 8, 5 pick y and z; 8, 2, 5 pick x and z.
  const u32 u = ez < ex && ez < ey ? 0 : ey >= ex ? 1 : 0;
  const u32 v = ez < ex && ez < ey ? 1 : 2;
  float xy[kKvZrPolygonMax][2];
  for (u32 i = 0; i < n; ++i) {
    xy[i][0] = xyz[i][u];
    xy[i][1] = xyz[i][v];
  }
  // The shoelace sum gives twice the signed area; its sign is the winding, which makes the ear
  // tests work for both directions.
  float area = 0;
  for (u32 i = 0; i < n; ++i) {
    const u32 j = (i + 1) % n;
    area += xy[i][0] * xy[j][1] - xy[j][0] * xy[i][1];
  }
  if (area == 0) return Fan(polygon, n, out);
  const float sign = area > 0 ? 1.0f : -1.0f;

  u8 ring[kKvZrPolygonMax];
  // The ring holds positions within the polygon, not vertex indices, so a byte is enough.
  for (u32 i = 0; i < n; ++i) ring[i] = u8(i);
  u32 left = n, at = 1, written = 0, steps = 0;
  while (left > 3) {
    if (++steps > kEarSteps) {
      *inOrder = false;
      return written + Fan(polygon, n, out + written);
    }
    const u32 prev = ring[(at + left - 1) % left], cur = ring[at % left], next = ring[(at + 1) % left];
    const float turn = Cross(xy[prev][0], xy[prev][1], xy[cur][0], xy[cur][1], xy[next][0], xy[next][1]) * sign;
    // A corner in line with its neighbours is cut without the inside test: its triangle covers
    // nothing.
    bool ear = turn == 0;
    if (turn > 0) {
      ear = true;
      for (u32 k = 0; k < left && ear; ++k) {
        const u32 other = ring[k];
        if (other == prev || other == cur || other == next) continue;
        if (Inside(xy[other][0], xy[other][1], xy[prev], xy[cur], xy[next], sign)) ear = false;
      }
    }
    if (!ear) {
      *inOrder = false;
      at = (at + 1) % left;
      continue;
    }
    out[written++] = polygon[prev];
    out[written++] = polygon[cur];
    out[written++] = polygon[next];
    const u32 remove = at % left;
    for (u32 k = remove; k + 1 < left; ++k) ring[k] = ring[k + 1];
    --left;
    // The slot now holds the following corner and prev is unchanged, so a convex 0 1 2 3 4 yields
    // 0 1 2, 0 2 3, 0 3 4, just as Fan would. The modulo wraps to slot 0 after the last slot was
    // removed.
    at = remove % left;
  }
  out[written++] = polygon[ring[0]];
  out[written++] = polygon[ring[1]];
  out[written++] = polygon[ring[2]];
  return written;
}

}  // namespace

// Splits along b-d with both triangles in the quad's winding: 0 1 2 3 becomes 0 1 3, 3 1 2. Six
// indices are written for four read, so out must not overlap in.
u32 KvZrQuadListIndices(const u16* in, u32 count, u16* out) {
  u32 written = 0;
  for (u32 q = 0; q + 4 <= count; q += 4) {
    const u16 a = in[q], b = in[q + 1], c = in[q + 2], d = in[q + 3];
    out[written++] = a;
    out[written++] = b;
    out[written++] = d;
    out[written++] = d;
    out[written++] = b;
    out[written++] = c;
  }
  return written;
}

void KvZrSpriteCorners(s16 x, s16 y, const float uv[4], u32 textureWidth, u32 textureHeight, s16 positions[8],
                       float uvs[8]) {
  // The size stays positive for mirrored UVs, which are passed on in their given order: u from
  // 0.75 to 0.25 on 64 texels is 32 wide and flipped. Fractions are cut off.
  const s32 w = s32(std::fabs(uv[2] - uv[0]) * float(textureWidth));
  const s32 h = s32(std::fabs(uv[3] - uv[1]) * float(textureHeight));
  const s16 corners[8] = {x, y, x, s16(y + h), s16(x + w), s16(y + h), s16(x + w), y};
  const float coords[8] = {uv[0], uv[1], uv[0], uv[3], uv[2], uv[3], uv[2], uv[1]};
  for (u32 i = 0; i < 8; ++i) {
    positions[i] = corners[i];
    uvs[i] = coords[i];
  }
}

u32 KvZrTriangulatePolygons(const u16* indices, u32 count, KvZrPointFn point, const void* context, u16* out,
                            bool* fan) {
  *fan = false;
  u32 written = 0, start = 0, polygons = 0;
  bool closedAny = false, inOrder = true;
  while (start < count) {
    // The first index doubles as the end marker: 5 6 7 5 8 9 4 is the closed 5 6 7, then the
    // unclosed 8 9 4.
    u32 end = start + 1;
    while (end < count && indices[end] != indices[start]) ++end;
    const bool closed = end < count;
    closedAny |= closed;
    written += Clip(indices + start, end - start, point, context, out + written, &inOrder);
    ++polygons;
    start = closed ? end + 1 : end;
  }
  // Ears cut in order are the triangles of a fan, so the caller can draw its own indices. Clip has
  // already written to out by now, so out needs its room in this case too.
  if (!closedAny && polygons == 1 && inOrder && count >= 3) {
    *fan = true;
    return 0;
  }
  return written;
}

u32 KvZrTriangleListIndices(u32 type, const u16* p, u32 count, u16* out) {
  u32 written = 0;
  auto emit = [&](u16 a, u16 b, u16 c) {
    if (a == b || b == c || a == c) return;
    out[written++] = a;
    out[written++] = b;
    out[written++] = c;
  };
  switch (type) {
    case KVZR_PRIM_TRIANGLE_STRIP:
      // Odd triangles swap their first two points to keep the winding: 0 1 2 3 gives 0 1 2, then 2
      // 1 3. Parity follows j, so a dropped triangle does not flip the later ones.
      for (u32 j = 0; j + 2 < count; ++j) {
        const u32 k = j & 1;
        emit(p[j + k], p[j + (k ^ 1)], p[j + 2]);
      }
      break;
    case KVZR_PRIM_TRIANGLE_FAN:
      for (u32 j = 0; j + 2 < count; ++j) emit(p[0], p[j + 1], p[j + 2]);
      break;
    case KVZR_PRIM_QUADS:
    case KVZR_PRIM_QUAD_STRIP: {
      const u32 step = type == KVZR_PRIM_QUADS ? 4 : 2;
      for (u32 j = 0; j + 4 <= count; j += step) {
        const u16 a = p[j], b = p[j + 1];
        // A quad strip stores its second edge in the same direction as the first, so c and d are
        // swapped to go round the outline: 0 1 2 3 gives 0 1 3, 0 3 2.
        const u16 c = type == KVZR_PRIM_QUADS ? p[j + 2] : p[j + 3];
        const u16 d = type == KVZR_PRIM_QUADS ? p[j + 3] : p[j + 2];
        // Only equal points on a diagonal drop the quad; with equal neighbours both triangles are
        // written, one of them without area.
        if (a == c || b == d) continue;
        out[written++] = a;
        out[written++] = b;
        out[written++] = c;
        out[written++] = a;
        out[written++] = c;
        out[written++] = d;
      }
      break;
    }
    default: break;
  }
  return written;
}

bool KvZrBatchDepthRange(float forcedDepth, s16 depthOffset, float nearPlane, float farPlane, float range[2]) {
  const float span = farPlane - nearPlane;
  if (forcedDepth > 0) {
    // Perspective depth of that distance, 0 at the near plane and 1 at the far plane: near 1, far
    // 101 and depth 2 give 0.505. Equal ends put the whole batch at one depth.
    const float d = (((farPlane + nearPlane) / span - (2 * farPlane * nearPlane / span) / forcedDepth) + 1) * 0.5f;
    if (d <= -1) return false;
    range[0] = range[1] = d;
    return true;
  }
  if (forcedDepth == 0) {
    range[0] = range[1] = 0;
    return true;
  }
  if (depthOffset == 0) return false;
  // With a span of 1000, an offset of -10 gives 0 to 0.96 (nearer) and 10 gives 0.04 to 1
  // (farther).
  const float d = 4.0f * depthOffset / span;
  range[0] = d <= 0 ? 0 : d;
  range[1] = d <= 0 ? d + 1 : 1;
  return true;
}

// ---- Environment-map coordinates ----

namespace {
void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}
void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

namespace {
// Third row normalised, second = third x first normalised, first = second x third.
void Orthonormalise(const float rotation[9], float r[9]) {
  std::memcpy(r, rotation, 9 * sizeof(float));
  Normalise(r + 6);
  // The given first row is still needed here, so it is replaced last. That final product needs no
  // normalising, as its inputs are unit vectors at right angles.
  Cross(r + 6, r, r + 3);
  Normalise(r + 3);
  Cross(r + 3, r + 6, r);
}
}  // namespace

void KvZrDirectionIntoModel(const float rotation[9], const float* direction, float* out) {
  float r[9];
  Orthonormalise(rotation, r);
  // Collected apart from out, because out may be direction and each component reads all of it.
  float turned[3];
  for (u32 i = 0; i < 3; ++i)
    turned[i] = direction[0] * r[i * 3] + direction[1] * r[i * 3 + 1] + direction[2] * r[i * 3 + 2];
  std::memcpy(out, turned, sizeof turned);
}

void KvZrEnvMapUVs(const float rotation[9], const float* normals, u32 count, float* uvs) {
  float r[9];
  Orthonormalise(rotation, r);
  for (u32 i = 0; i < count; ++i) {
    const float* n = normals + i * 3;
    // A unit normal turned to (0, 0, 1) lands at (0.5, 0.5), one turned to (1, 0, 0) at (1, 0.5).
    // Normals are not normalised here.
    uvs[i * 2] = (n[0] * r[0] + n[1] * r[3] + n[2] * r[6]) * 0.5f + 0.5f;
    uvs[i * 2 + 1] = (n[0] * r[1] + n[1] * r[4] + n[2] * r[7]) * 0.5f + 0.5f;
  }
}

// ---- The view window ----

void KvZrViewWindowProjection(const s32 window[4], float nearZ, float farZ, float out[16]) {
  std::memset(out, 0, 16 * sizeof(float));
  const float x = float(window[0]), y = float(window[1]);
  // Zero sizes become 1 so that the divisions below stay finite.
  const float w = window[2] != 0 ? float(window[2]) : 1.0f, h = window[3] != 0 ? float(window[3]) : 1.0f;
  const float depth = farZ != nearZ ? farZ - nearZ : 1.0f;
  out[0] = 2 / w;
  out[12] = -(2 * x + w) / w;
  out[5] = 2 / h;
  // The window's y grows downwards: a point at -y maps to 1, one at -(y + h) to -1.
  out[13] = (2 * y + h) / h;
  out[10] = -2 / depth;
  out[14] = -(farZ + nearZ) / depth;
  out[15] = 1;
}

// ---- 3 x 4 matrices ----

KvMatrix34 KvZrMatrixThen(const KvMatrix34& a, const KvMatrix34& b) {
  KvMatrix34 out;
  for (u32 row = 0; row < 3; ++row)
    for (u32 col = 0; col < 3; ++col) {
      float sum = 0;
      for (u32 k = 0; k < 3; ++k) sum += a.rotation[row * 3 + k] * b.rotation[k * 3 + col];
      out.rotation[row * 3 + col] = sum;
    }
  for (u32 col = 0; col < 3; ++col) {
    // (p x a + ta) x b + tb: a's translation goes through b's rotation, b's own is added as it is.
    float sum = b.translation[col];
    for (u32 k = 0; k < 3; ++k) sum += a.translation[k] * b.rotation[k * 3 + col];
    out.translation[col] = sum;
  }
  return out;
}

KvMatrix34 KvZrMatrixInverse(const KvMatrix34& m) {
  const float* r = m.rotation;
  // First-row cofactors, used for the determinant and again as the inverse's first column. A full
  // inverse, unlike a transpose, also undoes scaling.
  const float c0 = r[4] * r[8] - r[5] * r[7], c1 = r[5] * r[6] - r[3] * r[8], c2 = r[3] * r[7] - r[4] * r[6];
  const float determinant = r[0] * c0 + r[1] * c1 + r[2] * c2;
  KvMatrix34 out;
  if (determinant == 0) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out.rotation, identity, sizeof identity);
  } else {
    const float d = 1.0f / determinant;
    const float inverse[9] = {c0 * d, (r[2] * r[7] - r[1] * r[8]) * d, (r[1] * r[5] - r[2] * r[4]) * d,
                              c1 * d, (r[0] * r[8] - r[2] * r[6]) * d, (r[2] * r[3] - r[0] * r[5]) * d,
                              c2 * d, (r[1] * r[6] - r[0] * r[7]) * d, (r[0] * r[4] - r[1] * r[3]) * d};
    std::memcpy(out.rotation, inverse, sizeof inverse);
  }
  for (u32 col = 0; col < 3; ++col) {
    // The new translation is -t x inverse, so the rotation in out has to be ready first.
    float sum = 0;
    for (u32 k = 0; k < 3; ++k) sum += m.translation[k] * out.rotation[k * 3 + col];
    out.translation[col] = -sum;
  }
  return out;
}
