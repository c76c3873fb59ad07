#include "krappcore/impl/velmorand/krCRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/geom/kv_geom.h"
#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCLight.h"
#include "krappcore/render/krCSpriteRenderData.h"
#include "krappcore/text/krCTextRenderData.h"
#include "krcore/debug/krDebugReport.h"

namespace {

constexpr u32 kLightingFlags =
    KVZR_RF_LIGHT_EMISSIVE | KVZR_RF_LIGHT_AMBIENT | KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR;
constexpr u8 kLightOff = 0, kLightAmbient = 1, kLightDirectional = 2;

// Lighting flags live in the engine's state; nothing to set while it is not running.
void RenderFlagsClear(u32 flags) {
  if (g_kvZr) g_kvZr->renderFlags &= ~flags;
}
void RenderFlagsSet(u32 flags) {
  if (g_kvZr) g_kvZr->renderFlags |= flags;
}

u8 ChannelByte(float channel) { return u8(s32(channel * 255.0f)); }

krCRenderer::DrawRecorder g_drawRecorder = nullptr;
void* g_drawRecorderContext = nullptr;

}  // namespace

void krCRenderer::createDo() {
  KvZrFontInit();
  // The engine's own index list for quads without one holds [ZR]
  // UnIndexedStreamMax vertices (512 quads by default) and a longer draw
  // shows nothing: runs and texts draw through this list, long enough for a
  // full batch, instead, and anything longer in pieces of its length.
  mQuadIndexCount = std::min<s32>(65536, 4 * std::max<s32>(mMaxSprites, 1));
  mQuadIndices = new u16[size_t(mQuadIndexCount)];
  for (s32 i = 0; i < mQuadIndexCount; ++i) mQuadIndices[i] = u16(i);
  const size_t runs = mMaxMaterialChanges > 0 ? size_t(mMaxMaterialChanges) : 0;
  mRunPositions = new float*[runs + 1]();
  mRunUVs = new float*[runs + 1]();
  mRunColours = new u32*[runs + 1]();
}

void krCRenderer::destroyDo() {
  delete[] mQuadIndices;
  mQuadIndices = nullptr;
  mQuadIndexCount = 0;
  delete[] mRunColours;
  delete[] mRunUVs;
  delete[] mRunPositions;
  mRunColours = nullptr;
  mRunUVs = nullptr;
  mRunPositions = nullptr;
  KvZrFontTerminate();
}

void krCRenderer::screenClearDo() {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
}

void krCRenderer::drawCursorsReset() {
  mSpriteCursor = 0;
  mTextCursor = 0;
  mDrawCalls = 0;
  mCacheFullReported = false;
}

void krCRenderer::flush() { KvZrFlush(); }
void krCRenderer::frameEnd() { KvZrSwapBuffers(); }

void krCRenderer::spriteRunsDraw(s32 firstRun, s32 lastRun) {
  RenderFlagsClear(kLightingFlags);
  const s32* counts = spriteRunCountsGet();
  for (s32 run = firstRun; run <= lastRun; ++run) {
    const s32 sprites = counts[run];
    if (!runStreamsAllocate(run, sprites)) {
      // Dropped whole: the next run starts at its own first sprite.
      mSpriteCursor += sprites;
      continue;
    }
    runStreamsFill(run, sprites);
    runDraw(run, sprites);
  }
}

bool krCRenderer::runStreamsAllocate(s32 run, s32 sprites) {
  const u32 n = u32(sprites);
  mRunPositions[run] = static_cast<float*>(KvZrDataCacheAlloc(32 * n, true));
  mRunUVs[run] = mRunPositions[run] ? static_cast<float*>(KvZrDataCacheAlloc(32 * n, true)) : nullptr;
  mRunColours[run] = mRunUVs[run] ? static_cast<u32*>(KvZrDataCacheAlloc(16 * n)) : nullptr;
  if (mRunColours[run]) return true;
  if (!mCacheFullReported)
    krReport("krCRenderer::runStreamsAllocate",
             "No room in the data cache for a run of %d sprites. Increase [ZR] DataCacheSize.\n", sprites);
  mCacheFullReported = true;
  return false;
}

void krCRenderer::runStreamsFill(s32 run, s32 sprites) {
  float* positions = mRunPositions[run];
  float* uvs = mRunUVs[run];
  u32* colours = mRunColours[run];
  const krISpriteRenderData* const* items = spritesGet();
  for (s32 i = 0; i < sprites; ++i) {
    const auto* sprite = static_cast<const krCSpriteRenderData*>(items[mSpriteCursor++]);
    std::memcpy(positions, sprite->cornersGet(), 4 * sizeof(krFloatPoint));
    std::memcpy(uvs, sprite->uvsGet(), 4 * sizeof(krFloatPoint));
    positions += 8;
    uvs += 8;
    for (int corner = 0; corner < 4; ++corner) *colours++ = sprite->colourWordGet();
  }
}

void krCRenderer::runDraw(s32 run, s32 sprites) {
  CKvMaterial* material = KvZrScratchMaterialNew();
  if (!material) {
    if (!mCacheFullReported)
      krReport("krCRenderer::runDraw", "No room in the data cache for a material. Increase [ZR] DataCacheSize.\n");
    mCacheFullReported = true;
    return;
  }
  const krCMaterial& runMaterial = spriteRunMaterialGet(run);
  material->SetAlphaMode(u32(runMaterial.alphaModeGet()) & 0xFF);
  const auto* texture = static_cast<const krCTexture*>(runMaterial.textureGet());
  material->mStages[0] = texture ? texture->engineTextureGet() : nullptr;
  KvZrSetMaterial(material);
  quadsDraw(*material, mRunPositions[run], mRunUVs[run], mRunColours[run], 4 * sprites);
}

// Pieces of at most the renderer's own quad list: a draw longer than any
// index list would show nothing (the engine's list is shorter still).
void krCRenderer::quadsDraw(const CKvMaterial& material, const float* positions, const float* uvs, const u32* colours,
                            s32 vertices) {
  const s32 most = mQuadIndexCount / 4 * 4;
  if (most <= 0) return;
  for (s32 first = 0; first < vertices; first += most) {
    const s32 count = std::min(most, vertices - first);
    KvZrSetAttribStream(uvs + 2 * first, 0);
    KvZrSetVertStreamScreenSpaceFloat(positions + 2 * first, count);
    KvZrSetColourStream(reinterpret_cast<const u8*>(colours + first), count);
    drawRecord(material, positions + 2 * first, colours + first, count);
    KvZrDrawPrims(KVZR_PRIM_QUADS, mQuadIndices, count);
    ++mDrawCalls;
  }
}

// Text draws like sprites, unlit, its colour given per corner: one draw per
// item and glyph page (more for a page of more characters than the index list
// holds), its characters in the layout's order, with that page's material. A TrueType font has one page (its glyph cache); a bitmap font's
// characters spread over its pages, and each page draws the characters whose
// glyphs it holds.
void krCRenderer::textRunsDraw(s32 firstRun, s32 lastRun) {
  RenderFlagsClear(kLightingFlags);
  const s32* counts = textRunCountsGet();
  const krITextRenderData* const* items = textsGet();
  for (s32 run = firstRun; run <= lastRun; ++run) {
    for (s32 i = 0; i < counts[run]; ++i)
      textItemDraw(*static_cast<const krCTextRenderData*>(items[mTextCursor++]));
  }
}

void krCRenderer::textItemDraw(const krCTextRenderData& text) {
  CKvZrFont* font = text.engineFontGet();
  if (!font || text.characterCountGet() == 0) return;
  const u32 pages = font->GetNumPages();
  for (u32 page = 0; page < pages; ++page) textPageDraw(text, *font, page);
}

void krCRenderer::textPageDraw(const krCTextRenderData& text, CKvZrFont& font, u32 page) {
  CKvMaterial* material = font.GetPageMaterial(page);
  if (!material) return;
  KvZrSetMaterial(material);
  u32* indices = nullptr;
  const u32 taken = KvZrFontDrawLayout(&text.layoutGet(), -1, page, &indices);
  if (taken == 0) return;
  auto* positions = static_cast<float*>(KvZrDataCacheAlloc(32 * taken, true));
  auto* colours = positions ? static_cast<u32*>(KvZrDataCacheAlloc(16 * taken)) : nullptr;
  if (!colours) {
    if (!mCacheFullReported)
      krReport("krCRenderer::textItemDraw",
               "No room in the data cache for a text of %u characters. Increase [ZR] DataCacheSize.\n", taken);
    mCacheFullReported = true;
    return;
  }
  const u32 drawn = text.worldCornersCopy(positions, indices, taken);
  if (drawn == 0) return;
  const u32 colour = text.colourWordGet();  // red in the first byte, as the stream reads it
  for (u32 i = 0; i < 4 * drawn; ++i) colours[i] = colour;
  // The glyph page's coordinates, laid into the UV stream by the font library.
  const auto* uvs = static_cast<const float*>(g_kvZr ? g_kvZr->uvStreams[0] : nullptr);
  if (!uvs) return;
  quadsDraw(*material, positions, uvs, colours, s32(4 * drawn));
}

void krCRenderer::drawRecorderSet(DrawRecorder recorder, void* context) {
  g_drawRecorder = recorder;
  g_drawRecorderContext = context;
}

void krCRenderer::drawRecord(const CKvMaterial& material, const float* positions, const u32* colours, s32 vertices) {
  if (!g_drawRecorder || !g_kvZr) return;
  DrawRecord draw;
  draw.texture = material.mStages[0];
  draw.alphaMode = material.AlphaMode();
  draw.positions = positions;
  // The piece's coordinates, set just before.
  draw.uvs = static_cast<const float*>(g_kvZr->uvStreams[0]);
  draw.colours = colours;
  draw.vertices = vertices;
  g_drawRecorder(draw, g_drawRecorderContext);
}

void krCRenderer::projectionSet(float nearPlane, float farPlane, float fieldOfView) {
  const float n = 100.0f * nearPlane, f = 100.0f * farPlane;
  const float c = 1.0f / std::tan(fieldOfView / 2.0f);
  const float aspect = 1366.0f / 768.0f;
  float m[16] = {};
  m[0] = c / aspect;
  m[5] = c;
  m[10] = -f / (f - n);
  m[11] = -1.0f;
  m[14] = -f * n / (f - n);
  KvZrSetProjectionMatrix(m);
}

s32 krCRenderer::unusedLightIndexGet() const {
  if (!g_kvZr || g_kvZr->lights[0].type == kLightOff) return 0;
  if (g_kvZr->lights[1].type == kLightOff) return 1;
  krReport("krCRenderer::unusedLightIndexGet", "velmorand only supports 2 lights.");
  return 1;
}

void krCRenderer::lightAdd(const std::shared_ptr<krCLight>& light) {
  if (!light) return;
  const s32 slot = unusedLightIndexGet();
  light->mLightIndex = slot;
  if (light->mKind == 0) {
    if (g_kvZr) g_kvZr->lights[slot].type = kLightAmbient;
    RenderFlagsSet(KVZR_RF_LIGHT_AMBIENT);
  } else {
    if (g_kvZr) g_kvZr->lights[slot].type = kLightDirectional;
    KvVec3 direction{light->mDirection[0], light->mDirection[1], light->mDirection[2]};
    KvVec3Normalise(direction);
    KvZrLightSetDirection(slot, direction.x, direction.y, direction.z);
    RenderFlagsSet(KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR);
  }
  KvZrLightSetColourRGB(slot, ChannelByte(light->mColour.redGet()), ChannelByte(light->mColour.greenGet()),
                        ChannelByte(light->mColour.blueGet()));
}

void krCRenderer::lightRemove(const std::shared_ptr<krCLight>& light) {
  if (!light || light->mLightIndex < 0 || light->mLightIndex > 1) return;  // not added
  const s32 slot = light->mLightIndex;
  light->mLightIndex = krCLight::kDetached;
  if (!g_kvZr) return;
  const u8 kind = light->mKind == 0 ? kLightAmbient : kLightDirectional;
  g_kvZr->lights[slot].type = kLightOff;
  if (g_kvZr->lights[1 - slot].type == kind) return;  // the other light keeps the flags
  RenderFlagsClear(kind == kLightAmbient ? KVZR_RF_LIGHT_AMBIENT : KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR);
}
