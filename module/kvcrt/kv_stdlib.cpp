// The module's environment and process end (see kv_stdlib.h).
#include "kvcrt/kv_stdlib.h"

#include <cerrno>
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

}  // namespace kvcrt
