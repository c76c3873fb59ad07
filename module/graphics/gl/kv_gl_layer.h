// The GL layer's own state, shared by its files (start-up, config choice,
// extension scan) and readable by tests. Other code uses kv_gl.h.
#pragma once

#include "graphics/gl/kv_gl.h"

// Flag word bits (section "ZR" first, then "GL").
enum : u32 {
  KVGL_FLAG_ALPHA_IN_FRAMEBUFFER = 1,
  KVGL_FLAG_FINISH_ON_FBO_BIND = 2,
  KVGL_FLAG_RECREATE_ON_RESIZE = 4,
  KVGL_FLAG_RECREATE_ON_RESUME = 8,
};

// The latched-error value that means "nothing latched".
constexpr u32 kKvGLNoLatchedError = 1;
// What the layer latches to report its own failures (shader-binary files).
constexpr u32 kKvGLOwnFailure = 1466;

struct KvGLCallbackRecord {
  s32 id;
  KvGLCallbackFn function;
  void* userData;
};
constexpr s32 kKvGLCallbackMax = 12;

// Names in the scan's entry-point table.
constexpr s32 kKvGLExtEntryCount = 130;

// Extension flags and the entry points the scan looked up.
struct KvGLExtensionState {
  bool flags[KVGL_EXT_COUNT];
  EGLProcAddress entries[kKvGLExtEntryCount];  // one per name of the entry-point table, in its order
  GLint defaultFramebuffer;     // -1 until read
  bool framebufferQueryFailed;
};

struct KvGLLayer {
  s32 referenceCount;
  EGLDisplay display;
  EGLConfig config;
  EGLContext context;
  EGLSurface surface;
  EGLint configId;  // EGL_CONFIG_ID of the config in use
  bool madeHere;
  bool initialised;
  bool suspended;
  s32 glVersion;
  bool programmable;
  s32 gpuKind;
  bool angle;
  u32 flagWord;
  s32 properties[KVGL_PROPERTY_COUNT];
  KvGLExtensionState extensions;
  KvGLCallbackRecord callbacks[kKvGLCallbackMax];
  s32 callbackCount;
  u32 pendingError;
  KvMallocTable allocation;
};

// The one layer instance.
KvGLLayer& KvGLState();

// Error latch: Fetch reads GL's error into an empty latch and returns it (0
// when something was latched already); Expect does the same and forgets the
// error when it is the one the layer provoked itself; Latch stores a value.
GLenum KvGLErrorFetch();
void KvGLErrorExpect(GLenum error);
void KvGLErrorLatch(u32 error);

// The extension scan: flags from GL's extension string, entry points through
// KvGLGetProcAddress, and the default framebuffer.
void KvGLExtensionScan();
// Name of extension index (null outside 0-86).
const char* KvGLExtensionName(s32 index);
// The entry point the scan stored for a name of its table (null when not found
// or not looked up).
EGLProcAddress KvGLExtensionEntry(const char* name);
// Puts another function in the place of a stored entry point (nothing when the
// scan did not store one).
void KvGLExtensionEntryReplace(const char* name, EGLProcAddress entry);

// EGL made (or attached to) and the GL version and GPU read; false when EGL
// could not be started.
bool KvGLEGLStart();
// EGL ended; forced, even a context the layer attached to is released.
void KvGLEGLShutdown(bool force);
// Calls every function of the layer's own callback table registered for the id.
void KvGLNotify(s32 callbackId);

// The config whose EGL_CONFIG_ID is `id`: a config ID is no handle, so it is
// looked up through eglChooseConfig. False when the display has none.
bool KvGLConfigFromId(EGLDisplay display, EGLint id, EGLConfig* config);
