// Provisional formatter over the C library until the runtime's own engine lands.
#include <cstdio>

#include "core/text/text.h"

s32 vktVsnprintf(char* buffer, s32 size, const char* format, va_list args) {
  if (!buffer || size <= 0) return 0;
  int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
  if (n < 0) return 0;
  return n >= size ? size - 1 : n;
}

s32 vktSnprintf(char* buffer, s32 size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s32 n = vktVsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

s32 vktStrLCpy(char* dst, const char* src, s32 size) {
  s32 len = 0;
  while (src[len]) ++len;
  if (size > 0) {
    s32 n = len < size - 1 ? len : size - 1;
    for (s32 i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
  }
  return len;
}
