// The state-shadow wrappers: while the shadow is in force each one compares
// what it is asked for with the state record, writes what differs into it and
// calls GL only when something did differ. The renderer can so set its whole
// state for every draw and pay only for real changes.
#include <bit>
#include <cstring>

#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// The record to compare with, or null when the shadow is not in force.
KvGLStateRecord* Shadow() { return KvGLShadowInForce() ? KvGLShadow() : nullptr; }

// The record keeps floats as raw 32-bit words beside fixed values. Bits and Float convert between
// the two without changing a bit, so 1.0f is kept as 0x3F800000 and reads back as exactly 1.0f.
u32 Bits(GLfloat value) { return std::bit_cast<u32>(value); }
GLfloat Float(u32 bits) { return std::bit_cast<GLfloat>(bits); }

// The two modes part ways at signed zero and NaN. Numbers takes -0.0f and 0.0f as equal and a NaN
// as different from itself, so a repeated NaN goes to GL each time. Bits compares the words, so
// -0.0f after 0.0f is a change, while the same NaN pattern twice is not.
enum class Compare { Numbers, Bits };

// Stores kind and words; true when they differed from what was kept.
bool Update(u32& kind, u32* words, u32 newKind, const u32* newWords, s32 count, Compare compare) {
  // A different kind settles the matter before any word is compared. Fixed 1.0 (0x10000) after
  // float 1.0 (0x3F800000) therefore counts as a change, and mixing the two forms of one call
  // costs a GL call at each switch.
  bool same = kind == newKind;
  for (s32 i = 0; same && i < count; ++i) {
    // Fixed words are plain integers, so they are compared as words in either mode; the numeric
    // comparison is for float kinds alone.
    if (compare == Compare::Bits || newKind != KVGL_KIND_FLOAT) same = words[i] == newWords[i];
    else same = Float(words[i]) == Float(newWords[i]);
  }
  // On a match the kept words stay as they are, even where they differ in bits: with Numbers, a
  // kept 0.0f survives a request for -0.0f.
  if (same) return false;
  kind = newKind;
  // Just `count` words are replaced. A three-component vector leaves any fourth word of its record
  // alone, and the comparison above does not read that word either.
  std::memcpy(words, newWords, sizeof(u32) * size_t(count));
  return true;
}

// The scalar form compares by number, so float scalars such as line width or fog density treat
// -0.0f and 0.0f as the same value.
bool Update(KvGLTyped1& kept, KvGLTyped1 value) {
  return Update(kept.kind, &kept.value, value.kind, &value.value, 1, Compare::Numbers);
}

// Shared by the vector records of three and four components. The kind is set to float along with
// the words, so a later fixed request for the same field is seen as different.
template <typename Typed>
bool UpdateFloats(Typed& kept, const GLfloat* values, s32 count, Compare compare) {
  // Room for four words, so `count` must not exceed 4. With a count of 3 the last word stays
  // unset, and Update does not look at it.
  u32 words[4];
  for (s32 i = 0; i < count; ++i) words[i] = Bits(values[i]);
  return Update(kept.kind, kept.value, KVGL_KIND_FLOAT, words, count, compare);
}

// The fixed counterpart takes no comparison mode because integers have a single notion of
// equality. The cast to u32 keeps the bit pattern of negative values: -0x10000 (-1.0) is kept as
// 0xFFFF0000.
template <typename Typed>
bool UpdateFixed(Typed& kept, const GLfixed* values, s32 count) {
  u32 words[4];
  for (s32 i = 0; i < count; ++i) words[i] = u32(values[i]);
  return Update(kept.kind, kept.value, KVGL_KIND_FIXED, words, count, Compare::Bits);
}

// For state with one form: enums, masks, flags and integers. The request is converted to the
// field's own type before it is compared and stored, so a difference in width or sign between
// argument and field does not count as a change.
template <typename T, typename V>
bool UpdatePlain(T& kept, V value) {
  if (kept == T(value)) return false;
  kept = T(value);
  return true;
}

// The unit a per-unit call addresses; null past the 32 units the record keeps.
KvGLTextureUnitRecord* Unit(KvGLStateRecord* record, u32 unitEnum) {
  // The subtraction is unsigned, so an enum below GL_TEXTURE0 wraps to a huge number and fails the
  // same single test as one that is too high. GL_TEXTURE3 gives 3.
  const u32 unit = unitEnum - GL_TEXTURE0;
  return unit < u32(kKvGLMaxUnits) ? &record->units[unit] : nullptr;
}

// The enable byte of a capability; null for capabilities the record does not keep.
u8* EnableByte(KvGLStateRecord* record, GLenum cap) {
  // The returned pointer leads into the record itself, so callers compare and store through it. On
  // null they skip the comparison and pass the call on to GL.
  switch (cap) {
    case GL_ALPHA_TEST: return &record->enabled[KVGL_EN_ALPHA_TEST];
    case GL_BLEND: return &record->enabled[KVGL_EN_BLEND];
    case GL_COLOR_LOGIC_OP: return &record->enabled[KVGL_EN_COLOR_LOGIC_OP];
    case GL_COLOR_MATERIAL: return &record->enabled[KVGL_EN_COLOR_MATERIAL];
    case GL_CULL_FACE: return &record->enabled[KVGL_EN_CULL_FACE];
    case GL_DEPTH_TEST: return &record->enabled[KVGL_EN_DEPTH_TEST];
    case GL_DITHER: return &record->enabled[KVGL_EN_DITHER];
    case GL_FOG: return &record->enabled[KVGL_EN_FOG];
    case GL_LIGHTING: return &record->enabled[KVGL_EN_LIGHTING];
    case GL_LINE_SMOOTH: return &record->enabled[KVGL_EN_LINE_SMOOTH];
    case GL_MULTISAMPLE: return &record->enabled[KVGL_EN_MULTISAMPLE];
    case GL_NORMALIZE: return &record->enabled[KVGL_EN_NORMALIZE];
    case GL_POINT_SMOOTH: return &record->enabled[KVGL_EN_POINT_SMOOTH];
    case GL_POINT_SPRITE_OES: return &record->enabled[KVGL_EN_POINT_SPRITE];
    case GL_POLYGON_OFFSET_FILL: return &record->enabled[KVGL_EN_POLYGON_OFFSET_FILL];
    case GL_RESCALE_NORMAL: return &record->enabled[KVGL_EN_RESCALE_NORMAL];
    case GL_SAMPLE_ALPHA_TO_COVERAGE: return &record->enabled[KVGL_EN_SAMPLE_ALPHA_TO_COVERAGE];
    case GL_SAMPLE_ALPHA_TO_ONE: return &record->enabled[KVGL_EN_SAMPLE_ALPHA_TO_ONE];
    case GL_SAMPLE_COVERAGE: return &record->enabled[KVGL_EN_SAMPLE_COVERAGE];
    case GL_SCISSOR_TEST: return &record->enabled[KVGL_EN_SCISSOR_TEST];
    case GL_STENCIL_TEST: return &record->enabled[KVGL_EN_STENCIL_TEST];
    // Texturing is switched per unit in GL, so this byte lies in the record of the active unit. It
    // depends on glActiveTexture having stored the unit first.
    case GL_TEXTURE_2D: {
      KvGLTextureUnitRecord* unit = Unit(record, record->activeTexture);
      return unit ? &unit->texture2DEnabled : nullptr;
    }
    default:
      // Clip planes and lights have consecutive enums, and their enable bytes must lie in the same
      // order: GL_LIGHT2 lands on KVGL_EN_LIGHT0 + 2.
      if (cap >= GL_CLIP_PLANE0 && cap < GL_CLIP_PLANE0 + kKvGLMaxClipPlanes)
        return &record->enabled[KVGL_EN_CLIP_PLANE0 + s32(cap - GL_CLIP_PLANE0)];
      if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + kKvGLMaxLights)
        return &record->enabled[KVGL_EN_LIGHT0 + s32(cap - GL_LIGHT0)];
      return nullptr;
  }
}

// The counterpart of EnableByte for glEnableClientState and glDisableClientState, with the same
// meaning of null.
u8* ClientStateByte(KvGLStateRecord* record, GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY: return &record->enabled[KVGL_EN_VERTEX_ARRAY];
    case GL_NORMAL_ARRAY: return &record->enabled[KVGL_EN_NORMAL_ARRAY];
    case GL_COLOR_ARRAY: return &record->enabled[KVGL_EN_COLOR_ARRAY];
    case GL_POINT_SIZE_ARRAY_OES: return &record->enabled[KVGL_EN_POINT_SIZE_ARRAY];
    // Texture coordinate arrays follow the client active unit, which GL keeps apart from the one
    // glActiveTexture selects. Using activeTexture here would mark the wrong unit whenever the two
    // differ.
    case GL_TEXTURE_COORD_ARRAY: {
      KvGLTextureUnitRecord* unit = Unit(record, record->clientActiveTexture);
      return unit ? &unit->coordArrayEnabled : nullptr;
    }
    default: return nullptr;
  }
}

// Null for an enum outside the lights the record keeps; as in Unit, one below GL_LIGHT0 wraps and
// is rejected too.
KvGLLightRecord* Light(KvGLStateRecord* record, GLenum light) {
  const u32 index = light - GL_LIGHT0;
  return index < u32(kKvGLMaxLights) ? &record->lights[index] : nullptr;
}

// The index of a light scalar (GL_SPOT_EXPONENT … GL_QUADRATIC_ATTENUATION), or -1.
s32 LightScalar(GLenum pname) {
  // The five scalar enums are consecutive: GL_SPOT_EXPONENT gives 0 and GL_QUADRATIC_ATTENUATION
  // gives 4. GL_SPOT_DIRECTION lies just below them, so it wraps and yields -1, as do the colours
  // and the position.
  const u32 index = pname - GL_SPOT_EXPONENT;
  return index < u32(KVGL_LIGHT_SCALARS) ? s32(index) : -1;
}

// The buffer belongs to the comparison because GL latches the bound array buffer when the pointer
// is set. Offset 0 in buffer 5 and offset 0 in buffer 6 are different arrays although the other
// arguments match. The data behind the pointer is not compared: GL reads it at draw time, so new
// contents at the same address need no new call.
bool UpdateArray(KvGLArrayRecord& kept, u32 buffer, s32 size, u32 type, u8 normalized, s32 stride,
                 const void* pointer) {
  if (kept.buffer == buffer && kept.size == size && kept.type == type && kept.normalized == normalized &&
      kept.stride == stride && kept.pointer == pointer)
    return false;
  kept = KvGLArrayRecord{buffer, size, type, normalized, stride, pointer};
  return true;
}

// The fixed vector that no request can hold: the next call of its kind reaches GL.
KvGLTyped4 Unmatchable(u32 kind, u32 word) { return KvGLTyped4{kind, {word, word, word, word}}; }

// glTexEnv's integer parameters: where in the unit record a name is kept, or null.
u32* TexEnvInteger(KvGLTextureUnitRecord* unit, GLenum pname) {
  // The sources and operands are runs of three consecutive enums, so the distance from the first
  // one is the array index: GL_SRC0_RGB + 2 gives sourceRgb[2].
  switch (pname) {
    case GL_TEXTURE_ENV_MODE: return &unit->envMode;
    case GL_COMBINE_RGB: return &unit->combineRgb;
    case GL_COMBINE_ALPHA: return &unit->combineAlpha;
    default:
      if (pname >= GL_SRC0_RGB && pname < GL_SRC0_RGB + 3) return &unit->sourceRgb[pname - GL_SRC0_RGB];
      if (pname >= GL_SRC0_ALPHA && pname < GL_SRC0_ALPHA + 3) return &unit->sourceAlpha[pname - GL_SRC0_ALPHA];
      if (pname >= GL_OPERAND0_RGB && pname < GL_OPERAND0_RGB + 3) return &unit->operandRgb[pname - GL_OPERAND0_RGB];
      if (pname >= GL_OPERAND0_ALPHA && pname < GL_OPERAND0_ALPHA + 3)
        return &unit->operandAlpha[pname - GL_OPERAND0_ALPHA];
      return nullptr;
  }
}

// The two scales are numbers, not enums, so they are kept with their kind and compared as typed
// values, unlike the names found by TexEnvInteger.
KvGLTyped1* TexEnvScale(KvGLTextureUnitRecord* unit, GLenum pname) {
  if (pname == GL_RGB_SCALE) return &unit->rgbScale;
  if (pname == GL_ALPHA_SCALE) return &unit->alphaScale;
  return nullptr;
}

// The unit a glTexEnv call addresses (active unit, GL_TEXTURE_ENV only).
KvGLTextureUnitRecord* EnvUnit(KvGLStateRecord* record, GLenum target) {
  return record != nullptr && target == GL_TEXTURE_ENV ? Unit(record, record->activeTexture) : nullptr;
}

// A texture-environment scalar in one of its three forms: true when GL must hear it.
bool TexEnvScalar(KvGLTextureUnitRecord* unit, GLenum pname, KvGLTyped1 typed, s32 integer) {
  // Without a unit record there is nothing to compare with, so the answer is to call GL.
  if (unit == nullptr) return true;
  // Enum parameters are compared as integers whichever form they came in. GL_MODULATE (0x2100)
  // arrives from glTexEnvf as 8448.0f, converts exactly to 8448 and matches the same mode set
  // through glTexEnvx.
  if (u32* kept = TexEnvInteger(unit, pname)) return UpdatePlain(*kept, u32(integer));
  if (KvGLTyped1* kept = TexEnvScale(unit, pname)) return Update(*kept, typed);
  return true;
}

}  // namespace

// The kind travels with the word, so a float and a fixed value whose bits happen to agree are
// still told apart by Update.
KvGLTyped1 KvGLTypedFloat(GLfloat value) { return KvGLTyped1{KVGL_KIND_FLOAT, Bits(value)}; }
KvGLTyped1 KvGLTypedFixed(GLfixed value) { return KvGLTyped1{KVGL_KIND_FIXED, u32(value)}; }

namespace kvgl {

// ---- Plain pass-through ----

void glFrustumf(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) { ::glFrustumf(l, r, b, t, n, f); }
// The matrix calls have no comparison because each one multiplies into the current matrix:
// repeating a call with equal arguments still changes the result. The leading :: is needed here
// and in the other wrappers, since the bare name inside kvgl would find the wrapper itself and
// recurse without end.
void glMultMatrixf(const GLfloat* m) { ::glMultMatrixf(m); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { ::glRotatef(angle, x, y, z); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { ::glScalef(x, y, z); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { ::glTranslatef(x, y, z); }
void glMultMatrixx(const GLfixed* m) { ::glMultMatrixx(m); }
void glOrthox(GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f) { ::glOrthox(l, r, b, t, n, f); }
// Passed on each time: it writes the pixels of the moment into the caller's memory, so equal
// arguments do not mean an equal outcome.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
  ::glReadPixels(x, y, width, height, format, type, pixels);
}
void glRotatex(GLfixed angle, GLfixed x, GLfixed y, GLfixed z) { ::glRotatex(angle, x, y, z); }
void glScalex(GLfixed x, GLfixed y, GLfixed z) { ::glScalex(x, y, z); }
void glTranslatex(GLfixed x, GLfixed y, GLfixed z) { ::glTranslatex(x, y, z); }

// ---- Shadowed state ----

void glAlphaFunc(GLenum func, GLclampf ref) {
  // This is the shape most wrappers share. With no shadow in force the block is skipped, the
  // record is not touched and GL gets the call as given.
  if (KvGLStateRecord* r = Shadow()) {
    // The single | is deliberate: both updates must run. With || a changed function would end the
    // expression early and leave the old reference value in the record, and a later request for
    // that old value would then be dropped although GL holds another.
    const bool changed = UpdatePlain(r->alphaFunc, func) | Update(r->alphaRef, KvGLTypedFloat(ref));
    if (!changed) return;
  }
  ::glAlphaFunc(func, ref);
}

void glAlphaFuncx(GLenum func, GLclampx ref) {
  if (KvGLStateRecord* r = Shadow()) {
    const bool changed = UpdatePlain(r->alphaFunc, func) | Update(r->alphaRef, KvGLTypedFixed(ref));
    if (!changed) return;
  }
  ::glAlphaFuncx(func, ref);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  if (KvGLStateRecord* r = Shadow()) {
    // One pair of factors fills the RGB and alpha fields alike, so this call and
    // glBlendFuncSeparate share one record. After glBlendFunc(GL_ONE, GL_ZERO), the separate call
    // with GL_ONE, GL_ZERO, GL_ONE, GL_ZERO finds nothing to change.
    const bool changed = UpdatePlain(r->blendSrcRgb, sfactor) | UpdatePlain(r->blendSrcAlpha, sfactor) |
                         UpdatePlain(r->blendDstRgb, dfactor) | UpdatePlain(r->blendDstAlpha, dfactor);
    if (!changed) return;
  }
  ::glBlendFunc(sfactor, dfactor);
}

void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) {
  if (KvGLStateRecord* r = Shadow()) {
    const bool changed = UpdatePlain(r->blendSrcRgb, srcRGB) | UpdatePlain(r->blendDstRgb, dstRGB) |
                         UpdatePlain(r->blendSrcAlpha, srcAlpha) | UpdatePlain(r->blendDstAlpha, dstAlpha);
    if (!changed) return;
  }
  ::glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) {
  if (KvGLStateRecord* r = Shadow()) {
    // Both modes are stored before the result is negated, so the early return is taken when
    // neither of them differed.
    if (!(UpdatePlain(r->blendEquationRgb, modeRGB) | UpdatePlain(r->blendEquationAlpha, modeAlpha))) return;
  }
  ::glBlendEquationSeparate(modeRGB, modeAlpha);
}

void glBlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfloat v[4] = {red, green, blue, alpha};
    // Compared as given, before GL clamps: 1.5f after 1.0f is a change here even if GL clamps both
    // to the same colour.
    if (!UpdateFloats(r->blendColour, v, 4, Compare::Numbers)) return;
  }
  ::glBlendColor(red, green, blue, alpha);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfloat v[4] = {red, green, blue, alpha};
    // Shares its record with glClearColorx. The kind shows which form wrote last, so each switch
    // between the two forms reaches GL once.
    if (!UpdateFloats(r->clearColour, v, 4, Compare::Numbers)) return;
  }
  ::glClearColor(red, green, blue, alpha);
}

void glClearColorx(GLclampx red, GLclampx green, GLclampx blue, GLclampx alpha) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfixed v[4] = {red, green, blue, alpha};
    if (!UpdateFixed(r->clearColour, v, 4)) return;
  }
  ::glClearColorx(red, green, blue, alpha);
}

void glClearDepthf(GLclampf depth) {
  // The float and fixed forms share one typed value, so a depth set through the other form counts
  // as different and is sent again.
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->clearDepth, KvGLTypedFloat(depth))) return;
  ::glClearDepthf(depth);
}

void glClearDepthx(GLclampx depth) {
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->clearDepth, KvGLTypedFixed(depth))) return;
  ::glClearDepthx(depth);
}

void glClearStencil(GLint s) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->clearStencil, s)) return;
  ::glClearStencil(s);
}

void glActiveTexture(GLenum texture) {
  // The recorded unit also steers other wrappers: glEnable and glDisable of GL_TEXTURE_2D and the
  // glTexEnv family look up their unit record through it.
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->activeTexture, texture)) return;
  // Placed after the early return, so this call and GL are given the same unit together and
  // neither is told of a repeated request.
  KvGLTextureSetActiveUnit(texture);
  ::glActiveTexture(texture);
}

void glClientActiveTexture(GLenum texture) {
  // Selects the unit whose record glTexCoordPointer and the coordinate array's client state use;
  // activeTexture is left alone.
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->clientActiveTexture, texture)) return;
  ::glClientActiveTexture(texture);
}

void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  // Taken before alpha is altered below, so the view is handed the mask the caller asked for and
  // not the one GL receives.
  KvGLViewRememberColourMask(red, green, blue, alpha);
  // With an opaque frame buffer wanted, the frame's own alpha is never written.
  if ((KvGLState().flagWord & KVGL_FLAG_ALPHA_IN_FRAMEBUFFER) && !KvGLViewFramebufferBound()) alpha = GL_FALSE;
  if (KvGLStateRecord* r = Shadow()) {
    // The record holds the altered mask, the one GL has. Say the flag is set and the caller asks
    // for all four channels each time: on the frame 1,1,1,0 is stored, and once a framebuffer is
    // bound the same request becomes 1,1,1,1, differs in alpha and reaches GL.
    const bool changed = UpdatePlain(r->colourMask[0], red) | UpdatePlain(r->colourMask[1], green) |
                         UpdatePlain(r->colourMask[2], blue) | UpdatePlain(r->colourMask[3], alpha);
    if (!changed) return;
  }
  ::glColorMask(red, green, blue, alpha);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  // The kept colour can also be replaced by AfterDraw, so the same colour set again after a draw
  // may go to GL a second time.
  if (KvGLStateRecord* r = Shadow()) {
    const GLfloat v[4] = {red, green, blue, alpha};
    if (!UpdateFloats(r->colour, v, 4, Compare::Numbers)) return;
  }
  ::glColor4f(red, green, blue, alpha);
}

void glColor4x(GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfixed v[4] = {red, green, blue, alpha};
    if (!UpdateFixed(r->colour, v, 4)) return;
  }
  ::glColor4x(red, green, blue, alpha);
}

void glCullFace(GLenum mode) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->cullFaceMode, mode)) return;
  ::glCullFace(mode);
}

void glFrontFace(GLenum mode) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->frontFace, mode)) return;
  ::glFrontFace(mode);
}

void glDepthFunc(GLenum func) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->depthFunc, func)) return;
  ::glDepthFunc(func);
}

void glLogicOp(GLenum opcode) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->logicOp, opcode)) return;
  ::glLogicOp(opcode);
}

void glShadeModel(GLenum mode) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->shadeModel, mode)) return;
  ::glShadeModel(mode);
}

void glDepthMask(GLboolean flag) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdatePlain(r->depthMask, flag)) return;
  ::glDepthMask(flag);
}

void glDepthRangef(GLclampf zNear, GLclampf zFar) {
  if (KvGLStateRecord* r = Shadow()) {
    r->depthRangeIsFloat = 1;
    // Worked out before the two stores below, which would otherwise make the new range equal to
    // the kept one.
    const bool changed = Float(r->depthNear) != zNear || Float(r->depthFar) != zFar;
    r->depthNear = Bits(zNear);
    r->depthFar = Bits(zFar);
    if (!changed) return;
  }
  ::glDepthRangef(zNear, zFar);
}

void glDepthRangex(GLclampx zNear, GLclampx zFar) {
  if (KvGLStateRecord* r = Shadow()) {
    r->depthRangeIsFloat = 0;
    if (!(UpdatePlain(r->depthNear, u32(zNear)) | UpdatePlain(r->depthFar, u32(zFar)))) return;
  }
  ::glDepthRangex(zNear, zFar);
}

void glEnable(GLenum cap) {
  if (KvGLStateRecord* r = Shadow()) {
    // A capability without a byte in the record skips the comparison and is sent on each time.
    if (u8* kept = EnableByte(r, cap))
      if (!UpdatePlain(*kept, 1)) return;
    // Colour material overwrites the material: the next material call must reach GL.
    if (cap == GL_COLOR_MATERIAL) {
      // 0x20000 is 2.0 in 16.16 fixed point, beyond the 0 to 1 range of ordinary colours, and a
      // float request already differs by its kind. Specular and emission stay as they are, because
      // GL_COLOR_MATERIAL tracks ambient and diffuse alone.
      r->materialAmbient = Unmatchable(KVGL_KIND_FIXED, 0x20000);
      r->materialDiffuse = Unmatchable(KVGL_KIND_FIXED, 0x20000);
    }
  }
  ::glEnable(cap);
}

void glDisable(GLenum cap) {
  KvGLStateRecord* r = Shadow();
  // Stays true without a shadow and for capabilities the record does not keep, so those calls
  // reach GL. The result is held instead of returning at once because the scissor case below must
  // run even when nothing changed.
  bool changed = true;
  if (r != nullptr)
    if (u8* kept = EnableByte(r, cap)) changed = UpdatePlain(*kept, 0);
  // Under the virtual view, scissoring may have to stay on over the inside of the bars.
  if (cap == GL_SCISSOR_TEST && KvGLGetInt(KVGL_VIRTUAL_RESOLUTION) != 0) {
    // By now the record's scissor byte is already 0. That byte tells what the caller asked for,
    // while the view decides what GL itself is set to.
    KvGLViewScissorOff();
    return;
  }
  if (changed) ::glDisable(cap);
}

void glEnableClientState(GLenum array) {
  // Each array enable has its own byte, except the texture coordinate array, whose byte belongs to
  // the client active unit. An array the record does not know goes straight to GL.
  if (KvGLStateRecord* r = Shadow())
    if (u8* kept = ClientStateByte(r, array))
      if (!UpdatePlain(*kept, 1)) return;
  ::glEnableClientState(array);
}

void glDisableClientState(GLenum array) {
  if (KvGLStateRecord* r = Shadow())
    if (u8* kept = ClientStateByte(r, array))
      if (!UpdatePlain(*kept, 0)) return;
  ::glDisableClientState(array);
}

void glEnableVertexAttribArray(GLuint index) {
  // The range test comes first and guards the array access. An index past the kept attributes is
  // not recorded and is left for GL to judge.
  if (KvGLStateRecord* r = Shadow())
    if (index < u32(kKvGLMaxAttributes) && !UpdatePlain(r->attributeEnabled[index], 1)) return;
  ::glEnableVertexAttribArray(index);
}

void glDisableVertexAttribArray(GLuint index) {
  if (KvGLStateRecord* r = Shadow())
    if (index < u32(kKvGLMaxAttributes) && !UpdatePlain(r->attributeEnabled[index], 0)) return;
  ::glDisableVertexAttribArray(index);
}

namespace {
// Null for the mode, the colour and unknown names; FogValue and its callers deal with those on
// their own.
KvGLTyped1* FogScalar(KvGLStateRecord* r, GLenum pname) {
  switch (pname) {
    case GL_FOG_DENSITY: return &r->fogDensity;
    case GL_FOG_START: return &r->fogStart;
    case GL_FOG_END: return &r->fogEnd;
    default: return nullptr;
  }
}
// A fog scalar or the mode: true when GL must hear it.
bool FogValue(KvGLStateRecord* r, GLenum pname, KvGLTyped1 typed, u32 mode) {
  // The mode is an enum, so it is compared apart from its kind. GL_LINEAR is 0x2601: glFogf passes
  // 9729.0f, which converts to 9729, and a following glFogx with the raw enum is recognised as the
  // same mode.
  if (pname == GL_FOG_MODE) return UpdatePlain(r->fogMode, mode);
  if (KvGLTyped1* kept = FogScalar(r, pname)) return Update(*kept, typed);
  return true;
}
}  // namespace

void glFogf(GLenum pname, GLfloat param) {
  if (KvGLStateRecord* r = Shadow())
    if (!FogValue(r, pname, KvGLTypedFloat(param), u32(s32(param)))) return;
  ::glFogf(pname, param);
}

void glFogx(GLenum pname, GLfixed param) {
  if (KvGLStateRecord* r = Shadow())
    if (!FogValue(r, pname, KvGLTypedFixed(param), u32(param))) return;
  ::glFogx(pname, param);
}

void glFogfv(GLenum pname, const GLfloat* params) {
  if (KvGLStateRecord* r = Shadow()) {
    // Only the colour has four values. For other names just params[0] is read, so the caller's
    // array may be a single element long.
    const bool changed = pname == GL_FOG_COLOR ? UpdateFloats(r->fogColour, params, 4, Compare::Bits)
                                               : FogValue(r, pname, KvGLTypedFloat(params[0]), u32(s32(params[0])));
    if (!changed) return;
  }
  ::glFogfv(pname, params);
}

void glFogxv(GLenum pname, const GLfixed* params) {
  if (KvGLStateRecord* r = Shadow()) {
    const bool changed = pname == GL_FOG_COLOR ? UpdateFixed(r->fogColour, params, 4)
                                               : FogValue(r, pname, KvGLTypedFixed(params[0]), u32(params[0]));
    if (!changed) return;
  }
  ::glFogxv(pname, params);
}

void glHint(GLenum target, GLenum mode) {
  if (KvGLStateRecord* r = Shadow()) {
    // Stays null for a hint the record does not keep, and such a hint is passed on without a
    // comparison.
    u32* kept = nullptr;
    switch (target) {
      case GL_PERSPECTIVE_CORRECTION_HINT: kept = &r->hintPerspective; break;
      case GL_POINT_SMOOTH_HINT: kept = &r->hintPointSmooth; break;
      case GL_LINE_SMOOTH_HINT: kept = &r->hintLineSmooth; break;
      case GL_FOG_HINT: kept = &r->hintFog; break;
      case GL_GENERATE_MIPMAP_HINT: kept = &r->hintGenerateMipmap; break;
      default: break;
    }
    if (kept != nullptr && !UpdatePlain(*kept, mode)) return;
  }
  ::glHint(target, mode);
}

void glLightModelf(GLenum pname, GLfloat param) {
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->lightModelTwoSide, KvGLTypedFloat(param))) return;
  ::glLightModelf(pname, param);
}

void glLightModelx(GLenum pname, GLfixed param) {
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->lightModelTwoSide, KvGLTypedFixed(param))) return;
  ::glLightModelx(pname, param);
}

void glLightModelfv(GLenum pname, const GLfloat* params) {
  if (KvGLStateRecord* r = Shadow()) {
    // The two names are tested on their own, since two-side is one value and ambient is four.
    // Another name matches neither test and goes to GL.
    if (pname == GL_LIGHT_MODEL_TWO_SIDE && !Update(r->lightModelTwoSide, KvGLTypedFloat(params[0]))) return;
    if (pname == GL_LIGHT_MODEL_AMBIENT && !UpdateFloats(r->lightModelAmbient, params, 4, Compare::Bits)) return;
  }
  ::glLightModelfv(pname, params);
}

void glLightModelxv(GLenum pname, const GLfixed* params) {
  if (KvGLStateRecord* r = Shadow()) {
    if (pname == GL_LIGHT_MODEL_TWO_SIDE && !Update(r->lightModelTwoSide, KvGLTypedFixed(params[0]))) return;
    if (pname == GL_LIGHT_MODEL_AMBIENT && !UpdateFixed(r->lightModelAmbient, params, 4)) return;
  }
  ::glLightModelxv(pname, params);
}

void glLightf(GLenum light, GLenum pname, GLfloat param) {
  if (KvGLStateRecord* r = Shadow()) {
    KvGLLightRecord* l = Light(r, light);
    const s32 scalar = LightScalar(pname);
    // All three conditions must hold to drop the call: a kept light, a scalar name and an
    // unchanged value. The index test must come before the array access, because LightScalar
    // returns -1 for other names.
    if (l != nullptr && scalar >= 0 && !Update(l->scalars[scalar], KvGLTypedFloat(param))) return;
  }
  ::glLightf(light, pname, param);
}

void glLightx(GLenum light, GLenum pname, GLfixed param) {
  if (KvGLStateRecord* r = Shadow()) {
    KvGLLightRecord* l = Light(r, light);
    const s32 scalar = LightScalar(pname);
    if (l != nullptr && scalar >= 0 && !Update(l->scalars[scalar], KvGLTypedFixed(param))) return;
  }
  ::glLightx(light, pname, param);
}

namespace {
// The four-component parameters of a light. The spot direction is missing because it has three
// components, and the vector calls handle it separately.
KvGLTyped4* LightVector(KvGLLightRecord* l, GLenum pname) {
  switch (pname) {
    case GL_AMBIENT: return &l->ambient;
    case GL_DIFFUSE: return &l->diffuse;
    case GL_SPECULAR: return &l->specular;
    case GL_POSITION: return &l->position;
    default: return nullptr;
  }
}
}  // namespace

// The position is compared in the form it was given, before GL transforms it:
// the same position under another modelview counts as unchanged.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (KvGLStateRecord* r = Shadow()) {
    if (KvGLLightRecord* l = Light(r, light)) {
      // Starts as true so that a name none of the branches knows still reaches GL, which can then
      // report it.
      bool changed = true;
      if (KvGLTyped4* v = LightVector(l, pname)) changed = UpdateFloats(*v, params, 4, Compare::Bits);
      else if (pname == GL_SPOT_DIRECTION) changed = UpdateFloats(l->spotDirection, params, 3, Compare::Bits);
      else if (LightScalar(pname) >= 0) changed = Update(l->scalars[LightScalar(pname)], KvGLTypedFloat(params[0]));
      if (!changed) return;
    }
  }
  ::glLightfv(light, pname, params);
}

void glLightxv(GLenum light, GLenum pname, const GLfixed* params) {
  if (KvGLStateRecord* r = Shadow()) {
    if (KvGLLightRecord* l = Light(r, light)) {
      bool changed = true;
      if (KvGLTyped4* v = LightVector(l, pname)) changed = UpdateFixed(*v, params, 4);
      else if (pname == GL_SPOT_DIRECTION) changed = UpdateFixed(l->spotDirection, params, 3);
      else if (LightScalar(pname) >= 0) changed = Update(l->scalars[LightScalar(pname)], KvGLTypedFixed(params[0]));
      if (!changed) return;
    }
  }
  ::glLightxv(light, pname, params);
}

void glMaterialf(GLenum face, GLenum pname, GLfloat param) {
  // Shininess is the one scalar material parameter, so another name given here is not compared and
  // goes to GL.
  if (KvGLStateRecord* r = Shadow())
    if (pname == GL_SHININESS && !Update(r->materialShininess, KvGLTypedFloat(param))) return;
  ::glMaterialf(face, pname, param);
}

void glMaterialx(GLenum face, GLenum pname, GLfixed param) {
  if (KvGLStateRecord* r = Shadow())
    if (pname == GL_SHININESS && !Update(r->materialShininess, KvGLTypedFixed(param))) return;
  ::glMaterialx(face, pname, param);
}

namespace {
// A material vector in one of its two forms: true when GL must hear it.
template <typename Store>
bool MaterialVector(KvGLStateRecord* r, GLenum pname, Store store) {
  // `store` is the caller's float or fixed update, so this choice of field is written once for
  // both forms. An unknown name yields true, which sends the call on.
  switch (pname) {
    case GL_AMBIENT: return store(r->materialAmbient);
    case GL_DIFFUSE: return store(r->materialDiffuse);
    case GL_SPECULAR: return store(r->materialSpecular);
    case GL_EMISSION: return store(r->materialEmission);
    // Again | and not ||, so that both vectors are stored. If ambient and diffuse were each set to
    // the same red before, the combined call finds both equal and is dropped.
    case GL_AMBIENT_AND_DIFFUSE: return store(r->materialAmbient) | store(r->materialDiffuse);
    default: return true;
  }
}
}  // namespace

void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  if (KvGLStateRecord* r = Shadow()) {
    // Shininess is split off first because it reads one value, while the vectors handled by
    // MaterialVector read four.
    const bool changed =
        pname == GL_SHININESS
            ? Update(r->materialShininess, KvGLTypedFloat(params[0]))
            : MaterialVector(r, pname, [&](KvGLTyped4& v) { return UpdateFloats(v, params, 4, Compare::Bits); });
    if (!changed) return;
  }
  ::glMaterialfv(face, pname, params);
}

void glMaterialxv(GLenum face, GLenum pname, const GLfixed* params) {
  if (KvGLStateRecord* r = Shadow()) {
    const bool changed = pname == GL_SHININESS
                             ? Update(r->materialShininess, KvGLTypedFixed(params[0]))
                             : MaterialVector(r, pname, [&](KvGLTyped4& v) { return UpdateFixed(v, params, 4); });
    if (!changed) return;
  }
  ::glMaterialxv(face, pname, params);
}

void glMultiTexCoord4f(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q) {
  // The record has a longer name here because `r` is already a texture coordinate.
  if (KvGLStateRecord* record = Shadow()) {
    const GLfloat v[4] = {s, t, r, q};
    // The unit comes from the call's own target, not from the active unit, so glActiveTexture has
    // no bearing on it.
    if (KvGLTextureUnitRecord* unit = Unit(record, target))
      if (!UpdateFloats(unit->coords, v, 4, Compare::Bits)) return;
  }
  ::glMultiTexCoord4f(target, s, t, r, q);
}

void glMultiTexCoord4x(GLenum target, GLfixed s, GLfixed t, GLfixed r, GLfixed q) {
  if (KvGLStateRecord* record = Shadow()) {
    const GLfixed v[4] = {s, t, r, q};
    if (KvGLTextureUnitRecord* unit = Unit(record, target))
      if (!UpdateFixed(unit->coords, v, 4)) return;
  }
  ::glMultiTexCoord4x(target, s, t, r, q);
}

void glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfloat v[3] = {nx, ny, nz};
    // Compared by bits, so a component that goes from 0.0f to -0.0f is sent to GL, unlike in
    // glColor4f.
    if (!UpdateFloats(r->normal, v, 3, Compare::Bits)) return;
  }
  ::glNormal3f(nx, ny, nz);
}

void glNormal3x(GLfixed nx, GLfixed ny, GLfixed nz) {
  if (KvGLStateRecord* r = Shadow()) {
    const GLfixed v[3] = {nx, ny, nz};
    if (!UpdateFixed(r->normal, v, 3)) return;
  }
  ::glNormal3x(nx, ny, nz);
}

void glClipPlanef(GLenum plane, const GLfloat* equation) {
  if (KvGLStateRecord* r = Shadow()) {
    // Unsigned, so an enum below GL_CLIP_PLANE0 wraps and fails the range test below along with
    // one past the kept planes.
    const u32 index = plane - GL_CLIP_PLANE0;
    if (index < u32(kKvGLMaxClipPlanes) && !UpdateFloats(r->clipPlanes[index], equation, 4, Compare::Bits)) return;
  }
  ::glClipPlanef(plane, equation);
}

void glClipPlanex(GLenum plane, const GLfixed* equation) {
  if (KvGLStateRecord* r = Shadow()) {
    const u32 index = plane - GL_CLIP_PLANE0;
    if (index < u32(kKvGLMaxClipPlanes) && !UpdateFixed(r->clipPlanes[index], equation, 4)) return;
  }
  ::glClipPlanex(plane, equation);
}

void glLineWidth(GLfloat width) {
  // Line width has one record for both forms: width 2 is 0x40000000 from here and 0x20000 from
  // glLineWidthx, each marked with its kind.
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->lineWidth, KvGLTypedFloat(width))) return;
  ::glLineWidth(width);
}

void glLineWidthx(GLfixed width) {
  if (KvGLStateRecord* r = Shadow())
    if (!Update(r->lineWidth, KvGLTypedFixed(width))) return;
  ::glLineWidthx(width);
}

void glPolygonOffset(GLfloat factor, GLfloat units) {
  if (KvGLStateRecord* r = Shadow()) {
    // Factor and units are both stored before the decision, so a change in one alone still sends
    // the pair and leaves the record complete.
    const bool changed =
        Update(r->polygonOffsetFactor, KvGLTypedFloat(factor)) | Update(r->polygonOffsetUnits, KvGLTypedFloat(units));
    if (!changed) return;
  }
  ::glPolygonOffset(factor, units);
}

void glPolygonOffsetx(GLfixed factor, GLfixed units) {
  if (KvGLStateRecord* r = Shadow()) {
    const bool changed =
        Update(r->polygonOffsetFactor, KvGLTypedFixed(factor)) | Update(r->polygonOffsetUnits, KvGLTypedFixed(units));
    if (!changed) return;
  }
  ::glPolygonOffsetx(factor, units);
}

void glPixelStorei(GLenum pname, GLint param) {
  if (KvGLStateRecord* r = Shadow()) {
    // The pack and unpack alignments are kept apart; another parameter matches neither test and
    // goes to GL.
    if (pname == GL_PACK_ALIGNMENT && !UpdatePlain(r->packAlignment, param)) return;
    if (pname == GL_UNPACK_ALIGNMENT && !UpdatePlain(r->unpackAlignment, param)) return;
  }
  ::glPixelStorei(pname, param);
}

namespace {
// Faces a separate stencil call addresses: bit 0 front, bit 1 back.
u32 Faces(GLenum face) {
  // GL_FRONT gives 1, GL_BACK gives 2 and GL_FRONT_AND_BACK gives 3. The bit number is also the
  // index into the record's stencil arrays.
  return (face == GL_FRONT || face == GL_FRONT_AND_BACK ? 1u : 0u) |
         (face == GL_BACK || face == GL_FRONT_AND_BACK ? 2u : 0u);
}
// Stores the test for each addressed face and reports whether one of them differed. Say both faces
// hold GL_LESS and GL_ALWAYS is set for the back: only index 1 changes. A later glStencilFunc with
// GL_LESS then finds index 1 different and reaches GL.
bool StencilFunc(KvGLStateRecord* r, u32 faces, GLenum func, GLint ref, GLuint mask) {
  bool changed = false;
  for (s32 f = 0; f < 2; ++f)
    if (faces & (1u << f))
      changed |= UpdatePlain(r->stencilFunc[f], func) | UpdatePlain(r->stencilRef[f], ref) |
                 UpdatePlain(r->stencilValueMask[f], mask);
  return changed;
}
// The write mask, kept apart from the value mask that belongs to the stencil test in StencilFunc.
bool StencilMask(KvGLStateRecord* r, u32 faces, GLuint mask) {
  bool changed = false;
  for (s32 f = 0; f < 2; ++f)
    if (faces & (1u << f)) changed |= UpdatePlain(r->stencilWriteMask[f], mask);
  return changed;
}
// The |= evaluates its right side for each addressed face, even once `changed` is true, so the
// second face is stored as well.
bool StencilOp(KvGLStateRecord* r, u32 faces, GLenum fail, GLenum zfail, GLenum zpass) {
  bool changed = false;
  for (s32 f = 0; f < 2; ++f)
    if (faces & (1u << f))
      changed |= UpdatePlain(r->stencilFail[f], fail) | UpdatePlain(r->stencilDepthFail[f], zfail) |
                 UpdatePlain(r->stencilDepthPass[f], zpass);
  return changed;
}
}  // namespace

void glStencilFunc(GLenum func, GLint ref, GLuint mask) {
  // 3 addresses both faces, so the plain and the separate calls work on the same pair of records.
  if (KvGLStateRecord* r = Shadow())
    if (!StencilFunc(r, 3, func, ref, mask)) return;
  ::glStencilFunc(func, ref, mask);
}

void glStencilMask(GLuint mask) {
  if (KvGLStateRecord* r = Shadow())
    if (!StencilMask(r, 3, mask)) return;
  ::glStencilMask(mask);
}

void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  if (KvGLStateRecord* r = Shadow())
    if (!StencilOp(r, 3, fail, zfail, zpass)) return;
  ::glStencilOp(fail, zfail, zpass);
}

void glStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) {
  if (KvGLStateRecord* r = Shadow())
    if (!StencilFunc(r, Faces(face), func, ref, mask)) return;
  ::glStencilFuncSeparate(face, func, ref, mask);
}

void glStencilMaskSeparate(GLenum face, GLuint mask) {
  if (KvGLStateRecord* r = Shadow())
    if (!StencilMask(r, Faces(face), mask)) return;
  ::glStencilMaskSeparate(face, mask);
}

void glStencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) {
  if (KvGLStateRecord* r = Shadow())
    if (!StencilOp(r, Faces(face), fail, zfail, zpass)) return;
  ::glStencilOpSeparate(face, fail, zfail, zpass);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  // The unit is null without a shadow and for targets other than GL_TEXTURE_ENV, such as
  // GL_POINT_SPRITE_OES. Such calls go to GL without being recorded.
  if (KvGLTextureUnitRecord* unit = EnvUnit(Shadow(), target))
    if (!TexEnvScalar(unit, pname, KvGLTypedFloat(param), s32(param))) return;
  ::glTexEnvf(target, pname, param);
}

void glTexEnvi(GLenum target, GLenum pname, GLint param) {
  if (KvGLTextureUnitRecord* unit = EnvUnit(Shadow(), target))
    if (!TexEnvScalar(unit, pname, KvGLTypedFixed(param), param)) return;
  ::glTexEnvi(target, pname, param);
}

void glTexEnvx(GLenum target, GLenum pname, GLfixed param) {
  if (KvGLTextureUnitRecord* unit = EnvUnit(Shadow(), target))
    if (!TexEnvScalar(unit, pname, KvGLTypedFixed(param), param)) return;
  ::glTexEnvx(target, pname, param);
}

void glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
  if (KvGLTextureUnitRecord* unit = EnvUnit(Shadow(), target)) {
    // The environment colour is the one four-component name; for others just params[0] is read and
    // judged as in glTexEnvf.
    const bool changed = pname == GL_TEXTURE_ENV_COLOR
                             ? UpdateFloats(unit->envColour, params, 4, Compare::Bits)
                             : TexEnvScalar(unit, pname, KvGLTypedFloat(params[0]), s32(params[0]));
    if (!changed) return;
  }
  ::glTexEnvfv(target, pname, params);
}

void glTexEnvxv(GLenum target, GLenum pname, const GLfixed* params) {
  if (KvGLTextureUnitRecord* unit = EnvUnit(Shadow(), target)) {
    const bool changed = pname == GL_TEXTURE_ENV_COLOR ? UpdateFixed(unit->envColour, params, 4)
                                                       : TexEnvScalar(unit, pname, KvGLTypedFixed(params[0]), params[0]);
    if (!changed) return;
  }
  ::glTexEnvxv(target, pname, params);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  // The buffer comes from the record, not from an argument. With another buffer recorded as bound,
  // the same size, type, stride and pointer are a change and are sent again.
  if (KvGLStateRecord* r = Shadow())
    if (!UpdateArray(r->vertexArray, r->arrayBuffer, size, type, 0, stride, pointer)) return;
  ::glVertexPointer(size, type, stride, pointer);
}

void glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
  // A normal always has three components and the call has no size argument, so the constant 3
  // fills that field and has no effect on the comparison.
  if (KvGLStateRecord* r = Shadow())
    if (!UpdateArray(r->normalArray, r->arrayBuffer, 3, type, 0, stride, pointer)) return;
  ::glNormalPointer(type, stride, pointer);
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  if (KvGLStateRecord* r = Shadow())
    if (!UpdateArray(r->colourArray, r->arrayBuffer, size, type, 0, stride, pointer)) return;
  ::glColorPointer(size, type, stride, pointer);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  if (KvGLStateRecord* r = Shadow())
    if (KvGLTextureUnitRecord* unit = Unit(r, r->clientActiveTexture))
      if (!UpdateArray(unit->coordArray, r->arrayBuffer, size, type, 0, stride, pointer)) return;
  ::glTexCoordPointer(size, type, stride, pointer);
}

void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                           const void* pointer) {
  // The only array call with a normalized flag to compare; the fixed-function arrays store 0
  // there. An index past the kept attributes is sent to GL unrecorded.
  if (KvGLStateRecord* r = Shadow())
    if (index < u32(kKvGLMaxAttributes) &&
        !UpdateArray(r->attributes[index], r->arrayBuffer, size, type, normalized, stride, pointer))
      return;
  ::glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

namespace {
// A draw with the colour array on leaves GL's current colour undefined.
void AfterDraw() {
  // Float 2.0 lies outside the usual colour range, and a fixed request differs by kind, so the
  // next ordinary glColor4f or glColor4x reaches GL even if it repeats the colour set before the
  // draw. With the colour array off the kept colour remains valid and is not touched.
  if (KvGLStateRecord* r = Shadow())
    if (r->enabled[KVGL_EN_COLOR_ARRAY]) r->colour = Unmatchable(KVGL_KIND_FLOAT, Bits(2.0f));
}
}  // namespace

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  ::glDrawArrays(mode, first, count);
  // Must follow the draw, since it is the draw that leaves the current colour undefined.
  AfterDraw();
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ::glDrawElements(mode, count, type, indices);
  // Indexed draws read the colour array too, so the kept colour is given up under the same
  // condition as in glDrawArrays.
  AfterDraw();
}

}  // namespace kvgl
