// Path texts of the file module, the loaders and the GL library binding.
// Data written for the original platform uses backslashes and any letter case,
// so '\\' counts as a separator everywhere here.
#include "core/text/text.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Index of the last separator, -1 when there is none.
s32 LastSeparator(const char* path) {
  s32 last = -1;
  for (s32 i = 0; path[i]; ++i)
    if (IsSeparator(path[i])) last = i;
  return last;
}

bool IsTrimmedAtEnd(char c) { return c == ' ' || (c >= 9 && c <= 13) || c == '/'; }

constexpr s32 kWorkSize = 1024;

// Cleans the part of a path after its drive prefix, in place:
// "." components go, runs of '/' collapse, a component followed by ".." goes with it,
// and trailing blanks, control characters and '/' are cut.
void CleanPathBody(char* body) {
  bool absolute = body[0] == '/';
  // Split into components (pointers into a copy), dropping empty and "." ones.
  char copy[kWorkSize];
  vktStrLCpy(copy, body, kWorkSize);
  const char* parts[kWorkSize / 2];
  s32 count = 0;
  char* p = copy;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    char* start = p;
    while (*p && *p != '/') ++p;
    if (*p) *p++ = 0;
    if (start[0] == '.' && start[1] == 0) continue;
    if (start[0] == '.' && start[1] == '.' && start[2] == 0) {
      // ".." removes the component before it, except another ".." or a "c:" drive component.
      bool keep = count == 0 || vktStrCmp(parts[count - 1], "..") == 0 ||
                  (body[1] == ':' && parts[count - 1][0] && parts[count - 1][1] == ':');
      if (!keep) {
        --count;
        continue;
      }
    }
    parts[count++] = start;
  }
  s32 n = 0;
  if (absolute) body[n++] = '/';
  for (s32 i = 0; i < count; ++i) {
    if (i > 0) body[n++] = '/';
    for (const char* c = parts[i]; *c; ++c) body[n++] = *c;
  }
  body[n] = 0;
  while (n > 0 && IsTrimmedAtEnd(body[n - 1])) body[--n] = 0;
}

}  // namespace

const char* PathExtension(const char* path) {
  s32 separator = LastSeparator(path);
  const char* dot = vktStrRChr(path, '.');
  // A dot in a folder name is not the file's extension.
  if (!dot || dot - path < separator) return path + vktStrLen(path);
  return dot + 1;
}

void PathFileName(const char* path, char* out, s32 size, bool withoutExtension) {
  if (size <= 0) return;
  const char* name = path + LastSeparator(path) + 1;
  char buffer[256];
  vktStrLCpy(buffer, name, sizeof buffer);
  if (withoutExtension)
    if (char* dot = vktStrRChr(buffer, '.')) *dot = 0;
  vktStrLCpy(out, buffer, size);
}

void PathDirName(const char* path, char* out, s32 size) {
  if (size <= 0) return;
  s32 end = LastSeparator(path);
  if (end < 0) {
    out[0] = 0;
    return;
  }
  while (end > 1 && IsSeparator(path[end - 1])) --end;
  if (end == 0) end = 1;  // keep the root separator
  s32 n = end < size - 1 ? end : size - 1;
  for (s32 i = 0; i < n; ++i) out[i] = path[i];
  out[n] = 0;
}

bool PathHasDrive(const char* path) { return vktStrStr(path, "://") != nullptr; }

const char* PathStripDrive(const char* path) {
  const char* mark = vktStrStr(path, "://");
  return mark ? mark + 3 : path;
}

void PathJoin(char* buffer, s32 size, const char* part) {
  if (size <= 0 || !part) return;
  s32 length = vktStrNLen(buffer, size);
  if (length >= size) return;
  if (!*part) return;
  if (length == 0) {
    vktStrLCpy(buffer, part, size);
    return;
  }
  while (length > 0 && IsSeparator(buffer[length - 1])) --length;
  buffer[length] = 0;
  while (IsSeparator(*part)) ++part;
  vktStrLCat(buffer, "/", size);
  vktStrLCat(buffer, part, size);
}

bool PathNormalise(const char* path, char* out, s32 size, bool lowerCase) {
  if (!path || !out || size <= 0) return false;
  char work[kWorkSize];
  if (vktStrLen(path) >= kWorkSize) {
    out[0] = 0;
    return false;
  }
  s32 n = 0;
  for (; path[n]; ++n) {
    char c = path[n] == '\\' ? '/' : path[n];
    work[n] = lowerCase ? static_cast<char>(vktToLower(c)) : c;
  }
  work[n] = 0;
  char* mark = vktStrStr(work, "://");
  char* body = mark ? mark + 3 : work;
  bool rooted = body[0] == '/';
  CleanPathBody(body);
  if (!mark && !body[0]) vktStrCpy(body, rooted ? "/" : ".");
  bool fits = vktStrLen(work) < size;
  vktStrLCpy(out, work, size);
  return fits;
}
