// Opening the GL libraries and filling the entry slots.
#include "display/gl/gl_binding.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/config/config.h"
#include "core/device/device.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "platform/debugger.h"
#include "platform/gl_loader.h"
#include "vkt/vkt_api.h"

namespace vkt::gl {

// Fills one function pointer for each bound GL or EGL entry from the libraries of the configured
// GLES version. Bind does the work for the whole table. SlotBindSlow reaches it from a call that
// found its slot empty, and BindIfNotAttempted reaches it ahead of such calls; both end the
// process if it fails, while a direct caller of Bind gets 1 back. The loader and the attempt count
// are shared under g_bindLock, and the slots themselves are read and written atomically.
void* g_slots[kSlotCount] = {};

namespace {
// One binding at a time: the first GL calls of several threads may all find
// their slots empty.
std::recursive_mutex g_bindLock;

// The release store pairs with the acquire load in SlotBindSlow: a thread that sees the pointer
// also sees the work done before it was stored.
void SlotSet(int slot, void* function) {
  std::atomic_ref<void*>(g_slots[slot]).store(function, std::memory_order_release);
}
}  // namespace

namespace {

// The fallback column of the API list picks one of these macros by token pasting. Only GLZERO rows
// leave a name and the others expand to nothing, so the names must come out in slot order. A name
// too many for kSlotCount does not compile; one too few would leave a null at the end.
#define VKT_GL_SLOT_NAME_GLZERO(name) #name,
#define VKT_GL_SLOT_NAME_UNAVAIL(name)
#define VKT_GL_SLOT_NAME_ERRGET(name)
#define VKT_GL_SLOT_NAME_ERRSTR(name)
#define VKT_GL_SLOT_NAME_OWN(name)
#define VKT_GL_SLOT_NAME_SHARED(name)
#define VKT_GL_SLOT_NAME(ret, name, impl, params, args, flags, fallback, module, fail) \
  VKT_GL_SLOT_NAME_##fallback(name)
constexpr const char* kSlotNames[kSlotCount] = {VKT_API_LIST_BOUND(VKT_GL_SLOT_NAME)};

// Entries that only the GLES 1.x libraries offer.
constexpr std::string_view kGles1Only[] = {
    "eglBindTexImage", "eglReleaseTexImage", "eglSurfaceAttrib", "glAlphaFunc", "glAlphaFuncx", "glClearColorx",
    "glClearDepthx", "glClientActiveTexture", "glClipPlanex", "glColor4f", "glColor4x", "glColor4ub",
    "glColorPointer", "glCopyTexImage2D", "glCopyTexSubImage2D", "glDepthRangex", "glDisableClientState",
    "glEnableClientState", "glFogf", "glFogfv", "glFogx", "glFogxv", "glFrustumf", "glFrustumx", "glGetClipPlanex",
    "glGetFixedv", "glGetLightxv", "glGetMaterialxv", "glGetPointerv", "glGetTexParameterxv", "glLightModelf",
    "glLightModelfv", "glLightModelx", "glLightModelxv", "glLightf", "glLightfv", "glLightx", "glLightxv",
    "glLineWidthx", "glLoadIdentity", "glLoadMatrixf", "glLoadMatrixx", "glLogicOp", "glMaterialf", "glMaterialfv",
    "glMaterialx", "glMaterialxv", "glMatrixMode", "glMultMatrixf", "glMultMatrixx", "glMultiTexCoord4f",
    "glMultiTexCoord4x", "glNormal3f", "glNormal3x", "glNormalPointer", "glOrthof", "glOrthox", "glPointParameterx",
    "glPointParameterxv", "glPointSize", "glPointSizePointerOES", "glPointSizex", "glPolygonOffsetx", "glPopMatrix",
    "glPushMatrix", "glRotatef", "glRotatex", "glSampleCoveragex", "glScalef", "glScalex", "glShadeModel",
    "glTexCoordPointer", "glTexEnvf", "glTexEnvfv", "glTexEnvx", "glTexEnvxv", "glTexParameterx",
    "glTexParameterxv", "glTranslatef", "glTranslatex", "glVertexPointer", "glClipPlanef", "glGetClipPlanef",
    "glGetLightfv", "glGetMaterialfv", "glGetTexEnvfv", "glPointParameterf", "glPointParameterfv", "glGetTexEnviv",
    "glGetTexEnvxv", "glTexEnvi", "glTexEnviv"};

// Entries that only the GLES 2.0 libraries offer.
constexpr std::string_view kGles2Only[] = {
    "eglBindAPI", "eglCreatePbufferFromClientBuffer", "eglQueryAPI", "eglReleaseThread", "eglWaitClient",
    "glAttachShader", "glBindAttribLocation", "glBindFramebuffer", "glBindRenderbuffer", "glBlendColor",
    "glBlendEquation", "glBlendEquationSeparate", "glBlendFuncSeparate", "glCheckFramebufferStatus",
    "glCompileShader", "glShaderBinary", "glCreateProgram", "glCreateShader", "glDeleteFramebuffers",
    "glDeleteProgram", "glDeleteRenderbuffers", "glDeleteShader", "glDetachShader", "glDisableVertexAttribArray",
    "glEnableVertexAttribArray", "glFramebufferRenderbuffer", "glFramebufferTexture2D", "glGenFramebuffers",
    "glGenRenderbuffers", "glGetActiveAttrib", "glGetActiveUniform", "glGetAttachedShaders", "glGetAttribLocation",
    "glGetFramebufferAttachmentParameteriv", "glGetProgramInfoLog", "glGetProgramiv",
    "glGetRenderbufferParameteriv", "glGetShaderInfoLog", "glGetShaderPrecisionFormat", "glGetShaderSource",
    "glGetShaderiv", "glGetUniformLocation", "glGetUniformfv", "glGetUniformiv", "glGetVertexAttribPointerv",
    "glGetVertexAttribfv", "glGetVertexAttribiv", "glIsFramebuffer", "glIsProgram", "glIsRenderbuffer",
    "glIsShader", "glLinkProgram", "glReleaseShaderCompiler", "glRenderbufferStorage", "glShaderSource",
    "glStencilFuncSeparate", "glStencilMaskSeparate", "glStencilOpSeparate", "glUniform1f", "glUniform1fv",
    "glUniform1i", "glUniform1iv", "glUniform2f", "glUniform2fv", "glUniform2i", "glUniform2iv", "glUniform3f",
    "glUniform3fv", "glUniform3i", "glUniform3iv", "glUniform4f", "glUniform4fv", "glUniform4i", "glUniform4iv",
    "glUniformMatrix2fv", "glUniformMatrix3fv", "glUniformMatrix4fv", "glUseProgram", "glValidateProgram",
    "glVertexAttrib1f", "glVertexAttrib1fv", "glVertexAttrib2f", "glVertexAttrib2fv", "glVertexAttrib3f",
    "glVertexAttrib3fv", "glVertexAttrib4f", "glVertexAttrib4fv", "glVertexAttribPointer", "glGenerateMipmap"};

// Compares whole names, so glFogf does not match glFogfv.
bool Listed(const std::string_view* list, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i)
    if (list[i] == name) return true;
  return false;
}

constexpr s32 kPathSize = 256;

struct BindingState {
  platform::GlLoader loader;
  platform::GlLoader::Request loaded;  // what the loader holds now
  // Counts the calls of Bind since the last reset, failed ones included. At 0 BindIfNotAttempted
  // still binds, and only at 1 does Bind report a library that cannot be loaded.
  s32 attempts = 0;
};

// Built at the first call, so it does not depend on the order in which static objects of different
// files are constructed.
BindingState& Binding() {
  static BindingState state;
  return state;
}

bool SameRequest(const platform::GlLoader::Request& a, const platform::GlLoader::Request& b) {
  for (int i = 0; i < platform::GlLoader::kSlotCount; ++i)
    if (a.overrides[i] != b.overrides[i]) return false;
  return a.glesVersion == b.glesVersion && a.folder == b.folder;
}

// The folder of the back end beside the host program: "angle" for GLES 2.0,
// "pvr" for GLES 1.x. Empty when the host's own path is unknown.
std::string BackendFolder(bool gles2) {
  char modulePath[kPathSize] = "";
  if (vktDeviceGetModulePath(modulePath, kPathSize) != 0) return {};
  char folder[kPathSize] = "";
  PathDirName(modulePath, folder, kPathSize);
  PathJoin(folder, kPathSize, gles2 ? "angle" : "pvr");
  return folder;
}

// The path a slot's library is first looked for at, as the load failure names it.
std::string FirstPath(const platform::GlLoader::Request& request, int slot) {
  if (!request.overrides[slot].empty()) return request.overrides[slot];
  bool gles2 = request.glesVersion == 2;
  // Indexed by loader slot: the GLES library of the requested version, EGL, then the GLES library
  // of the other version.
  const char* names[] = {gles2 ? platform::kGles2LibraryName : platform::kGles1LibraryName,
                         platform::kEglLibraryName,
                         gles2 ? platform::kGles1LibraryName : platform::kGles2LibraryName};
  if (request.folder.empty()) return names[slot];
  return request.folder + "/" + names[slot];
}

}  // namespace

// Only the value 2, which is also the default, selects GLES 2.0; any other number means 1.x. The
// configuration is read at each call, but the slots follow a change only at the next Bind.
s32 BackendCurrent() { return ConfigGetRuntimeIntDefault("SysGlesVersion", 2) == 2 ? kBackendGles2 : kBackendGles1; }

// Works by exclusion: a name in neither list counts as available in both back ends, so only
// one-sided entries need listing. glColor4f is refused for GLES 2.0 and glUseProgram for 1.x.
bool SlotAvailable(int slot, s32 backend) {
  const char* name = kSlotNames[slot];
  if (backend == kBackendGles2) return !Listed(kGles1Only, std::size(kGles1Only), name);
  return !Listed(kGles2Only, std::size(kGles2Only), name);
}

const char* SlotName(int slot) { return kSlotNames[slot]; }

// Returns 1 only when the libraries do not load, and writes no slot in that case. A single missing
// function is reported but does not fail the bind.
s32 Bind() {
  std::lock_guard<std::recursive_mutex> held(g_bindLock);
  BindingState& binding = Binding();
  ++binding.attempts;

  platform::GlLoader::Request request;
  // Read once, so that the libraries requested and the slots filled below follow the same version.
  bool gles2 = BackendCurrent() == kBackendGles2;
  request.glesVersion = gles2 ? 2 : 1;
  request.folder = BackendFolder(gles2);
  // The same three keys serve both GLES versions. An absent key leaves its override empty, which
  // FirstPath takes as none.
  static const char* kOverrideKeys[] = {"SimulGles1Lib1", "SimulGles1Lib2", "SimulGles1Lib3"};
  for (int i = 0; i < platform::GlLoader::kSlotCount; ++i) {
    char value[kPathSize] = "";
    if (ConfigGetRuntimeString(kOverrideKeys[i], value) == 0) request.overrides[i] = value;
  }

  // The same libraries again stay open: closing and reopening them would give
  // the same code back at a new address, with nothing gained.
  if (!binding.loader.Loaded() || !SameRequest(request, binding.loaded)) {
    // Recorded before the outcome is known. A failed request does not pass for a loaded one next
    // time, because the test above asks Loaded() first.
    binding.loaded = request;
    if (!binding.loader.Load(request)) {
      // Looked up before the Unload below, while the loader still shows which library has no
      // handle. If both are missing, the GLES library is named.
      int failed = binding.loader.Library(platform::GlLoader::kGles).handle == nullptr ? platform::GlLoader::kGles
                                                                                       : platform::GlLoader::kEgl;
      if (binding.attempts == 1) {
        RuntimeErrorPrintf("Couldn't load GL dll %s. Please place this dll next to the vkt executable",
                           FirstPath(request, failed).c_str());
        platform::DebuggerBreakIfAttached();
      }
      binding.loader.Unload();
      return 1;
    }
  }

  s32 backend = gles2 ? kBackendGles2 : kBackendGles1;
  // Also runs when the libraries were kept open, so every successful Bind fills the whole table.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!SlotAvailable(slot, backend)) {
      // A stub and not null: an empty slot would lead to SlotBindSlow, which ends the process if
      // the slot is still empty after binding.
      SlotSet(slot, reinterpret_cast<void*>(&vktStubReturnZero));
      continue;
    }
    void* function = binding.loader.Find(kSlotNames[slot]);
    if (function == nullptr) {
      RuntimeErrorPrintf("Could not find function %s in GL libraries %s or %s: %s", kSlotNames[slot],
                         binding.loader.Library(platform::GlLoader::kGles).path.c_str(),
                         binding.loader.Library(platform::GlLoader::kEgl).path.c_str(), "");
      platform::DebuggerBreakIfAttached();
      // Reported once; the entry then answers 0 rather than calling nothing
      // or binding again at every call.
      function = reinterpret_cast<void*>(&vktStubReturnZero);
    }
    SlotSet(slot, function);
  }
  return 0;
}

// Binds the whole table for the sake of one slot. The caller needs a function to call and has no
// way to pass on a failure, so without one the process exits with -1.
void* SlotBindSlow(int slot) {
  std::lock_guard<std::recursive_mutex> held(g_bindLock);
  // Another thread may have bound while this one waited.
  if (void* function = std::atomic_ref<void*>(g_slots[slot]).load(std::memory_order_acquire)) return function;
  s32 failed;
  {
    ErrorSuppressScope quiet;
    failed = Bind();
  }
  void* function = std::atomic_ref<void*>(g_slots[slot]).load(std::memory_order_acquire);
  if (failed != 0 || function == nullptr) DeviceExitProcess(-1);
  return function;
}

// An earlier attempt counts whether it worked or not, so this binds at most once between resets.
void BindIfNotAttempted() {
  // Held across the test and the bind, so two threads cannot both find 0. Bind takes the lock
  // again on the same thread, which is why it is recursive.
  std::lock_guard<std::recursive_mutex> held(g_bindLock);
  if (Binding().attempts != 0) return;
  s32 failed;
  {
    ErrorSuppressScope quiet;
    failed = Bind();
  }
  if (failed != 0) DeviceExitProcess(-1);
}

s32 BindAttempts() {
  std::lock_guard<std::recursive_mutex> held(g_bindLock);
  return Binding().attempts;
}
// Lets the next BindIfNotAttempted bind again and the next Bind report a load failure again. The
// open libraries and the filled slots stay as they are.
void BindResetAttempts() {
  std::lock_guard<std::recursive_mutex> held(g_bindLock);
  Binding().attempts = 0;
}
// Takes no lock. The reference stays good because the state is a function static, but a later Bind
// may change what it holds, so a library handle read from it should not be kept across one.
const platform::GlLoader& Loader() { return Binding().loader; }

}  // namespace vkt::gl
