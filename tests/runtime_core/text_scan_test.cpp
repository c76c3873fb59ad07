/*
 * Checks vktSscanf conversion by conversion: the return value counts assignments, and the targets
 * show what was stored. Several tests preset a target with a marker so that an untouched one can
 * be recognised. The last test scans no values itself; it searches the runtime's sources for
 * vktSscanf calls and rejects formats that read text without a width.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/text/text.h"

namespace {

TEST(TextScan, KeyEqualsNumbers) {
  char key[32] = {};
  s32 a = 0, b = 0;
  // A width of 31 leaves one byte of the 32 for the terminator. %i takes the base from the prefix,
  // so 0x1f becomes 31.
  EXPECT_EQ(vktSscanf("key = 12 0x1f", "%31s = %d %i", key, &a, &b), 3);
  EXPECT_STREQ(key, "key");
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 31);

  char left[32] = {}, right[32] = {};
  EXPECT_EQ(vktSscanf("name=value", "%31[^=]=%31s", left, right), 2);
  EXPECT_STREQ(left, "name");
  EXPECT_STREQ(right, "value");
}

TEST(TextScan, IntegerTable) {
  struct Case {
    const char* text;
    const char* format;
    s32 assigned;
    s32 value;
  } cases[] = {
      {"42", "%d", 1, 42},          {"-17", "%d", 1, -17},      {"+8", "%i", 1, 8},
      {"0x10", "%i", 1, 16},        {"0X1f", "%i", 1, 31},      {"010", "%i", 1, 8},
      {"12abc", "%i", 1, 12},       {"abc", "%i", 0, 7},        {"-", "%d", 0, 7},
      {"ff", "%x", 1, 255},         {"0xff", "%X", 1, 255},     {"777", "%o", 1, 511},
      {"12345", "%3d", 1, 123},     {"1,234,567", "%'d", 1, 1234567},
      {"1,234", "%d", 1, 1},        {"   9", "%d", 1, 9},       {"", "%d", 0, 7},
      {"4294967295", "%u", 1, -1},  {"0x", "%i", 1, 0},
  };
  for (const Case& c : cases) {
    // 7 marks a target that was not written; rows with 0 assignments must leave it alone.
    // "4294967295" read with %u has all 32 bits set and so shows as -1 in a signed variable.
    s32 value = 7;
    EXPECT_EQ(vktSscanf(c.text, c.format, &value), c.assigned) << c.text << " " << c.format;
    EXPECT_EQ(value, c.value) << c.text << " " << c.format;
  }
}

TEST(TextScan, SizesCountsAndSuppression) {
  s16 half = 0;
  s64 wide = 0;
  void* pointer = nullptr;
  s32 consumed = -1, plain = 0;
  // The size letters must match the targets: %hd stores 16 bits, %lld stores 64, and %p reads hex
  // digits without needing 0x.
  EXPECT_EQ(vktSscanf("-2 123456789012 7fff00001234", "%hd %lld %p", &half, &wide, &pointer), 3);
  EXPECT_EQ(half, -2);
  EXPECT_EQ(wide, 123456789012LL);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 0x7fff00001234ULL);

  // %*s reads "skip" without storing or counting it. %n then gives the characters used so far, and
  // "skip 5 " with the blank matched by the format makes 7.
  EXPECT_EQ(vktSscanf("skip 5 rest", "%*s %d %n", &plain, &consumed), 1);  // %n is no assignment
  EXPECT_EQ(plain, 5);
  EXPECT_EQ(consumed, 7);
  EXPECT_EQ(vktSscanf("1 - 9", "%u - %u", &plain, &consumed), 2);
  EXPECT_EQ(consumed, 9);
  EXPECT_EQ(vktSscanf("50%", "%d%%", &plain), 1);
  EXPECT_EQ(vktSscanf("5 x", "%d y %d", &plain, &consumed), 1);  // a mismatch ends the scan
}

TEST(TextScan, TextsSetsAndChars) {
  char a[16], b[16], c[4] = {'-', '-', '-', '-'};
  // A ] right after the opening bracket is an ordinary member, a-c is a range and the last - is
  // literal. The first set therefore takes "ab]-c" and stops at d, which the second set picks up
  // before the =.
  EXPECT_EQ(vktSscanf("ab]-cd=ef", "%15[]a-c-]%15[^=]", a, b), 2);
  EXPECT_STREQ(a, "ab]-c");
  EXPECT_STREQ(b, "d");
  EXPECT_EQ(vktSscanf("xyz", "%3c", c), 1);
  // The fourth character is still the dash it started with, so %3c wrote exactly three.
  EXPECT_EQ(std::string(c, 4), "xyz-");  // no terminator
  EXPECT_EQ(vktSscanf("=x", "%15[^=]", a), 0);  // a set needs at least one character
  EXPECT_EQ(vktSscanf("zyx", "%15[z-a]", a), 1);  // a descending range is three literals
  EXPECT_STREQ(a, "z");
  // The width ends the first text in the middle of a word, and the next conversion goes on from
  // there.
  EXPECT_EQ(vktSscanf("abcdefgh", "%4s%15s", a, b), 2);
  EXPECT_STREQ(a, "abcd");
  EXPECT_STREQ(b, "efgh");
  // Format bytes of 0x80 and above match whole UTF-8 sequences.
  EXPECT_EQ(vktSscanf("\xE2\x82\xAC" "5", "\xE2\x82\xAC%d", &c[0]), 1);

  vktWChar w[8] = {};
  // The three bytes of the euro sign become one 16-bit unit, and the blank ends the text.
  EXPECT_EQ(vktSscanf("\xE2\x82\xAC" "a b", "%7ls", w), 1);
  EXPECT_EQ(w[0], 0x20AC);
  EXPECT_EQ(w[1], 'a');
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(vktSscanf("\xC3(", "%7ls", w), 0);  // a malformed sequence ends the scan
}

TEST(TextScan, Reals) {
  float f = 0;
  double d = 0;
  EXPECT_EQ(vktSscanf("3.25 -1.5e3", "%f %lf", &f, &d), 2);
  EXPECT_EQ(f, 3.25f);
  EXPECT_EQ(d, -1500.0);
  // A number too large for a double is held at DBL_MAX and still counts as assigned; one too
  // small, below, becomes 0.
  EXPECT_EQ(vktSscanf("1e1000 1e-1000", "%lf", &d), 1);
  EXPECT_EQ(d, DBL_MAX);
  EXPECT_EQ(vktSscanf("1e-1000", "%lf", &d), 1);
  EXPECT_EQ(d, 0.0);
  // Two characters of "0.", 58 zeros and then the 1 as the 59th decimal digit, so the value is
  // 1e-59 and the 999 behind it is ignored.
  std::string longFraction = "0." + std::string(58, '0') + "1" + "999";  // digits past the 59th do not count
  EXPECT_EQ(vktSscanf(longFraction.c_str(), "%lf", &d), 1);
  EXPECT_EQ(d, 1e-59);
  // A lone point has no digits and is no number.
  EXPECT_EQ(vktSscanf(".", "%lf", &d), 0);
  EXPECT_EQ(vktSscanf("2e", "%lf%n", &d, &f), 1);
  // An e without digits after it does not spoil the number in front of it.
  EXPECT_EQ(d, 2.0);
}

// Every %s or %[ that the runtime scans into a buffer names its width.
TEST(TextScan, RuntimeScansIntoFixedBuffersHaveWidths) {
  // Captures the first string literal after the call's opening bracket. [^;] keeps the match from
  // running on into a later statement.
  std::regex call(R"(vktSscanf\s*\([^;]*?"((?:[^"\\]|\\.)*)\")");
  // Finds %s, %[ and their l or h forms when no digit or * comes between, so %31s and %*s pass
  // while %s and %ls are caught.
  std::regex unbounded(R"(%(?:[^0-9*%a-zA-Z\[]*)(?:l|h)?(?:s|\[))");
  s32 calls = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VKT_SOURCE_DIR "/runtime")) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    // The regex iterators point into this string, so it has to live as long as the loop.
    std::string source = text.str();
    for (auto m = std::sregex_iterator(source.begin(), source.end(), call); m != std::sregex_iterator(); ++m) {
      ++calls;
      std::string format = (*m)[1];
      EXPECT_FALSE(std::regex_search(format, unbounded)) << entry.path() << ": \"" << format << "\"";
    }
  }
  EXPECT_GT(calls, 0);  // the pattern still finds the runtime's scans
}

}  // namespace
