// Stand-ins for text and configuration helpers that their own modules are
// still building. Each is weak: the owning module's definition replaces it.
#include <cstring>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/text/text.h"

__attribute__((weak)) bool PathNormalise(const char* path, char* out, s32 size, bool lowerCase) {
  std::string p = path ? path : "";
  for (char& c : p) {
    if (c == '\\') c = '/';
    if (lowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  size_t marker = p.find("://");
  std::string head = marker == std::string::npos ? "" : p.substr(0, marker + 3);
  std::string rest = marker == std::string::npos ? p : p.substr(marker + 3);
  bool leadingSlash = !rest.empty() && rest[0] == '/';
  bool driveLetter = rest.size() > 1 && rest[1] == ':';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string component = rest.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // A ".." removes the component before it, unless there is none, it is itself "..", or it is
    // the drive letter: "C:/../x" stays as it is.
    if (component == ".." && !parts.empty() && parts.back() != ".." &&
        !(driveLetter && parts.size() == 1 && parts.back().size() > 1 && parts.back()[1] == ':')) {
      parts.pop_back();
      continue;
    }
    parts.push_back(component);
  }
  std::string cleaned = leadingSlash ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) cleaned += '/';
    cleaned += parts[i];
  }
  // Trailing slashes and whitespace go together, so "a/b /" ends as "a/b".
  while (!cleaned.empty()) {
    char c = cleaned.back();
    if (c == ' ' || (c >= 9 && c <= 13) || c == '/') {
      cleaned.pop_back();
    } else {
      break;
    }
  }
  // Without a prefix the result is not left empty: "a/.." gives "." and "/" stays "/".
  if (cleaned.empty() && marker == std::string::npos) cleaned.push_back(leadingSlash ? '/' : '.');
  std::string result = head + cleaned;
  // The size includes the terminator, so 10 bytes hold 9 characters. On failure the output is left
  // untouched.
  if (static_cast<s32>(result.size()) + 1 > size) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

// Reports failure without writing to the buffer, so callers must not read it.
__attribute__((weak)) s32 ConfigGetRuntimeString(const char*, char*) { return 1; }
__attribute__((weak)) u8 ConfigGetRuntimeBoolDefault(const char*, u8 defaultValue) { return defaultValue; }
__attribute__((weak)) void ConfigInstallFileReader(ConfigFileReader) {}
