/*
 * Reads whole files into memory, steps through UTF-8 text one character at a time, wraps the C
 * maths calls and runs a seeded random generator. Both text readers go through fileRead and free
 * the buffer it hands them, while utf8TextDecode asks unicodeExtraCharacterCountGet how far to
 * step. The generator's state is one module-wide variable, so its callers all draw from a single
 * sequence.
 */
#include "krcore/src/krNCoreUtils.h"

#include <cmath>
#include <cstring>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krIFile.h"

namespace {

u32 g_randomState = 0;

// The new state is kept whole, and the result mixes its upper half into its lower. State 0 becomes
// 2531011 (0x269EC3), and the result is 0x269EC3 ^ 0x26 = 0x269EE5.
u32 RandomStep() {
  g_randomState = g_randomState * 214013u + 2531011u;
  return (g_randomState >> 16) ^ g_randomState;
}

}  // namespace

namespace krNCoreUtils {

bool fileRead(const krCResourceName& name, char** buffer, char** text) {
  s32 size = krIFile::sizeGet(name);
  boost::shared_ptr<krIFile> file = krIFile::create();
  if (size <= 0 || !file->open(name, krIFile::kModeRead)) return false;
  // Zeroed: a file that shrank since its size was taken reads as what was there.
  char* bytes = new char[static_cast<size_t>(size) + 1]();
  file->read(bytes, static_cast<u32>(size));
  *buffer = bytes;
  *text = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? bytes + 3 : bytes;
  return true;
}

krStr strGetFromFile(const krCResourceName& name) {
  if (!krIFile::exists(name))
    krError("krNCoreUtils::strGetFromFile", "File %s does not exist.\n", name.pathGet().c_str());
  char* buffer = nullptr;
  char* text = nullptr;
  if (!fileRead(name, &buffer, &text)) return krStr();
  krStr result(text);
  // Frees buffer rather than text, which may point three bytes into the allocation.
  delete[] buffer;
  return result;
}

std::vector<krStr> textFileReadToVector(const krCResourceName& name) {
  std::vector<krStr> lines;
  if (!krIFile::exists(name))
    krReport("krNCoreUtils::textFileReadToVector", "File %s does not exist.\n", name.pathGet().c_str());
  char* buffer = nullptr;
  char* text = nullptr;
  if (!fileRead(name, &buffer, &text)) return lines;
  krStr line;
  for (const char* at = text; *at; ++at) {
    if (*at == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (*at != '\r') {
      line.push_back(*at);
    }
  }
  if (!line.empty()) lines.push_back(line);
  delete[] buffer;
  return lines;
}

u32 unicodeExtraCharacterCountGet(u8 leadByte) {
  u32 count = 0;
  // Counts the set bits below the top one up to the first clear bit: 0xE2 (11100010) gives 2. For
  // 0xFF the count reaches 7 and bit shifts down to 0, which ends the loop.
  for (u8 bit = 0x40; bit && (leadByte & bit); bit >>= 1) ++count;
  if (count >= 4) krReport("krNCoreUtils::unicodeExtraCharacterCountGet", "Too many unicode extra characters reported!");
  return count;
}

void utf8TextDecode(const krStr& text, krStr& output, u32& position) {
  // Never past the text: a tag without ">" or a lead byte announcing more
  // bytes than are left ends at the end of the text.
  const u32 end = static_cast<u32>(std::strlen(text.c_str()));
  if (position >= end) return;
  u8 byte = static_cast<u8>(text[position++]);
  if (byte < 0x80) {
    output.push_back(static_cast<char>(byte));
    if (byte == '<') {
      while (position < end) {
        char c = text[position++];
        output.push_back(c);
        if (c == '>') break;
      }
    }
    return;
  }
  u32 extra = unicodeExtraCharacterCountGet(byte);
  if (extra > end - position) {
    position = end;
    return;
  }
  // The lead byte's payload goes on top, with six bits from each later byte below it: E2 82 AC
  // gives 0x2000 | 0x80 | 0x2C = 0x20AC. The type is 64 bits wide because extra can be 7, a shift
  // of 42.
  u64 codePoint = static_cast<u64>(byte & (0x3F >> extra)) << (6 * extra);
  for (u32 i = 1; i <= extra; ++i)
    codePoint |= static_cast<u64>(static_cast<u8>(text[position++]) & 0x3F) << (6 * (extra - i));
  output += static_cast<s32>(static_cast<u32>(codePoint));
}

float sqrt(float value) { return std::sqrt(value); }
float sin(float radians) { return std::sin(radians); }
float cos(float radians) { return std::cos(radians); }
float atan2(float y, float x) { return std::atan2(y, x); }
float fabs(float value) { return std::fabs(value); }
// Negating as unsigned avoids signed overflow for the lowest value, which comes back unchanged.
s32 abs(s32 value) { return value < 0 ? static_cast<s32>(0u - static_cast<u32>(value)) : value; }
bool isDigit(u8 byte) { return byte >= '0' && byte <= '9'; }

void randomSeed(u32 seed) { g_randomState = seed; }
u32 randomGet() { return RandomStep(); }
u32 randomRangeGet(u32 n) {
  // Stepped before n is looked at, so a call with 0 also moves the sequence on.
  u32 value = RandomStep();
  return n ? value % n : 0;
}

}  // namespace krNCoreUtils
