/*
 * Checks the runtime's own printf family against fixed results and, for %e and %g, against the C
 * library. Fmt sends a format through vktVsnprintf and CFmt sends the same one through
 * std::snprintf, so the two strings can be compared directly. The golden table pins down where the
 * runtime differs from C, such as %f, %p and null strings. The last test covers the return value
 * and the limits of the output buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/text.h"

namespace {

std::string Fmt(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  vktVsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string CFmt(const char* format, double v) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

TEST(TextFormat, GoldenTable) {
  // 0x141 does not fit a byte. Output keeps its low eight bits, 0x41, which is why the expected
  // text reads "wiAe".
  const vktWChar wide[] = {'w', 'i', 0x141, 'e', 0};
  // Starts at 99 so the check after the loop can tell that %n wrote to it.
  s32 stored = 99;
  // The results are built while the array is initialised, so every format has run before the loop
  // starts. In the rows, %f drops digits after the fourth decimal instead of rounding (0.123456
  // gives 0.1234), a negative * width aligns left, and a negative precision counts as none. A
  // plain %p pads to 16 digits, but with a width it prints only the digits needed.
  // 9007199254740993 has no exact double and is already ...992 when it arrives.
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {Fmt("%5.2s|%-4d|%04x|%#o", "abc", 7, 255, 8), "   ab|7   |00ff|010"},
      {Fmt("%s", static_cast<const char*>(nullptr)), "<NULL>"},
      {Fmt("%S", static_cast<const vktWChar*>(nullptr)), "<NULL>"},
      {Fmt("%f", -2.5), "-2.5"},
      {Fmt("%f", 3.0), "3"},
      {Fmt("%f", 0.123456), "0.1234"},
      {Fmt("%f", 2.3), "2.3"},
      {Fmt("%8.3f|", 1.5), "1.5|"},  // width, precision and flags are ignored
      {Fmt("%q"), "%q"},
      {Fmt("100%"), "100%"},
      {Fmt("%%|%c|%3c|%-3c|", 'A', 'b', 'c'), "%|A|  b|c  |"},
      {Fmt("%d|%+d|% d|%i", -42, 5, 5, 0), "-42|+5| 5|0"},
      {Fmt("%u|%x|%X|%#x|%#X|%b", 4294967295u, 0xbeefu, 0xbeefu, 26u, 26u, 5u), "4294967295|beef|BEEF|0x1a|0X1A|101"},
      {Fmt("%.5d|%8.3d|%-6x|%06d", 42, 7, 255u, -12), "00042|     007|ff    |-00012"},
      {Fmt("%*d|%-*d|%.*s", 5, 1, 3, 2, 2, "xyz"), "    1|2  |xy"},
      {Fmt("%*d|", -4, 9), "9   |"},
      {Fmt("%.*d|", -3, 7), "7|"},
      {Fmt("%lld|%I64x|%Ld", -9000000000LL, 0x123456789aULL, 1LL << 40), "-9000000000|123456789a|1099511627776"},
      {Fmt("%hd|%Zx|%ld", 12, 255u, 13), "12|ff|13"},
      {Fmt("%ls|%ws|%S|%hS", wide, wide, wide, "narrow"), "wiAe|wiAe|wiAe|narrow"},
      {Fmt("[%6s][%-6s]", "ab", "ab"), "[    ab][ab    ]"},
      {Fmt("%n%d", &stored, 1), "1"},
      {Fmt("%e|%E", 12345.678, 0.000123), "1.234568e+04|1.230000E-04"},
      {Fmt("%g|%g|%g|%G", 100000.0, 1000000.0, 0.0001, 1e-5), "100000|1e+06|0.0001|1E-05"},
      {Fmt("%p", reinterpret_cast<void*>(0x123456789abcdef0ULL)), "0x123456789abcdef0"},
      {Fmt("%p", static_cast<void*>(nullptr)), "0x0000000000000000"},
      {Fmt("%p", reinterpret_cast<void*>(0xabcULL)), "0x0000000000000abc"},
      {Fmt("%8p|", reinterpret_cast<void*>(0xabcULL)), "   0xabc|"},
      // A precision is no width: the pointer keeps all its digits.
      {Fmt("%.p|%.6p|%.0p", reinterpret_cast<void*>(0xabcULL), reinterpret_cast<void*>(0x1ULL),
           static_cast<void*>(nullptr)),
       "0x0000000000000abc|0x0000000000000001|0x0000000000000000"},
      {Fmt("%8.6p|", reinterpret_cast<void*>(0xabcULL)), "0x000abc|"},
      {Fmt("%f", 4294967296.5), "4294967296.5"},
      {Fmt("%f", -3000000000.25), "-3000000000.25"},
      {Fmt("%f", 9007199254740993.0), "9007199254740992"},
      {Fmt("%f", 1e20), "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(stored, 0);  // %n stores 0
}

// %e, %E, %g and %G read a double and print what a C formatter prints.
TEST(TextFormat, RealConversionsMatchAFloatingFormatter) {
  // %f is absent because the runtime prints it in its own way, as the golden table shows.
  const char* formats[] = {"%e", "%E", "%g", "%G", "%.3e", "%.0e", "%#.0e", "%.10g", "%.0g", "%#g",
                           "%12.4e", "%-12.3g|", "%+g", "% e", "%012.3e", "%.1g"};
  // Picked for the edges of rounding: 2.5 and 3.5 are exact ties under %.0e, 9.9999999 carries
  // into a new digit under %g, and 0.000099999 under %.1g rounds up to 0.0001, which moves it from
  // exponent to plain notation. -0.0 must keep its sign, and 5e-324 is the smallest double above
  // zero.
  const double values[] = {0.0, -0.0, 1.0, -1.5, 0.1, 123456789.0, 1e-300, 1.7976931348623157e308,
                           9.9999999, 0.000099999, 5e-324, 2.5, 3.5, 1e15, 123.456};
  for (const char* f : formats)
    for (double v : values) EXPECT_EQ(Fmt(f, v), CFmt(f, v)) << f << " " << v;
}

TEST(TextFormat, BoundedOutputKeepsRoomForTheNul) {
  char buffer[8];
  vktMemSet(buffer, 'x', sizeof buffer);
  // Returns the number of characters written, not the number needed: 20 letters into 8 bytes give
  // 7, where C's snprintf would return 20.
  EXPECT_EQ(vktSnprintf(buffer, 8, "%s", "abcdefghijklmnopqrst"), 7);
  EXPECT_STREQ(buffer, "abcdefg");
  // Seven digits and the terminator fill the buffer exactly, so nothing is cut.
  EXPECT_EQ(vktSnprintf(buffer, 8, "%d", 1234567), 7);
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(vktSnprintf(buffer, 8, "%d", 42), 2);
  // One byte has room for the terminator only.
  EXPECT_EQ(vktSnprintf(buffer, 1, "abc"), 0);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'q';
  EXPECT_EQ(vktSnprintf(buffer, 0, "abc"), 0);
  EXPECT_EQ(buffer[0], 'q');  // a size of 0 touches nothing

  char big[64];
  // 9 letters, the dash and 5 digits make 15.
  EXPECT_EQ(vktSprintf(big, "%s-%05d", "unbounded", 42), 15);
  EXPECT_STREQ(big, "unbounded-00042");
}

}  // namespace
