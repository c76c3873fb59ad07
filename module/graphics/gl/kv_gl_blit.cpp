// The blit program and the quad it draws; the fixed-function pipeline does
// the same job under 1.x.
#include "graphics/gl/kv_gl_blit.h"

#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;

namespace {

// Query numbers for vktSurfaceGetInt. The context restore code has its own copy of the pair, so
// the two must stay equal.
constexpr s32 kSurfaceWidth = 4, kSurfaceHeight = 5;

// inVert is a vec4 fed with two floats; GL fills in z = 0 and w = 1, which the matrix product
// needs. The input names are looked up as strings elsewhere here, so rename them together.
constexpr const char kVertexSource[] =
    "uniform highp mat4      inPMVMat;attribute highp vec4    inVert;attribute mediump vec2  inUV0;varying mediump "
    "vec2    outUV;void main(void){    gl_Position = inPMVMat * inVert;    outUV = inUV0;}";
// The tint multiplies the texel: all 255 returns the texture's own pixels, as the read-back needs,
// and all 0 gives black with zero alpha, as the blanking needs.
constexpr const char kFragmentSource[] =
    "uniform sampler2D       inSampler0;uniform lowp vec4       inColour;varying mediump vec2    outUV;void "
    "main(void){    gl_FragColor = texture2D(inSampler0, outUV) * inColour;}";

// A handle from the layer's wrappers, so it goes back through them, not to GL directly. 0 means no
// program and lets KvGLBlitInit make one.
constinit GLuint g_program = 0;
// Remembers the setting at creation, since it may differ by the time KvGLBlitTerminate deletes the
// program.
constinit bool g_madeWithCacheShaders = false;

}  // namespace

GLuint KvGLBlitProgram() { return g_program; }

GLuint KvGLCompileShaderSource(GLenum type, const char* source) {
  const GLuint shader = kvgl::glCreateShader(type);
  if (shader == 0) return 0;
  // The null length array makes GL read the source up to its terminating zero.
  kvgl::glShaderSource(shader, 1, &source, nullptr);
  kvgl::glCompileShader(shader);
  GLint compiled = 0;
  kvgl::glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  // The log is read so that drivers which keep it until asked let it go.
  GLint length = 0;
  kvgl::glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  if (length > 0) {
    KvGLHeapScope heap;
    if (auto* log = static_cast<GLchar*>(kvcrt::malloc(size_t(length)))) {
      kvgl::glGetShaderInfoLog(shader, length, nullptr, log);
      kvcrt::free(log);
    }
  }
  return 0;
}

// No precompiled program is carried: every platform this host reports
// compiles the two sources.
void KvGLBlitInit() {
  if (!KvGLState().programmable || g_program != 0) return;
  const GLuint vertex = KvGLCompileShaderSource(GL_VERTEX_SHADER, kVertexSource);
  const GLuint fragment = KvGLCompileShaderSource(GL_FRAGMENT_SHADER, kFragmentSource);
  g_program = kvgl::glCreateProgram();
  if (vertex != 0) kvgl::glAttachShader(g_program, vertex);
  if (fragment != 0) kvgl::glAttachShader(g_program, fragment);
  kvgl::glLinkProgram(g_program);
  // A location binding takes effect at the next link, hence the link after these two calls.
  // KvGLBlitQuad enables arrays 0 and 1 by number and relies on them.
  kvgl::glBindAttribLocation(g_program, 0, "inVert");
  kvgl::glBindAttribLocation(g_program, 1, "inUV0");
  kvgl::glLinkProgram(g_program);
  // Attached shaders live on in the layer until the program goes.
  if (vertex != 0) kvgl::glDeleteShader(vertex);
  if (fragment != 0) kvgl::glDeleteShader(fragment);
  g_madeWithCacheShaders = KvGLGetInt(KVGL_CACHE_SHADERS) != 0;
}

// Returns 0 both for no program and for a recorded one, so KvGLBlitRelease leaves a recorded
// handle in place and KvGLBlitRestore then makes no second program.
u32 KvGLBlitProgramUnrecorded() {
  if (!KvGLState().programmable || g_program == 0) return 0;
  return KvGLProgramRecordOf(g_program, false) == nullptr ? g_program : 0;
}

void KvGLBlitRelease() {
  if (KvGLBlitProgramUnrecorded() == 0) return;
  kvgl::glDeleteProgram(g_program);
  g_program = 0;
}

void KvGLBlitRestore() {
  if (KvGLState().programmable && g_program == 0) KvGLBlitInit();
}

void KvGLBlitTerminate() {
  if (!KvGLState().programmable || g_program == 0) return;
  // Both settings are switched back on before the delete so that the wrapper resolves the handle
  // as it did at creation.
  if (g_madeWithCacheShaders) {
    KvGLSetInt(KVGL_CACHE_SHADERS, 1);
    KvGLSetInt(KVGL_CONSISTENT_HANDLES, 1);
  }
  kvgl::glDeleteProgram(g_program);
  g_program = 0;
}

void KvGLBlitQuad(s32 x, s32 y, s32 width, s32 height, float s, float t, float sSize, float tSize, u8 red, u8 green,
                  u8 blue, u8 alpha) {
  const float w = float(vktSurfaceGetInt(kSurfaceWidth)), h = float(vktSurfaceGetInt(kSurfaceHeight));
  // Depth values left by earlier drawing could otherwise reject parts of the quad.
  kvgl::glDisable(GL_DEPTH_TEST);
  const float left = float(x), bottom = float(y), right = float(x + width), top = float(y + height);
  const float s1 = s + sSize, t1 = t + tSize;
  // The texture's first row (t) at the top edge: shown upright with y up.
  const GLfloat positions[8] = {left, bottom, right, bottom, right, top, left, top};
  const GLfloat coords[8] = {s, t1, s1, t1, s1, t, s, t};
  // Two triangles sharing the diagonal from bottom left to top right, both counter-clockwise.
  static constexpr GLushort kIndices[6] = {0, 1, 2, 0, 2, 3};
  // The arrays are client memory: no buffer may stand behind them.
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
  kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (KvGLState().programmable) {
    kvgl::glUseProgram(g_program);
    // Column by column: x is scaled by 2 / w, then moved by -1. With w = 800, x = 0 gives -1, 400
    // gives 0 and 800 gives 1.
    const GLfloat matrix[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    kvgl::glUniformMatrix4fv(kvgl::glGetUniformLocation(g_program, "inPMVMat"), 1, GL_FALSE, matrix);
    kvgl::glUniform4f(kvgl::glGetUniformLocation(g_program, "inColour"), red / 255.0f, green / 255.0f, blue / 255.0f,
                      alpha / 255.0f);
    kvgl::glUniform1i(kvgl::glGetUniformLocation(g_program, "inSampler0"), 0);
    const GLint vert = kvgl::glGetAttribLocation(g_program, "inVert");
    const GLint uv = kvgl::glGetAttribLocation(g_program, "inUV0");
    // GL keeps just the address of this local array, so the draw must come before the function
    // returns.
    if (vert >= 0) kvgl::glVertexAttribPointer(GLuint(vert), 2, GL_FLOAT, GL_FALSE, 0, positions);
    if (uv >= 0) kvgl::glVertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, 0, coords);
    kvgl::glEnableVertexAttribArray(0);
    kvgl::glEnableVertexAttribArray(1);
  } else {
    kvgl::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glOrthof(0, w, 0, h, -1, 1);
    kvgl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    kvgl::glEnableClientState(GL_VERTEX_ARRAY);
    kvgl::glMatrixMode(GL_MODELVIEW);
    kvgl::glLoadIdentity();
    // A texture matrix left by the engine would shift or scale the coordinates.
    kvgl::glMatrixMode(GL_TEXTURE);
    kvgl::glLoadIdentity();
    kvgl::glVertexPointer(2, GL_FLOAT, 0, positions);
    kvgl::glTexCoordPointer(2, GL_FLOAT, 0, coords);
    kvgl::glColor4f(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
  }
  kvgl::glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
}
