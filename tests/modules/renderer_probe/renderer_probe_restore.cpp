// The renderer across a context loss: a frame of textured, blended, lit and
// two-stage squares drawn through the renderer's loop, the context ended and
// made again by the host, and the same frame drawn again through the renderer
// without setting anything up anew. The loss comes from a fullscreen switch
// through "vktWindow" (in and out: two losses), or with [probe] via = pause
// from an application pause (the window module's pause and resume, which
// raise the GL callbacks under [vkt] SysGlesSuspendWithApp 1).
#include <cstring>

#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_program_cache.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_test_ext.h"
#include "../graphics_probe/probe_report.h"
#include "../graphics_probe/probe_window.h"
#include "renderer_probe.h"

using namespace kvgl;
using probe::g_report;

namespace {

s32 g_lost = 0, g_restored = 0;
s32 CountLost(s32, void*) { return ++g_lost, 0; }
s32 CountRestored(s32, void*) { return ++g_restored, 0; }

// FNV-1a over the read-back: frames are compared by their hash.
u32 Hash(const u8* bytes, size_t size) {
  u32 h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

constexpr s32 kMaxPixels = 256 * 128;
u8 g_pixels[kMaxPixels * 4];

// An 8 x 8 texture: `left` on the left half, `right` on the right.
void HalvesTexture(CKvTexture& texture, const u8 left[4], const u8 right[4]) {
  Fill(texture.mImage, ABGR_8888, 8, 8);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) std::memcpy(texture.mImage.mTexels + y * texture.mImage.mPitch + x * 4, x < 4 ? left : right, 4);
  texture.SetMipmapping(false);
  texture.Upload();
}

struct Scene {
  CKvTexture halves, second;
  CKvMaterial* textured = nullptr;  // texture x corner colours
  CKvMaterial* blended = nullptr;   // alpha-blended corner colours
  CKvMaterial* plain = nullptr;     // its colour from the material-ambient uniform
  CKvMaterial* twoStage = nullptr;  // a second stage added
  CKvMaterial* lit = nullptr;       // emissive and ambient light uniforms
};

void MakeScene(Scene* scene) {
  const u8 red[4] = {220, 40, 30, 255}, blue[4] = {20, 60, 230, 255}, over[4] = {60, 90, 40, 255};
  HalvesTexture(scene->halves, red, blue);
  HalvesTexture(scene->second, over, over);
  scene->textured = Material(KV_ALPHA_NONE, 0);
  scene->textured->mStages[0] = &scene->halves;
  scene->blended = Material(KV_ALPHA_BLEND, 0);
  scene->plain = Material(KV_ALPHA_NONE, 0);
  const u8 plainColour[4] = {30, 160, 90, 255};
  std::memcpy(scene->plain->mAmbient, plainColour, 4);
  scene->twoStage = Material(KV_ALPHA_NONE, 0);
  scene->twoStage->mStages[0] = &scene->halves;
  scene->twoStage->mStages[1] = &scene->second;
  scene->twoStage->SetBlendMode(2);
  scene->lit = Material(KV_ALPHA_NONE, 0);
  const u8 litAmbient[4] = {200, 100, 50, 255}, litEmissive[4] = {20, 30, 40, 255};
  std::memcpy(scene->lit->mAmbient, litAmbient, 4);
  std::memcpy(scene->lit->mEmissive, litEmissive, 4);
}

void Square(CKvMaterial* m, s16 x, s16 y, const u8* colour) {
  static u8 corners[8][16];
  static u32 next = 0;
  u8* c = nullptr;
  if (colour != nullptr) {
    c = corners[next++ % 8];
    for (u32 i = 0; i < 4; ++i) std::memcpy(c + i * 4, colour, 4);
  }
  KvZrSetMaterial(m);
  KvZrScreenRectDrawFull(x, y, 16, 16, c);
}

// Draws the scene, reads the whole surface back and presents; the hash of the
// read-back (0 when the surface is larger than the buffer). The pixel at
// (28, 6) from the top, inside the plain square, is reported under `key`.
u32 DrawScene(const Scene& scene, const char* key) {
  KvZrState& s = *g_kvZr;
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
  const u8 white[4] = {255, 255, 255, 255}, half[4] = {250, 200, 0, 128}, grey[4] = {128, 128, 128, 255};
  Square(scene.textured, 2, 2, white);
  Square(scene.plain, 20, 2, nullptr);
  Square(scene.blended, 28, 10, half);
  Square(scene.twoStage, 48, 2, nullptr);
  const u8 light[4] = {128, 128, 128, 255};
  std::memcpy(s.ambientLight, light, 4);
  s.renderFlags |= KVZR_RF_LIGHT_EMISSIVE | KVZR_RF_LIGHT_AMBIENT;
  Square(scene.lit, 66, 2, nullptr);
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  Square(scene.textured, 84, 2, grey);
  KvZrFlush();
  const s32 w = s32(s.deviceWidth), h = s32(s.deviceHeight);
  u32 hash = 0;
  if (w * h <= kMaxPixels) {
    ::glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels);
    hash = Hash(g_pixels, size_t(w) * size_t(h) * 4);
    const u8* p = g_pixels + (size_t(h - 1 - 6) * size_t(w) + 28) * 4;
    g_report.Add("%s=%d,%d,%d,%d\n", key, p[0], p[1], p[2], p[3]);
  }
  KvZrSwapBuffers();
  return hash;
}

// The program handles of the generated path, as the cache holds them.
u32 ProgramHandles(u32* handles, u32 most) {
  CKvZrProgramCache* cache = KvZrProgramCacheGet();
  u32 count = 0;
  for (u32 slot = 0; cache != nullptr && slot < cache->Count() && count < most; ++slot)
    if (cache->At(slot).name != 0) handles[count++] = cache->At(slot).name;
  return count;
}

// The context goes and comes back through the host; false when the host offers no way.
bool LoseTheContext(const char* via) {
  if (!std::strcmp(via, "pause")) {
    vktTestExt test;
    std::memset(&test, 0, sizeof test);
    if (vktExtGet("vktTest", &test, s32(sizeof test)) != 0 || test.postWindowMessage == nullptr) return false;
    const s32 restored = g_restored;
    test.postWindowMessage();
    // The pause and its resume happen at one of the application's yields.
    for (s32 i = 0; i < 500 && g_restored == restored; ++i) vktDeviceYield(10);
    return true;
  }
  probe::WindowExt window;
  if (!probe::WindowExtGet(&window)) return false;
  probe::DisplayModeRecord modes[8] = {};
  s32 listed = 8;
  window.getDisplayModes(modes, &listed);
  g_report.Add("entered=%d\n", window.setFullscreen(listed > 0 ? &modes[0] : nullptr));
  g_report.Add("left=%d\n", window.setFullscreen(nullptr));
  return true;
}

}  // namespace

void Restore() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  KvGLRegister(KVGL_CALLBACK_CONTEXT_LOST, &CountLost, nullptr);
  KvGLRegister(KVGL_CALLBACK_CONTEXT_RESTORED, &CountRestored, nullptr);
  Scene scene;
  MakeScene(&scene);
  const u32 before = DrawScene(scene, "before.plain");
  u32 programs[16];
  const u32 programCount = ProgramHandles(programs, 16);
  const GLuint textureHandle = scene.halves.mGLName;

  char via[32];
  if (!probe::Setting("via", via)) std::strcpy(via, "fullscreen");
  g_report.Add("lost=%d\n", LoseTheContext(via));
  g_report.Add("callbacks=%d,%d\n", g_lost, g_restored);

  const u32 after = DrawScene(scene, "after.plain");
  g_report.Add("size=%ux%u\nsameframe=%d\n", s.deviceWidth, s.deviceHeight, before != 0 && after == before);
  // The cache was not emptied: the same programs under the same handles, each
  // with a GL object behind it in the new context.
  u32 now[16];
  const u32 nowCount = ProgramHandles(now, 16);
  s32 live = 0;
  for (u32 i = 0; i < nowCount; ++i) {
    const GLuint name = KvGLHandleName(KvGLProgramHandles(), now[i]);
    live += name != 0 && ::glIsProgram(name);
  }
  g_report.Add("programs=%u,%d,%d\n", programCount, nowCount == programCount &&
               std::memcmp(now, programs, programCount * sizeof(u32)) == 0, live);
  const GLuint textureName = KvGLHandleName(KvGLTextureHandles(), textureHandle);
  g_report.Add("texture=%d,%d\n", scene.halves.mGLName == textureHandle, textureName != 0 && ::glIsTexture(textureName));

  // A uniform changed after the restore still reaches GL.
  const u8 changed[4] = {200, 20, 220, 255};
  std::memcpy(scene.plain->mAmbient, changed, 4);
  DrawScene(scene, "changed.plain");
  KvZrTerminate();
}
