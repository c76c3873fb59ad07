// The shader and program entries: with ConsistentHandles on they hand out
// the layer's handles and give GL the names behind them; with CacheShaders on
// they record what a rebuild needs (kv_gl_shader_records.cpp). They also carry
// source merging, precompiled binaries and a simulated missing compiler.
#include <cstring>

#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// Stands between the application and GL for shaders, programs and uniforms. The entries turn
// handles into GL names through ShaderName or ProgramName, record what a rebuild needs if
// Caching() holds, and pass the call on; the create entries go the other way and give out a handle
// for GL's new name. Uniform calls name no program, so their values are recorded through
// g_currentRecord, which must be null or point at a live record. KvGLShaderEntriesSetUp reads the
// settings and creates the tables before use, and KvGLShaderEntriesRelease drops that pointer
// before the records are freed.
constinit u32 g_currentProgram = 0;
constinit KvGLProgramRecord* g_currentRecord = nullptr;
constinit KvGLShaderSettings g_settings = {};

bool Handles() { return KvGLShaderHandles() != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }
// Program records hang on table entries, so CacheShaders has no effect here while
// ConsistentHandles is off.
bool Caching() { return Handles() && KvGLGetInt(KVGL_CACHE_SHADERS) != 0; }

GLuint ShaderName(GLuint shader) { return Handles() ? KvGLHandleName(KvGLShaderHandles(), shader) : shader; }
GLuint ProgramName(GLuint program) { return Handles() ? KvGLHandleName(KvGLProgramHandles(), program) : program; }

s32 SettingInt(const char* key) {
  s32 value = 0;
  vktConfigGetInt("gl", key, &value);
  return value;
}

// Algorithm of handle allocation: the lowest free entry takes GL's new name.
GLuint Allocate(KvGLHandleTable* table, GLuint glName, void (*del)(GLuint)) {
  // GL's own failure is passed on as 0. If the table has no handle to give, the new GL object is
  // deleted, as the application would have no number for it.
  if (glName == 0) return 0;
  const u32 handle = KvGLHandleAllocate(table, glName);
  if (handle == 0) del(glName);
  return handle;
}

void DeleteShaderName(GLuint name) { ::glDeleteShader(name); }
void DeleteProgramName(GLuint name) { ::glDeleteProgram(name); }

using ProgramBinaryFn = void (*)(GLuint, GLenum, const void*, GLint);
using GetProgramBinaryFn = void (*)(GLuint, GLsizei, GLsizei*, GLenum*, void*);

// GL silently ignores location -1, so negative locations are dropped from the record while the
// callers still pass them on.
void RecordUniform(GLint location, u8 kind, GLsizei count, const void* data) {
  if (Caching() && g_currentRecord != nullptr && location >= 0)
    KvGLProgramRecordUniform(g_currentRecord, location, kind, count, data);
}

}  // namespace

const KvGLShaderSettings& KvGLShaderSettingsGet() { return g_settings; }
u32 KvGLCurrentProgram() { return g_currentProgram; }
const KvGLProgramRecord* KvGLCurrentProgramRecord() { return g_currentRecord; }

void KvGLShaderEntriesSetUp() {
  g_currentProgram = 0;
  g_currentRecord = nullptr;
  // The values are filled in by position, so their order has to follow the fields of
  // KvGLShaderSettings.
  g_settings = KvGLShaderSettings{SettingInt("MergeShaderStringArrays"), SettingInt("SimulateNoShaderCompiler"),
                                  SettingInt("LoadPreCompiledShaderBinaries"), SettingInt("PreCompileShaderBinaries")};
  KvGLShaderTrackingSetUp();
}

void KvGLShaderEntriesRelease() {
  g_currentProgram = 0;
  g_currentRecord = nullptr;
  KvGLShaderTrackingRelease();
}

// Returns 1 if *value holds the answer and 0 if it was left untouched. The current program is
// answered with the number the application used, since GL knows only its own name. For
// GL_SHADER_COMPILER the simulated absence wins: both settings on give 0, loadPrecompiled alone
// gives 1.
s32 KvGLShaderQueryAnswer(GLenum pname, GLint* value) {
  if (KvGLShaderHandles() == nullptr) return 0;
  switch (pname) {
    case GL_CURRENT_PROGRAM: *value = GLint(g_currentProgram); return 1;
    case GL_SHADER_COMPILER:
      if (g_settings.simulateNoCompiler != 0) *value = 0;
      else if (g_settings.loadPrecompiled != 0) *value = 1;
      else return 0;
      return 1;
    default: return 0;
  }
}

EGLProcAddress KvGLProgramBinaryWrapper(const char* name) {
  if (std::strcmp(name, "glGetProgramBinaryOES") == 0)
    return reinterpret_cast<EGLProcAddress>(&kvgl::glGetProgramBinaryOES);
  if (std::strcmp(name, "glProgramBinaryOES") == 0) return reinterpret_cast<EGLProcAddress>(&kvgl::glProgramBinaryOES);
  return nullptr;
}

void KvGLProgramBinaryCallThrough(GLuint program, GLenum format, const void* binary, GLint length) {
  if (auto entry = reinterpret_cast<ProgramBinaryFn>(KvGLExtensionEntry("glProgramBinaryOES")))
    entry(program, format, binary, length);
}

namespace kvgl {

GLuint glCreateShader(GLenum type) {
  if (!Handles()) return ::glCreateShader(type);
  const GLuint handle = Allocate(KvGLShaderHandles(), ::glCreateShader(type), &DeleteShaderName);
  // The record is made at creation rather than at first use, because a suspend deletes shaders
  // that have none.
  if (handle != 0 && Caching())
    if (KvGLShaderRecord* record = KvGLShaderRecordOf(handle, true)) record->type = type;
  return handle;
}

GLuint glCreateProgram() {
  if (!Handles()) return ::glCreateProgram();
  const GLuint handle = Allocate(KvGLProgramHandles(), ::glCreateProgram(), &DeleteProgramName);
  // Even an empty record lets the program survive a suspend before anything is attached to it.
  if (handle != 0 && Caching()) KvGLProgramRecordOf(handle, true);
  return handle;
}

void glDeleteShader(GLuint shader) {
  if (!Handles()) {
    // The record goes before GL frees the name, since GL may give that name to a later shader,
    // which would then find the old strings.
    KvGLShaderForgetByName(shader);
    ::glDeleteShader(shader);
    return;
  }
  // Gives back only the reference from creation; a shader still attached to a recorded program
  // lives on until it is detached or that program is deleted.
  KvGLShaderReleaseReference(shader);
}

void glDeleteProgram(GLuint program) {
  // Also while the shadow is out of force (during a suspend): the resume
  // applies the record again, and a freed handle may belong to a new program by then.
  if (KvGLStateRecord* r = KvGLShadow())
    if (r->currentProgram == program) r->currentProgram = 0;
  // A query for the current program must not answer with a handle that may be given out again.
  if (g_currentProgram == program) g_currentProgram = 0;
  if (!Handles()) {
    ::glDeleteProgram(program);
    return;
  }
  KvGLHandleTable* table = KvGLProgramHandles();
  const GLuint name = KvGLHandleName(table, program);
  if (name == 0) return;
  ::glDeleteProgram(name);
  auto* record = static_cast<KvGLProgramRecord*>(table->entries[program].record);
  table->entries[program] = KvGLHandleEntry{0, nullptr};
  // Uniforms must never be recorded into a freed record.
  if (record != nullptr && record == g_currentRecord) g_currentRecord = nullptr;
  // Gives back the references of the attached shaders. A shader the application had already
  // deleted stands at 1 here, drops to 0 and is deleted with the program.
  KvGLProgramRecordDestroy(record);
}

void glAttachShader(GLuint program, GLuint shader) {
  if (Caching()) {
    KvGLProgramRecord* record = KvGLProgramRecordOf(program, true);
    KvGLShaderRecord* shaderRecord = KvGLShaderRecordOf(shader, true);
    // GL refuses a shader attached already and a third one; so does the
    // record, so that no reference is counted that no detach will return.
    if (record != nullptr && shaderRecord != nullptr && record->shaders[0] != shader &&
        record->shaders[1] != shader && (record->shaders[0] == 0 || record->shaders[1] == 0)) {
      // The first free slot is taken, so a slot emptied by a detach is filled again. A new
      // shader's count goes from 1 to 2 here, which lets it outlast a glDeleteShader while
      // attached.
      record->shaders[record->shaders[0] == 0 ? 0 : 1] = shader;
      ++shaderRecord->referenceCount;
    }
  }
  ::glAttachShader(ProgramName(program), ShaderName(shader));
}

void glDetachShader(GLuint program, GLuint shader) {
  // Both names are looked up before any bookkeeping, as the release below may clear the shader's
  // entry and the name with it.
  const GLuint programName = ProgramName(program), shaderName = ShaderName(shader);
  if (Caching()) {
    KvGLProgramRecord* record = KvGLProgramRecordOf(program, true);
    // Shader 0 is ruled out first, because an empty slot holds 0 and would otherwise match it.
    const s32 slot = record == nullptr || shader == 0 ? -1
                     : record->shaders[0] == shader ? 0
                     : record->shaders[1] == shader ? 1
                                                    : -1;
    // Only a reference the attach counted is given back.
    if (slot >= 0) {
      record->shaders[slot] = 0;
      ::glDetachShader(programName, shaderName);
      // GL has detached the shader by now, so if this was the last reference the deletion takes
      // effect on a shader this program no longer holds.
      KvGLShaderReleaseReference(shader);
      return;
    }
  }
  ::glDetachShader(programName, shaderName);
}

void glBindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
  if (Caching())
    if (KvGLProgramRecord* record = KvGLProgramRecordOf(program, true)) KvGLProgramRecordAttribute(record, index, name);
  ::glBindAttribLocation(ProgramName(program), index, name);
}

void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length) {
  const GLuint name = ShaderName(shader);
  // The record is made even with CacheShaders off, because merging and the precompiled cache read
  // the strings from it.
  KvGLShaderRecord* record = KvGLShaderRecordOf(shader, true);
  const bool recorded = record != nullptr && KvGLShaderRecordSources(record, count, string, length);
  // The merge works on the recorded copy, so a call that could not be recorded goes through with
  // its original strings. If nothing was stored, the merge gives null and GL gets one empty
  // string.
  if (g_settings.mergeStrings != 0 && recorded) {
    char* merged = KvGLShaderMergedSource(shader);
    const GLchar* one[1] = {merged != nullptr ? merged : ""};
    ::glShaderSource(name, 1, one, nullptr);
    KvGLShaderTextFree(merged);
  } else {
    ::glShaderSource(name, count, string, length);
  }
  if (KvGLState().gpuKind != 0) KvGLErrorExpect(GL_INVALID_ENUM);
}

void glShaderBinary(GLsizei n, const GLuint* shaders, GLenum binaryformat, const void* binary, GLsizei length) {
  if (n <= 0 || shaders == nullptr) {
    ::glShaderBinary(n, shaders, binaryformat, binary, length);
    return;
  }
  // Each listed shader gets its own copy of the binary, which displaces any sources recorded for
  // it.
  if (Caching())
    for (GLsizei i = 0; i < n; ++i)
      if (KvGLShaderRecord* record = KvGLShaderRecordOf(shaders[i], true))
        KvGLShaderRecordBinary(record, binaryformat, binary, length);
  if (!Handles()) {
    ::glShaderBinary(n, shaders, binaryformat, binary, length);
    return;
  }
  // The application's array is const and holds handles, so the GL names go into a temporary one.
  GLuint* names = nullptr;
  {
    KvGLHeapScope heap;
    names = static_cast<GLuint*>(kvcrt::malloc(size_t(n) * sizeof(GLuint)));
  }
  if (names == nullptr) return;
  for (GLsizei i = 0; i < n; ++i) names[i] = ShaderName(shaders[i]);
  ::glShaderBinary(n, names, binaryformat, binary, length);
  KvGLHeapScope heap;
  kvcrt::free(names);
}

void glCompileShader(GLuint shader) {
  const s32 system = vktDeviceGetInt(0);
  if ((system == 3 || system == 5 || system == 13) && g_settings.precompile != 0) {
    // The source is written to the cache as one string with its type, whether or not a compile
    // follows below. A shader without recorded sources is written as an empty string.
    char* merged = KvGLShaderMergedSource(shader);
    GLint type = 0;
    kvgl::glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    KvGLShaderCacheWrite(merged != nullptr ? merged : "", GLenum(type));
    KvGLShaderTextFree(merged);
  }
  // Noted even if no compiler runs below: the rebuild uses it to tell a shader that was to be
  // compiled from one that only had its source set.
  if (Caching())
    if (KvGLShaderRecord* record = KvGLShaderRecordOf(shader, true)) record->compileRequested = 1;
  // Tested before the simulated missing compiler, so with both settings on the binary is still
  // loaded.
  if (g_settings.loadPrecompiled != 0) {
    KvGLShaderCacheLoad(shader, ShaderName(shader));
    return;
  }
  if (g_settings.simulateNoCompiler != 0) return;
  ::glCompileShader(ShaderName(shader));
}

void glLinkProgram(GLuint program) {
  const GLuint name = ProgramName(program);
  if (!Caching()) {
    ::glLinkProgram(name);
    return;
  }
  g_currentRecord = KvGLProgramRecordOf(program, true);
  ::glLinkProgram(name);
  // Built after the link because only then does GL have locations to report. It takes the GL name,
  // not the handle, as it queries GL directly.
  if (g_currentRecord != nullptr) KvGLProgramBuildUniformTable(g_currentRecord, name);
}

void glUseProgram(GLuint program) {
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) {
    // A repeated bind of the same program stops here. This is why glDeleteProgram clears the
    // shadow: a new program under a reused handle would otherwise look bound already.
    if (r->currentProgram == program) return;
    r->currentProgram = program;
  }
  g_currentProgram = program;
  // Program 0 has no entry, so the record becomes null and uniform values are no longer recorded.
  if (Caching()) g_currentRecord = KvGLProgramRecordOf(program, true);
  ::glUseProgram(ProgramName(program));
}

GLint glGetAttribLocation(GLuint program, const GLchar* name) {
  return ::glGetAttribLocation(ProgramName(program), name);
}

GLint glGetUniformLocation(GLuint program, const GLchar* name) {
  return ::glGetUniformLocation(ProgramName(program), name);
}

void glGetProgramiv(GLuint program, GLenum pname, GLint* params) { ::glGetProgramiv(ProgramName(program), pname, params); }

void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
  ::glGetProgramInfoLog(ProgramName(program), bufSize, length, infoLog);
}

void glGetShaderiv(GLuint shader, GLenum pname, GLint* params) { ::glGetShaderiv(ShaderName(shader), pname, params); }

void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
  ::glGetShaderInfoLog(ShaderName(shader), bufSize, length, infoLog);
}

void glUniform1f(GLint location, GLfloat x) {
  // A single value is recorded through its address as an array of one. Kind 5 is 1 * 4 + 1, one
  // float component.
  RecordUniform(location, 5, 1, &x);
  ::glUniform1f(location, x);
}

void glUniform1fv(GLint location, GLsizei count, const GLfloat* v) {
  RecordUniform(location, 5, count, v);
  ::glUniform1fv(location, count, v);
}

void glUniform1i(GLint location, GLint x) {
  // Kind 6 is 1 * 4 + 2, one integer. Samplers are set with this call too, so their texture units
  // come back after a rebuild.
  RecordUniform(location, 6, 1, &x);
  ::glUniform1i(location, x);
}

void glUniform1iv(GLint location, GLsizei count, const GLint* v) {
  RecordUniform(location, 6, count, v);
  ::glUniform1iv(location, count, v);
}

void glUniform2fv(GLint location, GLsizei count, const GLfloat* v) {
  RecordUniform(location, 9, count, v);
  ::glUniform2fv(location, count, v);
}

void glUniform2iv(GLint location, GLsizei count, const GLint* v) {
  RecordUniform(location, 10, count, v);
  ::glUniform2iv(location, count, v);
}

void glUniform3fv(GLint location, GLsizei count, const GLfloat* v) {
  RecordUniform(location, 13, count, v);
  ::glUniform3fv(location, count, v);
}

void glUniform3iv(GLint location, GLsizei count, const GLint* v) {
  RecordUniform(location, 14, count, v);
  ::glUniform3iv(location, count, v);
}

void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  // Gathered into an array so that the record has the layout of glUniform4fv, the call Upload uses
  // for kind 17.
  const GLfloat v[4] = {x, y, z, w};
  RecordUniform(location, 17, 1, v);
  ::glUniform4f(location, x, y, z, w);
}

void glUniform4fv(GLint location, GLsizei count, const GLfloat* v) {
  RecordUniform(location, 17, count, v);
  ::glUniform4fv(location, count, v);
}

void glUniform4iv(GLint location, GLsizei count, const GLint* v) {
  RecordUniform(location, 18, count, v);
  ::glUniform4iv(location, count, v);
}

void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
  // Kind 11 is 2 * 4 + 3, a 2 by 2 matrix of 2 * 2 * 4 = 16 bytes, so a count of 2 records 32
  // bytes.
  RecordUniform(location, 11, count, value);
  ::glUniformMatrix2fv(location, count, transpose, value);
}

void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
  RecordUniform(location, 15, count, value);
  ::glUniformMatrix3fv(location, count, transpose, value);
}

void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
  RecordUniform(location, 19, count, value);
  ::glUniformMatrix4fv(location, count, transpose, value);
}

void glGetProgramBinaryOES(GLuint program, GLsizei bufSize, GLsizei* length, GLenum* binaryFormat, void* binary) {
  // Without a driver entry nothing is written, so length and binaryFormat stay as the caller left
  // them.
  if (auto entry = reinterpret_cast<GetProgramBinaryFn>(eglGetProcAddress("glGetProgramBinaryOES")))
    entry(ProgramName(program), bufSize, length, binaryFormat, binary);
}

void glProgramBinaryOES(GLuint program, GLenum binaryFormat, const void* binary, GLint length) {
  auto entry = reinterpret_cast<ProgramBinaryFn>(eglGetProcAddress("glProgramBinaryOES"));
  const GLuint name = ProgramName(program);
  if (!Caching()) {
    if (entry != nullptr) entry(name, binaryFormat, binary, length);
    return;
  }
  g_currentRecord = KvGLProgramRecordOf(program, true);
  // The copy is taken even if the driver entry is missing; a rebuild looks the entry up for
  // itself.
  if (g_currentRecord != nullptr) KvGLProgramRecordBinary(g_currentRecord, binaryFormat, binary, length);
  if (entry == nullptr) return;
  entry(name, binaryFormat, binary, length);
  // A loaded binary brings its own uniforms and locations, so the table is made anew as after a
  // link, and values recorded earlier are dropped.
  if (g_currentRecord != nullptr) KvGLProgramBuildUniformTable(g_currentRecord, name);
}

}  // namespace kvgl
