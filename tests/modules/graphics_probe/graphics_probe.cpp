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
#include <cstdio>
#include <cstring>

#include "graphics/gl/kv_gl_layer.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"
#include "probe_shim.h"

using namespace kvgl;

namespace {

struct Report {
  char text[16384] = "";
  size_t length = 0;
  template <typename... Values>
  void Add(const char* format, Values... values) {
    int n = std::snprintf(text + length, sizeof text - length, format, values...);
    if (n > 0) length = length + size_t(n) < sizeof text ? length + size_t(n) : sizeof text - 1;
  }
};

Report g_report;

void WriteReport() {
  vktFile* file = vktFileOpen("ram://report.txt", "wb");
  if (!file) return;
  vktFileWrite(g_report.text, 1, g_report.length, file);
  vktFileClose(file);
}

bool Setting(const char* key, char* out) {
  out[0] = 0;
  return vktConfigGetString("probe", key, out) == 0;
}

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
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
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
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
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
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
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

void ReportWatched() {
  char watch[256];
  if (!Setting("watch", watch)) return;
  for (char* name = watch; *name;) {
    char* end = std::strchr(name, ',');
    if (end) *end = 0;
    double values[12];
    const s32 n = probeshim::Arguments(name, values, 12);
    g_report.Add("calls.%s=%d", name, probeshim::Calls(name));
    for (s32 i = 0; i < n; ++i) g_report.Add(i ? ",%g" : ";%g", values[i]);
    g_report.Add("\n");
    if (!end) break;
    name = end + 1;
  }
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
  else g_report.Add("unknown action %s\n", action);
  ReportWatched();
  WriteReport();
  return 0;
}
