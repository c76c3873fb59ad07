/*
 * Carries renderer textures and shader programs across the loss of the GL context. Adding a
 * texture or technique puts an entry in a linked list held in g_shadow; the suspend callback walks
 * that list to save, and the resume callback walks it to invalidate and then rebuild. Entry memory
 * comes from a private bucket or a separate runtime heap, switched in by the scoped ShadowMemory.
 * A restore yields to the platform as it goes, so a newer restore may start inside it, and
 * generation numbers decide which run continues. Render target switching sits here too, because
 * read-back and restore both have to get back to the window.
 */
#include "graphics/zr/kv_zr_context_shadow.h"

#include <cstring>
#include <new>

#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_mem_bucket.h"
#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_technique.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;  // the GL numbers

namespace {

// Bytes of [ZR] useGLContextShadow that are not shadow memory.
constexpr s32 kShadowOverhead = 952;
constexpr s32 kMemoryCurrentHeap = 0;
constexpr s32 kShadowHeap = 6;
constexpr s32 kGLCanLoseContext = 2;

struct Shadow {
  bool registered = false;
  bool enabled = false;
  bool shadowSurfaces = true;
  bool surfaceReadBack = false;
  s32 nesting = 0;
  // Counts the resume calls still on the stack, unlike nesting, which counts suspends not yet
  // matched by a resume.
  s32 restoreDepth = 0;
  u32 generation = 0;  // of the restore running (0: none)
  u32 generationCounter = 0;
  s32 configured = 0;  // [ZR] useGLContextShadow
  bool heapMode = false;
  void* block = nullptr;
  CKvMemBucketDLBuffer* bucket = nullptr;
  CKvZrContextShadowEntry* first = nullptr;
  CKvZrContextShadowEntry* last = nullptr;
  // Filled and read in the order of the caches array, which must stay the same in both switch
  // functions.
  s32 savedCaches[4] = {};
};

Shadow g_shadow;
KvZrRestoreProgressFn g_progress = nullptr;
u64 g_lastProgressDraw = 0;
// Holds the hooks found by the outermost ShadowMemory scope and is meaningful only while such a
// scope has the bucket's hooks installed.
KvMallocTable g_previousTable = {};

constexpr const char kOutOfMemory[] =
    "GL Context Shadow has run out of memory allocating %d remaining (%d LFB). Increase [%s] %s (currently %d)";

// Names the setting that governs the memory in use: MemSize6 when EGLTerminateOnSuspend is set,
// otherwise useGLContextShadow. It also runs when the bucket itself could not be made, hence the
// zero for the largest block.
void OutOfMemory(size_t size) {
  s32 egltTerminate = 0;
  vktConfigGetInt("gl", "EGLTerminateOnSuspend", &egltTerminate);
  s32 memSize6 = 0;
  vktConfigGetInt("vkt", "MemSize6", &memSize6);
  const bool heap = egltTerminate != 0;
  // The text has room for two numbers: the request and the largest free block.
  KvErrorShow(kOutOfMemory, s32(size), g_shadow.bucket ? g_shadow.bucket->GetLargestFreeBlock() : 0,
              heap ? "vkt" : "ZR", heap ? "MemSize6" : "useGLContextShadow", heap ? memSize6 : g_shadow.configured);
  KvDebugBreakIfAttached();
}

// The allocation hooks while the bucket is current: the bucket's own blocks
// (and new ones) go through it, others through the table found before.
void* ShadowRealloc(void* block, size_t size) {
  // Ownership decides the route, because code inside a scope may resize or free blocks that were
  // allocated before the scope opened. A null block is a new allocation and belongs to the bucket.
  if (block == nullptr || g_shadow.bucket->Owns(block)) {
    void* result = g_shadow.bucket->Realloc(block, size);
    if (result == nullptr && size != 0) OutOfMemory(size);
    return result;
  }
  return g_previousTable.realloc(block, size);
}
void* ShadowMalloc(size_t size) { return ShadowRealloc(nullptr, size); }
void ShadowFree(void* block) {
  if (block == nullptr) return;
  if (g_shadow.bucket->Owns(block)) g_shadow.bucket->Free(block);
  else g_previousTable.free(block);
}

// The shadow's memory current for one shadow operation. Scopes nest (a
// restore's uploads add nothing, but removals may run inside one).
class ShadowMemory {
 public:
  ShadowMemory() {
    // Only the outermost scope switches. A nested one would record the shadow's own hooks as the
    // previous table, and a foreign block would then send ShadowRealloc into itself without end.
    if (++depth_ > 1) return;
    if (g_shadow.bucket != nullptr) {
      KvMallocTableGet(&g_previousTable);
      const KvMallocTable own = {&ShadowMalloc, &ShadowRealloc, &ShadowFree};
      KvMallocTableSet(&own);
    } else if (g_shadow.heapMode) {
      savedHeap_ = vktMemoryGetInt(kMemoryCurrentHeap);
      savedBucket_ = KvMemBucketCurrentGet();
      vktMemorySetInt(kMemoryCurrentHeap, kShadowHeap);
      KvMemBucketSetCurrent(0);
    }
  }
  ~ShadowMemory() {
    if (--depth_ > 0) return;
    if (g_shadow.bucket != nullptr) {
      KvMallocTableSet(&g_previousTable);
    } else if (g_shadow.heapMode) {
      KvMemBucketSetCurrent(savedBucket_);
      vktMemorySetInt(kMemoryCurrentHeap, savedHeap_);
    }
  }
  ShadowMemory(const ShadowMemory&) = delete;
  ShadowMemory& operator=(const ShadowMemory&) = delete;

 private:
  // Static because the scopes share one switch: the outermost destructor puts back what the
  // outermost constructor found.
  static inline s32 depth_ = 0;
  static inline s32 savedHeap_ = 0;
  static inline s32 savedBucket_ = 0;
};

// Adds and removes are ignored while a restore runs. An add let through from an entry's own
// Restore would make RemoveEntriesOf delete the entry being executed.
bool Active() { return g_shadow.enabled && g_shadow.generation == 0; }

// A missing neighbour means the entry is at an end of the list, so the head or tail pointer is
// updated in its place.
void Unlink(CKvZrContextShadowEntry* entry) {
  (entry->mPrev ? entry->mPrev->mNext : g_shadow.first) = entry->mNext;
  (entry->mNext ? entry->mNext->mPrev : g_shadow.last) = entry->mPrev;
  entry->mPrev = entry->mNext = nullptr;
}

void Append(CKvZrContextShadowEntry* entry) {
  entry->mPrev = g_shadow.last;
  (g_shadow.last ? g_shadow.last->mNext : g_shadow.first) = entry;
  g_shadow.last = entry;
}

void RemoveEntriesOf(const void* object) {
  for (CKvZrContextShadowEntry* e = g_shadow.first; e != nullptr;) {
    // Read before the delete frees the entry. The walk goes on after a match because a retarget
    // can leave two entries on the same object.
    CKvZrContextShadowEntry* next = e->mNext;
    if (e->mObject == object) {
      Unlink(e);
      delete e;
    }
    e = next;
  }
}

void DeleteAllEntries() {
  while (g_shadow.first != nullptr) {
    CKvZrContextShadowEntry* e = g_shadow.first;
    Unlink(e);
    delete e;
  }
}

// A restore that finds a newer one started after its yield stops.
bool Overtaken(u32 generation) { return g_shadow.generation != generation; }

// Must run once per takeover: a second call would overwrite the saved settings with the zeros set
// here.
void SwitchCachesOff() {
  const s32 caches[4] = {KVGL_CACHE_TEXTURES, KVGL_CACHE_VBOS, KVGL_CACHE_SURFACES, KVGL_CACHE_SHADERS};
  for (u32 i = 0; i < 4; ++i) {
    g_shadow.savedCaches[i] = KvGLGetInt(caches[i]);
    KvGLSetInt(caches[i], 0);
  }
}

void SwitchCachesBack() {
  const s32 caches[4] = {KVGL_CACHE_TEXTURES, KVGL_CACHE_VBOS, KVGL_CACHE_SURFACES, KVGL_CACHE_SHADERS};
  for (u32 i = 0; i < 4; ++i) KvGLSetInt(caches[i], g_shadow.savedCaches[i]);
}

void Unregister() {
  KvGLUnRegister(KVGL_CALLBACK_CONTEXT_LOST, &KvZrContextShadowSuspend);
  KvGLUnRegister(KVGL_CALLBACK_CONTEXT_RESTORED, &KvZrContextShadowResume);
  g_shadow.registered = false;
}

// An untextured scratch rectangle of one colour over (x, y, w, h), lighting off.
void FlatRect(s16 x, s16 y, s16 w, s16 h, const u8 colour[4]) {
  CKvMaterial* material = KvZrScratchMaterialNew();
  if (material == nullptr) return;
  std::memcpy(material->mAmbient, colour, 4);
  material->SetAlphaMode(KV_ALPHA_NONE);
  KvZrSetMaterial(material);
  KvZrScreenRectDrawFull(x, y, w, h, nullptr);
}

// Converts rows read from GL (RGBA bytes, bottom row first) into the image.
void StoreTile(const u8* read, u32 tileWidth, u32 tileHeight, u32 x0, u32 y0, CKvImage* image) {
  const u32 format = image->mFormat;
  for (u32 row = 0; row < tileHeight; ++row) {
    // GL's first row is the bottom one, so rows are stored upside down. With y0 256 and a 256-row
    // tile, row 0 goes to y 511; in an image 300 high that is skipped, and row 212 is the first
    // one stored, at y 299.
    const u32 y = y0 + tileHeight - 1 - row;
    if (y >= image->mHeight) continue;
    const u8* from = read + size_t(row) * tileWidth * 4;
    u8* to = image->mTexels + size_t(y) * image->mPitch;
    for (u32 column = 0; column < tileWidth && x0 + column < image->mWidth; ++column) {
      const u8* p = from + column * 4;
      const u32 x = x0 + column;
      // The 16-bit formats keep the top bits of each channel. Red 255, green 128, blue 0 becomes
      // 31, 32, 0, which packs to 0xFC00; in RGBA_4444 with alpha 255 it becomes 0xF80F.
      if (format == RGB_565) {
        const u16 v = u16(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        std::memcpy(to + x * 2, &v, 2);
      } else if (format == RGBA_4444) {
        const u16 v = u16(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4));
        std::memcpy(to + x * 2, &v, 2);
      } else if (format == BGR_888) {
        std::memcpy(to + x * 3, p, 3);
      } else if (format == ABGR_8888) {
        std::memcpy(to + x * 4, p, 4);
      }
    }
  }
}

}  // namespace

// ---- Entries ----

CKvZrContextShadowEntryTexture::CKvZrContextShadowEntryTexture(CKvTexture* texture)
    : CKvZrContextShadowEntry(texture) {
  // Such a texture still has its image after the loss, so the entry keeps no copy and Restore just
  // uploads again.
  if (texture->mFlags & (KV_TEX_KEEP_IMAGE | KV_TEX_KEEP_IMAGE2)) return;
  mCopy = new (std::nothrow) CKvImage(texture->mImage);
  if (mCopy == nullptr) return;
  // Texels borrowed from a shared image stay borrowed; everything else is ours.
  mCopy->MakeDataOwned((texture->mFlags & KV_TEX_SHARED_TEXELS) ? 2 : 3);
}

CKvZrContextShadowEntryTexture::~CKvZrContextShadowEntryTexture() { delete mCopy; }

void CKvZrContextShadowEntryTexture::Save() {
  auto* texture = static_cast<CKvTexture*>(mObject);
  // Read-back is for textures whose pixels exist only in GL: the copy has neither texels nor
  // palette, yet the texture was uploaded.
  if (mCopy == nullptr || mCopy->mTexels != nullptr || mCopy->mPalette != nullptr) return;
  if (!(texture->mFlags & KV_TEX_UPLOADED)) return;
  // Without ShadowSurfaces the copy records just format and size. It has no texels then, so
  // Restore leaves the texture's image alone.
  if (g_shadow.shadowSurfaces) {
    if (KvZrTextureReadBack(texture, mCopy)) g_shadow.surfaceReadBack = true;
  } else {
    *mCopy = CKvImage();
    mCopy->SetFormat(texture->mImage.mFormat);
    mCopy->SetWidth(texture->mImage.mWidth);
    mCopy->SetHeight(texture->mImage.mHeight);
    mCopy->RecomputePitch();
  }
}

void CKvZrContextShadowEntryTexture::Invalidate() {
  auto* texture = static_cast<CKvTexture*>(mObject);
  // The flags and the name describe objects of the lost context. Resume clears them on every entry
  // before the first Restore, since a new context may hand out the same name numbers again.
  texture->mFlags &= ~(KV_TEX_UPLOADED | KV_TEX_CLAMP_SENT);
  texture->mGLName = kKvTextureNoName;
}

void CKvZrContextShadowEntryTexture::Restore() {
  auto* texture = static_cast<CKvTexture*>(mObject);
  if (mCopy != nullptr && mCopy->mTexels != nullptr) {
    // The texture gets data of its own, so the entry's copy stays available for the next loss.
    texture->mImage.CopyFrom(*mCopy);
    texture->mImage.MakeDataOwned(3);
  }
  // The flag and the UV scale are held across Upload and put back afterwards, so that a restore
  // leaves texture coordinates as they were before the loss.
  const u32 kept13 = texture->mFlags & KV_TEX_KEPT13;
  const float uvScale[2] = {texture->mUVScale[0], texture->mUVScale[1]};
  texture->mFlags &= ~KV_TEX_KEPT13;
  texture->Upload();
  texture->mUVScale[0] = uvScale[0];
  texture->mUVScale[1] = uvScale[1];
  texture->mFlags |= kept13;
}

// The program is released while its context still exists; Restore builds a new one if the renderer
// is in programmable mode.
void CKvZrContextShadowEntryShader::Save() { static_cast<CKvZrShaderTechnique*>(mObject)->ReleaseProgram(); }

void CKvZrContextShadowEntryShader::Restore() {
  if (g_kvZr != nullptr && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE)
    static_cast<CKvZrShaderTechnique*>(mObject)->Build();
}

// ---- Start and end ----

void KvZrContextShadowInit() {
  if (g_shadow.registered) return;
  const s32 losable = vktGLGetInt(kGLCanLoseContext);
  s32 configured = 0, legacy = 0, surfaces = 1;
  vktConfigGetInt("ZR", "useGLContextShadow", &configured);
  // A context that cannot be lost needs no shadow unless the setting asks for one.
  if (losable <= 0 && configured == 0) return;
  vktConfigGetInt("ZR", "useLegacyContextShadow", &legacy);
  if (legacy == 0) return;  // the GL layer's caching stays in charge

  SwitchCachesOff();
  vktConfigGetInt("ZR", "ShadowSurfaces", &surfaces);
  g_shadow.shadowSurfaces = surfaces != 0;
  g_shadow.configured = configured;
  g_progress = &KvZrRestoreProgressDraw;
  KvGLRegister(KVGL_CALLBACK_CONTEXT_LOST, &KvZrContextShadowSuspend, nullptr);
  KvGLRegister(KVGL_CALLBACK_CONTEXT_RESTORED, &KvZrContextShadowResume, nullptr);
  g_shadow.registered = true;
  // With no size configured the callbacks stay registered but no entries are kept: suspend flushes
  // the shader caches and resume resets the GL state.
  if (configured == 0) return;

  g_shadow.enabled = true;
  const s32 savedHeap = vktMemoryGetInt(kMemoryCurrentHeap);
  const s32 savedBucket = KvMemBucketCurrentGet();
  KvMemBucketSetCurrent(0);
  // A context that cannot be lost gets a fixed block sized by the setting; one that can uses a
  // runtime heap. For the block, a setting of 100000 leaves 100000 - 952 = 99048 bytes.
  if (losable <= 0) {
    const s32 size = configured - kShadowOverhead;
    if (size < 1) {
      KvErrorShow("Context shadow must be over '%d'", kShadowOverhead);
      KvDebugBreakIfAttached();
      // No shadow memory: the GL layer's caching stays in charge.
      g_shadow.enabled = false;
      // Undoes the takeover in full, so that neither callbacks nor disabled caches remain.
      Unregister();
      SwitchCachesBack();
      g_progress = nullptr;
    } else {
      g_shadow.block = kvcrt::malloc(size_t(size));
      if (g_shadow.block != nullptr)
        g_shadow.bucket = new (std::nothrow) CKvMemBucketDLBuffer(g_shadow.block, size_t(size), "ContextShadow");
      if (g_shadow.bucket == nullptr) {
        OutOfMemory(size_t(size));
        g_shadow.enabled = false;
      }
    }
  } else {
    g_progress = nullptr;
    vktMemoryHeapCreate(kShadowHeap);
    g_shadow.heapMode = true;
  }
  KvMemBucketSetCurrent(savedBucket);
  vktMemorySetInt(kMemoryCurrentHeap, savedHeap);
}

void KvZrContextShadowTerminate() {
  {
    // The inner block closes the scope before the bucket goes. Its destructor looks at
    // g_shadow.bucket to know what to put back, so g_shadow must not be reset while the scope is
    // open.
    ShadowMemory memory;
    DeleteAllEntries();
  }
  if (g_shadow.registered) Unregister();
  // The bucket manages the memory of the block, so it is destroyed before the block is freed.
  delete g_shadow.bucket;
  kvcrt::free(g_shadow.block);
  g_shadow = Shadow{};
  g_progress = nullptr;
}

// ---- Entries come and go ----

void KvZrContextShadowAddTexture(CKvTexture* texture) {
  if (!Active() || texture == nullptr) return;
  ShadowMemory memory;
  // Adding again replaces the old entry and moves the object to the end of the restore order.
  RemoveEntriesOf(texture);
  if (auto* entry = new (std::nothrow) CKvZrContextShadowEntryTexture(texture)) Append(entry);
}

void KvZrContextShadowAddShader(CKvZrShaderTechnique* technique) {
  if (!Active() || technique == nullptr) return;
  ShadowMemory memory;
  RemoveEntriesOf(technique);
  if (auto* entry = new (std::nothrow) CKvZrContextShadowEntryShader(technique)) Append(entry);
}

void KvZrContextShadowRemove(const void* object) {
  if (!Active() || object == nullptr) return;
  ShadowMemory memory;
  RemoveEntriesOf(object);
}

// The entry keeps its place in the list and its saved copy; only the object it will restore
// changes.
void KvZrContextShadowRetarget(const void* from, void* to) {
  if (!Active() || from == nullptr) return;
  for (CKvZrContextShadowEntry* e = g_shadow.first; e != nullptr; e = e->mNext)
    if (e->mObject == from) e->mObject = to;
}

// ---- Suspend and resume ----

s32 KvZrContextShadowSuspend(s32, void*) {
  // Only the first of several nested suspends saves, and only the matching last resume restores.
  if (++g_shadow.nesting > 1) return 0;
  ShadowMemory memory;
  g_shadow.surfaceReadBack = false;
  if (g_shadow.enabled) {
    for (CKvZrContextShadowEntry* e = g_shadow.first; e != nullptr; e = e->mNext) e->Save();
    // Read-back draws texture tiles on the screen, so they are covered before the context goes.
    if (g_shadow.surfaceReadBack) KvZrScreenClearBlack();
  }
  KvZrShaderCachesFlush();
  return 0;
}

s32 KvZrContextShadowResume(s32, void*) {
  // A resume without a suspend finds nesting at 0 and still restores.
  if (g_shadow.nesting > 0 && --g_shadow.nesting > 0) return 0;
  u32 count = 0;
  if (g_shadow.enabled)
    for (CKvZrContextShadowEntry* e = g_shadow.first; e != nullptr; e = e->mNext) {
      e->Invalidate();
      ++count;
    }
  ++g_shadow.restoreDepth;
  // If run 1 yields and run 2 starts, generation becomes 2. Run 2 finishes with restoreDepth at 1
  // and leaves generation alone; run 1 then sees 2 instead of 1, stops, and sets it to 0 as the
  // last one out.
  const u32 generation = ++g_shadow.generationCounter;
  g_shadow.generation = generation;
  {
    ShadowMemory memory;
    vktDeviceYield(10);
    if (!Overtaken(generation) && g_kvZr != nullptr) {
      KvZrDiscard();
      if (g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) eglBindAPI(EGL_OPENGL_ES_API);
      vktDeviceYield(5);
    }
    // Both conditions are tested again because the yields above may have let another callback run.
    if (!Overtaken(generation) && g_kvZr != nullptr) {
      KvZrState& s = *g_kvZr;
      KvZrDefaultGLState();
      KvZrSetClearColour(s.clearColour[0], s.clearColour[1], s.clearColour[2], s.clearColour[3]);
      CKvZrContextShadowEntry* e = g_shadow.enabled ? g_shadow.first : nullptr;
      bool overtaken = false;
      for (u32 i = 0; i < count && e != nullptr; ++i) {
        CKvZrContextShadowEntry* next = e->mNext;
        // Progress counts the entries already done: before the fourth of eight it is 3 * 4096 / 8
        // = 1536.
        if (g_progress != nullptr) g_progress(i * 4096 / count);
        e->Restore();
        vktDeviceYield(0);
        // Checked before next is used, since a newer restore has taken charge of the list.
        if (Overtaken(generation)) {
          overtaken = true;
          break;
        }
        e = next;
      }
      if (!overtaken) {
        // Wipes the progress bar and returns drawing to the window.
        KvZrClear(3);
        if (s.renderTarget != nullptr) KvZrRenderTargetRelease();
      }
    }
  }
  if (--g_shadow.restoreDepth == 0) g_shadow.generation = 0;
  return 0;
}

// ---- Progress, black fill and read-back ----

void KvZrRestoreProgressSet(KvZrRestoreProgressFn function) { g_progress = function; }
KvZrRestoreProgressFn KvZrRestoreProgressGet() { return g_progress; }

void KvZrRestoreProgressDraw(u32 progress) {
  if (g_kvZr == nullptr || progress == 0) return;
  const u64 now = vktTimerGetMs();
  if (now - g_lastProgressDraw < 1000) return;
  KvZrState& s = *g_kvZr;
  KvZrClear(3);
  const s16 width = s16(s.logicalWidth), height = s16(s.logicalHeight), bar = s16(s.logicalHeight / 16);
  const u8 grey[4] = {64, 64, 64, 255};
  FlatRect(0, s16(height - bar), width, bar, grey);
  KvZrSetMaterial(s.defaultMaterial);
  // The product is formed in 32 bits before it is narrowed: a width of 1280 at progress 1024 gives
  // 320 pixels.
  KvZrScreenRectDrawFull(0, s16(height - bar), s16(s32(width) * s32(progress) / 4096), bar, nullptr);
  KvZrFlush();
  KvZrSwapBuffers();
  g_lastProgressDraw = now;
}

void KvZrScreenClearBlack() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  const u32 savedFlags = s.renderFlags;
  CKvMaterial* const savedMaterial = s.currentMaterial;
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  const u8 black[4] = {0, 0, 0, 255};
  FlatRect(0, 0, s16(s.logicalWidth), s16(s.logicalHeight), black);
  // The rectangle has to be drawn before the caller's material and flags are put back.
  KvZrFlush();
  s.currentMaterial = savedMaterial;
  s.renderFlags = savedFlags;
}

bool KvZrTextureReadBack(CKvTexture* texture, CKvImage* into) {
  if (g_kvZr == nullptr || texture == nullptr || into == nullptr) return false;
  KvZrState& s = *g_kvZr;
  const CKvImage& source = texture->mImage;
  const u32 width = source.mWidth, height = source.mHeight;
  if (width == 0 || height == 0) return false;
  *into = CKvImage();
  into->SetFormat(source.mFormat);
  into->SetWidth(u16(width));
  into->SetHeight(u16(height));
  into->RecomputePitch();
  if (!into->SetBuffers(nullptr, 0, nullptr)) return false;

  // Picks a power of two that covers the side or stays below the screen size. On a 640x480 screen
  // a 512x512 texture gets tiles 512 wide and 256 high; a side of 100 gets 128, and StoreTile
  // drops the excess.
  auto tileSide = [](u32 side, u32 screen) {
    u32 tile = 1;
    while (tile < side && tile * 2 < screen) tile *= 2;
    return tile;
  };
  const u32 tileWidth = tileSide(width, s.logicalWidth), tileHeight = tileSide(height, s.logicalHeight);
  u8* read = static_cast<u8*>(kvcrt::malloc(size_t(tileWidth) * tileHeight * 4));
  if (read == nullptr) return false;
  KvZrRenderTarget* const target = static_cast<KvZrRenderTarget*>(s.renderTarget);
  // The tiles must be drawn to and read from the window. The pointer is kept first because the
  // release clears s.renderTarget.
  if (target != nullptr) KvZrRenderTargetRelease();
  const u32 savedFlags = s.renderFlags;
  CKvMaterial* const savedMaterial = s.currentMaterial;
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  auto* material = new (std::nothrow) CKvMaterial();
  if (material != nullptr) {
    material->mStages[0] = texture;
    const u8 white[4] = {255, 255, 255, 255};
    std::memcpy(material->mAmbient, white, 4);
    material->SetAlphaMode(KV_ALPHA_NONE);
    material->mFlags |= KV_MAT_UNMODULATE_F | KV_MAT_FLAT_F;
    for (u32 y0 = 0; y0 < height; y0 += tileHeight)
      for (u32 x0 = 0; x0 < width; x0 += tileWidth) {
        KvZrSetMaterial(material);
        // Origin and size are fractions of the texture: in a 512-high texture the tile at y0 256
        // starts at 0.5.
        const float origin[2] = {float(x0) / float(width), float(y0) / float(height)};
        const float size[2] = {float(tileWidth) / float(width), float(tileHeight) / float(height)};
        KvZrScreenRectDraw(0, 0, s16(tileWidth), s16(tileHeight), origin, size, nullptr);
        // Queued drawing must reach GL before the read. GL counts rows from the bottom, so a
        // 256-high tile in the top corner of a 480-high screen starts at row 224.
        KvZrFlush();
        ::glReadPixels(0, GLint(s.logicalHeight - tileHeight), GLsizei(tileWidth), GLsizei(tileHeight), GL_RGBA,
                       GL_UNSIGNED_BYTE, read);
        StoreTile(read, tileWidth, tileHeight, x0, y0, into);
      }
  }
  s.currentMaterial = savedMaterial;
  s.renderFlags = savedFlags;
  delete material;
  kvcrt::free(read);
  KvZrClear(3);
  if (target != nullptr) KvZrRenderTargetMakeCurrent(target);
  return material != nullptr;
}

KvZrContextShadowStatus KvZrContextShadowQuery() {
  KvZrContextShadowStatus status{g_shadow.registered, g_shadow.enabled, g_shadow.bucket != nullptr, 0,
                                 g_shadow.nesting};
  for (const CKvZrContextShadowEntry* e = g_shadow.first; e != nullptr; e = e->mNext) ++status.entries;
  return status;
}

void* KvZrContextShadowEntryObject(u32 index) {
  const CKvZrContextShadowEntry* e = g_shadow.first;
  for (; e != nullptr && index > 0; --index) e = e->mNext;
  return e != nullptr ? e->mObject : nullptr;
}

// ---- Render target ----

void KvZrRenderTargetRelease() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  KvZrFlush();
  auto* target = static_cast<KvZrRenderTarget*>(s.renderTarget);
  if (target == nullptr || !(target->state & 4)) return;
  // A current target goes from state 5 to 1, and to 3 once its contents are saved. Saving comes
  // before unbind, while the target is still bound.
  target->state = 1;
  if (target->saveContents != nullptr) target->saveContents(target);
  target->state |= 2;
  if (target->unbind != nullptr) target->unbind(target);
  s.renderTarget = nullptr;
  s.optionFlags &= ~KVZR_OPT_FLIP_Y;
  s.rotation = s.requestedRotation;
  KvZrApplySurface(u32(vktSurfaceGetInt(0)), u32(vktSurfaceGetInt(1)), vktSurfacePtr());
}

void KvZrRenderTargetMakeCurrent(KvZrRenderTarget* target) {
  if (g_kvZr == nullptr || target == nullptr) return;
  KvZrState& s = *g_kvZr;
  // Saved contents are put back first, taking state 3 to 1. A target with neither the saved nor
  // the usable bit is refused.
  if (target->state & 2) {
    if (target->restoreContents != nullptr) target->restoreContents(target);
    target->state &= ~2u;
  } else if (!(target->state & 1)) {
    return;
  }
  KvZrFlush();
  auto* other = static_cast<KvZrRenderTarget*>(s.renderTarget);
  // The target being replaced is saved and marked so, and the new one is bound directly without
  // passing through the window.
  if (other != nullptr && other != target) {
    other->state &= ~4u;
    if (other->saveContents != nullptr) other->saveContents(other);
    other->state |= 2;
  }
  if (target->bind != nullptr) target->bind(target);
  s.rotation = 0;
  if (s.capabilities & KVZR_CAP_TARGETS_FLIPPED) s.optionFlags |= KVZR_OPT_FLIP_Y;
  KvZrApplySurface(target->width, target->height, nullptr);
  // The factors have 12 fraction bits: width 512 with scale 2048 gives a viewport 256 wide.
  if (target->scaled)
    KvZrSetViewport(0, 0, u32(s32(target->width) * target->scale[0] / 4096),
                    u32(s32(target->height) * target->scale[1] / 4096));
  target->state |= 4;
  s.renderTarget = target;
}
