/*
 * Reads host facts from the environment, sysconf and /proc, and writes text results into the
 * caller's buffer, zero-terminated within its size.
 */
#include "platform/system_info.h"

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

namespace vkt::platform {

namespace {

void CopyText(char* out, uint32_t size, const char* text) {
  if (!out || size == 0) return;
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = 0;
}

bool NamesALanguage(const char* value) {
  return value && value[0] && std::strcmp(value, "C") != 0 && std::strcmp(value, "POSIX") != 0 &&
         std::strncmp(value, "C.", 2) != 0;
}

}  // namespace

void SystemLocaleName(char* out, uint32_t size) {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (NamesALanguage(v)) {
      value = v;
      break;
    }
  }
  if (!value) value = "en_US";
  // "zh_TW.UTF-8@variant": the language and country only.
  char text[64];
  CopyText(text, sizeof text, value);
  // strcspn gives the index of the first '.' or '@', or the whole length when there is neither, so
  // the write stays inside the text; "zh_TW.UTF-8" is cut at index 5.
  text[std::strcspn(text, ".@")] = 0;
  CopyText(out, size, text);
}

int32_t SystemProcessorCount() {
  if (const char* v = std::getenv("NUMBER_OF_PROCESSORS")) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // Text after the digits is tolerated ("8x" gives 8); no digits, or a number too large for the
    // cast, falls through to sysconf.
    if (end != v && n > 0 && n < 0x7FFFFFFF) return static_cast<int32_t>(n);
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int32_t>(n) : 1;
}

int32_t SystemProcessId() { return static_cast<int32_t>(getpid()); }

bool SystemProgramPath(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  // readlink cuts silently and adds no terminator, so a result that fills the room is refused as
  // possibly cut.
  if (n <= 0 || static_cast<uint32_t>(n) >= size - 1) {
    out[0] = 0;
    return false;
  }
  out[n] = 0;
  return true;
}

void SystemExitProcess(int32_t code) { std::_Exit(code); }

void SystemDebugOutput(const char* text) {
  if (text) std::fputs(text, stderr);
}

}  // namespace vkt::platform
