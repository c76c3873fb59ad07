// The programmable draw loop: what the fixed-function pipeline did on its own
// (projection, lighting colours, texture scales, fog, alpha test) arrives here
// as the standard uniforms of the batch's program.
#include "graphics/zr/kv_zr_programmable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/util/kv_crt_link.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_stream.h"
#include "kvcrt/kv_crt.h"

using namespace kvgl;  // the GL numbers

namespace {

// Draws the batches of a list one by one, turning each batch and the shared renderer state into GL
// calls. For each batch the loop picks a program, applies the material, sets depth range, viewport
// and scissor, rebuilds the shared projection if the placement changed, then binds attributes,
// uploads uniforms and draws. The projection must be built before the uniforms, because the
// combined matrix is computed from it. Two memories cut down GL traffic: the attribute memo, valid
// for one flush, and the value copies inside the program's record. Lighting uniforms take a detour
// through a replaceable operation, which finds its program in a shared pointer.
constexpr float kLargestFloat = 3.4028235e38f;

// The standard uniforms by their place in the table.
enum : u32 {
  // The explicit numbers leave room for the unnamed stages between first and last: samplers fill 6
  // to 9, texture coordinate scales 25 to 28, sizes 29 to 32 and inverse sizes 33 to 36. The order
  // must match kKvZrUniformNames and kKvZrUniformFloats, since the same number indexes those
  // tables, the record's arrays and the bits of valuesKnown. U_EYE_POS lands on 41, the last of
  // the 42 entries.
  U_PMV = 0, U_MV, U_MV_ROT, U_MODEL_ROT, U_MODEL_POS, U_CAM_POS, U_SAMPLER0, U_SAMPLER3 = 9, U_ALPHA_TEST,
  U_MATERIAL_AMBIENT, U_AMBIENT, U_EMISSIVE, U_DIFFUSE, U_DIFFUSE_DIR, U_MATERIAL_DIFFUSE, U_SPECULAR,
  U_SPECULAR_HALF_VEC, U_MATERIAL_SPECULAR, U_FOG_NEAR, U_FOG_RANGE, U_FOG_COLOUR, U_SKIN_MATS, U_UV_OFFSET,
  U_UV_SCALE, U_UV3_SCALE = 28, U_TEXTURE_SIZE, U_TEXTURE_SIZE3 = 32, U_OO_TEXTURE_SIZE, U_OO_TEXTURE_SIZE3 = 36,
  U_DISPLAY_SIZE, U_DEVICE_SIZE, U_DISPLAY_ROT_SCALE, U_PIPELINE_CONFIG, U_EYE_POS,
};

// Attribute-pointer memo: what each location was last pointed at.
struct AttributeMemo {
  u32 buffer;
  u32 offset;
  u16 format;
  u16 stride;
  // False until the location is first pointed in the current flush; without it a zeroed memo could
  // pass for a real layout.
  bool set;
};
constexpr u32 kMemoSlots = 32;
AttributeMemo g_memo[kMemoSlots];
// Written by ScreenProjection and KvZrProjection3DBuild, read when U_PMV is computed; it belongs
// to the batch being drawn.
float g_projection[16];
bool g_attributeLimitReported = false;

// The batch placement the projection was built for.
struct Placement {
  u32 format;
  u32 bit31;
  float offset[3];
  s16 depthOffset;
  u16 shift;
  // The offset is compared by its bits, so 0.0 and -0.0 count as different; that costs one extra
  // rebuild and changes nothing else.
  bool operator==(const Placement& o) const {
    return format == o.format && bit31 == o.bit31 && std::memcmp(offset, o.offset, sizeof offset) == 0 &&
           depthOffset == o.depthOffset && shift == o.shift;
  }
};

// Column-major 4 x 4 products: out = a x b.
void Multiply(const float* a, const float* b, float* out) {
  // The product is gathered in a local array because callers pass the same matrix as input and
  // output; writing straight to out would spoil elements still to be read.
  float r[16];
  for (u32 c = 0; c < 4; ++c)
    for (u32 row = 0; row < 4; ++row) {
      float sum = 0;
      for (u32 k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  std::memcpy(out, r, sizeof r);
}

// The rotation about z by quarter turns, and the y flip, applied in front of m.
void RotateAndFlip(float* m, s32 quarterTurns, bool flip) {
  // Quarter turns: exact sines and cosines.
  constexpr float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
  // Masking after the cast also handles negative counts: -1 becomes 3, whose cosine 0 and sine -1
  // are one quarter turn backwards.
  const u32 turn = u32(quarterTurns) & 3;
  const float c = kCos[turn], s = kSin[turn];
  const float rotation[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The rotation stands on the left, so it acts on positions that are already projected.
  if (quarterTurns != 0) Multiply(rotation, m, m);
  if (flip)
    for (u32 col = 0; col < 4; ++col) m[col * 4 + 1] = -m[col * 4 + 1];
}

// Maps screen units to clip space with the origin at the top left: x = 0 goes to -1 and x = W to
// 1, while y = 0 goes to 1 and y = H to -1. The batch's offset is multiplied in here, which is why
// ModelView leaves it out for these formats.
void ScreenProjection(const KvZrPrimBatch& b) {
  const KvZrState& s = *g_kvZr;
  // A batch's shift says how coarse its units are. Shift 0 gives eight units per logical pixel, so
  // a width of 640 becomes 5120; shift 3 and above give whole pixels, so it stays 640.
  const u32 shift = 3 - (b.shift > 3 ? 3 : b.shift);
  const float W = float(s.logicalWidth << shift), H = float(s.logicalHeight << shift);
  const float D = float(s32(s.farPlane));
  const float base[16] = {2 / W, 0, 0, 0, 0, -2 / H, 0, 0, 0, 0, -2 / D, 0, -1, 1, -1, 1};
  std::memcpy(g_projection, base, sizeof base);
  RotateAndFlip(g_projection, s32(s.rotation & 3), (s.optionFlags & KVZR_OPT_FLIP_Y) != 0);
  float depth = b.transform.translation[2] + float(b.depthOffset);
  if (depth < 0) depth = 0;
  const float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, b.transform.translation[0], b.transform.translation[1],
                            depth, 1};
  // The offset is the right-hand factor, so it is added to the position in batch units before the
  // scaling to clip space.
  Multiply(g_projection, offset, g_projection);
}

// The model-view of a batch (column-major 4 x 4): its transform with y and z
// turned to GL's axes.
void ModelView(const KvZrPrimBatch& b, float* mv) {
  const KvMatrix34& t = b.transform;
  std::memset(mv, 0, 16 * sizeof(float));
  mv[15] = 1;
  switch (b.format) {
    case 0:
    case 1: {
      // Negating the second and third element of each column is the same as multiplying by a y and
      // z mirror from the left, so the translation has to be negated in the same two places.
      const float m[16] = {t.rotation[0],    -t.rotation[1],    -t.rotation[2],    0, t.rotation[3], -t.rotation[4],
                           -t.rotation[5],   0,                 t.rotation[6],     -t.rotation[7], -t.rotation[8], 0,
                           t.translation[0], -t.translation[1], -t.translation[2], 1};
      std::memcpy(mv, m, sizeof m);
      break;
    }
    case 2:
    case 4: {
      // Formats 2 and 4 use just the translation of the transform, not its rotation. Format 4
      // positions are scaled up by 65536, so a coordinate of 0.5 arrives as 32768 before the
      // translation is added.
      const float scale = b.format == 2 ? 1.0f : 65536.0f;
      mv[0] = scale;
      mv[5] = -scale;
      mv[10] = -scale;
      mv[12] = t.translation[0];
      mv[13] = -t.translation[1];
      mv[14] = -t.translation[2];
      break;
    }
    default: {
      // Screen space: the offset is in the projection; lines sit on pixel centres.
      mv[0] = mv[5] = mv[10] = 1;
      if (b.type == KVZR_PRIM_LINES || b.type == KVZR_PRIM_LINE_STRIP) {
        // Half a pixel in the batch's own units: at shift 0 a pixel is 8 units and the half is 4,
        // at shift 3 it is 0.5. The shift is capped as in ScreenProjection, and the two must
        // agree.
        const float half = float(1u << (3 - (b.shift > 3 ? 3 : b.shift))) * 0.5f;
        mv[12] = mv[13] = half;
      }
      break;
    }
  }
}

// Rows of a 3 x 3: third normalised, second = third x first normalised,
// first = second x third.
void Orthonormalise(const float* in, float* out) {
  // A zero vector is left as it is, which avoids dividing by zero.
  auto normalise = [](float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0)
      for (u32 i = 0; i < 3; ++i) v[i] /= length;
  };
  auto cross = [](const float* a, const float* b, float* out3) {
    out3[0] = a[1] * b[2] - a[2] * b[1];
    out3[1] = a[2] * b[0] - a[0] * b[2];
    out3[2] = a[0] * b[1] - a[1] * b[0];
  };
  float r[9];
  std::memcpy(r, in, sizeof r);
  normalise(r + 6);
  // The input's second row is not used: it is replaced by a vector perpendicular to the other two.
  // The third row keeps its direction, and the first is rebuilt last from the finished pair, so it
  // needs no normalising of its own.
  cross(r + 6, r, r + 3);
  normalise(r + 3);
  cross(r + 3, r + 6, r);
  std::memcpy(out, r, sizeof r);
}

// v times the transpose of a row-major 3 x 3: each row dotted with v.
void TimesTranspose(const float* v, const float* m, float* out) {
  // The local result allows v and out to be the same array, as the half vector's call does.
  float r[3];
  for (u32 i = 0; i < 3; ++i) r[i] = v[0] * m[i * 3] + v[1] * m[i * 3 + 1] + v[2] * m[i * 3 + 2];
  std::memcpy(out, r, sizeof r);
}

enum class Kind { Matrix4, Matrix3, Vector, Float, Sampler, IntVector2 };

// Chooses the GL call for a uniform. Matrices, samplers and the integer pair are told by their
// place in the table, because a float count alone cannot tell a sampler from a plain float; the
// rest go by whether the table gives them one float or more.
Kind KindOf(u32 uniform) {
  switch (uniform) {
    case U_PMV: case U_MV: case U_SKIN_MATS: return Kind::Matrix4;
    case U_MV_ROT: case U_MODEL_ROT: case U_DISPLAY_ROT_SCALE: return Kind::Matrix3;
    case U_PIPELINE_CONFIG: return Kind::IntVector2;
    default: break;
  }
  if (uniform >= U_SAMPLER0 && uniform <= U_SAMPLER3) return Kind::Sampler;
  return kKvZrUniformFloats[uniform] == 1 ? Kind::Float : Kind::Vector;
}

// Sends `floats` values of a uniform unless its copy already holds them.
void Send(KvZrProgramRecord* r, u32 uniform, const float* value, u32 floats) {
  const GLint location = r->uniformLocations[uniform];
  if (location == -1) return;
  if (float* copy = r->uniformValues[uniform]) {
    const u64 bit = u64(1) << uniform;
    // The known bit is tested first because a fresh copy has no meaningful contents. Only the
    // floats being sent are compared: a batch with fewer bones matches against the leading
    // matrices, and the tail of the copy stays in step with GL, which also keeps the array
    // elements it is not sent.
    if ((r->valuesKnown & bit) && std::memcmp(copy, value, floats * sizeof(float)) == 0) return;
    std::memcpy(copy, value, floats * sizeof(float));
    r->valuesKnown |= bit;
  }
  switch (KindOf(uniform)) {
    // The count is in matrices: 32 floats are sent as 2.
    case Kind::Matrix4: kvgl::glUniformMatrix4fv(location, GLsizei(floats / 16), GL_FALSE, value); break;
    case Kind::Matrix3: kvgl::glUniformMatrix3fv(location, 1, GL_FALSE, value); break;
    // Sampler numbers travel as floats so that they can share the value copies, and become
    // integers only here, as GL requires for samplers.
    case Kind::Sampler: kvgl::glUniform1i(location, GLint(value[0])); break;
    case Kind::Float: kvgl::glUniform1f(location, value[0]); break;
    case Kind::IntVector2: {
      const GLint ints[2] = {GLint(value[0]), GLint(value[1])};
      kvgl::glUniform2iv(location, 1, ints);
      break;
    }
    case Kind::Vector:
      switch (floats) {
        case 2: kvgl::glUniform2fv(location, 1, value); break;
        case 3: kvgl::glUniform3fv(location, 1, value); break;
        default: kvgl::glUniform4fv(location, 1, value); break;
      }
      break;
  }
}

// The condition has to match the one in KvZrShaderKeyGet that selects test 5. The key decides the
// comparison in the shader and U_ALPHA_TEST supplies its reference of 0.75, so changing one alone
// would compare against the wrong value.
bool DefaultAlphaTest(const CKvMaterial* m) {
  return m->AlphaTest() == 0 && m->AlphaMode() == KV_ALPHA_DEFAULT && m->mStages[0] != nullptr &&
         m->mStages[0]->HasAlpha();
}

// The texture a stage samples (the one the material application bound).
const CKvTexture* StageTexture(const CKvMaterial* m, u32 stage) {
  // The uniform table has places for four stages, so the number asked for may lie beyond what a
  // material holds; such a stage counts as having no texture.
  return stage < kKvMaterialStages ? m->mStages[stage] : nullptr;
}

// One attribute from a batch stream: disabled without one; pointed again
// unless the memo holds the same buffer, offset and layout (client memory
// always counts as changed).
void BindAttribute(GLint location, const KvZrStreamDesc* stream, bool normalised) {
  const KvZrState& s = *g_kvZr;
  // A location past the limit is left alone, and the message appears once per run rather than for
  // each batch.
  if (u32(location) >= s.vertexAttributes) {
    if (!g_attributeLimitReported) {
      g_attributeLimitReported = true;
      KvErrorShow("Exceeded the maximum number of vertex attributes. Only %d attributes are available.",
                  s32(s.vertexAttributes));
      KvDebugBreakIfAttached();
    }
    return;
  }
  if (stream == nullptr || (stream->buffer == 0 && stream->pointer == nullptr)) {
    // The memo is kept on purpose: disabling an array does not change where it points, so a later
    // batch with the same stream needs only the enable.
    kvgl::glDisableVertexAttribArray(GLuint(location));
    return;
  }
  // Enabled before the memo is consulted, since an earlier batch may have disabled the array while
  // its pointer stayed the same.
  kvgl::glEnableVertexAttribArray(GLuint(location));
  // Locations from 32 up have no memo slot and are pointed again for each batch.
  AttributeMemo* memo = u32(location) < kMemoSlots ? &g_memo[location] : nullptr;
  const AttributeMemo now{stream->buffer, stream->offset, stream->format, stream->stride, true};
  if (memo != nullptr && stream->buffer != 0 && memo->set && memo->buffer == now.buffer &&
      memo->offset == now.offset && memo->format == now.format && memo->stride == now.stride)
    return;
  // Client-memory streams are noted too. Their buffer 0 makes a following buffer stream differ, so
  // that one is pointed again.
  if (memo != nullptr) *memo = now;
  KvZrStreamBindAttrib(*stream, GLuint(location), normalised ? GL_TRUE : GL_FALSE);
}

void BindAttributes(const KvZrProgramRecord& r, const KvZrPrimBatch& b) {
  const KvZrState& s = *g_kvZr;
  // The standard attributes in their table order and the batch stream each reads.
  constexpr u32 kStreamOf[kKvZrStandardAttributes] = {KVZR_STREAM_POSITIONS, KVZR_STREAM_UV0, KVZR_STREAM_UV1,
                                                      KVZR_STREAM_COLOURS,   KVZR_STREAM_NORMALS, 0, 0, 0, 0};
  constexpr u32 kColourAttribute = 3, kSkinWeightsAttribute = 7, kSkinIndicesAttribute = 8;
  for (u32 i = 0; i < kKvZrStandardAttributes; ++i) {
    const GLint location = r.attributeLocations[i];
    if (location < 0) continue;
    KvZrStreamDesc stream;
    // Stays null when the batch has no data for the attribute, which makes BindAttribute disable
    // the array. Attributes 5 and 6 have no source in this loop, so they take that path whenever
    // the program uses them.
    const KvZrStreamDesc* from = nullptr;
    if (kStreamOf[i] != 0 && KvZrBatchStream(b, kStreamOf[i], &stream)) from = &stream;
    else if (i == kSkinWeightsAttribute && b.boneCount != 0) from = b.skinWeights;
    else if (i == kSkinIndicesAttribute && b.boneCount != 0) from = b.skinIndices;
    // Only colours ask for normalising, which maps integer components to the range 0 to 1; GL
    // ignores the flag for float data.
    BindAttribute(location, from, i == kColourAttribute);
  }
  // Switches off the arrays above the program's highest location, which an earlier program may
  // have left enabled. With an attributeCount of 0 this covers the whole range.
  for (u32 location = r.attributeCount; location < s.vertexAttributes; ++location)
    kvgl::glDisableVertexAttribArray(location);
}

void Scissor(const KvZrPrimBatch& b) {
  KvZrState& s = *g_kvZr;
  if (KvZrScreenSpaceFormat(b.format)) {
    // The centre is held in eighths of a pixel: for a logical width of 640 the middle is 320
    // pixels, or 2560, which is 640 * 4.
    const bool wholeViewport = s.viewportWidth == s.logicalWidth && s.viewportHeight == s.logicalHeight &&
                               s.viewportCentreX == s32(s.logicalWidth) * 4 &&
                               s.viewportCentreY == s32(s.logicalHeight) * 4;
    // Screen-space batches address the whole device, so a smaller 3D viewport is widened once; the
    // flag saves repeating the call and tells the next 3D batch to put its own back.
    if (!wholeViewport && !s.viewportMoved) {
      kvgl::glViewport(0, 0, GLsizei(s.deviceWidth), GLsizei(s.deviceHeight));
      s.viewportMoved = true;
    }
    if (b.clip[0] != 0 || b.clip[1] != 0 || b.clip[2] != s.deviceWidth || b.clip[3] != s.deviceHeight) {
      kvgl::glEnable(GL_SCISSOR_TEST);
      // GL counts scissor rows from the bottom. On a device 480 high, a clip at y 10 with height
      // 100 starts at 480 - 10 - 100 = 370; with the flipped image the rows already run that way.
      const s32 y = (s.optionFlags & KVZR_OPT_FLIP_Y) ? b.clip[1] : s32(s.deviceHeight) - b.clip[1] - b.clip[3];
      kvgl::glScissor(b.clip[0], y, b.clip[2], b.clip[3]);
    } else {
      kvgl::glDisable(GL_SCISSOR_TEST);
    }
    return;
  }
  kvgl::glDisable(GL_SCISSOR_TEST);
  if (s.viewportMoved) {
    s32 r[4];
    KvZrViewportRect(r);
    kvgl::glViewport(r[0], r[1], r[2], r[3]);
    s.viewportMoved = false;
  }
}

}  // namespace

// The address stays the same, but the contents change with the next projection build.
const float* KvZrProjectionCurrent() { return g_projection; }

// Takes the projection from the first source that applies: the user's matrix, the batch's view
// window, or a symmetrical perspective from the viewport. depthScale affects only the last one,
// while the display rotation and flip are applied to all three.
void KvZrProjection3DBuild(const KvZrPrimBatch* b, float depthScale) {
  const KvZrState& s = *g_kvZr;
  if (s.userProjectionValid) {
    std::memcpy(g_projection, s.userProjection, sizeof g_projection);
  } else if (b->renderFlags & KVZR_RF_VIEW_WINDOW) {
    KvZrViewWindowProjection(b->viewWindow, s.nearPlane, s.farPlane, g_projection);
  } else {
    const float f = s.farPlane, n = s.nearPlane;
    std::memset(g_projection, 0, sizeof g_projection);
    // An empty viewport gives a scale of 0 instead of a division by zero. With a perspective of
    // 320 and a width of 640 the scale is 1.
    g_projection[0] = s.viewportWidth ? 2 * s.perspective / float(s.viewportWidth) : 0;
    g_projection[5] = s.viewportHeight ? 2 * s.perspective / float(s.viewportHeight) : 0;
    // With depthScale 1 the near plane lands on depth -1 and the far plane on 1 after the division
    // by w. The two planes must differ.
    g_projection[10] = -(f + n) / (f - n);
    g_projection[11] = -1;
    g_projection[14] = -2 * f * n / (f - n) * depthScale;
  }
  // The display turns the other way round for 3D, as in the fixed-function set-up.
  RotateAndFlip(g_projection, -s32(s.rotation & 3), (s.optionFlags & KVZR_OPT_FLIP_Y) != 0);
}

void KvZrUniformColourUpload(KvZrProgramRecord* record, u32 uniform, const u8 rgba[4]) {
  // Bytes become fractions of 255, so 51 is sent as 0.2 and 255 as 1. Four floats are sent, so the
  // uniform must be a four-component vector.
  const float value[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
  Send(record, uniform, value, 4);
}

namespace {

// The program whose uniforms are being uploaded, for the lighting set-up.
KvZrProgramRecord* g_lightingRecord = nullptr;

// The uniforms the lighting set-up sends.
bool LightingUniform(u32 uniform) {
  // Both upload loops ask this one test, so each uniform of the table belongs to exactly one of
  // them.
  switch (uniform) {
    case U_MATERIAL_AMBIENT: case U_AMBIENT: case U_EMISSIVE: case U_DIFFUSE: case U_DIFFUSE_DIR:
    case U_MATERIAL_DIFFUSE: case U_SPECULAR: case U_SPECULAR_HALF_VEC: case U_MATERIAL_SPECULAR:
      return true;
    default: return false;
  }
}

// Computes and sends the batch's value of one standard uniform the program has.
void UniformUpload(KvZrProgramRecord* r, const KvZrPrimBatch& b, u32 i) {
  const KvZrState& s = *g_kvZr;
  const CKvMaterial* m = b.material;
  const KvMatrix34& t = b.transform;
  // Scratch space shared by all calls, so each case must write as many floats as it lets Send
  // read, or values of an earlier uniform would go out. It holds 32 matrices of 16 floats, which
  // the table's count for U_SKIN_MATS must not exceed.
  static float value[512];
  if (r->uniformLocations[i] == -1) return;
  u32 floats = kKvZrUniformFloats[i];
  float mv[16];
  switch (i) {
    case U_PMV:
      ModelView(b, mv);
      Multiply(g_projection, mv, value);
      break;
    case U_MV: ModelView(b, value); break;
    case U_MV_ROT: Orthonormalise(t.rotation, value); break;
    case U_MODEL_ROT: std::memcpy(value, b.model.rotation, 9 * sizeof(float)); break;
    case U_MODEL_POS: std::memcpy(value, b.model.translation, 3 * sizeof(float)); break;
    case U_CAM_POS: std::memcpy(value, b.view.translation, 3 * sizeof(float)); break;
    case U_ALPHA_TEST: {
      const u32 test = m->AlphaTest();
      // An explicit test from 1 to 7 uses the material's own reference, so 51 gives 0.2. The
      // default test of a texture with alpha gets 0.75, and other cases get 0.
      value[0] = test >= 1 && test <= 7 ? m->mAlphaRef / 255.0f : DefaultAlphaTest(m) ? 0.75f : 0.0f;
      break;
    }
    case U_MATERIAL_AMBIENT: {
      // Works on a copy, so the changes below do not reach the batch. Halving 255 gives 127, as
      // the fraction is dropped.
      u8 c[4];
      std::memcpy(c, b.materialAmbient, 4);
      // An unmodulated material draws white; HALF halves the alpha either way.
      if (m->mFlags & KV_MAT_UNMODULATE_F) c[0] = c[1] = c[2] = c[3] = 255;
      if (m->AlphaMode() == KV_ALPHA_HALF) c[3] = u8(c[3] / 2);
      KvZrUniformColourUpload(r, i, c);
      return;
    }
    case U_AMBIENT: KvZrUniformColourUpload(r, i, b.ambientLight); return;
    case U_EMISSIVE: KvZrUniformColourUpload(r, i, b.materialEmissive); return;
    case U_DIFFUSE: KvZrUniformColourUpload(r, i, b.diffuseLight); return;
    case U_MATERIAL_DIFFUSE: KvZrUniformColourUpload(r, i, b.materialDiffuse); return;
    case U_SPECULAR: KvZrUniformColourUpload(r, i, b.specularLight); return;
    case U_DIFFUSE_DIR: {
      // Lighting happens in the space of the positions: the light's own
      // space for model-space batches; the others turn it into the model's.
      const float d[3] = {-b.diffuseDirection[0], -b.diffuseDirection[1], -b.diffuseDirection[2]};
      std::memcpy(value, d, sizeof d);
      if (b.format != 0) KvZrDirectionIntoModel(b.model.rotation, d, value);
      break;
    }
    case U_SPECULAR_HALF_VEC: {
      float h[3];
      // Adds two reversed directions, the view's third rotation row and the light's direction. The
      // length is taken only after the turn into model space; if the two cancel out, a zero vector
      // is sent.
      for (u32 k = 0; k < 3; ++k) h[k] = -b.view.rotation[6 + k] - b.diffuseDirection[k];
      if (b.format != 0) TimesTranspose(h, b.model.rotation, h);
      const float length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
      for (u32 k = 0; k < 3; ++k) value[k] = length > 0 ? h[k] / length : 0.0f;
      value[3] = 0;
      break;
    }
    case U_MATERIAL_SPECULAR:
      for (u32 k = 0; k < 3; ++k) value[k] = m->mSpecular[k] / 255.0f;
      // The fourth value is sent as the plain number, unlike the colour parts, which are divided
      // by 255.
      value[3] = float(m->mSpecular[3]);
      break;
    case U_FOG_NEAR:
    case U_FOG_RANGE: {
      const bool fog = (b.renderFlags & KVZR_RF_FOG) && !KvZrScreenSpaceFormat(b.format) &&
                       !(m->mFlags & KV_MAT_NO_FOG);
      // A batch without fog keeps the same start but gets an enormous range, so one program gives
      // practically no fog at ordinary distances.
      value[0] = i == U_FOG_NEAR ? s.fogStart : fog ? s.fogEnd - s.fogStart : kLargestFloat - s.fogStart;
      break;
    }
    case U_FOG_COLOUR: KvZrUniformColourUpload(r, i, s.fogColour); return;
    case U_SKIN_MATS: {
      // The batch's bones, as many as the shader's array holds; unskinned
      // batches get two identities.
      if (b.boneCount != 0 && b.boneMatrices != nullptr) {
        // The table's count sets the limit: were it 192 floats, 12 matrices would fit and a batch
        // of 20 bones would send its first 12.
        const u32 most = kKvZrUniformFloats[U_SKIN_MATS] / 16u;
        floats = (b.boneCount < most ? b.boneCount : most) * 16u;
        std::memcpy(value, b.boneMatrices, floats * sizeof(float));
        break;
      }
      // The diagonal of a 4 x 4 sits at 0, 5, 10 and 15, and the second matrix starts at 16.
      std::memset(value, 0, 32 * sizeof(float));
      value[0] = value[5] = value[10] = value[15] = 1;
      value[16] = value[21] = value[26] = value[31] = 1;
      floats = 32;
      break;
    }
    case U_UV_OFFSET: std::memcpy(value, b.uvOffset[0], 2 * sizeof(float)); break;
    case U_DISPLAY_SIZE:
      value[0] = float(s.viewportWidth);
      value[1] = float(s.viewportHeight);
      break;
    case U_DEVICE_SIZE:
      value[0] = float(s.deviceWidth);
      value[1] = float(s.deviceHeight);
      break;
    case U_DISPLAY_ROT_SCALE: {
      std::memset(value, 0, 9 * sizeof(float));
      value[8] = 1;
      const float a = s.viewportWidth ? 1.0f / float(s.viewportWidth) : 0;
      const float c = s.viewportHeight ? 1.0f / float(s.viewportHeight) : 0;
      switch (s.rotation) {
        case 0: value[0] = a; value[4] = -c; value[5] = 1; break;
        case 1: value[1] = -a; value[2] = 1; value[3] = -c; value[5] = 1.0000009537f; break;
        case 2: value[0] = -a; value[2] = 1; value[4] = c; break;
        case 3: value[1] = a; value[3] = c; value[5] = 0.000001f; break;
        default: break;
      }
      break;
    }
    case U_PIPELINE_CONFIG: value[0] = value[1] = 1; break;
    case U_EYE_POS: {
      std::memcpy(value, b.view.translation, 3 * sizeof(float));
      // Only format 1 moves the eye into the model's space: the model's position is subtracted
      // first, then the difference is turned, since the rotation alone knows nothing of the
      // translation.
      if (b.format == 1) {
        for (u32 k = 0; k < 3; ++k) value[k] -= b.model.translation[k];
        KvZrDirectionIntoModel(b.model.rotation, value, value);
      }
      break;
    }
    default:
      if (i >= U_SAMPLER0 && i <= U_SAMPLER3) {
        // Fixed pairing: the first sampler reads texture unit 0, the fourth unit 3.
        value[0] = float(i - U_SAMPLER0);
      } else if (i >= U_UV_SCALE && i <= U_UV3_SCALE) {
        const CKvTexture* texture = StageTexture(m, i - U_UV_SCALE);
        // Without a texture nothing is sent, and the program keeps the value it had.
        if (texture == nullptr) return;
        const float unit = s.atiTexCoordFormats ? 1.0f : 1.0f / 4096.0f;
        value[0] = texture->mUVScale[0] * unit;
        value[1] = texture->mUVScale[1] * unit;
      } else if (i >= U_TEXTURE_SIZE && i <= U_OO_TEXTURE_SIZE3) {
        // Sizes and inverse sizes are neighbouring runs of four, so one comparison splits them. A
        // width of 256 is sent as 256 or 0.00390625, and a zero size gives an inverse of 0.
        const bool inverse = i >= U_OO_TEXTURE_SIZE;
        const CKvTexture* texture = StageTexture(m, i - (inverse ? U_OO_TEXTURE_SIZE : U_TEXTURE_SIZE));
        if (texture == nullptr) return;
        const float w = texture->mImage.mWidth, h = texture->mImage.mHeight;
        value[0] = inverse ? (w > 0 ? 1 / w : 0) : w;
        value[1] = inverse ? (h > 0 ? 1 / h : 0) : h;
      } else {
        return;
      }
      break;
  }
  Send(r, i, value, floats);
}

}  // namespace

void KvZrUniformsUpload(KvZrProgramRecord* r, const KvZrPrimBatch* batch) {
  for (u32 i = 0; i < kKvZrStandardUniforms; ++i)
    if (!LightingUniform(i)) UniformUpload(r, *batch, i);
  // The lighting uniforms through the lighting set-up, which may be replaced.
  g_lightingRecord = r;
  // If the operation is null, the lighting uniforms keep their earlier values. The operation takes
  // a mutable batch, hence the cast.
  if (g_kvZrOps.setUpLighting != nullptr) g_kvZrOps.setUpLighting(const_cast<KvZrPrimBatch*>(batch));
  // Cleared so that a lighting call made outside an upload finds no record and does nothing,
  // instead of writing to a program that may no longer be current.
  g_lightingRecord = nullptr;
}

void KvZrLightingUniformsUpload(KvZrPrimBatch* batch) {
  if (g_lightingRecord == nullptr || batch == nullptr) return;
  for (u32 i = 0; i < kKvZrStandardUniforms; ++i)
    if (LightingUniform(i)) UniformUpload(g_lightingRecord, *batch, i);
}

void KvZrDrawListProgrammable(KvZrPrimList& list) {
  KvZrState& s = *g_kvZr;
  CKvMaterial* previous = nullptr;
  bool previousFog = false;
  bool placed = false;
  Placement last{};
  for (KvZrPrimBatch* b = list.first; b != nullptr;) {
    // The merge comes before the batch is read for anything else, and the loop goes on with the
    // batch it returns.
    KvZrPrimBatch* next = KvZrBatchMerge(b);
    bool technique = false;
    GLuint program = 0;
    KvZrProgramRecord* record = nullptr;
    KvZrProgramSelect(b, &technique, &program, &record);

    CKvMaterial* m = b->material;
    const bool fog = (b->renderFlags & KVZR_RF_FOG) != 0;
    // A change of the fog flag counts like a change of material, so two batches sharing a material
    // but not the flag have it applied again. The old material is released before the new one is
    // applied.
    if (m != previous || fog != previousFog) {
      if (previous != nullptr && g_kvZrOps.releaseMaterial) g_kvZrOps.releaseMaterial(previous);
      KvZrSetDepthWritePermission(s.depthWrites);
      if (g_kvZrOps.applyMaterial) g_kvZrOps.applyMaterial(m);
      previous = m;
      previousFog = fog;
    }
    const bool screen = KvZrScreenSpaceFormat(b->format);
    const bool depthAdjusted = !screen && (b->forcedDepth >= 0 || b->depthOffset != 0);
    float range[2];
    if (!screen && KvZrBatchDepthRange(b->forcedDepth, b->depthOffset, s.nearPlane, s.farPlane, range))
      KvZrDepthRangeSet(range[0], range[1]);
    Scissor(*b);

    const Placement placement{b->format, b->renderFlags >> 31,
                              {b->transform.translation[0], b->transform.translation[1], b->transform.translation[2]},
                              b->depthOffset, b->shift};
    // The first batch always builds, because g_projection may still hold the result of an earlier
    // flush. A batch with bit 31 set builds each time, even when its placement equals the last
    // one.
    if (!placed || !(placement == last) || placement.bit31) {
      if (screen) ScreenProjection(*b);
      else KvZrProjection3DBuild(b, 1.0f);
      last = placement;
      placed = true;
    }

    // Flat shading has no GL ES 2.0 switch: each triangle gets vertices of its own.
    if ((m->mFlags & KV_MAT_FLAT_F) && (s.optionFlags & KVZR_OPT_GL2_FLAT_SHADING)) KvZrFlatShadeExpand(b);

    // Without a program the batch is not drawn, yet its material, scissor and projection have been
    // set, so the state remembered for the next batch is still true.
    if (record != nullptr && program != 0) {
      BindAttributes(*record, *b);
      KvZrUniformsUpload(record, b);
      KvZrStreamDesc indices;
      KvZrBatchStream(*b, KVZR_STREAM_INDICES, &indices);
      KvZrStreamDraw(indices, KvZrBatchGLMode(b->type), b->count);
    }
    // The full range is put back straight after the draw, so an adjusted depth does not carry over
    // to the next batch.
    if (depthAdjusted) KvZrDepthRangeSet(0, 1);
    b = next;
  }
}

void KvZrFlushProgrammable() {
  // Forgets the pointers of the previous flush, because attributes may have been pointed elsewhere
  // in between; a stale match would draw from the wrong buffer.
  for (AttributeMemo& memo : g_memo) memo = AttributeMemo{};
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
  kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  KvZrFlushLists(&KvZrDrawListProgrammable);
  // Attribute calls leave their buffer bound; client-memory draws after the
  // flush (and the next flush's memo) expect none.
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
}
