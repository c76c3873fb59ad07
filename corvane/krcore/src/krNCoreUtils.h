// The framework's free functions: whole-file reading, UTF-8 stepping,
// single-precision maths and the one random generator, whose sequence is the
// same on every machine for the same seed.
#pragma once

#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

namespace krNCoreUtils {

// The whole file into a new buffer (size + 1 bytes, zero-ended; the caller
// frees it with delete[]) and *text at its start, past a UTF-8 byte order
// mark. False, with nothing allocated, for an empty or unopenable file.
bool fileRead(const krCResourceName& name, char** buffer, char** text);
krStr strGetFromFile(const krCResourceName& name);
// One string per line; carriage returns dropped; no empty last line.
std::vector<krStr> textFileReadToVector(const krCResourceName& name);

// Continuation bytes a lead byte (0x80 and above) announces.
u32 unicodeExtraCharacterCountGet(u8 leadByte);
// Appends the character (or the whole tag) at *position to output and moves past it.
void utf8TextDecode(const krStr& text, krStr& output, u32& position);

float sqrt(float value);
float sin(float radians);
float cos(float radians);
float atan2(float y, float x);
float fabs(float value);
s32 abs(s32 value);
bool isDigit(u8 byte);

void randomSeed(u32 seed);
u32 randomGet();
// 0 to n - 1; n at least 1.
u32 randomRangeGet(u32 n);

}  // namespace krNCoreUtils

namespace krNCoreUtils {

// Deletes every value of a map of owned pointers and empties the map.
template <typename Map>
void ptrMapDeleteAll(Map& map) {
  for (auto& entry : map) delete entry.second;
  map.clear();
}

}  // namespace krNCoreUtils
