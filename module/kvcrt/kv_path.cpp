// The module's path rules (see kv_path.h).
#include "kvcrt/kv_path.h"

#include <cstring>

namespace {

// Rewrites and splits path text in the caller's buffers, without asking the runtime whether a path
// exists. KvPathNormalise unifies separators first and removes "." and doubled ones before
// resolving "..", because ResolveOneParent knows only '/' and expects a single one between
// components. KvPathMakeAbsolute joins a relative path to "/" and normalises it, which takes the
// leading slash off again: "a/../b" gives "b".
constexpr size_t kPathMax = kKvPathBytes - 1;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Closes the gap in place, moving the terminator too. Erase("a/./b", 1, 2) moves the 3 bytes "/b"
// and terminator and leaves "a/b". A count past the end is cut to the end.
void Erase(char* text, size_t from, size_t count) {
  size_t length = std::strlen(text);
  if (from >= length) return;
  if (from + count > length) count = length - from;
  std::memmove(text + from, text + from + count, length - from - count + 1);
}

// Resolves the first ".." that follows a component it can cancel; false when
// none is left.
bool ResolveOneParent(char* part) {
  // The loop starts at index 1, which lies beyond the terminator of an empty text.
  if (!part[0]) return false;
  const bool driveLetter = part[1] == ':';
  for (size_t p = 1; part[p]; ++p) {
    if (part[p - 1] != '/' || part[p] != '.' || part[p + 1] != '.' || (part[p + 2] != '/' && part[p + 2] != '\0'))
      continue;
    // In "a/b/../c" p is 4, previousStart walks back to 2 and end becomes 7, so 5 bytes go and
    // "a/c" is left.
    size_t previousStart = p - 1;
    while (previousStart > 0 && part[previousStart - 1] != '/') --previousStart;
    const size_t previousLength = p - 1 - previousStart;
    // A ".." cannot cancel another one, so "../../a" stays as it is.
    if (previousLength == 2 && part[previousStart] == '.' && part[previousStart + 1] == '.') continue;
    if (driveLetter && previousStart == 0) continue;  // "c:/.." keeps its drive
    // The component, "/.." and the separator behind them, if any.
    size_t end = p + 2;
    if (part[end] == '/') ++end;
    Erase(part, previousStart, end - previousStart);
    return true;
  }
  return false;
}

}  // namespace

namespace kvcrt {

// Returns the full source length, so a result of size or more means the text was cut: "hello" with
// size 4 stores "hel" and returns 5. memmove allows the two to overlap.
size_t strlcpy(char* destination, const char* source, size_t size) {
  const size_t length = std::strlen(source);
  if (size > 0) {
    const size_t copied = length < size - 1 ? length : size - 1;
    std::memmove(destination, source, copied);
    destination[copied] = '\0';
  }
  return length;
}

size_t strlcat(char* destination, const char* source, size_t size) {
  const size_t have = strnlen(destination, size);
  // No terminator within size bytes: nothing is appended.
  if (have == size) return size + std::strlen(source);
  return have + strlcpy(destination + have, source, size - have);
}

}  // namespace kvcrt

char* KvPathNormalise(char* path, bool keepCase) {
  if (!path[0]) return path;
  // Written even for a short path, so the buffer must really hold 128 bytes.
  path[kPathMax] = '\0';
  for (char* c = path; *c; ++c) {
    if (*c == '\\') *c = '/';
    else if (!keepCase && *c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
  // Noted before the leading slashes are stripped: "/a/b" becomes "a/b", and only an empty result
  // still needs to know.
  const bool rooted = path[0] == '/';
  char* drive = std::strstr(path, "://");
  char* part = drive ? drive + 3 : path;

  while (part[0] == '/') Erase(part, 0, 1);
  for (char* dot = std::strstr(part, "/."); dot; dot = std::strstr(dot, "/.")) {
    if (dot[2] == '/' || dot[2] == '\0') Erase(dot, 0, 2);
    else ++dot;
  }
  if (part[0] == '.' && part[1] == '/') Erase(part, 0, 2);
  else if (part[0] == '.' && part[1] == '\0') part[0] = '\0';
  for (size_t i = 0; part[i];) {
    if (part[i] == '/' && part[i + 1] == '/') Erase(part, i, 1);
    else ++i;
  }
  // One removal can expose the next: "a/b/../../c" becomes "a/../c", then "c". Each pass shortens
  // the text, so the loop ends.
  while (ResolveOneParent(part)) {
  }
  for (size_t length = std::strlen(part); length > 0; --length) {
    const char c = part[length - 1];
    if (c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    part[length - 1] = '\0';
  }
  if (!part[0] && !drive) std::strcpy(path, rooted ? "/" : ".");
  return path;
}

char* KvPathJoin(char* out, const char* part, size_t outSize) {
  if (outSize == 0) return out;
  const size_t length = std::strlen(out);
  if (length >= outSize - 1) {
    out[outSize - 1] = '\0';
    return out;
  }
  // "a/" with "/b" drops one separator and "a" with "b" gains one; both give "a/b". An empty out
  // takes part unchanged.
  if (length > 0 && part[0]) {
    const bool outEnds = IsSeparator(out[length - 1]);
    const bool partStarts = IsSeparator(part[0]);
    if (outEnds && partStarts) ++part;
    else if (!outEnds && !partStarts) kvcrt::strlcat(out, "/", outSize);
  }
  kvcrt::strlcat(out, part, outSize);
  return out;
}

char* KvPathMakeAbsolute(const char* path, char* out) {
  if (!path[0] || IsSeparator(path[0]) || std::strstr(path, "://")) {
    kvcrt::strlcpy(out, path, kKvPathBytes);
    return out;
  }
  // Built in a separate buffer, so path and out may be the same. The final copy writes all 128
  // bytes of out.
  char joined[kKvPathBytes] = "/";
  KvPathJoin(joined, path, sizeof(joined));
  KvPathNormalise(joined, true);
  std::memcpy(out, joined, sizeof(joined));
  return out;
}

char* KvPathGetFileName(const char* path, char* out, bool keepExtension) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (IsSeparator(*c)) name = c + 1;
  kvcrt::strlcpy(out, name, kKvPathBytes);
  if (!keepExtension) {
    // Cuts at the first dot: "a.tar.gz" gives "a".
    if (char* dot = std::strchr(out, '.')) *dot = '\0';
  }
  return out;
}

char* KvPathGetDirectory(const char* path, char* out) {
  size_t last = 0;
  bool found = false;
  for (size_t i = 0; path[i]; ++i)
    if (IsSeparator(path[i])) last = i, found = true;
  // A separator only at the very front also gives an empty directory, as in "/file".
  if (!found || last == 0) {
    out[0] = '\0';
    return out;
  }
  size_t end = last;
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  if (end > kPathMax) end = kPathMax;
  std::memmove(out, path, end);
  out[end] = '\0';
  return out;
}
