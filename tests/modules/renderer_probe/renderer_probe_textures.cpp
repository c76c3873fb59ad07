// Compressed textures and cube maps in the real host: blocks and face images
// made here, uploaded through CKvTexture, drawn by the renderer (or sampled by
// a small program of the probe's own) and read back from the window.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_resource.h"
#include "engine/util/kv_text_parser.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/gl/kv_gl.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_cube_map.h"
#include "graphics/zr/kv_zr_technique.h"
#include "../graphics_probe/probe_shim.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"
#include "../graphics_probe/probe_report.h"
#include "renderer_probe.h"

using namespace kvgl;
using probe::g_report;
using probe::Setting;

namespace {

// GL internal formats of the families.
constexpr u32 kGLDXT1 = 0x83F0, kGLDXT3 = 0x83F2, kGLDXT5 = 0x83F3, kGLETC1 = 0x8D64, kGLPVRTC = 0x8C00,
              kGLATITC = 0x8C92;

void PutU32(u8* p, u32 v) {
  for (u32 i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// A compressed block: the header (version 1: 64 bytes, else 72) and the levels.
struct Block {
  u8* bytes = nullptr;
  u32 size = 0;
  ~Block() { kvcrt::free(bytes); }
};
void MakeBlock(Block& b, u32 format, u16 version, u32 glFormat, u32 width, u32 height, const u8* const* levels,
               const u32* sizes, u32 count) {
  const u32 header = version == 1 ? 64 : 72;
  u32 data = 0;
  for (u32 i = 0; i < count; ++i) data += sizes[i];
  b.size = header + data;
  b.bytes = static_cast<u8*>(kvcrt::calloc(b.size, 1));
  b.bytes[0] = u8(format);
  b.bytes[1] = u8(format >> 8);
  b.bytes[2] = u8(version);
  b.bytes[3] = u8(version >> 8);
  PutU32(b.bytes + 4, b.size);
  PutU32(b.bytes + 8, glFormat);
  PutU32(b.bytes + 12, count);
  PutU32(b.bytes + 16, width);
  PutU32(b.bytes + 20, height);
  u8* at = b.bytes + header;
  for (u32 i = 0; i < count; ++i) {
    if (i < (header - 24) / 4) PutU32(b.bytes + 24 + i * 4, sizes[i]);
    std::memcpy(at, levels[i], sizes[i]);
    at += sizes[i];
  }
}

// 4 x 4 colour blocks: colour 0 over the top two rows and colour 1 below
// (565 colours, colour 0 the larger so that the block has four colours).
void DxtColour(u8* out, u16 c0, u16 c1, bool split) {
  out[0] = u8(c0);
  out[1] = u8(c0 >> 8);
  out[2] = u8(c1);
  out[3] = u8(c1 >> 8);
  const u8 lower = split ? 0x55 : 0x00;
  out[4] = out[5] = 0;
  out[6] = out[7] = lower;
}
// ETC1 individual mode: sub-block 1 (left two columns) and 2 (right) base
// colours in 4 bits each; every texel takes the table's +2.
void Etc1(u8* out, u32 r1, u32 g1, u32 b1, u32 r2, u32 g2, u32 b2) {
  out[0] = u8(r1 << 4 | r2);
  out[1] = u8(g1 << 4 | g2);
  out[2] = u8(b1 << 4 | b2);
  out[3] = 0;
  out[4] = out[5] = out[6] = out[7] = 0;
}

constexpr u16 kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF, kYellow = 0xFFE0;

// Draws a texture at (0, 0) of its own size on black, unmodulated and
// unfiltered, and reports the given window pixels.
void DrawAndReport(CKvTexture& texture, s16 w, s16 h, const s32 (*points)[2], s32 count) {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
  CKvMaterial* material = Material(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F | KV_MAT_FLAT_F);
  material->mStages[0] = &texture;
  KvZrSetMaterial(material);
  KvZrScreenRectDrawFull(0, 0, w, h, nullptr);
  KvZrFlush();
  for (s32 i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "px%d", i);
    ReportWindowPixel(key, points[i][0], points[i][1]);
  }
  delete material;
}

void UseBlock(CKvTexture& texture, u32 format, u16 w, u16 h, Block& block) {
  texture.mImage.SetFormat(format);
  texture.mImage.SetWidth(w);
  texture.mImage.SetHeight(h);
  texture.mImage.SetBuffers(block.bytes, block.size, nullptr);
  texture.SetFiltering(false);
  texture.SetMipmapping(false);
}

}  // namespace

void Compressed() {
  char name[64];
  Setting("case", name);
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  CKvTexture texture;
  Block block;
  u8 level[32];  // room for the largest block below (PVRTC, 32 bytes)
  const u8* levels[1] = {level};
  u32 sizes[1] = {8};
  const s32 corners[][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};

  // Solid or two-colour 4 x 4 textures of every family; header version 1 or 2.
  struct Kind {
    const char* name;
    u32 format, glFormat, bytes;
  } kinds[] = {{"dxt1", DXT1, kGLDXT1, 8},  {"dxt3", DXT3, kGLDXT3, 16}, {"dxt5", DXT5, kGLDXT5, 16},
               {"etc1", ETC, kGLETC1, 8},   {"pvrtc", PVRTC_4, kGLPVRTC, 32}, {"atitc", ATITC, kGLATITC, 16}};
  for (const Kind& kind : kinds) {
    if (std::strcmp(name, kind.name) != 0) continue;
    std::memset(level, 0xA5, sizeof level);  // filler for PVRTC and ATITC
    u8* colour = level;
    if (kind.format == DXT3) {
      std::memset(level, 0xFF, 8);  // explicit alpha: opaque
      colour = level + 8;
    } else if (kind.format == DXT5) {
      level[0] = level[1] = 255;  // both alpha ends opaque, every index 0
      std::memset(level + 2, 0, 6);
      colour = level + 8;
    }
    if (kind.format == ETC) Etc1(colour, 15, 0, 0, 0, 0, 15);  // red left, blue right
    else if (kind.format == DXT1 || kind.format == DXT3 || kind.format == DXT5) DxtColour(colour, kRed, kBlue, true);
    sizes[0] = kind.bytes;
    s32 version = 1;
    vktConfigGetInt("probe", "version", &version);
    MakeBlock(block, kind.format, u16(version), kind.glFormat, 4, 4, levels, sizes, 1);
    UseBlock(texture, kind.format, 4, 4, block);
    texture.Upload();
    g_report.Add("named=%d\nglformat=%u\n", texture.mGLName != kKvTextureNoName, texture.mGLFormat);
    DrawAndReport(texture, 4, 4, corners, 4);
  }

  if (!std::strcmp(name, "mipoffset")) {
    // Five DXT1 levels of 16 x 16 down to 1 x 1, one colour each (one 4 x 4
    // block a level below 4 x 4, as the format keeps them).
    static u8 data[5][4 * 4 * 8];
    const u16 colours[5] = {kRed, kGreen, kBlue, kWhite, kYellow};
    const u8* parts[5];
    u32 bytes[5];
    for (u32 i = 0; i < 5; ++i) {
      const u32 side = 16u >> i, blocks = side >= 4 ? (side / 4) * (side / 4) : 1;
      for (u32 b = 0; b < blocks; ++b) DxtColour(data[i] + b * 8, colours[i], 0, false);
      parts[i] = data[i];
      bytes[i] = blocks * 8;
    }
    MakeBlock(block, DXT1, 2, kGLDXT1, 16, 16, parts, bytes, 5);
    UseBlock(texture, DXT1, 16, 16, block);
    texture.SetMipmapping(true);
    probeshim::Reset();
    texture.Upload();
    // GL level 0 is the stored level 2: blue, 4 x 4.
    const s32 points[][2] = {{0, 0}, {3, 3}};
    texture.SetMipmapping(false);
    DrawAndReport(texture, 4, 4, points, 2);
  } else if (!std::strcmp(name, "badblock")) {
    // Blocks that cannot be uploaded safely show the placeholder checker.
    s32 variant = 0;
    vktConfigGetInt("probe", "variant", &variant);
    DxtColour(level, kRed, kBlue, false);
    sizes[0] = 8;
    MakeBlock(block, DXT1, 1, kGLDXT1, 4, 4, levels, sizes, 1);
    if (variant == 1) PutU32(block.bytes + 12, 11);            // more levels than a 64-byte header holds
    if (variant == 2) PutU32(block.bytes + 24, 4096);          // a level beyond the block
    if (variant == 3) PutU32(block.bytes + 4, block.size + 64);  // a block beyond its buffer
    UseBlock(texture, DXT1, 4, 4, block);
    texture.Upload();
    const s32 points[][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
    DrawAndReport(texture, 4, 4, points, 4);
  }
  KvZrTerminate();
}

namespace {

// Samples a cube texture along a direction with a program of the probe's own
// (the generated shaders sample 2D textures) and reports the window pixel.
void SampleCube(const char* key, GLuint texture, const float direction[3]) {
  static GLuint program = 0;
  if (program == 0) {
    const char* vertex = "attribute vec2 pos;\nvoid main() { gl_Position = vec4(pos, 0.0, 1.0); }\n";
    const char* fragment =
        "precision mediump float;\nuniform samplerCube faces;\nuniform vec3 dir;\n"
        "void main() { gl_FragColor = textureCube(faces, dir); }\n";
    program = kvgl::glCreateProgram();
    for (const char* text : {vertex, fragment}) {
      const GLuint shader = kvgl::glCreateShader(text == vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
      kvgl::glShaderSource(shader, 1, &text, nullptr);
      kvgl::glCompileShader(shader);
      kvgl::glAttachShader(program, shader);
    }
    kvgl::glBindAttribLocation(program, 0, "pos");
    kvgl::glLinkProgram(program);
  }
  kvgl::glUseProgram(program);
  kvgl::glDisable(GL_DEPTH_TEST);
  kvgl::glDisable(GL_BLEND);
  kvgl::glDisable(GL_CULL_FACE);
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  kvgl::glUniform1i(kvgl::glGetUniformLocation(program, "faces"), 0);
  kvgl::glUniform3fv(kvgl::glGetUniformLocation(program, "dir"), 1, direction);
  static const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  kvgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
  kvgl::glEnableVertexAttribArray(0);
  kvgl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
  kvgl::glDrawArrays(0x0005 /* GL_TRIANGLE_STRIP */, 0, 4);
  ReportWindowPixel(key, 2, 2);
  kvgl::glUseProgram(0);
}

}  // namespace

// Parses ram://<[probe] file> as one CKvZrCubeMap block into a resource group
// and reports the texture made of it, its stacked faces and what GL samples.
void CubeMap() {
  Block block;
  char file[128];
  Setting("file", file);
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  CKvResourceManager* manager = CKvResourceManager::Create();
  auto* group = new CKvResourceGroup(KvNameHash("cubes"));
  manager->AddGroup(group);
  manager->current = group;

  vktFile* text = vktFileOpen(file, "rb");
  g_report.Add("opened=%d\n", text != nullptr);
  CKvTextParser parser;
  if (text != nullptr) parser.PushFile(text, file);
  auto* cube = static_cast<CKvZrCubeMap*>(KvClassFactoryCreate(KvNameHash("CKvZrCubeMap")));
  g_report.Add("factory=%d\n", cube != nullptr);
  if (cube == nullptr) cube = new CKvZrCubeMap();
  char word[CKvTextParser::kTokenSize];
  for (;;) {
    parser.ReadString(word, sizeof word);
    if (word[0] == 0) break;
    cube->ParseAttribute(&parser, word);
  }
  cube->ParseClose(&parser);  // the block deletes itself
  if (text != nullptr) {
    parser.Pop();
    vktFileClose(text);
  }

  char name[64];
  Setting("texture", name);
  auto* texture = static_cast<CKvTexture*>(group->FindByType(KvNameHash(name), "CKvTexture", 0, false));
  // [probe] compressed = 1: a DXT1 cube of the same six colours in one
  // container instead (= 2: its last block claims more than there is).
  s32 compressed = 0;
  vktConfigGetInt("probe", "compressed", &compressed);
  Block faces[6];
  u8 container[kKvCompressedBlockHeader + 6 * (72 + 8)] = {};  // six 72-byte headers and their 8-byte levels
  CKvTexture* dxtCube = nullptr;
  if (compressed != 0) {
    dxtCube = new CKvTexture();
    const u16 colours[6] = {kRed, 0x07E0, kBlue, kYellow, 0xF81F, 0x07FF};
    u32 at = kKvCompressedBlockHeader;
    for (u32 f = 0; f < 6; ++f) {
      u8 level[8];
      DxtColour(level, colours[f], 0, false);
      const u8* levels[1] = {level};
      const u32 sizes[1] = {8};
      MakeBlock(faces[f], DXT1, 2, kGLDXT1, 4, 4, levels, sizes, 1);
      std::memcpy(container + at, faces[f].bytes, faces[f].size);
      at += faces[f].size;
    }
    if (compressed == 2) PutU32(container + at - faces[5].size + 4, faces[5].size + 1);
    block.bytes = static_cast<u8*>(kvcrt::malloc(at));
    block.size = at;
    std::memcpy(block.bytes, container, at);
    UseBlock(*dxtCube, DXT1, 4, 24, block);
    dxtCube->mFlags |= KV_TEX_CUBE_MAP;
    texture = dxtCube;
  }
  g_report.Add("found=%d\n", texture != nullptr);
  if (texture != nullptr) {
    const CKvImage& image = texture->mImage;
    g_report.Add("cube=%d\nsize=%u,%u\n", (texture->mFlags & KV_TEX_CUBE_MAP) != 0, image.mWidth, image.mHeight);
    // The first texel of each stacked face, as the image keeps it.
    g_report.Add("stacked=");
    const u32 faceHeight = image.mHeight / 6;
    for (u32 f = 0; f < 6; ++f) {
      u32 c[4];
      CKvImage::UnpackColour(image.mTexels + u64(f) * faceHeight * image.mPitch, image.mFormat, c);
      g_report.Add(f ? ";%u,%u,%u" : "%u,%u,%u", c[0], c[1], c[2]);
    }
    g_report.Add("\n");
    texture->SetFiltering(false);
    texture->SetMipmapping(false);
    texture->Upload();
    g_report.Add("aftercube=%d\n", (texture->mFlags & KV_TEX_CUBE_MAP) != 0);
    if (g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) {
      const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      for (u32 f = 0; f < 6; ++f) {
        char key[16];
        std::snprintf(key, sizeof key, "axis%u", f);
        SampleCube(key, texture->mGLName, axes[f]);
      }
    } else {
      const s32 points[][2] = {{0, 0}, {3, 3}};
      DrawAndReport(*texture, 4, 4, points, 2);
    }
  }
  delete dxtCube;
  CKvResourceManager::Destroy();
  KvZrTerminate();
}

// ---- The legacy context shadow ----

namespace {

u32 g_progressSeen[32];
u32 g_progressCount = 0;
void RecordProgress(u32 progress) {
  if (g_progressCount < 32) g_progressSeen[g_progressCount++] = progress;
}

void ReportProgress(const char* key) {
  g_report.Add("%s=", key);
  for (u32 i = 0; i < g_progressCount; ++i) g_report.Add(i ? ",%u" : "%u", g_progressSeen[i]);
  g_report.Add("\n");
  g_progressCount = 0;
}

CKvTexture* Solid(u32 format, u16 side, const u8 rgba[4], bool keep) {
  auto* texture = new CKvTexture();
  Fill(texture->mImage, format, side, side);
  for (u32 i = 0; i < u32(side) * side; ++i) std::memcpy(texture->mImage.mTexels + i * 4, rgba, 4);
  texture->SetFiltering(false);
  texture->SetMipmapping(false);
  texture->KeepImage(keep);
  return texture;
}

// Draws a texture 4 x 4 at the top-left corner and reports its middle.
void ReportTextureColour(const char* key, CKvTexture& texture) {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
  CKvMaterial* material = Material(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F | KV_MAT_FLAT_F);
  material->mStages[0] = &texture;
  KvZrSetMaterial(material);
  KvZrScreenRectDrawFull(0, 0, 4, 4, nullptr);
  KvZrFlush();
  ReportWindowPixel(key, 1, 1);
  delete material;
}

}  // namespace

// [probe] case: "restore" (three kinds of texture and seven more, a context
// loss through the GL layer and its return), "order" (entries registered
// twice), "nested" (suspends within suspends), "start" (only the start-up).
void Shadow() {
  char name[64];
  Setting("case", name);
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  const KvZrContextShadowStatus status = KvZrContextShadowQuery();
  g_report.Add("status=%d,%d,%d\n", status.registered, status.enabled, status.bucket);
  g_report.Add("caches=%d,%d,%d,%d\n", KvGLGetInt(KVGL_CACHE_TEXTURES), KvGLGetInt(KVGL_CACHE_VBOS),
               KvGLGetInt(KVGL_CACHE_SURFACES), KvGLGetInt(KVGL_CACHE_SHADERS));
  g_report.Add("progressinstalled=%d\n", KvZrRestoreProgressGet() != nullptr);
  KvZrRestoreProgressSet(&RecordProgress);

  const u8 green[4] = {0, 255, 0, 255}, red[4] = {255, 0, 0, 255}, grey[4] = {90, 90, 90, 255};
  CKvTexture* textures[10] = {};
  // A: its CPU copy is taken at upload; B keeps its image; C is drawn into by GL.
  textures[0] = Solid(ABGR_8888, 4, green, false);
  textures[1] = Solid(ABGR_8888, 4, red, true);
  textures[2] = new CKvTexture();
  textures[2]->mImage.SetFormat(ABGR_8888);
  textures[2]->mImage.SetWidth(16);
  textures[2]->mImage.SetHeight(16);
  textures[2]->mImage.RecomputePitch();
  textures[2]->SetFiltering(false);
  textures[2]->SetMipmapping(false);
  for (u32 i = 3; i < 10; ++i) textures[i] = Solid(ABGR_8888, 4, grey, false);
  for (CKvTexture* t : textures) t->Upload();
  // Blue into C through a framebuffer.
  GLuint fbo = 0;
  kvgl::glGenFramebuffers(1, &fbo);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[2]->mGLName, 0);
  kvgl::glClearColor(0, 0, 1, 1);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  kvgl::glDeleteFramebuffers(1, &fbo);
  g_report.Add("entries=%u\n", KvZrContextShadowQuery().entries);

  if (!std::strcmp(name, "restore")) {
    ReportTextureColour("drawn", *textures[2]);
    probeshim::Reset();
    KvGLSuspend();
    g_report.Add("readbacks=%d\n", probeshim::Calls("glReadPixels"));
    KvGLResume();
    ReportProgress("progress");
    g_report.Add("renamed=%d\n", textures[0]->mGLName != kKvTextureNoName);
    ReportTextureColour("cpu", *textures[0]);
    ReportTextureColour("kept", *textures[1]);
    ReportTextureColour("drawnafter", *textures[2]);
  } else if (!std::strcmp(name, "order")) {
    KvZrContextShadowAddTexture(textures[0]);
    const KvZrContextShadowStatus after = KvZrContextShadowQuery();
    g_report.Add("twice=%u,%d,%d\n", after.entries, KvZrContextShadowEntryObject(after.entries - 1) == textures[0],
                 KvZrContextShadowEntryObject(0) == textures[1]);
    delete textures[1];
    textures[1] = nullptr;
    g_report.Add("removed=%u,%d\n", KvZrContextShadowQuery().entries, KvZrContextShadowEntryObject(0) == textures[2]);
  } else if (!std::strcmp(name, "nested")) {
    probeshim::Reset();
    KvZrContextShadowSuspend(0, nullptr);
    KvZrContextShadowSuspend(0, nullptr);
    g_report.Add("readbacks=%d,%d\n", probeshim::Calls("glReadPixels"), KvZrContextShadowQuery().nesting);
    KvZrContextShadowResume(1, nullptr);
    ReportProgress("inner");
    KvZrContextShadowResume(1, nullptr);
    ReportProgress("outer");
    g_report.Add("nesting=%d\n", KvZrContextShadowQuery().nesting);
    ReportTextureColour("drawnafter", *textures[2]);
  }
  if (!std::strcmp(name, "technique") && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) {
    auto* technique = new CKvZrShaderTechnique();
    CKvTextParser parser;
    parser.PushMemory(
        "shader vertex {attribute vec4 inVert; uniform mat4 inPMVMat; void main() { gl_Position = inPMVMat * inVert; }}\n"
        "shader fragment {precision mediump float; void main() { gl_FragColor = vec4(1.0); }}\n",
        "technique");
    char word[CKvTextParser::kTokenSize];
    for (parser.ReadString(word, sizeof word); word[0] != 0; parser.ReadString(word, sizeof word))
      technique->ParseAttribute(&parser, word);
    technique->Build();
    const bool built = technique->HasProgram();
    const u32 entries = KvZrContextShadowQuery().entries;
    KvZrContextShadowSuspend(0, nullptr);
    const bool kept = technique->HasProgram();
    KvZrContextShadowResume(1, nullptr);
    g_report.Add("technique=%d,%u,%d,%d\n", built, entries, kept, technique->HasProgram());
    delete technique;
  }
  for (CKvTexture* t : textures) delete t;
  g_report.Add("left=%u\n", KvZrContextShadowQuery().entries);
  KvZrTerminate();
}
