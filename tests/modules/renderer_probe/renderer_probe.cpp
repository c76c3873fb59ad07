// A game module for the renderer tests: [probe] action picks a scenario, which
// starts the KvZr renderer in the real host and writes what it saw to
// ram://report.txt (one "key=value" a line). With [probe] shim = 1 the
// graphics probe's recording shim is installed first; [probe] watch names the
// graphics entries whose calls and last arguments close the report.
//
//   start      KvZrInit: the state, capability word and settings; a second
//              start and two stops
//   allocfail  KvZrInit while every allocation fails; the entries after it
//   datacache  alignment and the end of the data cache; scratch materials
//   upload     [probe] case names an image made here; it is uploaded through
//              a CKvTexture and read back through a framebuffer (or drawn)
//   mipswitch  mipmapping switched off on an uploaded texture (watch
//              glTexParameteri)
//   stored     materials and textures written and read in stored forms
//   apply      a material applied to GL, read back through GL's queries
//   programcache  the shader and program caches of the generated path (2.0)
//   modes, shaders  the programmable path (renderer_probe_gles2.cpp)
//   fog        a fog batch under the renderer's fog range and colour
//              (renderer_probe_gles2.cpp)
//   restore    a frame drawn again after the host ended and remade the
//              context (renderer_probe_restore.cpp)
//   overlay    print strings, frame rate and cursor (renderer_probe_overlay.cpp)
//   compressed, cubemap  block-compressed textures and cube maps (renderer_probe_textures.cpp)
//   shadow     the legacy context shadow (renderer_probe_textures.cpp)
//   optable, rendertarget, formats3d, screenrectuv  the operation table,
//              render targets, 3D position formats and screen rectangles of
//              part of a texture (renderer_probe_pipeline.cpp)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/util/kv_mem_bucket.h"
#include "engine/util/kv_serialise.h"
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_program_cache.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_upload.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"
#include "../graphics_probe/probe_report.h"
#include "../graphics_probe/probe_shim.h"
#include "renderer_probe.h"

using namespace kvgl;

namespace {

using probe::g_report;
using probe::Setting;
using probe::ReportWatched;
using probe::WriteReport;

// ---- Start-up ----

void ReportState() {
  const KvZrState& s = *g_kvZr;
  g_report.Add("slots=%u,%u\n", s.frontSlotCount, s.backSlotCount);
  g_report.Add("datacache=%u\n", s.dataCacheSize);
  g_report.Add("depthfunc=%x\n", s.depthFunction);
  g_report.Add("brightness=%d\n", s.brightnessLevel);
  const CKvMaterial* m = s.defaultMaterial;
  g_report.Add("default=%u,%d,%d,%d,%d;%d,%d,%d,%d;%u\n", m->AlphaMode(), m->mAmbient[0], m->mAmbient[1],
               m->mAmbient[2], m->mAmbient[3], m->mDiffuse[0], m->mDiffuse[1], m->mDiffuse[2], m->mDiffuse[3],
               m->mFlags & 3);
  g_report.Add("apimode=%u\n", s.apiMode);
  g_report.Add("caps=%x\n", s.capabilities);
  g_report.Add("unsupported=%d\n", s.unsupported);
  g_report.Add("stages=%u\n", s.textureStages);
  g_report.Add("renderflags=%x\n", s.renderFlags);
  g_report.Add("options=%x\n", s.optionFlags);
  g_report.Add("clearcolour=%d,%d,%d,%d\n", s.clearColour[0], s.clearColour[1], s.clearColour[2], s.clearColour[3]);
  g_report.Add("device=%u,%u,%u,%u\n", s.deviceWidth, s.deviceHeight, s.logicalWidth, s.logicalHeight);
  g_report.Add("clip=%u,%u,%u,%u\n", s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
  g_report.Add("ops=%d,%d,%d\n", g_kvZrOps.applyMaterial != nullptr, g_kvZrOps.clear != nullptr,
               g_kvZrOps.releaseMaterial != nullptr);
  GLint depthFunc = 0;
  ::glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  g_report.Add("gldepthfunc=%x\n", depthFunc);
  g_report.Add("virtualres=%d,%d\n", KvGLGetInt(KVGL_VIRTUAL_RESOLUTION), KvGLGetInt(KVGL_CACHE_VBO_POINTERS));
}

void Start() {
  const bool started = KvZrInit();
  g_report.Add("init=%d\n", started);
  if (!started) return;
  ReportState();
  g_report.Add("init2=%d\n", KvZrInit());
  KvZrTerminate();
  g_report.Add("afterfirststop=%d,%d\n", g_kvZr != nullptr, KvGLIsInitialised());
  KvZrTerminate();
  g_report.Add("afterlaststop=%d,%d\n", g_kvZr != nullptr, KvGLIsInitialised());
  KvZrTerminate();  // one too many does nothing
  g_report.Add("count=%d\n", KvZrInitCount());
}

void* FailMalloc(size_t) { return nullptr; }
void* FailRealloc(void*, size_t) { return nullptr; }
void KeepFree(void* block) {
  if (block != nullptr) vktFree(block);
}

void AllocFail() {
  // The utility library replaces the thread's allocation table when it
  // starts: start it first, so that the failing table below stays in force.
  KvUtilInit();
  KvMallocTable saved;
  KvMallocTableGet(&saved);
  const KvMallocTable failing = {&FailMalloc, &FailRealloc, &KeepFree};
  KvMallocTableSet(&failing);
  const bool started = KvZrInit();
  KvMallocTableSet(&saved);
  g_report.Add("init=%d\nstate=%d\ncount=%d\n", started, g_kvZr != nullptr, KvZrInitCount());
  // Every entry returns at once.
  KvZrClear(3);
  KvZrSetClearColour(1, 2, 3, 4);
  KvZrReset();
  g_report.Add("scratch=%d\nalloc=%d\n", KvZrScratchMaterialNew() != nullptr, KvZrDataCacheAlloc(16) != nullptr);
  CKvMaterial material;
  g_report.Add("material=%u\n", material.AlphaMode());
  KvZrTerminate();
  g_report.Add("after=%d\n", KvZrInitCount());
  // A start after the failed one works.
  g_report.Add("retry=%d\n", KvZrInit());
  KvZrTerminate();
  KvUtilTerminate();
}

// ---- Data cache ----

void DataCache() {
  if (!KvZrInit()) return;
  const KvZrState& s = *g_kvZr;
  g_report.Add("size=%u\n", s.dataCacheSize);
  u8* a = static_cast<u8*>(KvZrDataCacheAlloc(3));
  u8* b = static_cast<u8*>(KvZrDataCacheAlloc(5));
  u8* c = static_cast<u8*>(KvZrDataCacheAlloc(4, true));
  g_report.Add("aligned=%d,%d,%d\n", (uintptr_t(a) & 7) == 0, (uintptr_t(b) & 7) == 0, (uintptr_t(c) & 15) == 0);
  g_report.Add("order=%d,%d\n", b >= a + 3, c >= b + 5);
  // Scratch materials until the block is used up; none reaches past it.
  s32 scratch = 0;
  bool inside = true;
  while (CKvMaterial* m = KvZrScratchMaterialNew()) {
    ++scratch;
    inside &= reinterpret_cast<u8*>(m) + sizeof(CKvMaterial) <= s.dataCacheBase + s.dataCacheSize;
    if (scratch > 100000) break;
    if (scratch == 1) g_report.Add("scratchcopy=%u,%d\n", m->AlphaMode(), m->mAmbient[0]);
  }
  g_report.Add("scratch=%d,%d\n", scratch, inside);
  g_report.Add("full=%d\n", KvZrDataCacheAlloc(s.dataCacheSize) == nullptr);
  KvZrDataCacheReset();
  g_report.Add("afterreset=%d\n", KvZrDataCacheAlloc(8) == s.dataCacheBase);
  g_report.Add("materialsize=%zu\n", sizeof(CKvMaterial));
  KvZrTerminate();
}

// ---- Upload ----

// Reads one texel of a texture's level 0 through a framebuffer.
bool TexturePixels(GLuint texture, s32 width, s32 height, u8* out) {
  GLuint fbo = 0;
  kvgl::glGenFramebuffers(1, &fbo);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = kvgl::glCheckFramebufferStatus(GL_FRAMEBUFFER) == 0x8CD5;
  if (complete) ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  kvgl::glDeleteFramebuffers(1, &fbo);
  return complete;
}

// Draws a texture 1:1 at the window's bottom left with fixed-function GL and
// reads the window back (for formats a framebuffer cannot hold).
bool DrawnPixels(GLuint texture, s32 width, s32 height, u8* out) {
  if (g_kvZr->apiMode != KVZR_API_FIXED) return false;
  GLint viewport[4];
  ::glGetIntegerv(GL_VIEWPORT, viewport);
  kvgl::glViewport(0, 0, viewport[2], viewport[3]);
  kvgl::glDisable(GL_DEPTH_TEST);
  kvgl::glDisable(GL_BLEND);
  kvgl::glDisable(GL_ALPHA_TEST);
  kvgl::glDisable(GL_LIGHTING);
  kvgl::glDisable(GL_CULL_FACE);
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadIdentity();
  kvgl::glOrthox(0, viewport[2] << 16, 0, viewport[3] << 16, -KVGL_FIXED_ONE, KVGL_FIXED_ONE);
  kvgl::glMatrixMode(GL_MODELVIEW);
  kvgl::glLoadIdentity();
  kvgl::glMatrixMode(GL_TEXTURE);
  kvgl::glLoadIdentity();
  kvgl::glMatrixMode(GL_MODELVIEW);
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glEnable(GL_TEXTURE_2D);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  kvgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const GLfloat w = GLfloat(width), h = GLfloat(height);
  const GLfloat positions[] = {0, 0, w, 0, w, h, 0, h};
  const GLfloat uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
  kvgl::glEnableClientState(GL_VERTEX_ARRAY);
  kvgl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  kvgl::glDisableClientState(GL_COLOR_ARRAY);
  kvgl::glVertexPointer(2, GL_FLOAT, 0, positions);
  kvgl::glTexCoordPointer(2, GL_FLOAT, 0, uvs);
  kvgl::glClearColor(0, 0, 0, 0);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  kvgl::glDrawArrays(0x0006 /* GL_TRIANGLE_FAN */, 0, 4);
  ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  return true;
}

void ReportPixels(const char* key, const u8* pixels, s32 width, const s32 (*points)[2], s32 count) {
  g_report.Add("%s=", key);
  for (s32 i = 0; i < count; ++i) {
    const u8* p = pixels + (size_t(points[i][1]) * width + points[i][0]) * 4;
    g_report.Add(i ? ";%d,%d,%d,%d" : "%d,%d,%d,%d", p[0], p[1], p[2], p[3]);
  }
  g_report.Add("\n");
}

void ReportTexture(CKvTexture& texture) {
  g_report.Add("glformat=%u\n", texture.mGLFormat);
  g_report.Add("uvscale=%g,%g\n", texture.mUVScale[0], texture.mUVScale[1]);
  g_report.Add("flags=%x\n", texture.mFlags);
  g_report.Add("alpha=%d,%d\n", (texture.mFlags & KV_TEX_HAS_ALPHA) != 0, (texture.mFlags & KV_TEX_OPAQUE) != 0);
  g_report.Add("shifts=%u,%u\n", texture.mSizeShift[0], texture.mSizeShift[1]);
  g_report.Add("named=%d\n", texture.mGLName != kKvTextureNoName);
  if (const KvGLTextureRecord* record = KvGLTextureRecordOf(texture.mGLName, false)) {
    g_report.Add("level0=%d,%d,%x,%x\n", record->width, record->height, record->format, record->type);
    s32 levels = 0;
    for (s32 i = 0; i < kKvGLLevels; ++i) levels += record->levels != nullptr && record->levels[i].data != nullptr;
    g_report.Add("levels=%d\n", levels);
  }
}

}  // namespace

void Fill(CKvImage& image, u32 format, u16 width, u16 height) {
  image.SetFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  image.RecomputePitch();
  image.SetBuffers(nullptr, 0, nullptr);
}

namespace {

void Put565(CKvImage& image, u32 x, u32 y, u32 r, u32 g, u32 b) {
  const u16 v = u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  std::memcpy(image.mTexels + y * image.mPitch + x * 2, &v, 2);
}

void Upload() {
  char name[64];
  Setting("case", name);
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  CKvTexture texture;
  static u8 pixels[256 * 256 * 4];
  std::memset(pixels, 0, sizeof pixels);
  s32 readWidth = 0, readHeight = 0;

  if (!std::strcmp(name, "rgb888")) {
    // 100 x 60 RGB_888 (memory blue, green, red); the texel (x, y) has red x, green y, blue 7.
    Fill(texture.mImage, RGB_888, 100, 60);
    for (u32 y = 0; y < 60; ++y)
      for (u32 x = 0; x < 100; ++x) {
        u8* t = texture.mImage.mTexels + y * texture.mImage.mPitch + x * 3;
        t[0] = 7;
        t[1] = u8(y);
        t[2] = u8(x);
      }
    texture.SetMipmapping(false);
    texture.Upload();
    readWidth = 128;
    readHeight = 64;
  } else if (!std::strcmp(name, "key565") || !std::strcmp(name, "key565off")) {
    // 4 x 4 RGB_565: white, with magenta at (1, 0) and (2, 3).
    Fill(texture.mImage, RGB_565, 4, 4);
    for (u32 y = 0; y < 4; ++y)
      for (u32 x = 0; x < 4; ++x) Put565(texture.mImage, x, y, 255, 255, 255);
    Put565(texture.mImage, 1, 0, 255, 0, 255);
    Put565(texture.mImage, 2, 3, 255, 0, 255);
    if (!std::strcmp(name, "key565off")) texture.mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
    texture.SetMipmapping(false);
    texture.Upload();
    readWidth = readHeight = 4;
  } else if (!std::strcmp(name, "mipoffset") || !std::strcmp(name, "mipoffset_nomips")) {
    Fill(texture.mImage, ABGR_8888, 256, 256);
    std::memset(texture.mImage.mTexels, 0x80, texture.mImage.GetTexelsSize());
    for (u32 i = 3; i < texture.mImage.GetTexelsSize(); i += 4) texture.mImage.mTexels[i] = 255;
    if (!std::strcmp(name, "mipoffset_nomips")) texture.SetMipmapping(false);
    texture.Upload();
    readWidth = readHeight = 1;
  } else if (!std::strcmp(name, "palette4")) {
    // 8 x 8 of 16 colours (PALETTE4_RGB_565, no magenta among them): texel
    // (x, y) takes entry (x + y) % 8, the first texel of a byte in its low nibble.
    static const u16 kEntries[16] = {0x0000, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xFFE0, 0x07FF, 0x07E0};
    Fill(texture.mImage, PALETTE4_RGB_565, 8, 8);
    std::memcpy(texture.mImage.mPalette, kEntries, sizeof kEntries);
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; x += 2)
        texture.mImage.mTexels[y * texture.mImage.mPitch + x / 2] = u8(((x + y) % 8) | (((x + 1 + y) % 8) << 4));
    texture.mHardwareFormat = PALETTE4_RGB_565;
    texture.Upload();
    readWidth = readHeight = 8;
  } else if (!std::strcmp(name, "texels")) {
    // A kept, unmipmapped 4 x 4 ABGR_8888 texture whose texels change after the upload.
    Fill(texture.mImage, ABGR_8888, 4, 4);
    std::memset(texture.mImage.mTexels, 0xFF, texture.mImage.GetTexelsSize());
    texture.SetMipmapping(false);
    texture.KeepImage(true);
    texture.Upload();
    static u8 red[4 * 4 * 4];
    for (u32 i = 0; i < 16; ++i) {
      red[i * 4] = 255;
      red[i * 4 + 3] = 255;
    }
    probeshim::Reset();
    texture.ChangeTexels(red, ABGR_8888);
    g_report.Add("fastpath=%d,%d\n", probeshim::Calls("glTexImage2D"), probeshim::Calls("glGenTextures"));
    readWidth = readHeight = 4;
  } else if (!std::strcmp(name, "palette")) {
    // A kept 256-colour texture whose palette changes after the upload.
    Fill(texture.mImage, PALETTE8_RGBA_8888, 4, 4);
    std::memset(texture.mImage.mTexels, 3, texture.mImage.GetTexelsSize());
    std::memset(texture.mImage.mPalette, 0xFF, 256 * 4);
    texture.SetMipmapping(false);
    texture.KeepImage(true);
    texture.Upload();
    u8* palette16 = nullptr;
    KvZrTexturePalette16(&texture, &palette16);
    g_report.Add("palette16=%d,%x\n", palette16 != nullptr, palette16 ? palette16[6] | palette16[7] << 8 : 0);
    kvcrt::free(palette16);
    static u8 entries[256 * 4];
    for (u32 i = 0; i < 256; ++i) {
      entries[i * 4 + 1] = 255;  // green, opaque (memory order red, green, blue, alpha)
      entries[i * 4 + 3] = 255;
    }
    texture.ChangePalette(entries, PALETTE8_ABGR_8888);
    readWidth = readHeight = 4;
  } else if (!std::strcmp(name, "alpha")) {
    // The alpha test of un-uploaded textures.
    CKvTexture opaque565, rgba4444, abgr1555;
    Fill(opaque565.mImage, RGB_565, 2, 2);
    std::memset(opaque565.mImage.mTexels, 0x00, opaque565.mImage.GetTexelsSize());
    rgba4444.mImage.SetFormat(RGBA_4444);
    rgba4444.mImage.SetWidth(2);
    rgba4444.mImage.SetHeight(2);  // no texels: the format alone answers
    Fill(abgr1555.mImage, ABGR_1555, 2, 2);
    const u16 opaqueRed = 0x8000 | 0x001F;
    for (u32 i = 0; i < 4; ++i) std::memcpy(abgr1555.mImage.mTexels + i * 2, &opaqueRed, 2);
    g_report.Add("hasalpha=%d,%d,%d\n", opaque565.HasAlpha(), rgba4444.HasAlpha(), abgr1555.HasAlpha());
    opaque565.SetMipmapping(false);
    abgr1555.SetMipmapping(false);
    opaque565.Upload();
    abgr1555.Upload();
    g_report.Add("bits=%d%d,%d%d\n", (opaque565.mFlags >> 3) & 1, (opaque565.mFlags >> 4) & 1,
                 (abgr1555.mFlags >> 3) & 1, (abgr1555.mFlags >> 4) & 1);
  }
  ReportTexture(texture);
  if (readWidth > 0) {
    bool read = TexturePixels(texture.mGLName, readWidth, readHeight, pixels);
    if (!read) read = DrawnPixels(texture.mGLName, readWidth, readHeight, pixels);
    g_report.Add("read=%d\n", read);
    if (!std::strcmp(name, "rgb888")) {
      const s32 points[][2] = {{0, 0}, {99, 59}, {37, 21}, {100, 0}, {127, 0}};
      ReportPixels("pixels", pixels, readWidth, points, 5);
    } else if (!std::strncmp(name, "key565", 6)) {
      const s32 points[][2] = {{0, 0}, {1, 0}, {2, 3}};
      ReportPixels("pixels", pixels, readWidth, points, 3);
    } else if (!std::strcmp(name, "palette4")) {
      const s32 points[][2] = {{0, 0}, {1, 0}, {3, 2}, {7, 7}, {6, 1}};
      ReportPixels("pixels", pixels, readWidth, points, 5);
    } else {
      const s32 points[][2] = {{0, 0}};
      ReportPixels("pixels", pixels, readWidth, points, 1);
    }
  }
  KvZrTerminate();
}

void MipSwitch() {
  if (!KvZrInit()) return;
  CKvTexture texture;
  Fill(texture.mImage, ABGR_8888, 4, 4);
  std::memset(texture.mImage.mTexels, 0xFF, texture.mImage.GetTexelsSize());
  texture.Upload();
  GLint before = 0, after = 0;
  kvgl::glBindTexture(GL_TEXTURE_2D, texture.mGLName);
  ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &before);
  probeshim::Reset();
  texture.SetMipmapping(false);
  ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &after);
  g_report.Add("minfilter=%x,%x\n", before, after);
  texture.SetFiltering(false);
  ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &after);
  g_report.Add("nofilter=%x\n", after);
  KvZrTerminate();
}

}  // namespace


void Stored();
void Apply();
void Frame();
void FrameShim();
void Sprites();
void ProgramCache();
// The programmable path (renderer_probe_gles2.cpp).
void Modes();
void Shaders();
void BadShader();
void Technique();
void Fog();
// Frames across a context loss (renderer_probe_restore.cpp).
void Restore();

int main(int, char**) {
  s32 shim = 0;
  vktConfigGetInt("probe", "shim", &shim);
  if (shim != 0) probeshim::Install();
  char action[256];
  Setting("action", action);
  if (!std::strcmp(action, "start")) Start();
  else if (!std::strcmp(action, "allocfail")) AllocFail();
  else if (!std::strcmp(action, "datacache")) DataCache();
  else if (!std::strcmp(action, "upload")) Upload();
  else if (!std::strcmp(action, "mipswitch")) MipSwitch();
  else if (!std::strcmp(action, "stored")) Stored();
  else if (!std::strcmp(action, "apply")) Apply();
  else if (!std::strcmp(action, "frame")) Frame();
  else if (!std::strcmp(action, "frameshim")) FrameShim();
  else if (!std::strcmp(action, "sprites")) Sprites();
  else if (!std::strcmp(action, "programcache")) ProgramCache();
  else if (!std::strcmp(action, "streams")) Streams();
  else if (!std::strcmp(action, "viewwindow")) ViewWindow();
  else if (!std::strcmp(action, "expand")) Expand();
  else if (!std::strcmp(action, "surfacechange")) SurfaceChange();
  else if (!std::strcmp(action, "skinning")) Skinning();
  else if (!std::strcmp(action, "flatshading")) FlatShading();
  else if (!std::strcmp(action, "streamcalls")) StreamCalls();
  else if (!std::strcmp(action, "modes")) Modes();
  else if (!std::strcmp(action, "shaders")) Shaders();
  else if (!std::strcmp(action, "badshader")) BadShader();
  else if (!std::strcmp(action, "technique")) Technique();
  else if (!std::strcmp(action, "restore")) Restore();
  else if (!std::strcmp(action, "fog")) Fog();
  else if (!std::strcmp(action, "overlay")) Overlay();
  else if (!std::strcmp(action, "compressed")) Compressed();
  else if (!std::strcmp(action, "cubemap")) CubeMap();
  else if (!std::strcmp(action, "shadow")) Shadow();
  else if (!std::strcmp(action, "optable")) OpTable();
  else if (!std::strcmp(action, "rendertarget")) RenderTarget();
  else if (!std::strcmp(action, "formats3d")) Formats3D();
  else if (!std::strcmp(action, "screenrectuv")) ScreenRectUV();
  else g_report.Add("unknown action %s\n", action);
  ReportWatched();
  WriteReport();
  return 0;
}

// ---- Stored forms ----

namespace {

void WriteBytes(const char* path, u32 version, const u8* bytes, size_t count) {
  vktFile* file = vktFileOpen(path, "wb");
  if (file == nullptr) return;
  u8 header[6] = {'=', u8(version >> 16), u8(version >> 8), u8(version), 0, 0};
  vktFileWrite(header, 1, version >= 0x030102 ? 6 : 4, file);
  vktFileWrite(bytes, 1, count, file);
  vktFileClose(file);
}

s64 FileSize(const char* path) {
  vktFile* file = vktFileOpen(path, "rb");
  if (file == nullptr) return -1;
  const s64 size = vktFileGetSize(file);
  vktFileClose(file);
  return size;
}

template <typename T>
void Write(const char* path, T& object) {
  KvSerialiseOpen(path, 0);
  KvSerialiseFileHeader();
  object.Serialise();
  KvSerialiseClose();
}

// Reads one object; the bytes the record left unread and whether the stream failed.
template <typename T>
void Read(const char* path, T& object, s64* left, bool* failed) {
  KvSerialiseOpen(path, 1);
  KvSerialiseFileHeader();
  object.Serialise();
  *failed = KvSerialiseFailed();
  *left = s64(KvSerialiseBytesLeft());
  KvSerialiseClose();
}

struct Bytes {
  u8 data[512];
  size_t n = 0;
  Bytes& U8(u32 v) {
    data[n++] = u8(v);
    return *this;
  }
  Bytes& U16(u32 v) { return U8(v).U8(v >> 8); }
  Bytes& U32(u32 v) { return U16(v).U16(v >> 16); }
};

class NamedMaterial : public CKvMaterial {
 public:
  explicit NamedMaterial(size_t length) {
    mNameString = new char[length + 1];
    std::memset(mNameString, 'n', length);
    mNameString[length] = 0;
  }
};

}  // namespace

void Stored() {
  if (!KvZrInit()) return;
  CKvTexture named;
  named.NameHashSet(0x1234);
  s64 left = 0;
  bool failed = false;

  // Equal to a fresh material but for stage 0 (and the flags): the short form.
  CKvMaterial shortOne;
  shortOne.mStages[0] = &named;
  shortOne.mFlags |= KV_MAT_TWO_SIDED_F;
  shortOne.NameHashSet(0xABCD);
  Write("ram://short.bin", shortOne);
  g_report.Add("short=%lld\n", (long long)(FileSize("ram://short.bin") - 6 - 4));
  CKvMaterial shortBack;
  Read("ram://short.bin", shortBack, &left, &failed);
  g_report.Add("shortback=%x,%x,%u,%lld,%d\n", shortBack.NameHash(), shortBack.mFlags,
               KvManagedPtrHash(reinterpret_cast<CKvManaged**>(&shortBack.mStages[0])), (long long)left, failed);

  // Anything else: the full form, every field back.
  CKvMaterial full;
  full.mDepthOffset = -300;
  full.mAmbient[1] = 7;
  full.mSpecular[3] = 33;
  full.mAlphaRef = 99;
  full.mStages[2] = &named;
  Write("ram://full.bin", full);
  CKvMaterial fullBack;
  Read("ram://full.bin", fullBack, &left, &failed);
  g_report.Add("full=%lld,%d,%d,%d,%d,%u,%lld,%d\n", (long long)(FileSize("ram://full.bin") - 6 - 4),
               fullBack.mDepthOffset, fullBack.mAmbient[1], fullBack.mSpecular[3], fullBack.mAlphaRef,
               KvManagedPtrHash(reinterpret_cast<CKvManaged**>(&fullBack.mStages[2])), (long long)left, failed);

  // 3.4.8, short form, alpha mode 0: read as DEFAULT.
  Bytes old;
  old.U32(0x51).U8(1).U32(KV_MAT_TWO_SIDED_F).U32(0);
  WriteBytes("ram://old348.bin", 0x030408, old.data, old.n);
  CKvMaterial oldBack;
  Read("ram://old348.bin", oldBack, &left, &failed);
  g_report.Add("v348=%u,%x,%lld,%d\n", oldBack.AlphaMode(), oldBack.mFlags & 0xFFFF, (long long)left, failed);

  // 3.5.0, full form: two stages, no specular, no technique; preset 1 without
  // a stage-1 texture is set back to 0 when resolved.
  Bytes v350;
  v350.U32(0x52).U8(0).U32((2u << 16) | (1u << 22)).U16(5).U16(6);
  v350.U32(0x01020304).U32(0x05060708).U32(0x090A0B0C);
  v350.U32(0).U32(0).U32(0xDEAD).U8(1).U8(0).U8(77);
  WriteBytes("ram://v350.bin", 0x030500, v350.data, v350.n);
  CKvMaterial v350Back;
  Read("ram://v350.bin", v350Back, &left, &failed);
  g_report.Add("v350=%d,%d,%d,%d,%d,%u,%lld,%d\n", v350Back.mDepthOffset, v350Back.mEmissive[0], v350Back.mDiffuse[3],
               v350Back.mSpecular[3], v350Back.mAlphaRef, v350Back.EffectPreset(), (long long)left, failed);
  v350Back.Resolve();
  g_report.Add("v350resolved=%u,%u,%d\n", v350Back.EffectPreset(), v350Back.AlphaMode(), v350Back.mTechnique == nullptr);

  // 3.6.3 with six stages: the first four are kept, the rest read and dropped;
  // a count the file cannot hold fails the stream instead of reading on.
  for (u32 count : {6u, 0x7FFFFFFFu}) {
    Bytes many;
    many.U32(0x53).U8(0).U32(0).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0).U32(count);
    for (u32 i = 0; i < 6; ++i) many.U32(0x100 + i);
    many.U8(0).U8(5).U32(0);
    WriteBytes("ram://many.bin", 0x030603, many.data, many.n);
    CKvMaterial manyBack;
    Read("ram://many.bin", manyBack, &left, &failed);
    g_report.Add("stages%u=%u,%u,%d,%lld,%d\n", count == 6 ? 6 : 0,
                 KvManagedPtrHash(reinterpret_cast<CKvManaged**>(&manyBack.mStages[0])),
                 KvManagedPtrHash(reinterpret_cast<CKvManaged**>(&manyBack.mStages[3])), manyBack.mAlphaRef,
                 (long long)left, failed);
    for (CKvTexture*& stage : manyBack.mStages) stage = nullptr;
  }

  // Textures: a 3.5.0 record keeps the UV scale and reads no extra block; bits
  // 13 and 14 keep what the texture had.
  Bytes texture350;
  texture350.U32(0x61).U32(KV_TEX_EXTRA_BLOCK | KV_TEX_NO_IMAGE_STORED | KV_TEX_UPLOADED | KV_TEX_LEGACY_BIT1)
      .U8(0).U8(0).U8(0);
  WriteBytes("ram://tex350.bin", 0x030500, texture350.data, texture350.n);
  CKvTexture loaded;
  loaded.mFlags |= KV_TEX_KEPT13;
  Read("ram://tex350.bin", loaded, &left, &failed);
  g_report.Add("tex350=%g,%g,%d,%d,%d,%d,%d,%d,%lld,%d\n", loaded.mUVScale[0], loaded.mUVScale[1], loaded.mExtra != nullptr,
               (loaded.mFlags >> 13) & 1, (loaded.mFlags >> 14) & 1, (loaded.mFlags >> 9) & 1, loaded.mFlags & 1,
               (loaded.mFlags >> 1) & 1, (long long)left, failed);
  // A mip-level count far beyond the file is bounded by what is left.
  Bytes mips;
  mips.U32(0x62).U32(KV_TEX_NO_IMAGE_STORED).U8(0).U8(0).U32(0x45800000).U32(0x45800000).U8(1).U32(0x7FFFFFFF).U8(0);
  WriteBytes("ram://mips.bin", 0x030700, mips.data, mips.n);
  CKvTexture mipsBack;
  Read("ram://mips.bin", mipsBack, &left, &failed);
  g_report.Add("mipcount=%d,%d\n", mipsBack.mMipLevelCount, failed);

  // Names longer than the 159 bytes the copy holds are cut.
  NamedMaterial longName(300), shortName(20);
  CKvMaterial copy;
  copy.CopyFrom(longName);
  const size_t longLength = std::strlen(copy.NameString());
  copy.CopyFrom(shortName);
  g_report.Add("names=%zu,%zu\n", longLength, std::strlen(copy.NameString()));

  // An animated material copied: heap copies join the animating array, scratch
  // copies take their record from the data cache and do not.
  CKvMaterial animated;
  animated.mAnimation = new KvMaterialAnimation{3, 0, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  const u32 before = g_kvZr->animatingMaterials.Count();
  CKvMaterial heapCopy;
  heapCopy.CopyFrom(animated);
  const u32 afterHeap = g_kvZr->animatingMaterials.Count();
  CKvMaterial* scratch = KvZrScratchMaterialNew();
  scratch->CopyFrom(animated);
  const u8* base = g_kvZr->dataCacheBase;
  const u8* record = reinterpret_cast<const u8*>(scratch->mAnimation);
  g_report.Add("animated=%u,%u,%u,%d,%d\n", before, afterHeap, g_kvZr->animatingMaterials.Count(),
               record >= base && record < base + g_kvZr->dataCacheSize, scratch->mAnimation->kind);
  KvZrDataCacheReset();
  delete animated.mAnimation;  // never listed: freed by hand
  animated.mAnimation = nullptr;
  KvZrTerminate();
}

// ---- Materials applied ----

namespace {

GLint Integer(GLenum name) {
  GLint value = -1;
  ::glGetIntegerv(name, &value);
  return value;
}

void ReportApplied(const char* key) {
  const bool fixed = g_kvZr->apiMode == KVZR_API_FIXED;
  GLfloat ref = -1;
  if (fixed) ::glGetFloatv(0x0BC2, &ref);
  GLboolean depthMask = 2;
  ::glGetBooleanv(0x0B72, &depthMask);
  g_report.Add("%s=%d,%x,%x;%d,%x,%.3f;%d,%x;%d\n", key, ::glIsEnabled(GL_BLEND), Integer(fixed ? 0x0BE1 : 0x80C9),
               Integer(fixed ? 0x0BE0 : 0x80C8), fixed ? ::glIsEnabled(GL_ALPHA_TEST) : -1,
               fixed ? Integer(0x0BC1) : -1, ref, ::glIsEnabled(GL_CULL_FACE), Integer(0x0B45), depthMask);
}

}  // namespace

void Apply() {
  if (!KvZrInit()) return;
  CKvTexture withAlpha;
  Fill(withAlpha.mImage, RGBA_4444, 4, 4);
  std::memset(withAlpha.mImage.mTexels, 0x0F, withAlpha.mImage.GetTexelsSize());
  withAlpha.SetMipmapping(false);
  withAlpha.Upload();

  struct Case {
    const char* key;
    u32 alphaMode, flags, preset, test, ref;
    CKvTexture* texture;
  } cases[] = {
      {"half", KV_ALPHA_HALF, 0, 0, 0, 0, nullptr},
      {"add", KV_ALPHA_ADD, KV_MAT_CULL_FRONT_F, 0, 0, 0, nullptr},
      {"sub", KV_ALPHA_SUB, KV_MAT_TWO_SIDED_F, 0, 0, 0, nullptr},
      {"textured", KV_ALPHA_DEFAULT, 0, 0, 0, 0, &withAlpha},
      {"tested", KV_ALPHA_NONE, KV_MAT_NO_DEPTH_WRITE, 0, 5, 128, nullptr},
      {"multiply", KV_ALPHA_NONE, 0, 5, 0, 0, nullptr},
      {"plain", KV_ALPHA_DEFAULT, 0, 0, 8, 200, nullptr},
  };
  for (const Case& c : cases) {
    CKvMaterial material;
    material.SetAlphaMode(c.alphaMode);
    material.mFlags |= c.flags;
    material.SetEffectPreset(c.preset);
    material.SetAlphaTest(c.test);
    material.mAlphaRef = u8(c.ref);
    material.mStages[0] = c.texture;
    KvZrForgetBindings();
    KvZrSetDepthWritePermission(true);
    KvZrApplyMaterial(&material);
    ReportApplied(c.key);
    if (c.texture != nullptr) {
      GLint bound = -1;
      kvgl::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
      g_report.Add("bound=%d\n", bound == GLint(c.texture->mGLName));
      // The same texture again: the unit's cache keeps GL untouched.
      probeshim::Reset();
      KvZrApplyMaterial(&material);
      g_report.Add("rebind=%d\n", probeshim::Calls("glBindTexture"));
    }
  }
  KvZrTerminate();
}

// ---- Frames ----

// A window pixel at (x, y) counted from the top.
void ReportWindowPixel(const char* key, s32 x, s32 y) {
  u8 p[4] = {0, 0, 0, 0};
  ::glReadPixels(x, s32(g_kvZr->deviceHeight) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  g_report.Add("%s=%d,%d,%d,%d\n", key, p[0], p[1], p[2], p[3]);
}

// A rectangle of one colour through the quad list (colour stream, no texture).
void Rect(s16 x, s16 y, s16 w, s16 h, const u8* rgba) {
  static s16 positions[64][8];
  static u8 colours[64][16];
  static s32 next = 0;
  s16* p = positions[next % 64];
  u8* c = colours[next % 64];
  ++next;
  const s16 corners[8] = {x, y, x, s16(y + h), s16(x + w), s16(y + h), s16(x + w), y};
  std::memcpy(p, corners, sizeof corners);
  for (u32 i = 0; i < 4; ++i) std::memcpy(c + i * 4, rgba, 4);
  KvZrSetVertStreamScreenSpace(p, 4, 3);
  KvZrSetColourStream(c, 4);
  KvZrSetAttribStream(nullptr, 0);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
}

CKvMaterial* Material(u32 alphaMode, u32 flags) {
  CKvMaterial* m = new CKvMaterial();
  m->SetAlphaMode(alphaMode);
  m->mFlags |= flags;
  return m;
}

void Frame() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);

  // A textured sprite at 1:1: a 4 x 4 texture, unmodulated and flat.
  CKvTexture texture;
  Fill(texture.mImage, ABGR_8888, 4, 4);
  for (u32 i = 0; i < 16; ++i) {
    const u8 texel[4] = {200, 100, 50, 255};
    std::memcpy(texture.mImage.mTexels + i * 4, texel, 4);
  }
  texture.SetMipmapping(false);
  texture.Upload();
  CKvMaterial* sprite = Material(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F | KV_MAT_FLAT_F);
  sprite->mStages[0] = &texture;
  KvZrSetMaterial(sprite);
  KvZrScreenRectDrawFull(10, 10, 4, 4, nullptr);
  g_report.Add("singlesprite=%d\n", s.lastRectSingle);
  // One pixel wider, or with corner colours: two triangles (drawn under the sprite's own pixels).
  const u8 corners[16] = {200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255};
  KvZrScreenRectDrawFull(10, 10, 5, 4, nullptr);
  const bool wider = s.lastRectSingle;
  KvZrScreenRectDrawFull(10, 10, 4, 4, corners);
  g_report.Add("twotriangles=%d,%d\n", wider, s.lastRectSingle);

  // A quad list in opaque green.
  CKvMaterial* opaque = Material(KV_ALPHA_NONE, 0);
  KvZrSetMaterial(opaque);
  const u8 green[4] = {0, 255, 0, 255};
  Rect(30, 10, 10, 10, green);

  // An L-shaped hexagon in blue: (50, 10) to (70, 30) without its lower right quarter.
  static const s16 hexagon[12] = {50, 10, 70, 10, 70, 20, 60, 20, 60, 30, 50, 30};
  static u8 blue[6][4];
  for (auto& c : blue) {
    c[0] = 0;
    c[1] = 0;
    c[2] = 255;
    c[3] = 255;
  }
  static const u16 polygon[6] = {0, 1, 2, 3, 4, 5};
  KvZrSetMaterial(Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F));
  KvZrSetVertStreamScreenSpace(hexagon, 6, 3);
  KvZrSetColourStream(&blue[0][0], 6);
  KvZrDrawPrims(KVZR_PRIM_POLYGONS, polygon, 6);

  // HALF over opaque white: alpha 128.
  const u8 white[4] = {255, 255, 255, 255};
  KvZrSetMaterial(Material(KV_ALPHA_HALF, 0));
  Rect(80, 10, 10, 10, white);
  // UNMODULATE + HALF: flat (1, 1, 1, 0.5) whatever the colours.
  const u8 red[4] = {255, 0, 0, 255};
  KvZrSetMaterial(Material(KV_ALPHA_HALF, KV_MAT_UNMODULATE_F));
  Rect(95, 10, 10, 10, red);
  // ADD.
  const u8 dimGreen[4] = {0, 100, 0, 255};
  KvZrSetMaterial(Material(KV_ALPHA_ADD, 0));
  Rect(110, 10, 10, 10, dimGreen);

  // A front-slot red rectangle queued before a back-slot green one over the
  // same place: back slots draw before front slots.
  KvZrSetMaterial(opaque);
  KvZrSetSlotIndex(0);
  Rect(10, 30, 10, 10, red);
  KvZrSetSlotIndex(-1);
  Rect(10, 30, 10, 10, green);
  KvZrSetSlotIndex(0);
  // Slots outside the arrays drop their batches.
  KvZrSetSlotIndex(40);
  Rect(30, 30, 10, 10, red);
  KvZrSetSlotIndex(-9);
  Rect(30, 30, 10, 10, red);
  KvZrSetSlotIndex(0);

  // A clip rectangle smaller than the surface scissors its batch.
  s.clip[0] = 0;
  s.clip[1] = 44;
  s.clip[2] = 20;
  s.clip[3] = 20;
  Rect(0, 44, 128, 20, white);
  s.clip[0] = s.clip[1] = 0;
  s.clip[2] = u16(s.deviceWidth);
  s.clip[3] = u16(s.deviceHeight);

  KvZrFlush();
  ReportWindowPixel("sprite", 11, 11);
  ReportWindowPixel("quad", 35, 15);
  ReportWindowPixel("hexagon", 52, 12);
  ReportWindowPixel("hexagonlow", 55, 28);
  ReportWindowPixel("notch", 65, 25);
  ReportWindowPixel("half", 85, 15);
  ReportWindowPixel("unmodulated", 100, 15);
  ReportWindowPixel("add", 115, 15);
  ReportWindowPixel("slots", 15, 35);
  ReportWindowPixel("dropped", 35, 35);
  ReportWindowPixel("clipped", 10, 50);
  ReportWindowPixel("outside", 30, 50);
  ReportWindowPixel("background", 125, 40);

  // The brightness overlay at the swap.
  KvZrClear(3);
  KvZrFlush();
  KvZrSwapBuffers();
  ReportWindowPixel("bright", 125, 40);
  KvZrTerminate();
}

namespace {

CKvMaterial* g_applied[16];
s32 g_appliedCount = 0;
void (*g_apply)(CKvMaterial*) = nullptr;
void CountingApply(CKvMaterial* m) {
  if (g_appliedCount < 16) g_applied[g_appliedCount] = m;
  ++g_appliedCount;
  g_apply(m);
}

s32 CallsOf(std::initializer_list<const char*> names) {
  s32 total = 0;
  for (const char* name : names) total += probeshim::Calls(name);
  return total;
}

}  // namespace

void FrameShim() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_apply = g_kvZrOps.applyMaterial;
  g_kvZrOps.applyMaterial = &CountingApply;
  static const float triangle[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
  static const s16 screen[8] = {0, 0, 0, 10, 10, 10, 10, 0};
  static const u8 colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  CKvMaterial* m1 = Material(KV_ALPHA_NONE, 0);
  CKvMaterial* m2 = Material(KV_ALPHA_NONE, 0);

  // Opaque draws with M1, M2, M1: grouped by material, each applied once.
  KvZrSetVertStreamScreenSpace(screen, 4, 3);
  KvZrSetColourStream(colours, 4);
  s.sortScreen = 1;
  static const u16 first[3] = {0, 1, 2}, second[3] = {0, 2, 3};
  for (CKvMaterial* m : {m1, m2, m1}) {
    KvZrSetMaterial(m);
    KvZrDrawPrims(KVZR_PRIM_TRIANGLES, first, 3);
  }
  KvZrFlush();
  g_report.Add("applied=%d,%d,%d\n", g_appliedCount, g_applied[0] == m1, g_applied[1] == m2);
  s.sortScreen = 0;

  // Two compatible triangle lists: one glDrawElements with both lists in order.
  probeshim::Reset();
  KvZrSetMaterial(m1);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, first, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, second, 3);
  KvZrFlush();
  double args[4] = {0, 0, 0, 0};
  probeshim::Arguments("glDrawElements", args, 4);
  const u16* merged = reinterpret_cast<const u16*>(uintptr_t(args[3]));
  g_report.Add("merged=%d,%g;%d,%d,%d,%d,%d,%d\n", probeshim::Calls("glDrawElements"), args[1], merged[0], merged[1],
               merged[2], merged[3], merged[4], merged[5]);

  // A flush with nothing queued makes no GL call and still counts.
  probeshim::Reset();
  const u16 before = s.flushCounter;
  KvZrFlush();
  g_report.Add("empty=%d,%d\n", CallsOf({"glClear", "glViewport", "glDrawElements", "glDrawArrays", "glEnable",
                                          "glDisable", "glMatrixMode"}),
               s.flushCounter - before);

  // A depth clear in the first flush after a swap is skipped (PersistentDepth 0).
  KvZrSwapBuffers();
  probeshim::Reset();
  KvZrClear(2);
  KvZrFlush();
  const s32 afterSwap = probeshim::Calls("glClear");
  KvZrSetVertStreamScreenSpace(screen, 4, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, first, 3);
  KvZrFlush();  // something drawn: the depth buffer is no longer fresh
  KvZrClear(2);
  KvZrFlush();
  g_report.Add("depthclear=%d,%d\n", afterSwap, probeshim::Calls("glClear"));

  // Frame time: the start value through frame 9, the average at frame 10.
  for (s32 i = s32(s.frameCounter); i < 9; ++i) KvZrSwapBuffers();
  g_report.Add("frame9=%u,%u\n", s.frameCounter, s.frameTime);
  const u64 mark = s.frameMark;
  KvZrSwapBuffers();
  g_report.Add("frame10=%u,%d\n", s.frameCounter, s.frameTime == u32((s.frameMark - mark) * 4096 / 10));

  // A 3D batch with a depth offset of +16: depth range (64 / 12256, 1).
  CKvMaterial* offset = Material(KV_ALPHA_NONE, 0);
  offset->mDepthOffset = 16;
  KvZrSetMaterial(offset);
  KvZrSetVertStreamViewSpace(triangle, 3);
  probeshim::Reset();
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, first, 3);
  KvZrFlush();
  // Set for the batch, back to (0, 1) after it and at the end of the flush.
  g_report.Add("depthranges=%d\n", probeshim::Calls("glDepthRangex"));
  KvZrTerminate();
}

// ---- The sprite benchmark's engine side (tools/spritebench) ----

namespace {
using HighResTimerFn = u64 (*)();
}

// [probe] sprites (default 2000) moving 32 x 32 alpha-blended sprites of one
// texture, all vertices in one stream set, a quad list per 100 sprites;
// clear, draw, flush, swap and read one pixel back for [probe] frames frames. Writes
// ram://sprites.txt with the nanoseconds of the frames.
void Sprites() {
  s32 count = 2000, frames = 300;
  vktConfigGetInt("probe", "sprites", &count);
  vktConfigGetInt("probe", "frames", &frames);
  HighResTimerFn timer[1] = {nullptr};
  if (vktExtGet("vktHighResTimer", timer, s32(sizeof timer)) != 0 || count <= 0 || count > 16000) return;
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  CKvTexture texture;
  Fill(texture.mImage, ABGR_8888, 32, 32);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* t = texture.mImage.mTexels + y * texture.mImage.mPitch + x * 4;
      t[0] = u8(x * 8);
      t[1] = u8(y * 8);
      t[2] = 128;
      t[3] = u8((x + y) * 4);
    }
  texture.SetMipmapping(false);
  texture.Upload();
  CKvMaterial* material = new CKvMaterial();
  material->SetAlphaMode(KV_ALPHA_BLEND);
  material->mFlags |= KV_MAT_UNMODULATE_F | KV_MAT_TWO_SIDED_F;
  material->mStages[0] = &texture;

  s16* positions = new s16[size_t(count) * 8];
  float* uvs = new float[size_t(count) * 8];
  u16* indices = new u16[size_t(count) * 4];
  const float corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  for (s32 i = 0; i < count; ++i) {
    std::memcpy(uvs + i * 8, corners, sizeof corners);
    for (u16 k = 0; k < 4; ++k) indices[i * 4 + k] = u16(i * 4 + k);
  }
  const s32 width = s32(s.logicalWidth) - 32, height = s32(s.logicalHeight) - 32;
  auto place = [&](s32 frame) {
    for (s32 i = 0; i < count; ++i) {
      const s16 x = s16((i * 37 + frame * 3) % width), y = s16((i * 53 + frame * 2) % height);
      const s16 quad[8] = {x, y, x, s16(y + 32), s16(x + 32), s16(y + 32), s16(x + 32), y};
      std::memcpy(positions + i * 8, quad, sizeof quad);
    }
  };
  u64 flushTime = 0, swapTime = 0;
  auto frame = [&](s32 n) {
    place(n);
    KvZrClear(1);
    KvZrSetMaterial(material);
    KvZrSetVertStreamScreenSpace(positions, count * 4, 3);
    KvZrSetAttribStream(uvs, 0);
    KvZrSetColourStream(nullptr, 0);
    for (s32 first = 0; first < count; first += 100) {
      const s32 n100 = count - first < 100 ? count - first : 100;
      KvZrDrawPrims(KVZR_PRIM_QUADS, indices + first * 4, n100 * 4);
    }
    const u64 t0 = timer[0]();
    KvZrFlush();
    const u64 t1 = timer[0]();
    KvZrSwapBuffers();
    // One pixel read back, as the bare loop does: both wait for the frame's
    // rasterisation instead of measuring how far GL lets them run ahead.
    u8 probePixel[4];
    ::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, probePixel);
    flushTime += t1 - t0;
    swapTime += timer[0]() - t1;
  };
  frame(0);  // one frame outside the timing
  const u64 start = timer[0]();
  for (s32 n = 1; n <= frames; ++n) frame(n);
  const u64 elapsed = timer[0]() - start;
  u8 pixel[4] = {0, 0, 0, 0};
  ::glReadPixels(s32(s.deviceWidth) / 2, s32(s.deviceHeight) / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  char text[256];
  const s32 length = std::snprintf(text, sizeof text, "frames=%d\nsprites=%d\nnanoseconds=%llu\nflush=%llu\nswap=%llu\npixel=%d,%d,%d,%d\n",
                                   frames, count, (unsigned long long)elapsed, (unsigned long long)flushTime,
                                   (unsigned long long)swapTime, pixel[0], pixel[1], pixel[2], pixel[3]);
  if (vktFile* file = vktFileOpen("ram://sprites.txt", "wb")) {
    vktFileWrite(text, 1, size_t(length), file);
    vktFileClose(file);
  }
  delete[] positions;
  delete[] uvs;
  delete[] indices;
  delete material;
  KvZrTerminate();
}

// ---- Program and shader caches ----

namespace {

GLuint Compiled(GLenum type, const char* text) {
  const GLuint shader = kvgl::glCreateShader(type);
  kvgl::glShaderSource(shader, 1, &text, nullptr);
  kvgl::glCompileShader(shader);
  return shader;
}

GLuint Linked(const char* vertexText, const char* fragmentText) {
  const GLuint program = kvgl::glCreateProgram();
  kvgl::glAttachShader(program, Compiled(GL_VERTEX_SHADER, vertexText));
  kvgl::glAttachShader(program, Compiled(GL_FRAGMENT_SHADER, fragmentText));
  kvgl::glBindAttribLocation(program, 0, "inVert");
  kvgl::glBindAttribLocation(program, 1, "inCol");
  kvgl::glLinkProgram(program);
  return program;
}

constexpr const char* kStandardVertex =
    "attribute vec4 inVert;\nattribute vec4 inCol;\nuniform mat4 inPMVMat;\nvarying vec4 col;\n"
    "void main() { col = inCol; gl_Position = inPMVMat * inVert; }\n";
constexpr const char* kStandardFragment =
    "precision mediump float;\nuniform vec4 inMaterialAmbient;\nuniform sampler2D inSampler0;\nvarying vec4 col;\n"
    "void main() { gl_FragColor = col * inMaterialAmbient * texture2D(inSampler0, vec2(0.5)); }\n";
constexpr const char* kOwnVertex = "attribute vec4 other;\nuniform mat4 inPMVMat;\nvoid main() { gl_Position = inPMVMat * other; }\n";
constexpr const char* kPlainFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

}  // namespace

// One program using three standard uniforms and two attributes, one using
// only a standard uniform: their records, the shadow memory they take, lookups,
// a clear and the slot after it; then a full shader cache.
void ProgramCache() {
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  if (g_kvZr->apiMode != KVZR_API_PROGRAMMABLE) {
    KvZrTerminate();
    return;
  }
  auto* programs = new CKvZrProgramCache();
  auto* shaders = new CKvZrShaderCache();
  const u32 freeAtStart = KvZrUniformShadowFree();
  const GLuint standard = Linked(kStandardVertex, kStandardFragment);
  const u32 slot = programs->Add(0x1234, standard);
  const KvZrProgramRecord& r = programs->RecordAt(slot);
  u32 located = 0, copies = 0;
  for (u32 i = 0; i < kKvZrStandardUniforms; ++i) {
    located += r.uniformLocations[i] != -1;
    copies += r.uniformValues[i] != nullptr;
  }
  g_report.Add("standard=%u,%u,%u,%u,%d,%d,%d\n", slot, located, copies, r.attributeCount, r.attributeLocations[0],
               r.attributeLocations[3], r.attributeLocations[1]);
  g_report.Add("copies=%d,%d,%d,%d\n", r.uniformValues[0] != nullptr, r.uniformValues[1] != nullptr,
               r.uniformValues[11] != nullptr, r.uniformValues[6] != nullptr);
  g_report.Add("shadowtaken=%u\n", freeAtStart - KvZrUniformShadowFree());

  const GLuint own = Linked(kOwnVertex, kPlainFragment);
  const u32 ownSlot = programs->Add(0x99, own);
  const KvZrProgramRecord& o = programs->RecordAt(ownSlot);
  g_report.Add("own=%u,%u,%d,%d\n", ownSlot, o.attributeCount, o.uniformLocations[0] != -1, o.uniformValues[0] != nullptr);
  g_report.Add("shadowfree=%u\n", KvZrUniformShadowFree());

  KvZrProgramRecord* found = nullptr;
  const u32 hit = programs->Find(0x99, &found);
  KvZrProgramRecord* missed = &programs->RecordAt(0);
  const u32 miss = programs->Find(0x98, &missed);
  g_report.Add("find=%d,%d,%d,%d,%u\n", hit == own, found == &o, miss == 0, missed == nullptr, programs->Count());

  programs->Clear();
  KvGLHandleTable* programTable = KvGLProgramHandles();
  g_report.Add("cleared=%u,%d,%d,%u\n", programs->Count(), KvGLHandleName(programTable, standard) == 0,
               KvGLHandleName(programTable, own) == 0, programs->Find(0x1234, nullptr));
  const GLuint again = Linked(kOwnVertex, kPlainFragment);
  const u32 slotAfterClear = programs->Add(0x99, again);
  g_report.Add("afterclear=%u,%u\n", slotAfterClear, programs->Count());

  // Every slot taken: the next add clears the cache (its shaders deleted) and takes slot 0.
  GLuint first = 0;
  for (u32 i = 0; i < kKvZrCacheEntries; ++i) {
    const GLuint shader = kvgl::glCreateShader(GL_VERTEX_SHADER);
    if (i == 0) first = shader;
    shaders->Add(i, shader);
  }
  const u32 fullCount = shaders->Count();
  const u32 extraSlot = shaders->Add(500, kvgl::glCreateShader(GL_VERTEX_SHADER));
  g_report.Add("full=%u,%u,%u,%d\n", fullCount, extraSlot, shaders->Count(),
               KvGLHandleName(KvGLShaderHandles(), first) == 0);
  shaders->Clear();
  programs->Clear();
  delete shaders;
  delete programs;
  KvZrTerminate();
}
