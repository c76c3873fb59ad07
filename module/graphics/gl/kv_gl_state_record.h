// The GL state record: GL's whole fixed-function and programmable state as the
// engine last set it. One record is the shadow the layer's wrappers compare
// against (so redundant state calls never reach GL) and the state re-applied
// after a context rebuild. Values GL takes both in fixed point and as floats
// keep the form they were given in: the form decides which entry re-applies them.
#pragma once

#include "graphics/gl/kv_gl.h"

enum : u32 { KVGL_KIND_FIXED = 1, KVGL_KIND_FLOAT = 2 };

struct KvGLTyped1 {
  u32 kind;
  u32 value;  // 16.16 fixed (or an integer), or a float's bits
};
struct KvGLTyped3 {
  u32 kind;
  u32 value[3];
};
struct KvGLTyped4 {
  u32 kind;
  u32 value[4];
};

// A vertex array as last pointed at: type 0 means never set. The pointer keeps
// its full width (an offset into a buffer or a client address).
struct KvGLArrayRecord {
  u32 buffer;
  s32 size;
  u32 type;
  u8 normalized;
  s32 stride;
  const void* pointer;
};

struct KvGLTextureUnitRecord {
  u32 texture2D, textureCube;
  u8 texture2DEnabled, coordArrayEnabled;
  KvGLTyped4 coords;
  KvGLArrayRecord coordArray;
  u32 envMode;
  KvGLTyped4 envColour;
  u32 combineRgb, combineAlpha;
  KvGLTyped1 rgbScale, alphaScale;
  u32 operandRgb[3], operandAlpha[3];
  u32 sourceRgb[3], sourceAlpha[3];
  float matrix[16];
};

// Light scalars in GL's order from GL_SPOT_EXPONENT.
enum : s32 { KVGL_LIGHT_SCALARS = 5 };
struct KvGLLightRecord {
  KvGLTyped1 scalars[KVGL_LIGHT_SCALARS];  // spot exponent, spot cutoff, constant, linear, quadratic attenuation
  KvGLTyped4 ambient, diffuse, specular, position;
  KvGLTyped3 spotDirection;
};

// The enable bytes, in the record's order.
enum KvGLEnableIndex : s32 {
  KVGL_EN_ALPHA_TEST,
  KVGL_EN_BLEND,
  KVGL_EN_COLOR_LOGIC_OP,
  KVGL_EN_CLIP_PLANE0,
  KVGL_EN_COLOR_MATERIAL = KVGL_EN_CLIP_PLANE0 + 6,
  KVGL_EN_CULL_FACE,
  KVGL_EN_DEPTH_TEST,
  KVGL_EN_DITHER,
  KVGL_EN_FOG,
  KVGL_EN_LIGHT0,
  KVGL_EN_LIGHTING = KVGL_EN_LIGHT0 + 8,
  KVGL_EN_LINE_SMOOTH,
  KVGL_EN_MULTISAMPLE,
  KVGL_EN_NORMALIZE,
  KVGL_EN_POINT_SMOOTH,
  KVGL_EN_POINT_SPRITE,
  KVGL_EN_POLYGON_OFFSET_FILL,
  KVGL_EN_RESCALE_NORMAL,
  KVGL_EN_SAMPLE_ALPHA_TO_COVERAGE,
  KVGL_EN_SAMPLE_ALPHA_TO_ONE,
  KVGL_EN_SAMPLE_COVERAGE,
  KVGL_EN_SCISSOR_TEST,
  KVGL_EN_STENCIL_TEST,
  KVGL_EN_COLOR_ARRAY,
  KVGL_EN_NORMAL_ARRAY,
  KVGL_EN_POINT_SIZE_ARRAY,
  KVGL_EN_VERTEX_ARRAY,
  KVGL_EN_COUNT
};
static_assert(KVGL_EN_COUNT == 39);

constexpr s32 kKvGLMaxUnits = 32;
constexpr s32 kKvGLMaxLights = 8;
constexpr s32 kKvGLMaxClipPlanes = 6;
constexpr s32 kKvGLMaxAttributes = 32;

struct KvGLStateRecord {
  s32 unitCount;
  s32 clipPlaneCount;
  KvGLTextureUnitRecord units[kKvGLMaxUnits];
  KvGLLightRecord lights[kKvGLMaxLights];
  u32 alphaFunc;
  KvGLTyped1 alphaRef;
  KvGLTyped4 clearColour;
  KvGLTyped1 clearDepth;
  KvGLTyped4 colour;
  u8 depthRangeIsFloat;
  u32 depthNear, depthFar;
  u32 fogMode;
  KvGLTyped1 fogDensity, fogStart, fogEnd;
  KvGLTyped4 fogColour;
  u32 activeTexture, clientActiveTexture;
  u8 enabled[KVGL_EN_COUNT];
  KvGLTyped4 clipPlanes[kKvGLMaxClipPlanes];
  u8 colourMask[4];
  u32 cullFaceMode;
  u32 depthFunc;
  u8 depthMask;
  KvGLTyped1 lightModelTwoSide;
  KvGLTyped4 lightModelAmbient;
  KvGLTyped1 materialShininess;
  KvGLTyped4 materialAmbient, materialDiffuse, materialSpecular, materialEmission;
  KvGLTyped1 lineWidth;
  KvGLTyped3 normal;
  u32 arrayBuffer, elementArrayBuffer;
  u32 blendSrcRgb, blendSrcAlpha, blendDstRgb, blendDstAlpha;
  s32 scissor[4];
  u32 shadeModel;
  u32 stencilFunc[2];  // front, back
  s32 stencilRef[2];
  u32 stencilValueMask[2];
  u32 stencilWriteMask[2];
  u32 stencilFail[2], stencilDepthFail[2], stencilDepthPass[2];
  s32 clearStencil;
  u32 frontFace;
  u32 logicOp;
  s32 packAlignment, unpackAlignment;
  float modelview[16], projection[16];
  u32 matrixMode;
  u32 currentProgram;
  KvGLTyped1 polygonOffsetFactor, polygonOffsetUnits;
  u32 hintPerspective, hintPointSmooth, hintLineSmooth, hintFog, hintGenerateMipmap;
  KvGLTyped4 blendColour;
  u32 blendEquationRgb, blendEquationAlpha;
  u8 attributeEnabled[kKvGLMaxAttributes];
  u32 framebuffer, renderbuffer;
  KvGLArrayRecord vertexArray, normalArray, colourArray;
  KvGLArrayRecord attributes[kKvGLMaxAttributes];
};

// Zeroes the record and fills GL's defaults (the unit and clip-plane counts are asked of GL).
void KvGLStateRecordReset(KvGLStateRecord* record);
// Puts GL into the recorded state through the layer's own entries. The caller
// takes the shadow out of force around it, so that nothing is skipped.
void KvGLStateRecordApply(const KvGLStateRecord* record);

// The shadow: null when there is none (no CacheState, or the layer stopped).
KvGLStateRecord* KvGLShadow();
// The wrappers compare against the shadow only while it is in force.
bool KvGLShadowInForce();
void KvGLShadowSetInForce(bool inForce);
// The KvGLInit step: make, reset and apply the shadow; keep it only with CacheState.
void KvGLStateRecordSetUp();
void KvGLStateRecordRelease();

// Typed values as the wrappers store them.
KvGLTyped1 KvGLTypedFloat(GLfloat value);
KvGLTyped1 KvGLTypedFixed(GLfixed value);
