// krStr and krNCoreUtils on their own cases, with the reports they make.
#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krStr.h"
#include "krcore/src/krNCoreUtils.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

// Whether a report with this message went to the runtime's debug output.
bool Reported(const std::string& message) {
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) return true;
  return false;
}

using StringTest = Framework;

TEST_F(StringTest, ChunkReadsWordsQuotedTextsAndSkipsComments) {
  // Leading blanks and a comment up to its line end are skipped before the word. The blank that
  // ends the word is consumed with it.
  krStr text("   # note\n  name = \"a b\" rest");
  EXPECT_EQ(text.chunk(), "name");
  EXPECT_EQ(text, "= \"a b\" rest");
  // chunk stops in front of '=' and does not take it, so the caller has to remove it before
  // reading the value.
  text.erase(0, 1);
  text.trimLeft();
  EXPECT_EQ(text.chunk(), "a b");
  // After a quoted text only the closing quote is consumed, so the blank stays.
  EXPECT_EQ(text, " rest");

  struct Case {
    const char* text;
    const char* chunk;
    const char* left;
  };
  // A leading '=' gives an empty chunk and leaves the text as it was, so a loop over chunks must
  // not wait for it to shrink. A comma is an ordinary character, and a tab ends a word just like a
  // blank.
  const Case cases[] = {{"=x", "", "=x"},        {"a,b", "a,b", ""},       {"", "", ""},
                        {"key=value", "key", "=value"}, {"a\tb", "a", "b"}, {"#only a comment", "", ""}};
  for (const Case& c : cases) {
    krStr s(c.text);
    EXPECT_EQ(s.chunk(), c.chunk) << c.text;
    EXPECT_EQ(s, c.left) << c.text;
  }
  EXPECT_FALSE(Reported("Missing"));

  // Without a closing quote the rest of the text is the chunk, and the missing quote is reported.
  krStr open("\"abc");
  EXPECT_EQ(open.chunk(), "abc");
  EXPECT_EQ(open, "");
  EXPECT_TRUE(Reported("ERROR(krStr::chunk) Missing '\"' in string.\n"));
}

TEST_F(StringTest, ReplaceRemoveAndDecodeTable) {
  struct Case {
    const char* operation;
    const char* in;
    const char* out;
  };
  // Four percent signs end as one, so the result of a replacement is searched again. Tags are
  // recognised in their escaped form. In the second tag case a loose &gt; stands before the first
  // &lt;, and everything from that &lt; on goes. Lowering changes ASCII letters only: the two
  // bytes of the accented capital stay.
  const Case cases[] = {
      {"percent", "100%%%% sure", "100% sure"},
      {"tags", "a&lt;b&gt;c&lt;i&gt;d", "acd"},
      {"tags", "x &gt; y &lt;b&gt;z", "x &gt; y "},
      {"decode", "&amp;Tom &amp;amp; Jerry&lt;br&gt;&quot;hi&quot;", "Tom & Jerry\n\"hi\""},
      {"decode", "a&#160;b&#45;c&apos;", "a b-c'"},
      {"entities", "&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"lower", "AbC\xC3\x89Z", "abc\xC3\x89z"},
  };
  for (const Case& c : cases) {
    krStr s(c.in);
    std::string op = c.operation;
    if (op == "percent") s.replaceAll("%%", "%");
    if (op == "tags") s.removeXmlTags();
    if (op == "decode") s.xmlTextDecode();
    if (op == "entities") s.xmlEntitiesReplace();
    if (op == "lower") s.toLower();
    EXPECT_EQ(s, c.out) << op << " on " << c.in;
  }
  // None of the tag cases counts as unterminated, not even the one with the loose closing marker.
  EXPECT_FALSE(Reported("XML tag"));
}

TEST_F(StringTest, OverlappingReplacementAndUnterminatedTagEnd) {
  krStr greeting("Hello %NAME, bye %NAME");
  // The replacement contains the searched text. It must not be replaced again, or the loop would
  // never end.
  greeting.replaceAll("%NAME", "x%NAME");
  EXPECT_EQ(greeting, "Hello x%NAME, bye x%NAME");

  krStr open("a &lt;b and no end");
  open.removeXmlTags();
  // A tag that never closes is reported and the text left alone, so no content is lost.
  EXPECT_EQ(open, "a &lt;b and no end");
  EXPECT_TRUE(Reported("ERROR(krStr::removeXmlTags) XML tag appears to not be terminated"));

  // A closing marker straight before the opening one: the rest goes.
  krStr reversed("ab&gt;&lt;cd");
  reversed.removeXmlTags();
  EXPECT_EQ(reversed, "ab&gt;");
}

TEST_F(StringTest, Utf8CountingTruncatingAndAppending) {
  // Four characters of one, two, three and four bytes.
  const krStr four("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(four.characterCountGet(), 4u);
  // A continuation byte without its lead counts as one character.
  EXPECT_EQ(krStr("\x80").characterCountGet(), 1u);
  EXPECT_EQ(krStr("").characterCountGet(), 0u);
  // A lead byte announcing more bytes than the text has counts once, and
  // counting stops at a zero byte inside the buffer.
  EXPECT_EQ(krStr("ab\xF0").characterCountGet(), 3u);
  // The explicit length of 5 keeps the zero byte and what follows it in the string; the count
  // still ends at 2.
  EXPECT_EQ(krStr(std::string("ab\0cd", 5)).characterCountGet(), 2u);

  krStr three("a\xC3\xA9\xE2\x82\xAC");
  // The limit is in characters, not bytes: two of them keep three bytes here.
  three.truncate(2);
  EXPECT_EQ(three, "a\xC3\xA9");
  krStr same("a\xC3\xA9\xE2\x82\xAC");
  // A limit beyond the three characters changes nothing.
  same.truncate(5);
  EXPECT_EQ(same, "a\xC3\xA9\xE2\x82\xAC");
  // The lead byte announces more bytes than there are; cutting to zero must still empty the text.
  krStr broken("\xF0\x9F");
  broken.truncate(0);
  EXPECT_EQ(broken, "");

  krStr appended;
  // Appending a number appends that code point in UTF-8; the four values take one, two, three and
  // four bytes.
  appended += 0x41;
  appended += 0xE9;
  appended += 0x20AC;
  appended += 0x1F600;
  EXPECT_EQ(appended, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_FALSE(Reported("Invalid Unicode value"));
  krStr invalid;
  // Needs 22 bits, while the four-byte form carries 21. The top bit is lost, which leaves only the
  // marker bits, and the value is reported.
  invalid += 0x200000;
  EXPECT_EQ(invalid, "\xF0\x80\x80\x80");
  EXPECT_TRUE(Reported("ERROR(krStr::operator +=) Invalid Unicode value"));
}

// Texts that differ only in letter case fold to one text; letters without a
// lower case of their own, other characters and broken UTF-8 stay as they are.
TEST_F(StringTest, CaseFoldingLowersTheLettersOfEveryScriptItKnowsAndKeepsTheRest) {
  // Both small sigmas fold to the same letter, so a word matches whether or not its last letter
  // has the final form. The overlong A is not decoded and therefore not lowered. In the last case
  // the literal is split because A would otherwise be read as part of the hex escape.
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"Ann O'Neil-SMITH 42", "ann o'neil-smith 42"},
      {"\xC3\x84RGER \xC3\x98 \xC3\x9E \xC3\x97", "\xC3\xA4rger \xC3\xB8 \xC3\xBE \xC3\x97"},  // \xC3\x97: the sign \u00D7
      {"\xC5\x81UKASZ \xC5\xB8 \xC4\x8C \xC5\xBD", "\xC5\x82ukasz \xC3\xBF \xC4\x8D \xC5\xBE"},
      {"\xC4\xB0 \xC4\xB1", "\xC4\xB0 \xC4\xB1"},  // Turkish dotted and dotless i keep apart
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91 \xCF\x82", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xCF\x83"},
      {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D \xD0\x81", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD \xD1\x91"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3", "\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3"},  // three and four bytes, a cut letter
      {"\xC1\x81 \xC3" "A", "\xC1\x81 \xC3" "a"},  // an overlong A, a lead byte before a letter
  };
  // Compared as plain bytes, so broken sequences are checked exactly.
  for (const auto& c : cases) EXPECT_EQ(std::string(krStr(c.text).caseFoldedGet()), c.folded) << c.text;
  EXPECT_EQ(krStr("Zo\xC3\xAB").caseFoldedGet(), krStr("ZO\xC3\x8B").caseFoldedGet());
  // Folding must not make a name equal to a longer one that starts with it.
  EXPECT_NE(krStr("Ann").caseFoldedGet(), krStr("Anna").caseFoldedGet());
}

TEST_F(StringTest, TokensCutsAndNumbers) {
  krStr list("a,b,c");
  // The token and its separator are both removed from the text.
  EXPECT_EQ(list.tokenGet(","), "a");
  EXPECT_EQ(list, "b,c");
  krStr single("abc");
  // Without a separator the whole text is the token and nothing remains.
  EXPECT_EQ(single.tokenGet(","), "abc");
  EXPECT_EQ(single, "");

  krStr path("a/b/c.png");
  // Cuts everything through the last '/', while fromLastRemove below cuts from the last '.' to the
  // end; together they leave the bare file name.
  path.upToLastRemove("/");
  EXPECT_EQ(path, "c.png");
  path.fromLastRemove(".");
  EXPECT_EQ(path, "c");

  krStr range;
  // The numbers are a start and a length: three characters from index 2.
  range.characterRangeGet("abcdef", 2, 3);
  EXPECT_EQ(range, "cde");
  EXPECT_TRUE(krStr("abcdef").prefixEqual("abcxyz", 3));
  EXPECT_TRUE(krStr::equal("abc", krStr("abc")));
  EXPECT_TRUE(krStr::notEqual("abc", krStr("abcd")));

  EXPECT_EQ(krStr::floatToStr(0.5f), "0.5");
  EXPECT_EQ(krStr::floatToStr(0.75f), "0.75");
  EXPECT_EQ(krStr::floatToStr(1.0f), "1");
  // Six significant digits are kept, so 1234567 loses its last digit and switches to exponent
  // form.
  EXPECT_EQ(krStr::floatToStr(1234567.0f), "1.23457e+06");
  EXPECT_EQ(krStr::s32ToStr(-7), "-7");
  EXPECT_EQ(krStr::u32ToStr(4294967295u), "4294967295");
  // Leading blanks are skipped and reading stops at the first character that is no digit; text
  // without a number gives 0.
  EXPECT_EQ(krStr(" 12ab").s32Get(), 12);
  EXPECT_EQ(krStr("x").s32Get(), 0);
  // Too large for 32 bits: the result stops at the largest value instead of wrapping.
  EXPECT_EQ(krStr("99999999999").s32Get(), 2147483647);
  EXPECT_FLOAT_EQ(krStr("2.5e1z").floatGet(), 25.0f);
  EXPECT_EQ(krStr::textPlusStr("ab", krStr("cd")), "abcd");
  EXPECT_EQ(krStr::strPlusText(krStr("ab"), "cd"), "abcd");
}

using CoreUtilsTest = Framework;

TEST_F(CoreUtilsTest, FilesReadWholeAndAsLines) {
  enginehost::WriteFile(Rom("bom.txt"), "\xEF\xBB\xBFhello");
  enginehost::WriteFile(Rom("empty.txt"), "");
  enginehost::WriteFile(Rom("crlf.txt"), "x\r\ny\r\n");
  enginehost::WriteFile(Rom("gaps.txt"), "a\n\nb");
  enginehost::WriteFile(Rom("lf.txt"), "\n");
  // The length of 9 is given because the zero byte would otherwise end the literal early.
  enginehost::WriteFile(Rom("zero.txt"), std::string("ab\ncd\0ef\n", 9));

  // The three bytes of the byte order mark are not part of the text.
  EXPECT_EQ(krNCoreUtils::strGetFromFile(krCResourceName("rom://bom.txt", 0)), "hello");
  EXPECT_EQ(krNCoreUtils::strGetFromFile(krCResourceName("rom://empty.txt", 0)), "");
  // An empty file is a valid one and makes no report, unlike a missing one.
  EXPECT_TRUE(DebugOutput().empty());

  using Lines = std::vector<krStr>;
  // The carriage returns go, and the final line end does not add an empty line.
  EXPECT_EQ(krNCoreUtils::textFileReadToVector(krCResourceName("rom://crlf.txt", 0)), (Lines{"x", "y"}));
  EXPECT_EQ(krNCoreUtils::textFileReadToVector(krCResourceName("rom://gaps.txt", 0)), (Lines{"a", "", "b"}));
  EXPECT_EQ(krNCoreUtils::textFileReadToVector(krCResourceName("rom://lf.txt", 0)), (Lines{""}));
  // A line ends at a zero byte, so "ef" is dropped.
  EXPECT_EQ(krNCoreUtils::textFileReadToVector(krCResourceName("rom://zero.txt", 0)), (Lines{"ab", "cd"}));

  EXPECT_TRUE(krNCoreUtils::textFileReadToVector(krCResourceName("rom://none.txt", 0)).empty());
  EXPECT_TRUE(Reported("ERROR(krNCoreUtils::textFileReadToVector) File rom://none.txt does not exist.\n"));
}

TEST_F(CoreUtilsTest, Utf8StepsStayInsideTheText) {
  struct Case {
    std::string text;
    std::vector<std::string> steps;  // what each call appends
  };
  // A step takes a whole tag in angle brackets or one whole character. An unclosed tag runs to the
  // end of the text.
  const Case cases[] = {
      {"<b>c", {"<b>", "c"}},
      {"\xC3\xA9x", {"\xC3\xA9", "x"}},
      {"\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80"}},
      {"<no end", {"<no end"}},
      {"\xE2\x82", {""}},  // announces two bytes, one is left
  };
  for (const Case& c : cases) {
    krStr text(c.text);
    // A byte offset that the calls advance, so it has to live across the steps.
    u32 position = 0;
    for (const std::string& expected : c.steps) {
      krStr out;
      krNCoreUtils::utf8TextDecode(text, out, position);
      EXPECT_EQ(out, expected) << c.text;
    }
    // Even the cut character, which appends nothing, moves the position to the end and not past
    // it.
    EXPECT_EQ(position, c.text.size()) << c.text;
  }
  EXPECT_EQ(krNCoreUtils::unicodeExtraCharacterCountGet(0xC3), 1u);
  EXPECT_EQ(krNCoreUtils::unicodeExtraCharacterCountGet(0xE2), 2u);
  EXPECT_EQ(krNCoreUtils::unicodeExtraCharacterCountGet(0xF0), 3u);
  // Has to stand before the next call, which makes this very report.
  EXPECT_FALSE(Reported("Too many"));
  EXPECT_EQ(krNCoreUtils::unicodeExtraCharacterCountGet(0xF8), 4u);
  EXPECT_TRUE(Reported("Too many unicode extra characters reported!"));
}

TEST_F(CoreUtilsTest, RandomSequenceAndMaths) {
  krNCoreUtils::randomSeed(0);
  // With seed 0 the state after one step is 2531011. Its upper half, 2531011 >> 16, is 38, and the
  // result is the two combined by exclusive or.
  EXPECT_EQ(krNCoreUtils::randomGet(), 2531011u ^ 38u);
  krNCoreUtils::randomSeed(1);
  // The figure fits a step of state * 214013 + 2531011: seed 1 gives 2745024, its upper half is
  // 41, the exclusive or is 2745065, and the remainder by 10 is 5.
  EXPECT_EQ(krNCoreUtils::randomRangeGet(10), 5u);
  krNCoreUtils::randomSeed(7);
  u32 first = krNCoreUtils::randomGet();
  krNCoreUtils::randomSeed(7);
  // A range of 1 can only give 0, but the call still has to advance the sequence.
  EXPECT_EQ(krNCoreUtils::randomRangeGet(1), 0u);
  EXPECT_NE(krNCoreUtils::randomGet(), first);  // the range call stepped the state

  EXPECT_FLOAT_EQ(krNCoreUtils::sqrt(9.0f), 3.0f);
  EXPECT_NEAR(krNCoreUtils::atan2(1.0f, 0.0f), 1.5707964f, 1e-6f);
  EXPECT_EQ(krNCoreUtils::abs(-5), 5);
  // The smallest value has no positive counterpart in 32 bits and comes back unchanged.
  EXPECT_EQ(krNCoreUtils::abs(-2147483647 - 1), -2147483647 - 1);
  EXPECT_TRUE(krNCoreUtils::isDigit('7'));
  EXPECT_FALSE(krNCoreUtils::isDigit('a'));
}

}  // namespace
