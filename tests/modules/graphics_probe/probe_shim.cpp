/*
 * Replaces function pointers in g_kvApiBindings and keeps each displaced one in g_original, so a
 * call to a swapped slot is noted in g_records and then passed on or answered here. Macros
 * expanded over the API list generate the plain forwarders; the hand-written Answer_ functions
 * cover entries whose result a test may set. Install reads the answers first and swaps afterwards,
 * so no shimmed call can see half-read settings. Records, originals and bindings share the
 * KV_API_INDEX_ numbering, and the queries at the end turn a name into that index.
 */
#include "probe_shim.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "kvcrt/api/kv_api.h"

namespace probeshim {
namespace {

constexpr s32 kMaxArguments = 12;
constexpr s32 kTextSize = 4096;
constexpr GLenum kGlVendor = 0x1F00, kGlRenderer = 0x1F01, kGlExtensions = 0x1F03;

struct Record {
  s32 calls;
  s32 argumentCount;
  double arguments[kMaxArguments];
};

Record g_records[KV_API_BOUND_COUNT];
void* g_original[KV_API_BOUND_COUNT];
bool g_installed = false;

char g_renderer[kTextSize], g_vendor[kTextSize], g_extensions[kTextSize], g_nullProcs[kTextSize];
bool g_answerRenderer = false, g_answerVendor = false, g_answerExtensions = false;
constexpr s32 kGlIntAnswers = 8;
s32 g_glIntIds[kGlIntAnswers], g_glIntValues[kGlIntAnswers], g_glIntCount = 0;
bool g_answerPointer = false;
s32 g_pointerX = 0, g_pointerY = 0;

template <typename T>
double AsNumber(T value) {
  // A pointer has no direct conversion to double, so it goes through uintptr_t. A double holds
  // whole numbers exactly up to 2^53; a larger address may be rounded.
  if constexpr (std::is_pointer_v<T>) return double(reinterpret_cast<uintptr_t>(value));
  else return double(value);
}

// Keeps one call: Keep(index)(arguments…).
struct Keep {
  s32 index;
  template <typename... A>
  void operator()(A... arguments) const {
    Record& record = g_records[index];
    ++record.calls;
    // Starting again from zero makes the record describe the last call alone. Arguments past
    // kMaxArguments are dropped, but the call still counts.
    record.argumentCount = 0;
    ((record.argumentCount < kMaxArguments ? void(record.arguments[record.argumentCount++] = AsNumber(arguments))
                                           : void()),
     ...);
  }
};

// args carries its own parentheses, so it serves as the argument list both for Keep and for the
// call through the saved pointer.
#define SHIM_FORWARD_GLZERO(ret, name, params, args)                                       \
  ret Forward_##name params {                                                                \
    Keep{KV_API_INDEX_##name} args;                                                          \
    return reinterpret_cast<ret(*) params>(g_original[KV_API_INDEX_##name]) args;            \
  }
// Entries with these fallbacks get no generated forwarder. A fallback tag used in the API list
// needs a macro both here and in the SHIM_SWAP_ set, or the expansion does not compile.
#define SHIM_FORWARD_UNAVAIL(ret, name, params, args)
#define SHIM_FORWARD_ERRGET(ret, name, params, args)
#define SHIM_FORWARD_ERRSTR(ret, name, params, args)
#define SHIM_FORWARD_OWN(ret, name, params, args)
#define SHIM_FORWARD_SHARED(ret, name, params, args)
#define SHIM_FORWARD(ret, name, impl, params, args, flags, fallback, module, fail) \
  SHIM_FORWARD_##fallback(ret, name, params, args)
VKT_API_LIST_BOUND(SHIM_FORWARD)
#undef SHIM_FORWARD

template <typename F>
F Original(s32 index) {
  return reinterpret_cast<F>(g_original[index]);
}

// The configured strings sit in static buffers, so the returned pointer stays valid after the
// call, as callers of glGetString expect.
const GLubyte* Answer_glGetString(GLenum name) {
  Keep{KV_API_INDEX_glGetString}(name);
  if (name == kGlRenderer && g_answerRenderer) return reinterpret_cast<const GLubyte*>(g_renderer);
  if (name == kGlVendor && g_answerVendor) return reinterpret_cast<const GLubyte*>(g_vendor);
  if (name == kGlExtensions && g_answerExtensions) return reinterpret_cast<const GLubyte*>(g_extensions);
  return Original<const GLubyte* (*)(GLenum)>(KV_API_INDEX_glGetString)(name);
}

bool g_failCreate = false;

GLuint Answer_glCreateShader(GLenum type) {
  // Noted before the failure check, so a refused creation is counted too.
  Keep{KV_API_INDEX_glCreateShader}(type);
  return g_failCreate ? 0 : Original<GLuint (*)(GLenum)>(KV_API_INDEX_glCreateShader)(type);
}

GLuint Answer_glCreateProgram() {
  Keep{KV_API_INDEX_glCreateProgram}();
  return g_failCreate ? 0 : Original<GLuint (*)()>(KV_API_INDEX_glCreateProgram)();
}

// Compares whole comma-separated names: for "eglA,eglAB" and the name "eglAB", the first piece has
// 4 characters against 5 and is skipped, and the second matches. Blanks are not trimmed, and an
// empty list matches nothing.
bool Listed(const char* list, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, ',');
    const size_t n = end ? size_t(end - p) : std::strlen(p);
    if (n == length && std::strncmp(p, name, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

EGLProcAddress Answer_eglGetProcAddress(const char* name) {
  Keep{KV_API_INDEX_eglGetProcAddress}(name);
  if (name != nullptr && Listed(g_nullProcs, name)) return nullptr;
  return Original<EGLProcAddress (*)(const char*)>(KV_API_INDEX_eglGetProcAddress)(name);
}

s32 Answer_vktGLGetInt(s32 property) {
  Keep{KV_API_INDEX_vktGLGetInt}(property);
  // The first pair with the property wins if it was configured twice.
  for (s32 i = 0; i < g_glIntCount; ++i)
    if (g_glIntIds[i] == property) return g_glIntValues[i];
  return Original<s32 (*)(s32)>(KV_API_INDEX_vktGLGetInt)(property);
}

s32 Answer_vktPointerGetX() {
  Keep{KV_API_INDEX_vktPointerGetX}();
  return g_answerPointer ? g_pointerX : Original<s32 (*)()>(KV_API_INDEX_vktPointerGetX)();
}

s32 Answer_vktPointerGetY() {
  Keep{KV_API_INDEX_vktPointerGetY}();
  return g_answerPointer ? g_pointerY : Original<s32 (*)()>(KV_API_INDEX_vktPointerGetY)();
}

// out must hold kTextSize bytes. It is emptied first, so a failed read leaves an empty text, which
// lets Install ignore the result for "nullprocs".
bool Setting(const char* key, char* out) {
  out[0] = 0;
  char value[256] = "";
  if (vktConfigGetString("probe", key, value) != 0) return false;
  std::strncpy(out, value, kTextSize - 1);
  out[kTextSize - 1] = 0;
  return true;
}

// Use it once per slot: a second swap would save the shim's own function as the original.
void Swap(s32 index, void* function) {
  g_original[index] = g_kvApiBindings[index].function;
  g_kvApiBindings[index].function = function;
}

s32 IndexOf(const char* name) {
  for (s32 i = 0; i < KV_API_BOUND_COUNT; ++i)
    if (std::strcmp(g_kvApiBindings[i].name, name) == 0) return i;
  return -1;
}

}  // namespace

void Install() {
  // A second pass would store the forwarders as their own originals, and each would then call
  // itself without end.
  if (g_installed) return;
  g_installed = true;
  g_answerRenderer = Setting("renderer", g_renderer);
  g_answerVendor = Setting("vendor", g_vendor);
  g_answerExtensions = Setting("extensions", g_extensions);
  Setting("nullprocs", g_nullProcs);
  char text[kTextSize];
  if (Setting("glint", text)) {
    // Base 0 accepts hex: "0x10:5,7:1" gives 16 the answer 5 and 7 the answer 1. A number without
    // a colon ends the parse before the count grows, so its half-filled pair is never used; pairs
    // beyond kGlIntAnswers are ignored.
    for (char* p = text; *p && g_glIntCount < kGlIntAnswers;) {
      char* end = nullptr;
      g_glIntIds[g_glIntCount] = s32(std::strtol(p, &end, 0));
      if (*end != ':') break;
      g_glIntValues[g_glIntCount++] = s32(std::strtol(end + 1, &end, 0));
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (Setting("pointer", text)) {
    char* end = nullptr;
    g_pointerX = s32(std::strtol(text, &end, 10));
    // "120,80" gives 120 and 80; "120" alone gives y as 0.
    g_pointerY = *end == ',' ? s32(std::strtol(end + 1, nullptr, 10)) : 0;
    g_answerPointer = true;
  }

#define SHIM_SWAP_GLZERO(name) Swap(KV_API_INDEX_##name, reinterpret_cast<void*>(&Forward_##name));
#define SHIM_SWAP_UNAVAIL(name)
#define SHIM_SWAP_ERRGET(name)
#define SHIM_SWAP_ERRSTR(name)
#define SHIM_SWAP_OWN(name)
#define SHIM_SWAP_SHARED(name)
#define SHIM_SWAP(ret, name, impl, params, args, flags, fallback, module, fail) SHIM_SWAP_##fallback(name)
  // Must run before the direct writes below, which replace a slot without saving it: their Answer_
  // functions reach the host through the original saved by this pass.
  VKT_API_LIST_BOUND(SHIM_SWAP)
#undef SHIM_SWAP
  g_kvApiBindings[KV_API_INDEX_glGetString].function = reinterpret_cast<void*>(&Answer_glGetString);
  g_kvApiBindings[KV_API_INDEX_eglGetProcAddress].function = reinterpret_cast<void*>(&Answer_eglGetProcAddress);
  Swap(KV_API_INDEX_vktGLGetInt, reinterpret_cast<void*>(&Answer_vktGLGetInt));
  g_kvApiBindings[KV_API_INDEX_glCreateShader].function = reinterpret_cast<void*>(&Answer_glCreateShader);
  g_kvApiBindings[KV_API_INDEX_glCreateProgram].function = reinterpret_cast<void*>(&Answer_glCreateProgram);
  Swap(KV_API_INDEX_vktPointerGetX, reinterpret_cast<void*>(&Answer_vktPointerGetX));
  Swap(KV_API_INDEX_vktPointerGetY, reinterpret_cast<void*>(&Answer_vktPointerGetY));
}

bool Installed() { return g_installed; }

s32 Calls(const char* name) {
  const s32 index = IndexOf(name);
  // -1 means the name is not in the binding table. A bound entry that has no shim stays at 0
  // however often it is called.
  return index < 0 ? -1 : g_records[index].calls;
}

// Returns how many values were copied, at most capacity; 0 also stands for an entry not called
// yet.
s32 Arguments(const char* name, double* values, s32 capacity) {
  const s32 index = IndexOf(name);
  if (index < 0) return -1;
  const Record& record = g_records[index];
  s32 n = record.argumentCount < capacity ? record.argumentCount : capacity;
  for (s32 i = 0; i < n; ++i) values[i] = record.arguments[i];
  return n;
}

void FailCreate(bool on) { g_failCreate = on; }

// Clears counts and arguments only; the swaps, configured answers and FailCreate state remain.
void Reset() { std::memset(g_records, 0, sizeof g_records); }

}  // namespace probeshim
