/*
 * Splits text into tokens, blocks and number arrays, reading from the source on top of a small
 * stack. The readers draw characters through NextChar, which also counts lines and columns, and
 * collect them in a TokenOut that limits the length. The number readers first place their text in
 * the shared mToken, so each such call replaces the previous token. Reaching the end of a source
 * does not fall back to the one beneath; the driver has to call Pop.
 */
#include "engine/util/kv_text_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Appends to a size-limited, always terminated buffer.
struct TokenOut {
  char* buffer;
  s32 size;
  s32 length = 0;
  void Put(char c) {
    // Characters beyond size - 1 are dropped while the caller keeps consuming them, so an overlong
    // token is cut but the source still ends up behind it.
    if (length < size - 1) buffer[length++] = c;
  }
  void End() {
    if (size > 0) buffer[length < size ? length : size - 1] = 0;
  }
};

}  // namespace

// The file is borrowed: Pop only lowers the depth and does not close it.
bool CKvTextParser::PushFile(vktFile* file, const char* name) {
  if (mDepth >= kMaxSources) return false;
  Source& s = mSources[mDepth++];
  s = Source{file, nullptr, nullptr, {}, 1, 0};
  std::snprintf(s.name, sizeof s.name, "%s", name ? name : "");
  return true;
}

bool CKvTextParser::PushMemory(const char* text, const char* name) {
  if (mDepth >= kMaxSources) return false;
  Source& s = mSources[mDepth++];
  // Only the pointer is kept, so the text must outlive the source. Null text acts as an empty
  // source.
  s = Source{nullptr, text ? text : "", text ? text : "", {}, 1, 0};
  std::snprintf(s.name, sizeof s.name, "%s", name ? name : "");
  return true;
}

void CKvTextParser::Pop() {
  if (mDepth > 0) --mDepth;
}

const char* CKvTextParser::SourceName() const { return Current() ? Current()->name : ""; }
s32 CKvTextParser::Line() const { return Current() ? Current()->line : 0; }
s32 CKvTextParser::Column() const { return Current() ? Current()->column : 0; }

// Returns 0 without a source, at its end or on a failed read, so a zero byte in a file also ends a
// token.
char CKvTextParser::NextChar() {
  Source* s = Current();
  if (!s) return 0;
  char c = 0;
  if (s->file) {
    if (vktFileRead(&c, 1, 1, s->file) != 1) return 0;
  } else {
    if (*s->read == 0) return 0;
    c = *s->read++;
  }
  if (c == '\n') {
    ++s->line;
    s->column = 0;
  } else {
    ++s->column;
  }
  return c;
}

char CKvTextParser::PeekChar() {
  Source* s = Current();
  if (!s) return 0;
  if (!s->file) return *s->read;
  char c = 0;
  s64 at = vktFileTell(s->file);
  if (vktFileRead(&c, 1, 1, s->file) != 1) c = 0;
  vktFileSeek(s->file, at, 0);
  return c;
}

void CKvTextParser::ReadString(char* buffer, s32 size) {
  TokenOut out{buffer, size};
  char c = NextChar();
  while (c != 0 && IsBlank(c)) c = NextChar();
  bool quoted = false;
  if (c == '"') {
    quoted = true;
    c = NextChar();
  }
  while (c != 0) {
    if (c == '\\') {
      char next = NextChar();
      if (next == 0) {
        out.Put(c);
        break;
      }
      if (next != '\\' && next != '"') out.Put(c);
      out.Put(next);
    } else if (quoted && c == '"') {
      break;
    } else if (!quoted && IsBlank(c)) {
      break;
    } else {
      out.Put(c);
    }
    c = NextChar();
  }
  out.End();
}

void CKvTextParser::PeekString(char* buffer, s32 size) {
  Source* s = Current();
  if (!s) {
    if (size > 0) buffer[0] = 0;
    return;
  }
  s64 at = s->file ? vktFileTell(s->file) : 0;
  const char* read = s->read;
  ReadString(buffer, size);
  if (s->file)
    vktFileSeek(s->file, at, 0);
  else
    s->read = read;
}

void CKvTextParser::ReadBlock(char* buffer, s32 size) {
  TokenOut out{buffer, size};
  while (PeekChar() == ' ') NextChar();
  char c = PeekChar();
  if (c == '{' || c == '[') {
    // Both bracket kinds share one counter: {1 [2 3]} runs 1, 2, 1, 0 and stops at the last brace.
    // Brackets inside quotes count as well.
    s32 depth = 0;
    while ((c = NextChar()) != 0) {
      out.Put(c);
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) break;
      }
    }
  } else {
    while ((c = NextChar()) != 0 && c != ' ') out.Put(c);
  }
  out.End();
}

// A token that does not start with a number leaves out unchanged.
void CKvTextParser::ReadInt(s32* out) {
  ReadString(mToken, kTokenSize);
  std::sscanf(mToken, "%d", out);
}

void CKvTextParser::ReadIntArray(void* out, s32 count, s32 elementType) { ReadArray(out, count, elementType, false); }

void CKvTextParser::ReadFloatArray(float* out, s32 count) { ReadArray(out, count, 4, true); }

void CKvTextParser::ReadArray(void* out, s32 count, s32 elementType, bool floats) {
  ReadBlock(mToken, kTokenSize);
  const char* p = mToken;
  while (*p && (IsBlank(*p) || *p == '{')) ++p;
  s32 stored = 0;
  // The test of *p comes first because strchr also matches the terminating zero. A list shorter
  // than count leaves the remaining elements untouched.
  while (*p && !std::strchr("}\n", *p) && stored < count) {
    if (std::strchr(" \t,", *p)) {
      ++p;
      continue;
    }
    char item[40];
    s32 length = 0;
    while (*p && !std::strchr(" \t,}\n", *p)) {
      if (length < 39) item[length++] = *p;
      ++p;
    }
    item[length] = 0;
    // A leading quote is skipped and a trailing one simply ends the number, so "12" in quotes
    // gives 12.
    const char* text = item[0] == '"' ? item + 1 : item;
    if (floats) {
      // Text that is no number stores 0 here and uses up an element, whereas the integer path
      // skips such an item.
      static_cast<float*>(out)[stored++] = std::strtof(text, nullptr);
      continue;
    }
    s32 value = 0;
    unsigned unsignedValue = 0;
    // Reading as unsigned admits values above the s32 range: 4000000000 is carried as -294967296
    // with the same 32 bits.
    if (elementType == 5) {
      if (std::sscanf(text, "%u", &unsignedValue) != 1) continue;
      value = static_cast<s32>(unsignedValue);
    } else if (std::sscanf(text, "%d", &value) != 1) {
      continue;
    }
    switch (elementType) {
      case 0:
      case 1:
        // Narrowing keeps the low byte, so one case serves both signs: -1 is stored as 255.
        static_cast<u8*>(out)[stored] = static_cast<u8>(value);
        break;
      case 2:
      case 3:
        static_cast<u16*>(out)[stored] = static_cast<u16>(value);
        break;
      case 4:
      case 5:
        static_cast<s32*>(out)[stored] = value;
        break;
      default:
        break;
    }
    ++stored;
  }
}

bool KvStringListFind(const char* text, const char* const* list, s32* index) {
  if (!text || !list) return false;
  for (s32 i = 0; list[i]; ++i) {
    const char* a = text;
    const char* b = list[i];
    while (*a && FoldCase(*a) == FoldCase(*b)) ++a, ++b;
    // Both strings must be used up, so a mere prefix such as "ab" does not match "abc". The list
    // itself has to end with a null entry.
    if (*a == 0 && *b == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}
