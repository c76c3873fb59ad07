/*
 * Vector, plane and matrix helpers in floating point and in fixed point with 12 fraction bits,
 * plus the shared constants in g_kvGeom. KvPlaneFixedSetup relies on KvVec3FixedNormalise, which
 * gets its length from KvFixedSqrt. KvGeomInit and KvGeomTerminate keep a count of starts.
 */
#include "kv_geom.h"

#include <cmath>
#include <cstdlib>

namespace {

s32 g_startCount = 0;

KvPlaneFixed AxisPlane(int axis) {
  KvPlaneFixed plane{{0, 0, 0}, 0};
  (&plane.normal.x)[axis] = s16(kKvFixedOne);
  return plane;
}

// __builtin_clz is undefined for zero, so the caller must return on zero first.
int HighestBit(u32 value) { return 31 - __builtin_clz(value); }

}  // namespace

// The axis planes also exist before the library is started.
KvGeomConstants g_kvGeom = [] {
  KvGeomConstants constants{};
  for (int axis = 0; axis < 3; ++axis) constants.axisPlanes[axis] = AxisPlane(axis);
  return constants;
}();

float KvVec3Length(const KvVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void KvVec3Normalise(KvVec3& v) {
  float length = KvVec3Length(v);
  if (length == 0.0f) return;
  float inverse = 1.0f / length;
  v.x *= inverse;
  v.y *= inverse;
  v.z *= inverse;
}

KvVec3 KvVec3Normalised(const KvVec3& v) {
  KvVec3 copy = v;
  KvVec3Normalise(copy);
  return copy;
}

// Finds the whole-number root one bit at a time, dropping any fraction, then scales it by 4096: 10
// gives 3, returned as 12288.
u32 KvFixedSqrt(u32 x) {
  u32 root = 0, remainder = x;
  for (u32 bit = 1u << 30; bit != 0; bit >>= 2) {
    if (remainder >= root + bit) {
      remainder -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root * 4096u;
}

void KvVec3FixedNormalise(KvVec3Fixed& v) {
  s32 x = v.x, y = v.y, z = v.z;
  const u32 magnitudes = u32(std::abs(x)) | u32(std::abs(y)) | u32(std::abs(z));
  if (magnitudes == 0) return;
  const int top = HighestBit(magnitudes);
  // Brings the highest set bit to 12 or 13, so the squares keep precision and their sum stays
  // below 2^30. For example (3, 4, 0) has top 2 and becomes (3072, 4096, 0).
  if (top >= 14) {
    x >>= top - 13;
    y >>= top - 13;
    z >>= top - 13;
  } else if (top < 12) {
    x *= 1 << (12 - top);
    y *= 1 << (12 - top);
    z *= 1 << (12 - top);
  }
  const u32 s = u32(x * x + y * y + z * z);
  if (s == 0) return;
  const int leading = __builtin_clz(s);
  // The shift is even so that the root can be scaled back by half of it. For (3072, 4096, 0), s is
  // 26214400, shift is 6 and r is 163840, 32 times the length 5120.
  const int shift = (leading - 1) & ~1;
  const u32 r = KvFixedSqrt(s << shift) >> ((leading - 1) / 2 + 7);
  if (r == 0) return;
  // k is about 2^24 divided by the length, rounded by adding half the divisor; it is 3277 in the
  // example, which ends as (2457, 3277, 0).
  const u32 k = (r & 0xFFF) ? u32((u64((r >> 13) + 131072) * 4096) / r) : ((r >> 13) + 131072) / (r >> 12);
  v.x = s16((s64(x) * k) >> 12);
  v.y = s16((s64(y) * k) >> 12);
  v.z = s16((s64(z) * k) >> 12);
}

void KvPlaneFixedSetup(KvPlaneFixed& plane, const KvVec3Fixed& normal, const s32 point[3]) {
  plane.normal = normal;
  if (normal.x != 0 || normal.y != 0 || normal.z != 0) KvVec3FixedNormalise(plane.normal);
  // The sum is read as signed before the shift, so a negative distance keeps its sign. A zero
  // normal gives 0.
  plane.distance = s32(u32(point[0] * plane.normal.x) + u32(point[1] * plane.normal.y) + u32(point[2] * plane.normal.z)) >> 12;
}

void KvMatrix34Identity(KvMatrix34& m, float one) {
  m = KvMatrix34{};
  m.rotation[0] = m.rotation[4] = m.rotation[8] = one;
}
void KvMatrix34FixedIdentity(KvMatrix34Fixed& m, s32 one) {
  m = KvMatrix34Fixed{};
  m.rotation[0] = m.rotation[4] = m.rotation[8] = one;
}
void KvMatrix2DIdentity(KvMatrix2D& m, float one) {
  m = KvMatrix2D{};
  m.m[0] = m.m[3] = one;
}
void KvMatrix2DFixedIdentity(KvMatrix2DFixed& m, s32 one) {
  m = KvMatrix2DFixed{};
  m.m[0] = m.m[3] = one;
}

void KvGeomInit() {
  // Nested starts leave the constants alone; a start after the count is back at 0 builds them
  // again.
  if (g_startCount++ != 0) return;
  KvMatrix34Identity(g_kvGeom.identity, 1.0f);
  KvMatrix34FixedIdentity(g_kvGeom.identityFixed, kKvFixedOne);
  KvMatrix2DIdentity(g_kvGeom.identity2D, 1.0f);
  KvMatrix2DFixedIdentity(g_kvGeom.identity2DFixed, kKvFixedOne);
  for (int axis = 0; axis < 3; ++axis) {
    g_kvGeom.axes[axis] = KvVec3{0, 0, 0};
    (&g_kvGeom.axes[axis].x)[axis] = 1.0f;
    g_kvGeom.axesFixed[axis] = KvVec3Fixed{0, 0, 0};
    (&g_kvGeom.axesFixed[axis].x)[axis] = s16(kKvFixedOne);
    g_kvGeom.axisPlanes[axis] = AxisPlane(axis);
  }
  g_kvGeom.zero = KvVec3{0, 0, 0};
  g_kvGeom.zeroFixed = KvVec3Fixed{0, 0, 0};
  g_kvGeom.two = 2.0f;
}

void KvGeomTerminate() {
  if (g_startCount > 0) --g_startCount;
}

s32 KvGeomStartCount() { return g_startCount; }
