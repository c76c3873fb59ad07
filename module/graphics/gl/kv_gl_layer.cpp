// The GL layer's start and stop: EGL created or attached to, the settings of
// section "gl", the GPU, the flag word, the property and callback tables, the
// latched GL error, the bookkeeping heap and the buffer swap.
#include "graphics/gl/kv_gl_layer.h"

#include <cstring>

#include "graphics/gl/kv_gl_blit.h"
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;

namespace {

constinit KvGLLayer g_layer{};
// Module statics start zeroed; the few fields whose start value is not zero
// are set on first use.
constinit bool g_layerPrepared = false;

// Access goes through here rather than to g_layer directly, so that the non-zero start values are
// in place before the first read. The layer counts as suspended until KvGLInit has finished.
KvGLLayer& Layer() {
  if (!g_layerPrepared) {
    g_layerPrepared = true;
    g_layer.suspended = true;
    g_layer.pendingError = kKvGLNoLatchedError;
    g_layer.extensions.defaultFramebuffer = -1;
  }
  return g_layer;
}

constexpr s32 kGLVersion = 0;
constexpr s32 kGLContextMayBeLost = 2;

// The property table's keys (section "gl") and defaults; null: not configured.
struct PropertyDefault {
  const char* key;
  s32 value;
};
// Indexed by property id, so the rows must stay in the order of the KVGL_ property ids. Rows with
// a null key keep their default, as ReadProperties does not look them up.
constexpr PropertyDefault kProperties[KVGL_PROPERTY_COUNT] = {
    {nullptr, 0},
    {nullptr, 0},
    {nullptr, 0},
    {"VirtualWidth", -1},
    {"VirtualHeight", -1},
    {"VirtualRotate", 0},
    {"VirtualLetterbox", 0},
    {"VirtualResolution", 1},
    {"ConsistentHandles", 1},
    {"CacheState", 1},
    {"CacheTextures", 0},  // these four: 1 when the runtime can lose the context
    {"CacheVBOs", 0},
    {"CacheSurfaces", 0},
    {"CacheShaders", 0},
    {"CacheVBOPointers", 0},
};

// Flag word keys in bit order: "ZR" then "GL"; the first reads the negated
// "GlesFrameBuffNoAlpha" from "ZR".
constexpr const char* kFlagKeys[] = {"AlphaInFrameBuffer", "GlesFinishOnFboBind", "GlesSurfRecreateOnResize",
                                     "GlesSurfRecreateOnResume"};

// Leaves *value alone when the key is missing. ReadFlagWord relies on this to let a later section
// override an earlier one only where it has the key.
bool ConfigFlag(const char* section, const char* key, bool* value) {
  s32 read = 0;
  if (vktConfigGetInt(section, key, &read) != 0) return false;
  *value = read != 0;
  return true;
}

s32 OnSuspend(void*, void*) {
  KvGLSuspend();
  return 0;
}

s32 OnResume(void*, void*) {
  KvGLResume();
  return 0;
}

// Algorithm of surface re-creation: only where the runtime really loses the
// window surface (this host keeps it: its property 2 answers 1).
s32 OnSurfaceChanged(void*, void*) {
  KvGLLayer& layer = Layer();
  if (vktGLGetInt(kGLContextMayBeLost) == 1 || layer.display == nullptr) return 0;
  // EGL puts off destroying a surface that is still current, so the old one really goes when
  // eglMakeCurrent below binds the new one. The context is kept, and with it the GL objects.
  eglDestroySurface(layer.display, layer.surface);
  layer.surface = eglCreateWindowSurface(layer.display, layer.config,
                                         reinterpret_cast<EGLNativeWindowType>(vktGLGetNativeWindow()), nullptr);
  eglMakeCurrent(layer.display, layer.surface, layer.surface, layer.context);
  return 0;
}

void ReadFlagWord() {
  KvGLLayer& layer = Layer();
  layer.flagWord = 0;
  // "GL" is read last and wins. For bit 0, "GlesFrameBuffNoAlpha" = 0 in "ZR" gives true, and
  // "AlphaInFrameBuffer" = 0 in "GL" then turns it off again; with neither key the bit stays
  // clear. Bit 2 sets 1 << 2 = 4, which is KVGL_FLAG_RECREATE_ON_RESIZE, so the order of kFlagKeys
  // must match the enum.
  for (u32 bit = 0; bit < 4; ++bit) {
    bool value = false;
    if (bit == 0) {
      bool noAlpha = false;
      if (ConfigFlag("ZR", "GlesFrameBuffNoAlpha", &noAlpha)) value = !noAlpha;
    } else {
      ConfigFlag("ZR", kFlagKeys[bit], &value);
    }
    ConfigFlag("GL", kFlagKeys[bit], &value);
    if (value) layer.flagWord |= 1u << bit;
  }

  if (layer.flagWord & KVGL_FLAG_ALPHA_IN_FRAMEBUFFER) {
    // Both buffers start opaque: a compositor must never see through the frame.
    glColorMask(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The swap brings up the other buffer for the second clear. This needs the context and surface
    // current already.
    eglSwapBuffers(layer.display, layer.surface);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (layer.flagWord & KVGL_FLAG_RECREATE_ON_RESIZE) vktSurfaceRegister(1, &OnSurfaceChanged, nullptr);
  if (layer.flagWord & KVGL_FLAG_RECREATE_ON_RESUME) vktDeviceRegister(1, &OnSurfaceChanged, nullptr);
}

}  // namespace

// EGL shutdown; forced, it releases even a context the layer attached to.
void KvGLEGLShutdown(bool force) {
  KvGLLayer& layer = Layer();
  // The flag word tells which callbacks ReadFlagWord registered. They go first, so that no surface
  // change can recreate a surface during the teardown.
  if (layer.flagWord & KVGL_FLAG_RECREATE_ON_RESIZE) vktSurfaceUnRegister(1, &OnSurfaceChanged);
  if (layer.flagWord & KVGL_FLAG_RECREATE_ON_RESUME) vktDeviceUnRegister(1, &OnSurfaceChanged);
  if (!force && !layer.madeHere) return;
  if (layer.display != nullptr) {
    // Nothing may be current when the context and surface are destroyed, or EGL would defer their
    // destruction.
    eglMakeCurrent(layer.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (layer.context != nullptr) {
      eglDestroyContext(layer.display, layer.context);
      layer.context = nullptr;
    }
    if (layer.surface != nullptr) {
      eglDestroySurface(layer.display, layer.surface);
      layer.surface = nullptr;
    }
    eglTerminate(layer.display);
    layer.display = nullptr;
  }
  layer.initialised = false;
}

namespace {

bool EGLCreate() {
  KvGLLayer& layer = Layer();
  // Set before anything can fail: the error paths below call KvGLEGLShutdown(false), which tears
  // down only what was made here.
  layer.madeHere = true;
  layer.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  const EGLBoolean ok = eglInitialize(layer.display, &major, &minor);
  if (!ok && eglGetError() != EGL_SUCCESS) {
    // A null display is what KvGLSwapBuffers and the shutdown test for, so neither touches a
    // display that did not start.
    layer.display = nullptr;
    return false;
  }

  EGLConfig chosen = nullptr;
  const bool choiceMade = KvGLChooseConfig(layer.display, &chosen);
  s32 forcedId = 0;
  EGLConfig forced = nullptr;
  // A configured ID wins over the layer's own choice, even when that choice failed. An ID the
  // display does not have falls back to the choice.
  if (vktConfigGetInt("GL", "ForceConfigID", &forcedId) == 0 && KvGLConfigFromId(layer.display, forcedId, &forced)) {
    layer.config = forced;
  } else if (choiceMade) {
    layer.config = chosen;
  } else {
    KvGLEGLShutdown(false);
    return false;
  }
  layer.configId = 0;
  eglGetConfigAttrib(layer.display, layer.config, EGL_CONFIG_ID, &layer.configId);

  const s32 version = vktGLGetInt(kGLVersion);
  // The major version sits above the low byte: 0x200 asks for client version 0x200 >> 8 = 2, while
  // 0x101 masks to 0x100 and takes the other branch, where EGL's default of a version 1 context
  // applies.
  if ((version & ~0xFF) > 0x100) {
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, version >> 8, EGL_NONE};
    layer.context = eglCreateContext(layer.display, layer.config, EGL_NO_CONTEXT, attributes);
  } else {
    layer.context = eglCreateContext(layer.display, layer.config, EGL_NO_CONTEXT, nullptr);
  }
  // Shutdown checks each handle for null, so it can be called from a half-finished start.
  if (layer.context == nullptr) {
    KvGLEGLShutdown(false);
    return false;
  }
  layer.surface = eglCreateWindowSurface(layer.display, layer.config,
                                         reinterpret_cast<EGLNativeWindowType>(vktGLGetNativeWindow()), nullptr);
  if (layer.surface == nullptr || !eglMakeCurrent(layer.display, layer.surface, layer.surface, layer.context)) {
    KvGLEGLShutdown(false);
    return false;
  }
  return true;
}

}  // namespace

bool KvGLEGLStart() {
  KvGLLayer& layer = Layer();
  // A context that is already current on this thread is adopted instead of making a second one.
  // With madeHere false, an unforced shutdown leaves it alive for its owner.
  if (eglGetCurrentContext() != nullptr) {
    layer.madeHere = false;
    layer.display = eglGetCurrentDisplay();
    layer.surface = eglGetCurrentSurface(EGL_DRAW);
    layer.context = eglGetCurrentContext();
    layer.configId = 0;
    eglQueryContext(layer.display, layer.context, EGL_CONFIG_ID, &layer.configId);
    // The context tells its config's ID, which is no config handle.
    layer.config = nullptr;
    KvGLConfigFromId(layer.display, layer.configId, &layer.config);
  } else if (!EGLCreate()) {
    return false;
  }

  layer.glVersion = vktGLGetInt(kGLVersion);
  layer.programmable = layer.glVersion >= 0x200;
  // glGetString needs a current context, which both branches above have provided by now.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  layer.gpuKind = 0;
  layer.angle = false;
  if (renderer != nullptr) {
    // Kind 2 needs all three substrings, kind 1 is "PVRVFrame" without the full pair, and 0 is
    // everything else. A renderer with "PVRVFrame" and "Intel" but no "GM" is thus kind 1.
    if (std::strstr(renderer, "PVRVFrame") != nullptr)
      layer.gpuKind = std::strstr(renderer, "Intel") != nullptr && std::strstr(renderer, "GM") != nullptr ? 2 : 1;
    layer.angle = std::strstr(renderer, "ANGLE") != nullptr;
  }
  // Comes after the context is current because it may clear and swap the framebuffer.
  ReadFlagWord();
  layer.initialised = true;
  return true;
}

namespace {

// Fills every property, replacing whatever KvGLSetInt stored before. The configuration overrides
// the default, and the last loop then overrides the configuration: "ConsistentHandles" = 0 with
// "CacheVBOs" = 1 ends with consistent handles on. "CacheVBOPointers" lies outside that range and
// does not force them.
void ReadProperties() {
  KvGLLayer& layer = Layer();
  const s32 cacheDefault = vktGLGetInt(kGLContextMayBeLost) != 0 ? 1 : 0;
  for (s32 id = 0; id < KVGL_PROPERTY_COUNT; ++id) {
    const bool cacheKey = id >= KVGL_CACHE_TEXTURES && id <= KVGL_CACHE_SHADERS;
    s32 value = cacheKey ? cacheDefault : kProperties[id].value;
    if (kProperties[id].key != nullptr) vktConfigGetInt("gl", kProperties[id].key, &value);
    layer.properties[id] = value;
  }
  // Kept contents are rebuilt under the layer's own handles.
  for (s32 id = KVGL_CACHE_TEXTURES; id <= KVGL_CACHE_SHADERS; ++id)
    if (layer.properties[id] != 0) layer.properties[KVGL_CONSISTENT_HANDLES] = 1;
}

}  // namespace

KvGLLayer& KvGLState() { return Layer(); }

bool KvGLInit() {
  KvGLLayer& layer = Layer();
  // Only the first call starts the layer. Later ones just add a reference and report its state,
  // and each needs its own KvGLTerminate.
  if (layer.referenceCount++ > 0) return KvGLIsInitialised();
  if (!KvGLEGLStart()) return false;
  if (vktGLGetInt(kGLContextMayBeLost) != 0) {
    vktGLRegister(0, &OnSuspend, nullptr);
    vktGLRegister(1, &OnResume, nullptr);
  }
  ReadProperties();
  // Set before the set-up calls below, since KvGLHeapScope installs this table only once its
  // malloc is filled in.
  layer.allocation = KvMallocTable{&vktMallocBase, &vktReallocBase, &vktFreeBase};
  KvGLExtensionScan();
  KvGLViewSetUp();
  KvGLTextureTrackingSetUp();
  KvGLBufferTrackingSetUp();
  // Must follow the extension scan, which supplies the flag. Under 2.0 and up framebuffers are
  // core, so no extension is needed.
  if (layer.programmable || KvGLExtAvailable(KVGL_EXT_FRAMEBUFFER_OBJECT)) KvGLFramebufferTrackingSetUp();
  KvGLShaderEntriesSetUp();
  KvGLStateRecordSetUp();
  KvGLBlitInit();
  layer.suspended = false;
  return true;
}

void KvGLTerminate() {
  KvGLLayer& layer = Layer();
  if (layer.referenceCount <= 0) return;
  // With two references the first call takes the count from 2 to 1 and returns; the second does
  // the teardown.
  if (--layer.referenceCount > 0 || !layer.initialised) return;
  if (vktGLGetInt(kGLContextMayBeLost) != 0) {
    vktGLUnRegister(0, &OnSuspend);
    vktGLUnRegister(1, &OnResume);
  }
  // All GL objects are released before KvGLEGLShutdown, because deleting their names needs the
  // context to be current still.
  KvGLBlitTerminate();
  KvGLFramebufferTrackingRelease();
  KvGLShaderEntriesRelease();
  KvGLStateRecordRelease();
  KvGLTextureTrackingRelease();
  KvGLBufferTrackingRelease();
  KvGLViewRelease();
  KvGLEGLShutdown(false);
  layer.suspended = true;
}

bool KvGLIsInitialised() { return Layer().initialised; }

EGLDisplay KvGLGetEGLDisplay() { return Layer().display; }
EGLSurface KvGLGetEGLSurface() { return Layer().surface; }
EGLContext KvGLGetEGLContext() { return Layer().context; }

void KvGLSwapBuffers() {
  KvGLLayer& layer = Layer();
  if (layer.display != nullptr) eglSwapBuffers(layer.display, layer.surface);
}

s32 KvGLGetInt(s32 id) {
  switch (id) {
    // These three come from the view's present state, not from the property table, so a value
    // stored for them with KvGLSetInt is not what is read back.
    case KVGL_WIDTH: return KvGLViewState().viewWidth;
    case KVGL_HEIGHT: return KvGLViewState().viewHeight;
    case KVGL_ROTATE: return KvGLViewRotation();
    default: return id > 0 && id < KVGL_PROPERTY_COUNT ? Layer().properties[id] : 0;
  }
}

void KvGLSetInt(s32 id, s32 value) {
  if (id < 0 || id >= KVGL_PROPERTY_COUNT) return;
  Layer().properties[id] = value;
  // Only the virtual-screen properties feed the view, and before the start there is no view to
  // recompute.
  if (id >= KVGL_VIRTUAL_WIDTH && id <= KVGL_VIRTUAL_RESOLUTION && Layer().initialised) KvGLViewRecompute();
}

// The program-binary entries come back as the layer's wrappers, which
// translate the program handle and record the binary.
EGLProcAddress KvGLGetProcAddress(const char* name) {
  EGLProcAddress entry = eglGetProcAddress(name);
  // The wrapper is looked up only when EGL has the entry, so null still tells the caller that the
  // function is unavailable.
  if (entry == nullptr || name == nullptr) return entry;
  EGLProcAddress own = KvGLProgramBinaryWrapper(name);
  return own != nullptr ? own : entry;
}

s32 KvGLRegister(s32 callbackId, KvGLCallbackFn function, void* userData) {
  KvGLLayer& layer = Layer();
  // A full table answers 1 and stores nothing. Duplicates are not filtered: a function registered
  // twice for an id is called twice and takes two slots.
  if (layer.callbackCount >= kKvGLCallbackMax) return 1;
  layer.callbacks[layer.callbackCount++] = KvGLCallbackRecord{callbackId, function, userData};
  return 0;
}

s32 KvGLUnRegister(s32 callbackId, KvGLCallbackFn function) {
  KvGLLayer& layer = Layer();
  s32 kept = 0;
  // Packs the kept records to the front in their old order and drops every match, whatever its
  // user data. From A, B, A, removing A leaves B with a count of 1 and returns 0; with no match
  // the result is 1.
  for (s32 i = 0; i < layer.callbackCount; ++i) {
    const KvGLCallbackRecord& record = layer.callbacks[i];
    if (record.id == callbackId && record.function == function) continue;
    layer.callbacks[kept++] = record;
  }
  const bool removed = kept != layer.callbackCount;
  layer.callbackCount = kept;
  return removed ? 0 : 1;
}

void KvGLNotify(s32 callbackId) {
  KvGLLayer& layer = Layer();
  // The count is read again each round, so a function that a callback registers for the same id is
  // called in this same pass.
  for (s32 i = 0; i < layer.callbackCount; ++i) {
    const KvGLCallbackRecord record = layer.callbacks[i];
    if (record.id == callbackId) record.function(callbackId, record.userData);
  }
}

// ---- Error latch ----

GLenum kvgl::glGetError() {
  KvGLLayer& layer = Layer();
  // A latched error is handed out once, ahead of GL's own, and the latch is then emptied. Both
  // GL_NO_ERROR, which KvGLErrorFetch stores when GL had no error, and kKvGLNoLatchedError count
  // as empty.
  if (layer.pendingError != GL_NO_ERROR && layer.pendingError != kKvGLNoLatchedError) {
    const GLenum error = layer.pendingError;
    layer.pendingError = kKvGLNoLatchedError;
    return error;
  }
  return ::glGetError();
}

namespace {
bool NothingLatched() {
  const u32 latched = Layer().pendingError;
  return latched == GL_NO_ERROR || latched == kKvGLNoLatchedError;
}
}  // namespace

GLenum KvGLErrorFetch() {
  // Reading GL's error clears it there, so an occupied latch is left alone: fetching now would
  // overwrite the older error before the caller saw it.
  if (!NothingLatched()) return GL_NO_ERROR;
  const GLenum error = ::glGetError();
  Layer().pendingError = error;
  return error;
}

void KvGLErrorExpect(GLenum error) {
  if (!NothingLatched()) return;
  KvGLLayer& layer = Layer();
  layer.pendingError = ::glGetError();
  // After expecting GL_INVALID_ENUM, that very error vanishes, while GL_INVALID_VALUE stays
  // latched for the next kvgl::glGetError.
  if (layer.pendingError == error) layer.pendingError = kKvGLNoLatchedError;
}

// Overwrites whatever is latched, unlike the two functions above.
void KvGLErrorLatch(u32 error) { Layer().pendingError = error; }

// ---- Bookkeeping heap ----

namespace {
constexpr s32 kMemoryCurrentHeap = 0, kMemoryHeapSize = 1, kMemoryHeapFlags = 5;
constexpr s32 kLayerHeap = 6;
constexpr s32 kHeapInactive = 4;
constinit bool g_layerHeapExists = false;
constinit bool g_layerHeapMissingReported = false;

// Heap 6 exists only where the runtime was given its size ([vkt] MemSize6);
// selecting a heap that does not exist would make every later allocation fail.
bool LayerHeapExists() {
  // Only a positive answer is remembered. A missing heap is probed again on each call, but
  // reported once.
  if (g_layerHeapExists) return true;
  const s32 current = vktMemoryGetInt(kMemoryCurrentHeap);
  // Size and flags are asked of the selected heap, so heap 6 is selected for the questions and the
  // former heap put back afterwards.
  if (vktMemorySetInt(kMemoryCurrentHeap, kLayerHeap) == 0) {
    g_layerHeapExists =
        vktMemoryGetInt(kMemoryHeapSize) > 0 && (vktMemoryGetInt(kMemoryHeapFlags) & kHeapInactive) == 0;
    vktMemorySetInt(kMemoryCurrentHeap, current);
  }
  if (!g_layerHeapExists && !g_layerHeapMissingReported) {
    g_layerHeapMissingReported = true;
    vktDebugOutputString("KvGL: heap 6 does not exist ([vkt] MemSize6 is not set); GL bookkeeping uses the current heap");
  }
  return g_layerHeapExists;
}
}  // namespace

// Redirects both the runtime's current heap and the malloc table for the scope's lifetime. The
// current heap is saved first, before the probe below changes it for a moment.
KvGLHeapScope::KvGLHeapScope() : savedHeap_(vktMemoryGetInt(kMemoryCurrentHeap)), heapSwitched_(false) {
  if (LayerHeapExists()) heapSwitched_ = vktMemorySetInt(kMemoryCurrentHeap, kLayerHeap) == 0;
  KvMallocTableGet(&savedTable_);
  const KvMallocTable& own = Layer().allocation;
  // Before KvGLInit fills the table its malloc is null, and the caller's table stays in use.
  if (own.malloc != nullptr) KvMallocTableSet(&own);
}

// Undoes the constructor in reverse. The saved table is put back in either case, the heap only if
// the switch succeeded. Nested scopes work because each restores what it found.
KvGLHeapScope::~KvGLHeapScope() {
  KvMallocTableSet(&savedTable_);
  if (heapSwitched_) vktMemorySetInt(kMemoryCurrentHeap, savedHeap_);
}
