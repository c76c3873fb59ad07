// The runtime's scanf-style parser, used for the configuration syntax and the
// heap settings. It reads from a NUL-terminated text and returns the number of
// assignments made; a mismatch or the end of the input ends the scan quietly.
#include <cfloat>
#include <charconv>
#include <cstdint>

#include "core/text/text.h"

namespace {

bool IsSpace(u8 c) { return c == ' ' || (c >= 9 && c <= 13); }

// 99 is larger than any base used here, so a single `DigitValue(c) < base` test rejects
// separators, the terminator and digits too high for the base.
s32 DigitValue(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Length of the UTF-8 sequence a byte leads (1 for ASCII and stray bytes).
s32 SequenceLength(u8 lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Cursor over the text. position counts bytes from the start, which is the number %n reports.
struct Input {
  const u8* text;
  s32 position = 0;

  // Walks the bytes in between so that looking ahead never reads beyond the terminator; from there
  // on it yields 0, which no digit, sign or continuation test accepts.
  u8 Peek(s32 ahead = 0) const {
    for (s32 i = 0; i < ahead; ++i)
      if (!text[position + i]) return 0;
    return text[position + ahead];
  }
  void SkipSpace() {
    while (IsSpace(text[position])) ++position;
  }
};

// Width of the target of an integer conversion. Long only matters for reals, where it selects a
// double; for integers it is stored like Default, in 32 bits.
enum class Size { Default, Half, Long, Wide64, Pointer };

struct Conversion {
  // Cleared by '*': the input is still consumed, but no argument is taken and the result does not
  // count.
  bool assign = true;
  bool grouping = false;
  s32 width = -1;  // -1: none
  Size size = Size::Default;
};

// Reads an integer of the given base (0: "%i" rules). At least one digit is needed.
bool ScanInteger(Input& in, const Conversion& c, s32 base, u64* value, bool* negative) {
  // The width covers everything consumed: sign, "0x" prefix and grouping commas as well as digits.
  s32 limit = c.width < 0 ? INT32_MAX : c.width;
  s32 used = 0;
  *negative = false;
  u8 ch = in.Peek();
  if ((ch == '+' || ch == '-') && used < limit) {
    *negative = ch == '-';
    ++in.position;
    ++used;
  }
  bool hexPrefixAllowed = base == 0 || base == 16;
  // The prefix is taken only if a hexadecimal digit follows and still fits the width. On "0x1F",
  // "%3x" gives 1, while "%2x" reads just the 0 and stops before the 'x'.
  if (hexPrefixAllowed && in.Peek() == '0' && (in.Peek(1) == 'x' || in.Peek(1) == 'X') && used + 2 < limit &&
      DigitValue(in.Peek(2)) < 16) {
    in.position += 2;
    used += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not consumed here. It counts as a digit in the loop below, so "0" alone is
    // a valid number and "017" gives 15.
    base = in.Peek() == '0' ? 8 : 10;
  }
  u64 result = 0;
  s32 digits = 0;
  while (used < limit) {
    u8 d = in.Peek();
    // A comma is skipped only between two digits, with room left for the second. With "%'d",
    // "1,234" gives 1234, but "1,,2" stops after the 1.
    if (c.grouping && base == 10 && d == ',' && digits > 0 && DigitValue(in.Peek(1)) < 10 && used + 1 < limit) {
      ++in.position;
      ++used;
      continue;
    }
    s32 v = DigitValue(d);
    if (v >= base) break;
    result = result * static_cast<u64>(base) + static_cast<u64>(v);
    ++in.position;
    ++used;
    ++digits;
  }
  *value = *negative ? 0 - result : result;
  return digits > 0;
}

// Signed and unsigned targets share these stores because only the low bits are written; the
// caller's variable must have exactly the width chosen by the size.
void StoreInteger(void* target, Size size, u64 value) {
  switch (size) {
    case Size::Half:
      *static_cast<u16*>(target) = static_cast<u16>(value);
      break;
    case Size::Wide64:
      *static_cast<u64*>(target) = value;
      break;
    case Size::Pointer:
      *static_cast<uintptr_t*>(target) = static_cast<uintptr_t>(value);
      break;
    default:
      *static_cast<u32*>(target) = static_cast<u32>(value);
      break;
  }
}

// Gathers the characters of a real number (at most 255 or the width) and
// converts them. Only the first 59 fraction digits count; an exponent of 1000
// or more gives 0 or the largest double.
bool ScanReal(Input& in, const Conversion& c, double* value) {
  s32 limit = c.width < 0 || c.width > 255 ? 255 : c.width;
  char scratch[256];
  s32 n = 0;
  s32 used = 0;
  // Consumes one character and counts it against the width; keep decides whether it also reaches
  // the conversion text.
  auto take = [&](bool keep) {
    char ch = static_cast<char>(in.Peek());
    ++in.position;
    ++used;
    if (keep) scratch[n++] = ch;
  };
  if ((in.Peek() == '+' || in.Peek() == '-') && used < limit) take(true);
  s32 mantissaDigits = 0;
  while (used < limit && DigitValue(in.Peek()) < 10) {
    take(true);
    ++mantissaDigits;
  }
  if (used < limit && in.Peek() == '.') {
    take(true);
    s32 fraction = 0;
    while (used < limit && DigitValue(in.Peek()) < 10) {
      // Surplus fraction digits are still consumed, otherwise the next conversion would start in
      // the middle of the number.
      take(fraction < 59);
      ++fraction;
      ++mantissaDigits;
    }
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, while "." or a lone sign
  // fails.
  if (mantissaDigits == 0) return false;
  s32 exponent = 0;
  bool exponentNegative = false;
  if (used < limit && (in.Peek() == 'e' || in.Peek() == 'E')) {
    u8 after = in.Peek(1);
    bool signed_ = after == '+' || after == '-';
    u8 firstDigit = signed_ ? in.Peek(2) : after;
    // The 'e' belongs to the number only if a digit follows within the width. "2em" gives 2 and
    // leaves "em"; "%3f" on "1e+5" gives 1 and leaves "e+5".
    if (DigitValue(firstDigit) < 10 && used + (signed_ ? 2 : 1) < limit) {
      take(false);
      if (signed_) {
        exponentNegative = in.Peek() == '-';
        take(false);
      }
      while (used < limit && DigitValue(in.Peek()) < 10) {
        // Growth stops once the value reaches 100000, so a long run of digits cannot overflow the
        // integer. All the digits are consumed regardless.
        if (exponent < 100000) exponent = exponent * 10 + (in.Peek() - '0');
        take(false);
      }
    }
  }
  bool negative = scratch[0] == '-';
  if (exponent >= 1000) {
    double v = exponentNegative ? 0.0 : DBL_MAX;
    *value = negative ? -v : v;
    return true;
  }
  // Put the exponent back in the text for the exact conversion.
  n += vktSnprintf(scratch + n, static_cast<s32>(sizeof scratch) - n, "e%s%d", exponentNegative ? "-" : "", exponent);
  // from_chars does not accept a leading '+', so the sign is skipped and applied afterwards.
  // "-1.5e3" is converted as "1.5e3" and then negated to -1500.
  const char* start = scratch + ((scratch[0] == '+' || scratch[0] == '-') ? 1 : 0);
  double v = 0;
  std::from_chars_result r = std::from_chars(start, scratch + n, v);
  // from_chars leaves v untouched when out of range, so the result is chosen here by the direction
  // of the exponent.
  if (r.ec == std::errc::result_out_of_range) v = exponentNegative ? 0.0 : DBL_MAX;
  *value = negative ? -v : v;
  return true;
}

// Decodes one UTF-8 character as 16-bit units; 0 units when malformed.
s32 DecodeUtf8(Input& in, vktWChar units[2]) {
  u8 lead = in.Peek();
  s32 length = SequenceLength(lead);
  if (lead >= 0x80 && lead < 0xC0) return 0;
  if (length == 1 && lead >= 0x80) return 0;
  u32 code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (s32 i = 1; i < length; ++i) {
    u8 next = in.Peek(i);
    // Input that ends inside a sequence fails here too, since Peek gives 0. The position has not
    // moved yet at this point.
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  in.position += length;
  if (code >= 0x10000) {
    // Beyond the basic plane the code is split into a surrogate pair: 0x1F600 less 0x10000 is
    // 0xF600, giving 0xD83D and 0xDE00.
    code -= 0x10000;
    units[0] = static_cast<vktWChar>(0xD800 + (code >> 10));
    units[1] = static_cast<vktWChar>(0xDC00 + (code & 0x3FF));
    return 2;
  }
  units[0] = static_cast<vktWChar>(code);
  return 1;
}

// A scan set: 256 flags from "[...]" or "[^...]"; returns the format after ']'.
const char* ParseSet(const char* f, bool set[256]) {
  bool invert = false;
  if (*f == '^') {
    invert = true;
    ++f;
  }
  for (s32 i = 0; i < 256; ++i) set[i] = false;
  bool first = true;
  // A ']' directly after "[" or "[^" is a member of the set; only a later one closes it.
  while (*f && (first || *f != ']')) {
    u8 from = static_cast<u8>(*f);
    if (!first && f[1] == '-' && f[2] && f[2] != ']' && static_cast<u8>(f[2]) >= from) {
      for (u32 c = from; c <= static_cast<u8>(f[2]); ++c) set[c] = true;
      f += 3;
    } else {
      set[from] = true;
      ++f;
    }
    first = false;
  }
  if (*f == ']') ++f;
  if (invert)
    for (s32 i = 0; i < 256; ++i) set[i] = !set[i];
  // Inversion would have switched the terminator on; it must never be a member.
  set[0] = false;
  return f;
}

enum class TextKind { Chars, Word, Set };

// %c, %s and %[ into 8-bit or (with 'l') 16-bit targets. Returns false to end the scan.
bool ScanText(Input& in, const Conversion& c, TextKind kind, const bool* set, bool wide, void* target) {
  // Without a width, %c takes one character and the others run until their stop condition. For %s
  // and %[ the target needs room for the terminator on top of the width.
  s32 limit = c.width < 0 ? (kind == TextKind::Chars ? 1 : INT32_MAX) : c.width;
  char* narrow = static_cast<char*>(target);
  vktWChar* units = static_cast<vktWChar*>(target);
  s32 stored = 0;
  s32 taken = 0;
  while (taken < limit) {
    u8 ch = in.Peek();
    if (!ch) break;
    if (kind == TextKind::Word && IsSpace(ch)) break;
    if (kind == TextKind::Set && !set[ch]) break;
    if (wide) {
      vktWChar pair[2];
      s32 n = DecodeUtf8(in, pair);
      if (n == 0) return false;
      if (c.assign)
        for (s32 i = 0; i < n; ++i) units[stored + i] = pair[i];
      // stored counts target units and taken counts characters. They differ in wide mode, where
      // one character may fill two units, so a wide target may need twice the width.
      stored += n;
    } else {
      if (c.assign) narrow[stored] = static_cast<char>(ch);
      ++stored;
      ++in.position;
    }
    ++taken;
  }
  if (taken == 0) return false;
  // %c with a width needs exactly that many characters. Those already written stay in the target,
  // but the conversion is not counted.
  if (kind == TextKind::Chars && taken < limit) return false;
  if (c.assign && kind != TextKind::Chars) {
    if (wide)
      units[stored] = 0;
    else
      narrow[stored] = 0;
  }
  return true;
}

// Walks the format and the input side by side. Each failing step returns the count so far, so
// targets of later conversions are left untouched.
s32 ScanFormat(const char* text, const char* format, va_list args) {
  Input in{reinterpret_cast<const u8*>(text)};
  const u8* f = reinterpret_cast<const u8*>(format);
  s32 assigned = 0;
  while (*f) {
    // A blank in the format matches any run of blanks in the input, including none.
    if (IsSpace(*f)) {
      while (IsSpace(*f)) ++f;
      in.SkipSpace();
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') {
        // The remaining '%' then goes through the literal comparison below.
        ++f;  // "%%" matches one '%'
        in.SkipSpace();
      }
      // A byte of 0x80 and above starts a UTF-8 sequence that must match whole.
      s32 length = SequenceLength(*f);
      for (s32 i = 0; i < length; ++i)
        if (!f[i] || in.Peek(i) != f[i]) return assigned;
      in.position += length;
      f += length;
      continue;
    }
    ++f;
    Conversion c;
    for (;; ++f) {
      if (*f == '*')
        c.assign = false;
      else if (*f == '\'')
        c.grouping = true;
      else
        break;
    }
    if (*f >= '0' && *f <= '9') {
      c.width = 0;
      while (*f >= '0' && *f <= '9') c.width = c.width * 10 + (*f++ - '0');
    }
    bool wide = false;
    for (;; ++f) {
      if (*f == 'h') {
        c.size = Size::Half;
      } else if (*f == 'l' && f[1] == 'l') {
        c.size = Size::Wide64;
        ++f;
      } else if (*f == 'L' || *f == 'q') {
        c.size = Size::Wide64;
      } else if (*f == 'l') {
        c.size = Size::Long;
        wide = true;
      } else if (*f == 'a') {
        // accepted, no effect
      } else {
        break;
      }
    }
    u8 conversion = *f;
    if (!conversion) break;
    ++f;
    // %c, %[ and %n see blanks as they stand; the other conversions skip them first.
    if (conversion != 'c' && conversion != 'C' && conversion != '[' && conversion != 'n') in.SkipSpace();
    // Exhausted input returns the count, 0 if nothing was assigned, and not EOF as the standard
    // scanf does. %n is exempt because it needs no input.
    if (conversion != 'n' && !in.Peek()) return assigned;

    switch (conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p': {
        s32 base = conversion == 'i' ? 0 : conversion == 'o' ? 8 : (conversion == 'd' || conversion == 'u') ? 10 : 16;
        u64 value;
        bool negative;
        if (!ScanInteger(in, c, base, &value, &negative)) return assigned;
        if (c.assign) {
          StoreInteger(va_arg(args, void*), conversion == 'p' ? Size::Pointer : c.size, value);
          ++assigned;
        }
        break;
      }
      case 'n':
        // Stores the bytes consumed so far, without counting as an assignment.
        if (c.assign) StoreInteger(va_arg(args, void*), c.size == Size::Half ? Size::Half : Size::Default, static_cast<u64>(in.position));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double value;
        if (!ScanReal(in, c, &value)) return assigned;
        if (c.assign) {
          // "%f" writes a float; "%lf", "%Lf" and "%qf" write a double. The caller's pointer must
          // match, as nothing can check it here.
          if (c.size == Size::Long || c.size == Size::Wide64)
            *va_arg(args, double*) = value;
          else
            *va_arg(args, float*) = static_cast<float>(value);
          ++assigned;
        }
        break;
      }
      case 'c':
      case 'C':
      case 's':
      case 'S':
      case '[': {
        // Filled only for '['; ScanText reads it for no other kind.
        bool set[256];
        TextKind kind = TextKind::Word;
        if (conversion == '[') {
          f = reinterpret_cast<const u8*>(ParseSet(reinterpret_cast<const char*>(f), set));
          kind = TextKind::Set;
        } else if (conversion == 'c' || conversion == 'C') {
          kind = TextKind::Chars;
        }
        bool wideTarget = wide || conversion == 'C' || conversion == 'S';
        void* target = c.assign ? va_arg(args, void*) : nullptr;
        if (!ScanText(in, c, kind, set, wideTarget, target)) return assigned;
        if (c.assign) ++assigned;
        break;
      }
      default:
        return assigned;
    }
  }
  return assigned;
}

}  // namespace

s32 vktVsscanf(const char* text, const char* format, va_list args) {
  if (!text || !format) return 0;
  va_list copy;
  // Scanning a copy leaves the caller's args where it was.
  va_copy(copy, args);
  s32 n = ScanFormat(text, format, copy);
  va_end(copy);
  return n;
}

s32 vktSscanf(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s32 n = vktVsscanf(text, format, args);
  va_end(args);
  return n;
}
