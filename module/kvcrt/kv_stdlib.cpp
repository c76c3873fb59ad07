// The module's environment and process end (see kv_stdlib.h).
#include "kvcrt/kv_stdlib.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_stdio.h"

extern "C" {
extern void* __dso_handle;
void __cxa_finalize(void* dsoHandle);
}

namespace kvcrt {
namespace {

constexpr int kAbortExitCode = 255;
char g_home[] = "HOME=/";
char* g_environment[16] = {g_home};

}  // namespace

char* getenv(const char* name) {
  if (!name) {
    Errno() = EINVAL;
    return nullptr;
  }
  const size_t length = std::strlen(name);
  for (char* entry : g_environment) {
    if (!entry || !entry[0]) break;
    if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return entry + length + 1;
  }
  return nullptr;
}

void exit(int code) {
  // Only this module's handlers: the host's and other objects' stay.
  __cxa_finalize(&__dso_handle);
  vktDeviceExit(code);
  // The runtime always ends the application; should it ever come back, stop here.
  for (;;) __builtin_trap();
}

void abort() {
  vktDeviceExit(kAbortExitCode);
  for (;;) __builtin_trap();
}

int vsnprintf(char* out, size_t size, const char* format, va_list arguments) {
  const int length = std::vsnprintf(out, size, format, arguments);
  return length < 0 || static_cast<size_t>(length) >= size ? -1 : length;
}

int snprintf(char* out, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = vsnprintf(out, size, format, arguments);
  va_end(arguments);
  return length;
}

int stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace kvcrt
