// The OpenGL ES and EGL numbers engine graphics uses. The module includes no
// system GL or EGL header (those declare the entry points as link-time
// imports); the functions come from the bound API table and the numbers from
// here, in namespace kvgl beside the layer's wrappers.
#pragma once

#include "vkt/vkt_gl_types.h"

namespace kvgl {

// ---- EGL ----
constexpr EGLint EGL_SUCCESS = 0x3000;
constexpr EGLint EGL_BUFFER_SIZE = 0x3020;
// Score adds 8 when the presence of alpha matches the request, so a config without alpha gains
// when none was asked for.
constexpr EGLint EGL_ALPHA_SIZE = 0x3021;
constexpr EGLint EGL_BLUE_SIZE = 0x3022;
constexpr EGLint EGL_GREEN_SIZE = 0x3023;
// Acceptable wants at least 5, 6 and 5 bits of red, green and blue. Score then looks at red alone
// to tell an 888 config from a 565 one.
constexpr EGLint EGL_RED_SIZE = 0x3024;
// Configs under 16 bits are refused, and so is one whose query fails, as that reads 0.
constexpr EGLint EGL_DEPTH_SIZE = 0x3025;
// Worth 16 in Score when requested, more than the 2, 4 and 8 of the other matches together.
constexpr EGLint EGL_STENCIL_SIZE = 0x3026;
constexpr EGLint EGL_CONFIG_CAVEAT = 0x3027;
// KvGLConfigFromId passes this with an id to get one particular config back.
constexpr EGLint EGL_CONFIG_ID = 0x3028;
constexpr EGLint EGL_MAX_PBUFFER_HEIGHT = 0x302A;
constexpr EGLint EGL_MAX_PBUFFER_WIDTH = 0x302C;
// Compared for exactly 2 or 4, so a config with 8 samples earns nothing for either request.
constexpr EGLint EGL_SAMPLES = 0x3031;
constexpr EGLint EGL_SAMPLE_BUFFERS = 0x3032;
constexpr EGLint EGL_SURFACE_TYPE = 0x3033;
// Ends an attribute list; without it EGL would read past the array.
constexpr EGLint EGL_NONE = 0x3038;
// A bit mask, tested with &. KvGLChooseConfig drops the test when no config has the wanted bit.
constexpr EGLint EGL_RENDERABLE_TYPE = 0x3040;
constexpr EGLint EGL_SLOW_CONFIG = 0x3050;
constexpr EGLint EGL_HEIGHT = 0x3056;
constexpr EGLint EGL_WIDTH = 0x3057;
constexpr EGLint EGL_DRAW = 0x3059;
constexpr EGLint EGL_READ = 0x305A;
constexpr EGLint EGL_CONTEXT_CLIENT_VERSION = 0x3098;
constexpr EGLenum EGL_OPENGL_ES_API = 0x30A0;

// These bits belong to two masks that reuse values: the window bit and the ES2 bit are both
// 0x0004. The compiler cannot catch one used for the other.
constexpr EGLint EGL_PBUFFER_BIT = 0x0001;
constexpr EGLint EGL_WINDOW_BIT = 0x0004;
constexpr EGLint EGL_OPENGL_ES_BIT = 0x0001;
constexpr EGLint EGL_OPENGL_ES2_BIT = 0x0004;

constexpr EGLNativeDisplayType EGL_DEFAULT_DISPLAY = nullptr;
constexpr EGLContext EGL_NO_CONTEXT = nullptr;
constexpr EGLSurface EGL_NO_SURFACE = nullptr;
constexpr EGLDisplay EGL_NO_DISPLAY = nullptr;

// ---- OpenGL ES ----
constexpr GLboolean GL_FALSE = 0;
constexpr GLboolean GL_TRUE = 1;

constexpr GLenum GL_NO_ERROR = 0;
constexpr GLenum GL_INVALID_ENUM = 0x0500;
constexpr GLenum GL_INVALID_VALUE = 0x0501;
constexpr GLenum GL_INVALID_OPERATION = 0x0502;
constexpr GLenum GL_OUT_OF_MEMORY = 0x0505;

// Clear bits are combined with |: colour and depth together make 0x4100.
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x0100;
constexpr GLbitfield GL_STENCIL_BUFFER_BIT = 0x0400;
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x4000;

constexpr GLenum GL_VENDOR = 0x1F00;
constexpr GLenum GL_RENDERER = 0x1F01;
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;

constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
// The index type of the blit quad; it must match the GLushort elements of its index array.
constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
constexpr GLenum GL_RGBA = 0x1908;

constexpr GLenum GL_FRAMEBUFFER_BINDING = 0x8CA6;
constexpr GLenum GL_TEXTURE_BINDING_2D = 0x8069;
constexpr GLenum GL_TEXTURE_BINDING_CUBE_MAP = 0x8514;
// The other five faces follow consecutively up to 0x851A, so a face can be reached by adding its
// index.
constexpr GLenum GL_TEXTURE_CUBE_MAP_POSITIVE_X = 0x8515;
constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
constexpr GLenum GL_GENERATE_MIPMAP = 0x8191;
constexpr GLenum GL_NEAREST_MIPMAP_LINEAR = 0x2702;
constexpr GLenum GL_REPEAT = 0x2901;
constexpr GLenum GL_ALPHA = 0x1906;
constexpr GLenum GL_RGB = 0x1907;
constexpr GLenum GL_LUMINANCE = 0x1909;
constexpr GLenum GL_LUMINANCE_ALPHA = 0x190A;
// Red takes the top four bits and alpha the lowest: StorePixel turns (255, 128, 0, 255) into
// 0xF80F.
constexpr GLenum GL_UNSIGNED_SHORT_4_4_4_4 = 0x8033;
constexpr GLenum GL_UNSIGNED_SHORT_5_5_5_1 = 0x8034;
// Green has six bits, red and blue five: StorePixel turns (255, 128, 0) into 0xFC00.
constexpr GLenum GL_UNSIGNED_SHORT_5_6_5 = 0x8363;

// Fixed-point one (16.16).
constexpr GLfixed KVGL_FIXED_ONE = 0x10000;

constexpr GLenum GL_ZERO = 0;
// Small values repeat across groups: this equals GL_TRUE, and GL_ZERO equals GL_FALSE and
// GL_NO_ERROR. A bare number does not tell which is meant.
constexpr GLenum GL_ONE = 1;
constexpr GLenum GL_SRC_COLOR = 0x0300;
constexpr GLenum GL_SRC_ALPHA = 0x0302;
constexpr GLenum GL_ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr GLenum GL_DST_ALPHA = 0x0304;

constexpr GLenum GL_NEVER = 0x0200;
constexpr GLenum GL_LESS = 0x0201;
constexpr GLenum GL_EQUAL = 0x0202;
constexpr GLenum GL_LEQUAL = 0x0203;
constexpr GLenum GL_GREATER = 0x0204;
// The comparisons declared here are not a full run: 0x0205 and 0x0206 are absent, so a loop over
// the range would meet undeclared values.
constexpr GLenum GL_ALWAYS = 0x0207;

constexpr GLenum GL_FRONT = 0x0404;
constexpr GLenum GL_BACK = 0x0405;
constexpr GLenum GL_FRONT_AND_BACK = 0x0408;
constexpr GLenum GL_EXP = 0x0800;
constexpr GLenum GL_EXP2 = 0x0801;
constexpr GLenum GL_NEAREST = 0x2600;
// Also a fog mode, beside GL_EXP and GL_EXP2.
constexpr GLenum GL_LINEAR = 0x2601;
constexpr GLenum GL_CW = 0x0900;
constexpr GLenum GL_CCW = 0x0901;
constexpr GLenum GL_DONT_CARE = 0x1100;
constexpr GLenum GL_NICEST = 0x1102;
constexpr GLenum GL_COPY = 0x1503;
constexpr GLenum GL_INVERT = 0x150A;
constexpr GLenum GL_FLAT = 0x1D00;
constexpr GLenum GL_SMOOTH = 0x1D01;
constexpr GLenum GL_KEEP = 0x1E00;
// Serves both as a stencil operation and as a texture environment mode.
constexpr GLenum GL_REPLACE = 0x1E01;
constexpr GLenum GL_INCR = 0x1E02;
constexpr GLenum GL_FUNC_ADD = 0x8006;
constexpr GLenum GL_FUNC_SUBTRACT = 0x800A;
constexpr GLenum GL_FUNC_REVERSE_SUBTRACT = 0x800B;

// Capabilities.
constexpr GLenum GL_POINT_SMOOTH = 0x0B10;
constexpr GLenum GL_LINE_SMOOTH = 0x0B20;
constexpr GLenum GL_CULL_FACE = 0x0B44;
constexpr GLenum GL_LIGHTING = 0x0B50;
constexpr GLenum GL_COLOR_MATERIAL = 0x0B57;
constexpr GLenum GL_FOG = 0x0B60;
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
constexpr GLenum GL_STENCIL_TEST = 0x0B90;
constexpr GLenum GL_NORMALIZE = 0x0BA1;
constexpr GLenum GL_ALPHA_TEST = 0x0BC0;
constexpr GLenum GL_DITHER = 0x0BD0;
constexpr GLenum GL_BLEND = 0x0BE2;
constexpr GLenum GL_COLOR_LOGIC_OP = 0x0BF2;
constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
// A bind target everywhere, but a capability under 1.x alone; that is why the suspend code checks
// programmable before enabling or disabling it.
constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
constexpr GLenum GL_CLIP_PLANE0 = 0x3000;
// Further lights count up from here, as clip planes do from GL_CLIP_PLANE0. The value equals
// GL_COLOR_BUFFER_BIT, which is harmless because they go to different calls.
constexpr GLenum GL_LIGHT0 = 0x4000;
constexpr GLenum GL_POLYGON_OFFSET_FILL = 0x8037;
constexpr GLenum GL_RESCALE_NORMAL = 0x803A;
constexpr GLenum GL_MULTISAMPLE = 0x809D;
constexpr GLenum GL_SAMPLE_ALPHA_TO_COVERAGE = 0x809E;
constexpr GLenum GL_SAMPLE_ALPHA_TO_ONE = 0x809F;
constexpr GLenum GL_SAMPLE_COVERAGE = 0x80A0;
constexpr GLenum GL_POINT_SPRITE_OES = 0x8861;

// Client arrays.
constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
constexpr GLenum GL_NORMAL_ARRAY = 0x8075;
constexpr GLenum GL_COLOR_ARRAY = 0x8076;
// Enabled per texture unit, for the unit that is client-active at the time.
constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;
constexpr GLenum GL_POINT_SIZE_ARRAY_OES = 0x8B9C;

// Lights, materials, fog.
constexpr GLenum GL_LIGHT_MODEL_TWO_SIDE = 0x0B52;
constexpr GLenum GL_LIGHT_MODEL_AMBIENT = 0x0B53;
constexpr GLenum GL_AMBIENT = 0x1200;
constexpr GLenum GL_DIFFUSE = 0x1201;
constexpr GLenum GL_SPECULAR = 0x1202;
constexpr GLenum GL_POSITION = 0x1203;
constexpr GLenum GL_SPOT_DIRECTION = 0x1204;
constexpr GLenum GL_SPOT_EXPONENT = 0x1205;
constexpr GLenum GL_SPOT_CUTOFF = 0x1206;
constexpr GLenum GL_CONSTANT_ATTENUATION = 0x1207;
constexpr GLenum GL_LINEAR_ATTENUATION = 0x1208;
constexpr GLenum GL_QUADRATIC_ATTENUATION = 0x1209;
constexpr GLenum GL_EMISSION = 0x1600;
constexpr GLenum GL_SHININESS = 0x1601;
constexpr GLenum GL_AMBIENT_AND_DIFFUSE = 0x1602;
constexpr GLenum GL_FOG_DENSITY = 0x0B62;
constexpr GLenum GL_FOG_START = 0x0B63;
constexpr GLenum GL_FOG_END = 0x0B64;
constexpr GLenum GL_FOG_MODE = 0x0B65;
constexpr GLenum GL_FOG_COLOR = 0x0B66;

// Hints and pixel storage.
constexpr GLenum GL_PERSPECTIVE_CORRECTION_HINT = 0x0C50;
constexpr GLenum GL_POINT_SMOOTH_HINT = 0x0C51;
constexpr GLenum GL_LINE_SMOOTH_HINT = 0x0C52;
constexpr GLenum GL_FOG_HINT = 0x0C54;
constexpr GLenum GL_GENERATE_MIPMAP_HINT = 0x8192;
// Sets where uploaded rows start. At GL's default of 4, three RGB byte pixels fill 9 bytes and the
// next row begins at 12.
constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
// The same for glReadPixels. RGBA bytes give rows that are multiples of 4, so the default adds no
// padding to the capture's scratch block.
constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;

// Texture units and environment.
constexpr GLenum GL_TEXTURE0 = 0x84C0;
// Units are selected as GL_TEXTURE0 + i, with i below the unit count.
constexpr GLenum GL_MAX_TEXTURE_UNITS = 0x84E2;
constexpr GLenum GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS = 0x8B4D;
constexpr GLenum GL_MAX_CLIP_PLANES = 0x0D32;
constexpr GLenum GL_MAX_VERTEX_ATTRIBS = 0x8869;
constexpr GLenum GL_TEXTURE_CUBE_MAP = 0x8513;
constexpr GLenum GL_TEXTURE_ENV = 0x2300;
constexpr GLenum GL_TEXTURE_ENV_MODE = 0x2200;
constexpr GLenum GL_TEXTURE_ENV_COLOR = 0x2201;
constexpr GLenum GL_MODULATE = 0x2100;
constexpr GLenum GL_DECAL = 0x2101;
constexpr GLenum GL_ADD = 0x0104;
constexpr GLenum GL_COMBINE = 0x8570;
constexpr GLenum GL_COMBINE_RGB = 0x8571;
constexpr GLenum GL_COMBINE_ALPHA = 0x8572;
constexpr GLenum GL_RGB_SCALE = 0x8573;
constexpr GLenum GL_CONSTANT = 0x8576;
constexpr GLenum GL_PRIMARY_COLOR = 0x8577;
constexpr GLenum GL_PREVIOUS = 0x8578;
constexpr GLenum GL_ALPHA_SCALE = 0x0D1C;
// Combiner arguments are numbered consecutively, so argument i is this plus i; the alpha sources
// and operands follow the same pattern.
constexpr GLenum GL_SRC0_RGB = 0x8580;
constexpr GLenum GL_SRC0_ALPHA = 0x8588;
constexpr GLenum GL_OPERAND0_RGB = 0x8590;
constexpr GLenum GL_OPERAND0_ALPHA = 0x8598;
// Selects the texture matrix in glMatrixMode; it also names a combiner source.
constexpr GLenum GL_TEXTURE = 0x1702;

// Matrices.
constexpr GLenum GL_MODELVIEW = 0x1700;
// Selects a matrix to change; reading it back takes the separate GL_PROJECTION_MATRIX.
constexpr GLenum GL_PROJECTION = 0x1701;
constexpr GLenum GL_MODELVIEW_MATRIX = 0x0BA6;
constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;
constexpr GLenum GL_MATRIX_MODE = 0x0BA0;
// Answers for the active unit, so ReadMatricesBack switches units before each query.
constexpr GLenum GL_TEXTURE_MATRIX = 0x0BA8;

// Buffers.
constexpr GLenum GL_ARRAY_BUFFER = 0x8892;
// BoundSlot tracks this target and GL_ARRAY_BUFFER separately; for other targets it returns null
// and nothing is remembered.
constexpr GLenum GL_ELEMENT_ARRAY_BUFFER = 0x8893;
constexpr GLenum GL_ARRAY_BUFFER_BINDING = 0x8894;
constexpr GLenum GL_ELEMENT_ARRAY_BUFFER_BINDING = 0x8895;
// The usage given to glBufferData is kept in the buffer's record and passed again when the buffer
// is rebuilt.
constexpr GLenum GL_STATIC_DRAW = 0x88E4;
constexpr GLenum GL_DYNAMIC_DRAW = 0x88E8;
// The framebuffer extension of 1.x uses the same numbers, so one set serves both API versions.
constexpr GLenum GL_FRAMEBUFFER = 0x8D40;
constexpr GLenum GL_RENDERBUFFER = 0x8D41;
constexpr GLenum GL_RENDERBUFFER_BINDING = 0x8CA7;
constexpr GLenum GL_COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum GL_DEPTH_ATTACHMENT = 0x8D00;
constexpr GLenum GL_STENCIL_ATTACHMENT = 0x8D20;

// State queries.
constexpr GLenum GL_CURRENT_COLOR = 0x0B00;
constexpr GLenum GL_DEPTH_RANGE = 0x0B70;
constexpr GLenum GL_DEPTH_FUNC = 0x0B74;
constexpr GLenum GL_CULL_FACE_MODE = 0x0B45;
constexpr GLenum GL_SHADE_MODEL = 0x0B54;
// Yields x, y, width and height, in the order KvGLResume passes them to glViewport.
constexpr GLenum GL_VIEWPORT = 0x0BA2;
constexpr GLenum GL_BLEND_DST = 0x0BE0;
constexpr GLenum GL_BLEND_SRC = 0x0BE1;
constexpr GLenum GL_SCISSOR_BOX = 0x0C10;
constexpr GLenum GL_COLOR_CLEAR_VALUE = 0x0C22;
constexpr GLenum GL_COLOR_WRITEMASK = 0x0C23;
constexpr GLenum GL_BLEND_EQUATION_RGB = 0x8009;
// 2.0 keeps separate colour and alpha factors, so a full read takes four queries where 1.x needs
// GL_BLEND_SRC and GL_BLEND_DST.
constexpr GLenum GL_BLEND_DST_RGB = 0x80C8;
constexpr GLenum GL_BLEND_SRC_RGB = 0x80C9;
constexpr GLenum GL_BLEND_DST_ALPHA = 0x80CA;
constexpr GLenum GL_BLEND_SRC_ALPHA = 0x80CB;
constexpr GLenum GL_BLEND_EQUATION_ALPHA = 0x883D;
constexpr GLenum GL_FLOAT = 0x1406;
// 16.16 numbers, where 1.5 is 0x18000; KVGL_FIXED_ONE is the unit.
constexpr GLenum GL_FIXED = 0x140C;
constexpr GLenum GL_TRIANGLES = 0x0004;
constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;

// ---- Shaders and programs ----
constexpr GLenum GL_FRAGMENT_SHADER = 0x8B30;
constexpr GLenum GL_VERTEX_SHADER = 0x8B31;
constexpr GLenum GL_SHADER_TYPE = 0x8B4F;
// KvGLCompileShaderSource takes a zero answer as failure and returns no handle.
constexpr GLenum GL_COMPILE_STATUS = 0x8B81;
// The length counts the terminating zero, so a block of exactly this size holds the whole log.
constexpr GLenum GL_INFO_LOG_LENGTH = 0x8B84;
// Asked of a program, whereas GL_COMPILE_STATUS is asked of a shader.
constexpr GLenum GL_LINK_STATUS = 0x8B82;
constexpr GLenum GL_ACTIVE_UNIFORMS = 0x8B86;
constexpr GLenum GL_CURRENT_PROGRAM = 0x8B8D;
constexpr GLenum GL_SHADER_COMPILER = 0x8DFA;

}  // namespace kvgl
