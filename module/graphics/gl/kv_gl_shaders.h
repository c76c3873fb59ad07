// Shader and program handles and the records that rebuild them after a
// context loss: with ConsistentHandles on the engine holds the layer's
// handles ("Shader" and "Program" tables) and GL sees the names behind them;
// with CacheShaders on each object keeps its sources or binary, attachments,
// attribute bindings and the last value of every uniform.
#pragma once

#include "graphics/gl/kv_gl_handles.h"

struct KvGLShaderRecord {
  u32 referenceCount;  // the owner's own reference, +1 per program it is attached to
  u32 type;
  void* sources;  // `sourceCount` string pointers, then the strings they point at
  u32 sourceCount;
  u32 binaryFormat;
  void* binary;
  u32 binaryLength;
  u8 compileRequested;
};

// A uniform's last value. Kind: low 2 bits float vector (1), integer vector
// (2) or float matrix (3); the rest the components (1-4) or the matrix order.
struct KvGLUniformValue {
  u8 kind;
  u16 count;
  void* data;
};

constexpr s32 kKvGLAttributeSlots = 16;
struct KvGLProgramRecord {
  u32 shaders[2];
  char* attributes[kKvGLAttributeSlots];
  KvGLUniformValue* uniforms;  // by location; null until linked
  u32 activeUniforms, uniformLength;
  u32 binaryFormat;
  void* binary;
  u32 binaryLength;
};

KvGLHandleTable* KvGLShaderHandles();
KvGLHandleTable* KvGLProgramHandles();
// The handle last made current with glUseProgram, and the record uniforms go to.
u32 KvGLCurrentProgram();
const KvGLProgramRecord* KvGLCurrentProgramRecord();
// Records by the handle the engine holds (by GL's name with ConsistentHandles
// off, where only sources are kept); null for handles the layer did not issue.
KvGLShaderRecord* KvGLShaderRecordOf(u32 shader, bool create);
KvGLProgramRecord* KvGLProgramRecordOf(u32 program, bool create);
// The shader's recorded strings joined, NUL-terminated, from the layer's
// heap (free with KvGLShaderTextFree); null without sources.
char* KvGLShaderMergedSource(u32 shader);
void KvGLShaderTextFree(char* text);

// Record operations of the shader entries (kv_gl_shader_records.cpp).
// Lowers a shader's count (its record made first when missing); at 0 its GL
// shader is deleted, the record freed and the handle free again.
void KvGLShaderReleaseReference(u32 shader);
// With ConsistentHandles off: drops the record kept under a GL name.
void KvGLShaderForgetByName(u32 glName);
// Releases the attached shaders and frees everything the record holds, and it.
void KvGLProgramRecordDestroy(KvGLProgramRecord* record);
// Sources replace sources and binary alike; false when out of memory.
bool KvGLShaderRecordSources(KvGLShaderRecord* record, GLsizei count, const GLchar* const* strings,
                             const GLint* lengths);
bool KvGLShaderRecordBinary(KvGLShaderRecord* record, GLenum format, const void* binary, GLsizei length);
void KvGLProgramRecordAttribute(KvGLProgramRecord* record, GLuint index, const GLchar* name);
bool KvGLProgramRecordBinary(KvGLProgramRecord* record, GLenum format, const void* binary, GLint length);
void KvGLProgramBuildUniformTable(KvGLProgramRecord* record, GLuint glName);
// Stores a value at a location of the record's table (nothing outside it).
void KvGLProgramRecordUniform(KvGLProgramRecord* record, GLint location, u8 kind, GLsizei count, const void* data);

// The entries' start (settings read, tables made) and stop.
void KvGLShaderEntriesSetUp();
void KvGLShaderEntriesRelease();
// Made at start on a programmable context; at terminate every GL name is
// deleted and every record freed.
void KvGLShaderTrackingSetUp();
void KvGLShaderTrackingRelease();
// Suspend: shaders, then programs, without a record lose their GL object;
// the program handle `kept` (0: none) is left for its owner to delete later.
void KvGLShaderRelease(u32 kept = 0);
// Resume: every recorded shader, then program, is made again under its handle.
void KvGLShaderRebuild();

// The layer's answer to GL_CURRENT_PROGRAM and GL_SHADER_COMPILER (1 value
// written), or 0 when GL answers.
s32 KvGLShaderQueryAnswer(GLenum pname, GLint* value);
// The layer's wrapper for "glGetProgramBinaryOES" or "glProgramBinaryOES", else null.
EGLProcAddress KvGLProgramBinaryWrapper(const char* name);
// Calls the stored "glProgramBinaryOES" entry (the layer's wrapper), if any.
void KvGLProgramBinaryCallThrough(GLuint program, GLenum format, const void* binary, GLint length);

// ---- Shader-binary files ----
// Settings of section "gl" the shader entries and the files read.
struct KvGLShaderSettings {
  s32 mergeStrings, simulateNoCompiler, loadPrecompiled, precompile;
};
const KvGLShaderSettings& KvGLShaderSettingsGet();
// Loads the cache file named by the shader's merged source into its GL
// shader; true when a binary was handed to GL.
bool KvGLShaderCacheLoad(u32 shader, u32 glName);
// Runs the configured compiler on a merged source and stores its output in the
// cache; every failure latches the layer's own error.
void KvGLShaderCacheWrite(const char* mergedSource, GLenum type);
// The renderer's "shader_bin/…" file read through the serialisation stream:
// format and bytes (from the layer's heap; free with KvGLShaderTextFree) or false.
bool KvGLShaderBinaryFileRead(const char* name, u32* format, u8** bytes, u32* length);
