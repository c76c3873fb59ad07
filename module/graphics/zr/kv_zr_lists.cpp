// Render lists and slots, the list flush and the fixed-function rendering of
// a list.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_overlay.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_stream.h"

using namespace kvgl;  // the GL numbers

namespace {

// Merged index counts stay within a signed 16-bit count.
constexpr s32 kMergeLimit = 32767;

// Queue of the materials marked KV_MAT_USED, in order of first use. The nodes come from the data
// cache, so KvZrReleaseUsedMaterials has to walk them before that memory is handed out again.
struct UseNode {
  CKvMaterial* material;
  UseNode* next;
};
UseNode* g_usedFirst = nullptr;
UseNode* g_usedLast = nullptr;

// The links sit inside the batch itself, so a batch can be in one list at a time. In an empty list
// `last` is null and the batch becomes both ends.
void Append(KvZrPrimList& list, KvZrPrimBatch* b) {
  b->next = nullptr;
  b->prev = list.last;
  if (list.last) list.last->next = b;
  else list.first = b;
  list.last = b;
}

void Prepend(KvZrPrimList& list, KvZrPrimBatch* b) {
  b->prev = nullptr;
  b->next = list.first;
  if (list.first) list.first->prev = b;
  else list.last = b;
  list.first = b;
}

// `at` must already be a member of `list`: when `at` is the tail, it is the `last` of the list
// passed in that moves to `b`.
void InsertAfter(KvZrPrimList& list, KvZrPrimBatch* at, KvZrPrimBatch* b) {
  b->prev = at;
  b->next = at->next;
  if (at->next) at->next->prev = b;
  else list.last = b;
  at->next = b;
}

// `at->prev` is read twice before it is overwritten at the end, so the order of these lines
// matters. Inserting before the head moves `first`.
void InsertBefore(KvZrPrimList& list, KvZrPrimBatch* at, KvZrPrimBatch* b) {
  b->next = at;
  b->prev = at->prev;
  if (at->prev) at->prev->next = b;
  else list.first = b;
  at->prev = b;
}

// Fixed-point (16.16) of a colour byte, as the lighting sends colours.
GLfixed Fixed(u8 byte) { return GLfixed(byte) * 256; }

// The matrix is column-major and applies the offset before the scale: u' = scale * (u + offset).
// With scale 0.5 and offset 0.25, u = 1 becomes 0.625. Unit 0 and the model-view mode are put back
// because the rest of the list rendering relies on both being current.
void LoadTextureMatrix(KvZrState& s, u32 unit) {
  const float m[16] = {s.textureMatrixScale[unit][0], 0, 0, 0, 0, s.textureMatrixScale[unit][1], 0, 0, 0, 0, 1, 0,
                       s.textureMatrixOffset[unit][0] * s.textureMatrixScale[unit][0],
                       s.textureMatrixOffset[unit][1] * s.textureMatrixScale[unit][1], 0, 1};
  kvgl::glActiveTexture(GL_TEXTURE0 + unit);
  kvgl::glMatrixMode(GL_TEXTURE);
  kvgl::glLoadMatrixf(m);
  kvgl::glMatrixMode(GL_MODELVIEW);
  kvgl::glActiveTexture(GL_TEXTURE0);
}

// Fills a column-major orthographic matrix. The extents are divided by, so left and right, bottom
// and top, and near and far must differ.
void Ortho(float* m, float left, float right, float bottom, float top, float nearZ, float farZ) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  m[10] = -2 / (farZ - nearZ);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(farZ + nearZ) / (farZ - nearZ);
  m[15] = 1;
}

// Projection for screen-space batches, with y growing downwards from the top left corner. `shift`
// gives the unit of the positions: for a logical width of 480, shift 3 spans 480 whole pixels and
// shift 0 spans 3840, or eighths of a pixel. A shift above 3 would make the shift count negative.
void ScreenProjection(const KvZrState& s, u32 shift) {
  const bool odd = (s.rotation & 1) != 0;
  const float w = float((odd ? s.logicalHeight : s.logicalWidth) << (3 - shift));
  const float h = float((odd ? s.logicalWidth : s.logicalHeight) << (3 - shift));
  const float lw = float(s.logicalWidth << (3 - shift)), lh = float(s.logicalHeight << (3 - shift));
  float m[16];
  Ortho(m, 0, lw, lh, 0, 0, s.farPlane);
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadIdentity();
  // GL multiplies on the right, so the orthographic matrix loaded last acts on a vertex first,
  // then the turn, then the flip.
  if (s.rotation != 0 || (s.optionFlags & KVZR_OPT_FLIP_Y)) {
    if (s.optionFlags & KVZR_OPT_FLIP_Y) kvgl::glScalef(1, -1, 1);
    kvgl::glRotatef(float(s.rotation) * 90.0f, 0, 0, 1);
  }
  kvgl::glMultMatrixf(m);
  (void)w;
  (void)h;
  kvgl::glMatrixMode(GL_MODELVIEW);
}

void FlushPerspective(const KvZrState& s) {
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadIdentity();
  kvgl::glRotatef(-float(s.rotation) * 90.0f, 0, 0, 1);
  if (s.optionFlags & KVZR_OPT_FLIP_Y) kvgl::glScalef(1, -1, 1);
  // Half the width of the view at the near plane. With near 1, a viewport 480 wide and perspective
  // 240, a is 1: a 90 degree view in which 240 units at distance 240 reach the edge.
  const float a = s.nearPlane * float(s.viewportWidth) / 2 / s.perspective;
  const float b = s.nearPlane * float(s.viewportHeight) / 2 / s.perspective;
  // glFrustumf rejects an empty width or height, so with a zero-sized viewport the projection
  // stays at the turn and flip alone.
  if (a > 0 && b > 0) kvgl::glFrustumf(-a, a, -b, b, s.nearPlane, s.farPlane);
  kvgl::glMatrixMode(GL_MODELVIEW);
}

// 3D batches over a view window: orthographic, turned and flipped as the
// perspective is.
void ViewWindowProjection(const KvZrState& s, const KvZrPrimBatch& b) {
  float m[16];
  KvZrViewWindowProjection(b.viewWindow, s.nearPlane, s.farPlane, m);
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadIdentity();
  kvgl::glRotatef(-float(s.rotation) * 90.0f, 0, 0, 1);
  if (s.optionFlags & KVZR_OPT_FLIP_Y) kvgl::glScalef(1, -1, 1);
  kvgl::glMultMatrixf(m);
  kvgl::glMatrixMode(GL_MODELVIEW);
}

// The matrix palette of skinned 3D batches (GL_OES_matrix_palette); GL
// without it draws them in their bind pose.
constexpr GLenum kMatrixPalette = 0x8840;
constexpr GLenum kMatrixIndexArray = 0x8844;
constexpr GLenum kWeightArray = 0x86AD;
constexpr u32 kPaletteMatrices = 8;
constexpr s32 kExtMatrixPalette = 31;
// Entry points of the extension, resolved on demand by Palette. Skinning is used when the whole
// set is present, since a draw needs all four.
struct PaletteEntries {
  void (*current)(GLuint matrix);
  void (*loadFromModelView)();
  KvZrPointerFn matrixIndexPointer;
  KvZrPointerFn weightPointer;
};

// Returns null when the extension is absent or an entry did not resolve, and the caller then draws
// without the palette. The table is static, so the returned pointer stays valid and later calls
// skip the lookups once `current` is set.
const PaletteEntries* Palette() {
  static PaletteEntries entries;
  if (!KvGLExtAvailable(kExtMatrixPalette)) return nullptr;
  if (entries.current == nullptr) {
    entries.current = reinterpret_cast<void (*)(GLuint)>(KvGLGetProcAddress("glCurrentPaletteMatrixOES"));
    entries.loadFromModelView = reinterpret_cast<void (*)()>(KvGLGetProcAddress("glLoadPaletteFromModelViewMatrixOES"));
    entries.matrixIndexPointer = reinterpret_cast<KvZrPointerFn>(KvGLGetProcAddress("glMatrixIndexPointerOES"));
    entries.weightPointer = reinterpret_cast<KvZrPointerFn>(KvGLGetProcAddress("glWeightPointerOES"));
  }
  const bool complete = entries.current && entries.loadFromModelView && entries.matrixIndexPointer && entries.weightPointer;
  return complete ? &entries : nullptr;
}

// Palette matrix i = the batch's model-view x bone i, for the first 8 bones.
void LoadPalette(const PaletteEntries& p, const KvZrPrimBatch& b) {
  // The batch's model-view must already be loaded, because each palette entry starts as a copy of
  // it. Enabling the palette here is undone by KvZrRenderListFixed after the draw.
  kvgl::glEnable(kMatrixPalette);
  kvgl::glMatrixMode(kMatrixPalette);
  const u32 count = b.boneCount < kPaletteMatrices ? b.boneCount : kPaletteMatrices;
  for (u32 i = 0; i < count; ++i) {
    // Selects the entry that the next two calls work on: the copy of the model-view, then the
    // product with the bone's 16 floats.
    p.current(i);
    p.loadFromModelView();
    kvgl::glMultMatrixf(b.boneMatrices + i * 16);
  }
  kvgl::glMatrixMode(GL_MODELVIEW);
}

void DepthRange(float nearZ, float farZ) { KvZrDepthRangeSet(nearZ, farZ); }

// Whether `next` can join `first`'s draw.
bool Mergeable(const KvZrPrimBatch& first, const KvZrPrimBatch& next) {
  // KvZrBatchMerge has already checked that `first` is an indexed triangle list. Separate
  // triangles can be joined by putting their indices end to end, which strips or fans would not
  // survive.
  if (next.type != KVZR_PRIM_TRIANGLES || next.material != first.material || next.indices == nullptr ||
      (next.streamFlags & KVZR_STREAM_INDICES) || next.streamFlags != first.streamFlags)
    return false;
  // Fog is switched per draw from the head's flags, so both batches have to agree on it.
  if ((next.renderFlags ^ first.renderFlags) & KVZR_RF_FOG) return false;
  if (std::memcmp(next.clip, first.clip, sizeof next.clip) != 0) return false;
  // Addresses are compared, not contents. Sharing the same vertex arrays is what lets the indices
  // of `next` be copied without an offset.
  if (next.positions != first.positions || next.normals != first.normals || next.colours != first.colours ||
      next.uvs[0] != first.uvs[0] || next.uvs[1] != first.uvs[1] || next.format != first.format ||
      next.shift != first.shift)
    return false;
  const u32 lighting = first.renderFlags & KVZR_RF_LIGHTING;
  if ((lighting & KVZR_RF_LIGHT_AMBIENT) && std::memcmp(next.materialAmbient, first.materialAmbient, 4)) return false;
  if ((lighting & KVZR_RF_LIGHT_DIFFUSE) && std::memcmp(next.materialDiffuse, first.materialDiffuse, 4)) return false;
  if ((lighting & KVZR_RF_LIGHT_EMISSIVE) && std::memcmp(next.materialEmissive, first.materialEmissive, 4)) return false;
  // The head's lighting bits set up the whole merged draw, so `next` must carry the same ones.
  // Equal bits also mean the tests above, which look at the head's bits, held for `next` as well.
  if ((lighting & KVZR_RF_LIGHTING) != (next.renderFlags & KVZR_RF_LIGHTING)) return false;
  // One matrix palette and one pair of skin streams are bound per draw. Equal contents at
  // different addresses count as different here.
  if (next.boneCount != first.boneCount || next.boneMatrices != first.boneMatrices ||
      next.skinWeights != first.skinWeights || next.skinIndices != first.skinIndices)
    return false;
  if (!KvZrScreenSpaceFormat(first.format) &&
      (((next.renderFlags ^ first.renderFlags) & KVZR_RF_VIEW_WINDOW) ||
       std::memcmp(next.viewWindow, first.viewWindow, sizeof next.viewWindow) != 0))
    return false;
  // The light's direction and the specular half vector come from the model
  // and view matrices, not from the transform alone.
  if (!KvZrScreenSpaceFormat(first.format) && (lighting & (KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR)) &&
      (std::memcmp(&next.model, &first.model, sizeof next.model) != 0 ||
       std::memcmp(&next.view, &first.view, sizeof next.view) != 0))
    return false;
  // The model-view, the depth range and the texture offsets are set once per draw, so a difference
  // in one of them ends the run.
  return std::memcmp(&next.transform, &first.transform, sizeof next.transform) == 0 &&
         next.depthOffset == first.depthOffset && next.forcedDepth == first.forcedDepth &&
         std::memcmp(next.uvOffset, first.uvOffset, sizeof next.uvOffset) == 0;
}

}  // namespace

// Joins `first` with the batches right behind it and returns the batch to go on with. The joined
// batches stay linked, so the caller has to continue from the result and not from first->next.
// With runs of 300, 600 and 90 indices, `first` ends up with 990 indices in a 1980-byte block and
// the fourth batch is returned.
KvZrPrimBatch* KvZrBatchMerge(KvZrPrimBatch* first) {
  KvZrPrimBatch* after = first->next;
  if (first->type != KVZR_PRIM_TRIANGLES || first->indices == nullptr || (first->streamFlags & KVZR_STREAM_INDICES))
    return after;
  s32 total = first->count;
  KvZrPrimBatch* end = after;
  // The run stops at the first batch that does not fit, which keeps the list's drawing order. At
  // 30000 indices a further 3000 would make 33000, above the limit, so that batch starts a draw of
  // its own.
  while (end != nullptr && Mergeable(*first, *end) && total + end->count <= kMergeLimit) {
    total += end->count;
    end = end->next;
  }
  if (end == after) return after;
  auto* indices = static_cast<u16*>(KvZrDataCacheAlloc(u32(total) * 2));
  if (indices == nullptr) return after;  // drawn one by one instead
  u32 at = 0;
  for (KvZrPrimBatch* b = first; b != end; b = b->next) {
    std::memcpy(indices + at, b->indices, size_t(b->count) * 2);
    at += u32(b->count);
  }
  // From here `first` refers to data-cache memory, so its indices last no longer than the cache's
  // current contents.
  first->indices = indices;
  first->count = total;
  return end;
}

// The fixed-function API takes 16.16 numbers: 0.5 goes out as 32768 and 1 as 65536.
void KvZrDepthRangeSet(float nearZ, float farZ) {
  if (g_kvZr->apiMode == KVZR_API_FIXED) kvgl::glDepthRangex(GLfixed(nearZ * 65536), GLfixed(farZ * 65536));
  else kvgl::glDepthRangef(nearZ, farZ);
}

// Sets GL's colour sources for one batch in one of three ways: plain white for unmodulated
// materials, vertex colours or one flat colour when no lighting bit is set, otherwise GL lighting
// with light 0 for the ambient part and light 1 for the directional part. It reads the batch and
// its material and sets no vertex arrays.
void KvZrFixedLightingSetUp(KvZrPrimBatch* b) {
  const CKvMaterial* m = b->material;
  const bool half = m->AlphaMode() == KV_ALPHA_HALF;
  if (m->mFlags & KV_MAT_UNMODULATE_F) {
    kvgl::glDisable(GL_LIGHTING);
    kvgl::glColor4x(KVGL_FIXED_ONE, KVGL_FIXED_ONE, KVGL_FIXED_ONE, half ? KVGL_FIXED_ONE / 2 : KVGL_FIXED_ONE);
    return;
  }
  const u32 lighting = b->renderFlags & KVZR_RF_LIGHTING;
  if (lighting == 0) {
    kvgl::glDisable(GL_LIGHTING);
    // With a colour array bound, GL takes the colour from the array, so the current colour matters
    // for batches without one.
    if (b->colours == nullptr) {
      // Halving is done on the byte: 255 becomes 127, which Fixed turns into 32512, a little under
      // half of 65536.
      const u8 alpha = half ? u8(b->materialAmbient[3] / 2) : b->materialAmbient[3];
      kvgl::glColor4x(Fixed(b->materialAmbient[0]), Fixed(b->materialAmbient[1]), Fixed(b->materialAmbient[2]), Fixed(alpha));
    }
    return;
  }
  kvgl::glEnable(GL_LIGHTING);
  kvgl::glEnable(GL_LIGHT0);
  // Fixed(255) is 65280, slightly less than one. Where alpha has to be exactly one, `fullAlpha`
  // stores KVGL_FIXED_ONE instead.
  auto colour = [](const u8* c, GLfixed* out, bool fullAlpha) {
    for (u32 i = 0; i < 4; ++i) out[i] = Fixed(c[i]);
    if (fullAlpha) out[3] = KVGL_FIXED_ONE;
  };
  GLfixed v[4];
  const GLfixed none[4] = {0, 0, 0, KVGL_FIXED_ONE};
  // GL keeps material and light values between draws, so a term whose bit is off is set to black
  // explicitly. Without that, the batch would show the previous batch's colour.
  if (lighting & KVZR_RF_LIGHT_EMISSIVE) {
    colour(b->materialEmissive, v, false);
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_EMISSION, v);
  } else {
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  }
  if (lighting & KVZR_RF_LIGHT_AMBIENT) {
    colour(b->ambientLight, v, true);
    kvgl::glLightxv(GL_LIGHT0, GL_AMBIENT, v);
  } else {
    kvgl::glLightxv(GL_LIGHT0, GL_AMBIENT, none);
  }
  colour(b->materialAmbient, v, false);
  kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
  if (lighting & KVZR_RF_LIGHT_DIFFUSE) colour(b->materialDiffuse, v, false);
  else v[0] = v[1] = v[2] = 0;
  // GL takes the alpha of a lit vertex from the diffuse material, so the ambient and emissive
  // alphas are added into it. The sum is capped before it returns to a byte: 200 + 100 gives 255,
  // where a plain cast would give 44. A half-blended material replaces the sum with 0.5.
  u32 alpha = b->materialAmbient[3] + ((lighting & KVZR_RF_LIGHT_EMISSIVE) ? b->materialEmissive[3] : 0);
  v[3] = half ? KVGL_FIXED_ONE / 2 : Fixed(u8(alpha > 255 ? 255 : alpha));
  kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
  const GLenum light1 = GL_LIGHT0 + 1;
  // The directional light needs normals. Without them light 1 is turned off, and the specular
  // values set further down have no light to act with.
  if ((lighting & (KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR)) && b->normals != nullptr) {
    kvgl::glEnable(light1);
    colour(b->diffuseLight, v, false);
    kvgl::glLightxv(light1, GL_DIFFUSE, v);
    // GL takes the position through the batch's model-view, as it does the
    // normals: lighting happens in the space of the positions. That is the
    // light's own space for model-space batches; the others turn it into the
    // model's space.
    GLfloat position[4] = {-b->diffuseDirection[0], -b->diffuseDirection[1], -b->diffuseDirection[2], 0};
    if (b->format != 0) KvZrDirectionIntoModel(b->model.rotation, position, position);
    kvgl::glLightfv(light1, GL_POSITION, position);
    // GL carries normals through the inverse of the model-view. For format 4 that matrix scales by
    // 65536, so unnormalised normals would arrive 65536 times too short and the light would all
    // but vanish.
    kvgl::glEnable(GL_NORMALIZE);
  } else {
    kvgl::glDisable(light1);
  }
  if (lighting & KVZR_RF_LIGHT_SPECULAR) {
    colour(b->specularLight, v, false);
    kvgl::glLightxv(light1, GL_SPECULAR, v);
    colour(m->mSpecular, v, false);
    v[3] = KVGL_FIXED_ONE;
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
    // The fourth specular byte is the exponent as a whole number, moved into the integer half of a
    // 16.16 value: 32 becomes 2097152.
    kvgl::glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, GLfixed(m->mSpecular[3]) << 16);
  } else {
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    kvgl::glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  }
}

namespace {

// Binds or disables the texture coordinates of one unit. `wanted` tells whether the unit's stage
// has a texture. The client unit is set back to 0 because callers go on with pointers for unit 0.
void SetUVArray(u32 unit, const KvZrStreamDesc* uvs, u32 positionCount, bool wanted) {
  kvgl::glClientActiveTexture(GL_TEXTURE0 + unit);
  KvZrStreamDesc zero{};
  if (uvs == nullptr && wanted && positionCount > 0) {
    // A textured material without UVs samples texel (0, 0) everywhere.
    zero.format = KVZR_DESC_FLOAT2;
    // Two floats, 8 bytes, per vertex. The block lies in the data cache because GL reads it at the
    // draw, after this function has returned. If the allocation fails, the array is disabled
    // instead.
    zero.pointer = KvZrDataCacheAlloc(positionCount * 8, true);
    if (zero.pointer != nullptr) {
      std::memset(const_cast<void*>(zero.pointer), 0, positionCount * 8);
      uvs = &zero;
    }
  }
  if (uvs != nullptr) {
    kvgl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    KvZrStreamBindPointer(*uvs, &kvgl::glTexCoordPointer, 0);
  } else {
    kvgl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  kvgl::glClientActiveTexture(GL_TEXTURE0);
}

// The renderer's linear fog range and colour (the mode is linear from the
// default GL state).
void SetFogRangeAndColour(const KvZrState& s) {
  kvgl::glFogf(GL_FOG_START, s.fogStart);
  kvgl::glFogf(GL_FOG_END, s.fogEnd);
  const GLfloat colour[4] = {s.fogColour[0] / 255.0f, s.fogColour[1] / 255.0f, s.fogColour[2] / 255.0f,
                             s.fogColour[3] / 255.0f};
  kvgl::glFogfv(GL_FOG_COLOR, colour);
}

}  // namespace

// ---- Adding batches ----

bool KvZrBatchAdd(KvZrPrimBatch* b) {
  // Files a batch in a list chosen by its format and its material's alpha mode, at a place chosen
  // by the sort mode. False means the batch was not linked: the cache had no room for the
  // material's node, the slot does not exist or the sort mode is unknown.
  KvZrState& s = *g_kvZr;
  CKvMaterial* m = b->material;
  // A second stage without coordinates of its own shares the first set. The stream flag goes along
  // with the pointer so that both sets describe the same data in the same way.
  if (m->mStages[1] != nullptr && b->uvs[1] == nullptr) {
    b->uvs[1] = b->uvs[0];
    if (b->streamFlags & KVZR_STREAM_UV0) b->streamFlags |= KVZR_STREAM_UV1;
  }
  if (!(m->mFlags & KV_MAT_USED)) {
    // One node per material until the marks are released. The mark is set after the node is
    // linked, so a failed allocation leaves no marked material that the release would miss.
    auto* node = static_cast<UseNode*>(KvZrDataCacheAlloc(sizeof(UseNode)));
    if (node == nullptr) return false;
    node->material = m;
    node->next = nullptr;
    if (g_usedLast) g_usedLast->next = node;
    else g_usedFirst = node;
    g_usedLast = node;
    m->mFlags |= KV_MAT_USED;
  }

  KvZrPrimList* target = nullptr;
  u32 mode = 0, link = 0;
  if (KvZrScreenSpaceFormat(b->format)) {
    // Slot indices outside the arrays drop the batch instead of writing past them.
    if (b->slot >= 0) {
      if (u32(b->slot) >= s.frontSlotCount) return false;
      target = &s.frontSlots[b->slot];
    } else {
      // Negative slots count back from the end of the array: with 4 back slots, -1 is index 3 and
      // -4 is index 0, while -5 gives -1 and is dropped.
      const s32 back = s32(s.backSlotCount) + b->slot;
      if (back < 0) return false;
      target = &s.backSlots[back];
    }
    mode = s.sortScreen;
    // Index into the material's mLastBatch: 0 for opaque, 1 for blended and 2 for screen-space
    // batches, so that grouping by material keeps the three kinds apart.
    link = 2;
  } else if ((m->AlphaMode() != KV_ALPHA_NONE && m->AlphaMode() != KV_ALPHA_DEFAULT) || m->EffectPreset() == 5) {
    target = &s.listC;
    mode = s.sortBlended;
    link = 1;
  } else {
    // Batches alpha-tested by their texture get a list of their own on tile-based hardware, which
    // the flush draws after list A. Elsewhere they share list A.
    target = m->AlphaTestedByTexture() && (s.capabilities & KVZR_CAP_TILE_BASED) ? &s.listB : &s.listA;
    mode = s.sortOpaque;
    link = 0;
  }
  // A global mode other than 3 overrides the per-kind modes and sends the batch to list A,
  // screen-space ones included. The slot checks above still apply.
  if (s.sortMode != 3) {
    mode = s.sortMode;
    target = &s.listA;
  }
  // Bit 7 reverses the order and the low seven bits choose the method, so 0x82 is method 2
  // reversed.
  const bool reverse = (mode & 0x80) != 0;
  switch (mode & 0x7F) {
    case 0:
      reverse ? Prepend(*target, b) : Append(*target, b);
      break;
    // Keeps batches of one material next to each other, which saves material changes and gives
    // KvZrBatchMerge neighbours to join. The material's first batch is placed as in method 0.
    case 1: {
      KvZrPrimBatch* last = m->mLastBatch[link];
      if (last != nullptr) InsertAfter(*target, last, b);
      else reverse ? Prepend(*target, b) : Append(*target, b);
      // In reverse order the anchor stays at the material's first batch, so later ones go in right
      // behind it: A, B, C are stored as A, C, B. In forward order the anchor moves along and they
      // stay A, B, C.
      if (!(reverse && last != nullptr)) m->mLastBatch[link] = b;
      break;
    }
    // Sorts by the z translation, largest first, or smallest first when reversed. The list is
    // walked from the head, so the cost of an insertion grows with its length.
    case 2: {
      const float key = b->transform.translation[2];
      const bool fifo = (s.renderFlags & KVZR_RF_PRIORITY_FIFO) != 0;
      KvZrPrimBatch* at = target->first;
      for (; at != nullptr; at = at->next) {
        const float other = at->transform.translation[2];
        // Decides ties in the unreversed order. With 5 and 3 queued, a new 3 goes behind the old
        // one under the FIFO flag and before it otherwise. Reversed, equal keys keep the order
        // they were added in.
        if (reverse ? other > key : (fifo ? other < key : other <= key)) break;
      }
      at != nullptr ? InsertBefore(*target, at, b) : Append(*target, b);
      break;
    }
    default: return false;
  }
  s.queued = 1;
  return true;
}

// Must run while the data cache still holds this round's nodes. Clearing mLastBatch matters as
// much as the mark: a leftover pointer would make sort method 1 insert behind a batch that is no
// longer queued.
void KvZrReleaseUsedMaterials() {
  for (UseNode* n = g_usedFirst; n != nullptr; n = n->next) {
    n->material->mFlags &= ~KV_MAT_USED;
    n->material->mLastBatch[0] = n->material->mLastBatch[1] = n->material->mLastBatch[2] = nullptr;
  }
  g_usedFirst = g_usedLast = nullptr;
}

// ---- Viewport ----

void KvZrViewportRect(s32 out[4]) {
  const KvZrState& s = *g_kvZr;
  const s32 w = s32(s.viewportWidth), h = s32(s.viewportHeight);
  const s32 W = s32(s.deviceWidth), H = s32(s.deviceHeight);
  // The centre is held in eighths of a pixel. Centre (800, 480) with a 200 x 100 viewport gives x0
  // = 0 and y0 = 10.
  const s32 x0 = s.viewportCentreX / 8 - w / 2, y0 = s.viewportCentreY / 8 - h / 2;
  const bool flip = (s.optionFlags & KVZR_OPT_FLIP_Y) != 0;
  s32 r[4];
  // Turns the logical rectangle into device pixels. GL counts y from the bottom, so unrotated and
  // unflipped on a 320-high device the example's y becomes 320 - 10 - 100 = 210. The odd rotations
  // also swap width and height.
  switch (s.rotation & 3) {
    case 0: r[0] = x0; r[1] = flip ? y0 : H - y0 - h; r[2] = w; r[3] = h; break;
    case 1: r[0] = W - y0 - h; r[1] = flip ? x0 : H - x0 - w; r[2] = h; r[3] = w; break;
    case 2: r[0] = W - x0 - w; r[1] = flip ? H - y0 - h : y0; r[2] = w; r[3] = h; break;
    default: r[0] = y0; r[1] = flip ? H - x0 - w : x0; r[2] = h; r[3] = w; break;
  }
  std::memcpy(out, r, sizeof r);
}

// While the flag is set, KvZrFlushLists leaves out a requested depth clear.
void KvZrDepthFreshSet(bool fresh) {
  if (g_kvZr) g_kvZr->depthFresh = fresh;
}
bool KvZrDepthFresh() { return g_kvZr && g_kvZr->depthFresh; }

// ---- Fixed-function list rendering ----

void KvZrRenderListFixed(KvZrPrimList& list) {
  KvZrState& s = *g_kvZr;
  // What the last draw left in GL, kept so that unchanged state is not sent again. It starts anew
  // with each list, and `first` forces the matrices out for the first batch whatever the zeroed
  // copies hold.
  CKvMaterial* previous = nullptr;
  bool first = true, fogOn = false, fogSet = false;
  u32 lastFormat = 0xFFFFFFFF, lastShift = 0;
  KvMatrix34 lastTransform{};
  s16 lastDepthOffset = 0;
  u32 lastViewWindow = 0;
  s32 lastWindow[4] = {0, 0, 0, 0};
  for (KvZrPrimBatch* b = list.first; b != nullptr;) {
    // Has to come before the batch's count and indices are used, since joining rewrites both.
    // `next` already skips the batches that were joined in.
    KvZrPrimBatch* next = KvZrBatchMerge(b);
    CKvMaterial* m = b->material;
    if (m != previous) {
      if (previous != nullptr && g_kvZrOps.releaseMaterial) g_kvZrOps.releaseMaterial(previous);
      // Set again at each change of material, after the old one is released and before the new one
      // is applied. The flush changes s.depthWrites between groups of lists.
      KvZrSetDepthWritePermission(s.depthWrites);
      if (g_kvZrOps.applyMaterial) g_kvZrOps.applyMaterial(m);
      previous = m;
    }
    const bool screen = KvZrScreenSpaceFormat(b->format);
    if (screen) {
      // The centre is in eighths of a pixel, so logical size * 4 is the middle: 480 wide gives
      // 1920, which is pixel 240.
      const bool wholeViewport = s.viewportWidth == s.logicalWidth && s.viewportHeight == s.logicalHeight &&
                                 s.viewportCentreX == s32(s.logicalWidth) * 4 &&
                                 s.viewportCentreY == s32(s.logicalHeight) * 4;
      // Screen-space batches address the whole display, whatever part of it the 3D viewport
      // covers. The flag makes the next 3D batch, or the end of the flush, restore the viewport.
      if (!wholeViewport && !s.viewportMoved) {
        kvgl::glViewport(0, 0, GLsizei(s.deviceWidth), GLsizei(s.deviceHeight));
        s.viewportMoved = true;
      }
      if (b->clip[0] != 0 || b->clip[1] != 0 || b->clip[2] != s.deviceWidth || b->clip[3] != s.deviceHeight) {
        kvgl::glEnable(GL_SCISSOR_TEST);
        // GL measures the scissor box from the bottom: on a 320-high device a clip at y = 10 with
        // height 50 starts at 260.
        const s32 y = (s.optionFlags & KVZR_OPT_FLIP_Y) ? b->clip[1] : s32(s.deviceHeight) - b->clip[1] - b->clip[3];
        kvgl::glScissor(b->clip[0], y, b->clip[2], b->clip[3]);
      } else {
        kvgl::glDisable(GL_SCISSOR_TEST);
      }
    } else {
      if (s.viewportMoved) {
        s32 r[4];
        KvZrViewportRect(r);
        kvgl::glViewport(r[0], r[1], r[2], r[3]);
        s.viewportMoved = false;
      }
      kvgl::glDisable(GL_SCISSOR_TEST);
    }
    const bool fog = !screen && (b->renderFlags & KVZR_RF_FOG) && !(m->mFlags & KV_MAT_NO_FOG);
    if (fog && !fogOn) {
      kvgl::glEnable(GL_FOG);
      // The range and colour go out once per list. Later batches of the list just switch fog on
      // and off.
      if (!fogSet) SetFogRangeAndColour(s);
      fogOn = fogSet = true;
    } else if (!fog && fogOn) {
      kvgl::glDisable(GL_FOG);
      fogOn = false;
    }

    kvgl::glEnableClientState(GL_VERTEX_ARRAY);
    if (first || b->format != lastFormat || b->shift != lastShift || b->depthOffset != lastDepthOffset ||
        std::memcmp(&b->transform, &lastTransform, sizeof lastTransform) != 0 ||
        (b->renderFlags & KVZR_RF_VIEW_WINDOW) != lastViewWindow ||
        ((b->renderFlags & KVZR_RF_VIEW_WINDOW) && std::memcmp(b->viewWindow, lastWindow, sizeof lastWindow) != 0)) {
      if (screen) {
        // The projection depends on the batch's shift, so the translation below is in the same
        // units as the positions.
        ScreenProjection(s, b->shift);
        kvgl::glLoadIdentity();
        kvgl::glTranslatef(b->transform.translation[0], b->transform.translation[1], 0);
      } else {
        if (b->renderFlags & KVZR_RF_VIEW_WINDOW) ViewWindowProjection(s, *b);
        else FlushPerspective(s);
        const KvMatrix34& t = b->transform;
        if (b->format == 0 || b->format == 1) {
          // Column-major, with the y and z rows negated to go from the renderer's axes, y down and
          // z forward, to GL's.
          const float mv[16] = {t.rotation[0],  -t.rotation[1], -t.rotation[2], 0, t.rotation[3],  -t.rotation[4],
                                -t.rotation[5], 0,              t.rotation[6],  -t.rotation[7], -t.rotation[8], 0,
                                t.translation[0], -t.translation[1], -t.translation[2], 1};
          kvgl::glLoadMatrixf(mv);
        } else {
          // View space, y and z turned to GL's axes; format 4 in units of 1/65536.
          const float scale = b->format == 4 ? 65536.0f : 1.0f;
          const float mv[16] = {scale, 0, 0, 0, 0, -scale, 0, 0, 0, 0, -scale, 0,
                                t.translation[0], -t.translation[1], -t.translation[2], 1};
          kvgl::glLoadMatrixf(mv);
        }
      }
      lastFormat = b->format;
      lastShift = b->shift;
      lastTransform = b->transform;
      lastDepthOffset = b->depthOffset;
      lastViewWindow = b->renderFlags & KVZR_RF_VIEW_WINDOW;
      std::memcpy(lastWindow, b->viewWindow, sizeof lastWindow);
      first = false;
    }
    // Comes after the model-view is settled, because LoadPalette copies it. Screen-space batches
    // do not use bones.
    const PaletteEntries* palette = b->boneCount != 0 && !screen ? Palette() : nullptr;
    if (palette != nullptr) LoadPalette(*palette, *b);
    KvZrStreamDesc stream;
    KvZrBatchStream(*b, KVZR_STREAM_POSITIONS, &stream);
    KvZrStreamBindPointer(stream, &kvgl::glVertexPointer, 0);
    // Unmodulated materials get neither normals nor vertex colours, so a bound colour array cannot
    // replace the white set for them.
    const bool unmodulated = (m->mFlags & KV_MAT_UNMODULATE_F) != 0;
    const bool lit = (b->renderFlags & (KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR)) != 0;
    if (lit && !unmodulated && KvZrBatchStream(*b, KVZR_STREAM_NORMALS, &stream)) {
      kvgl::glEnableClientState(GL_NORMAL_ARRAY);
      KvZrStreamBindNormalPointer(stream, &kvgl::glNormalPointer);
    } else {
      kvgl::glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (!unmodulated && KvZrBatchStream(*b, KVZR_STREAM_COLOURS, &stream)) {
      kvgl::glEnableClientState(GL_COLOR_ARRAY);
      KvZrStreamBindPointer(stream, &kvgl::glColorPointer, 0);
    } else {
      kvgl::glDisableClientState(GL_COLOR_ARRAY);
    }
    if (g_kvZrOps.setUpLighting != nullptr) g_kvZrOps.setUpLighting(b);
    for (u32 unit = 0; unit < 2 && unit < s.textureStages; ++unit) {
      // The state remembers the offsets last loaded, across batches and lists. A change of scale
      // alone does not trigger a load here.
      if (s.textureMatrixOffset[unit][0] != b->uvOffset[unit][0] || s.textureMatrixOffset[unit][1] != b->uvOffset[unit][1]) {
        s.textureMatrixOffset[unit][0] = b->uvOffset[unit][0];
        s.textureMatrixOffset[unit][1] = b->uvOffset[unit][1];
        LoadTextureMatrix(s, unit);
      }
    }
    KvZrStreamDesc uv[2];
    const bool hasUV[2] = {KvZrBatchStream(*b, KVZR_STREAM_UV0, &uv[0]), KvZrBatchStream(*b, KVZR_STREAM_UV1, &uv[1])};
    // The UV set that goes to unit 0; this name hides the loop's `first`. When it is 1 the sets
    // are exchanged and unit 1 takes set 0, through `first ^ 1`.
    const u32 first = m->NeedsStage1() && s.combineSupported && m->mTechnique == nullptr ? 1 : 0;
    SetUVArray(0, hasUV[first] ? &uv[first] : nullptr, b->positionCount, m->mStages[0] != nullptr);
    if (s.textureStages > 1) SetUVArray(1, hasUV[first ^ 1] ? &uv[first ^ 1] : nullptr, b->positionCount, m->mStages[1] != nullptr);

    const bool depthAdjusted = !screen && (b->forcedDepth >= 0 || b->depthOffset != 0);
    float range[2];
    if (!screen && KvZrBatchDepthRange(b->forcedDepth, b->depthOffset, s.nearPlane, s.farPlane, range))
      DepthRange(range[0], range[1]);
    if (palette != nullptr) {
      kvgl::glEnableClientState(kMatrixIndexArray);
      kvgl::glEnableClientState(kWeightArray);
      KvZrStreamBindPointer(*b->skinIndices, palette->matrixIndexPointer, 0);
      KvZrStreamBindPointer(*b->skinWeights, palette->weightPointer, 0);
    }
    KvZrBatchStream(*b, KVZR_STREAM_INDICES, &stream);
    KvZrStreamDraw(stream, KvZrBatchGLMode(b->type), b->count);
    // Undone after each skinned draw; otherwise the next unskinned batch would be transformed by
    // the palette instead of its model-view.
    if (palette != nullptr) {
      kvgl::glDisableClientState(kMatrixIndexArray);
      kvgl::glDisableClientState(kWeightArray);
      kvgl::glDisable(kMatrixPalette);
    }
    // Screen-space batches are left out of the reset, because during the back slots the flush
    // holds the range at (1, 1) and it has to last for the whole group.
    if (depthAdjusted) DepthRange(0, 1);
    b = next;
  }
  // Each list starts by assuming fog is off, so it must not be left on for the next one.
  if (fogOn) kvgl::glDisable(GL_FOG);
}

// ---- The list flush ----

void KvZrFlushFixed() { KvZrFlushLists(&KvZrRenderListFixed); }

// Draws everything queued, in this order: requested clears, opaque lists A and B, back slots,
// blended list C, front slots, then the debug strings. `renderList` does the drawing of one list;
// the viewport, clears and depth state around it are handled here. The queue is empty afterwards.
void KvZrFlushLists(void (*renderList)(KvZrPrimList& list)) {
  KvZrState& s = *g_kvZr;
  const bool fixed = s.apiMode == KVZR_API_FIXED;
  s32 r[4];
  KvZrViewportRect(r);
  kvgl::glViewport(r[0], r[1], r[2], r[3]);
  s.viewportMoved = false;

  GLbitfield mask = 0;
  if (s.clearRequest & 1) mask |= GL_COLOR_BUFFER_BIT;
  // Bit 0 of the request asks for colour and bit 1 for depth. A depth buffer that is still fresh
  // is not cleared again. The mask has to be opened first because glClear obeys it.
  if ((s.clearRequest & 2) && !s.depthFresh) {
    mask |= GL_DEPTH_BUFFER_BIT;
    kvgl::glDepthMask(GL_TRUE);
  }
  if (mask) kvgl::glClear(mask);
  // The request is used up here even if the depth clear was left out, so a flush started while the
  // strings are drawn below finds no clear pending.
  s.clearRequest = 0;
  // A render target that keeps its alpha takes the draws' colours only.
  const auto* target = static_cast<const KvZrRenderTarget*>(s.renderTarget);
  const bool alphaKept = target != nullptr && target->keepAlpha;
  // Set after the clear, so a requested colour clear still writes the target's alpha.
  if (alphaKept) kvgl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

  if (fixed) {
    kvgl::glDisable(GL_FOG);
    FlushPerspective(s);
    // Counts down so that unit 0 is the last one selected and stays the active client unit.
    for (u32 unit = 2; unit-- > 0;) {
      if (unit >= s.textureStages) continue;
      kvgl::glClientActiveTexture(GL_TEXTURE0 + unit);
      kvgl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  KvZrForgetBindings();

  bool drawn = false;
  s.depthWrites = true;
  for (KvZrPrimList* list : {&s.listA, &s.listB})
    if (list->first) {
      renderList(*list);
      drawn = true;
    }
  bool slotDrawn = false;
  // Highest index first, so slot -1 is drawn before slot -2 and the lowest-numbered back slot ends
  // up in front of the others.
  for (u32 i = s.backSlotCount; i-- > 0;) {
    if (s.backSlots[i].first == nullptr) continue;
    if (!slotDrawn) {
      // Done once, before the first back slot that has batches. The depth range puts their pixels
      // on the far plane, behind what the opaque lists wrote, and they leave no depth of their own
      // for list C to be tested against.
      s.depthWrites = false;
      DepthRange(1, 1);
    }
    renderList(s.backSlots[i]);
    slotDrawn = true;
  }
  if (slotDrawn) DepthRange(0, 1);
  drawn |= slotDrawn;
  s.depthWrites = true;
  if (s.listC.first) {
    renderList(s.listC);
    drawn = true;
  }
  slotDrawn = false;
  // Front slots also run from the highest index down, so slot 0 is drawn last and lies on top.
  for (u32 i = s.frontSlotCount; i-- > 0;) {
    if (s.frontSlots[i].first == nullptr) continue;
    if (!slotDrawn) {
      s.depthWrites = false;
      // Front slots cover the 3D picture whatever its depth, so the test is off for the group and
      // restored after it.
      kvgl::glDisable(GL_DEPTH_TEST);
    }
    renderList(s.frontSlots[i]);
    slotDrawn = true;
  }
  if (slotDrawn) {
    kvgl::glEnable(GL_DEPTH_TEST);
    drawn = true;
  }
  // Drawing into the window ends the fresh state. Drawing into a render target leaves it as it
  // was.
  if (s.depthFresh && drawn && s.renderTarget == nullptr) s.depthFresh = false;
  if (s.viewportMoved) {
    KvZrViewportRect(r);
    kvgl::glViewport(r[0], r[1], r[2], r[3]);
    s.viewportMoved = false;
  }
  DepthRange(0, 1);
  // Clears and the window write every channel again.
  if (alphaKept) kvgl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  kvgl::glDisable(GL_SCISSOR_TEST);
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  // The texture was unbound by a direct GL call, so bindings remembered from the draws no longer
  // match.
  KvZrForgetBindings();
  // Runs after the viewport, colour mask and scissor are restored, because drawing the strings
  // starts flushes of its own.
  KvZrPrintStringsDraw();
  KvZrDiscard();
}
