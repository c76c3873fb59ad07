// The GL layer: owns the EGL display, config, context and surface, reads its
// settings (section "gl"), recognises the GPU and the GL extensions, keeps its
// property table, its own callback table and a latched GL error, and swaps.
// The renderer reaches GL only through this layer: its wrappers live in
// namespace kvgl with the GL functions' own names and signatures (the plain
// names belong to the module's call functions of kv_api.h).
#pragma once

#include "graphics/gl/kv_gl_enums.h"
#include "kvcrt/kv_malloc.h"
#include "vkt/vkt_types.h"

// Property ids of KvGLGetInt / KvGLSetInt.
enum KvGLProperty : s32 {
  KVGL_WIDTH = 0,
  KVGL_HEIGHT = 1,
  KVGL_ROTATE = 2,
  KVGL_VIRTUAL_WIDTH = 3,
  KVGL_VIRTUAL_HEIGHT = 4,
  KVGL_VIRTUAL_ROTATE = 5,
  KVGL_VIRTUAL_LETTERBOX = 6,
  KVGL_VIRTUAL_RESOLUTION = 7,
  KVGL_CONSISTENT_HANDLES = 8,
  KVGL_CACHE_STATE = 9,
  KVGL_CACHE_TEXTURES = 10,
  KVGL_CACHE_VBOS = 11,
  KVGL_CACHE_SURFACES = 12,
  KVGL_CACHE_SHADERS = 13,
  KVGL_CACHE_VBO_POINTERS = 14,
  KVGL_PROPERTY_COUNT = 15
};

// Callback ids of KvGLRegister: the context is about to be lost / was restored.
enum : s32 { KVGL_CALLBACK_CONTEXT_LOST = 0, KVGL_CALLBACK_CONTEXT_RESTORED = 1 };
using KvGLCallbackFn = s32 (*)(s32 callbackId, void* userData);

// Extension indices other code asks for (the full list is the scan's table).
enum : s32 {
  KVGL_EXT_FRAMEBUFFER_OBJECT = 14,
  KVGL_EXT_TEXTURE_ENV_COMBINE = 32,
  KVGL_EXT_COUNT = 87
};

// Reference-counted start: creates the EGL objects, or attaches to the
// context current on this thread. False when EGL could not be started.
bool KvGLInit();
// Reference-counted stop; the last one shuts EGL down (an attached context is
// left alive and current).
void KvGLTerminate();
bool KvGLIsInitialised();

EGLDisplay KvGLGetEGLDisplay();
EGLSurface KvGLGetEGLSurface();
EGLContext KvGLGetEGLContext();
// eglSwapBuffers on the layer's display and surface (nothing without a display).
void KvGLSwapBuffers();

s32 KvGLGetInt(s32 id);
void KvGLSetInt(s32 id, s32 value);

bool KvGLExtAvailable(s32 index);
// eglGetProcAddress through the layer.
EGLProcAddress KvGLGetProcAddress(const char* name);

// 0, or 1 when 12 callbacks are registered already.
s32 KvGLRegister(s32 callbackId, KvGLCallbackFn function, void* userData);
// 0 when at least one record with this id and function was removed, else 1.
s32 KvGLUnRegister(s32 callbackId, KvGLCallbackFn function);

// The runtime's context-loss and restore events.
void KvGLSuspend();
void KvGLResume();

// Picks the best of the display's configs for the "GL" keys; false when none
// is acceptable.
bool KvGLChooseConfig(EGLDisplay display, EGLConfig* config);

// Around every allocation of the layer's own bookkeeping: heap 6 (when the
// runtime has it) and the runtime's base allocator become current, and are
// given back at the end of the scope.
class KvGLHeapScope {
 public:
  KvGLHeapScope();
  ~KvGLHeapScope();
  KvGLHeapScope(const KvGLHeapScope&) = delete;
  KvGLHeapScope& operator=(const KvGLHeapScope&) = delete;

 private:
  s32 savedHeap_;
  bool heapSwitched_;
  KvMallocTable savedTable_;
};

namespace kvgl {
// The layer's glGetError: an error the layer latched comes back first, once.
GLenum glGetError();
}  // namespace kvgl
