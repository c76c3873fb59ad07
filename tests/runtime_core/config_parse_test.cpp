/*
 * Feeds configuration texts to the parser and reads the stored settings back. Parse runs a text
 * through line splitting, conditions and expressions into the store, and Get looks up the result
 * by section and key, with nullopt for a setting that was not stored. Later lines see what earlier
 * lines stored, so the order within a text matters. Tests that loop over cases call Reset before
 * each one to start from an empty store. The last test skips the parser and writes to the store
 * directly.
 */
#include <string>

#include "config_fixture.h"

namespace {

using std::nullopt;

// Section and key match without regard to case, and a repeated key keeps its last value. Lines
// before the first section or under "[]" are dropped. Blanks at the end go even inside quotes, an
// unknown escape such as \q keeps its backslash, and an empty value stores nothing while a pair of
// quotes stays as two characters.
TEST_F(ConfigTest, SectionsKeysAndValues) {
  Parse(
      "early = 1\n"
      "[VKT]\n"
      "MEMSIZE = 5\n"
      "Twice = first\n"
      "Twice = second\n"
      "  [ab]   \n"
      "c=joined\n"
      "[text]\n"
      "quoted = \"hello  \"\n"
      "comment = val # note\n"
      "slashes = val2 // note\n"
      "hashInQuotes = \"x#y//z\"\n"
      "escapes = line\\nnext\\tcol\\q\n"
      "empty =\n"
      "emptyQuoted = \"\"\n"
      "spaced=   padded value   \n"
      "# a = comment\n"
      "// b = comment\n"
      "[]\n"
      "dropped = 1\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {"vkt", "MemSize", "5"},
      {"Vkt", "twice", "second"},
      {"a", "bc", "joined"},  // no separator between section and key in the hash
      {"text", "quoted", "hello"},
      {"text", "comment", "val"},
      {"text", "slashes", "val2"},
      {"text", "hashInQuotes", "x#y//z"},
      {"text", "escapes", "line\nnext\tcol\\q"},
      {"text", "empty", nullopt},
      {"text", "emptyQuoted", "\"\""},
      {"text", "spaced", "padded value"},
      {"text", "a", nullopt},
      {"text", "dropped", nullopt},
      {"", "dropped", nullopt},
      {"", "early", nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key), c.want) << "[" << c.section << "] " << c.key;
}

TEST_F(ConfigTest, LongLinesAndLongValues) {
  // 5 + 1018 = 1023 characters, the most that one read takes as a line. No line feed follows, so
  // the second text starts exactly where the first read stops.
  std::string first = "a = 1" + std::string(1018, ' ');
  std::string second = "b = 2" + std::string(972, ' ');
  ASSERT_EQ(first.size(), 1023u);
  // 127 characters is the longest value the parser stores. With 128 the whole entry is dropped,
  // not cut, and a key of 128 characters goes the same way.
  std::string value127(127, 'v'), value128(128, 'w');
  Parse("[s]\n" + first + second + "\nc = " + value127 + "\nd = " + value128 + "\n" + std::string(128, 'k') + " = x\n");
  EXPECT_EQ(Get("s", "a"), "1");
  EXPECT_EQ(Get("s", "b"), "2");  // the rest of a long line reads as the next line
  EXPECT_EQ(Get("s", "c"), value127);
  EXPECT_EQ(Get("s", "d"), nullopt);
  EXPECT_EQ(ConfigEntryCount(), 4 + 3);  // the screen values and a, b, c
}

// A value is calculated only when it holds a bracketed setting together with an operator, so
// "[vkt] MemSize" and "5 + 3" stay plain text. With MemSize at 1000, X gives 1000 * 2 + 4096 =
// 6096 and LeadTimes gives 24 + 1000 * 2 = 2024. Before stands ahead of MemSize and finds nothing
// to read; a missing setting or trailing words also leave no entry.
TEST_F(ConfigTest, ExpressionsReadEarlierSettings) {
  Parse(
      "[vkt]\n"
      "Before = [vkt] MemSize * 2 + 4096\n"
      "MemSize = 1000\n"
      "X = [vkt] MemSize * 2 + 4096\n"
      "Plus = [VKT] MEMSIZE + 0x10\n"
      "Times = [vkt] MemSize * 3\n"
      "Lead = 24 + [vkt] MemSize\n"
      "LeadTimes = 24 + [vkt] MemSize * 2\n"
      "Junk = [vkt] MemSize * 2 + 4096 more\n"
      "Missing = [vkt] Nothing + 1\n"
      "Plain = [vkt] MemSize\n"
      "Sum = 5 + 3\n");
  struct Case {
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {"Before", nullopt}, {"X", "6096"},           {"Plus", "1016"},       {"Times", "3000"},
      {"Lead", "1024"},    {"LeadTimes", "2024"},   {"Junk", nullopt},      {"Missing", nullopt},
      {"Plain", "[vkt] MemSize"}, {"Sum", "5 + 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get("vkt", c.key), c.want) << c.key;
}

// The version rows place the system at 6.2: ">= 6.2" and "== 6.2" hold while "< 6.2" does not. The
// ID rows accept 2, alone, in a list or inside a range, and also the quoted name. Setting rows
// compare with MemSize = 2000, so 0x7d0, which is 2000, passes "<=". A missing setting fails even
// "!=", and a condition that cannot be understood does not apply.
TEST_F(ConfigTest, ConditionsTable) {
  struct Case {
    const char* condition;
    bool applies;
  } cases[] = {
      {"{OS = WINDOWS}", true},
      {"{os=windows}", true},
      {"{OS = WINDOWS }", false},  // trailing space is part of the value
      {"{OS = LINUX}", false},
      {"{OS = ANY}", true},
      {"{OS = WINDOWS >= 5.1}", true},
      {"{OS = WINDOWS>=6.2}", true},
      {"{OS = WINDOWS == 6.2}", true},
      {"{OS = WINDOWS < 6.2}", false},
      {"{OS = WINDOWS > 6.1}", true},
      {"{OS = WINDOWS >= 10.0}", false},
      {"{OS = LINUX >= 1.0}", false},
      {"{CLASS = ANY}", true},
      {"{CLASS = PHONE}", false},
      {"{ID = WINDOWS 1 - 3}", true},
      {"{ID = WINDOWS 3-9}", false},
      {"{ID = LINUX 1-3}", false},
      {"{ID = WINDOWS 5, 2}", true},
      {"{ID = WINDOWS 5, \"windows desktop\"}", true},
      {"{ID = WINDOWS 2,}", true},
      {"{ID = WINDOWS 7}", false},
      {"{ID = WINDOWS x}", false},
      {"{[vkt] MemSize > 1000}", true},
      {"{[vkt] MemSize >= 2000}", true},
      {"{[vkt] MemSize < 1000}", false},
      {"{[vkt] MemSize <= 0x7d0}", true},
      {"{[vkt] Missing > 1000}", false},
      {"{[vkt] Name == ABC}", true},
      {"{[vkt] Name != ABC}", false},
      {"{[vkt] Name != \"other\"}", true},
      {"{[vkt] Missing != x}", false},
      {"{[vkt] MemSize = 2000}", false},  // a single '=' is no operator
      {"{[vkt] Name > 5}", false},        // not an integer
      {"{[vkt] MemSize > many}", false},
      {"{WEATHER = SUNNY}", false},
      {"{nonsense}", false},
  };
  for (const Case& c : cases) {
    Reset();
    // The [vkt] settings come first because the condition reads them from the store while the text
    // is being parsed. Only k sits inside the block; "after" follows its end and must be stored
    // whatever the condition says.
    Parse(std::string("[vkt]\nMemSize = 2000\nName = abc\n[t]\n") + c.condition + "\nk = 1\n{}\nafter = 1\n");
    EXPECT_EQ(Get("t", "k").has_value(), c.applies) << c.condition;
    EXPECT_EQ(Get("t", "after"), "1") << c.condition;  // "{}" ends the block
  }
  // A block left open at the end of a text ends with it.
  Reset();
  // The open block here does not apply, so if it carried over into the next text, "next" would be
  // skipped as well.
  Parse("[t]\n{OS = NONE}\nk = 1\n");
  Parse("[t]\nnext = 1\n");
  EXPECT_EQ(Get("t", "k"), nullopt);
  EXPECT_EQ(Get("t", "next"), "1");
}

TEST_F(ConfigTest, ScreenSizeFollowsTheDesktop) {
  struct Case {
    s32 w, h;
    const char* condition;
    bool applies;
  } cases[] = {
      {640, 480, "{SCREENSIZE = VGA}", true},
      {640, 480, "{DispAreaQ = vga}", true},
      {640, 480, "{screensize = SVGA}", false},
      {800, 600, "{SCREENSIZE = VGA}", false},
      {800, 600, "{SCREENSIZE = SVGA}", true},
      {176, 208, "{SCREENSIZE = QCIF}", true},
      {1024, 768, "{SCREENSIZE = SVGA}", true},
      {1280, 1024, "{SCREENSIZE = XGA}", true},
      {1920, 1080, "{SCREENSIZE = VGA}", false},
      {1920, 1080, "{SCREENSIZE = XGA}", false},
      {1920, 1080, "{SCREENSIZE = ANY}", true},
  };
  for (const Case& c : cases) {
    Reset();
    // The size has to be in place before Parse, which derives the screen values that the condition
    // is compared with.
    ConfigSetDesktopSizeOverride(c.w, c.h);
    Parse(std::string("[t]\n") + c.condition + "\nk = 1\n");
    EXPECT_EQ(Get("t", "k").has_value(), c.applies) << c.w << "x" << c.h << " " << c.condition;
  }
  // 1000 x 700 rounds up to 1024 x 768 = 786432 for SCREENSIZE and DispAreaQ, while the other two
  // keep the exact product, 700000.
  ConfigSetDesktopSizeOverride(1000, 700);
  // Even an empty text makes the parser store the screen values anew.
  Parse("");
  EXPECT_EQ(Get("vkt", "SCREENSIZE"), "786432");  // 1024 x 768
  EXPECT_EQ(Get("vkt", "DispAreaQ"), "786432");
  EXPECT_EQ(Get("vkt", "SCREENSIZE_NQ"), "700000");
  EXPECT_EQ(Get("vkt", "DispArea"), "700000");
  // A size of 0 x 0 takes the override away, so the default desktop size counts again.
  ConfigSetDesktopSizeOverride(0, 0);
  Parse("");
  EXPECT_EQ(Get("vkt", "SCREENSIZE"), std::to_string(2048 * 1152));  // 1920 x 1080 by default, rounded up
}

TEST_F(ConfigTest, StoreSharesEqualTextsAndGrows) {
  // Odd numbers store "odd" and even ones "even", so 200 entries need only two value texts. The
  // direct call adds no screen values, which makes the count exactly 200.
  for (int i = 0; i < 200; ++i) ConfigSetString("grow", ("k" + std::to_string(i)).c_str(), i % 2 ? "odd" : "even");
  EXPECT_EQ(ConfigEntryCount(), 200);
  EXPECT_EQ(Get("grow", "k199"), "odd");
  EXPECT_EQ(Get("grow", "k0"), "even");
  const char* a = nullptr;
  const char* b = nullptr;
  ASSERT_TRUE(ConfigEntryGet(1, nullptr, &a));
  ASSERT_TRUE(ConfigEntryGet(3, nullptr, &b));
  // Compares the pointers, not the characters: entries 1 and 3 must refer to the same stored text.
  EXPECT_EQ(a, b);  // one copy of "odd"
  // The limit of 127 characters belongs to the parser; a direct set keeps more. Reading back into
  // 256 bytes gives the first 255 characters and a terminator.
  std::string big(300, 'b');
  ConfigSetString("grow", "big", big.c_str());
  char out[256];
  EXPECT_EQ(vktConfigGetString("grow", "big", out), 0);
  EXPECT_EQ(std::string(out), big.substr(0, 255));
}

}  // namespace
