/*
 * Decimal text is parsed at 64 bits first and only then compared with the caller's 32-bit bounds,
 * so a number too big for 32 bits shows up as out of range.
 */
#include "krcore/krNDataNumbers.h"

#include <cstdlib>

#include "krcore/debug/krDebugReport.h"

namespace krNDataNumbers {

// The strtoll call saturates at the 64-bit ends, so even an overlong number still lands on the
// correct side of the bounds.
s64 wideGet(const krStr& text) { return std::strtoll(text.c_str(), nullptr, 10); }

s32 boundedGet(const char* method, const krStr& text, s32 low, s32 high, const krStr& file, const krStr& key) {
  const s64 value = wideGet(text);
  if (value >= low && value <= high) return static_cast<s32>(value);
  const s32 used = value < low ? low : high;
  // The value as written, without the blanks and line end around it.
  krStr written(text);
  written.trimLeft();
  written.trimRight();
  if (low != kNoLow && high != kNoHigh)
    krError(method, "%s: %s=\"%s\" is outside %d to %d; %d is used.\n", file.c_str(), key.c_str(), written.c_str(),
            low, high, used);
  else if (value > high)
    krError(method, "%s: %s=\"%s\" is above %d; %d is used.\n", file.c_str(), key.c_str(), written.c_str(), high,
            used);
  else
    krError(method, "%s: %s=\"%s\" is below %d; %d is used.\n", file.c_str(), key.c_str(), written.c_str(), low, used);
  return used;
}

}  // namespace krNDataNumbers
