// Shader binaries from files: the layer's own cache (named by the hash of a
// shader's merged source; a u32 format, then the compiler's output), its
// development writer that runs a configured outside compiler on each shader
// compiled, and the renderer's "shader_bin/…" files read through the
// serialisation stream. Every file is outside data: sizes are checked before
// anything is read or handed on.
#include <cstdio>
#include <cstring>

#include "engine/util/kv_managed.h"
#include "engine/util/kv_serialise.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_ext_clients.h"

namespace {

using namespace kvgl;

constexpr size_t kSettingSize = 256;   // what a configuration string can hold
constexpr size_t kPathSize = 1024;     // runtime and host paths
constexpr s64 kLargestFile = 0x7FFFFFFF;  // what a GLsizei can pass on

bool Setting(const char* key, char* out) {
  out[0] = 0;
  return vktConfigGetString("gl", key, out) == 0 && out[0] != 0;
}

s32 SettingInt(const char* key) {
  s32 value = 0;
  vktConfigGetInt("gl", key, &value);
  return value;
}

void CachePath(char* out, size_t size, const char* dir, const char* mergedSource) {
  std::snprintf(out, size, "%s/%08x.bin", dir, KvNameHash(mergedSource));
}

// A whole file into a block of the layer's heap; false when it is missing,
// empty, too large for GL or comes up short.
bool ReadWhole(const char* path, u8** bytes, u32* size) {
  *bytes = nullptr;
  *size = 0;
  if (!vktFileCheckExists(path)) return false;
  const s64 length = vktFileGetFileInt(path, 4);
  if (length <= 0 || length > kLargestFile) return false;
  u8* block = nullptr;
  {
    KvGLHeapScope heap;
    block = static_cast<u8*>(kvcrt::malloc(size_t(length)));
  }
  if (block == nullptr) return false;
  vktFile* file = vktFileOpen(path, "rb");
  const size_t read = file != nullptr ? vktFileRead(block, 1, size_t(length), file) : 0;
  if (file != nullptr) vktFileClose(file);
  if (read != size_t(length)) {
    KvGLShaderTextFree(reinterpret_cast<char*>(block));
    return false;
  }
  *bytes = block;
  *size = u32(length);
  return true;
}

bool WriteFile(const char* path, const void* head, size_t headSize, const void* body, size_t bodySize) {
  vktFile* file = vktFileOpen(path, "wb");
  if (file == nullptr) return false;
  bool ok = headSize == 0 || vktFileWrite(head, 1, headSize, file) == headSize;
  ok = ok && (bodySize == 0 || vktFileWrite(body, 1, bodySize, file) == bodySize);
  return vktFileClose(file) == 0 && ok;
}

// The host's OS-exec splits its command at blanks outside double quotes and
// runs no shell: a substituted path goes in quotes. A path holding a quote
// itself cannot be passed whole, so it is refused.
bool AppendQuoted(char* out, size_t size, const char* text) {
  if (std::strchr(text, '"') != nullptr) return false;
  const size_t used = std::strlen(out);
  const int n = std::snprintf(out + used, size - used, "\"%s\"", text);
  return n >= 0 && size_t(n) < size - used;
}

bool Append(char* out, size_t size, const char* text, size_t length) {
  const size_t used = std::strlen(out);
  if (used + length >= size) return false;
  std::memcpy(out + used, text, length);
  out[used + length] = 0;
  return true;
}

// The first `placeholder` of `args` replaced by the quoted `path`.
bool Substitute(char* args, size_t size, const char* placeholder, const char* path) {
  const char* at = std::strstr(args, placeholder);
  if (at == nullptr) return true;
  char result[kPathSize * 4] = "";
  return Append(result, sizeof result, args, size_t(at - args)) && AppendQuoted(result, sizeof result, path) &&
         Append(result, sizeof result, at + std::strlen(placeholder), std::strlen(at + std::strlen(placeholder))) &&
         std::strlen(result) < size && std::memcpy(args, result, std::strlen(result) + 1) != nullptr;
}

// Temporary names on the writable drive that no file has yet.
constinit u32 g_randomState = 0;
u32 NextRandom() {
  if (g_randomState == 0) g_randomState = u32(vktTimerGetMs()) | 1u;
  g_randomState = g_randomState * 1103515245u + 12345u;
  return (g_randomState >> 16) & 0x7FFF;
}

bool PickTemporaryNames(char* source, char* binary, size_t size, u32* number) {
  for (s32 attempt = 0; attempt < 64; ++attempt) {
    *number = NextRandom();
    std::snprintf(source, size, "ram://source_%u", *number);
    std::snprintf(binary, size, "ram://binary_%u", *number);
    if (!vktFileCheckExists(source) && !vktFileCheckExists(binary)) return true;
  }
  return false;
}

enum class Outcome {
  Stored,      // the cache file holds the tool's output
  NotRun,      // the settings or the paths stopped it before the tool ran
  ToolFailed,  // the tool could not be run or left no output
  NotStored,   // an output that is empty or could not be stored
};

// Runs the tool on the source file; the cache file holds its output after.
Outcome RunCompiler(const char* mergedSource, GLenum type, const char* source, const char* binary, u32 number) {
  char tool[kSettingSize], args[kPathSize * 4], extra[kSettingSize];
  char dir[kSettingSize];
  if (!Setting("PreCompileShaderBinariesToolPath", tool)) return Outcome::NotRun;
  Setting(type == GL_VERTEX_SHADER ? "PreCompileShaderBinariesVertexArgs" : "PreCompileShaderBinariesPixelArgs", args);
  if (Setting("PreCompileShaderBinariesArgs", extra)) {
    if (!Append(args, sizeof args, " ", 1) || !Append(args, sizeof args, extra, std::strlen(extra)))
      return Outcome::NotRun;
  }
  const u32 format = u32(SettingInt("PreCompileShaderBinariesFormat"));
  if (!Setting("PreCompileShaderBinariesOutputDir", dir) || format == 0) return Outcome::NotRun;

  if (!WriteFile(source, nullptr, 0, mergedSource, std::strlen(mergedSource))) return Outcome::NotRun;
  char nativeSource[kPathSize], nativeBinary[kPathSize];
  if (vktFileGetFileString(source, 9, nativeSource, s32(sizeof nativeSource)) == nullptr) return Outcome::NotRun;
  const char* slash = std::strrchr(nativeSource, '/');
  const int folder = slash != nullptr ? int(slash - nativeSource) : 0;
  const int n = std::snprintf(nativeBinary, sizeof nativeBinary, "%.*s/binary_%u", folder, nativeSource, number);
  if (n < 0 || size_t(n) >= sizeof nativeBinary) return Outcome::NotRun;
  if (!Substitute(args, sizeof args, "<sourceFile>", nativeSource) ||
      !Substitute(args, sizeof args, "<outputFile>", nativeBinary))
    return Outcome::NotRun;

  char command[kPathSize * 5] = "";
  if (!AppendQuoted(command, sizeof command, tool) || !Append(command, sizeof command, " ", 1) ||
      !Append(command, sizeof command, args, std::strlen(args)))
    return Outcome::NotRun;
  if (vktOSExecExecute(command, 0) != 0) return Outcome::ToolFailed;
  if (!vktFileCheckExists(binary)) return Outcome::ToolFailed;

  // The host waits for the tool but does not pass its exit code on: only an
  // output with something in it counts as a result.
  u8* output = nullptr;
  u32 outputSize = 0;
  if (!ReadWhole(binary, &output, &outputSize)) return Outcome::NotStored;
  if (vktFileGetFileInt(dir, 1) == 0) vktFileMakeDirectory(dir);
  char cachePath[kPathSize];
  CachePath(cachePath, sizeof cachePath, dir, mergedSource);
  const u8 head[4] = {u8(format), u8(format >> 8), u8(format >> 16), u8(format >> 24)};
  const bool written = WriteFile(cachePath, head, sizeof head, output, outputSize);
  KvGLShaderTextFree(reinterpret_cast<char*>(output));
  return written && vktFileCheckExists(cachePath) ? Outcome::Stored : Outcome::NotStored;
}

}  // namespace

void KvGLShaderCacheWrite(const char* mergedSource, GLenum type) {
  char source[64], binary[64];
  u32 number = 0;
  if (mergedSource == nullptr || !PickTemporaryNames(source, binary, sizeof source, &number)) {
    KvGLErrorLatch(kKvGLOwnFailure);
    return;
  }
  const Outcome outcome = RunCompiler(mergedSource, type, source, binary, number);
  // When the tool fails, its input stays for the developer to run it again
  // by hand; every other run leaves nothing behind.
  if (outcome != Outcome::ToolFailed) {
    if (vktFileCheckExists(source)) vktFileDelete(source);
    if (vktFileCheckExists(binary)) vktFileDelete(binary);
  }
  if (outcome != Outcome::Stored) KvGLErrorLatch(kKvGLOwnFailure);
}

bool KvGLShaderCacheLoad(u32 shader, u32 glName) {
  char dir[kSettingSize];
  Setting("PreCompileShaderBinariesOutputDir", dir);
  char* merged = KvGLShaderMergedSource(shader);
  char path[kPathSize];
  CachePath(path, sizeof path, dir, merged != nullptr ? merged : "");
  KvGLShaderTextFree(merged);
  u8* bytes = nullptr;
  u32 size = 0;
  if (!ReadWhole(path, &bytes, &size)) return false;
  // A file of the format word alone, or less, holds no binary.
  const bool loaded = size > 4;
  if (loaded) {
    const u32 format = u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24;
    ::glShaderBinary(1, &glName, format, bytes + 4, GLsizei(size - 4));
  }
  KvGLShaderTextFree(reinterpret_cast<char*>(bytes));
  return loaded;
}

bool KvGLShaderBinaryFileRead(const char* name, u32* format, u8** bytes, u32* length) {
  *format = 0;
  *bytes = nullptr;
  *length = 0;
  if (name == nullptr) return false;
  // The stream may be in the middle of another file: it is given back as it
  // was. A file that cannot be opened is reported by the stream itself.
  const KvSerialiseStream saved = KvSerialiseGet();
  KvSerialiseOpen(name, 1);
  bool ok = KvSerialiseGet().file != nullptr && KvSerialiseFileHeader() && !KvSerialiseFailed();
  u32 count = 0;
  if (ok) {
    KvSerialiseUInt32(format, 1, 32, 4);
    KvSerialiseUInt32(&count, 1, 32, 4);
    ok = !KvSerialiseFailed() && KvSerialiseCountFits(count, 1);
  }
  u8* block = nullptr;
  if (ok && count > 0) {
    {
      KvGLHeapScope heap;
      block = static_cast<u8*>(kvcrt::malloc(count));
    }
    ok = block != nullptr;
    if (ok) KvSerialiseUInt8(block, count, 8, 1);
    ok = ok && !KvSerialiseFailed();
  }
  if (KvSerialiseGet().file != nullptr) KvSerialiseClose();
  KvSerialiseGet() = saved;
  if (!ok) {
    KvGLShaderTextFree(reinterpret_cast<char*>(block));
    *format = 0;
    return false;
  }
  *bytes = block;
  *length = count;
  return true;
}
