// Renderer probe scenarios for the operation table, render targets, the 3D
// position formats and screen rectangles of part of a texture.
//
//   optable       every operation of the table replaced by a counting
//                 forwarder: the frame calls that reach each, the slots
//                 filled; then a colour adjustment replaced by one that
//                 leaves the colours alone, seen in a pixel
//   rendertarget  a framebuffer texture as the render target ([probe]
//                 keepalpha asks it to keep its alpha): clears and opaque
//                 draws read back from it
//   formats3d     quads in view space (format 2) and its scaled form
//                 (format 4) under a view translation, an L-shaped polygon
//                 upright in x and z, and lit quads in formats 1 and 0 under
//                 a turned model matrix, each read back at hand-computed pixels
//   screenrectuv  screen rectangles of a quarter of a texture, stretched and
//                 at its size
#include <cstring>

#include "engine/geom/kv_geom.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_stream.h"
#include "kvcrt/api/kv_api.h"
#include "../graphics_probe/probe_report.h"
#include "renderer_probe.h"

using namespace kvgl;
using probe::g_report;

namespace {

// ---- The operation table ----

KvZrOperations g_original;
s32 g_calls[15];

void Positions0(const void* p, s32 n) { ++g_calls[1], g_original.setPositions3D[0](p, n); }
void Positions1(const void* p, s32 n) { ++g_calls[2], g_original.setPositions3D[1](p, n); }
void Positions2(const void* p, s32 n) { ++g_calls[3], g_original.setPositions3D[2](p, n); }
void Screen16(const void* p, s32 n, s32 shift) { ++g_calls[4], g_original.setScreenPositions16(p, n, shift); }
void ScreenFloat(const void* p, s32 n) { ++g_calls[5], g_original.setScreenPositionsFloat(p, n); }
bool Adjust(CKvMaterial* m, const u8** colours) { return ++g_calls[6], g_original.adjustColours(m, colours); }
void Lighting(KvZrPrimBatch* b) { ++g_calls[7], g_original.setUpLighting(b); }
void Clear(u32 flags) { ++g_calls[8], g_original.clear(flags); }
void Draw(u32 type, const u16* indices, s32 count) { ++g_calls[9], g_original.drawPrims(type, indices, count); }
void FlushLists() { ++g_calls[10], g_original.flushLists(); }
void Swap() { ++g_calls[11], g_original.swap(); }
void Apply(CKvMaterial* m) { ++g_calls[12], g_original.applyMaterial(m); }
void Release(CKvMaterial* m) { ++g_calls[13], g_original.releaseMaterial(m); }
// Leaves every colour stream as it is.
bool NoAdjustment(CKvMaterial*, const u8**) { return true; }

void ReportFilled(const char* key) {
  const void* const* slots = reinterpret_cast<const void* const*>(&g_kvZrOps);
  g_report.Add("%s=", key);
  for (u32 i = 0; i < sizeof(KvZrOperations) / sizeof(void*); ++i) g_report.Add("%d", slots[i] != nullptr);
  g_report.Add("\n");
}

}  // namespace

void OpTable() {
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  ReportFilled("filled");
  g_original = g_kvZrOps;
  KvZrOperations& ops = g_kvZrOps;
  ops.setPositions3D[0] = &Positions0;
  ops.setPositions3D[1] = &Positions1;
  ops.setPositions3D[2] = &Positions2;
  ops.setScreenPositions16 = &Screen16;
  ops.setScreenPositionsFloat = &ScreenFloat;
  ops.adjustColours = &Adjust;
  ops.setUpLighting = &Lighting;
  ops.clear = &Clear;
  ops.drawPrims = &Draw;
  ops.flushLists = &FlushLists;
  ops.swap = &Swap;
  ops.applyMaterial = &Apply;
  ops.releaseMaterial = &Release;

  CKvMaterial* half = Material(KV_ALPHA_HALF, KV_MAT_TWO_SIDED_F);
  CKvMaterial* opaque = Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F);
  static const s16 square16[8] = {10, 10, 10, 20, 20, 20, 20, 10};
  static const float squareFloat[8] = {30, 10, 30, 20, 40, 10, 40, 20};
  static const float triangle[9] = {-10, -10, 160, 10, -10, 160, 0, 10, 160};
  static const u16 quad[6] = {0, 1, 2, 2, 1, 3}, tri[3] = {0, 1, 2};
  static const u8 white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
  KvZrSetMaterial(half);
  KvZrSetVertStreamScreenSpace(square16, 4, 3);
  KvZrSetColourStream(white, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrSetMaterial(opaque);
  KvZrSetVertStreamScreenSpaceFloat(squareFloat, 4);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, quad, 6);
  KvZrSetVertStreamModelSpace(triangle, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, tri, 3);
  KvZrSetVertStreamWorldSpace(triangle, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, tri, 3);
  KvZrSetVertStreamViewSpace(triangle, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, tri, 3);
  KvZrScreenRectDrawFull(50, 10, 10, 10, nullptr);
  KvZrFlush();
  ReportWindowPixel("half", 15, 15);
  KvZrSwapBuffers();
  g_report.Add("calls=");
  for (u32 slot = 1; slot <= 13; ++slot) g_report.Add(slot == 1 ? "%d" : ",%d", g_calls[slot]);
  g_report.Add("\n");

  // Without the adjustment the HALF material's white draws at full alpha.
  ops.adjustColours = &NoAdjustment;
  KvZrClear(3);
  KvZrSetMaterial(half);
  KvZrSetVertStreamScreenSpace(square16, 4, 3);
  KvZrSetColourStream(white, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrFlush();
  ReportWindowPixel("unadjusted", 15, 15);
  g_kvZrOps = g_original;
  KvZrTerminate();
}

// ---- Render targets ----

namespace {

GLuint g_framebuffer = 0;
void TargetBind(KvZrRenderTarget*) { kvgl::glBindFramebuffer(GL_FRAMEBUFFER, g_framebuffer); }
void TargetUnbind(KvZrRenderTarget*) { kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void ReportTargetPixel(const char* key) {
  u8 p[4] = {0, 0, 0, 0};
  ::glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  g_report.Add("%s=%d,%d,%d,%d\n", key, p[0], p[1], p[2], p[3]);
}

}  // namespace

void RenderTarget() {
  if (!KvZrInit()) return;
  s32 keep = 0;
  vktConfigGetInt("probe", "keepalpha", &keep);
  GLuint texture = 0;
  kvgl::glGenTextures(1, &texture);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  kvgl::glGenFramebuffers(1, &g_framebuffer);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, g_framebuffer);
  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  g_report.Add("complete=%d\n", kvgl::glCheckFramebufferStatus(GL_FRAMEBUFFER) == 0x8CD5);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  kvgl::glBindTexture(GL_TEXTURE_2D, 0);

  KvZrRenderTarget target{};
  target.bind = &TargetBind;
  target.unbind = &TargetUnbind;
  target.width = target.height = 32;
  target.state = 1;
  target.keepAlpha = keep != 0;
  KvZrRenderTargetMakeCurrent(&target);
  g_report.Add("current=%d,%u,%u\n", g_kvZr->renderTarget == &target, g_kvZr->deviceWidth, g_kvZr->deviceHeight);

  CKvMaterial* opaque = Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F);
  const u8 red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  // A clear, then an opaque rectangle over the whole target.
  KvZrSetClearColour(10, 20, 30, 77);
  KvZrClear(3);
  KvZrSetMaterial(opaque);
  Rect(0, 0, 32, 32, red);
  KvZrFlush();
  ReportTargetPixel("drawn");
  // A clear alone reaches the alpha whatever the target asks.
  KvZrSetClearColour(10, 20, 30, 99);
  KvZrClear(1);
  KvZrFlush();
  ReportTargetPixel("cleared");
  KvZrSetMaterial(opaque);
  Rect(0, 0, 32, 32, green);
  KvZrFlush();
  ReportTargetPixel("drawnagain");
  KvZrRenderTargetRelease();
  g_report.Add("released=%d,%u\n", g_kvZr->renderTarget == nullptr, g_kvZr->deviceWidth);
  // Drawing on the window afterwards writes alpha again.
  GLboolean mask[4] = {0, 0, 0, 0};
  KvZrClear(1);
  KvZrSetMaterial(opaque);
  Rect(0, 0, 8, 8, red);
  KvZrFlush();
  ::glGetBooleanv(0x0C23 /* GL_COLOR_WRITEMASK */, mask);
  g_report.Add("windowmask=%d,%d,%d,%d\n", mask[0], mask[1], mask[2], mask[3]);
  kvgl::glDeleteFramebuffers(1, &g_framebuffer);
  kvgl::glDeleteTextures(1, &texture);
  KvZrTerminate();
}

// ---- 3D position formats ----

namespace {

KvMatrix34 Matrix(const float rotation[9], float x, float y, float z) {
  KvMatrix34 m;
  std::memcpy(m.rotation, rotation, sizeof m.rotation);
  m.translation[0] = x;
  m.translation[1] = y;
  m.translation[2] = z;
  return m;
}

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void FrameStart() {
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
}

void Colours(const u8 rgba[4], u8* out, u32 count) {
  for (u32 i = 0; i < count; ++i) std::memcpy(out + i * 4, rgba, 4);
}

}  // namespace

void Formats3D() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  CKvMaterial* material = Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F);
  static u8 red[16], green[16], blue[24];
  const u8 r[4] = {255, 0, 0, 255}, g[4] = {0, 255, 0, 255}, b[4] = {0, 0, 255, 255};
  Colours(r, red, 4);
  Colours(g, green, 4);
  Colours(b, blue, 6);

  // View space (x right, y down, z away from the eye) at z = 160, where the
  // perspective of 160 makes a unit one pixel from the centre (64, 32); the
  // view translation (10, 5, 0) moves it, the model matrix does not.
  KvZrSetModelMatrix(Matrix(kIdentity, 30, 0, 0));
  KvZrSetViewMatrix(Matrix(kIdentity, 10, 5, 0));
  FrameStart();
  KvZrSetMaterial(material);
  static const float viewQuad[12] = {-4, -4, 160, -4, 4, 160, 4, 4, 160, 4, -4, 160};
  KvZrSetVertStreamViewSpace(viewQuad, 4);
  KvZrSetColourStream(red, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  // Format 4: the same space scaled by 65536, here x from -30 to -22.
  static float scaled[12];
  const float corners[12] = {-30, -4, 160, -30, 4, 160, -22, 4, 160, -22, -4, 160};
  for (u32 i = 0; i < 12; ++i) scaled[i] = corners[i] / 65536.0f;
  static KvZrStreamDesc scaledDesc{};
  scaledDesc.format = KVZR_DESC_FLOAT3;
  scaledDesc.pointer = scaled;
  KvZrSetStreamDesc(KVZR_STREAM_POSITIONS, &scaledDesc, 4, 4);
  KvZrSetColourStream(green, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrSetStreamDesc(KVZR_STREAM_POSITIONS, nullptr);
  KvZrFlush();
  // Red covers x 70-77 and y 33-40, green x 44-51 and the same rows.
  ReportWindowPixel("view", 74, 37);
  ReportWindowPixel("viewcorners", 70, 33);
  ReportWindowPixel("viewcorners2", 77, 40);
  ReportWindowPixel("viewleft", 69, 37);
  ReportWindowPixel("viewbelow", 74, 41);
  ReportWindowPixel("viewuntranslated", 62, 30);
  ReportWindowPixel("viewmodelled", 94, 32);
  ReportWindowPixel("scaled", 48, 37);
  ReportWindowPixel("scaledcorner", 44, 33);
  ReportWindowPixel("scaledright", 52, 37);
  KvZrSwapBuffers();

  // An L in the x-z plane (y 0), stood upright by the model matrix: rows
  // (1, 0, 0), (0, 0, 1), (0, -1, 0) take (x, 0, z) to (x, -z, 0), at z 160 the
  // pixel (64 + x, 32 - z). Its notch (x and z over 10) stays empty.
  KvZrSetViewMatrix(Matrix(kIdentity, 0, 0, 0));
  const float upright[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  KvZrSetModelMatrix(Matrix(upright, 0, 0, 160));
  FrameStart();
  KvZrSetMaterial(material);
  static const float ell[18] = {20, 0, 0, 20, 0, 10, 10, 0, 10, 10, 0, 20, 0, 0, 20, 0, 0, 0};
  static const u16 polygon[6] = {0, 1, 2, 3, 4, 5};
  KvZrSetVertStreamModelSpace(ell, 6);
  KvZrSetColourStream(blue, 6);
  KvZrDrawPrims(KVZR_PRIM_POLYGONS, polygon, 6);
  KvZrFlush();
  ReportWindowPixel("ellupper", 69, 17);
  ReportWindowPixel("elllower", 79, 27);
  ReportWindowPixel("ellnotch", 75, 18);
  ReportWindowPixel("ellnotch2", 80, 15);
  KvZrSwapBuffers();

  // Lit quads of 16 x 16 with the model matrix turned a quarter about z
  // (rows (0, 1, 0), (-1, 0, 0), (0, 0, 1)) and the diffuse light along -x.
  // Format 1 places them relative to the view (translation -30, 0, 0: 30
  // pixels right) and turns the light into the model's space, where it runs
  // along +y: normals along +x stay dark, normals along -y are lit. Format 0
  // takes the light as it is: normals along +x are lit.
  const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  KvZrSetViewMatrix(Matrix(kIdentity, -30, 0, 0));
  s.lights[0].type = 2;
  KvZrLightSetDirection(0, -1, 0, 0);
  KvZrLightSetColourRGB(0, 255, 255, 255);
  s.renderFlags |= KVZR_RF_LIGHT_DIFFUSE;
  CKvMaterial* lit = Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F);
  const u8 black[4] = {0, 0, 0, 255}, orange[4] = {200, 100, 50, 255};
  std::memcpy(lit->mAmbient, black, 4);
  std::memcpy(lit->mDiffuse, orange, 4);
  std::memset(lit->mEmissive, 0, 4);
  static const float litQuad[12] = {-8, -8, 0, -8, 8, 0, 8, 8, 0, 8, -8, 0};
  static const float alongX[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  static const float alongMinusY[12] = {0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0};
  FrameStart();
  KvZrSetMaterial(lit);
  KvZrSetColourStream(nullptr, 0);
  KvZrSetModelMatrix(Matrix(quarter, -40, 0, 160));  // pixels 46-61
  KvZrSetVertStreamWorldSpace(litQuad, 4);
  KvZrSetNormStream(alongX, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrSetModelMatrix(Matrix(quarter, 0, 0, 160));  // pixels 86-101
  KvZrSetVertStreamWorldSpace(litQuad, 4);
  KvZrSetNormStream(alongMinusY, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrSetModelMatrix(Matrix(quarter, -50, 0, 160));  // format 0: pixels 6-21
  KvZrSetVertStreamModelSpace(litQuad, 4);
  KvZrSetNormStream(alongX, 4);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  KvZrFlush();
  ReportWindowPixel("worlddark", 54, 32);
  ReportWindowPixel("worldlit", 94, 32);
  ReportWindowPixel("worldleft", 85, 32);
  ReportWindowPixel("worldright", 102, 32);
  ReportWindowPixel("modellit", 14, 32);
  KvZrSwapBuffers();
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  KvZrSetNormStream(nullptr, 0);
  KvZrTerminate();
}

// ---- Screen rectangles of part of a texture ----

void ScreenRectUV() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  // 8 x 8 in four quarters: red top left, green top right, blue bottom left,
  // white bottom right.
  CKvTexture texture;
  Fill(texture.mImage, ABGR_8888, 8, 8);
  const u8 quarters[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x)
      std::memcpy(texture.mImage.mTexels + y * texture.mImage.mPitch + x * 4, quarters[(y / 4) * 2 + x / 4], 4);
  texture.SetMipmapping(false);
  // Unfiltered, so that the stretched quarter's edge pixels show it alone.
  texture.SetFiltering(false);
  texture.Upload();
  CKvMaterial* material = Material(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F | KV_MAT_FLAT_F | KV_MAT_TWO_SIDED_F);
  material->mStages[0] = &texture;
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
  KvZrSetMaterial(material);
  // The top right quarter stretched to 16 x 16: two triangles.
  const float topRight[2] = {0.5f, 0.0f}, bottomLeft[2] = {0.0f, 0.5f}, quarterSize[2] = {0.5f, 0.5f};
  KvZrScreenRectDrawUV(10, 10, 16, 16, topRight, quarterSize);
  const bool stretchedSingle = s.lastRectSingle;
  // The bottom left quarter at its own size, 4 x 4: a 1:1 sprite.
  KvZrScreenRectDrawUV(40, 10, 4, 4, bottomLeft, quarterSize);
  g_report.Add("paths=%d,%d\n", stretchedSingle, s.lastRectSingle);
  KvZrFlush();
  ReportWindowPixel("stretched", 17, 17);
  ReportWindowPixel("stretchedcorner", 11, 11);
  ReportWindowPixel("stretchedoutside", 27, 17);
  ReportWindowPixel("sprite", 41, 11);
  ReportWindowPixel("spriteoutside", 44, 11);
  KvZrTerminate();
}
