// UTF-8 <-> UTF-16 conversion. The runtime works in 16-bit units, one per
// character of the basic plane; anything it cannot represent that way becomes
// U+FFFD so that a bad byte never hides the text after it.
#include "core/text/text.h"

namespace {

constexpr vktWChar kReplacement = 0xFFFD;

bool IsContinuation(u8 c) { return (c & 0xC0) == 0x80; }

// Writes a unit unless the destination is full; false when it is.
struct UnitSink {
  vktWChar* destination;
  s32 size;
  s32 count = 0;
  bool Put(vktWChar unit) {
    if (destination) {
      if (count >= size) return false;
      destination[count] = unit;
    }
    ++count;
    return true;
  }
};

}  // namespace

s32 vktUtf8ToUtf16(const char* source, s32 length, vktWChar* destination, s32 size) {
  if (!source) return -1;
  const u8* s = reinterpret_cast<const u8*>(source);
  s32 end = length < 0 ? vktStrLen(source) + 1 : length;
  UnitSink out{destination, size};
  s32 i = 0;
  while (i < end) {
    u8 lead = s[i];
    s32 remaining = end - i;
    if (lead < 0x80) {
      if (!out.Put(lead)) return -1;
      ++i;
      continue;
    }
    vktWChar unit = kReplacement;
    s32 consumed = 1;
    if (lead < 0xC0 || lead >= 0xFE) {
      consumed = 1;  // stray continuation, or 0xFE/0xFF
    } else if (lead < 0xE0) {
      if (remaining < 2) {
        out.Put(kReplacement);  // cut off by the end of the input
        break;
      }
      if (!IsContinuation(s[i + 1])) {
        consumed = 1;
      } else {
        consumed = 2;
        if (lead >= 0xC2) unit = static_cast<vktWChar>(((lead & 0x1F) << 6) | (s[i + 1] & 0x3F));
      }
    } else if (lead < 0xF0) {
      if (remaining < 3) {
        // A cut-off sequence ends the conversion, unless a byte before the end already breaks it.
        if (remaining == 2 && !IsContinuation(s[i + 1])) {
          consumed = 1;
        } else {
          out.Put(kReplacement);
          break;
        }
      } else if (!IsContinuation(s[i + 1])) {
        consumed = 1;
      } else if (!IsContinuation(s[i + 2])) {
        consumed = 2;
      } else {
        consumed = 3;
        bool overlong = lead == 0xE0 && s[i + 1] < 0xA0;
        if (!overlong) unit = static_cast<vktWChar>(((lead & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      }
    } else {
      // 4-, 5- and 6-byte sequences lie outside the 16-bit range: one U+FFFD for the lead and its continuations.
      s32 sequence = lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
      consumed = 1;
      while (consumed < sequence && consumed < remaining && IsContinuation(s[i + consumed])) ++consumed;
      if (consumed < sequence && consumed == remaining) {
        out.Put(kReplacement);
        break;
      }
    }
    if (!out.Put(unit)) return -1;
    i += consumed;
  }
  if (destination && out.count > size) return -1;
  return out.count;
}

s32 vktUtf16ToUtf8(const vktWChar* source, s32 length, char* destination, s32 size) {
  if (!source) return -1;
  s32 end = length < 0 ? vktWcsLen(source) + 1 : length;
  s32 count = 0;
  for (s32 i = 0; i < end; ++i) {
    u32 unit = source[i];
    u8 bytes[3];
    s32 n;
    if (unit < 0x80) {
      bytes[0] = static_cast<u8>(unit);
      n = 1;
    } else if (unit < 0x800) {
      bytes[0] = static_cast<u8>(0xC0 | (unit >> 6));
      bytes[1] = static_cast<u8>(0x80 | (unit & 0x3F));
      n = 2;
    } else {
      // Surrogates too are written one unit at a time, so every unit round-trips.
      bytes[0] = static_cast<u8>(0xE0 | (unit >> 12));
      bytes[1] = static_cast<u8>(0x80 | ((unit >> 6) & 0x3F));
      bytes[2] = static_cast<u8>(0x80 | (unit & 0x3F));
      n = 3;
    }
    if (destination) {
      if (count + n > size) return -1;
      for (s32 k = 0; k < n; ++k) destination[count + k] = static_cast<char>(bytes[k]);
    }
    count += n;
  }
  return count;
}
