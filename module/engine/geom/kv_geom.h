// The engine's geometry helpers: float and fixed-point (4096 = 1.0) vectors,
// matrices and planes, and the library's shared constants.
#pragma once

#include "vkt/vkt_types.h"

constexpr s32 kKvFixedOne = 4096;

struct KvVec3 {
  float x, y, z;
};
struct KvVec3Fixed {
  s16 x, y, z;
};
struct KvVec2Fixed {
  s16 x, y;
};
struct KvMatrix34 {
  float rotation[9];
  float translation[3];
};
struct KvMatrix34Fixed {
  s32 rotation[9];
  s32 translation[3];
};
struct KvMatrix2D {
  float m[4];
  float translation[2];
};
struct KvMatrix2DFixed {
  s32 m[4];
  s32 translation[2];
};
struct KvPlaneFixed {
  KvVec3Fixed normal;
  s32 distance;
};

float KvVec3Length(const KvVec3& v);
void KvVec3Normalise(KvVec3& v);
KvVec3 KvVec3Normalised(const KvVec3& v);
// Scales a fixed vector to length 4096; the zero vector stays zero.
void KvVec3FixedNormalise(KvVec3Fixed& v);
// floor(sqrt(x)) * 4096, bit by bit over 16 result bits.
u32 KvFixedSqrt(u32 x);
void KvPlaneFixedSetup(KvPlaneFixed& plane, const KvVec3Fixed& normal, const s32 point[3]);
void KvMatrix34Identity(KvMatrix34& m, float one);
void KvMatrix34FixedIdentity(KvMatrix34Fixed& m, s32 one);
void KvMatrix2DIdentity(KvMatrix2D& m, float one);
void KvMatrix2DFixedIdentity(KvMatrix2DFixed& m, s32 one);

// The library's constants, set by the first KvGeomInit.
struct KvGeomConstants {
  KvMatrix34 identity;
  KvMatrix34Fixed identityFixed;
  KvMatrix2D identity2D;
  KvMatrix2DFixed identity2DFixed;
  KvVec3 axes[3], zero;
  KvVec3Fixed axesFixed[3], zeroFixed;
  float two;
  KvPlaneFixed axisPlanes[3];
};
extern KvGeomConstants g_kvGeom;
// Reference-counted: only the first start sets the constants.
void KvGeomInit();
void KvGeomTerminate();
s32 KvGeomStartCount();
