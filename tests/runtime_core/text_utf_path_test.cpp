/*
 * Checks the conversions between UTF-8 and UTF-16, the string and memory helpers, and the path
 * functions. ToUtf16 and ToUtf8 wrap the conversions in a measure-then-convert pair, which the
 * table and round-trip tests build on. The other tests call the functions directly on small
 * buffers, where the return value and the bytes left behind show how a full destination is
 * handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text.h"

namespace {

std::vector<vktWChar> ToUtf16(const std::string& bytes) {
  // With a null destination the call only counts units. The second call gets exactly that much
  // room and must report the same count, so each use also checks that measuring and converting
  // agree.
  s32 n = vktUtf8ToUtf16(bytes.data(), static_cast<s32>(bytes.size()), nullptr, 0);
  std::vector<vktWChar> units(n > 0 ? n : 0);
  if (n > 0) {
    EXPECT_EQ(vktUtf8ToUtf16(bytes.data(), static_cast<s32>(bytes.size()), units.data(), n), n);
  }
  return units;
}

std::string ToUtf8(const std::vector<vktWChar>& units) {
  // The length is passed explicitly, so no terminator is converted or counted, and zeros inside
  // the data would not end it.
  s32 n = vktUtf16ToUtf8(units.data(), static_cast<s32>(units.size()), nullptr, 0);
  std::string bytes(n > 0 ? n : 0, '\0');
  if (n > 0) {
    EXPECT_EQ(vktUtf16ToUtf8(units.data(), static_cast<s32>(units.size()), bytes.data(), n), n);
  }
  return bytes;
}

using Units = std::vector<vktWChar>;
constexpr vktWChar R = 0xFFFD;

TEST(TextUtf, Utf8ToUtf16Table) {
  // The rows show how far a damaged sequence reaches: a lead byte and the continuations that
  // really follow it turn into one U+FFFD, and the next ordinary character survives. E0 A0 80 is
  // the smallest valid 3-byte form, 0x800, right next to the overlong one.
  struct Case {
    std::string bytes;
    Units units;
  } cases[] = {
      {"A\xC3\xA9", {'A', 0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xC0\x80", {R}},                         // overlong 2-byte
      {"\xC1\xBFx", {R, 'x'}},
      {"\xE0\x80\x80x", {R, 'x'}},               // overlong 3-byte
      {"\xE0\xA0\x80", {0x800}},
      {"\x80x", {R, 'x'}},                       // continuation without a lead
      {"\xC3x", {R, 'x'}},                       // lead, then no continuation: only the lead goes
      {"\xE2\x82x", {R, 'x'}},                   // 3-byte lead and one continuation go
      {"\xF0\x9F\x98\x80!", {R, '!'}},           // 4-byte emoji: one U+FFFD
      {"\xF8\x88\x80\x80\x80z", {R, 'z'}},       // 5-byte
      {"\xFC\x84\x80\x80\x80\x80z", {R, 'z'}},   // 6-byte
      {"\xFE\xFFz", {R, R, 'z'}},
      {"ab\xE2\x82", {'a', 'b', R}},             // cut off by the end: one U+FFFD and done
      {"\xF0\x9F", {R}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.bytes), c.units) << c.bytes;
}

TEST(TextUtf, LengthsAndFullDestinations) {
  vktWChar units[4];
  EXPECT_EQ(vktUtf8ToUtf16("abc", -1, nullptr, 0), 4);  // the terminator counts
  EXPECT_EQ(vktUtf8ToUtf16("abc", -1, units, 4), 4);
  EXPECT_EQ(units[3], 0);
  // Five letters and the terminator need 6 units, so 4 are too few and the result is -1.
  EXPECT_EQ(vktUtf8ToUtf16("abcde", -1, units, 4), -1);

  const vktWChar euro[] = {0x20AC, 0};
  char bytes[8];
  EXPECT_EQ(vktUtf16ToUtf8(euro, 1, bytes, 8), 3);
  EXPECT_EQ(std::string(bytes, 3), "\xE2\x82\xAC");
  EXPECT_EQ(vktUtf16ToUtf8(euro, 1, bytes, 2), -1);
  EXPECT_EQ(vktUtf16ToUtf8(euro, -1, nullptr, 0), 4);
  // The characters need 1, 2 and 3 bytes, 6 before the terminator, against a limit of 5. The first
  // 3 bytes are written before the failure shows.
  const vktWChar mixed[] = {'a', 0x7FF, 0x800, 0};
  EXPECT_EQ(vktUtf16ToUtf8(mixed, 4, bytes, 5), -1);  // 'a' and the 2-byte character fit, then not
  EXPECT_EQ(std::string(bytes, 3), "a\xDF\xBF");
}

TEST(TextUtf, RoundTrips) {
  Units every;
  // Steps of 7 also land on single surrogates, which must survive the trip as well. Zero is left
  // out.
  for (u32 u = 1; u < 0x10000; u += 7) every.push_back(static_cast<vktWChar>(u));
  every.push_back(0xD83D);  // a surrogate pair goes unit by unit and comes back the same
  every.push_back(0xDE00);
  EXPECT_EQ(ToUtf16(ToUtf8(every)), every);

  // The literal is split after \x9F because a hex escape would otherwise take the following e as
  // another digit.
  std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 100";
  EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
  // Damaged input settles on U+FFFD, which then round-trips.
  Units damaged = ToUtf16("x\xC0\x80y\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf16(ToUtf8(damaged)), damaged);
}

TEST(TextString, Helpers) {
  char buffer[16];
  // Returns the full source length, 10, whatever fits; a result at or above the size means the
  // text was cut. Four letters and the terminator fill the 5 bytes.
  EXPECT_EQ(vktStrLCpy(buffer, "abcdefghij", 5), 10);
  EXPECT_STREQ(buffer, "abcd");
  // Here too the result is the length wanted, 4 + 3 = 7, while the size of 6 leaves room for just
  // one more letter.
  EXPECT_EQ(vktStrLCat(buffer, "xyz", 6), 7);
  EXPECT_STREQ(buffer, "abcdx");
  vktMemSet(buffer, 'q', sizeof buffer);
  // A short source is padded with zeros up to the count of 5, so only the sixth byte still holds
  // q.
  vktStrNCpy(buffer, "ab", 5);
  EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0q", 6));
  // The count limits the characters added; the terminator comes on top of it.
  vktStrNCat(buffer, "cdef", 2);
  EXPECT_STREQ(buffer, "abcd");
  // 0xE9 would be negative as a signed char and sort before a.
  EXPECT_LT(vktStrCmp("a", "\xE9"), 0);  // unsigned byte order
  EXPECT_EQ(vktStrNCmp("abcX", "abcY", 3), 0);
  EXPECT_EQ(vktStrICmp("MemSize", "MEMSIZE"), 0);
  EXPECT_GT(vktStrNICmp("abd", "ABC", 3), 0);
  EXPECT_STREQ(vktStrChr("a/b/c", '/'), "/b/c");
  EXPECT_STREQ(vktStrRChr("a/b/c", '/'), "/c");
  // An empty search text is never found here, unlike C's strstr, which returns the start.
  EXPECT_EQ(vktStrStr("", ""), nullptr);
  EXPECT_STREQ(vktStrStr("rom://x", "://"), "://x");
  EXPECT_EQ(vktStrNLen("abcdef", 3), 3);

  struct Number {
    const char* text;
    s32 base;
    bool automatic;
    s32 value;
    s32 used;
  } numbers[] = {
      {"0x1A", 16, false, 26, 4}, {"-12z", 10, false, -12, 3}, {"0755", 0, false, 493, 4},
      {"0x1A", 0, false, 26, 4},  {"0xg", 0, true, 0, 1},      {"0x1f", 0, true, 31, 4},
      {"+7", 0, false, 7, 2},     {"z", 10, false, 0, 0},
  };
  // The end pointer shows how much was used. Base 0 reads the prefix: 0755 is octal, 7 * 64 + 5 *
  // 8 + 5 = 493. For "0xg" no hex digit follows the x, so only the 0 counts and one character is
  // used. "z" uses none.
  for (const Number& n : numbers) {
    char* end = nullptr;
    s32 v = n.automatic ? vktStrToLongAuto(n.text, &end, n.base) : vktStrToLong(n.text, &end, n.base);
    EXPECT_EQ(v, n.value) << n.text;
    EXPECT_EQ(end - n.text, n.used) << n.text;
  }

  alignas(4) char words[40], copy[40];
  for (s32 i = 0; i < 40; ++i) words[i] = static_cast<char>(i);
  vktMemCpy(copy, words, 40);
  EXPECT_EQ(vktMemCmp(copy, words, 40), 0);
  // Source and target overlap by 19 bytes. A plain copy from the front would spread words[0] over
  // the whole range, and words[20] would be 0 instead of 19.
  vktMemMove(words + 1, words, 20);  // overlapping, forwards
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[20], 19);
  vktMemMove(words, words + 1, 20);  // backwards
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[19], 19);
  vktMemZero(copy, 0);
  EXPECT_EQ(copy[0], 0);
}

// A ".." removes the folder before it, but stays when there is none left to remove, as in
// "a/../../b", and never eats a drive such as "c:". The root stays "/", and a path that cancels
// out completely becomes ".". Blanks at the end of a part are dropped, and the double slash after
// a drive name is kept while others shrink to one.
TEST(TextPath, Table) {
  struct Case {
    const char* path;
    bool lower;
    const char* want;
  } cases[] = {
      {"a/./b//c/../d/", true, "a/b/d"},
      {"ROM://Data\\File.TXT", true, "rom://data/file.txt"},
      {"ROM://Data\\File.TXT", false, "ROM://Data/File.TXT"},
      {"rom://x//y/", true, "rom://x/y"},
      {"A/./b/../C.TXT", true, "a/c.txt"},
      {"a/..", true, "."},
      {"/a/..", true, "/"},
      {"/", true, "/"},
      {".", true, "."},
      {"./a", true, "a"},
      {"../a", true, "../a"},
      {"../..", true, "../.."},
      {"a/../../b", true, "../b"},
      {"c:/..", true, "c:/.."},
      {"a/b \t/", true, "a/b"},
      {"a/.b/.", true, "a/.b"},
      {"rom://", true, "rom://"},
  };
  for (const Case& c : cases) {
    char out[128];
    EXPECT_TRUE(PathNormalise(c.path, out, sizeof out, c.lower));
    EXPECT_STREQ(out, c.want) << c.path;
  }
  char small[4];
  // A result that does not fit makes the call return false.
  EXPECT_FALSE(PathNormalise("abcdef", small, sizeof small, true));

  char buffer[32];
  vktStrCpy(buffer, "a/");
  // Both sides bring a slash and only one is kept. With an empty left side, below, the leading
  // slash stays.
  PathJoin(buffer, sizeof buffer, "/b");
  EXPECT_STREQ(buffer, "a/b");
  buffer[0] = 0;
  PathJoin(buffer, sizeof buffer, "/b");
  EXPECT_STREQ(buffer, "/b");
  PathDirName("a/b//c", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a/b");
  PathDirName("/c", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/");
  // Backslashes separate folders too. The flag removes the last extension only, so name.tar.gz
  // becomes name.tar.
  PathFileName("rom://x\\y\\name.tar.gz", buffer, sizeof buffer, true);
  EXPECT_STREQ(buffer, "name.tar");
  PathFileName("rom://x/name.txt", buffer, sizeof buffer, false);
  EXPECT_STREQ(buffer, "name.txt");
  EXPECT_STREQ(PathExtension("a/b.txt"), "txt");
  EXPECT_STREQ(PathExtension("a/b."), "");
  // The dot belongs to the folder, so the file itself has no extension.
  EXPECT_STREQ(PathExtension("a.d/b"), "");
  EXPECT_TRUE(PathHasDrive("raw:///tmp"));
  EXPECT_STREQ(PathStripDrive("raw:///tmp"), "/tmp");
  EXPECT_STREQ(PathStripDrive("plain"), "plain");
}

}  // namespace
