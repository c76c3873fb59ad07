// Shader and program records: what each keeps for a rebuild after a context
// loss, the uniform table built after a link, and the suspend, resume and
// terminate walks over the "Shader" and "Program" tables.
#include <cstring>
#include <new>

#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// Keeps what the application gave GL for shaders and programs, and plays it back into a new
// context. A table entry pairs a handle with a GL name and an optional record. That record decides
// what survives a suspend: KvGLShaderRelease deletes objects without one, apart from a program it
// is told to keep, and KvGLShaderRebuild makes the recorded ones again. Program records name their
// shaders by handle and hold counted references, so shaders are rebuilt before programs, while
// programs are released before shaders. KvGLShaderTrackingSetUp must run first, because the tables
// are null until then.
constinit KvGLHandleTable* g_shaders = nullptr;
constinit KvGLHandleTable* g_programs = nullptr;

// With ConsistentHandles off the tables hold nothing, yet the merged-source
// and binary-cache paths need a shader's strings: those records are kept
// here under GL's own name, never in a handle table.
struct NamedShaderRecord {
  u32 glName;
  KvGLShaderRecord* record;
};
constinit CKvArray<NamedShaderRecord>* g_byName = nullptr;

bool Handles() { return g_shaders != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }

// The entry of a handle the layer issued (a GL name is behind it), else null.
KvGLHandleEntry* IssuedEntry(KvGLHandleTable* table, u32 handle) {
  // Handle 0 is GL's "no object". The range check keeps a stray number from indexing past the
  // table, and an entry in range with GL name 0 is free.
  if (table == nullptr || handle == 0 || handle >= table->entries.Count()) return nullptr;
  KvGLHandleEntry& entry = table->entries[handle];
  return entry.glName != 0 ? &entry : nullptr;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  KvGLHeapScope heap;
  kvcrt::free(block);
}

// Storing sources or a binary drops both first, so a record never holds the two together and
// RebuildShader has at most one thing to load.
void FreeShaderContents(KvGLShaderRecord* record) {
  FreeBlock(record->sources);
  FreeBlock(record->binary);
  record->sources = record->binary = nullptr;
  record->sourceCount = record->binaryLength = record->binaryFormat = 0;
}

void FreeShaderRecord(KvGLShaderRecord* record) {
  if (record == nullptr) return;
  FreeShaderContents(record);
  FreeBlock(record);
}

void FreeUniformTable(KvGLProgramRecord* record) {
  if (record->uniforms != nullptr)
    for (u32 i = 0; i < record->uniformLength; ++i) FreeBlock(record->uniforms[i].data);
  FreeBlock(record->uniforms);
  record->uniforms = nullptr;
  record->uniformLength = record->activeUniforms = 0;
}

KvGLShaderRecord* NewShaderRecord(u32 glName) {
  KvGLHeapScope heap;
  auto* record = static_cast<KvGLShaderRecord*>(kvcrt::calloc(1, sizeof(KvGLShaderRecord)));
  if (record == nullptr) return nullptr;
  // The first reference stands for the shader's own life and is given back by glDeleteShader; each
  // recorded attachment adds one more.
  record->referenceCount = 1;
  // A record made on demand learns its type from GL, so that a rebuild can make the shader again.
  GLint type = 0;
  if (glName != 0) ::glGetShaderiv(glName, GL_SHADER_TYPE, &type);
  record->type = u32(type);
  return record;
}

}  // namespace

KvGLHandleTable* KvGLShaderHandles() { return g_shaders; }
KvGLHandleTable* KvGLProgramHandles() { return g_programs; }

// Searches by whichever key is in force: a handle in g_shaders, or GL's own name by a linear walk
// of g_byName. With create false nothing is allocated. With create true null can still come back,
// for 0, an unissued handle or lack of memory, so callers have to test it.
KvGLShaderRecord* KvGLShaderRecordOf(u32 shader, bool create) {
  if (shader == 0) return nullptr;
  if (Handles()) {
    KvGLHandleEntry* entry = IssuedEntry(g_shaders, shader);
    if (entry == nullptr) return nullptr;
    if (entry->record == nullptr && create) entry->record = NewShaderRecord(entry->glName);
    return static_cast<KvGLShaderRecord*>(entry->record);
  }
  if (g_byName == nullptr) return nullptr;
  for (u32 i = 0; i < g_byName->Count(); ++i)
    if ((*g_byName)[i].glName == shader) return (*g_byName)[i].record;
  if (!create) return nullptr;
  KvGLShaderRecord* record = NewShaderRecord(shader);
  if (record == nullptr) return nullptr;
  KvGLHeapScope heap;
  if (!g_byName->Append(NamedShaderRecord{shader, record})) {
    FreeShaderRecord(record);
    return nullptr;
  }
  return record;
}

// Programs have no fallback by name: with handles off the answer is null even when create is set.
// A new record is all zero, which reads as no shaders, no attribute names, no binary and no
// uniform table.
KvGLProgramRecord* KvGLProgramRecordOf(u32 program, bool create) {
  if (!Handles()) return nullptr;
  KvGLHandleEntry* entry = IssuedEntry(g_programs, program);
  if (entry == nullptr) return nullptr;
  if (entry->record == nullptr && create) {
    KvGLHeapScope heap;
    entry->record = kvcrt::calloc(1, sizeof(KvGLProgramRecord));
  }
  return static_cast<KvGLProgramRecord*>(entry->record);
}

// Lowers a shader's count; at 0 GL's shader goes with its record and the handle is free.
void KvGLShaderReleaseReference(u32 shader) {
  KvGLHandleEntry* entry = IssuedEntry(g_shaders, shader);
  KvGLShaderRecord* record = KvGLShaderRecordOf(shader, true);
  if (entry == nullptr || record == nullptr) return;
  // Creation gives 1 and an attach makes 2; glDeleteShader then lowers it to 1 and the shader
  // stays, until the detach reaches 0 and falls through to the deletion. The first test keeps a
  // count of 0 from wrapping around.
  if (record->referenceCount > 0 && --record->referenceCount > 0) return;
  ::glDeleteShader(entry->glName);
  FreeShaderRecord(record);
  entry->record = nullptr;
  entry->glName = 0;
}

void KvGLShaderForgetByName(u32 glName) {
  if (g_byName == nullptr) return;
  for (u32 i = 0; i < g_byName->Count(); ++i) {
    if ((*g_byName)[i].glName != glName) continue;
    FreeShaderRecord((*g_byName)[i].record);
    // A name is appended only after a search has missed, so there is one match at most, and the
    // loop can end before the changed order matters.
    g_byName->EraseUnordered(i);
    return;
  }
}

void KvGLProgramRecordDestroy(KvGLProgramRecord* record) {
  if (record == nullptr) return;
  for (u32& shader : record->shaders) {
    const u32 attached = shader;
    shader = 0;
    if (attached != 0) KvGLShaderReleaseReference(attached);
  }
  for (char*& name : record->attributes) {
    FreeBlock(name);
    name = nullptr;
  }
  FreeUniformTable(record);
  FreeBlock(record->binary);
  std::memset(record, 0, sizeof *record);
  FreeBlock(record);
}

// ---- What the entries store ----

bool KvGLShaderRecordSources(KvGLShaderRecord* record, GLsizei count, const GLchar* const* strings,
                             const GLint* lengths) {
  // The old contents go first, so an empty call or a failed allocation leaves no sources rather
  // than stale ones. Only the failed allocation returns false.
  FreeShaderContents(record);
  if (count <= 0 || strings == nullptr) return true;
  // GL's rule: a length array entry counts unless negative; without one the
  // string runs to its NUL. A missing string counts as empty.
  auto lengthOf = [&](GLsizei i) -> size_t {
    if (strings[i] == nullptr) return 0;
    return lengths != nullptr && lengths[i] >= 0 ? size_t(lengths[i]) : std::strlen(strings[i]);
  };
  // One pointer-sized entry per string, then the strings.
  size_t total = size_t(count) * sizeof(char*);
  // Each string takes its length plus one byte for a NUL. With 8-byte pointers, "ab" and "c" need
  // 16 + 3 + 2 = 21 bytes: the table at offset 0, the texts at 16 and 19.
  for (GLsizei i = 0; i < count; ++i) total += lengthOf(i) + 1;
  KvGLHeapScope heap;
  char* block = static_cast<char*>(kvcrt::malloc(total));
  if (block == nullptr) return false;
  char** table = reinterpret_cast<char**>(block);
  char* text = block + size_t(count) * sizeof(char*);
  for (GLsizei i = 0; i < count; ++i) {
    const size_t length = lengthOf(i);
    table[i] = text;
    if (length != 0) std::memcpy(text, strings[i], length);
    // The NUL is written rather than copied, because a string given with a length need not have
    // one. The merge and the rebuild rely on it, as no lengths are stored.
    text[length] = 0;
    text += length + 1;
  }
  record->sources = block;
  record->sourceCount = u32(count);
  return true;
}

bool KvGLShaderRecordBinary(KvGLShaderRecord* record, GLenum format, const void* binary, GLsizei length) {
  FreeShaderContents(record);
  record->binaryFormat = format;
  if (length <= 0 || binary == nullptr) return true;
  KvGLHeapScope heap;
  record->binary = kvcrt::malloc(size_t(length));
  if (record->binary == nullptr) return false;
  std::memcpy(record->binary, binary, size_t(length));
  record->binaryLength = u32(length);
  return true;
}

// Joins the stored strings into one block that the caller owns and gives back through
// KvGLShaderTextFree. Null means no record, no sources or no memory. For "ab" and "c" the total is
// 1 + 2 + 1 = 4 bytes, the first 1 being the closing NUL.
char* KvGLShaderMergedSource(u32 shader) {
  const KvGLShaderRecord* record = KvGLShaderRecordOf(shader, false);
  if (record == nullptr || record->sources == nullptr) return nullptr;
  char* const* strings = static_cast<char* const*>(record->sources);
  size_t total = 1;
  for (u32 i = 0; i < record->sourceCount; ++i) total += std::strlen(strings[i]);
  KvGLHeapScope heap;
  char* merged = static_cast<char*>(kvcrt::malloc(total));
  if (merged == nullptr) return nullptr;
  char* out = merged;
  for (u32 i = 0; i < record->sourceCount; ++i) {
    const size_t length = std::strlen(strings[i]);
    std::memcpy(out, strings[i], length);
    out += length;
  }
  *out = 0;
  return merged;
}

void KvGLShaderTextFree(char* text) { FreeBlock(text); }

void KvGLProgramRecordAttribute(KvGLProgramRecord* record, GLuint index, const GLchar* name) {
  if (index >= GLuint(kKvGLAttributeSlots) || name == nullptr) return;
  FreeBlock(record->attributes[index]);
  KvGLHeapScope heap;
  const size_t length = std::strlen(name);
  char* copy = static_cast<char*>(kvcrt::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  record->attributes[index] = copy;
}

// Keeps the record's own copy of the binary. Its presence also changes the rebuild: RebuildProgram
// then loads it through the extension in place of a link.
bool KvGLProgramRecordBinary(KvGLProgramRecord* record, GLenum format, const void* binary, GLint length) {
  FreeBlock(record->binary);
  record->binary = nullptr;
  record->binaryLength = 0;
  record->binaryFormat = format;
  if (length <= 0 || binary == nullptr) return true;
  KvGLHeapScope heap;
  record->binary = kvcrt::malloc(size_t(length));
  if (record->binary == nullptr) return false;
  std::memcpy(record->binary, binary, size_t(length));
  record->binaryLength = u32(length);
  return true;
}

// After a link or a binary: one zeroed slot per location GL reports, so values
// recorded before a re-link are gone. An array's elements have locations of
// their own after its first: the table reaches past its last element, so that
// a value set through an element's location is kept as well.
void KvGLProgramBuildUniformTable(KvGLProgramRecord* record, GLuint glName) {
  FreeUniformTable(record);
  GLint active = 0;
  ::glGetProgramiv(glName, GL_ACTIVE_UNIFORMS, &active);
  if (active <= 0) active = 0;
  // The number of active uniforms is only the least size of the table. Three active uniforms, one
  // of them an array of 4 at location 5, give 5 + 4 = 9 slots.
  u32 length = u32(active);
  for (GLint i = 0; i < active; ++i) {
    GLchar name[256] = {};
    GLsizei written = 0;
    GLint size = 0;
    GLenum type = 0;
    ::glGetActiveUniform(glName, GLuint(i), 255, &written, &size, &type, name);
    name[255] = 0;
    const GLint location = ::glGetUniformLocation(glName, name);
    const u32 elements = size > 1 ? u32(size) : 1;
    if (location >= 0 && u32(location) + elements > length) length = u32(location) + elements;
  }
  record->activeUniforms = u32(active);
  if (length == 0) return;
  KvGLHeapScope heap;
  record->uniforms = static_cast<KvGLUniformValue*>(kvcrt::calloc(length, sizeof(KvGLUniformValue)));
  record->uniformLength = record->uniforms != nullptr ? length : 0;
}

namespace {
// A kind packs the component count in its upper bits and the sort of value in the low two: 1 for
// float, 2 for integer, 3 for a square matrix. So 17 is four floats, 16 bytes, and 15 is a 3 by 3
// matrix, 3 * 3 * 4 = 36 bytes.
u32 ElementBytes(u8 kind) {
  const u32 size = kind >> 2;
  return (kind & 3) == 3 ? size * size * 4 : size * 4;
}
}  // namespace

void KvGLProgramRecordUniform(KvGLProgramRecord* record, GLint location, u8 kind, GLsizei count, const void* data) {
  if (record == nullptr || record->uniforms == nullptr || location < 0 || u32(location) >= record->uniformLength)
    return;
  // The slot keeps its count in 16 bits, so a larger count is not recorded at all instead of being
  // cut short.
  if (count <= 0 || count > 0xFFFF || data == nullptr) return;
  KvGLUniformValue& value = record->uniforms[location];
  const size_t bytes = size_t(ElementBytes(kind)) * size_t(count);
  // The block is reused if the kind is the same and the new count is no larger than the last one.
  // Setting 4 elements and then 2 keeps the block but lowers the count to 2, so another 4
  // allocates afresh; the count never exceeds what the block holds.
  if (value.kind != kind || u32(count) > value.count || value.data == nullptr) {
    FreeBlock(value.data);
    KvGLHeapScope heap;
    value.data = kvcrt::malloc(bytes);
    // A failed allocation leaves kind 0, for which Upload has no case, so the rebuild passes over
    // the slot.
    value.kind = value.data != nullptr ? kind : 0;
    value.count = 0;
    if (value.data == nullptr) return;
  }
  value.count = u16(count);
  std::memcpy(value.data, data, bytes);
}

// ---- Set-up, suspend, resume, terminate ----

void KvGLShaderTrackingSetUp() {
  if (!KvGLState().programmable) return;
  if (g_shaders == nullptr) g_shaders = KvGLHandleTableCreate("Shader");
  if (g_programs == nullptr) g_programs = KvGLHandleTableCreate("Program");
  if (g_byName == nullptr) {
    KvGLHeapScope heap;
    g_byName = new (std::nothrow) CKvArray<NamedShaderRecord>();
  }
}

void KvGLShaderTrackingRelease() {
  // Programs go first, since destroying their records lowers shader counts through g_shaders.
  // Shaders still left after that are deleted below whatever their count.
  if (g_programs != nullptr) {
    for (u32 handle = 1; handle < g_programs->entries.Count(); ++handle) {
      KvGLHandleEntry& entry = g_programs->entries[handle];
      if (entry.glName != 0) ::glDeleteProgram(entry.glName);
      auto* record = static_cast<KvGLProgramRecord*>(entry.record);
      entry.record = nullptr;
      entry.glName = 0;
      KvGLProgramRecordDestroy(record);
    }
  }
  if (g_shaders != nullptr) {
    for (u32 handle = 1; handle < g_shaders->entries.Count(); ++handle) {
      KvGLHandleEntry& entry = g_shaders->entries[handle];
      if (entry.glName != 0) ::glDeleteShader(entry.glName);
      FreeShaderRecord(static_cast<KvGLShaderRecord*>(entry.record));
      entry.record = nullptr;
      entry.glName = 0;
    }
  }
  KvGLHandleTableDestroy(g_programs);
  KvGLHandleTableDestroy(g_shaders);
  g_programs = g_shaders = nullptr;
  if (g_byName != nullptr) {
    for (u32 i = 0; i < g_byName->Count(); ++i) FreeShaderRecord((*g_byName)[i].record);
    KvGLHeapScope heap;
    delete g_byName;
    g_byName = nullptr;
  }
}

namespace {
// Deletes the GL objects that could not be made again and frees their handles. Entries with a
// record keep their old name until the rebuild writes a new one. The handle in kept is spared; 0
// spares none, as the walk starts at 1.
void ReleaseUnrecorded(KvGLHandleTable* table, void (*del)(GLuint), u32 kept) {
  if (table == nullptr) return;
  for (u32 handle = 1; handle < table->entries.Count(); ++handle) {
    KvGLHandleEntry& entry = table->entries[handle];
    if (entry.glName == 0 || entry.record != nullptr || handle == kept) continue;
    del(entry.glName);
    entry.glName = 0;
  }
}

void DeleteShaderName(GLuint name) { ::glDeleteShader(name); }
void DeleteProgramName(GLuint name) { ::glDeleteProgram(name); }

// A handle whose object GL would not make again is given up whole: an entry
// with GL name 0 counts as free, so a record left on it would be overwritten
// (and lost) by the next allocation. Programs forget it, so that their release
// cannot lower the count of a later shader under the same handle.
void AbandonShader(u32 handle, KvGLHandleEntry& entry) {
  FreeShaderRecord(static_cast<KvGLShaderRecord*>(entry.record));
  entry = KvGLHandleEntry{0, nullptr};
  for (u32 program = 1; program < g_programs->entries.Count(); ++program)
    if (auto* record = static_cast<KvGLProgramRecord*>(g_programs->entries[program].record))
      for (u32& shader : record->shaders)
        if (shader == handle) shader = 0;
}

void RebuildShader(u32 handle, KvGLHandleEntry& entry) {
  const auto* record = static_cast<const KvGLShaderRecord*>(entry.record);
  // The handle and the record's count carry on; only the GL name behind them is replaced. A record
  // whose type query gave 0 ends in the failure branch, since GL has no shader type 0.
  entry.glName = ::glCreateShader(record->type);
  if (entry.glName == 0) {
    AbandonShader(handle, entry);
    return;
  }
  if (record->binary != nullptr) {
    ::glShaderBinary(1, &entry.glName, record->binaryFormat, record->binary, GLsizei(record->binaryLength));
  } else if (record->sources != nullptr) {
    ::glShaderSource(entry.glName, GLsizei(record->sourceCount), static_cast<const GLchar* const*>(record->sources),
                     nullptr);
  }
  // A shader that was never compiled gets only its source or binary back. Otherwise a precompiled
  // binary is tried if the setting asks for it, and the compiler steps in when that load fails.
  if (!record->compileRequested) return;
  const bool loaded = KvGLShaderSettingsGet().loadPrecompiled != 0 && KvGLShaderCacheLoad(handle, entry.glName);
  if (!loaded) ::glCompileShader(entry.glName);
}

void Upload(GLint location, const KvGLUniformValue& value) {
  const GLsizei n = value.count;
  const auto* f = static_cast<const GLfloat*>(value.data);
  const auto* i = static_cast<const GLint*>(value.data);
  // The cases are the kinds the uniform entries pass, such as 9 = 2 * 4 + 1 for two floats. A slot
  // that never got a value is zeroed, so its kind 0 reaches the default and nothing is sent.
  switch (value.kind) {
    case 5: ::glUniform1fv(location, n, f); break;
    case 9: ::glUniform2fv(location, n, f); break;
    case 13: ::glUniform3fv(location, n, f); break;
    case 17: ::glUniform4fv(location, n, f); break;
    case 6: ::glUniform1iv(location, n, i); break;
    case 10: ::glUniform2iv(location, n, i); break;
    case 14: ::glUniform3iv(location, n, i); break;
    case 18: ::glUniform4iv(location, n, i); break;
    case 11: ::glUniformMatrix2fv(location, n, GL_FALSE, f); break;
    case 15: ::glUniformMatrix3fv(location, n, GL_FALSE, f); break;
    case 19: ::glUniformMatrix4fv(location, n, GL_FALSE, f); break;
    default: break;
  }
}

using ProgramBinaryFn = void (*)(GLuint, GLenum, const void*, GLint);

void RebuildProgram(KvGLHandleEntry& entry) {
  auto* record = static_cast<KvGLProgramRecord*>(entry.record);
  entry.glName = ::glCreateProgram();
  if (entry.glName == 0) {  // given up whole, as a shader is
    entry.record = nullptr;
    KvGLProgramRecordDestroy(record);
    return;
  }
  for (u32 shader : record->shaders)
    if (shader != 0) ::glAttachShader(entry.glName, KvGLHandleName(g_shaders, shader));
  if (record->binary != nullptr)
    if (auto load = reinterpret_cast<ProgramBinaryFn>(eglGetProcAddress("glProgramBinaryOES")))
      load(entry.glName, record->binaryFormat, record->binary, GLint(record->binaryLength));
  // GL applies attribute bindings at the next link, so they have to be in place before it.
  for (s32 i = 0; i < kKvGLAttributeSlots; ++i)
    if (record->attributes[i] != nullptr) ::glBindAttribLocation(entry.glName, GLuint(i), record->attributes[i]);
  if (record->uniforms == nullptr) return;
  // Uniform calls act on the program in use, so the program is bound before its values are sent.
  // It stays bound in GL afterwards, and g_currentProgram is not touched.
  if (record->binary == nullptr) ::glLinkProgram(entry.glName);
  ::glUseProgram(entry.glName);
  for (u32 location = 0; location < record->uniformLength; ++location)
    Upload(GLint(location), record->uniforms[location]);
}
}  // namespace

void KvGLShaderRelease(u32 kept) {
  ReleaseUnrecorded(g_shaders, &DeleteShaderName, 0);
  ReleaseUnrecorded(g_programs, &DeleteProgramName, kept);
}

// Both walks go by the record, not by the old GL name. Shaders come first because RebuildProgram
// looks up their new names by handle to attach them. Rebuilt objects keep their handles, so the
// numbers the application holds stay good.
void KvGLShaderRebuild() {
  if (g_shaders == nullptr || g_programs == nullptr) return;
  for (u32 handle = 1; handle < g_shaders->entries.Count(); ++handle)
    if (g_shaders->entries[handle].record != nullptr) RebuildShader(handle, g_shaders->entries[handle]);
  for (u32 handle = 1; handle < g_programs->entries.Count(); ++handle)
    if (g_programs->entries[handle].record != nullptr) RebuildProgram(g_programs->entries[handle]);
}
