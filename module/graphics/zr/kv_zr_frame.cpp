// The renderer's per-frame state: the data cache, the clear colour and clear
// requests, the reset, the discard of queued work and the display geometry.
#include <cstring>

#include "engine/geom/kv_geom.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_internal.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

using namespace kvgl;  // the GL numbers

namespace {

u8* g_cacheBlock = nullptr;  // the allocation; the cache's base is aligned inside it
constexpr uintptr_t kCacheBaseAlign = 16;

// A texture pointer no material ever holds: the unit's binding is unknown.
alignas(8) u8 g_unknownTextureMarker[8];

// A size or perspective of 0 gives a factor of 0 in place of a division by zero. A width of 480
// gives 16777216 / 15360, about 1092.3, and a perspective of 160 gives 262144 / 160 = 1638.4.
void RecomputeProjectionFactors(KvZrState& s) {
  s.projectionFactor[0] = s.logicalWidth ? float(1 << 24) / float(32 * s.logicalWidth) : 0.0f;
  s.projectionFactor[1] = s.logicalHeight ? float(1 << 24) / float(32 * s.logicalHeight) : 0.0f;
  s.projectionFactor[2] = s.perspective != 0.0f ? float(1 << 18) / s.perspective : 0.0f;
}

// Odd rotations are quarter turns, so width and height change places: a device of 800 x 480 at
// rotation 1 is 480 x 800 logically.
void SetLogicalSize(KvZrState& s) {
  const bool odd = (s.rotation & 1) != 0;
  s.logicalWidth = odd ? s.deviceHeight : s.deviceWidth;
  s.logicalHeight = odd ? s.deviceWidth : s.deviceHeight;
}

}  // namespace

// Only the address has a meaning. It equals neither null nor a real texture, so a comparison with
// either fails; it must never be dereferenced.
CKvTexture* KvZrUnknownTexture() { return reinterpret_cast<CKvTexture*>(g_unknownTextureMarker); }

// ---- Data cache ----

void KvZrDataCacheCreate(u32 size) {
  KvZrState& s = *g_kvZr;
  // The extra 16 bytes make room for aligning the base: a block at 0x1008 gets its base at 0x1010
  // and still has the full size behind it.
  g_cacheBlock = size ? static_cast<u8*>(kvcrt::malloc(size_t(size) + kCacheBaseAlign)) : nullptr;
  // A failed allocation leaves an empty cache with a null base, and KvZrDataCacheAlloc then
  // returns null for every request.
  if (g_cacheBlock == nullptr) size = 0;
  const uintptr_t raw = reinterpret_cast<uintptr_t>(g_cacheBlock);
  s.dataCacheBase = g_cacheBlock ? reinterpret_cast<u8*>((raw + kCacheBaseAlign - 1) & ~(kCacheBaseAlign - 1)) : nullptr;
  s.dataCacheSize = size;
  s.dataCacheCursor = s.dataCacheBase;
  s.dataCacheLast = s.dataCacheBase;
}

void KvZrDataCacheDestroy() {
  kvcrt::free(g_cacheBlock);
  g_cacheBlock = nullptr;
  // The block is released even if the renderer state is already gone.
  if (g_kvZr == nullptr) return;
  g_kvZr->dataCacheBase = g_kvZr->dataCacheCursor = g_kvZr->dataCacheLast = nullptr;
  g_kvZr->dataCacheSize = 0;
}

// Hands out memory by moving a cursor forward. Single blocks are never given back;
// KvZrDataCacheReset frees them all together.
void* KvZrDataCacheAlloc(u32 size, bool floatData) {
  if (g_kvZr == nullptr || g_kvZr->dataCacheBase == nullptr) return nullptr;
  KvZrState& s = *g_kvZr;
  const uintptr_t align = floatData ? 16 : 8;
  // Rounds the cursor up: from 0x1014 float data starts at 0x1020, other data at 0x1018.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(s.dataCacheCursor) + align - 1) & ~(align - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(s.dataCacheBase) + s.dataCacheSize;
  // Past the end there is nothing: the caller skips its work instead of
  // writing beyond the block.
  if (start > end || end - start < size) return nullptr;
  s.dataCacheLast = reinterpret_cast<u8*>(start);
  s.dataCacheCursor = reinterpret_cast<u8*>(start + size);
  return s.dataCacheLast;
}

// Everything handed out so far may be overwritten after this, so no list may still refer to
// batches in the cache.
void KvZrDataCacheReset() {
  if (g_kvZr == nullptr) return;
  g_kvZr->dataCacheCursor = g_kvZr->dataCacheBase;
  g_kvZr->dataCacheLast = g_kvZr->dataCacheBase;
}

bool KvZrDataCacheOwns(const void* pointer) {
  if (g_kvZr == nullptr || g_kvZr->dataCacheBase == nullptr) return false;
  const u8* p = static_cast<const u8*>(pointer);
  // Tests the whole block, including the part not handed out yet; the end itself is outside.
  return p >= g_kvZr->dataCacheBase && p < g_kvZr->dataCacheBase + g_kvZr->dataCacheSize;
}

// ---- Clear colour and clears ----

void KvZrSetClearColour(u8 r, u8 g, u8 b, u8 a) {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  s.clearColour[0] = r;
  s.clearColour[1] = g;
  s.clearColour[2] = b;
  s.clearColour[3] = a;
  // Before GL is started the colour is only remembered. Afterwards the fixed path converts it to
  // 16.16 numbers: 128 becomes 128 * 256 + 128 = 32896, about 0.502.
  if (!s.glStarted) return;
  if (s.apiMode == KVZR_API_FIXED)
    kvgl::glClearColorx(r * 256 + 128, g * 256 + 128, b * 256 + 128, a * 256 + 128);
  else
    kvgl::glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void KvZrClear(u32 flags) {
  if (g_kvZr != nullptr && g_kvZrOps.clear != nullptr) g_kvZrOps.clear(flags);
}

void KvZrClearRequest(u32 flags) {
  if (g_kvZr == nullptr) return;
  // Requests add up until they are served, and only the two lowest bits are kept.
  g_kvZr->clearRequest |= flags & 3;
  g_kvZr->queued = 1;
}

// ---- Queued work ----

void KvZrDiscard() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  KvZrReleaseUsedMaterials();
  // The lists lead to batches in the data cache, so all of them are emptied before the cache is
  // reset at the end.
  s.listA = s.listB = s.listC = KvZrPrimList{};
  // The slot arrays exist once GL is set up.
  for (u32 i = 0; s.frontSlots != nullptr && i < s.frontSlotCount; ++i) s.frontSlots[i] = KvZrPrimList{};
  for (u32 i = 0; s.backSlots != nullptr && i < s.backSlotCount; ++i) s.backSlots[i] = KvZrPrimList{};
  KvZrDataCacheReset();
}

void KvZrReset() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  // Queued batches refer to streams and materials of the old state, so they go before anything is
  // reset.
  KvZrDiscard();
  s.renderFlags = KVZR_RF_DEFAULT;

  s.model = s.view = g_kvGeom.identity;
  for (KvMatrix34& m : s.derived) m = g_kvGeom.identity;
  for (u32 stage = 0; stage < 2; ++stage) {
    s.uvOffset[stage][0] = s.uvOffset[stage][1] = 0.0f;
    s.uvScale[stage][0] = s.uvScale[stage][1] = 1.0f;
  }
  s.screenOrigin[0] = s.screenOrigin[1] = 0;
  const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
  std::memcpy(s.userProjection, projection, sizeof projection);
  // The matrix just stored is a placeholder until a caller supplies a projection.
  s.userProjectionValid = 0;

  s.perspective = 160.0f;
  s.nearPlane = 32.0f;
  s.farPlane = 12288.0f;
  s.positions = s.normals = nullptr;
  s.uvStreams[0] = s.uvStreams[1] = nullptr;
  s.colours = nullptr;
  // Descriptors take precedence over the plain stream pointers, so clearing the pointers alone
  // would not be enough.
  for (const KvZrStreamDesc*& desc : s.streamDescs) desc = nullptr;
  s.normalCount = 0;
  s.boneCount = 0;
  s.boneMatrices = nullptr;
  s.skinWeights = s.skinIndices = nullptr;
  s.positionCount = s.colourCount = 0;
  s.positionFormat = 0;
  s.subPixelShift = 0;
  s.slotIndex = 0;
  s.currentMaterial = s.overrideMaterial = nullptr;
  s.sortMode = 3;
  s.sortOpaque = 1;
  s.sortBlended = 1;
  s.sortScreen = 0;
  s.forcedDepth = -1.0f;
  s.brightnessLevel = 10;
  s.requestedRotation = s.pendingRotation = 0;

  KvZrSetClearColour(128, 128, 255, 255);
  const u8 grey[4] = {128, 128, 128, 255}, white[4] = {255, 255, 255, 255};
  std::memset(s.materialEmissive, 0, 4);
  std::memcpy(s.materialAmbient, grey, 4);
  std::memset(s.materialDiffuse, 0, 4);
  std::memcpy(s.ambientLight, white, 4);
  std::memcpy(s.diffuseLight, white, 4);
  std::memcpy(s.specularLight, white, 4);
  s.diffuseDirection[0] = g_kvGeom.axes[2].x;
  s.diffuseDirection[1] = g_kvGeom.axes[2].y;
  s.diffuseDirection[2] = g_kvGeom.axes[2].z;

  // Lighting starts switched off, although its colours and direction were given defaults above.
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  s.animatingMaterials.Resize(0);

  u32 width = u32(vktSurfaceGetInt(0)), height = u32(vktSurfaceGetInt(1));
  void* pixels = vktSurfacePtr();
  if (s.orientationHandled) {
    // Setting up the surface again may change its size and memory, so all three values are read
    // once more.
    vktSurfaceSetup(0x422, 0, 0, 4);
    width = u32(vktSurfaceGetInt(0));
    height = u32(vktSurfaceGetInt(1));
    pixels = vktSurfacePtr();
    const s32 rotation = vktSurfaceGetInt(11);
    // Values outside 0 to 3 are ignored and the current rotation stays.
    if (rotation >= 0 && rotation <= 3) KvZrRequestRotation(u32(rotation));
  }
  // Comes after the rotation request, because the logical size is worked out from the new rotation
  // and the new device size together.
  KvZrApplySurface(width, height, pixels);
  s.optionFlags |= KVZR_OPT_PIXELS_CURRENT;
  RecomputeProjectionFactors(s);
  s.renderFlags &= ~KVZR_RF_FOG;
  s.forcedDepth = -1.0f;
  // KvZrApplySurface skips the viewport when a dimension is 0; this call sets it in that case too,
  // and returns early if nothing changed.
  KvZrSetViewport(0, 0, s.logicalWidth, s.logicalHeight);
}

void KvZrDerivedMatricesUpdate() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  // World-space batches copy this matrix, so it has to be recomputed after a change of the model
  // or view matrix and before the next such draw.
  s.derived[0] = KvZrMatrixThen(s.model, KvZrMatrixInverse(s.view));
}

// ---- Display geometry ----

void KvZrApplySurface(u32 width, u32 height, void* pixels) {
  KvZrState& s = *g_kvZr;
  // Zeroing the stored viewport makes the comparison in KvZrSetViewport fail, so a new surface
  // size can't be mistaken for no change.
  if (width != s.deviceWidth || height != s.deviceHeight) s.viewportWidth = s.viewportHeight = 0;
  s.deviceWidth = width;
  s.deviceHeight = height;
  SetLogicalSize(s);
  RecomputeProjectionFactors(s);
  s.surfacePixels = pixels;
  if (pixels == vktSurfacePtr()) s.optionFlags |= KVZR_OPT_PIXELS_CURRENT;
  else s.optionFlags &= ~KVZR_OPT_PIXELS_CURRENT;
  // A surface without area sets no viewport.
  if (s.logicalWidth && s.logicalHeight) KvZrSetViewport(0, 0, s.logicalWidth, s.logicalHeight);
}

void KvZrSetViewport(s32 x, s32 y, u32 width, u32 height) {
  KvZrState& s = *g_kvZr;
  // The centre is kept in eighths of a pixel, which avoids fractions for odd sizes: a width of 480
  // at x = 0 gives 1920, or 240 * 8.
  const s32 centreX = (s32(width) + 2 * x) * 4, centreY = (s32(height) + 2 * y) * 4;
  if (width == s.viewportWidth && height == s.viewportHeight && centreX == s.viewportCentreX &&
      centreY == s.viewportCentreY)
    return;
  s.viewportCentreX = centreX;
  s.viewportCentreY = centreY;
  s.viewportWidth = width;
  s.viewportHeight = height;
  RecomputeProjectionFactors(s);
}

void KvZrRequestRotation(u32 rotation) {
  KvZrState& s = *g_kvZr;
  // A pending rotation blocks new requests until it is cleared.
  if (s.pendingRotation != 0 || rotation == s.rotation) return;
  // While a render target is set the rotation still changes, but it is not recorded as the
  // requested one.
  if (s.renderTarget == nullptr) s.requestedRotation = rotation;
  s.rotation = rotation & 3;
  // The logical size must follow the new rotation before the viewport is taken from it.
  SetLogicalSize(s);
  KvZrSetViewport(0, 0, s.logicalWidth, s.logicalHeight);
}

void KvZrClipReset() {
  KvZrState& s = *g_kvZr;
  // The whole logical screen is the whole device surface in any rotation.
  s.clip[0] = s.clip[1] = 0;
  s.clip[2] = u16(s.deviceWidth);
  s.clip[3] = u16(s.deviceHeight);
}
