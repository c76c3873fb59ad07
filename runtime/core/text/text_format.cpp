// The runtime's printf-style formatter. Every runtime text (configuration
// values, error details, memory and start-up messages) goes through it, so its
// output must not depend on the host's C library. Floating digits come from
// std::to_chars, which is exact and locale-free.
#include <charconv>
#include <cstdint>

#include "core/text/text.h"

namespace {

const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Where formatted characters go: a buffer of `capacity` bytes (one kept for the
// NUL) or an unbounded one. `count` is every character produced.
struct Sink {
  char* buffer;
  size_t capacity;  // SIZE_MAX when unbounded
  size_t count;

  void Put(char c) {
    if (count + 1 < capacity) buffer[count] = c;
    ++count;
  }
  void Repeat(char c, s32 n) {
    for (; n > 0; --n) Put(c);
  }
  void Text(const char* s, s32 n) {
    for (s32 i = 0; i < n; ++i) Put(s[i]);
  }
  void Finish() {
    if (capacity == 0) return;
    size_t end = count < capacity - 1 ? count : capacity - 1;
    buffer[end] = 0;
  }
};

struct Conversion {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool blank = false;
  bool alternate = false;
  s32 width = -1;      // -1: none
  s32 precision = -1;  // -1: none
  bool wide64 = false;  // I64, ll, L
  bool narrow = false;  // h
  bool longText = false;  // l, w
};

// Lays out one integer: spaces to the width (right-justified without '0'), sign,
// alternate prefix, zeros to the width (with '0'), zeros to the precision,
// digits, spaces to the width (left-justified).
void PutNumber(Sink& out, const Conversion& conv, u64 magnitude, bool negative, u32 base, bool upper,
               const char* prefix) {
  char digits[72];
  s32 n = 0;
  const char* set = upper ? kUpperDigits : kLowerDigits;
  do {
    digits[n++] = set[magnitude % base];
    magnitude /= base;
  } while (magnitude);

  char sign = 0;
  if (negative)
    sign = '-';
  else if (conv.plus)
    sign = '+';
  else if (conv.blank)
    sign = ' ';
  s32 prefixLength = 0;
  while (prefix && prefix[prefixLength]) ++prefixLength;

  s32 precisionZeros = conv.precision > n ? conv.precision - n : 0;
  s32 body = (sign ? 1 : 0) + prefixLength + precisionZeros + n;
  s32 pad = conv.width > body ? conv.width - body : 0;
  bool zeroFill = conv.zero && !conv.left;

  if (!conv.left && !zeroFill) out.Repeat(' ', pad);
  if (sign) out.Put(sign);
  out.Text(prefix ? prefix : "", prefixLength);
  if (zeroFill) out.Repeat('0', pad);
  out.Repeat('0', precisionZeros);
  while (n > 0) out.Put(digits[--n]);
  if (conv.left) out.Repeat(' ', pad);
}

void PutPadded(Sink& out, const Conversion& conv, const char* text, s32 length) {
  s32 pad = conv.width > length ? conv.width - length : 0;
  if (!conv.left) out.Repeat(' ', pad);
  out.Text(text, length);
  if (conv.left) out.Repeat(' ', pad);
}

void PutNarrowString(Sink& out, const Conversion& conv, const char* s) {
  if (!s) s = "<NULL>";
  s32 length = 0;
  while (s[length] && (conv.precision < 0 || length < conv.precision)) ++length;
  PutPadded(out, conv, s, length);
}

// A 16-bit string is written one unit at a time as its low 8 bits.
void PutWideString(Sink& out, const Conversion& conv, const vktWChar* s) {
  if (!s) {
    PutNarrowString(out, conv, nullptr);
    return;
  }
  s32 length = 0;
  while (s[length] && (conv.precision < 0 || length < conv.precision)) ++length;
  s32 pad = conv.width > length ? conv.width - length : 0;
  if (!conv.left) out.Repeat(' ', pad);
  for (s32 i = 0; i < length; ++i) out.Put(static_cast<char>(s[i] & 0xFF));
  if (conv.left) out.Repeat(' ', pad);
}

// The runtime's short real form: '-' when negative, the whole integer part,
// then '.' and up to 4 fraction digits (truncated, trailing zeros dropped) when
// the fraction is not zero. The digits are those of the shortest text that
// reads back as the same double, so 2.3 prints 2.3 and not 2.2999.
void PutShortReal(Sink& out, double value) {
  if (value == 0) {  // also -0.0, which is not negative
    out.Put('0');
    return;
  }
  char text[400];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return;
  const char* end = r.ptr;
  const char* p = text;
  if (*p == '-') {
    out.Put('-');
    ++p;
  }
  while (p < end && *p != '.') out.Put(*p++);
  if (p == end) return;
  ++p;  // '.'
  s32 keep = 0;
  for (s32 i = 0; i < 4 && p + i < end; ++i)
    if (p[i] != '0') keep = i + 1;
  if (keep == 0) return;
  out.Put('.');
  out.Text(p, keep);
}

// %e, %E, %g, %G as a C formatter prints them: precision 6 by default, the
// exponent with at least two digits, %g choosing the shorter style and dropping
// trailing zeros unless '#'.
void PutFloat(Sink& out, const Conversion& conv, double value, char conversion) {
  bool upper = conversion == 'E' || conversion == 'G';
  bool general = conversion == 'g' || conversion == 'G';
  s32 precision = conv.precision < 0 ? 6 : conv.precision;
  char text[512];
  char* end = text;

  bool negative = value < 0 || (value == 0 && 1 / value < 0);
  double magnitude = negative ? -value : value;
  if (value != value || magnitude == __builtin_inf()) {
    const char* word = value != value ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    for (s32 i = 0; i < 3; ++i) *end++ = word[i];
  } else {
    if (precision > 300) precision = 300;
    std::chars_format style = std::chars_format::scientific;
    s32 digitsAfterPoint = precision;
    bool stripZeros = false;
    if (general) {
      s32 p = precision == 0 ? 1 : precision;
      // The exponent after rounding to p significant digits picks the style.
      char probe[64];
      std::to_chars_result r = std::to_chars(probe, probe + sizeof probe, magnitude, std::chars_format::scientific, p - 1);
      s32 exponent = 0;
      const char* e = probe;
      while (e < r.ptr && *e != 'e') ++e;
      if (e < r.ptr) {
        bool expNegative = e[1] == '-';
        for (const char* d = e + 2; d < r.ptr; ++d) exponent = exponent * 10 + (*d - '0');
        if (expNegative) exponent = -exponent;
      }
      if (p > exponent && exponent >= -4) {
        style = std::chars_format::fixed;
        digitsAfterPoint = p - 1 - exponent;
      } else {
        digitsAfterPoint = p - 1;
      }
      stripZeros = !conv.alternate;
    }
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 8, magnitude, style, digitsAfterPoint);
    end = r.ptr;
    // Split off the exponent so the mantissa can be edited.
    char exponentText[8];
    s32 exponentLength = 0;
    char* e = text;
    while (e < end && *e != 'e') ++e;
    if (e < end) {
      for (char* c = e + 1; c < end && exponentLength < 7; ++c) exponentText[exponentLength++] = *c;
      end = e;
    }
    bool hasPoint = false;
    for (char* c = text; c < end; ++c) hasPoint |= *c == '.';
    if (stripZeros && hasPoint) {
      while (end > text && end[-1] == '0') --end;
      if (end > text && end[-1] == '.') --end;
    } else if (conv.alternate && !hasPoint) {
      *end++ = '.';
    }
    if (exponentLength) {
      *end++ = upper ? 'E' : 'e';
      for (s32 i = 0; i < exponentLength; ++i) *end++ = exponentText[i];
    }
  }

  char sign = negative ? '-' : conv.plus ? '+' : conv.blank ? ' ' : 0;
  s32 length = static_cast<s32>(end - text);
  s32 body = length + (sign ? 1 : 0);
  s32 pad = conv.width > body ? conv.width - body : 0;
  bool finite = !(value != value || magnitude == __builtin_inf());
  bool zeroFill = conv.zero && !conv.left && finite;
  if (!conv.left && !zeroFill) out.Repeat(' ', pad);
  if (sign) out.Put(sign);
  if (zeroFill) out.Repeat('0', pad);
  out.Text(text, length);
  if (conv.left) out.Repeat(' ', pad);
}

void PrintFormat(Sink& out, const char* format, va_list args) {
  const char* f = format;
  while (*f) {
    if (*f != '%') {
      out.Put(*f++);
      continue;
    }
    ++f;
    if (!*f) {  // a lone '%' at the end
      out.Put('%');
      break;
    }
    Conversion conv;
    for (;; ++f) {
      if (*f == '-') {
        conv.left = true;
      } else if (*f == '0') {
        conv.zero = true;
      } else if (*f == '+') {
        conv.plus = true;
      } else if (*f == ' ') {
        conv.blank = true;
      } else if (*f == '#') {
        conv.alternate = true;
      } else {
        break;
      }
    }
    if (*f == '*') {
      s32 w = va_arg(args, s32);
      if (w < 0) {
        conv.left = true;
        w = w == INT32_MIN ? INT32_MAX : -w;
      }
      conv.width = w;
      ++f;
    } else if (*f >= '0' && *f <= '9') {
      conv.width = 0;
      while (*f >= '0' && *f <= '9') conv.width = conv.width * 10 + (*f++ - '0');
    }
    if (*f == '.') {
      ++f;
      conv.precision = 0;
      if (*f == '*') {
        s32 p = va_arg(args, s32);
        conv.precision = p < 0 ? 0 : p;
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') conv.precision = conv.precision * 10 + (*f++ - '0');
      }
    }
    // Length modifiers.
    for (;;) {
      if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
        conv.wide64 = true;
        f += 3;
      } else if (f[0] == 'l' && f[1] == 'l') {
        conv.wide64 = true;
        f += 2;
      } else if (*f == 'L') {
        conv.wide64 = true;
        ++f;
      } else if (*f == 'h') {
        conv.narrow = true;
        ++f;
      } else if (*f == 'l' || *f == 'w') {
        conv.longText = true;
        ++f;
      } else if (*f == 'Z' && f[1] && vktStrChr("Xbdioux", f[1])) {
        ++f;
      } else {
        break;
      }
    }
    char conversion = *f;
    if (!conversion) {
      out.Put('%');
      break;
    }
    ++f;
    switch (conversion) {
      case 'd':
      case 'i': {
        s64 v = conv.wide64 ? va_arg(args, s64) : static_cast<s64>(va_arg(args, s32));
        u64 magnitude = v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v);
        PutNumber(out, conv, magnitude, v < 0, 10, false, nullptr);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'b': {
        u64 v = conv.wide64 ? va_arg(args, u64) : static_cast<u64>(va_arg(args, u32));
        Conversion unsignedSpec = conv;
        unsignedSpec.plus = unsignedSpec.blank = false;
        u32 base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : conversion == 'b' ? 2 : 16;
        const char* prefix = nullptr;
        if (conv.alternate) prefix = conversion == 'o' ? "0" : conversion == 'x' ? "0x" : conversion == 'X' ? "0X" : nullptr;
        PutNumber(out, unsignedSpec, v, false, base, conversion == 'X', prefix);
        break;
      }
      case 'c':
      case 'C': {
        char c = static_cast<char>(va_arg(args, s32) & 0xFF);
        PutPadded(out, conv, &c, 1);
        break;
      }
      case 's':
        if (conv.longText)
          PutWideString(out, conv, va_arg(args, const vktWChar*));
        else
          PutNarrowString(out, conv, va_arg(args, const char*));
        break;
      case 'S':
        if (conv.narrow)
          PutNarrowString(out, conv, va_arg(args, const char*));
        else
          PutWideString(out, conv, va_arg(args, const vktWChar*));
        break;
      case 'f':
        PutShortReal(out, va_arg(args, double));
        break;
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        PutFloat(out, conv, va_arg(args, double), conversion);
        break;
      case 'p': {
        // All digits of a pointer-sized value; zero-filled to the full size unless a width is
        // given. A precision alone is no width: "%.p" and "%.6p" still print every digit.
        uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        Conversion pointerSpec = conv;
        pointerSpec.plus = pointerSpec.blank = false;
        const s32 allDigits = static_cast<s32>(sizeof(void*) * 2);
        if (conv.width < 0 && conv.precision < allDigits) pointerSpec.precision = allDigits;
        PutNumber(out, pointerSpec, v, false, 16, false, "0x");
        break;
      }
      case 'n':
        if (s32* target = va_arg(args, s32*)) *target = 0;
        break;
      case '%':
        out.Put('%');
        break;
      default:
        out.Put('%');
        out.Put(conversion);
        break;
    }
  }
}

}  // namespace

s32 vktVsnprintf(char* buffer, s32 size, const char* format, va_list args) {
  if (!buffer || size <= 0) return 0;
  if (!format) {
    buffer[0] = 0;
    return 0;
  }
  Sink out{buffer, static_cast<size_t>(size), 0};
  va_list copy;
  va_copy(copy, args);
  PrintFormat(out, format, copy);
  va_end(copy);
  out.Finish();
  return out.count < static_cast<size_t>(size) ? static_cast<s32>(out.count) : size - 1;
}

s32 vktSnprintf(char* buffer, s32 size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s32 n = vktVsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

s32 vktSprintf(char* buffer, const char* format, ...) {
  if (!buffer) return 0;
  if (!format) {
    buffer[0] = 0;
    return 0;
  }
  Sink out{buffer, SIZE_MAX, 0};
  va_list args;
  va_start(args, format);
  PrintFormat(out, format, args);
  va_end(args);
  out.Finish();
  return static_cast<s32>(out.count);
}
