// The renderer probe's scenarios of the programmable path; each runs under
// either back end, so a test can compare the two read-backs.
//
//   modes      alpha modes, the default alpha test, stage-1 blend modes and an
//              unmodulated material, drawn and read back at chosen pixels
//   shaders    (shim) programs per key, uniforms sent or skipped, define
//              texts, the fog range, scissoring and the caches
//   technique  (shim) techniques read from text blocks: a tint, instance
//              parameters, defaults, stored forms and the fallback
//   badshader  batches of one key over two frames (a test breaks the shader
//              environment or the compiler); the frames still end
//   fog        a fog batch drawn with the renderer's fog range and colour
#include <cstdio>
#include <cstring>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_programmable.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_technique.h"
#include "engine/util/kv_serialise.h"
#include "engine/util/kv_text_parser.h"
#include "kvcrt/api/kv_api.h"
#include "../graphics_probe/probe_report.h"
#include "../graphics_probe/probe_shim.h"

using namespace kvgl;
using probe::g_report;

namespace {

void Pixel(const char* key, s32 x, s32 y) {
  u8 p[4] = {0, 0, 0, 0};
  ::glReadPixels(x, s32(g_kvZr->deviceHeight) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  g_report.Add("%s=%d,%d,%d,%d\n", key, p[0], p[1], p[2], p[3]);
}

// A texture of one colour, or of two: the left half `left`, the right half `right`.
void MakeTexture(CKvTexture& texture, const u8 left[4], const u8 right[4]) {
  CKvImage& image = texture.mImage;
  image.SetFormat(ABGR_8888);
  image.SetWidth(8);
  image.SetHeight(8);
  image.RecomputePitch();
  image.SetBuffers(nullptr, 0, nullptr);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) std::memcpy(image.mTexels + y * image.mPitch + x * 4, x < 4 ? left : right, 4);
  texture.SetMipmapping(false);
  texture.Upload();
}

CKvMaterial* NewMaterial(u32 alphaMode, u32 flags, CKvTexture* stage0 = nullptr, CKvTexture* stage1 = nullptr) {
  CKvMaterial* m = new CKvMaterial();
  m->SetAlphaMode(alphaMode);
  m->mFlags |= flags | KV_MAT_TWO_SIDED_F;
  m->mStages[0] = stage0;
  m->mStages[1] = stage1;
  return m;
}

// A 12 x 12 rectangle of corner colours (null: none) with the whole texture on it.
void Square(CKvMaterial* m, s16 x, s16 y, const u8* colour) {
  static u8 corners[64][16];
  static u32 next = 0;
  u8* c = nullptr;
  if (colour != nullptr) {
    c = corners[next++ % 64];
    for (u32 i = 0; i < 4; ++i) std::memcpy(c + i * 4, colour, 4);
  }
  KvZrSetMaterial(m);
  KvZrScreenRectDrawFull(x, y, 12, 12, c);
}

}  // namespace

void Modes() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
  const u8 colour[4] = {200, 100, 50, 128};
  const char* const alphaNames[6] = {"none", "half", "add", "sub", "blend", "default"};
  for (u32 mode = 0; mode < 6; ++mode) Square(NewMaterial(mode, 0), s16(2 + mode * 14), 2, colour);

  // The default alpha test of a textured DEFAULT material: alpha 100 of 255 fails.
  static CKvTexture halves, opaque, second;
  const u8 solid[4] = {240, 40, 40, 255}, faint[4] = {40, 240, 40, 100};
  MakeTexture(halves, solid, faint);
  CKvMaterial* tested = NewMaterial(KV_ALPHA_DEFAULT, 0, &halves);
  KvZrSetMaterial(tested);
  KvZrScreenRectDrawFull(2, 18, 16, 16, nullptr);

  // Stage-1 blend modes over an opaque first stage.
  const u8 base[4] = {200, 100, 50, 255}, over[4] = {100, 150, 200, 128};
  MakeTexture(opaque, base, base);
  MakeTexture(second, over, over);
  for (u32 blend = 0; blend < 7; ++blend) {
    CKvMaterial* m = NewMaterial(KV_ALPHA_NONE, 0, &opaque, &second);
    m->SetBlendMode(blend);
    Square(m, s16(22 + blend * 14), 18, nullptr);
  }
  // Unmodulated: the texel whatever the corner colours say.
  const u8 red[4] = {255, 0, 0, 255};
  Square(NewMaterial(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F, &opaque), 2, 40, red);
  // Modulated by the corner colours for comparison.
  Square(NewMaterial(KV_ALPHA_NONE, 0, &opaque), 16, 40, red);

  // Lit: emissive and ambient light on a square without colours, then a
  // view-space triangle facing a diffuse light.
  const u8 ambientLight[4] = {128, 128, 128, 255}, diffuseLight[4] = {200, 200, 200, 255};
  std::memcpy(s.ambientLight, ambientLight, 4);
  std::memcpy(s.diffuseLight, diffuseLight, 4);
  s.diffuseDirection[0] = s.diffuseDirection[1] = 0;
  s.diffuseDirection[2] = 1;
  CKvMaterial* lit = NewMaterial(KV_ALPHA_NONE, 0);
  const u8 litAmbient[4] = {200, 100, 50, 255}, litEmissive[4] = {20, 30, 40, 255}, litDiffuse[4] = {150, 150, 150, 255};
  std::memcpy(lit->mAmbient, litAmbient, 4);
  std::memcpy(lit->mEmissive, litEmissive, 4);
  std::memcpy(lit->mDiffuse, litDiffuse, 4);
  s.renderFlags |= KVZR_RF_LIGHT_EMISSIVE | KVZR_RF_LIGHT_AMBIENT;
  Square(lit, 44, 40, nullptr);
  s.renderFlags |= KVZR_RF_LIGHT_DIFFUSE;
  static const float triangle[9] = {35, 10, 200, 55, 10, 200, 45, 30, 200};
  static const float normals[9] = {0, 0, -1, 0, 0, -1, 0, 0, -1};
  static const u16 order[3] = {0, 1, 2};
  KvZrSetMaterial(lit);
  KvZrSetVertStreamViewSpace(triangle, 3);
  KvZrSetColourStream(nullptr, 0);
  KvZrSetAttribStream(nullptr, 0);
  KvZrSetNormStream(normals, 3);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, order, 3);
  KvZrSetNormStream(nullptr, 0);
  s.renderFlags &= ~KVZR_RF_LIGHTING;
  KvZrFlush();

  for (u32 mode = 0; mode < 6; ++mode) {
    char key[32];
    std::snprintf(key, sizeof key, "alpha.%s", alphaNames[mode]);
    Pixel(key, 2 + s32(mode) * 14 + 6, 8);
  }
  Pixel("alphatest.kept", 4, 26);
  Pixel("alphatest.dropped", 15, 26);
  for (u32 blend = 0; blend < 7; ++blend) {
    char key[32];
    std::snprintf(key, sizeof key, "blend.%u", blend);
    Pixel(key, 22 + s32(blend) * 14 + 6, 24);
  }
  Pixel("unmodulated", 8, 46);
  Pixel("modulated", 22, 46);
  Pixel("lit.ambient", 50, 46);
  Pixel("lit.diffuse", 100, 48);
  KvZrTerminate();
}

namespace {

// The define text with its line ends shown as "|".
void ReportDefines(const char* key, KvZrShaderKey shaderKey) {
  char text[kKvZrDefinesSize];
  KvZrShaderDefinesBuild(shaderKey, text);
  for (char* c = text; *c; ++c)
    if (*c == '\n') *c = '|';
  g_report.Add("%s=%s\n", key, text);
}

constexpr const char* kFogVertex =
    "attribute vec4 inVert;\nuniform mat4 inPMVMat;\nuniform float inFogNear;\nuniform float inFogRange;\n"
    "varying float fog;\nvoid main() { fog = (inVert.z - inFogNear) / inFogRange; gl_Position = inPMVMat * inVert; }\n";
constexpr const char* kFogFragment =
    "precision mediump float;\nvarying float fog;\nvoid main() { gl_FragColor = vec4(fog); }\n";

GLuint Compile(GLenum type, const char* text) {
  const GLuint shader = kvgl::glCreateShader(type);
  kvgl::glShaderSource(shader, 1, &text, nullptr);
  kvgl::glCompileShader(shader);
  return shader;
}

}  // namespace

void Shaders() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  if (s.apiMode != KVZR_API_PROGRAMMABLE) {
    KvZrTerminate();
    return;
  }
  auto reportEnvironment = [](const char* key) {
    const char* environment = KvZrShaderEnvironment();
    const char* tegra = std::strstr(environment, "\n#define KV_ZR_PLATFORM_TEGRA2\n");
    g_report.Add("%s=%zu,%d\n", key, std::strlen(environment), tegra != nullptr ? s32(tegra - environment) : -1);
  };
  reportEnvironment("environment");
  // A text longer than the configuration holds: cut to leave room for the line.
  char text[251];
  std::memset(text, 'x', 250);
  text[250] = 0;
  KvZrShaderEnvironmentSet(text, "NVIDIA Tegra");
  reportEnvironment("environmentcut");
  KvZrShaderEnvironmentSet(text, "llvmpipe");
  reportEnvironment("environmentwhole");
  KvZrShaderEnvironmentSet("", reinterpret_cast<const char*>(::glGetString(GL_RENDERER)));
  ReportDefines("defines", KVZR_KEY_FRAGMENT | KVZR_KEY_UV0_STREAM | KVZR_KEY_COL_STREAM | KVZR_KEY_TEX0 |
                               (5u << KVZR_KEY_ALPHA_TEST_SHIFT) | (4u << KVZR_KEY_ALPHA_BLEND_SHIFT));
  ReportDefines("fogdefines", KVZR_KEY_FOG);

  // Keys of hand-made batches: diffuse lighting needs normals.
  CKvMaterial* plain = NewMaterial(KV_ALPHA_NONE, 0);
  KvZrPrimBatch batch{};
  batch.material = plain;
  batch.renderFlags = KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_AMBIENT;
  const KvZrShaderKey noNormals = KvZrShaderKeyGet(&batch, GL_FRAGMENT_SHADER);
  static const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  batch.normals = normals;
  const KvZrShaderKey withNormals = KvZrShaderKeyGet(&batch, GL_FRAGMENT_SHADER);
  const KvZrShaderKey vertexKey = KvZrShaderKeyGet(&batch, GL_VERTEX_SHADER);
  g_report.Add("lightkeys=%x,%x,%x\n", noNormals, withNormals, vertexKey);

  // Five batches of one material: one program from two shaders and two links.
  probeshim::Reset();
  const u8 grey[4] = {100, 100, 100, 255};
  for (s16 i = 0; i < 5; ++i) Square(plain, s16(i * 14), 2, grey);
  KvZrFlush();
  g_report.Add("build=%d,%d,%d,%u\n", probeshim::Calls("glCreateProgram"), probeshim::Calls("glCreateShader"),
               probeshim::Calls("glLinkProgram"), KvZrProgramCacheGet()->Count());

  // A material without colours: its ambient (all zero at first) is a uniform,
  // sent for the first batch, then not again while it stays.
  CKvMaterial* black = NewMaterial(KV_ALPHA_NONE, 0);
  std::memset(black->mAmbient, 0, 4);
  probeshim::Reset();
  for (s16 i = 0; i < 3; ++i) Square(black, s16(i * 14), 20, nullptr);
  KvZrFlush();
  g_report.Add("first=%d,%d\n", probeshim::Calls("glUniform4fv"), probeshim::Calls("glUniformMatrix4fv"));
  probeshim::Reset();
  for (s16 i = 0; i < 3; ++i) Square(black, 0, 20, nullptr);
  KvZrFlush();
  g_report.Add("again=%d,%d\n", probeshim::Calls("glUniform4fv"), probeshim::Calls("glUniformMatrix4fv"));

  // Scissoring: off for a clip of the whole surface, on for a smaller one.
  probeshim::Reset();
  Square(black, 0, 20, nullptr);
  KvZrFlush();
  const s32 wholeSurface = probeshim::Calls("glScissor");
  s.clip[2] = 20;
  Square(black, 0, 20, nullptr);
  KvZrFlush();
  s.clip[2] = u16(s.deviceWidth);
  g_report.Add("scissor=%d,%d\n", wholeSurface, probeshim::Calls("glScissor"));

  // The fog range of a fog batch whose material turns fog off, sent to a
  // program that asks for it.
  const GLuint program = kvgl::glCreateProgram();
  kvgl::glAttachShader(program, Compile(GL_VERTEX_SHADER, kFogVertex));
  kvgl::glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFogFragment));
  kvgl::glLinkProgram(program);
  kvgl::glUseProgram(program);
  KvZrProgramRecord record{};
  KvZrProgramRecordFill(&record, program);
  CKvMaterial* noFog = NewMaterial(KV_ALPHA_NONE, KV_MAT_NO_FOG);
  KvZrPrimBatch fogBatch{};
  fogBatch.material = noFog;
  fogBatch.renderFlags = KVZR_RF_FOG;
  fogBatch.format = 2;
  probeshim::Reset();
  KvZrUniformsUpload(&record, &fogBatch);
  double args[2] = {0, 0};
  probeshim::Arguments("glUniform1f", args, 2);
  g_report.Add("fogoff=%d,%.8g\n", probeshim::Calls("glUniform1f"), args[1]);
  noFog->mFlags &= ~KV_MAT_NO_FOG;
  KvZrUniformsUpload(&record, &fogBatch);
  probeshim::Arguments("glUniform1f", args, 2);
  g_report.Add("fogon=%d,%g\n", probeshim::Calls("glUniform1f"), args[1]);
  kvgl::glDeleteProgram(program);

  // A flush of the caches: the next program goes to slot 0 again.
  KvZrShaderCachesFlush();
  const u32 afterFlush = KvZrProgramCacheGet()->Count();
  Square(plain, 0, 2, grey);
  KvZrFlush();
  g_report.Add("reflushed=%u,%u,%d\n", afterFlush, KvZrProgramCacheGet()->Count(),
               KvZrProgramCacheGet()->At(0).name != 0);
  KvZrTerminate();
}

void BadShader() {
  if (!KvZrInit()) return;
  g_report.Add("apimode=%u\n", g_kvZr->apiMode);
  CKvMaterial* plain = NewMaterial(KV_ALPHA_NONE, 0);
  const u8 grey[4] = {100, 100, 100, 255};
  for (s32 frame = 0; frame < 2; ++frame) {
    for (s16 i = 0; i < 3; ++i) Square(plain, s16(i * 14), 2, grey);
    KvZrFlush();
    KvZrSwapBuffers();
  }
  g_report.Add("frames=%u,%u\n", g_kvZr->frameCounter, KvZrProgramCacheGet() ? KvZrProgramCacheGet()->Count() : 0);
  KvZrTerminate();
}

namespace {

CKvZrShaderTechnique* Parsed(const char* text) {
  auto* technique = new CKvZrShaderTechnique();
  CKvTextParser parser;
  parser.PushMemory(text, "technique");
  char word[CKvTextParser::kTokenSize];
  for (;;) {
    parser.ReadString(word, sizeof word);
    if (word[0] == 0) break;
    technique->ParseAttribute(&parser, word);
  }
  return technique;
}

constexpr const char* kTintText =
    "param Tint vec4 1 {1 0 0 1}\n"
    "shader vertex {attribute vec4 inVert; attribute vec2 inUV0; uniform mat4 inPMVMat; varying vec2 uv;\n"
    "  void main() { uv = inUV0; gl_Position = inPMVMat * inVert; }}\n"
    "shader fragment {precision mediump float; uniform sampler2D inSampler0; uniform vec4 Tint; varying vec2 uv;\n"
    "  void main() { gl_FragColor = texture2D(inSampler0, uv) * Tint; }}\n";
constexpr const char* kShadeText =
    "instanceParam Shade vec4 1 {1 1 1 1}\n"
    "param Lights vec3 25 no_default\n"
    "shader vertex {attribute vec4 inVert; uniform mat4 inPMVMat; void main() { gl_Position = inPMVMat * inVert; }}\n"
    "shader fragment {precision mediump float; uniform vec4 Shade; void main() { gl_FragColor = Shade; }}\n";
constexpr const char* kDefaultsText =
    "param Pair mat3 2 no_default\n"
    "param Bad float4 1 {1}\n"
    "param Count ivec2 1 {3 -4}\n"
    "shader geometry {nothing}\n"
    "shader vertex {void main() { gl_Position = vec4(0.0); }}\n";

template <typename T>
void WriteObject(const char* path, T& object) {
  KvSerialiseOpen(path, 0);
  KvSerialiseFileHeader();
  object.Serialise();
  KvSerialiseClose();
}

template <typename T>
bool ReadObject(const char* path, T& object) {
  KvSerialiseOpen(path, 1);
  KvSerialiseFileHeader();
  object.Serialise();
  const bool ok = !KvSerialiseFailed() && KvSerialiseBytesLeft() == 0;
  KvSerialiseClose();
  return ok;
}

bool SameParams(CKvZrShaderTechnique& a, CKvZrShaderTechnique& b) {
  if (a.ParamCount() != b.ParamCount()) return false;
  for (u32 i = 0; i < a.ParamCount(); ++i) {
    KvZrShaderParam& p = *a.Param(i);
    KvZrShaderParam& q = *b.Param(i);
    if (std::strcmp(p.name, q.name) != 0 || p.type != q.type || p.count != q.count ||
        (p.flags & ~KVZR_PARAM_CHANGED) != (q.flags & ~KVZR_PARAM_CHANGED))
      return false;
    const bool instance = (p.flags & KVZR_PARAM_INSTANCE) != 0;
    if (!instance && std::memcmp(p.values, q.values, p.ValueBytes()) != 0) return false;
  }
  return true;
}

}  // namespace

void Technique() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  KvZrSetClearColour(0, 0, 64, 255);
  static CKvTexture white;
  const u8 full[4] = {255, 255, 255, 255};
  MakeTexture(white, full, full);

  // Parsed only: no program, so the generated program draws (untinted white).
  CKvZrShaderTechnique* tint = Parsed(kTintText);
  g_report.Add("parsed=%u,%d,%d\n", tint->ParamCount(), tint->HasProgram(), tint->FragmentSource() != nullptr);
  CKvMaterial* tinted = NewMaterial(KV_ALPHA_NONE, 0, &white);
  tinted->mTechnique = tint;
  KvZrClear(3);
  Square(tinted, 2, 2, nullptr);
  KvZrFlush();
  Pixel("fallback", 8, 8);

  // Built: the tint reaches the pixels; Tint is sent once, again after a change.
  tint->Build();
  probeshim::Reset();
  KvZrClear(3);
  Square(tinted, 2, 2, nullptr);
  Square(tinted, 16, 2, nullptr);
  KvZrFlush();
  Pixel("tinted", 8, 8);
  const s32 firstFrame = probeshim::Calls("glUniform4fv");
  probeshim::Reset();
  Square(tinted, 2, 2, nullptr);
  KvZrFlush();
  const s32 unchanged = probeshim::Calls("glUniform4fv");
  const float green[4] = {0, 1, 0, 1};
  tint->ParamFind("Tint")->Set(green);
  probeshim::Reset();
  Square(tinted, 2, 2, nullptr);
  KvZrFlush();
  Pixel("retinted", 8, 8);
  g_report.Add("tintsent=%d,%d,%d\n", firstFrame, unchanged, probeshim::Calls("glUniform4fv"));

  // An instance parameter: each batch sends the value it was recorded with.
  CKvZrShaderTechnique* shade = Parsed(kShadeText);
  shade->Build();
  shade->ParamFind("Lights")->flags |= KVZR_PARAM_POSITION;
  CKvMaterial* shaded = NewMaterial(KV_ALPHA_NONE, 0);
  shaded->mTechnique = shade;
  KvZrShaderParam* param = shade->ParamFind("Shade");
  const float blue[4] = {0, 0, 1, 1};
  probeshim::Reset();
  KvZrClear(3);
  param->Set(green);
  Square(shaded, 2, 20, nullptr);
  param->Set(blue);
  Square(shaded, 16, 20, nullptr);
  KvZrFlush();
  Pixel("shade.first", 8, 26);
  Pixel("shade.second", 22, 26);
  const s32 shadeFirst = probeshim::Calls("glUniform4fv");
  probeshim::Reset();
  Square(shaded, 2, 20, nullptr);
  Square(shaded, 16, 20, nullptr);
  KvZrFlush();
  double lights[2] = {0, 0};
  probeshim::Arguments("glUniform3fv", lights, 2);
  g_report.Add("shadesent=%d,%d\n", shadeFirst, probeshim::Calls("glUniform4fv"));
  // A position parameter of 25 elements: 20 sent, for every batch.
  g_report.Add("positions=%d,%g\n", probeshim::Calls("glUniform3fv"), lights[1]);

  // Defaults: mat3 x 2 "no_default" holds 18 zeros; an unknown type is dropped;
  // an unknown shader stage goes nowhere.
  CKvZrShaderTechnique* defaults = Parsed(kDefaultsText);
  KvZrShaderParam* pair = defaults->ParamFind("Pair");
  u32 zeros = 0;
  for (u32 i = 0; pair != nullptr && i < pair->count * pair->FloatsPerElement(); ++i)
    zeros += static_cast<const float*>(pair->values)[i] == 0.0f;
  KvZrShaderParam* ints = defaults->ParamFind("Count");
  g_report.Add("defaults=%u,%u,%u,%d,%d;%d,%d\n", defaults->ParamCount(), pair ? pair->type : 0,
               pair ? pair->count * pair->FloatsPerElement() : 0, zeros, defaults->FragmentSource() == nullptr,
               ints ? static_cast<const s32*>(ints->values)[0] : 0, ints ? static_cast<const s32*>(ints->values)[1] : 0);

  // Stored forms: read back equal (and built); without a fragment source its
  // length is 0 and no bytes follow.
  WriteObject("ram://tint.bin", *tint);
  CKvZrShaderTechnique readBack;
  const bool read = ReadObject("ram://tint.bin", readBack);
  g_report.Add("stored=%d,%d,%d,%d\n", read, std::strcmp(readBack.VertexSource(), tint->VertexSource()) == 0,
               std::strcmp(readBack.FragmentSource(), tint->FragmentSource()) == 0 && SameParams(readBack, *tint),
               readBack.HasProgram());
  WriteObject("ram://defaults.bin", *defaults);
  CKvZrShaderTechnique defaultsBack;
  const bool readDefaults = ReadObject("ram://defaults.bin", defaultsBack);
  vktFile* file = vktFileOpen("ram://defaults.bin", "rb");
  const s64 size = file != nullptr ? vktFileGetSize(file) : -1;
  if (file != nullptr) vktFileClose(file);
  // Header, name hash, vertex length and text with its NUL, fragment length 0,
  // parameter count, then the two parameters.
  const s64 expected = 6 + 4 + 4 + s64(std::strlen(defaults->VertexSource()) + 1) + 4 + 4 +
                       (4 + 5 + 12 + 18 * 4) + (4 + 6 + 12 + 2 * 4);
  g_report.Add("nofragment=%d,%d,%d,%lld\n", readDefaults, defaultsBack.FragmentSource() == nullptr,
               SameParams(defaultsBack, *defaults), (long long)(size - expected));

  delete tint;
  delete shade;
  delete defaults;
  KvZrTerminate();
}

// fog: a view-space triangle of a fog batch, 200 deep, drawn with the
// renderer's fog range (100 to 300) and colour (red) under either back end;
// GL's fog state is read back under 1.1, and [probe] watch shows the uniforms
// under 2.0.
void Fog() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  g_report.Add("fogdefault=%g,%g,%d,%d,%d,%d\n", s.fogStart, s.fogEnd, s.fogColour[0], s.fogColour[1],
               s.fogColour[2], s.fogColour[3]);
  s.fogStart = 100;
  s.fogEnd = 300;
  const u8 red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  std::memcpy(s.fogColour, red, 4);
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
  CKvMaterial* m = NewMaterial(KV_ALPHA_NONE, 0);
  std::memcpy(m->mAmbient, green, 4);
  static const float triangle[9] = {35, 10, 200, 55, 10, 200, 45, 30, 200};
  static const u16 order[3] = {0, 1, 2};
  s.renderFlags |= KVZR_RF_FOG;
  KvZrSetMaterial(m);
  KvZrSetVertStreamViewSpace(triangle, 3);
  KvZrSetColourStream(nullptr, 0);
  KvZrSetAttribStream(nullptr, 0);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, order, 3);
  KvZrFlush();
  s.renderFlags &= ~KVZR_RF_FOG;
  Pixel("fogged", 100, 48);
  if (s.apiMode == KVZR_API_FIXED) {
    GLfloat start = 0, end = 0, colour[4] = {0, 0, 0, 0};
    ::glGetFloatv(GL_FOG_START, &start);
    ::glGetFloatv(GL_FOG_END, &end);
    ::glGetFloatv(GL_FOG_COLOR, colour);
    g_report.Add("glfog=%g,%g;%g,%g,%g,%g\n", start, end, colour[0], colour[1], colour[2], colour[3]);
  }
  KvZrTerminate();
}
