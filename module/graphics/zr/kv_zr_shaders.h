// The generated shaders of the programmable path: a key per batch, the key's
// define text put into the built-in texts, compiled and linked once per key
// and kept in the shader and program caches; or a material's own technique.
#pragma once

#include "graphics/zr/kv_zr_program_cache.h"
#include "graphics/zr/kv_zr_shader_key.h"
#include "vkt/vkt_gl_types.h"

struct KvZrPrimBatch;

// The built-in texts, one line an entry, ended by a null entry. Line 1 is the
// placeholder the define text replaces.
extern const char* const KvZrDefaultVertexShader[];
extern const char* const KvZrDefaultFragmentShader[];

// The environment every shader is compiled with (string 0): [ZR]
// UserShaderEnvironment and the platform line.
constexpr u32 kKvZrShaderEnvironmentSize = 256;

// Start-up in API mode 2 (caches, environment, fog name, flush hook) and the end.
void KvZrShadersInit();
void KvZrShadersTerminate();
bool KvZrShadersStarted();
// Deletes every cached program and shader; they are made again on demand.
void KvZrShaderCachesFlush();
const char* KvZrShaderEnvironment();
// Fills the environment: the configured text, cut (with one report) where it
// would leave no room for the platform line of the GL renderer string.
void KvZrShaderEnvironmentSet(const char* configured, const char* renderer);

KvZrShaderKey KvZrShaderKeyGet(const KvZrPrimBatch* batch, GLenum shaderType);
// Compiles `sources` (null-terminated) behind the environment; false (and a
// report) on failure. Without a shader compiler a binary is loaded instead.
bool KvZrShaderCompile(const char* name, bool vertex, GLuint shader, const char* const* sources);
// The "shader_bin/%08x.bin" binary named by the hash of the sources.
bool KvZrShaderBinaryLoad(GLuint shader, const char* const* sources);
GLuint KvZrShaderGenerate(const KvZrPrimBatch* batch, GLenum shaderType);
// Links twice: the second link gives the standard attributes the program uses
// dense locations in table order.
GLuint KvZrProgramLink(GLuint program, GLuint vertexShader, GLuint fragmentShader);
void KvZrProgramGetGenerated(const KvZrPrimBatch* batch, GLuint* program, KvZrProgramRecord** record);
// The program of a batch, made current: the material's technique (unless
// custom shaders are off or it has no program) or the generated one.
void KvZrProgramSelect(KvZrPrimBatch* batch, bool* technique, GLuint* program, KvZrProgramRecord** record);

// The caches while the path runs (null otherwise), for tests and the context shadow.
CKvZrProgramCache* KvZrProgramCacheGet();
CKvZrShaderCache* KvZrShaderCacheGet();
