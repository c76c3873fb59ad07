// The framework's string: UTF-8 text in a growable byte buffer, always followed
// by a zero byte so that it can be handed on as a C text. Lengths and
// positions are bytes; the character operations count UTF-8 characters.
#pragma once

#include <string>

#include "vkt/vkt_types.h"

class krStr : public std::string {
 public:
  krStr() = default;
  krStr(const char* text) : std::string(text ? text : "") {}
  krStr(const char* text, size_t length) : std::string(text, length) {}
  krStr(const std::string& text) : std::string(text) {}
  krStr(std::string&& text) : std::string(std::move(text)) {}

  using std::string::operator+=;
  using std::string::operator=;

  // Characters up to the first zero byte.
  u32 characterCountGet() const;
  // Keeps at most n characters.
  void truncate(u32 n);
  // Appends a code point as UTF-8; 0x200000 and above are reported and
  // written as their low 21 bits.
  krStr& operator+=(s32 codePoint);
  // This string becomes count bytes of text from byte start.
  void characterRangeGet(const char* text, u32 start, u32 count);
  void characterRangeGet(const char* text, u32 count) { characterRangeGet(text, 0, count); }

  void trimLeft();
  void trimRight();
  // Takes the text before the first separator off the front, the separator too;
  // without one, the whole text.
  krStr tokenGet(const char* separator);
  void upToLastRemove(const char* separator);
  void fromLastRemove(const char* separator);
  // The next item of the framework's text formats (a word or a quoted text).
  krStr chunk();

  void replaceAll(const char* from, const char* to);
  bool prefixEqual(const char* text, u32 n) const;
  static bool equal(const char* text, const krStr& string);
  static bool notEqual(const char* text, const krStr& string) { return !equal(text, string); }
  void toLower();
  // The text with every letter in lower case, for comparing texts without
  // regard to case: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
  // letters (whose lower case is one letter of its own); every other byte,
  // and a byte that starts no whole character, stays as it is.
  krStr caseFoldedGet() const;

  void removeXmlTags();
  void xmlEntitiesReplace();
  void xmlTextDecode();

  static krStr textPlusStr(const char* text, const krStr& string);
  static krStr strPlusText(const krStr& string, const char* text);
  s32 s32Get() const;
  float floatGet() const;
  static krStr s32ToStr(s32 value);
  static krStr u32ToStr(u32 value);
  static krStr floatToStr(float value);

  // The XML entity spellings, built when the module starts.
  static krStr sEntityLt;
  static krStr sEntityGt;
  static krStr sEntityAmp;
  static krStr sEntityQuot;
  static krStr sEntityApos;
  static krStr sEntityLineBreak;
  static krStr sEntityNonBreakingSpace;
  static krStr sEntityHyphen;

  // Whitespace of every operation here: blank, tab, line feed, carriage return.
  static bool isWhitespace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }
};

inline krStr operator+(const krStr& a, const krStr& b) {
  krStr result(a);
  result.append(b);
  return result;
}
inline krStr operator+(const krStr& a, const char* b) {
  krStr result(a);
  result.append(b ? b : "");
  return result;
}
inline krStr operator+(krStr&& a, const krStr& b) {
  a.append(b);
  return std::move(a);
}
inline krStr operator+(krStr&& a, const char* b) {
  a.append(b ? b : "");
  return std::move(a);
}
inline krStr operator+(const char* a, const krStr& b) {
  krStr result(a);
  result.append(b);
  return result;
}
