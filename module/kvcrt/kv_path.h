// The module's path rules. The module has one fixed current directory, "/",
// so a relative path is the normalised path itself; drive paths ("ram://…")
// and rooted paths pass unchanged. All outputs hold at most 127 characters.
#pragma once

#include <cstddef>

constexpr size_t kKvPathBytes = 128;

// Rooted ('/' or '\\'), drive ("://") and empty paths are copied; any other
// path is joined to "/" and normalised keeping case. out holds 128 bytes.
char* KvPathMakeAbsolute(const char* path, char* out);
// In place, path in a 128-byte buffer: separators to '/', lower case unless
// keepCase, "." and ".." resolved where they can be, repeated and trailing
// separators dropped; an empty result is "/" or ".".
char* KvPathNormalise(char* path, bool keepCase);
// The last component (without its extension unless keepExtension).
char* KvPathGetFileName(const char* path, char* out, bool keepExtension);
// Everything before the last separator; out may be path itself.
char* KvPathGetDirectory(const char* path, char* out);
// Appends part to out with exactly one '/' between them (out holds outSize bytes).
char* KvPathJoin(char* out, const char* part, size_t outSize);

namespace kvcrt {
// Copy / append at most size - 1 bytes, always terminated (size > 0); the
// length of the text they tried to make.
size_t strlcpy(char* destination, const char* source, size_t size);
size_t strlcat(char* destination, const char* source, size_t size);
}  // namespace kvcrt
