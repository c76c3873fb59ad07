// The renderer's start and stop: the state object, the [ZR] keys, the
// capability word, the operation tables and the GL set-up.
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/geom/kv_geom.h"
#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_mem_bucket.h"
#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/kv_colour_reduction.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_compression.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_cube_map.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_overlay.h"
#include "graphics/zr/kv_zr_program_cache.h"
#include "graphics/zr/kv_zr_programmable.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_technique.h"
#include "graphics/zr/kv_zr_upload.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;  // the GL numbers

// Starts and stops the renderer, counted so that nested KvZrInit and KvZrTerminate calls share one
// state object. The first start builds the state in zeroed memory, reads the keys, settles the
// capability word, registers the classes and installs the fixed-function and then the programmable
// module. Each installation merges function pointers into g_kvZrOps and runs GLStart, whose
// one-time part relies on the keys and capabilities already read. The last stop ends the parts
// that need GL before GL itself, then frees the state and empties the tables.
KvZrState* g_kvZr = nullptr;
KvZrOperations g_kvZrOps = {};

const char kKvZrUnsupportedText[] =
    "This build does not support SW rendering, and the device does not have HW support.";

namespace {

s32 g_initCount = 0;
// The memory bucket current at the first KvZrInit; KvZrTerminate switches to it while it releases
// things.
s32 g_savedBucket = 0;
bool g_glStartedOnce = false;
bool g_glLayerStarted = false;
// True only for classes registered here, in the order of the RegisterClassOnce calls, so that
// KvZrTerminate leaves alone those that were already known.
bool g_classesRegistered[4] = {false, false, false, false};
KvZrSettings g_settings;

// The module tables: the primitive module (position setters, colour
// adjustment, lighting set-up, draw call), the GL module of the fixed-function
// path (clear, flush, swap, material application and release) and the
// programmable path's own flush and lighting set-up.
KvZrModule g_primitiveModule = {};
KvZrModule g_fixedModule = {};
KvZrModule g_programmableModule = {};

bool ZrKey(const char* key, s32* out) { return vktConfigGetInt("ZR", key, out) == 0; }
// The fallback is loaded first and so stands unless the config call writes a value.
s32 ZrInt(const char* key, s32 fallback) {
  s32 value = fallback;
  ZrKey(key, &value);
  return value;
}

// A surface-size event: kept for the per-frame display check.
s32 OnSurfaceChanged(void* event, void*) {
  // Only records the event; KvZrDisplayCheck acts on it later. A null event keeps the previous
  // data but still marks a change.
  if (g_kvZr == nullptr) return 0;
  if (event != nullptr) std::memcpy(g_settings.surfaceEvent, event, sizeof g_settings.surfaceEvent);
  g_kvZr->surfaceChangePending = true;
  return 0;
}

// Brightness levels of DispBright 0-15.
constexpr s16 kBrightness[16] = {15, 14, 13, 12, 11, 10, 10, 10, 9, 7, 5, 4, 3, 2, 1, 0};

// Capability override keys in bit order (null: no key).
constexpr const char* kCapabilityKeys[15] = {
    "AllowCTISurfaces", "AllowEGLSurfaces", "AllowFBOSurfaces",    "NoMakeCurrentAfterSwap", "FlushTexturesOnResume",
    "RGBAUpload",       "GlesDepthBuffFixedPoint", "Power2Surfaces", "RGB888Surfaces",       "CompileShaders",
    "AlphaBlendInFF",   nullptr,            "TBDR",                "PersistentDepth",        nullptr};

void ConstructState(KvZrState& s) {
  // The object came zero-filled: the lists and arrays are empty.
  g_kvZr = &s;
  s.renderFlags = KVZR_RF_DEFAULT;
  std::memset(s.clearColour, 0, 4);
  const u8 grey[4] = {128, 128, 128, 255};
  std::memcpy(s.materialAmbient, grey, 4);
  s.frameMark = vktTimerGetMs();
  // 1000 ms in units of 1/4096 ms, a placeholder until KvZrSwapBuffers has counted ten frames.
  s.frameTime = 4096000;
  s.forcedDepth = -1.0f;
  s.fogStart = 0.0f;  // the colour came zero-filled
  s.fogEnd = 1.0f;

  auto* material = new (std::nothrow) CKvMaterial(CKvMaterial::FromScratch{});
  s.defaultMaterial = material;
  // A failed allocation does not stop the start; defaultMaterial is then simply null.
  if (material != nullptr) {
    material->mFlags &= ~3u;
    material->SetAlphaMode(KV_ALPHA_DEFAULT);
    material->SetBlendMode(KV_BLEND_MODULATE);
    material->SetEffectPreset(0);
    if (ZrInt("LegacyMaterialDefaults", 0) != 0) {
      s.optionFlags |= KVZR_OPT_LEGACY_MATERIALS;
      const u8 emissive[4] = {0, 0, 0, 255};
      std::memcpy(material->mEmissive, emissive, 4);
      std::memcpy(material->mAmbient, grey, 4);
      std::memcpy(material->mDiffuse, grey, 4);
    } else {
      const u8 white[4] = {255, 255, 255, 255};
      std::memset(material->mEmissive, 0, 4);
      std::memcpy(material->mAmbient, white, 4);
      std::memcpy(material->mDiffuse, white, 4);
    }
  }
  s.sortMode = 3;
  s.sortOpaque = 1;
  s.sortBlended = 1;
  s.sortScreen = 0;
}

// The state was built by placement new in kvcrt::malloc memory, so it ends with an explicit
// destructor call and kvcrt::free, never with delete. The default material and the lists are
// released while g_kvZr still points at the state.
void DestroyState(KvZrState* s) {
  delete s->defaultMaterial;
  s->defaultMaterial = nullptr;
  s->materialsUsed.SetCapacity(0);
  s->animatingMaterials.SetCapacity(0);
  g_kvZr = nullptr;
  s->~KvZrState();
  kvcrt::free(s);
}

// Builds the capability word in layers: a broad default, the EGL query, the Disable keys, the
// renderer name, the GL version and last the override keys, so a later layer wins over an earlier
// one. An unsupported device is recorded and reported, but the start carries on.
void DetectCapabilities(KvZrState& s) {
  bool unsupported = false;
  const s32 version = vktGLGetInt(0);
  g_glLayerStarted = KvGLInit();
  // The major version sits in the high byte, so anything below 0x100 is less than 1.0.
  if (version < 0x100 || !g_glLayerStarted) unsupported = true;

  const char* vendor = nullptr;
  const char* renderer = nullptr;
  if (g_glLayerStarted) {
    vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  }
  // All 15 capability bits start on except the tile-based one, which the renderer name or a key
  // can add.
  u32 word = 0x7FFFu & ~KVZR_CAP_TILE_BASED;
  if (g_glLayerStarted) {
    // A config whose widest pbuffer is 0 offers no EGL surfaces. Starting at -1 keeps an unwritten
    // value from passing for that 0.
    EGLint maxWidth = -1;
    const KvGLLayer& layer = KvGLState();
    if (layer.display != nullptr &&
        eglGetConfigAttrib(layer.display, layer.config, EGL_MAX_PBUFFER_WIDTH, &maxWidth) && maxWidth == 0)
      word &= ~KVZR_CAP_EGL_SURFACES;
  }
  if (ZrInt("DisableFBOSurface", 0) != 0) word &= ~KVZR_CAP_FBO_SURFACES;
  if (ZrInt("DisableCTISurface", 0) != 0) word &= ~KVZR_CAP_CTI_SURFACES;
  if (ZrInt("DisableEGLSurface", 0) != 0) word &= ~KVZR_CAP_EGL_SURFACES;

  if (renderer != nullptr) {
    // Matches by substring, and the first hit ends the chain. The empty branches therefore matter:
    // they leave the word alone but keep later names, and the vendor test, from being tried.
    auto has = [](const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; };
    if (has(renderer, "PowerVR")) {
      word |= KVZR_CAP_TILE_BASED;
    } else if (has(renderer, "GoForce") || has(renderer, "Imageon")) {
    } else if (has(renderer, "Mali")) {
      word &= ~KVZR_CAP_RGB888_SURFACES;
      word |= KVZR_CAP_TILE_BASED;
    } else if (has(renderer, "Hybrid") || has(renderer, "Nokia") || has(renderer, "MSM6500")) {
      unsupported = true;
    } else if (has(renderer, "MSM7")) {
      if (vktDeviceGetInt(0) == 2) word &= ~KVZR_CAP_NO_MAKE_CURRENT_AFTER_SWAP;
      else word &= ~KVZR_CAP_EGL_SURFACES;
    } else if (has(renderer, "Z430")) {
    } else if (has(renderer, "Android PixelFlinger")) {
      if (ZrInt("AllowAndroidPixelFlinger", 0) == 0) unsupported = true;
    } else if (has(renderer, "ANGLE")) {
      if (has(renderer, "DX11")) word &= ~KVZR_CAP_TARGETS_FLIPPED;
    } else if (has(vendor, "Nokia")) {
      unsupported = true;
    }
  }

  if (version >= 0x200) {
    word &= ~(KVZR_CAP_CTI_SURFACES | KVZR_CAP_POWER2_SURFACES);
    if (g_glLayerStarted) {
      // Starts as true, so a query that writes nothing leaves shader compiling enabled.
      GLboolean compiler = GL_TRUE;
      kvgl::glGetBooleanv(GL_SHADER_COMPILER, &compiler);
      if (!compiler) word &= ~KVZR_CAP_COMPILE_SHADERS;
    }
  }

  // Entry n of the key table governs bit n: Power2Surfaces is entry 7 and so sets or clears 0x80.
  // A missing key leaves the bit as detected, and null entries cannot be overridden.
  for (u32 bit = 0; bit < 15; ++bit) {
    s32 value = 0;
    if (kCapabilityKeys[bit] != nullptr && ZrKey(kCapabilityKeys[bit], &value)) {
      if (value != 0) word |= 1u << bit;
      else word &= ~(1u << bit);
    }
  }
  s.capabilities = word;
  s.unsupported = unsupported;
  if (unsupported) {
    KvErrorShow("%s", kKvZrUnsupportedText);
    KvDebugBreakIfAttached();
  }
}

// The one-time GL set-up of the first installation.
void GLSetUp(KvZrState& s) {
  KvGLSetInt(KVGL_VIRTUAL_RESOLUTION, 0);
  if (s.freeStreamData == 0) KvGLSetInt(KVGL_CACHE_VBO_POINTERS, 1);
  s.glVersion = u32(vktGLGetInt(0));
  // The high byte picks the mode: 0x101 >> 8 is 1, fixed; 0x200 >> 8 is 2, programmable.
  // KvZrDefaultGLState, called below, reads the result.
  s.apiMode = (s.glVersion >> 8) == 1 ? KVZR_API_FIXED : KVZR_API_PROGRAMMABLE;
  if (s.frontSlotCount) s.frontSlots = static_cast<KvZrPrimList*>(kvcrt::calloc(s.frontSlotCount, sizeof(KvZrPrimList)));
  if (s.backSlotCount) s.backSlots = static_cast<KvZrPrimList*>(kvcrt::calloc(s.backSlotCount, sizeof(KvZrPrimList)));
  // A failed allocation also zeroes its count, so a count above 0 goes with a real array.
  if (s.frontSlots == nullptr) s.frontSlotCount = 0;
  if (s.backSlots == nullptr) s.backSlotCount = 0;
  KvZrDefaultGLState();
  KvZrUploadSetMipmapOffset(ZrInt("GLMipmapOffset", 0));
  KvZrCompressionHandlersCreate();
  KvZrContextShadowInit();
  if (ZrInt("GL2FlatShading", 0) != 0) s.optionFlags |= KVZR_OPT_GL2_FLAT_SHADING;
}

// GL start, run by each installation; the one-time part only by the first.
void GLStart(KvZrState& s) {
  // KvZrInit installs two modules and so comes here twice; the hooks, GL set-up and shader start
  // must happen once.
  if (!g_glStartedOnce) {
    g_glStartedOnce = true;
    KvZrUploadRegisterHooks();
    GLSetUp(s);
    if (s.apiMode == KVZR_API_PROGRAMMABLE) {
      const s32 bytes = ZrInt("ShaderUniformShadowMem", 30000);
      if (bytes > 0) KvZrUniformShadowCreate(u32(bytes));
      KvZrShadersInit();
    }
  }
  s.apiMode = (u32(vktGLGetInt(0)) >> 8) == 1 ? KVZR_API_FIXED : KVZR_API_PROGRAMMABLE;
  // The API mode's own flush; its lighting set-up too (the fixed-function
  // one drives a pipeline OpenGL ES 2.0 does not have).
  const bool programmable = s.apiMode == KVZR_API_PROGRAMMABLE;
  // The choice follows the context's API mode, not the module being installed, and so replaces the
  // flush that Install has just stored.
  g_kvZrOps.flushLists = (programmable ? g_programmableModule : g_fixedModule).operations.flushLists;
  g_kvZrOps.setUpLighting =
      (programmable ? g_programmableModule : g_primitiveModule).operations.setUpLighting;
  s.glStarted = true;
  // KvZrDefaultGLState left lighting off, so the fixed-function path turns it on here.
  if (s.apiMode == KVZR_API_FIXED) kvgl::glEnable(GL_LIGHTING);
  KvZrClipReset();
  KvZrCursorReadKeys();
  KvZrSetClearColour(s.clearColour[0], s.clearColour[1], s.clearColour[2], s.clearColour[3]);
}

// Copies a module's own entries into the active table.
void Fill(const KvZrOperations& from) {
  // Treats the table as a plain array of pointers, so KvZrOperations may hold nothing but
  // pointer-sized entries. Null entries are skipped, which lets a later fill add to or replace an
  // earlier one without erasing it.
  void** to = reinterpret_cast<void**>(&g_kvZrOps);
  void* const* source = reinterpret_cast<void* const*>(&from);
  for (size_t i = 0; i < sizeof(KvZrOperations) / sizeof(void*); ++i)
    if (source[i] != nullptr) to[i] = source[i];
}

void Install(const KvZrModule& own) {
  Fill(g_primitiveModule.operations);
  KvZrOperations gl = g_fixedModule.operations;
  // Held back from the merge, since the flush is taken from the installed module below, even if it
  // is null.
  gl.flushLists = nullptr;
  Fill(gl);
  g_kvZrOps.flushLists = own.operations.flushLists;
  GLStart(*g_kvZr);
}

// Nothing outlives a material's batches in GL.
void ReleaseMaterialNothing(CKvMaterial*) {}

// Must run before Install. The programmable module supplies only a flush and a lighting set-up;
// swap, clear and material entries come from the fixed module in both modes.
void SetUpModules() {
  g_primitiveModule.operations = KvZrPrimitiveOperations();
  g_fixedModule.operations.flushLists = &KvZrFlushFixed;
  g_fixedModule.operations.swap = &KvZrSwap;
  g_fixedModule.operations.clear = &KvZrClearRequest;
  g_fixedModule.operations.applyMaterial = &KvZrApplyMaterial;
  g_fixedModule.operations.releaseMaterial = &ReleaseMaterialNothing;
  g_programmableModule.operations.flushLists = &KvZrFlushProgrammable;
  g_programmableModule.operations.setUpLighting = &KvZrLightingUniformsUpload;
}

template <typename T>
void RegisterClassOnce(const char* name, bool* registered) {
  // A class that is already known keeps its registration, and its flag stays false.
  if (KvClassFactoryGetSize(KvNameHash(name)) != 0) return;
  KvClassFactoryRegister<T>(name);
  *registered = true;
}

}  // namespace

KvZrSettings& KvZrSettingsGet() { return g_settings; }

bool KvZrInit() {
  // Later calls only raise the count, and each needs its own KvZrTerminate.
  if (g_initCount > 0) {
    ++g_initCount;
    return true;
  }
  KvUtilInit();
  KvGeomInit();
  g_savedBucket = KvMemBucketCurrentGet();

  void* memory = kvcrt::malloc(sizeof(KvZrState));
  // The count is still 0 here, so after undoing the two starts above nothing is left for
  // KvZrTerminate.
  if (memory == nullptr) {
    KvGeomTerminate();
    KvUtilTerminate();
    return false;
  }
  std::memset(memory, 0, sizeof(KvZrState));
  KvZrState& s = *new (memory) KvZrState();
  g_settings = KvZrSettings{};
  ConstructState(s);
  g_initCount = 1;
  g_glStartedOnce = false;
  const s32 unIndexed = ZrInt("UnIndexedStreamMax", 2048);
  // A negative key becomes 0 instead of wrapping to a huge unsigned count; the slot, cache and
  // animating-material keys get the same treatment.
  s.unIndexedStreamMax = unIndexed > 0 ? u32(unIndexed) : 0;
  KvZrUnIndexedStreamInit(s.unIndexedStreamMax);

  const s32 front = ZrInt("NumSlotsFront", 32), back = ZrInt("NumSlotsBack", 4);
  s.frontSlotCount = front > 0 ? u32(front) : 0;
  s.backSlotCount = back > 0 ? u32(back) : 0;
  s.orientationHandled = ZrInt("ScreenOrientAutoHandled", 1) != 0 ? 1 : 0;
  g_settings.printStringChars = ZrInt("PrintStringNumChars", 2048);
  g_settings.printStringCount = ZrInt("PrintStringNumStrings", 128);
  KvZrPrintStringsCreate(g_settings.printStringChars, g_settings.printStringCount);
  KvColourReductionRead();
  g_settings.colourReductionDump = ZrInt("ColourReductionDump", 0) != 0;
  if (ZrInt("DisableSurfaces", 0) != 0) s.optionFlags |= KVZR_OPT_NO_SURFACES;
  if (ZrInt("ForceFloatTransform", 0) != 0) s.optionFlags |= KVZR_OPT_FLOAT_TRANSFORM;

  if (s.orientationHandled) {
    s.surfaceCallbackRegistered = vktSurfaceRegister(1, &OnSurfaceChanged, nullptr) == 0;
    s.surfaceChangePending = false;
  }
  KvZrReset();

  if (ZrInt("DisplayFramerate", 0) != 0) s.renderFlags |= KVZR_RF_FRAME_RATE;
  if (ZrInt("DisableCustomShaders", 0) != 0) s.renderFlags |= KVZR_RF_NO_CUSTOM_SHADERS;
  s32 bright = 7;
  vktConfigGetInt("VKT", "DispBright", &bright);
  // The key is clamped to 0-15 before the lookup. Its default 7 gives level 10, at which
  // BrightnessOverlay draws nothing; 0 gives 15, the darkest, and 15 gives 0, the brightest.
  s.brightnessLevel = kBrightness[bright < 0 ? 0 : bright > 15 ? 15 : bright];
  s.noTextureUpload = ZrInt("NoTextureUpload", 0) != 0;
  s.uploadStreams = ZrInt("UploadStreams", 1) != 0;
  s.freeStreamData = ZrInt("FreeStreamData", 0) != 0;
  s32 animating = 0;
  // The presence of the key counts, not its value: even 0 sets the configured flag.
  if (ZrKey("NumAnimatingMaterials", &animating)) {
    s.animatingMaterials.Reserve(animating > 0 ? u32(animating) : 0);
    s.optionFlags |= KVZR_OPT_ANIMATING_CONFIGURED;
  }
  const bool fifo = ZrInt("DrawPriorityFIFO", 0) != 0;
  if (fifo) s.renderFlags |= KVZR_RF_PRIORITY_FIFO;
  // Provisional: KvZrDefaultGLState chooses again once the capability word tells which way depth
  // runs.
  s.depthFunction = fifo ? GL_LESS : GL_LEQUAL;

  // Has to come before the installations, as it starts the GL layer and fills the capability word
  // that GLStart's set-up reads.
  DetectCapabilities(s);

  const s32 cacheSize = ZrInt("DataCacheSize", 16384);
  KvZrDataCacheCreate(cacheSize > 0 ? u32(cacheSize) : 0);

  RegisterClassOnce<CKvTexture>("CKvTexture", &g_classesRegistered[0]);
  RegisterClassOnce<CKvMaterial>("CKvMaterial", &g_classesRegistered[1]);
  RegisterClassOnce<CKvZrShaderTechnique>("CKvZrShaderTechnique", &g_classesRegistered[2]);
  RegisterClassOnce<CKvZrCubeMap>("CKvZrCubeMap", &g_classesRegistered[3]);

  SetUpModules();
  // The first call also does the one-time GL set-up. GLStart picks the flush and lighting by API
  // mode, so the second call does not force the programmable path on a 1.x context.
  Install(g_fixedModule);
  Install(g_programmableModule);
  return true;
}

void KvZrTerminate() {
  // Surplus calls are ignored, and only the call that brings the count to 0 tears anything down.
  if (g_initCount <= 0) return;
  if (--g_initCount > 0) return;
  KvZrState& s = *g_kvZr;
  // Memory is released under the bucket noted at the start, and the caller's own bucket is put
  // back near the end.
  const s32 entryBucket = KvMemBucketCurrentGet();
  KvMemBucketSetCurrent(g_savedBucket);

  kvcrt::free(s.frontSlots);
  kvcrt::free(s.backSlots);
  s.frontSlots = s.backSlots = nullptr;
  s.frontSlotCount = s.backSlotCount = 0;
  if (s.surfaceCallbackRegistered) {
    // Unregistered before the state is destroyed, so no surface event arrives for a renderer that
    // is gone.
    vktSurfaceUnRegister(1, &OnSurfaceChanged);
    s.surfaceCallbackRegistered = false;
  }
  // The debug font, the context shadow and the generated programs go while GL
  // is still there.
  KvZrOverlaysTerminate();
  KvZrContextShadowTerminate();
  KvZrShadersTerminate();
  if (g_glLayerStarted) KvGLTerminate();
  g_glLayerStarted = false;
  KvZrUploadRelease();
  KvZrCompressionHandlersDelete();

  for (KvZrModule* module : {&g_primitiveModule, &g_fixedModule, &g_programmableModule})
    if (module->terminate != nullptr) module->terminate();
  KvZrUniformShadowDestroy();
  // Classes are removed in the reverse of their registration order, and only those registered
  // here.
  if (g_classesRegistered[3]) KvClassFactoryRemove(KvNameHash("CKvZrCubeMap"));
  if (g_classesRegistered[2]) KvClassFactoryRemove(KvNameHash("CKvZrShaderTechnique"));
  if (g_classesRegistered[1]) KvClassFactoryRemove(KvNameHash("CKvMaterial"));
  if (g_classesRegistered[0]) KvClassFactoryRemove(KvNameHash("CKvTexture"));
  for (bool& registered : g_classesRegistered) registered = false;

  s.glStarted = false;
  g_glStartedOnce = false;
  KvZrDataCacheDestroy();
  KvZrUnIndexedStreamTerminate();
  // The reference s is dead after this call; the lines below touch only globals and locals.
  DestroyState(&s);

  // Emptied so that no entry from this run is still there when a later KvZrInit fills the tables
  // again.
  g_kvZrOps = KvZrOperations{};
  g_primitiveModule = g_fixedModule = g_programmableModule = KvZrModule{};
  KvMemBucketSetCurrent(entryBucket);
  KvGeomTerminate();
  KvUtilTerminate();
}

s32 KvZrInitCount() { return g_initCount; }
