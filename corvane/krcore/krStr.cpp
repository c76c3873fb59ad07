#include "krcore/krStr.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "krcore/debug/krDebugReport.h"
#include "kvcrt/kv_static_init.h"

krStr krStr::sEntityLt;
krStr krStr::sEntityGt;
krStr krStr::sEntityAmp;
krStr krStr::sEntityQuot;
krStr krStr::sEntityApos;
krStr krStr::sEntityLineBreak;
krStr krStr::sEntityNonBreakingSpace;
krStr krStr::sEntityHyphen;

namespace {

krStr* const kEntities[] = {&krStr::sEntityLt,   &krStr::sEntityGt,   &krStr::sEntityAmp,
                            &krStr::sEntityQuot, &krStr::sEntityApos, &krStr::sEntityLineBreak,
                            &krStr::sEntityNonBreakingSpace, &krStr::sEntityHyphen};

// Released after main returns, before the strings' own destructors run.
void EntitiesRelease() {
  for (krStr* entity : kEntities) krStr().swap(*entity);
}

// They allocate, so they are built at module start rather than inside the loader.
void EntitiesBuild() {
  const char* const texts[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&lt;br&gt;", "&#160;", "&#45;"};
  for (size_t i = 0; i < sizeof(kEntities) / sizeof(kEntities[0]); ++i) *kEntities[i] = texts[i];
  std::atexit(EntitiesRelease);
}
KV_STATIC_INIT(EntitiesBuild);


// Bytes of the character that starts with this byte: the lead byte and the
// continuation bytes its 1 bits below the top bit announce; any other byte
// stands alone.
size_t CharacterBytes(u8 lead) {
  if ((lead & 0xC0) != 0xC0) return 1;
  size_t extra = 0;
  for (u8 bit = 0x40; bit && (lead & bit); bit >>= 1) ++extra;
  return 1 + extra;
}

// End of the text for the character operations: the first zero byte.
size_t TextEnd(const std::string& text) { return std::strlen(text.c_str()); }

}  // namespace

u32 krStr::characterCountGet() const {
  size_t end = TextEnd(*this);
  u32 count = 0;
  for (size_t at = 0; at < end; ++count) at += CharacterBytes(static_cast<u8>((*this)[at]));
  return count;
}

void krStr::truncate(u32 n) {
  size_t end = TextEnd(*this);
  size_t at = 0;
  for (u32 kept = 0; at < end && kept < n; ++kept) at += CharacterBytes(static_cast<u8>((*this)[at]));
  // A lead byte that announces more bytes than are left ends the text.
  if (at < end) resize(at);
}

krStr& krStr::operator+=(s32 codePoint) {
  u32 value = static_cast<u32>(codePoint);
  if (value >= 0x200000) {
    krReport("krStr::operator +=", "Invalid Unicode value");
    value &= 0x1FFFFF;
    push_back(static_cast<char>(0xF0 | (value >> 18)));
    push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x80) {
    push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    push_back(static_cast<char>(0xC0 | (value >> 6)));
    push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    push_back(static_cast<char>(0xE0 | (value >> 12)));
    push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    push_back(static_cast<char>(0xF0 | (value >> 18)));
    push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
  return *this;
}

void krStr::characterRangeGet(const char* text, u32 start, u32 count) {
  clear();
  if (!text) return;
  append(text + start, count);
}

void krStr::trimLeft() {
  size_t at = 0;
  while (at < size() && isWhitespace((*this)[at])) ++at;
  erase(0, at);
}

void krStr::trimRight() {
  size_t end = size();
  while (end > 0 && isWhitespace((*this)[end - 1])) --end;
  resize(end);
}

krStr krStr::tokenGet(const char* separator) {
  size_t at = find(separator);
  if (at == npos) {
    krStr whole(std::move(*this));
    clear();
    return whole;
  }
  krStr token(c_str(), std::strlen(c_str()) < at ? std::strlen(c_str()) : at);
  erase(0, at + std::strlen(separator));
  return token;
}

void krStr::upToLastRemove(const char* separator) {
  size_t at = rfind(separator);
  if (at != npos) erase(0, at + 1);
}

void krStr::fromLastRemove(const char* separator) {
  size_t at = rfind(separator);
  if (at != npos) erase(at);
}

krStr krStr::chunk() {
  trimLeft();
  while (!empty() && (*this)[0] == '#') {
    tokenGet("\n");
    trimLeft();
  }
  if (!empty() && (*this)[0] == '"') {
    erase(0, 1);
    if (find('"') == npos) krError("krStr::chunk", "Missing '\"' in string.\n");
    return tokenGet("\"");
  }
  // A word ends before whitespace, a zero byte or "=".
  size_t end = 0;
  while (end < size() && (*this)[end] != '\0' && (*this)[end] != '=' && !isWhitespace((*this)[end])) ++end;
  if (end == 0) return krStr();
  krStr word(data(), end);
  erase(0, end);
  trimLeft();
  return word;
}

void krStr::replaceAll(const char* from, const char* to) {
  size_t fromLength = std::strlen(from);
  if (fromLength == 0) return;
  size_t toLength = std::strlen(to);
  // A replacement that holds the searched text would be found again for ever:
  // the search then goes on after each insertion.
  bool resumeAfter = std::strstr(to, from) != nullptr;
  size_t at = find(from, 0, fromLength);
  while (at != npos) {
    replace(at, fromLength, to, toLength);
    at = find(from, resumeAfter ? at + toLength : 0, fromLength);
  }
}

bool krStr::prefixEqual(const char* text, u32 n) const { return n == 0 || std::memcmp(data(), text, n) == 0; }

bool krStr::equal(const char* text, const krStr& string) {
  size_t length = std::strlen(text);
  return length == string.size() && std::memcmp(text, string.data(), length) == 0;
}

void krStr::toLower() {
  size_t end = TextEnd(*this);
  krStr lower;
  lower.reserve(end);
  for (size_t at = 0; at < end; ++at) {
    char c = (*this)[at];
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  swap(lower);
}

namespace {

// The lower case of a letter beyond ASCII of the scripts the game's fonts
// draw; a code point without one of its own comes back unchanged. Turkish
// dotted and dotless i stay apart: neither folds to a plain i.
u32 LowerCaseGet(u32 c) {
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  const bool evenCapital = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return c + 1;
  if (c == 0x178) return 0xFF;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c == 0x3C2) return 0x3C3;  // the final sigma is a sigma
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  return c;
}

}  // namespace

krStr krStr::caseFoldedGet() const {
  krStr folded;
  folded.reserve(size());
  for (size_t at = 0; at < size();) {
    const u8 lead = static_cast<u8>((*this)[at]);
    // The letters that fold beyond ASCII are all two bytes long, as are
    // their lower cases.
    if (lead >= 0xC2 && lead < 0xE0 && at + 1 < size() && (static_cast<u8>((*this)[at + 1]) & 0xC0) == 0x80) {
      folded += static_cast<s32>(LowerCaseGet((u32(lead & 0x1F) << 6) | (static_cast<u8>((*this)[at + 1]) & 0x3F)));
      at += 2;
      continue;
    }
    folded.push_back(static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead));
    ++at;
  }
  return folded;
}

void krStr::removeXmlTags() {
  for (;;) {
    if (sEntityLt.empty() || sEntityGt.empty()) return;  // not built yet
    size_t open = find(sEntityLt);
    if (open == npos) return;
    size_t close = find(sEntityGt);
    if (close == npos) {
      // Reported once; the marker and what follows it stay.
      krReport("krStr::removeXmlTags", "XML tag appears to not be terminated");
      return;
    }
    // A closing marker before the opening one removes the rest of the text.
    if (close < open)
      erase(open);
    else
      erase(open, close - open + sEntityGt.size());
  }
}

void krStr::xmlEntitiesReplace() {
  if (find('&') == npos) return;  // every entity begins with "&"
  replaceAll(sEntityLt.c_str(), "<");
  replaceAll(sEntityGt.c_str(), ">");
  replaceAll(sEntityAmp.c_str(), "&");
  replaceAll(sEntityQuot.c_str(), "\"");
  replaceAll(sEntityApos.c_str(), "'");
}

void krStr::xmlTextDecode() {
  replaceAll("%%", "%");
  replaceAll(sEntityLineBreak.c_str(), "\n");
  if (compare(0, sEntityAmp.size(), sEntityAmp) == 0) erase(0, sEntityAmp.size());
  replaceAll(sEntityAmp.c_str(), "&");
  replaceAll(sEntityNonBreakingSpace.c_str(), " ");
  replaceAll(sEntityHyphen.c_str(), "-");
  removeXmlTags();
  xmlEntitiesReplace();
}

krStr krStr::textPlusStr(const char* text, const krStr& string) { return text + string; }
krStr krStr::strPlusText(const krStr& string, const char* text) { return string + text; }

s32 krStr::s32Get() const {
  long value = std::strtol(c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<s32>(value);
}

float krStr::floatGet() const { return static_cast<float>(std::strtod(c_str(), nullptr)); }

krStr krStr::s32ToStr(s32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

krStr krStr::u32ToStr(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return text;
}

krStr krStr::floatToStr(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}
