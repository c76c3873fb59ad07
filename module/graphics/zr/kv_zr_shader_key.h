// The key of a generated shader: one bit per stream, lighting term and
// texture stage (bits 0-17) and small values for the blend mode, alpha test,
// effect preset and alpha mode (bits 18-30). A fragment key has bit 0 set;
// the vertex key of the same batch is it without bits 0 and 16-30.
#pragma once

#include "vkt/vkt_types.h"

using KvZrShaderKey = u32;

enum : u32 {
  KVZR_KEY_FRAGMENT = 1u << 0,
  KVZR_KEY_UV0_STREAM = 1u << 1,
  KVZR_KEY_UV1_STREAM = 1u << 2,
  KVZR_KEY_COL_STREAM = 1u << 3,
  KVZR_KEY_NORM_STREAM = 1u << 4,
  KVZR_KEY_SKINWEIGHT_STREAM = 1u << 7,
  KVZR_KEY_SKININDICES_STREAM = 1u << 8,
  KVZR_KEY_SKIN_NORMALS = 1u << 9,
  KVZR_KEY_SKIN_MAJOR_BONE = 1u << 10,
  KVZR_KEY_FOG = 1u << 15,
  KVZR_KEY_TEX0 = 1u << 16,
  KVZR_KEY_TEX1 = 1u << 17,
  KVZR_KEY_BLEND_SHIFT = 18,         // 3 bits
  KVZR_KEY_ALPHA_TEST_SHIFT = 21,    // 3 bits
  KVZR_KEY_EFFECT_PRESET_SHIFT = 24, // 4 bits
  KVZR_KEY_ALPHA_BLEND_SHIFT = 28,   // 3 bits
};

// The size of the define text's buffer.
constexpr u32 kKvZrDefinesSize = 512;

// Bit 15 defines FAST_FOG instead of FOG ([ZR] GL2FastFog).
void KvZrShaderFastFogSet(bool fastFog);
// Writes the define lines of a key into a buffer of kKvZrDefinesSize bytes:
// "#define NAME \n" for each of bits 0-17 in order, then the non-zero values.
void KvZrShaderDefinesBuild(KvZrShaderKey key, char* out);
