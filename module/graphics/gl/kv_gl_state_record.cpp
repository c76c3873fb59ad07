// The state record: GL's defaults, and the calls that put GL into a recorded
// state, in an order that respects what each call depends on (the texture
// matrix needs its unit active, light positions are taken under the matrix
// mode current when they are set).
#include "graphics/gl/kv_gl_state_record.h"

#include <bit>
#include <cstring>

#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// Owned here: KvGLStateRecordSetUp allocates it and KvGLStateRecordRelease frees it and puts it
// back to null.
constinit KvGLStateRecord* g_shadow = nullptr;
// Starts true, but that has no effect until a record exists, because KvGLShadowInForce also asks
// for a non-null g_shadow.
constinit bool g_inForce = true;

// Keeps the exact bit pattern rather than converting the number, so 1.0f is stored as 0x3F800000
// and AsFloat gives back the same float.
u32 F(GLfloat value) { return std::bit_cast<u32>(value); }
GLfloat AsFloat(u32 bits) { return std::bit_cast<GLfloat>(bits); }

KvGLTyped1 T1(GLfloat a) { return KvGLTyped1{KVGL_KIND_FLOAT, F(a)}; }
KvGLTyped3 T3(GLfloat a, GLfloat b, GLfloat c) { return KvGLTyped3{KVGL_KIND_FLOAT, {F(a), F(b), F(c)}}; }
KvGLTyped4 T4(GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  return KvGLTyped4{KVGL_KIND_FLOAT, {F(a), F(b), F(c), F(d)}};
}

void Identity(float* m) {
  // The diagonal of a 4x4 matrix in 16 consecutive floats sits at indices 0, 5, 10 and 15, which
  // are the multiples of 5.
  for (s32 i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

bool Programmable() { return KvGLState().programmable; }

// Asks GL itself, so a context must be current. The result always fits the record's units array: a
// report of 80 units becomes 32, and a query that leaves the variable untouched gives 0.
s32 UnitCountFromGL() {
  GLint units = 0;
  ::glGetIntegerv(Programmable() ? GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS : GL_MAX_TEXTURE_UNITS, &units);
  if (units > kKvGLMaxUnits) units = kKvGLMaxUnits;
  return units > 0 ? units : 0;
}

// Fixed words as GL's fixed type, float words as floats.
void Fixed(const u32* words, GLfixed* out, s32 count) {
  // The cast only reinterprets the word as signed and does no scaling: 0xFFFF0000 comes out as
  // -65536, which is -1.0 in 16.16.
  for (s32 i = 0; i < count; ++i) out[i] = GLfixed(words[i]);
}
void Floats(const u32* words, GLfloat* out, s32 count) {
  for (s32 i = 0; i < count; ++i) out[i] = AsFloat(words[i]);
}
// Any kind other than KVGL_KIND_FIXED takes the float path, including the 0 left by a zeroed
// record.
bool IsFixed(u32 kind) { return kind == KVGL_KIND_FIXED; }

void Enable(GLenum cap, u8 on) {
  if (on) kvgl::glEnable(cap);
  else kvgl::glDisable(cap);
}
// For GL_TEXTURE_COORD_ARRAY this acts on the unit last chosen with glClientActiveTexture, so that
// call has to come first.
void ClientState(GLenum array, u8 on) {
  if (on) kvgl::glEnableClientState(array);
  else kvgl::glDisableClientState(array);
}

void TexEnvScalar(GLenum pname, const KvGLTyped1& value) {
  if (IsFixed(value.kind)) kvgl::glTexEnvx(GL_TEXTURE_ENV, pname, GLfixed(value.value));
  else kvgl::glTexEnvf(GL_TEXTURE_ENV, pname, AsFloat(value.value));
}

// Restores one texture unit and leaves traces behind: the active unit, the client active unit, the
// array buffer binding and the matrix mode may all have changed on return. KvGLStateRecordApply
// and ApplyFixedFunction put the recorded values back afterwards, so this must run before those
// steps.
void ApplyUnit(const KvGLStateRecord& r, s32 i) {
  const KvGLTextureUnitRecord& u = r.units[i];
  // Everything below that names no unit, such as the bindings, the environment and the texture
  // matrix, goes to the active unit.
  kvgl::glActiveTexture(GL_TEXTURE0 + GLenum(i));
  kvgl::glBindTexture(GL_TEXTURE_2D, u.texture2D);
  if (Programmable()) {
    kvgl::glBindTexture(GL_TEXTURE_CUBE_MAP, u.textureCube);
    // Texture enables, coordinate arrays, texture environments and matrix stacks belong to the
    // fixed-function pipeline, so a programmable context is finished once both textures are bound.
    return;
  }
  Enable(GL_TEXTURE_2D, u.texture2DEnabled);
  // The client side has its own unit selector, separate from glActiveTexture. It governs both the
  // array enable and glTexCoordPointer below.
  kvgl::glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
  ClientState(GL_TEXTURE_COORD_ARRAY, u.coordArrayEnabled);
  if (IsFixed(u.coords.kind)) {
    GLfixed c[4];
    Fixed(u.coords.value, c, 4);
    kvgl::glMultiTexCoord4x(GL_TEXTURE0 + GLenum(i), c[0], c[1], c[2], c[3]);
  } else {
    GLfloat c[4];
    Floats(u.coords.value, c, 4);
    kvgl::glMultiTexCoord4f(GL_TEXTURE0 + GLenum(i), c[0], c[1], c[2], c[3]);
  }
  if (u.coordArray.type != 0) {
    // glTexCoordPointer takes its source buffer from the GL_ARRAY_BUFFER binding at the time of
    // the call, so the bind must come first. With buffer 0 the pointer is a client address,
    // otherwise an offset.
    kvgl::glBindBuffer(GL_ARRAY_BUFFER, u.coordArray.buffer);
    kvgl::glTexCoordPointer(u.coordArray.size, u.coordArray.type, u.coordArray.stride, u.coordArray.pointer);
  }
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(u.envMode));
  if (IsFixed(u.envColour.kind)) {
    GLfixed c[4];
    Fixed(u.envColour.value, c, 4);
    kvgl::glTexEnvxv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
  } else {
    GLfloat c[4];
    Floats(u.envColour.value, c, 4);
    kvgl::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
  }
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(u.combineRgb));
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(u.combineAlpha));
  TexEnvScalar(GL_RGB_SCALE, u.rgbScale);
  TexEnvScalar(GL_ALPHA_SCALE, u.alphaScale);
  // GL numbers the three operand names consecutively, and the three source names likewise, so k =
  // 2 turns GL_OPERAND0_RGB into GL_OPERAND2_RGB.
  for (s32 k = 0; k < 3; ++k) kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + GLenum(k), GLint(u.operandRgb[k]));
  for (s32 k = 0; k < 3; ++k) kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + GLenum(k), GLint(u.operandAlpha[k]));
  for (s32 k = 0; k < 3; ++k) kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + GLenum(k), GLint(u.sourceRgb[k]));
  for (s32 k = 0; k < 3; ++k) kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + GLenum(k), GLint(u.sourceAlpha[k]));
  // The texture matrix loaded here is the active unit's. The mode stays at GL_TEXTURE until
  // ApplyFixedFunction sets the recorded one.
  kvgl::glMatrixMode(GL_TEXTURE);
  kvgl::glLoadMatrixf(u.matrix);
}

// Works for the pointer calls that share the size, type, stride, pointer signature. A type of 0
// marks an array that was never pointed at, and GL is then left as it is.
void ApplyArray(const KvGLArrayRecord& a, void (*set)(GLint, GLenum, GLsizei, const void*)) {
  if (a.type == 0) return;
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
  set(a.size, a.type, a.stride, a.pointer);
}

// Restores the state that only exists with shaders, or that is kept separately per face or per
// colour and alpha there. It rebinds GL_ARRAY_BUFFER for the attributes, so the caller must set
// the recorded binding afterwards.
void ApplyProgrammable(const KvGLStateRecord& r) {
  kvgl::glUseProgram(r.currentProgram);
  GLfloat c[4];
  Floats(r.blendColour.value, c, 4);
  kvgl::glBlendColor(c[0], c[1], c[2], c[3]);
  kvgl::glBlendEquationSeparate(r.blendEquationRgb, r.blendEquationAlpha);
  kvgl::glBlendFuncSeparate(r.blendSrcRgb, r.blendDstRgb, r.blendSrcAlpha, r.blendDstAlpha);

  GLint attributes = 0;
  ::glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
  // The loop covers the smaller of GL's limit and the record's 32 slots: with a limit of 16, slots
  // 16 to 31 are not touched.
  if (attributes > kKvGLMaxAttributes) attributes = kKvGLMaxAttributes;
  for (GLint i = 0; i < attributes; ++i) {
    const KvGLArrayRecord& a = r.attributes[i];
    if (a.type != 0) {
      kvgl::glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
      kvgl::glEnableVertexAttribArray(GLuint(i));
      kvgl::glVertexAttribPointer(GLuint(i), a.size, a.type, a.normalized, a.stride, a.pointer);
    }
    // The recorded flag has the last word: an attribute that has a pointer but was disabled is
    // enabled above for the pointer call and turned off again here.
    if (r.attributeEnabled[i]) kvgl::glEnableVertexAttribArray(GLuint(i));
    else kvgl::glDisableVertexAttribArray(GLuint(i));
  }
  // The order matches the record's two-element stencil arrays, where index 0 is front and index 1
  // is back.
  const GLenum faces[2] = {GL_FRONT, GL_BACK};
  for (s32 f = 0; f < 2; ++f) {
    kvgl::glStencilFuncSeparate(faces[f], r.stencilFunc[f], r.stencilRef[f], r.stencilValueMask[f]);
    kvgl::glStencilMaskSeparate(faces[f], r.stencilWriteMask[f]);
    kvgl::glStencilOpSeparate(faces[f], r.stencilFail[f], r.stencilDepthFail[f], r.stencilDepthPass[f]);
  }
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
  kvgl::glBindRenderbuffer(GL_RENDERBUFFER, r.renderbuffer);
}

// Hands a four-component value to one of two callbacks, in the form it was recorded in. The array
// passed lives on this function's stack, so a callback must use it before returning and not keep
// the pointer.
template <typename FixedFn, typename FloatFn>
void Typed4(const KvGLTyped4& value, FixedFn fixed, FloatFn floats) {
  if (IsFixed(value.kind)) {
    GLfixed v[4];
    Fixed(value.value, v, 4);
    fixed(v);
  } else {
    GLfloat v[4];
    Floats(value.value, v, 4);
    floats(v);
  }
}

// Restores the state of the fixed-function pipeline. It also undoes two leftovers of ApplyUnit,
// the client active unit and the matrix mode, so it has to run after the unit loop.
void ApplyFixedFunction(const KvGLStateRecord& r) {
  for (s32 i = 0; i < kKvGLMaxLights; ++i) {
    const KvGLLightRecord& l = r.lights[i];
    const GLenum light = GL_LIGHT0 + GLenum(i);
    for (s32 k = 0; k < KVGL_LIGHT_SCALARS; ++k) {
      // The five scalar names are consecutive in GL: k = 0 is GL_SPOT_EXPONENT, k = 1 is
      // GL_SPOT_CUTOFF and k = 4 is GL_QUADRATIC_ATTENUATION. The record's scalars must keep that
      // order.
      const GLenum pname = GL_SPOT_EXPONENT + GLenum(k);
      if (IsFixed(l.scalars[k].kind)) kvgl::glLightx(light, pname, GLfixed(l.scalars[k].value));
      else kvgl::glLightf(light, pname, AsFloat(l.scalars[k].value));
    }
    // The two arrays run in parallel, so an entry added or moved in one needs the same change in
    // the other.
    const KvGLTyped4* vectors[4] = {&l.ambient, &l.diffuse, &l.specular, &l.position};
    const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION};
    for (s32 k = 0; k < 4; ++k)
      Typed4(*vectors[k], [&](const GLfixed* v) { kvgl::glLightxv(light, names[k], v); },
             [&](const GLfloat* v) { kvgl::glLightfv(light, names[k], v); });
    // The spot direction has three components, so it cannot go through Typed4, which reads four
    // words.
    if (IsFixed(l.spotDirection.kind)) {
      GLfixed v[3];
      Fixed(l.spotDirection.value, v, 3);
      kvgl::glLightxv(light, GL_SPOT_DIRECTION, v);
    } else {
      GLfloat v[3];
      Floats(l.spotDirection.value, v, 3);
      kvgl::glLightfv(light, GL_SPOT_DIRECTION, v);
    }
  }

  if (IsFixed(r.alphaRef.kind)) kvgl::glAlphaFuncx(r.alphaFunc, GLfixed(r.alphaRef.value));
  else kvgl::glAlphaFunc(r.alphaFunc, AsFloat(r.alphaRef.value));
  Typed4(r.colour, [](const GLfixed* v) { kvgl::glColor4x(v[0], v[1], v[2], v[3]); },
         [](const GLfloat* v) { kvgl::glColor4f(v[0], v[1], v[2], v[3]); });
  // The fog mode is an enum, which glFogx takes unscaled, so it needs no recorded kind.
  kvgl::glFogx(GL_FOG_MODE, GLfixed(r.fogMode));
  const KvGLTyped1* fog[3] = {&r.fogDensity, &r.fogStart, &r.fogEnd};
  const GLenum fogNames[3] = {GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END};
  for (s32 k = 0; k < 3; ++k) {
    if (IsFixed(fog[k]->kind)) kvgl::glFogx(fogNames[k], GLfixed(fog[k]->value));
    else kvgl::glFogf(fogNames[k], AsFloat(fog[k]->value));
  }
  Typed4(r.fogColour, [](const GLfixed* v) { kvgl::glFogxv(GL_FOG_COLOR, v); },
         [](const GLfloat* v) { kvgl::glFogfv(GL_FOG_COLOR, v); });
  // ApplyUnit left the client selector on the last unit it handled. This sits here rather than in
  // the shared part because only the fixed-function pipeline has the selector.
  kvgl::glClientActiveTexture(r.clientActiveTexture);

  Enable(GL_ALPHA_TEST, r.enabled[KVGL_EN_ALPHA_TEST]);
  Enable(GL_COLOR_LOGIC_OP, r.enabled[KVGL_EN_COLOR_LOGIC_OP]);
  // Each plane has its own enable byte: plane 5 uses index 3 + 5 = 8, the last one before
  // KVGL_EN_COLOR_MATERIAL at 9. The count is the one recorded at reset, at most 6.
  for (s32 k = 0; k < r.clipPlaneCount; ++k) Enable(GL_CLIP_PLANE0 + GLenum(k), r.enabled[KVGL_EN_CLIP_PLANE0 + k]);
  Enable(GL_COLOR_MATERIAL, r.enabled[KVGL_EN_COLOR_MATERIAL]);
  Enable(GL_FOG, r.enabled[KVGL_EN_FOG]);
  // The lights use enable bytes 14 to 21 in the same way, just below KVGL_EN_LIGHTING at 22.
  for (s32 k = 0; k < kKvGLMaxLights; ++k) Enable(GL_LIGHT0 + GLenum(k), r.enabled[KVGL_EN_LIGHT0 + k]);
  Enable(GL_LIGHTING, r.enabled[KVGL_EN_LIGHTING]);
  Enable(GL_LINE_SMOOTH, r.enabled[KVGL_EN_LINE_SMOOTH]);
  Enable(GL_MULTISAMPLE, r.enabled[KVGL_EN_MULTISAMPLE]);
  Enable(GL_NORMALIZE, r.enabled[KVGL_EN_NORMALIZE]);
  Enable(GL_POINT_SMOOTH, r.enabled[KVGL_EN_POINT_SMOOTH]);
  Enable(GL_POINT_SPRITE_OES, r.enabled[KVGL_EN_POINT_SPRITE]);
  Enable(GL_RESCALE_NORMAL, r.enabled[KVGL_EN_RESCALE_NORMAL]);
  Enable(GL_SAMPLE_ALPHA_TO_ONE, r.enabled[KVGL_EN_SAMPLE_ALPHA_TO_ONE]);
  ClientState(GL_COLOR_ARRAY, r.enabled[KVGL_EN_COLOR_ARRAY]);
  ClientState(GL_NORMAL_ARRAY, r.enabled[KVGL_EN_NORMAL_ARRAY]);
  ClientState(GL_VERTEX_ARRAY, r.enabled[KVGL_EN_VERTEX_ARRAY]);

  for (s32 k = 0; k < r.clipPlaneCount; ++k)
    Typed4(r.clipPlanes[k], [&](const GLfixed* v) { kvgl::glClipPlanex(GL_CLIP_PLANE0 + GLenum(k), v); },
           [&](const GLfloat* v) { kvgl::glClipPlanef(GL_CLIP_PLANE0 + GLenum(k), v); });
  if (IsFixed(r.lightModelTwoSide.kind)) kvgl::glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, GLfixed(r.lightModelTwoSide.value));
  else kvgl::glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, AsFloat(r.lightModelTwoSide.value));
  Typed4(r.lightModelAmbient, [](const GLfixed* v) { kvgl::glLightModelxv(GL_LIGHT_MODEL_AMBIENT, v); },
         [](const GLfloat* v) { kvgl::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v); });
  if (IsFixed(r.materialShininess.kind))
    kvgl::glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, GLfixed(r.materialShininess.value));
  else kvgl::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, AsFloat(r.materialShininess.value));
  // OpenGL ES 1.x sets materials for both faces together, so one set of values in the record is
  // enough.
  const KvGLTyped4* material[4] = {&r.materialAmbient, &r.materialDiffuse, &r.materialSpecular, &r.materialEmission};
  const GLenum materialNames[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
  for (s32 k = 0; k < 4; ++k)
    Typed4(*material[k], [&](const GLfixed* v) { kvgl::glMaterialxv(GL_FRONT_AND_BACK, materialNames[k], v); },
           [&](const GLfloat* v) { kvgl::glMaterialfv(GL_FRONT_AND_BACK, materialNames[k], v); });
  if (IsFixed(r.normal.kind)) {
    kvgl::glNormal3x(GLfixed(r.normal.value[0]), GLfixed(r.normal.value[1]), GLfixed(r.normal.value[2]));
  } else {
    kvgl::glNormal3f(AsFloat(r.normal.value[0]), AsFloat(r.normal.value[1]), AsFloat(r.normal.value[2]));
  }
  kvgl::glShadeModel(r.shadeModel);
  kvgl::glLogicOp(r.logicOp);

  // glLoadMatrixf writes to whichever stack the mode selects, so each load follows its own mode
  // change, and the recorded mode is set only after both loads.
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadMatrixf(r.projection);
  kvgl::glMatrixMode(GL_MODELVIEW);
  kvgl::glLoadMatrixf(r.modelview);
  kvgl::glMatrixMode(r.matrixMode);

  kvgl::glHint(GL_PERSPECTIVE_CORRECTION_HINT, r.hintPerspective);
  kvgl::glHint(GL_POINT_SMOOTH_HINT, r.hintPointSmooth);
  kvgl::glHint(GL_LINE_SMOOTH_HINT, r.hintLineSmooth);
  kvgl::glHint(GL_FOG_HINT, r.hintFog);

  // The emulator on Intel GM hardware mishandles the stencil operation sent again.
  if (KvGLState().gpuKind != 2) {
    // The fixed-function calls set both faces at once, so only the front entry, index 0, is used.
    kvgl::glStencilFunc(r.stencilFunc[0], r.stencilRef[0], r.stencilValueMask[0]);
    kvgl::glStencilMask(r.stencilWriteMask[0]);
    kvgl::glStencilOp(r.stencilFail[0], r.stencilDepthFail[0], r.stencilDepthPass[0]);
  }
  ApplyArray(r.vertexArray, &kvgl::glVertexPointer);
  // glNormalPointer takes no size, since normals always have three components, and so does not fit
  // ApplyArray.
  if (r.normalArray.type != 0) {
    kvgl::glBindBuffer(GL_ARRAY_BUFFER, r.normalArray.buffer);
    kvgl::glNormalPointer(r.normalArray.type, r.normalArray.stride, r.normalArray.pointer);
  }
  ApplyArray(r.colourArray, &kvgl::glColorPointer);
}

}  // namespace

// Needs a current context, because the limits are queried from GL. The memset does much of the
// work: whatever is not assigned below starts as 0, which means no texture, buffer or program
// bound, arrays never pointed at and capabilities off.
void KvGLStateRecordReset(KvGLStateRecord* record) {
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  KvGLStateRecord& r = *record;
  r.unitCount = UnitCountFromGL();
  r.clipPlaneCount = 0;
  if (!Programmable()) {
    GLint planes = 0;
    ::glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    // Clamps to 0 to 6: a report of 8 planes gives 6, and a negative one gives 0. A programmable
    // context is not asked and keeps 0.
    r.clipPlaneCount = planes > kKvGLMaxClipPlanes ? kKvGLMaxClipPlanes : planes > 0 ? planes : 0;
  }
  // All 32 slots get defaults, not just the first unitCount, so a slot is valid whatever count GL
  // reports later.
  for (KvGLTextureUnitRecord& u : r.units) {
    u.coords = T4(0, 0, 0, 1);
    u.envMode = GL_MODULATE;
    u.envColour = T4(0, 0, 0, 0);
    u.combineRgb = u.combineAlpha = GL_MODULATE;
    u.rgbScale = u.alphaScale = T1(1);
    u.operandRgb[0] = GL_SRC_COLOR;
    u.operandRgb[1] = GL_SRC_COLOR;
    u.operandRgb[2] = GL_SRC_ALPHA;
    for (u32& operand : u.operandAlpha) operand = GL_SRC_ALPHA;
    const u32 sources[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    // Colour and alpha get the same three sources: texture, previous stage, constant.
    for (s32 k = 0; k < 3; ++k) u.sourceRgb[k] = u.sourceAlpha[k] = sources[k];
    Identity(u.matrix);
  }
  for (s32 i = 0; i < kKvGLMaxLights; ++i) {
    KvGLLightRecord& l = r.lights[i];
    // A cutoff of 180 means no cone, so the light shines in all directions. Attenuation factors of
    // 1, 0 and 0 give 1 / (1 + 0 + 0) = 1, so brightness does not fall off with distance.
    l.scalars[0] = T1(0);
    l.scalars[1] = T1(180);
    l.scalars[2] = T1(1);
    l.scalars[3] = T1(0);
    l.scalars[4] = T1(0);
    l.ambient = T4(0, 0, 0, 1);
    // GL treats light 0 differently: its diffuse colour starts white, the others' black.
    l.diffuse = i == 0 ? T4(1, 1, 1, 1) : T4(0, 0, 0, 1);
    l.specular = i == 0 ? T4(1, 1, 1, 0) : T4(0, 0, 0, 0);
    // A w of 0 makes the light directional, shining from the positive z direction.
    l.position = T4(0, 0, 1, 0);
    l.spotDirection = T3(0, 0, -1);
  }
  r.alphaFunc = GL_ALWAYS;
  r.alphaRef = T1(0);
  r.clearColour = T4(0, 0, 0, 0);
  r.clearDepth = T1(1);
  r.colour = T4(1, 1, 1, 1);
  // One flag covers both depth words, so near and far must always be stored in the same form.
  r.depthRangeIsFloat = 1;
  r.depthNear = F(0);
  r.depthFar = F(1);
  r.fogMode = GL_EXP;
  r.fogDensity = T1(1);
  r.fogStart = T1(0);
  r.fogEnd = T1(1);
  r.fogColour = T4(0, 0, 0, 0);
  r.activeTexture = r.clientActiveTexture = GL_TEXTURE0;
  // Dithering and multisampling are the capabilities GL starts with switched on; the memset has
  // already turned the rest off.
  r.enabled[KVGL_EN_DITHER] = 1;
  r.enabled[KVGL_EN_MULTISAMPLE] = 1;
  for (KvGLTyped4& plane : r.clipPlanes) plane = T4(0, 0, 0, 0);
  for (u8& mask : r.colourMask) mask = 1;
  r.cullFaceMode = GL_BACK;
  r.depthFunc = GL_LESS;
  r.depthMask = 1;
  r.lightModelTwoSide = T1(0);
  r.lightModelAmbient = T4(0.2f, 0.2f, 0.2f, 1);
  r.materialShininess = T1(0);
  r.materialAmbient = T4(0.2f, 0.2f, 0.2f, 1);
  r.materialDiffuse = T4(0.8f, 0.8f, 0.8f, 1);
  r.materialSpecular = T4(0, 0, 0, 1);
  r.materialEmission = T4(0, 0, 0, 1);
  r.lineWidth = T1(1);
  r.normal = T3(0, 0, 1);
  r.blendSrcRgb = r.blendSrcAlpha = GL_ONE;
  r.blendDstRgb = r.blendDstAlpha = GL_ZERO;
  // Only the size needs filling in, as the memset left the origin at 0, 0.
  r.scissor[2] = KvGLGetInt(KVGL_WIDTH);
  r.scissor[3] = KvGLGetInt(KVGL_HEIGHT);
  r.shadeModel = GL_SMOOTH;
  for (s32 f = 0; f < 2; ++f) {
    r.stencilFunc[f] = GL_ALWAYS;
    r.stencilValueMask[f] = r.stencilWriteMask[f] = 0xFFFFFFFFu;
    r.stencilFail[f] = r.stencilDepthFail[f] = r.stencilDepthPass[f] = GL_KEEP;
  }
  r.frontFace = GL_CCW;
  r.logicOp = GL_COPY;
  // Rows of pixels start on 4-byte boundaries: three RGB pixels take 9 bytes and are padded to 12.
  r.packAlignment = r.unpackAlignment = 4;
  Identity(r.modelview);
  Identity(r.projection);
  r.matrixMode = GL_MODELVIEW;
  r.polygonOffsetFactor = r.polygonOffsetUnits = T1(0);
  r.hintPerspective = r.hintPointSmooth = r.hintLineSmooth = r.hintFog = r.hintGenerateMipmap = GL_DONT_CARE;
  r.blendColour = T4(0, 0, 0, 0);
  r.blendEquationRgb = r.blendEquationAlpha = GL_FUNC_ADD;
}

// Runs in three stages: the texture units, then the part specific to the pipeline, then the state
// both share. The earlier stages disturb selectors and bindings that the last one restores, so the
// order matters. The record is only read.
void KvGLStateRecordApply(const KvGLStateRecord* record) {
  const KvGLStateRecord& r = *record;
  // Asked of GL again instead of taken from r.unitCount, so the loop fits the context that is
  // current now.
  const s32 units = UnitCountFromGL();
  for (s32 i = 0; i < units; ++i) ApplyUnit(r, i);
  if (Programmable()) ApplyProgrammable(r);
  else ApplyFixedFunction(r);

  Typed4(r.clearColour, [](const GLfixed* v) { kvgl::glClearColorx(v[0], v[1], v[2], v[3]); },
         [](const GLfloat* v) { kvgl::glClearColor(v[0], v[1], v[2], v[3]); });
  if (IsFixed(r.clearDepth.kind)) kvgl::glClearDepthx(GLfixed(r.clearDepth.value));
  else kvgl::glClearDepthf(AsFloat(r.clearDepth.value));
  if (r.depthRangeIsFloat) kvgl::glDepthRangef(AsFloat(r.depthNear), AsFloat(r.depthFar));
  else kvgl::glDepthRangex(GLfixed(r.depthNear), GLfixed(r.depthFar));
  // The unit loop left its last unit active, so the recorded selection can only be restored after
  // it.
  kvgl::glActiveTexture(r.activeTexture);
  Enable(GL_BLEND, r.enabled[KVGL_EN_BLEND]);
  Enable(GL_CULL_FACE, r.enabled[KVGL_EN_CULL_FACE]);
  Enable(GL_DEPTH_TEST, r.enabled[KVGL_EN_DEPTH_TEST]);
  Enable(GL_DITHER, r.enabled[KVGL_EN_DITHER]);
  Enable(GL_POLYGON_OFFSET_FILL, r.enabled[KVGL_EN_POLYGON_OFFSET_FILL]);
  Enable(GL_SAMPLE_ALPHA_TO_COVERAGE, r.enabled[KVGL_EN_SAMPLE_ALPHA_TO_COVERAGE]);
  Enable(GL_SAMPLE_COVERAGE, r.enabled[KVGL_EN_SAMPLE_COVERAGE]);
  Enable(GL_SCISSOR_TEST, r.enabled[KVGL_EN_SCISSOR_TEST]);
  Enable(GL_STENCIL_TEST, r.enabled[KVGL_EN_STENCIL_TEST]);
  kvgl::glColorMask(r.colourMask[0], r.colourMask[1], r.colourMask[2], r.colourMask[3]);
  kvgl::glCullFace(r.cullFaceMode);
  kvgl::glDepthFunc(r.depthFunc);
  kvgl::glDepthMask(r.depthMask);
  if (IsFixed(r.lineWidth.kind)) kvgl::glLineWidthx(GLfixed(r.lineWidth.value));
  else kvgl::glLineWidth(AsFloat(r.lineWidth.value));
  // Restoring vertex arrays rebinds GL_ARRAY_BUFFER for each one, so the recorded binding must
  // follow all of them. The array pointers keep the buffers they captured.
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, r.arrayBuffer);
  kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.elementArrayBuffer);
  // glBlendFunc would give the alpha factors the colour ones: under 2.0 the
  // separate factors set above must survive.
  if (Programmable()) kvgl::glBlendFuncSeparate(r.blendSrcRgb, r.blendDstRgb, r.blendSrcAlpha, r.blendDstAlpha);
  else kvgl::glBlendFunc(r.blendSrcRgb, r.blendDstRgb);
  kvgl::glScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
  kvgl::glClearStencil(r.clearStencil);
  kvgl::glFrontFace(r.frontFace);
  kvgl::glPixelStorei(GL_PACK_ALIGNMENT, r.packAlignment);
  kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, r.unpackAlignment);
  // The factor's kind decides how both words are read, so the factor and units must be recorded in
  // the same form.
  if (IsFixed(r.polygonOffsetFactor.kind))
    kvgl::glPolygonOffsetx(GLfixed(r.polygonOffsetFactor.value), GLfixed(r.polygonOffsetUnits.value));
  else kvgl::glPolygonOffset(AsFloat(r.polygonOffsetFactor.value), AsFloat(r.polygonOffsetUnits.value));
  // The comparison is strict: a glVersion of exactly 0x100 skips the hint.
  if (KvGLState().glVersion > 0x100) kvgl::glHint(GL_GENERATE_MIPMAP_HINT, r.hintGenerateMipmap);
}

// May return a record while the shadow is out of force, so a non-null result alone does not mean
// that wrappers compare against it.
KvGLStateRecord* KvGLShadow() { return g_shadow; }
bool KvGLShadowInForce() { return g_inForce && g_shadow != nullptr; }
// Changes only the flag; the record stays allocated with its contents intact, so the shadow can be
// put back in force later.
void KvGLShadowSetInForce(bool inForce) { g_inForce = inForce; }

// Brings GL to the recorded defaults whether or not the shadow is kept afterwards. If the
// allocation fails it returns early, with no shadow and GL's state unchanged. It overwrites
// g_shadow, so an earlier record should be released first.
void KvGLStateRecordSetUp() {
  KvGLStateRecord* record;
  {
    // The scope covers the allocation alone and ends before any GL call; KvGLStateRecordRelease
    // opens one around the matching free.
    KvGLHeapScope heap;
    record = static_cast<KvGLStateRecord*>(kvcrt::malloc(sizeof(KvGLStateRecord)));
  }
  if (record == nullptr) return;
  KvGLStateRecordReset(record);
  g_shadow = record;
  // The record already holds the defaults, so comparing against it now would make each call look
  // redundant and GL would never receive them.
  g_inForce = false;
  KvGLStateRecordApply(record);
  g_inForce = KvGLGetInt(KVGL_CACHE_STATE) != 0;
  // Without caching the record has served its purpose once it is applied, and KvGLShadow returns
  // null from here on.
  if (!g_inForce) KvGLStateRecordRelease();
}

// Does nothing when there is no shadow, so it can be called repeatedly. It leaves g_inForce alone,
// since the null pointer already makes KvGLShadowInForce false.
void KvGLStateRecordRelease() {
  if (g_shadow == nullptr) return;
  {
    KvGLHeapScope heap;
    kvcrt::free(g_shadow);
  }
  g_shadow = nullptr;
}
