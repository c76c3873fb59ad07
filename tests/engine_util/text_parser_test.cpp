// The text parser's token readers over memory and file sources.
#include <string>

#include "engine/util/kv_text_parser.h"
#include "engine_util_fixture.h"

namespace {

// Each test puts text on a parser as a memory or file source, takes tokens off it in order and
// compares them with literals, so a read depends on where the one before it stopped. An empty
// string means that the source has run out, and asking again gives the same answer. The helper
// reads into a 64-byte stack buffer and returns a copy; its size argument can lower the limit
// given to the parser but must not go above 64.
std::string Read(CKvTextParser& p, int size = 64) {
  char buffer[64];
  p.ReadString(buffer, size);
  return buffer;
}

TEST(TextParserTest, ReadStringQuotesEscapesAndTheEnd) {
  CKvTextParser p;
  p.PushMemory("  \"a b\\\"c\" d", "mem");
  EXPECT_EQ(Read(p), "a b\"c");
  EXPECT_EQ(Read(p), "d");
  EXPECT_EQ(Read(p), "");
  EXPECT_EQ(Read(p), "");

  CKvTextParser q;
  q.PushMemory("a\\n \\\\x\tlong-token\r\nz", "mem");
  EXPECT_EQ(Read(q), "a\\n");  // no escape sequences besides \\ and \"
  EXPECT_EQ(Read(q), "\\x");
  EXPECT_EQ(Read(q, 5), "long");  // cut to size - 1
  // The cut token was consumed whole: "-token" is not returned as a token of its own.
  EXPECT_EQ(Read(q), "z");
  EXPECT_EQ(q.Line(), 2);
}

TEST(TextParserTest, ReadBlockNestsBracketsAndStopsAtTheOuterClose) {
  CKvTextParser p;
  p.PushMemory("{1,{2,3}} x", "mem");
  char block[64];
  p.ReadBlock(block, sizeof block);
  EXPECT_STREQ(block, "{1,{2,3}}");
  EXPECT_EQ(Read(p), "x");

  CKvTextParser q;
  q.PushMemory("  [a {b] c] plain next", "mem");
  q.ReadBlock(block, sizeof block);
  // Depth is counted without regard to the bracket's kind: "[" makes 1, "{" makes 2, the first "]"
  // goes back to 1 and the second ends the block at 0.
  EXPECT_STREQ(block, "[a {b] c]");
  q.ReadBlock(block, sizeof block);
  // With no bracket ahead, ReadBlock gives one plain token.
  EXPECT_STREQ(block, "plain");
  q.ReadBlock(block, sizeof block);
  EXPECT_STREQ(block, "next");
  q.ReadBlock(block, sizeof block);
  EXPECT_STREQ(block, "");
}

TEST(TextParserTest, NumbersAndArrays) {
  CKvTextParser p;
  p.PushMemory("-42 {1, 2, \"3\"} {7,x,8,9} {1.5 -2.25,3e1} {4294967295} {5 6}", "mem");
  s32 i = 0;
  p.ReadInt(&i);
  EXPECT_EQ(i, -42);
  u16 shorts[4] = {0, 0, 0, 99};
  p.ReadIntArray(shorts, 4, 3);
  EXPECT_EQ(shorts[0], 1);
  EXPECT_EQ(shorts[1], 2);
  EXPECT_EQ(shorts[2], 3);
  // Three values for four elements: the last element keeps its 99.
  EXPECT_EQ(shorts[3], 99);
  u8 bytes[2] = {0, 0};
  p.ReadIntArray(bytes, 2, 0);  // x does not convert and uses no element; 9 is past the count
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[1], 8);
  float floats[3] = {};
  // The read starts at the third group, so the array read before it went on to its closing brace
  // even though its count was already used up.
  p.ReadFloatArray(floats, 3);
  EXPECT_FLOAT_EQ(floats[0], 1.5f);
  EXPECT_FLOAT_EQ(floats[1], -2.25f);
  EXPECT_FLOAT_EQ(floats[2], 30.0f);
  u32 big = 0;
  p.ReadIntArray(&big, 1, 5);
  // 4294967295 is 2^32 - 1, beyond the range of s32, so a conversion limited to signed 32 bits
  // would fail here.
  EXPECT_EQ(big, 4294967295u);
  s32 untouched[2] = {1, 1};
  p.ReadIntArray(untouched, 2, 9);  // an unknown element type stores nothing
  EXPECT_EQ(untouched[0], 1);
}

TEST_F(EngineUtilTest, PeekThenReadGiveTheSameTokenFromFilesAndMemory) {
  enginehost::WriteFile(enginehost::RamFolder() + "/p.txt", "  first \"second one\"\nthird");
  vktFile* f = vktFileOpen("ram://p.txt", "rb");
  ASSERT_NE(f, nullptr);
  CKvTextParser p;
  p.PushFile(f, "ram://p.txt");
  // Sources stack: the text pushed last is read first, and Pop goes back to the file, still at its
  // beginning.
  p.PushMemory("alpha beta", "inner");
  char a[32], b[32];
  p.PeekString(a, sizeof a);
  p.ReadString(b, sizeof b);
  EXPECT_STREQ(a, "alpha");
  EXPECT_STREQ(b, "alpha");
  EXPECT_STREQ(p.SourceName(), "inner");
  p.Pop();
  EXPECT_STREQ(p.SourceName(), "ram://p.txt");
  for (const char* token : {"first", "second one", "third", ""}) {
    p.PeekString(a, sizeof a);
    p.ReadString(b, sizeof b);
    EXPECT_STREQ(a, token);
    EXPECT_STREQ(b, token);
  }
  vktFileClose(f);
}

TEST(StringListTest, FindsIgnoringCaseAndKeepsTheIndexOtherwise) {
  // The null entry ends the list, since no length is passed.
  const char* list[] = {"none", "Add", "MULTIPLY", nullptr};
  s32 index = -7;
  EXPECT_TRUE(KvStringListFind("multiply", list, &index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(KvStringListFind("mul", list, &index));
  // "mul" is just the beginning of an entry and does not match, so index still holds the 2 of the
  // search before.
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(KvStringListFind("ADD", list, &index));
  EXPECT_EQ(index, 1);
}

}  // namespace
