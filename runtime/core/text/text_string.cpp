// Fixed string and memory helpers of the runtime. They behave the same on
// every host and never depend on the C library's locale.
#include <cstdint>

#include "core/text/text.h"

s32 vktStrLen(const char* s) {
  s32 n = 0;
  while (s[n]) ++n;
  return n;
}

s32 vktWcsLen(const vktWChar* s) {
  s32 n = 0;
  while (s[n]) ++n;
  return n;
}

// The bound is tested first, so s[n] is never read; a result of n means no terminator was found.
s32 vktStrNLen(const char* s, s32 n) {
  s32 i = 0;
  while (i < n && s[i]) ++i;
  return i;
}

char* vktStrCpy(char* dst, const char* src) {
  s32 i = 0;
  while ((dst[i] = src[i]) != 0) ++i;
  return dst;
}

// Zero-fills the rest of dst up to n, but writes no terminator when src has n or more characters.
char* vktStrNCpy(char* dst, const char* src, s32 n) {
  s32 i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

// n limits the characters taken from src, not the size of dst, which needs room for up to n more
// characters and the terminator.
char* vktStrNCat(char* dst, const char* src, s32 n) {
  char* end = dst + vktStrLen(dst);
  s32 i = 0;
  for (; i < n && src[i]; ++i) end[i] = src[i];
  end[i] = 0;
  return dst;
}

// Returns the full length of src, so a result of size or more means the text was cut: "hello" with
// size 4 stores "hel" and returns 5. With size 0 or less, dst is not touched.
s32 vktStrLCpy(char* dst, const char* src, s32 size) {
  s32 length = vktStrLen(src);
  if (size > 0) {
    s32 n = length < size - 1 ? length : size - 1;
    for (s32 i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
  }
  return length;
}

// Returns the length the joined text would need. Appending "cdef" to "ab" with size 5 leaves room
// for 2 characters, stores "abcd" and returns 6.
s32 vktStrLCat(char* dst, const char* src, s32 size) {
  s32 have = vktStrNLen(dst, size > 0 ? size : 0);
  s32 length = vktStrLen(src);
  if (have >= size) return have + length;  // dst was not terminated within size
  s32 room = size - 1 - have;
  s32 n = length < room ? length : room;
  for (s32 i = 0; i < n; ++i) dst[have + i] = src[i];
  dst[have + n] = 0;
  return have + length;
}

s32 vktStrCmp(const char* a, const char* b) { return vktStrNCmp(a, b, INT32_MAX); }

s32 vktStrNCmp(const char* a, const char* b, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so bytes from 0x80 up sort after ASCII whether or not char is
    // signed.
    u8 x = static_cast<u8>(a[i]), y = static_cast<u8>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

s32 vktStrICmp(const char* a, const char* b) { return vktStrNICmp(a, b, INT32_MAX); }

s32 vktStrNICmp(const char* a, const char* b, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    // Folding to upper case affects the order as well: '_' (0x5F) sorts after every letter. Bytes
    // outside ASCII are compared unchanged.
    s32 x = vktToUpper(static_cast<u8>(a[i])), y = vktToUpper(static_cast<u8>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

char* vktStrChr(const char* s, s32 c) {
  char ch = static_cast<char>(c);
  for (;; ++s) {
    // Tested before the terminator check, so searching for 0 finds the end of the text.
    if (*s == ch) return const_cast<char*>(s);
    if (!*s) return nullptr;
  }
}

char* vktStrRChr(const char* s, s32 c) {
  char ch = static_cast<char>(c);
  const char* found = nullptr;
  for (;; ++s) {
    if (*s == ch) found = s;
    if (!*s) return const_cast<char*>(found);
  }
}

char* vktStrStr(const char* s, const char* find) {
  // This test comes first, so an empty text gives null even for an empty find.
  if (!*s) return nullptr;
  if (!*find) return const_cast<char*>(s);
  for (; *s; ++s) {
    s32 i = 0;
    while (find[i] && s[i] == find[i]) ++i;
    if (!find[i]) return const_cast<char*>(s);
  }
  return nullptr;
}

s32 vktToUpper(s32 c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
s32 vktToLower(s32 c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

namespace {

s32 Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// autoPrefix: "0x" is a prefix only when a hexadecimal digit follows it.
s32 StrToLong(const char* s, char** end, s32 base, bool autoPrefix) {
  const char* p = s;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Without autoPrefix, "0x" is skipped even if no digit follows, and the parse then finds no
  // number. With it, "0xg" gives 0 and *end points at the 'x'.
  bool prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (!autoPrefix || Digit(p[2]) < 16);
  if ((base == 0 || base == 16) && prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  // Unsigned, so a value that is too large wraps modulo 2^32 instead of being clamped:
  // "4294967295" gives -1.
  u32 value = 0;
  const char* digits = p;
  if (base >= 2 && base <= 36)
    while (Digit(*p) < base) value = value * static_cast<u32>(base) + static_cast<u32>(Digit(*p++));
  // With no digits, or a base outside 2 to 36, *end goes back to the very start, before any blanks
  // and sign, which is how callers can tell "no number" from 0.
  if (end) *end = const_cast<char*>(p == digits ? s : p);
  return static_cast<s32>(negative ? 0u - value : value);
}

}  // namespace

s32 vktStrToLong(const char* s, char** end, s32 base) { return StrToLong(s, end, base, false); }
s32 vktStrToLongAuto(const char* s, char** end, s32 base) { return StrToLong(s, end, base, true); }

// Copies upwards; blocks that may overlap belong in vktMemMove.
void* vktMemCpy(void* dst, const void* src, size_t n) {
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  // Large aligned blocks go a word at a time.
  using Word = u32 __attribute__((may_alias));
  // OR-ing both addresses and the length tests all three for a multiple of 4 at once. A length of
  // 18 therefore goes byte by byte, and the word loop never leaves a tail.
  if (n >= 16 && ((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s) | n) & 3) == 0) {
    Word* dw = reinterpret_cast<Word*>(d);
    const Word* sw = reinterpret_cast<const Word*>(s);
    for (size_t i = 0; i < n / 4; ++i) dw[i] = sw[i];
    return dst;
  }
  for (size_t i = 0; i < n; ++i) d[i] = s[i];
  return dst;
}

void* vktMemMove(void* dst, const void* src, size_t n) {
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  if (d == s || n == 0) return dst;
  // The direction keeps source bytes from being overwritten before they are read. Moving "abc" up
  // by one place must start with the 'c'; starting with the 'a' would smear it over the rest.
  if (d < s) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
  }
  return dst;
}

// Compares unsigned bytes and, unlike the string versions, does not stop at a zero byte.
s32 vktMemCmp(const void* a, const void* b, size_t n) {
  const u8* x = static_cast<const u8*>(a);
  const u8* y = static_cast<const u8*>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

void* vktMemSet(void* dst, s32 value, size_t n) {
  u8* d = static_cast<u8*>(dst);
  // Only the low byte of value is used: 0x1FF fills with 0xFF.
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<u8>(value);
  return dst;
}

void vktMemZero(void* dst, size_t n) { vktMemSet(dst, 0, n); }
