// A game module for the engine graphics tests: [probe] action picks a
// scenario, which runs the GL layer in the real host and writes what it saw to
// ram://report.txt (one "key=value" a line). With [probe] shim = 1 the
// recording shim is installed first (probe_shim.h); [probe] watch names the
// graphics entries whose calls and last arguments close the report.
//
//   start     KvGLInit creates EGL itself: the display's configs, the chosen
//             one, version, GPU kind, flag word, properties, extension flags,
//             a magenta clear read back before and after KvGLSwapBuffers, then
//             a second start and both stops
//   attach    the probe makes its own context current first; the layer
//             attaches, and after the last stop the probe's context still draws
//   register  the layer's callback table
//   latch     a latched error comes back once from the layer's glGetError
//   heap      the bookkeeping heap inside and after a KvGLHeapScope
//   shadow    the state-shadow cases: calls that reach GL per step (needs the shim)
//   view      the virtual view: its numbers, a red clear read back across a row,
//             and a viewport and scissor through the layer (watch them)
//   handles   texture handles: generation, reuse, a bind of an unknown handle
//             and of one far past any issued
//   textures  texture records: level sizes, zero-filled and sub-image copies,
//             the unpack stride, levels and pairs not recorded, the binding query
//   record    a state record with changed values applied, then a reset one,
//             each read back through GL's own queries
//   shaders   a program made only through the layer draws a tinted triangle;
//             handle reuse, shared shaders, uniform recording, the suspend
//             and resume walks (2.0)
//   compiler  the GL_SHADER_COMPILER answer
//   teximageerrors  an invalid-enum error pending after each of a list of
//             texture uploads, as the layer reports it
//   blit, capture, cycle, fullscreen, pause, matrices: context save and
//             restore (probe_restore.h)
//   shaderfiles  shaders compiled with the binary-cache settings ([probe]
//             sources), and the renderer's binary files read ([probe] renderer)
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <utility>

#include "engine/util/kv_serialise.h"
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"
#include "probe_report.h"
#include "probe_restore.h"
#include "probe_shim.h"

using namespace kvgl;

namespace {

using probe::g_report;
using probe::Setting;
using probe::ReportWatched;
using probe::WriteReport;

s32 SettingInt(const char* key, s32 fallback) {
  s32 value = fallback;
  vktConfigGetInt("probe", key, &value);
  return value;
}

EGLint ConfigAttribute(EGLDisplay display, EGLConfig config, EGLint attribute) {
  EGLint value = 0;
  eglGetConfigAttrib(display, config, attribute, &value);
  return value;
}

// Every config of the display, in eglGetConfigs order, with what the choice reads.
void ReportConfigs(EGLDisplay display) {
  EGLint count = 0;
  eglGetConfigs(display, nullptr, 0, &count);
  static EGLConfig configs[512];
  if (count > 512) count = 512;
  eglGetConfigs(display, configs, count, &count);
  for (EGLint i = 0; i < count; ++i) {
    EGLConfig c = configs[i];
    g_report.Add("config=%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", ConfigAttribute(display, c, EGL_CONFIG_ID),
                 ConfigAttribute(display, c, EGL_RENDERABLE_TYPE), ConfigAttribute(display, c, EGL_RED_SIZE),
                 ConfigAttribute(display, c, EGL_GREEN_SIZE), ConfigAttribute(display, c, EGL_BLUE_SIZE),
                 ConfigAttribute(display, c, EGL_ALPHA_SIZE), ConfigAttribute(display, c, EGL_DEPTH_SIZE),
                 ConfigAttribute(display, c, EGL_STENCIL_SIZE), ConfigAttribute(display, c, EGL_CONFIG_CAVEAT),
                 ConfigAttribute(display, c, EGL_SURFACE_TYPE), ConfigAttribute(display, c, EGL_SAMPLES));
  }
}

void ReportPixel(const char* key, GLint x, GLint y) {
  GLubyte pixel[4] = {0, 0, 0, 0};
  ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  g_report.Add("%s=%d,%d,%d,%d\n", key, pixel[0], pixel[1], pixel[2], pixel[3]);
}

// What the layer found at its start.
void ReportLayer() {
  const KvGLLayer& layer = KvGLState();
  g_report.Add("made=%d\nconfigid=%d\nversion=%x\nprogrammable=%d\ngpu=%d\nangle=%d\nflagword=%u\n",
               layer.madeHere, layer.configId, layer.glVersion, layer.programmable, layer.gpuKind, layer.angle,
               layer.flagWord);
  g_report.Add("props=");
  for (s32 id = 0; id < KVGL_PROPERTY_COUNT; ++id) g_report.Add(id ? ",%d" : "%d", KvGLGetInt(id));
  g_report.Add("\next=");
  for (s32 i = 0; i < KVGL_EXT_COUNT; ++i) g_report.Add("%d", KvGLExtAvailable(i) ? 1 : 0);
  static const char* const kFramebufferEntries[] = {
      "glIsRenderbufferOES", "glBindRenderbufferOES", "glDeleteRenderbuffersOES", "glGenRenderbuffersOES",
      "glRenderbufferStorageOES", "glGetRenderbufferParameterivOES", "glIsFramebufferOES", "glBindFramebufferOES",
      "glDeleteFramebuffersOES", "glGenFramebuffersOES", "glCheckFramebufferStatusOES",
      "glFramebufferRenderbufferOES", "glFramebufferTexture2DOES", "glGetFramebufferAttachmentParameterivOES",
      "glGenerateMipmapOES"};
  g_report.Add("\nfboentries=");
  for (const char* name : kFramebufferEntries) g_report.Add("%d", KvGLExtensionEntry(name) != nullptr ? 1 : 0);
  g_report.Add("\ndefaultfb=%d\n", layer.extensions.defaultFramebuffer);
  EGLint maxPbufferWidth = 0;
  eglGetConfigAttrib(layer.display, layer.config, EGL_MAX_PBUFFER_WIDTH, &maxPbufferWidth);
  g_report.Add("maxpbufferwidth=%d\n", maxPbufferWidth);
}

void Start() {
  const bool started = KvGLInit();
  g_report.Add("init=%d\n", started);
  if (!started) return;
  ReportConfigs(KvGLGetEGLDisplay());
  ReportLayer();
  ::glClearColor(1, 0, 1, 1);
  ::glClear(GL_COLOR_BUFFER_BIT);
  ReportPixel("before", 0, 0);
  KvGLSwapBuffers();
  ReportPixel("after", 0, 0);
  EGLContext context = KvGLGetEGLContext();
  g_report.Add("init2=%d\n", KvGLInit());
  g_report.Add("samecontext=%d\n", KvGLGetEGLContext() == context);
  KvGLTerminate();
  g_report.Add("afterfirststop=%d,%d\n", KvGLIsInitialised(), eglGetCurrentContext() == context);
  KvGLTerminate();
  g_report.Add("afterlaststop=%d,%d\n", KvGLIsInitialised(), eglGetCurrentContext() != nullptr);
}

// The probe's own display, config, window surface and current context.
void Attach() {
  const s32 version = vktGLGetInt(0);
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  eglInitialize(display, &major, &minor);
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                           version >= 0x200 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  eglChooseConfig(display, wanted, &config, 1, &found);
  EGLSurface surface =
      eglCreateWindowSurface(display, config, reinterpret_cast<EGLNativeWindowType>(vktGLGetNativeWindow()), nullptr);
  if (version >= 0x200) eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, version >> 8, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  const EGLBoolean current = eglMakeCurrent(display, surface, surface, context);
  g_report.Add("own=%d,%d,%d,%u\n", found, surface != nullptr, context != nullptr, current);
  g_report.Add("ownconfigid=%d\n", ConfigAttribute(display, config, EGL_CONFIG_ID));

  g_report.Add("init=%d\n", KvGLInit());
  ReportLayer();
  g_report.Add("layercontext=%d\n", KvGLGetEGLContext() == context);
  g_report.Add("init2=%d\n", KvGLInit());
  KvGLTerminate();
  KvGLTerminate();
  g_report.Add("afterlaststop=%d,%d\n", KvGLIsInitialised(), eglGetCurrentContext() == context);
  ::glClearColor(0, 1, 0, 1);
  ::glClear(GL_COLOR_BUFFER_BIT);
  ReportPixel("owndraw", 0, 0);

  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  eglTerminate(display);
}

s32 CallbackA(s32, void*) { return 0; }
s32 CallbackB(s32, void*) { return 0; }

void Register() {
  g_report.Add("register=");
  for (s32 i = 0; i < 13; ++i) g_report.Add("%d", KvGLRegister(i % 2, i % 3 ? &CallbackA : &CallbackB, nullptr));
  const KvGLLayer& layer = KvGLState();
  g_report.Add("\ncount=%d\n", layer.callbackCount);
  // Every record with id 1 and CallbackA goes, the others move up in order.
  g_report.Add("unregister=%d", KvGLUnRegister(1, &CallbackA));
  g_report.Add(",%d\n", KvGLUnRegister(1, &CallbackA));
  g_report.Add("left=");
  for (s32 i = 0; i < layer.callbackCount; ++i)
    g_report.Add("%d%c", layer.callbacks[i].id, layer.callbacks[i].function == &CallbackA ? 'a' : 'b');
  g_report.Add("\nregisterafter=%d\n", KvGLRegister(0, &CallbackA, nullptr));
}

void Latch() {
  g_report.Add("init=%d\n", KvGLInit());
  KvGLErrorLatch(kKvGLOwnFailure);
  const GLenum first = kvgl::glGetError();
  const GLenum second = kvgl::glGetError();
  g_report.Add("errors=%u,%u\n", first, second);
  KvGLTerminate();
}

void Heap() {
  g_report.Add("init=%d\n", KvGLInit());
  const s32 before = vktMemoryGetInt(0);
  void* block = nullptr;
  s32 inside = -1, insideUsed = 0, afterUsed = 0;
  {
    KvGLHeapScope scope;
    inside = vktMemoryGetInt(0);
    const s32 used = vktMemoryGetInt(3);
    block = kvcrt::malloc(65536);
    insideUsed = vktMemoryGetInt(3) - used;
  }
  {
    KvGLHeapScope again;
    kvcrt::free(block);
  }
  afterUsed = vktMemoryGetInt(3);
  g_report.Add("heap=%d,%d,%d\ngrew=%d\n", before, inside, vktMemoryGetInt(0), insideUsed >= 65536);
  (void)afterUsed;
  KvGLTerminate();
}

// Calls that reached GL since the last step, as "step.<name>=<calls>".
void Step(const char* name, const char* entry) {
  g_report.Add("step.%s=%d\n", name, probeshim::Calls(entry));
  probeshim::Reset();
}

void Shadow() {
  g_report.Add("init=%d\n", KvGLInit());
  const bool fixedFunction = !KvGLState().programmable;

  kvgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  probeshim::Reset();
  kvgl::glBlendFunc(GL_ONE, GL_ZERO);
  kvgl::glBlendFunc(GL_ONE, GL_ZERO);
  Step("blendtwice", "glBlendFunc");
  kvgl::glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ZERO);
  kvgl::glBlendFunc(GL_ONE, GL_ZERO);
  Step("blendafterseparate", "glBlendFunc");

  if (fixedFunction) {
    kvgl::glColor4x(0x8000, 0x8000, 0x8000, 0x8000);
    probeshim::Reset();
    kvgl::glColor4f(1, 1, 1, 1);
    kvgl::glColor4x(KVGL_FIXED_ONE, KVGL_FIXED_ONE, KVGL_FIXED_ONE, KVGL_FIXED_ONE);
    g_report.Add("step.floatthenfixed=%d,%d\n", probeshim::Calls("glColor4f"), probeshim::Calls("glColor4x"));
    probeshim::Reset();

    static const GLfloat kTriangle[] = {0, 0, 1, 0, 0, 1};
    static const GLubyte kColours[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    kvgl::glColor4f(1, 1, 1, 1);
    kvgl::glEnableClientState(GL_VERTEX_ARRAY);
    kvgl::glEnableClientState(GL_COLOR_ARRAY);
    kvgl::glVertexPointer(2, GL_FLOAT, 0, kTriangle);
    kvgl::glColorPointer(4, GL_UNSIGNED_BYTE, 0, kColours);
    kvgl::glDrawArrays(GL_TRIANGLES, 0, 3);
    kvgl::glColor4f(1, 1, 1, 1);
    Step("colourafterdraw", "glColor4f");
    kvgl::glDisableClientState(GL_COLOR_ARRAY);
    kvgl::glDrawArrays(GL_TRIANGLES, 0, 3);
    kvgl::glColor4f(1, 1, 1, 1);
    Step("colourafterplaindraw", "glColor4f");

    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE0 + 1}) {
      kvgl::glActiveTexture(unit);
      kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(GL_REPLACE));
    }
    probeshim::Reset();
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE0 + 1}) {
      kvgl::glActiveTexture(unit);
      kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(GL_MODULATE));
    }
    Step("texenvperunit", "glTexEnvi");

    const GLfloat position[4] = {1, 2, 3, 1};
    kvgl::glMatrixMode(GL_MODELVIEW);
    kvgl::glLightfv(GL_LIGHT0, GL_POSITION, position);
    kvgl::glTranslatef(5, 0, 0);
    kvgl::glLightfv(GL_LIGHT0, GL_POSITION, position);
    Step("lightposition", "glLightfv");
  }

  kvgl::glColorMask(1, 1, 1, 1);
  double mask[4] = {-1, -1, -1, -1};
  probeshim::Arguments("glColorMask", mask, 4);
  g_report.Add("colormask=%g,%g,%g,%g\n", mask[0], mask[1], mask[2], mask[3]);
  probeshim::Reset();

  // Past the 32 units the record keeps: the calls reach GL and touch no unit record.
  kvgl::glActiveTexture(GL_TEXTURE0 + 40);
  kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  g_report.Add("step.farunit=%d,%d\n", probeshim::Calls("glActiveTexture"), probeshim::Calls("glBindTexture"));
  kvgl::glActiveTexture(GL_TEXTURE0);
  ::glGetError();
  KvGLTerminate();
}

void ReportRow(const char* key, GLint y, const GLint* xs, s32 count) {
  g_report.Add("%s=", key);
  for (s32 i = 0; i < count; ++i) {
    GLubyte pixel[4] = {0, 0, 0, 0};
    ::glReadPixels(xs[i], y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    g_report.Add(i ? ";%d,%d,%d" : "%d,%d,%d", pixel[0], pixel[1], pixel[2]);
  }
  g_report.Add("\n");
}

void View() {
  g_report.Add("init=%d\n", KvGLInit());
  const KvGLView& v = KvGLViewState();
  g_report.Add("view=%d,%d,%d\n", KvGLGetInt(KVGL_WIDTH), KvGLGetInt(KVGL_HEIGHT), KvGLGetInt(KVGL_ROTATE));
  g_report.Add("transform=%d,%d,%d,%d,%d,%d,%d\n", v.surfaceWidth, v.surfaceHeight, v.scaleX, v.scaleY, v.marginX,
               v.marginY, v.virtualSteps);
  kvgl::glClearColor(1, 0, 0, 1);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  char columns[256];
  if (Setting("columns", columns)) {
    GLint xs[16];
    s32 count = 0;
    for (char* p = columns; *p && count < 16;) {
      char* end = nullptr;
      xs[count++] = GLint(std::strtol(p, &end, 10));
      p = *end == ',' ? end + 1 : end;
    }
    ReportRow("row", v.surfaceHeight / 2, xs, count);
  }
  kvgl::glViewport(0, 0, 800, 600);
  kvgl::glScissor(0, 0, 800, 600);
  // A surface of 0 x 0 (a minimised window) keeps the transform; a virtual
  // width of 0 counts as not given.
  KvGLViewSurfaceResized(0, 0, 0);
  g_report.Add("afterminimise=%d,%d,%d,%d\n", KvGLGetInt(KVGL_WIDTH), KvGLGetInt(KVGL_HEIGHT), v.surfaceWidth,
               v.marginX);
  KvGLSetInt(KVGL_VIRTUAL_WIDTH, 0);
  g_report.Add("afterwidthzero=%d,%d\n", KvGLGetInt(KVGL_WIDTH), KvGLGetInt(KVGL_HEIGHT));
  KvGLTerminate();
}

// The values the record test changes, read back through GL's own queries.
void ReportGLState(const char* prefix) {
  const bool fixedFunction = !KvGLState().programmable;
  GLint i[4] = {0, 0, 0, 0};
  GLfloat f[4] = {0, 0, 0, 0};
  GLboolean b[4] = {0, 0, 0, 0};
  if (fixedFunction) {
    GLint src = 0, dst = 0;
    ::glGetIntegerv(GL_BLEND_SRC, &src);
    ::glGetIntegerv(GL_BLEND_DST, &dst);
    g_report.Add("%s.blend=%x,%x\n", prefix, src, dst);
  } else {
    ::glGetIntegerv(GL_BLEND_SRC_RGB, &i[0]);
    ::glGetIntegerv(GL_BLEND_DST_RGB, &i[1]);
    ::glGetIntegerv(GL_BLEND_SRC_ALPHA, &i[2]);
    ::glGetIntegerv(GL_BLEND_DST_ALPHA, &i[3]);
    g_report.Add("%s.blend=%x,%x,%x,%x\n", prefix, i[0], i[1], i[2], i[3]);
    ::glGetIntegerv(GL_BLEND_EQUATION_RGB, &i[0]);
    ::glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &i[1]);
    g_report.Add("%s.equation=%x,%x\n", prefix, i[0], i[1]);
  }
  ::glGetIntegerv(GL_DEPTH_FUNC, &i[0]);
  ::glGetFloatv(GL_DEPTH_RANGE, f);
  g_report.Add("%s.depth=%x,%g,%g\n", prefix, i[0], f[0], f[1]);
  ::glGetIntegerv(GL_CULL_FACE_MODE, &i[0]);
  g_report.Add("%s.cull=%x\n", prefix, i[0]);
  ::glGetBooleanv(GL_COLOR_WRITEMASK, b);
  g_report.Add("%s.colormask=%d,%d,%d,%d\n", prefix, b[0], b[1], b[2], b[3]);
  ::glGetIntegerv(GL_SCISSOR_BOX, i);
  g_report.Add("%s.scissor=%d,%d,%d,%d\n", prefix, i[0], i[1], i[2], i[3]);
  ::glGetIntegerv(GL_PACK_ALIGNMENT, &i[0]);
  ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &i[1]);
  g_report.Add("%s.alignment=%d,%d\n", prefix, i[0], i[1]);
  if (fixedFunction) {
    ::glActiveTexture(GL_TEXTURE0 + 1);
    ::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &i[0]);
    ::glActiveTexture(GL_TEXTURE0);
    g_report.Add("%s.unit1env=%x\n", prefix, i[0]);
    ::glGetLightfv(GL_LIGHT0, GL_DIFFUSE, f);
    g_report.Add("%s.light0diffuse=%g,%g,%g,%g\n", prefix, f[0], f[1], f[2], f[3]);
    ::glGetIntegerv(GL_FOG_MODE, &i[0]);
    ::glGetFloatv(GL_FOG_DENSITY, &f[0]);
    ::glGetFloatv(GL_FOG_START, &f[1]);
    ::glGetFloatv(GL_FOG_END, &f[2]);
    g_report.Add("%s.fog=%x,%g,%g,%g\n", prefix, i[0], f[0], f[1], f[2]);
    ::glGetIntegerv(GL_SHADE_MODEL, &i[0]);
    g_report.Add("%s.shade=%x\n", prefix, i[0]);
  }
}

void Record() {
  g_report.Add("init=%d\n", KvGLInit());
  static KvGLStateRecord record;
  KvGLStateRecordReset(&record);
  record.blendSrcRgb = GL_SRC_ALPHA;
  record.blendDstRgb = GL_ONE_MINUS_SRC_ALPHA;
  record.blendSrcAlpha = GL_ONE;
  record.blendDstAlpha = GL_DST_ALPHA;
  record.blendEquationRgb = GL_FUNC_SUBTRACT;
  record.blendEquationAlpha = GL_FUNC_REVERSE_SUBTRACT;
  record.depthFunc = GL_GREATER;
  record.depthNear = KvGLTypedFloat(0.25f).value;
  record.depthFar = KvGLTypedFloat(0.75f).value;
  record.cullFaceMode = GL_FRONT;
  record.colourMask[1] = record.colourMask[3] = 0;
  record.scissor[0] = 1;
  record.scissor[1] = 2;
  record.scissor[2] = 30;
  record.scissor[3] = 40;
  record.packAlignment = 1;
  record.unpackAlignment = 2;
  record.units[1].envMode = GL_ADD;
  record.lights[0].diffuse = KvGLTyped4{KVGL_KIND_FLOAT, {KvGLTypedFloat(0.5f).value, KvGLTypedFloat(0.25f).value,
                                                          KvGLTypedFloat(0.125f).value, KvGLTypedFloat(1).value}};
  record.fogMode = GL_LINEAR;
  record.fogDensity = KvGLTypedFloat(0.5f);
  record.fogStart = KvGLTypedFloat(2);
  record.fogEnd = KvGLTypedFloat(10);
  record.shadeModel = GL_FLAT;
  const bool inForce = KvGLShadowInForce();
  KvGLShadowSetInForce(false);
  KvGLStateRecordApply(&record);
  ReportGLState("set");
  KvGLStateRecordReset(&record);
  KvGLStateRecordApply(&record);
  KvGLShadowSetInForce(inForce);
  ReportGLState("reset");
  g_report.Add("error=%x\n", ::glGetError());
  KvGLTerminate();
}

void Handles() {
  g_report.Add("init=%d\n", KvGLInit());
  const KvGLHandleTable* table = KvGLTextureHandles();
  GLuint first[3] = {0, 0, 0};
  kvgl::glGenTextures(3, first);
  g_report.Add("gen1=%u,%u,%u\n", first[0], first[1], first[2]);
  const GLuint second = first[1];
  kvgl::glDeleteTextures(1, &second);
  GLuint again[2] = {0, 0};
  kvgl::glGenTextures(2, again);
  g_report.Add("gen2=%u,%u\n", again[0], again[1]);
  const GLuint all[4] = {1, 2, 3, 4};
  kvgl::glDeleteTextures(4, all);

  GLint binding = -1;
  kvgl::glBindTexture(GL_TEXTURE_2D, 7);
  ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  g_report.Add("binding7=%d\n", binding);
  if (table != nullptr) {
    g_report.Add("names=");
    for (u32 handle = 1; handle <= 7; ++handle) g_report.Add("%d", KvGLHandleName(table, handle) != 0);
    g_report.Add("\nname7=%u\ncount=%u\n", KvGLHandleName(table, 7), table->entries.Count());
  }
  kvgl::glBindTexture(GL_TEXTURE_2D, 1u << 30);
  ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  g_report.Add("bindingfar=%d\n", binding);
  if (table != nullptr) g_report.Add("countafterfar=%u\n", table->entries.Count());
  KvGLTerminate();
}

// Bytes of a recorded level equal to `value`, and whether the byte at `at` is.
void ReportLevel(const char* key, const KvGLTextureRecord* record, s32 level, u8 value, u32 at) {
  const KvGLLevelSlot* slot = record && record->levels ? &record->levels[level] : nullptr;
  if (slot == nullptr || slot->data == nullptr) {
    g_report.Add("%s=none\n", key);
    return;
  }
  const u8* bytes = static_cast<const u8*>(slot->data);
  u32 matching = 0;
  for (u32 i = 0; i < slot->size; ++i) matching += bytes[i] == value;
  g_report.Add("%s=%u,%u,%d\n", key, slot->size, matching, at < slot->size && bytes[at] == value);
}

void Textures() {
  g_report.Add("init=%d\n", KvGLInit());
  // GL's first names go elsewhere, so that the layer's handle and GL's name differ.
  GLuint taken[3];
  ::glGenTextures(3, taken);
  GLuint texture = 0;
  kvgl::glGenTextures(1, &texture);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  GLint binding = -1, glName = -1;
  kvgl::glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
  ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &glName);
  g_report.Add("binding=%d,%u,%d\n", binding, texture, glName);
  const KvGLTextureRecord* record = nullptr;
  kvgl::glTexImage2D(GL_TEXTURE_2D, 2, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  record = KvGLTextureRecordOf(texture, false);
  g_report.Add("record=%d\n", record != nullptr);
  if (record == nullptr) {
    KvGLTerminate();
    return;
  }
  g_report.Add("level2size=%d,%d\n", record->width, record->height);
  ReportLevel("level2zero", record, 2, 0, 0);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  g_report.Add("level0size=%d,%d\n", record->width, record->height);

  static u8 white[16 * 16 * 4];
  std::memset(white, 0xFF, sizeof white);
  kvgl::glTexSubImage2D(GL_TEXTURE_2D, 0, 120, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, white);
  ReportLevel("subx", record, 0, 0xFF, 120 * 4);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 120, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, white);
  ReportLevel("suby", record, 0, 0xFF, 120 * 128 * 4);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glTexSubImage2D(GL_TEXTURE_2D, 0, -4, -2, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, white);
  ReportLevel("subnegative", record, 0, 0xFF, 0);
  ::glGetError();

  // Five RGB pixels a row: GL reads rows 16 bytes apart, the level keeps 15.
  static const u8 rows[32] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xEE,
                              0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0xEE};
  kvgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 5, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rows);
  const u8* level0 = static_cast<const u8*>(record->levels[0].data);
  bool tight = record->levels[0].size == 30;
  for (u32 i = 0; tight && i < 30; ++i) tight = level0[i] == (i < 15 ? 0x11 : 0x22);
  g_report.Add("tight=%d\n", tight);

  // Not recorded: a level past the table, a pair whose size is not exact.
  kvgl::glTexImage2D(GL_TEXTURE_2D, 12, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, rows);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_FLOAT, nullptr);
  ::glGetError();
  g_report.Add("after=%x,%x,%d,%d,%u\n", record->format, record->type, record->width, record->height,
               record->levels[1].size);

  // Mipmaps of a complete 8 x 8 level 0 are made; a cube map with one face
  // cannot have them, and the error is latched for the layer's glGetError.
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glGenerateMipmap(GL_TEXTURE_2D);
  g_report.Add("mipmaps=%d,%x\n", record->mipmapsGenerated, kvgl::glGetError());
  GLuint cube = 0;
  kvgl::glGenTextures(1, &cube);
  kvgl::glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  kvgl::glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
  const KvGLTextureRecord* emptyRecord = KvGLTextureRecordOf(cube, false);
  const GLenum latched = kvgl::glGetError();
  g_report.Add("nomipmaps=%d,%d\n", emptyRecord ? emptyRecord->mipmapsGenerated : -1, latched != GL_NO_ERROR);
  KvGLTerminate();
}

void Framebuffers() {
  g_report.Add("init=%d\n", KvGLInit());
  const KvGLHandleTable* table = KvGLFramebufferHandles();
  g_report.Add("tables=%d,%d\n", table != nullptr, KvGLRenderbufferHandles() != nullptr);
  if (table == nullptr) {
    KvGLTerminate();
    return;
  }
  GLuint taken[3];
  ::glGenFramebuffers(3, taken);  // so that handles and GL's names differ
  GLuint fbo[2] = {0, 0}, rbo = 0, texture = 0;
  kvgl::glGenFramebuffers(2, fbo);
  kvgl::glGenRenderbuffers(1, &rbo);
  g_report.Add("gen=%u,%u,%u\n", fbo[0], fbo[1], rbo);
  kvgl::glGenTextures(1, &texture);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const KvGLTextureRecord* texRecord = KvGLTextureRecordOf(texture, false);
  g_report.Add("levelsbefore=%d\n", texRecord && texRecord->levels && texRecord->levels[0].data != nullptr);

  kvgl::glColorMask(1, 1, 1, 1);
  probeshim::Reset();
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
  GLint binding = -1, glName = -1;
  kvgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  ::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &glName);
  g_report.Add("fbbinding=%d,%d\n", binding, glName == GLint(KvGLHandleName(table, fbo[1])) && glName != 0);
  double mask[4] = {0, 0, 0, 0};
  probeshim::Arguments("glColorMask", mask, 4);
  g_report.Add("maskbound=%g,%g,%g,%g\n", mask[0], mask[1], mask[2], mask[3]);

  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  g_report.Add("levelsafter=%d\n", texRecord && texRecord->levels && texRecord->levels[0].data != nullptr);
  kvgl::glBindRenderbuffer(GL_RENDERBUFFER, rbo);
  kvgl::glRenderbufferStorage(GL_RENDERBUFFER, 0x81A5 /* GL_DEPTH_COMPONENT16 */, 16, 16);
  kvgl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo);
  const auto* fbRecord = static_cast<const KvGLFrameBufferRecord*>(table->entries[fbo[1]].record);
  const auto* rbRecord = static_cast<const KvGLRenderBufferRecord*>(KvGLRenderbufferHandles()->entries[rbo].record);
  if (fbRecord && rbRecord)
    g_report.Add("records=%x:%u,%x:%u,%ux%u\n", fbRecord->attachments[0].target, fbRecord->attachments[0].handle,
                 fbRecord->attachments[1].target, fbRecord->attachments[1].handle, rbRecord->width, rbRecord->height);
  g_report.Add("complete=%d\n", kvgl::glCheckFramebufferStatus(GL_FRAMEBUFFER) == 0x8CD5);

  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  probeshim::Arguments("glColorMask", mask, 4);
  g_report.Add("maskframe=%g,%g,%g,%g\n", mask[0], mask[1], mask[2], mask[3]);
  kvgl::glDeleteFramebuffers(1, &fbo[0]);
  GLuint again = 0;
  kvgl::glGenFramebuffers(1, &again);
  g_report.Add("reused=%u\n", again);

  if (!KvGLState().programmable) {
    // Under 1.x the extension's entries are the layer's: what a caller fetches is tracked.
    const std::pair<const char*, EGLProcAddress> own[] = {
        {"glGenFramebuffersOES", reinterpret_cast<EGLProcAddress>(&kvgl::glGenFramebuffers)},
        {"glBindFramebufferOES", reinterpret_cast<EGLProcAddress>(&kvgl::glBindFramebuffer)},
        {"glFramebufferTexture2DOES", reinterpret_cast<EGLProcAddress>(&kvgl::glFramebufferTexture2D)},
        {"glGenerateMipmapOES", reinterpret_cast<EGLProcAddress>(&kvgl::glGenerateMipmap)},
        {"glGetFramebufferAttachmentParameterivOES",
         reinterpret_cast<EGLProcAddress>(&kvgl::glGetFramebufferAttachmentParameteriv)}};
    g_report.Add("oesentries=");
    for (const auto& [name, wrapper] : own) g_report.Add("%d", KvGLExtensionEntry(name) == wrapper);
    auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(KvGLExtensionEntry("glGenFramebuffersOES"));
    auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(KvGLExtensionEntry("glBindFramebufferOES"));
    GLuint viaEntry = 0;
    gen(1, &viaEntry);
    bind(GL_FRAMEBUFFER, viaEntry);
    GLint raw = -1;
    ::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &raw);
    g_report.Add("\noescalls=%u,%u,%d\n", viaEntry, KvGLFramebufferBound(),
                 raw == GLint(KvGLHandleName(table, viaEntry)) && raw != 0);
    bind(GL_FRAMEBUFFER, 0);
  }
  KvGLTerminate();
}

// The raw GL binding of a buffer target, and whether it is the GL name behind a layer handle.
GLint RawBufferBinding(GLenum query) {
  GLint name = -1;
  ::glGetIntegerv(query, &name);
  return name;
}

void Buffers() {
  g_report.Add("init=%d\n", KvGLInit());
  const KvGLHandleTable* table = KvGLBufferHandles();
  const bool handles = table != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0;
  GLuint taken[3];
  ::glGenBuffers(3, taken);  // so that handles and GL's names differ
  GLuint buffers[3] = {0, 0, 0};
  kvgl::glGenBuffers(3, buffers);
  g_report.Add("gen=%u,%u,%u\n", buffers[0], buffers[1], buffers[2]);

  // A buffer made through the layer binds its own GL name; the layer answers the handle.
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
  kvgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
  GLint layerArray = -1, layerElements = -1;
  kvgl::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &layerArray);
  kvgl::glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &layerElements);
  const GLint rawArray = RawBufferBinding(GL_ARRAY_BUFFER_BINDING);
  const GLint expected = handles ? GLint(KvGLHandleName(table, buffers[1])) : GLint(buffers[1]);
  g_report.Add("binding=%d,%d,%d\n", layerArray, layerElements, rawArray == expected && rawArray != 0);
  GLfloat asFloat = -1;
  GLboolean asBoolean[4] = {2, 2, 2, 2};
  kvgl::glGetFloatv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &asFloat);
  kvgl::glGetBooleanv(GL_ARRAY_BUFFER_BINDING, asBoolean);
  g_report.Add("forms=%g,%d,%d\n", asFloat, asBoolean[0], asBoolean[1]);
  kvgl::glViewport(0, 0, 0, 32);
  GLint viewport[4] = {-1, -1, -1, -1};
  kvgl::glGetIntegerv(GL_VIEWPORT, viewport);
  kvgl::glGetBooleanv(GL_VIEWPORT, asBoolean);
  g_report.Add("viewport=%d,%d,%d,%d;%d%d%d%d\n", viewport[0], viewport[1], viewport[2], viewport[3], asBoolean[0],
               asBoolean[1], asBoolean[2], asBoolean[3]);

  // Data and sub-data are recorded into the record's own copy; a range past the store is not.
  u8 bytes[16];
  for (u8 i = 0; i < 16; ++i) bytes[i] = u8(i + 1);
  kvgl::glBufferData(GL_ARRAY_BUFFER, 16, bytes, GL_STATIC_DRAW);
  const u8 patch[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  kvgl::glBufferSubData(GL_ARRAY_BUFFER, 4, 4, patch);
  kvgl::glBufferSubData(GL_ARRAY_BUFFER, 14, 4, patch);
  while (::glGetError() != 0) {
  }
  bytes[9] = 0x55;  // the caller's block changes after the upload
  if (const KvGLBufferRecord* record = KvGLBufferRecordOf(buffers[1])) {
    const u8* kept = static_cast<const u8*>(record->data);
    g_report.Add("record=%u,%x,%d,%d,%d,%d\n", record->size, record->usage, record->data == bytes,
                 kept != nullptr && kept[4] == 0xAA && kept[7] == 0xAA, kept != nullptr && kept[3] == 4,
                 kept != nullptr && kept[14] == 15);
  } else {
    g_report.Add("record=none\n");
  }

  // A deleted buffer is unbound; its handle is reused, and binding the reuse reaches GL.
  const GLuint first = buffers[1];
  kvgl::glDeleteBuffers(1, &first);
  GLint afterDelete = -1;
  kvgl::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &afterDelete);
  GLuint again = 0;
  kvgl::glGenBuffers(1, &again);
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, again);
  const GLint rawAgain = RawBufferBinding(GL_ARRAY_BUFFER_BINDING);
  const GLint expectedAgain = handles ? GLint(KvGLHandleName(table, again)) : GLint(again);
  g_report.Add("reuse=%d,%d,%d\n", afterDelete, again == first, rawAgain == expectedAgain && rawAgain != 0);
  kvgl::glBufferData(GL_ARRAY_BUFFER, 8, nullptr, GL_DYNAMIC_DRAW);
  // Far past any handle issued: GL binds nothing.
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, 1u << 30);
  g_report.Add("far=%d,%u\n", RawBufferBinding(GL_ARRAY_BUFFER_BINDING), table ? table->entries.Count() : 0);

  if (handles) {
    // Suspend and resume: unrecorded buffers lose their name, recorded ones get a new one under the same handle.
    kvgl::glBindBuffer(GL_ARRAY_BUFFER, again);
    const u32 oldName = KvGLHandleName(table, again);
    probeshim::Reset();
    KvGLBufferRelease();
    g_report.Add("released=%d,%d\n", KvGLHandleName(table, again) != 0, KvGLHandleName(table, buffers[0]) != 0);
    KvGLBufferRebuild();
    const u32 newName = KvGLHandleName(table, again);
    g_report.Add("rebuilt=%d,%d,%d\n", newName != 0 && newName != oldName,
                 RawBufferBinding(GL_ARRAY_BUFFER_BINDING) == GLint(newName),
                 ::glIsBuffer(newName) == GL_TRUE);
  }
  KvGLTerminate();
}

// The first pixel of a texture's level 0, read through a framebuffer of the
// layer's (under 1.x only the extension's entries reach framebuffers).
u32 TexturePixel(GLuint texture) {
  GLuint fbo = 0;
  kvgl::glGenFramebuffers(1, &fbo);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  u8 pixel[4] = {0, 0, 0, 0};
  if (kvgl::glCheckFramebufferStatus(GL_FRAMEBUFFER) == 0x8CD5)
    ::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  kvgl::glDeleteFramebuffers(1, &fbo);
  return u32(pixel[0]) << 24 | u32(pixel[1]) << 16 | u32(pixel[2]) << 8 | pixel[3];
}

// Suspend and resume without a real context loss: the old GL names are
// deleted behind the layer's back, as a lost context would drop them.
void Rebuild() {
  g_report.Add("init=%d\n", KvGLInit());
  KvGLHandleTable* textures = KvGLTextureHandles();
  KvGLHandleTable* framebuffers = KvGLFramebufferHandles();
  KvGLHandleTable* renderbuffers = KvGLRenderbufferHandles();
  if (textures == nullptr || framebuffers == nullptr || renderbuffers == nullptr) {
    KvGLTerminate();
    return;
  }
  GLuint tex[3] = {0, 0, 0}, fbo = 0, rbo = 0;
  kvgl::glGenTextures(3, tex);
  kvgl::glBindTexture(GL_TEXTURE_2D, tex[0]);
  const u8 red[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // tex[1] is never uploaded: it has no record.
  kvgl::glBindTexture(GL_TEXTURE_2D, tex[2]);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glGenFramebuffers(1, &fbo);
  kvgl::glGenRenderbuffers(1, &rbo);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex[2], 0);
  kvgl::glBindRenderbuffer(GL_RENDERBUFFER, rbo);
  kvgl::glRenderbufferStorage(GL_RENDERBUFFER, 0x81A5 /* GL_DEPTH_COMPONENT16 */, 16, 16);
  kvgl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo);
  kvgl::glBindTexture(GL_TEXTURE_2D, tex[0]);

  const GLuint oldTexture = KvGLHandleName(textures, tex[0]), oldColour = KvGLHandleName(textures, tex[2]);
  const GLuint oldFbo = KvGLHandleName(framebuffers, fbo), oldRbo = KvGLHandleName(renderbuffers, rbo);
  KvGLFramebufferRelease();
  KvGLTextureRelease();
  g_report.Add("released=%d,%d,%d,%d\n", KvGLHandleName(textures, tex[0]) != 0, KvGLHandleName(textures, tex[1]) != 0,
               KvGLHandleName(framebuffers, fbo) != 0, KvGLHandleName(renderbuffers, rbo) != 0);
  ::glDeleteTextures(1, &oldTexture);
  ::glDeleteTextures(1, &oldColour);
  ::glDeleteFramebuffers(1, &oldFbo);
  ::glDeleteRenderbuffers(1, &oldRbo);

  KvGLTextureRebuild();
  KvGLFramebufferRebuild();
  const GLuint newTexture = KvGLHandleName(textures, tex[0]), newColour = KvGLHandleName(textures, tex[2]);
  const GLuint newFbo = KvGLHandleName(framebuffers, fbo), newRbo = KvGLHandleName(renderbuffers, rbo);
  g_report.Add("renamed=%d,%d,%d,%d\n", newTexture != 0 && ::glIsTexture(newTexture), newColour != 0,
               newFbo != 0 && kvgl::glIsFramebuffer(fbo), newRbo != 0 && kvgl::glIsRenderbuffer(rbo));
  GLint boundFbo = -1, boundTexture = -1, colourName = -1, depthName = -1, minFilter = -1;
  ::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFbo);
  ::glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  using AttachmentQuery = void (*)(GLenum, GLenum, GLenum, GLint*);
  AttachmentQuery query = KvGLState().programmable
                              ? &::glGetFramebufferAttachmentParameteriv
                              : reinterpret_cast<AttachmentQuery>(
                                    KvGLExtensionEntry("glGetFramebufferAttachmentParameterivOES"));
  if (query != nullptr) {
    query(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0x8CD1, &colourName);
    query(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, 0x8CD1, &depthName);
  }
  g_report.Add("bound=%d,%d\n", boundFbo == GLint(newFbo), boundTexture == GLint(newTexture));
  g_report.Add("attached=%d,%d\n", colourName == GLint(newColour), depthName == GLint(newRbo));
  ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  g_report.Add("texture=%08x,%x\n", TexturePixel(tex[0]), minFilter);
  KvGLTerminate();
}

// ---- Shaders and programs (2.0) ----

constexpr const char* kVertexParts[3] = {"attribute vec2 pos;\n", "void main() {\n",
                                         "  gl_Position = vec4(pos, 0.0, 1.0);\n}\n"};
constexpr const char* kFragment =
    "precision mediump float;\nuniform vec4 tint;\nuniform vec2 offs[4];\n"
    "void main() { gl_FragColor = tint + vec4(offs[0], offs[3]); }\n";

// The string count GL got for the last vertex shader's source (with the shim).
double g_vertexSourceCount = -1;

GLuint MakeShader(GLenum type, GLsizei count, const char* const* strings) {
  const GLuint shader = kvgl::glCreateShader(type);
  kvgl::glShaderSource(shader, count, strings, nullptr);
  double arguments[2] = {-1, -1};
  if (type == GL_VERTEX_SHADER && probeshim::Arguments("glShaderSource", arguments, 2) == 2)
    g_vertexSourceCount = arguments[1];
  kvgl::glCompileShader(shader);
  return shader;
}

// A program made only through the layer's entries: the vertex shader in three strings.
GLuint MakeProgram(GLuint* vertex, GLuint* fragment) {
  *vertex = MakeShader(GL_VERTEX_SHADER, 3, kVertexParts);
  *fragment = MakeShader(GL_FRAGMENT_SHADER, 1, &kFragment);
  const GLuint program = kvgl::glCreateProgram();
  kvgl::glAttachShader(program, *vertex);
  kvgl::glAttachShader(program, *fragment);
  kvgl::glBindAttribLocation(program, 0, "pos");
  kvgl::glLinkProgram(program);
  return program;
}

// One triangle over the whole surface; the centre pixel as "r,g,b,a".
void DrawAndReport(const char* key) {
  static const GLfloat kCover[] = {-1, -1, 3, -1, -1, 3};
  kvgl::glClearColor(0, 0, 0, 1);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  kvgl::glEnableVertexAttribArray(0);
  kvgl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCover);
  kvgl::glDrawArrays(GL_TRIANGLES, 0, 3);
  ReportPixel(key, KvGLViewState().surfaceWidth / 2, KvGLViewState().surfaceHeight / 2);
}

const KvGLUniformValue* Uniform(GLuint program, u32 location) {
  const KvGLProgramRecord* record = KvGLProgramRecordOf(program, false);
  if (record == nullptr || record->uniforms == nullptr || location >= record->uniformLength) return nullptr;
  return &record->uniforms[location];
}

// A shader made but given nothing yet, and a program with nothing attached, have records holding nothing.
bool FreshRecords(GLuint shader, GLuint program) {
  const KvGLShaderRecord* shaderRecord = KvGLShaderRecordOf(shader, false);
  const KvGLProgramRecord* programRecord = KvGLProgramRecordOf(program, false);
  return (shaderRecord == nullptr || shaderRecord->sources == nullptr) &&
         (programRecord == nullptr || (programRecord->shaders[0] == 0 && programRecord->uniforms == nullptr));
}

void Shaders() {
  g_report.Add("init=%d\n", KvGLInit());
  if (!KvGLState().programmable) {
    KvGLTerminate();
    return;
  }
  // GL's first names go elsewhere, so that handles and GL's names differ.
  ::glCreateShader(GL_VERTEX_SHADER);
  ::glCreateShader(GL_VERTEX_SHADER);
  ::glCreateProgram();
  ::glCreateProgram();
  const bool handles = KvGLShaderHandles() != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0;

  probeshim::Reset();
  GLuint vertex = 0, fragment = 0;
  const GLuint program = MakeProgram(&vertex, &fragment);
  GLint sourceLength = 0, linked = 0;
  kvgl::glGetShaderiv(vertex, 0x8B88 /* GL_SHADER_SOURCE_LENGTH */, &sourceLength);
  kvgl::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  g_report.Add("made=%u,%u,%u,%d\n", vertex, fragment, program, linked);
  g_report.Add("vertexsource=%g,%d\n", g_vertexSourceCount, sourceLength);
  if (handles)
    g_report.Add("names=%d\n", KvGLHandleName(KvGLShaderHandles(), vertex) != vertex &&
                                   KvGLHandleName(KvGLProgramHandles(), program) != program);

  kvgl::glUseProgram(program);
  const GLint tint = kvgl::glGetUniformLocation(program, "tint");
  const GLint offs = kvgl::glGetUniformLocation(program, "offs");
  kvgl::glUniform4f(tint, 0, 1, 0, 1);
  DrawAndReport("draw");
  GLint current = -1;
  kvgl::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  GLint compiler = -1;
  kvgl::glGetIntegerv(GL_SHADER_COMPILER, &compiler);
  g_report.Add("current=%d\ncompiler=%d\n", current, compiler);

  // glUseProgram(0) twice reaches GL once.
  probeshim::Reset();
  kvgl::glUseProgram(0);
  kvgl::glUseProgram(0);
  g_report.Add("usezero=%d\n", probeshim::Calls("glUseProgram"));
  kvgl::glUseProgram(program);

  // Uniforms: -1 records nothing but reaches GL; a smaller count keeps the
  // buffer, another kind replaces it; a link drops every value.
  const KvGLProgramRecord* record = KvGLProgramRecordOf(program, false);
  g_report.Add("table=%d,%d,%u\n", record != nullptr && record->uniforms != nullptr, tint >= 0 && offs >= 0,
               record ? record->uniformLength : 0);
  if (record != nullptr && record->uniforms != nullptr && record->uniformLength > 3) {
    probeshim::Reset();
    const GLfloat four[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    kvgl::glUniform4fv(-1, 1, four);
    u32 kinds = 0;
    for (u32 i = 0; i < record->uniformLength; ++i) kinds += record->uniforms[i].kind != 0;
    g_report.Add("minusone=%d,%u\n", probeshim::Calls("glUniform4fv"), kinds);
    kvgl::glUniform2fv(3, 4, four);
    const KvGLUniformValue* three = Uniform(program, 3);
    const void* first = three->data;
    g_report.Add("uniform2x4=%u,%u,%g\n", three->kind, three->count, static_cast<const GLfloat*>(three->data)[7]);
    kvgl::glUniform2fv(3, 2, four + 8);
    g_report.Add("uniform2x2=%u,%u,%d,%g\n", three->kind, three->count, three->data == first,
                 static_cast<const GLfloat*>(three->data)[0]);
    kvgl::glUniform3fv(3, 1, four);
    g_report.Add("uniform3=%u,%u\n", three->kind, three->count);
    kvgl::glUniform2fv(GLint(record->uniformLength), 1, four);  // past the table: not recorded
    ::glGetError();
    const KvGLUniformValue* tintValue = Uniform(program, u32(tint));
    g_report.Add("tintvalue=%u,%u\n", tintValue->kind, tintValue->count);
    kvgl::glLinkProgram(program);
    kinds = 0;
    for (u32 i = 0; i < record->uniformLength; ++i) kinds += record->uniforms[i].kind != 0;
    g_report.Add("afterrelink=%u\n", kinds);
    kvgl::glUseProgram(program);
    kvgl::glUniform4f(tint, 1, 0, 1, 1);
  }

  // Two shaders, the first deleted: a third takes its handle.
  const GLuint first = kvgl::glCreateShader(GL_VERTEX_SHADER);
  const GLuint second = kvgl::glCreateShader(GL_VERTEX_SHADER);
  kvgl::glDeleteShader(first);
  const GLuint third = kvgl::glCreateShader(GL_VERTEX_SHADER);
  g_report.Add("reuse=%d,%d\n", third == first, second != first);
  kvgl::glDeleteShader(second);
  kvgl::glDeleteShader(third);

  // A shader on two programs lives in GL until both are gone.
  if (handles) {
    const GLuint shared = kvgl::glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint sharedName = KvGLHandleName(KvGLShaderHandles(), shared);
    const GLuint a = kvgl::glCreateProgram(), b = kvgl::glCreateProgram();
    kvgl::glAttachShader(a, shared);
    kvgl::glAttachShader(b, shared);
    kvgl::glDeleteShader(shared);
    const bool afterOwner = ::glIsShader(sharedName);
    kvgl::glDeleteProgram(a);
    const bool afterFirst = ::glIsShader(sharedName);
    kvgl::glDeleteProgram(b);
    g_report.Add("shared=%d,%d,%d,%d\n", afterOwner, afterFirst, ::glIsShader(sharedName) == GL_TRUE,
                 KvGLHandleName(KvGLShaderHandles(), shared) != 0);
    // Detached twice: the second detach gives back nothing it did not count.
    const GLuint again = kvgl::glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint againName = KvGLHandleName(KvGLShaderHandles(), again);
    const GLuint c = kvgl::glCreateProgram();
    kvgl::glAttachShader(c, again);
    kvgl::glDetachShader(c, again);
    kvgl::glDetachShader(c, again);
    ::glGetError();
    g_report.Add("detachtwice=%d\n", ::glIsShader(againName) == GL_TRUE);
    kvgl::glDeleteShader(again);
    kvgl::glDeleteProgram(c);
  }

  // A deleted current program takes its record out of the uniform path.
  if (handles) {
    GLuint v = 0, f = 0;
    const GLuint doomed = MakeProgram(&v, &f);
    kvgl::glUseProgram(doomed);
    kvgl::glDeleteProgram(doomed);
    kvgl::glUniform4f(0, 1, 1, 1, 1);
    ::glGetError();
    g_report.Add("deletedcurrent=%d,%u\n", KvGLCurrentProgramRecord() == nullptr, KvGLCurrentProgram());
    kvgl::glDeleteShader(v);
    kvgl::glDeleteShader(f);
    kvgl::glUseProgram(program);
  }

  // A binary given through the layer replaces the sources in the record; GL
  // gets the name behind the handle.
  if (handles) {
    const GLuint binary = kvgl::glCreateShader(GL_FRAGMENT_SHADER);
    const u8 bytes[6] = {1, 2, 3, 4, 5, 6};
    kvgl::glShaderSource(binary, 1, &kFragment, nullptr);
    kvgl::glShaderBinary(1, &binary, 0x42, bytes, 6);
    ::glGetError();
    const KvGLShaderRecord* record = KvGLShaderRecordOf(binary, false);
    if (record != nullptr)
      g_report.Add("shaderbinary=%x,%u,%d,%d\n", record->binaryFormat, record->binaryLength,
                   record->sources == nullptr, record->binary != nullptr && static_cast<const u8*>(record->binary)[5] == 6);
    else
      g_report.Add("shaderbinary=none\n");
    kvgl::glDeleteShader(binary);
  }

  // Lengths follow GL's rule: an entry counts unless negative.
  {
    const GLuint cut = kvgl::glCreateShader(GL_FRAGMENT_SHADER);
    const char* parts[3] = {"voidXXXX", " main", "() {}"};
    const GLint lengths[3] = {4, -1, 5};
    kvgl::glShaderSource(cut, 3, parts, lengths);
    char* merged = KvGLShaderMergedSource(cut);
    g_report.Add("lengths=%s\n", merged ? merged : "<null>");
    KvGLShaderTextFree(merged);
    kvgl::glDeleteShader(cut);
  }

  // The program-binary entries come back as the layer's.
  g_report.Add("binaryentries=%d,%d\n",
               KvGLGetProcAddress("glProgramBinaryOES") == reinterpret_cast<EGLProcAddress>(&kvgl::glProgramBinaryOES),
               KvGLGetProcAddress("glGetProgramBinaryOES") ==
                   reinterpret_cast<EGLProcAddress>(&kvgl::glGetProgramBinaryOES));
  GLint binaryFormats = 0;
  ::glGetIntegerv(0x87FE /* GL_NUM_PROGRAM_BINARY_FORMATS_OES */, &binaryFormats);
  ::glGetError();
  g_report.Add("programbinaryformats=%d\n", binaryFormats);
  // Where GL has a program-binary format: a program made from another's
  // binary through the layer's entries draws with its own uniform.
  GLuint fromBinary = 0;
  if (handles && binaryFormats > 0) {
    GLint length = 0;
    kvgl::glGetProgramiv(program, 0x8741 /* GL_PROGRAM_BINARY_LENGTH_OES */, &length);
    void* data = length > 0 ? kvcrt::malloc(size_t(length)) : nullptr;
    GLenum format = 0;
    GLsizei written = 0;
    if (data != nullptr) kvgl::glGetProgramBinaryOES(program, length, &written, &format, data);
    fromBinary = kvgl::glCreateProgram();
    auto load = reinterpret_cast<void (*)(GLuint, GLenum, const void*, GLint)>(KvGLGetProcAddress("glProgramBinaryOES"));
    if (data != nullptr && written > 0) load(fromBinary, format, data, written);
    kvcrt::free(data);
    GLint linkedBinary = 0;
    kvgl::glGetProgramiv(fromBinary, GL_LINK_STATUS, &linkedBinary);
    const KvGLProgramRecord* binaryRecord = KvGLProgramRecordOf(fromBinary, false);
    kvgl::glUseProgram(fromBinary);
    kvgl::glUniform4f(kvgl::glGetUniformLocation(fromBinary, "tint"), 0, 0, 1, 1);
    g_report.Add("frombinary=%d,%d,%d\n", written > 0, linkedBinary,
                 binaryRecord != nullptr && binaryRecord->binaryLength == u32(written) && binaryRecord->uniforms != nullptr);
    DrawAndReport("binarydraw");
    // The call-through reaches the entry the scan stored, which is the layer's.
    if (KvGLExtensionEntry("glProgramBinaryOES") != nullptr && binaryRecord != nullptr) {
      const GLuint through = kvgl::glCreateProgram();
      KvGLProgramBinaryCallThrough(through, format, binaryRecord->binary, GLint(binaryRecord->binaryLength));
      GLint linkedThrough = 0;
      kvgl::glGetProgramiv(through, GL_LINK_STATUS, &linkedThrough);
      const KvGLProgramRecord* throughRecord = KvGLProgramRecordOf(through, false);
      g_report.Add("callthrough=%d,%d\n", linkedThrough, throughRecord != nullptr && throughRecord->binary != nullptr);
      kvgl::glDeleteProgram(through);
    }
    kvgl::glUseProgram(program);
  }

  // Suspend and resume: unrecorded objects lose their names; recorded ones
  // are made again under their handles (the old names deleted as a lost
  // context would drop them) and draw the same.
  if (handles) {
    KvGLHandleTable* shaders = KvGLShaderHandles();
    KvGLHandleTable* programs = KvGLProgramHandles();
    const GLuint bare = kvgl::glCreateShader(GL_VERTEX_SHADER);  // no sources: no record without CacheShaders
    const GLuint oldVertex = KvGLHandleName(shaders, vertex), oldFragment = KvGLHandleName(shaders, fragment);
    const GLuint oldProgram = KvGLHandleName(programs, program);
    DrawAndReport("beforesuspend");
    KvGLShaderRelease();
    g_report.Add("released=%d,%d,%d\n", KvGLHandleName(shaders, bare) != 0, KvGLHandleName(shaders, vertex) != 0,
                 KvGLHandleName(programs, program) != 0);
    const bool recorded = KvGLProgramRecordOf(program, false) != nullptr;
    if (recorded) {
      const GLuint oldBinaryProgram = KvGLHandleName(programs, fromBinary);
      ::glUseProgram(0);
      if (oldBinaryProgram != 0) ::glDeleteProgram(oldBinaryProgram);
      ::glDeleteProgram(oldProgram);
      ::glDeleteShader(oldVertex);
      ::glDeleteShader(oldFragment);
      KvGLShaderRebuild();
      // The rebuild leaves its last program in use; the state record applied
      // after it binds the one current at suspend, as here.
      const bool inForce = KvGLShadowInForce();
      KvGLShadowSetInForce(false);
      kvgl::glUseProgram(program);
      KvGLShadowSetInForce(inForce);
      const GLuint newProgram = KvGLHandleName(programs, program);
      g_report.Add("rebuilt=%d,%d,%d\n", newProgram != 0 && newProgram != oldProgram && ::glIsProgram(newProgram),
                   KvGLHandleName(shaders, vertex) != 0 && ::glIsShader(KvGLHandleName(shaders, vertex)),
                   KvGLHandleName(shaders, bare) == 0);
      GLint linkedAgain = 0;
      ::glGetProgramiv(newProgram, GL_LINK_STATUS, &linkedAgain);
      g_report.Add("relinked=%d\n", linkedAgain);
      DrawAndReport("afterresume");
      if (fromBinary != 0) {
        kvgl::glUseProgram(fromBinary);
        DrawAndReport("binaryafterresume");
      }
      // A resume whose context makes no objects gives every handle up, records
      // and all; new objects then take the freed handles with fresh records.
      if (probeshim::Installed()) {
        ::glUseProgram(0);
        probeshim::FailCreate(true);
        KvGLShaderRebuild();
        probeshim::FailCreate(false);
        const bool givenUp = KvGLHandleName(shaders, vertex) == 0 && KvGLHandleName(programs, program) == 0 &&
                             shaders->entries[vertex].record == nullptr &&
                             programs->entries[program].record == nullptr;
        const GLuint nextShader = kvgl::glCreateShader(GL_VERTEX_SHADER);
        const GLuint nextProgram = kvgl::glCreateProgram();
        g_report.Add("failedrebuild=%d,%d,%d\n", givenUp, nextShader <= vertex && nextProgram <= program,
                     FreshRecords(nextShader, nextProgram));
        kvgl::glDeleteProgram(nextProgram);
        kvgl::glDeleteShader(nextShader);
      }
    }
  }
  KvGLTerminate();
  g_report.Add("terminated=%d\n", KvGLShaderHandles() == nullptr);
}

void Compiler() {
  g_report.Add("init=%d\n", KvGLInit());
  GLint compiler = -1;
  kvgl::glGetIntegerv(GL_SHADER_COMPILER, &compiler);
  GLboolean asBoolean = 2;
  kvgl::glGetBooleanv(GL_SHADER_COMPILER, &asBoolean);
  g_report.Add("compiler=%d,%d\n", compiler, asBoolean);
  // An invalid-enum error right after glShaderSource is the layer's to drop
  // on the GPUs that raise it there (a GPU kind other than 0).
  if (KvGLState().programmable) {
    const GLuint shader = kvgl::glCreateShader(GL_FRAGMENT_SHADER);
    ::glEnable(0x1234);
    kvgl::glShaderSource(shader, 1, &kFragment, nullptr);
    g_report.Add("aftersource=%d,%x\n", KvGLState().gpuKind, kvgl::glGetError());
    kvgl::glDeleteShader(shader);
  }
  KvGLTerminate();
}

// An invalid-enum error pending after glTexImage2D: the emulator raises one
// for uploads of the common formats and types, which the layer drops there.
// Each case raises one of its own first, then uploads 2 x 2 texels.
void TexImageErrors() {
  g_report.Add("init=%d\n", KvGLInit());
  while (kvgl::glGetError() != 0) {
  }
  GLuint texture = 0;
  kvgl::glGenTextures(1, &texture);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  GLuint cube = 0;
  const bool cubes = KvGLState().programmable;
  if (cubes) {
    kvgl::glGenTextures(1, &cube);
    kvgl::glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  }
  constexpr GLenum kFloat = 0x1406, kBgra = 0x80E1, kCubeX = 0x8515;
  const struct {
    GLenum target, format, type;
  } cases[] = {
      {GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE},          {GL_TEXTURE_2D, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
      {GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
      {GL_TEXTURE_2D, GL_ALPHA, GL_UNSIGNED_BYTE},         {GL_TEXTURE_2D, GL_LUMINANCE, GL_UNSIGNED_BYTE},
      {GL_TEXTURE_2D, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {kCubeX, GL_RGB, GL_UNSIGNED_BYTE},
      {GL_TEXTURE_2D, GL_RGBA, kFloat},                    {GL_TEXTURE_2D, kBgra, GL_UNSIGNED_BYTE},
  };
  g_report.Add("teximage=");
  bool first = true;
  for (const auto& c : cases) {
    if (c.target == kCubeX && !cubes) continue;
    ::glEnable(0x1234);
    kvgl::glTexImage2D(c.target, 0, GLint(c.format), 2, 2, 0, c.format, c.type, nullptr);
    g_report.Add(first ? "%x" : ",%x", kvgl::glGetError());
    first = false;
    while (kvgl::glGetError() != 0) {
    }
  }
  g_report.Add("\n");
  kvgl::glDeleteTextures(1, &texture);
  if (cubes) kvgl::glDeleteTextures(1, &cube);
  KvGLTerminate();
}

// ---- Shader-binary files ----

GLuint CompileThroughLayer(GLenum type, GLsizei count, const char* const* strings) {
  const GLuint shader = kvgl::glCreateShader(type);
  kvgl::glShaderSource(shader, count, strings, nullptr);
  kvgl::glCompileShader(shader);
  return shader;
}

// The writer runs the configured tool on each shader compiled ([probe]
// sources: "vertex|fragment" texts, strings split at "+"); each compile's
// latched error follows. Then the cache is read back for [probe] loads.
void ShaderFiles() {
  g_report.Add("init=%d\n", KvGLInit());
  if (!KvGLState().programmable) {
    KvGLTerminate();
    return;
  }
  // The layer's start compiled its blit program: what that latched is not this case's.
  while (kvgl::glGetError() != 0) {
  }
  char sources[256];
  Setting("sources", sources);
  g_report.Add("errors=");
  for (char* text = sources; *text;) {
    char* end = std::strchr(text, ',');
    if (end) *end = 0;
    const char* strings[8];
    GLsizei count = 0;
    for (char* part = text; part && count < 8;) {
      char* plus = std::strchr(part, '+');
      if (plus) *plus = 0;
      strings[count++] = part;
      part = plus ? plus + 1 : nullptr;
    }
    probeshim::Reset();
    CompileThroughLayer(GL_VERTEX_SHADER, count, strings);
    double binary[5] = {0, 0, 0, 0, 0};
    probeshim::Arguments("glShaderBinary", binary, 5);
    g_report.Add("%s%x:%d:%d:%x:%g", text == sources ? "" : ";", kvgl::glGetError(),
                 probeshim::Calls("glShaderBinary"), probeshim::Calls("glCompileShader"), u32(binary[2]), binary[4]);
    if (!end) break;
    text = end + 1;
  }
  g_report.Add("\n");

  // A rebuild offers each shader compiled to the cache first; only those it
  // has no file for are compiled.
  if (SettingInt("rebuild", 0) != 0) {
    probeshim::Reset();
    KvGLShaderRelease();
    KvGLShaderRebuild();
    g_report.Add("rebuildcalls=%d,%d\n", probeshim::Calls("glShaderBinary"), probeshim::Calls("glCompileShader"));
  }

  // The renderer's files, with the stream's state kept around the read.
  char names[256];
  if (Setting("renderer", names)) {
    KvSerialiseStream& stream = KvSerialiseGet();
    stream.version = 0x010203;
    std::snprintf(stream.name, sizeof stream.name, "outer");
    g_report.Add("renderer=");
    for (char* name = names; *name;) {
      char* end = std::strchr(name, ',');
      if (end) *end = 0;
      u32 format = 0, length = 0;
      u8* bytes = nullptr;
      const bool ok = KvGLShaderBinaryFileRead(name, &format, &bytes, &length);
      g_report.Add("%s%d:%x:%u:%.*s", name == names ? "" : ";", ok, format, length, int(length),
                   bytes ? reinterpret_cast<const char*>(bytes) : "");
      KvGLShaderTextFree(reinterpret_cast<char*>(bytes));
      if (!end) break;
      name = end + 1;
    }
    g_report.Add("\nstream=%x,%s,%d\n", KvSerialiseGet().version, KvSerialiseGet().name,
                 KvSerialiseGet().file == nullptr);
  }
  KvGLTerminate();
}


}  // namespace

int main(int, char**) {
  if (SettingInt("shim", 0) != 0) probeshim::Install();
  char action[256];
  Setting("action", action);
  if (!std::strcmp(action, "start")) Start();
  else if (!std::strcmp(action, "attach")) Attach();
  else if (!std::strcmp(action, "register")) Register();
  else if (!std::strcmp(action, "latch")) Latch();
  else if (!std::strcmp(action, "heap")) Heap();
  else if (!std::strcmp(action, "shadow")) Shadow();
  else if (!std::strcmp(action, "view")) View();
  else if (!std::strcmp(action, "record")) Record();
  else if (!std::strcmp(action, "handles")) Handles();
  else if (!std::strcmp(action, "textures")) Textures();
  else if (!std::strcmp(action, "framebuffers")) Framebuffers();
  else if (!std::strcmp(action, "buffers")) Buffers();
  else if (!std::strcmp(action, "rebuild")) Rebuild();
  else if (!std::strcmp(action, "shaders")) Shaders();
  else if (!std::strcmp(action, "compiler")) Compiler();
  else if (!std::strcmp(action, "teximageerrors")) TexImageErrors();
  else if (!std::strcmp(action, "shaderfiles")) ShaderFiles();
  else if (RunRestoreScenario(action)) {
  }
  else g_report.Add("unknown action %s\n", action);
  ReportWatched();
  WriteReport();
  return 0;
}
