// Generated shaders: the key of a batch, compilation behind the shader
// environment, the double link, the program of a key and the program a batch
// is drawn with.
#include "graphics/zr/kv_zr_shaders.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_managed.h"
#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_technique.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"

using namespace kvgl;  // the GL numbers

namespace {

// The runtime's operating-system identifier whose GL takes one joined string.
constexpr s32 kJoinedSourcesSystem = 25;

// Both caches are created and deleted together; null means the shader path is not started, and
// users of them test for that.
constinit CKvZrProgramCache* g_programs = nullptr;
constinit CKvZrShaderCache* g_shaders = nullptr;
constinit char g_environment[kKvZrShaderEnvironmentSize] = {};

// The platform line of a GL renderer string (empty: none).
const char* PlatformLine(const char* renderer) {
  if (renderer == nullptr) return "";
  auto has = [renderer](const char* part) { return std::strstr(renderer, part) != nullptr; };
  // ANGLE puts the name of the underlying adapter in its renderer string, so the NVIDIA name
  // counts only without it.
  if (has("NVIDIA") && !has("ANGLE")) return "\n#define KV_ZR_PLATFORM_TEGRA2\n";
  if (has("Z430")) return "\n#define KV_ZR_PLATFORM_SNAPDRAGON\n";
  if (has("SGX")) return "\n#define KV_ZR_PLATFORM_SGX\n";
  if (has("Mali-400")) return "\n#define KV_ZR_PLATFORM_MALI400\n";
  return "";
}

}  // namespace

void KvZrShaderEnvironmentSet(const char* configured, const char* renderer) {
  std::memset(g_environment, 0, sizeof g_environment);
  if (configured == nullptr) configured = "";
  const char* line = PlatformLine(renderer);
  // The platform line gets its space first and the configured text takes what is left. Were the
  // buffer 256 bytes, the 28-byte SGX line would leave 256 - 1 - 28 = 227.
  const size_t room = sizeof g_environment - 1 - std::strlen(line);
  size_t length = std::strlen(configured);
  if (length > room) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "KvZr: [ZR] UserShaderEnvironment is %u bytes; the first %u are kept so the platform line fits\n",
                  u32(length), u32(room));
    vktDebugOutputString(text);
    length = room;
  }
  std::memcpy(g_environment, configured, length);
  // The extra byte copies the terminating zero along with the line.
  std::memcpy(g_environment + length, line, std::strlen(line) + 1);
}

namespace {

bool ZrFlag(const char* key) {
  s32 value = 0;
  // A key that cannot be read counts as off, the same as a value of 0.
  return vktConfigGetInt("ZR", key, &value) == 0 && value != 0;
}

// The first 1023 characters of a text, for the compile report.
struct Cut {
  char text[1024];
  explicit Cut(const char* from) {
    std::snprintf(text, sizeof text, "%s", from != nullptr ? from : "");
  }
};

}  // namespace

void KvZrShadersInit() {
  // A second call changes nothing while the program cache exists. The rest queries GL, so a
  // context must be current.
  if (g_programs != nullptr) return;
  g_programs = new (std::nothrow) CKvZrProgramCache();
  g_shaders = new (std::nothrow) CKvZrShaderCache();
  // Framebuffer objects are core in OpenGL ES 2.0: the window's binding is the default.
  if (g_kvZr != nullptr) kvgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_kvZr->windowFramebuffer);
  char configured[256] = {};
  vktConfigGetString("ZR", "UserShaderEnvironment", configured);
  // Makes sure the text ends inside the array even if the setting fills it completely.
  configured[sizeof configured - 1] = 0;
  KvZrShaderEnvironmentSet(configured, reinterpret_cast<const char*>(::glGetString(GL_RENDERER)));
  KvZrShaderFastFogSet(ZrFlag("GL2FastFog"));
}

void KvZrShadersTerminate() {
  // The caches must be cleared before they are deleted: their destructors do not touch GL, so the
  // objects would be left behind. This too needs a current context.
  if (g_programs != nullptr) g_programs->Clear();
  if (g_shaders != nullptr) g_shaders->Clear();
  delete g_programs;
  delete g_shaders;
  g_programs = nullptr;
  g_shaders = nullptr;
  KvZrShaderFastFogSet(false);
}

bool KvZrShadersStarted() { return g_programs != nullptr && g_shaders != nullptr; }

void KvZrShaderCachesFlush() {
  // Programs first: a program holds its shaders.
  if (g_programs != nullptr) g_programs->Clear();
  // After a flush both caches are empty but still there, so the next batch that needs a program
  // compiles it again.
  if (g_shaders != nullptr) g_shaders->Clear();
}

const char* KvZrShaderEnvironment() { return g_environment; }
CKvZrProgramCache* KvZrProgramCacheGet() { return g_programs; }
CKvZrShaderCache* KvZrShaderCacheGet() { return g_shaders; }

// Describes what a batch needs from its shader, from its streams, material and render flags. The
// result must depend on everything that changes the generated text: two batches with equal keys
// share one program.
KvZrShaderKey KvZrShaderKeyGet(const KvZrPrimBatch* b, GLenum shaderType) {
  const CKvMaterial* m = b->material;
  const KvZrState& s = *g_kvZr;
  const bool fragment = shaderType == GL_FRAGMENT_SHADER;
  const bool unmodulated = (m->mFlags & KV_MAT_UNMODULATE_F) != 0;
  KvZrShaderKey key = fragment ? u32(KVZR_KEY_FRAGMENT) : 0u;
  // Coordinates count only when the stage also has a texture to sample with them.
  if (m->mStages[0] != nullptr && b->uvs[0] != nullptr) key |= KVZR_KEY_UV0_STREAM;
  if (m->mStages[1] != nullptr && b->uvs[1] != nullptr) key |= KVZR_KEY_UV1_STREAM;
  // An unmodulated material ignores the vertex colours: its colour is white
  // (alpha halved for HALF), which the material-ambient uniform carries.
  if (b->colours != nullptr && m->BlendMode() != KV_BLEND_REPLACE && !unmodulated) key |= KVZR_KEY_COL_STREAM;

  u32 lighting = unmodulated ? 0 : (b->renderFlags & KVZR_RF_LIGHTING);
  const u32 directional = KVZR_RF_LIGHT_DIFFUSE | KVZR_RF_LIGHT_SPECULAR;
  // Diffuse and specular light need normals. Without them both terms are dropped from the key,
  // while emissive and ambient light stay.
  if (b->normals != nullptr && (lighting & directional)) key |= KVZR_KEY_NORM_STREAM;
  else lighting &= ~directional;
  key |= lighting;  // bits 11-14 are the render flags' own
  if ((b->renderFlags & KVZR_RF_FOG) && !(m->mFlags & KV_MAT_NO_FOG)) key |= KVZR_KEY_FOG;

  u32 stages = s.textureStages < 2 ? s.textureStages : 2;
  if (m->EffectPreset() == 7 || (m->mTechnique != nullptr && (s.renderFlags & KVZR_RF_NO_CUSTOM_SHADERS))) {
    // These batches are drawn with a single texture, so the second coordinate stream goes too.
    key &= ~KVZR_KEY_UV1_STREAM;
    stages = 1;
  }
  if (fragment) {
    for (u32 stage = 0; stage < stages; ++stage)
      if (m->mStages[stage] != nullptr) key |= KVZR_KEY_TEX0 << stage;
    key |= (m->EffectPreset() & 7) << KVZR_KEY_EFFECT_PRESET_SHIFT;
    key |= (m->BlendMode() & 7) << KVZR_KEY_BLEND_SHIFT;
    u32 test = m->AlphaTest();
    if (test == 0 && m->AlphaMode() == KV_ALPHA_DEFAULT && m->mStages[0] != nullptr && m->mStages[0]->HasAlpha())
      test = 5;  // the default alpha test: greater than 0.75
    // The field is 3 bits wide; a larger value would spill into the effect preset, so it is left
    // out and the field stays 0.
    if (test < 8) key |= test << KVZR_KEY_ALPHA_TEST_SHIFT;
    // With the capability set, the alpha mode does not enter the key, so materials differing only
    // in that mode share a program.
    if (!(s.capabilities & KVZR_CAP_ALPHA_BLEND_IN_FF)) key |= (m->AlphaMode() & 7) << KVZR_KEY_ALPHA_BLEND_SHIFT;
  }
  if ((key & KVZR_KEY_NORM_STREAM) && (key & KVZR_KEY_SKINWEIGHT_STREAM) && (b->renderFlags & (1u << 28))) {
    key |= KVZR_KEY_SKIN_NORMALS;
    if (b->renderFlags & (1u << 29)) key |= KVZR_KEY_SKIN_MAJOR_BONE;
  }
  return key;
}

bool KvZrShaderCompile(const char* name, bool vertex, GLuint shader, const char* const* sources) {
  (void)vertex;
  if (g_kvZr == nullptr) return false;
  // The environment first, then the given strings.
  u32 count = 0;
  while (sources[count] != nullptr) ++count;
  // Two places more than the given strings: one for the environment in front and one for the
  // closing null, which KvZrShaderBinaryLoad needs to find the end.
  const char** list = static_cast<const char**>(kvcrt::malloc((count + 2) * sizeof(char*)));
  if (list == nullptr) return false;
  list[0] = g_environment;
  for (u32 i = 0; i < count; ++i) list[i + 1] = sources[i];
  list[count + 1] = nullptr;
  const u32 strings = count + 1;

  bool ok = false;
  // Where shaders cannot be compiled, the same list of strings serves to find a ready-made binary
  // instead.
  if (!(g_kvZr->capabilities & KVZR_CAP_COMPILE_SHADERS)) {
    ok = KvZrShaderBinaryLoad(shader, list);
    kvcrt::free(list);
    return ok;
  }
  char* joined = nullptr;
  if (vktDeviceGetInt(0) == kJoinedSourcesSystem) {
    // Starts at 1 for the terminating zero, so strings of 10 and 5 characters need 16 bytes.
    size_t total = 1;
    for (u32 i = 0; i < strings; ++i) total += std::strlen(list[i]);
    joined = static_cast<char*>(kvcrt::malloc(total));
    if (joined != nullptr) {
      size_t at = 0;
      for (u32 i = 0; i < strings; ++i) {
        const size_t n = std::strlen(list[i]);
        std::memcpy(joined + at, list[i], n);
        at += n;
      }
      joined[at] = 0;
    }
  }
  // If memory for the joined text ran out, the separate strings are passed instead.
  if (joined != nullptr) {
    const char* one = joined;
    kvgl::glShaderSource(shader, 1, &one, nullptr);
  } else {
    kvgl::glShaderSource(shader, GLsizei(strings), list, nullptr);
  }
  kvgl::glCompileShader(shader);
  GLint status = 0;
  kvgl::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  ok = status != 0;
  if (!ok) {
    char log[1024] = {};
    kvgl::glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    const Cut environment(list[0]);
    const Cut second(strings > 1 ? list[1] : "");
    const Cut defines(count > 1 ? list[2] : "");
    // Generated shaders give the comment line as string 1: the define text
    // after it says more about the key.
    KvErrorShow("Failed to compile shader '%s': %s\n%s\n\n%s", name, environment.text,
                std::strncmp(second.text, "//KvZrDefault", 13) == 0 ? defines.text : second.text, log);
    KvDebugBreakIfAttached();
  }
  // GL took its own copy of the text in glShaderSource, so both blocks can go whatever the result
  // was.
  kvcrt::free(joined);
  kvcrt::free(list);
  return ok;
}

// Finds the binary by a hash over the complete source, environment included. A change to any
// string, even one define, therefore asks for a different file.
bool KvZrShaderBinaryLoad(GLuint shader, const char* const* sources) {
  u32 hash = 0;
  // Each result is fed into the next step, so the order of the strings matters as well as their
  // text.
  for (u32 i = 0; sources[i] != nullptr; ++i) hash = KvNameHashContinue(sources[i], hash);
  char name[32];
  // The hash is padded to eight hexadecimal digits: 0x1a2b gives shader_bin/00001a2b.bin.
  std::snprintf(name, sizeof name, "shader_bin/%08x.bin", hash);
  u32 format = 0, length = 0;
  u8* bytes = nullptr;
  if (!KvGLShaderBinaryFileRead(name, &format, &bytes, &length)) {
    KvErrorShow("Could not load shader binary %s", name);
    KvDebugBreakIfAttached();
    return false;
  }
  kvgl::glShaderBinary(1, &shader, format, bytes, GLsizei(length));
  KvGLShaderTextFree(reinterpret_cast<char*>(bytes));
  return true;
}

GLuint KvZrShaderGenerate(const KvZrPrimBatch* batch, GLenum shaderType) {
  const KvZrShaderKey key = KvZrShaderKeyGet(batch, shaderType);
  const GLuint shader = kvgl::glCreateShader(shaderType);
  char defines[kKvZrDefinesSize] = {};
  KvZrShaderDefinesBuild(key, defines);
  const char* const* text = shaderType == GL_VERTEX_SHADER ? KvZrDefaultVertexShader : KvZrDefaultFragmentShader;
  u32 lines = 0;
  while (text[lines] != nullptr) ++lines;
  // The text with the define text in place of its line 1.
  const char** list = static_cast<const char**>(kvcrt::malloc((lines + 1) * sizeof(char*)));
  if (list != nullptr) {
    // The loop runs one past the last line to copy the closing null too.
    for (u32 i = 0; i <= lines; ++i) list[i] = text[i];
    list[1] = defines;
    KvZrShaderCompile("default", shaderType == GL_VERTEX_SHADER, shader, list);
    kvcrt::free(list);
  }
  // Kept whatever the compile gave: the key is not tried again until a flush.
  if (g_shaders != nullptr && shader != 0) g_shaders->Add(key, shader);
  return shader;
}

GLuint KvZrProgramLink(GLuint program, GLuint vertexShader, GLuint fragmentShader) {
  if (program == 0) program = kvgl::glCreateProgram();
  if (program == 0) return 0;
  kvgl::glAttachShader(program, vertexShader);
  kvgl::glAttachShader(program, fragmentShader);
  // Linked twice because bound locations take effect only at the next link. The first pass shows
  // which standard attributes the program really uses, and the second fixes their numbers.
  for (u32 pass = 0; pass < 2; ++pass) {
    kvgl::glLinkProgram(program);
    GLint status = 0;
    kvgl::glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
      char log[1024] = {};
      kvgl::glGetProgramInfoLog(program, sizeof log, nullptr, log);
      KvErrorShow("Failed to link program. Log:\n%s", log);
      KvDebugBreakIfAttached();
    }
    if (pass == 1) break;
    GLuint next = 0;
    for (u32 i = 0; i < kKvZrStandardAttributes; ++i) {
      if (kvgl::glGetAttribLocation(program, kKvZrAttributeNames[i]) == -1) continue;
      // Locations are handed out without gaps in table order: a program using attributes 0, 3 and
      // 4 gets 0, 1 and 2. This keeps the highest location low, which suits devices with few
      // attributes.
      kvgl::glBindAttribLocation(program, next++, kKvZrAttributeNames[i]);
    }
  }
  // A program that failed to link is still returned; 0 means only that no program object could be
  // created.
  return program;
}

void KvZrProgramGetGenerated(const KvZrPrimBatch* batch, GLuint* program, KvZrProgramRecord** record) {
  *program = 0;
  *record = nullptr;
  if (g_programs == nullptr) return;
  // The fragment key alone identifies the pair, as it is computed from the same batch and contains
  // the vertex key's bits.
  const KvZrShaderKey key = KvZrShaderKeyGet(batch, GL_FRAGMENT_SHADER);
  *program = g_programs->Find(key, record);
  if (*program != 0) return;
  const GLuint fragment = KvZrShaderGenerate(batch, GL_FRAGMENT_SHADER);
  const GLuint vertex = KvZrShaderGenerate(batch, GL_VERTEX_SHADER);
  const GLuint linked = KvZrProgramLink(0, vertex, fragment);
  if (linked == 0) return;
  // Adding to a full cache clears it first, which deletes the programs held and makes earlier
  // record pointers stale. The second Find then fetches the record that Add has just filled.
  g_programs->Add(key, linked);
  *program = g_programs->Find(key, record);
}

void KvZrProgramSelect(KvZrPrimBatch* batch, bool* technique, GLuint* program, KvZrProgramRecord** record) {
  *technique = false;
  const CKvMaterial* m = batch->material;
  CKvZrShaderTechnique* own =
      m->mTechnique != nullptr && !(g_kvZr->renderFlags & KVZR_RF_NO_CUSTOM_SHADERS) ? m->mTechnique : nullptr;
  // A technique only read from text has no program: the generated one draws.
  if (own != nullptr && own->HasProgram() && own->Record() != nullptr) {
    const KvZrShaderProgram* holder = nullptr;
    bool resend = false;
    // This path makes no glUseProgram call of its own, so Select has to leave the technique's
    // program current before uniforms are sent.
    own->Select(batch, &holder, &resend);
    *program = holder->program;
    *record = own->Record();
    *technique = true;
    return;
  }
  KvZrProgramGetGenerated(batch, program, record);
  // Made current even when it was found in the cache, since the batch before may have used another
  // program. If none could be made this binds 0, and the draw loop skips the batch.
  kvgl::glUseProgram(*program);
}
