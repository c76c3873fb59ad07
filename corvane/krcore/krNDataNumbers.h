// Numbers that data files give (a level's coordinates, texture pages and
// settings, an animation's frames): read wide, so that a value past 32 bits is
// seen as such rather than cut to the nearest 32-bit end, and held within
// what their users can compute with. A value outside its bounds is told as
// one error line naming the file, the key and the value as written, and the
// nearer bound is used, so that the data still loads and plays.
#pragma once

#include <cstdint>

#include "krcore/krStr.h"

namespace krNDataNumbers {

// Texels and canvas units: far beyond any texture or canvas, yet small enough
// that the offsets, sums, differences and halves made of them stay exact in
// 32 bits and in a float.
constexpr s32 kPixelLimit = 65536;
// A side without a bound of its own: only the 32-bit end.
constexpr s32 kNoLow = INT32_MIN;
constexpr s32 kNoHigh = INT32_MAX;

// The leading integer of the text as krStr::s32Get reads it (blanks, a sign,
// digits; 0 without digits), but wide.
s64 wideGet(const krStr& text);

// The integer the text begins with while it lies within low to high; else the
// nearer bound, told by the method as
//   <file>: <key>="<text>" is outside <low> to <high>; <bound> is used.
// ("is above <high>" or "is below <low>" where a side is open).
s32 boundedGet(const char* method, const krStr& text, s32 low, s32 high, const krStr& file, const krStr& key);

}  // namespace krNDataNumbers
