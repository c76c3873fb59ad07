// Text layout on bitmap fonts built here (every glyph 10 pixels wide, '1'
// only 4, lines 20 high) and on DejaVu Sans: placement, wrapping rules,
// markup, encodings, right-to-left text, alignment and the line queries.
#include <memory>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"

namespace {

constexpr u32 kCjk[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x3002, 0x3041, 0x3001};

std::unique_ptr<CKvZrFont> Synthetic() {
  auto font = std::make_unique<CKvZrFont>();
  auto* map = new CKvZrFontCharMap();
  auto add = [&](u32 c, u8 advance) {
    map->Add(c, u16(font->glyphs.Count()));
    font->glyphs.Append({advance, 0, advance, 0, 0});
  };
  for (const char* p = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ02345678 ,.-!?{}"; *p; ++p) add(u8(*p), 10);
  add('1', 4);
  for (u32 c : kCjk) add(c, 10);
  add(0x121, 10);  // a Latin letter whose low byte is '!'
  font->charMap = map;
  font->glyphs.Append({0, 0, 0, 0, 0});
  font->blankGlyph = u16(font->glyphs.Count() - 1);
  font->lineHeight = 20;
  font->flags = kKvZrFontUtf8;
  return font;
}

std::string Utf8(u32 c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 63));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 63));
    s += char(0x80 | (c & 63));
  }
  return s;
}

struct LayoutTest : FontLibTest {
  std::unique_ptr<CKvZrFont> font;
  KvZrFontLayout layout;
  KvZrFontState* state = nullptr;
  void SetUp() override {
    FontLibTest::SetUp();
    font = Synthetic();
    state = KvZrFontStateGet();
    ASSERT_TRUE(state);
    state->font = font.get();
  }
  void TearDown() override {
    font.reset();
    FontLibTest::TearDown();
  }
  void Lay(const std::string& text, s32 box, u32 flags = 0) {
    state->boxWidth = box;
    state->flags = flags;
    KvZrFontLayoutText(&layout, text.data(), s32(text.size()));
  }
  // Each line's first and last character (a line runs up to the next one's
// start, so a blank at a break ends the line before it).
  std::vector<std::pair<u32, u32>> Lines() const {
    std::vector<std::pair<u32, u32>> lines;
    for (u32 l = 0; l < layout.GetNumLines(); ++l) lines.push_back({layout.GetLineStart(l), layout.GetLineEnd(l)});
    return lines;
  }
  using Span = std::vector<std::pair<u32, u32>>;
};

TEST_F(LayoutTest, OneLineTextTakesKernlessAdvancesAndTheCharacterSpacing) {
  state->characterSpacing = 2;
  Lay("ab1", 1000);
  ASSERT_EQ(layout.characters.Count(), 3u);
  EXPECT_EQ(layout.characters[1].x, 12);
  EXPECT_EQ(layout.characters[2].x, 24);
  EXPECT_EQ(layout.characters[2].width, 4);
  EXPECT_EQ(layout.textWidth, 28);
  EXPECT_EQ(layout.textHeight, 20);
  EXPECT_EQ(layout.lastLineWidth, 28);
  EXPECT_EQ(layout.GetNumLines(), 1u);
  KvZrFontRect rect;
  layout.GetCharRect(&rect, 1);
  EXPECT_EQ(rect.x, 12);
  EXPECT_EQ(rect.width, 10);
  EXPECT_EQ(rect.height, 20);
}

TEST_F(LayoutTest, WrappingRulesOnTheDocumentedCases) {
  const struct {
    const char* text;
    s32 box;
    u32 flags;
    Span lines;
  } cases[] = {
      // The space before ',' is no break position.
      {"aa bb ,cc", 85, 0, {{0, 2}, {3, 8}}},
      // Overflowing at the ',' itself: it starts the next line.
      {"aa ,b", 35, 0, {{0, 2}, {3, 4}}},
      // A word longer than the box breaks before the first character that
      // does not fit; with 0x100 it runs on to its end.
      {"abcdefghij", 45, 0, {{0, 3}, {4, 7}, {8, 9}}},
      {"abcdefghij", 45, 0x100, {{0, 9}}},
      {"abcdefgh ij", 45, 0x100, {{0, 8}, {9, 10}}},
      {"xy abcdefghij", 45, 0, {{0, 2}, {3, 6}, {7, 10}, {11, 12}}},
      // Character wrap ignores the earlier space.
      {"ab cdef", 55, 0, {{0, 2}, {3, 6}}},
      {"ab cdef", 55, 0x4, {{0, 4}, {5, 6}}},
      // Clip lines: the rest of the line up to its '\n' is dropped.
      {"abcdef\nxy", 25, 0x2, {{0, 6}, {7, 8}}},
      // Hyphens break after themselves.
      {"ab-cd", 45, 0, {{0, 2}, {3, 4}}},
      // Explicit breaks.
      {"ab\ncd", 1000, 0, {{0, 2}, {3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' box " << c.box << " flags " << c.flags);
    Lay(c.text, c.box, c.flags);
    EXPECT_EQ(Lines(), c.lines);
    for (u32 l = 1; l < layout.GetNumLines(); ++l) {
      EXPECT_EQ(layout.characters[layout.GetLineStart(l)].x, 0);
      EXPECT_EQ(layout.characters[layout.GetLineStart(l)].y, s32(l) * 20);
    }
    for (u32 k = 0; k < layout.characters.Count(); ++k)
      if (c.text[k] == ' ' || c.text[k] == '\n') {
        EXPECT_EQ(layout.characters[k].glyph, font->blankGlyph) << k;
        EXPECT_EQ(layout.characters[k].width, 0) << k;
      }
  }
}

TEST_F(LayoutTest, ASpaceBeforeALetterBeyondAsciiIsABreak) {
  Lay("ab " + Utf8(0x121) + Utf8(0x121) + Utf8(0x121), 45);
  EXPECT_EQ(Lines(), (Span{{0, 2}, {3, 5}}));
}

TEST_F(LayoutTest, ClipLinesBlanksTheDroppedCharactersAndSingleLineClipCutsTheText) {
  Lay("abcdef\nxy", 25, 0x2);
  for (u32 k = 3; k < 7; ++k) EXPECT_EQ(layout.characters[k].width, 0) << k;
  Lay("abcdef", 25, 0x8);
  EXPECT_EQ(layout.characters.Count(), 3u);
  EXPECT_EQ(layout.GetNumLines(), 1u);
}

TEST_F(LayoutTest, TextEndingWithALineBreakIsOneLineWithAnEmptyLastLine) {
  Lay("a\n", 1000);
  EXPECT_EQ(layout.GetNumLines(), 1u);
  EXPECT_EQ(layout.lastLineWidth, 0);
  EXPECT_EQ(layout.textHeight, 40);
  EXPECT_EQ(layout.lastLineY, 20);
}

TEST_F(LayoutTest, LineSpacingMovesLaterLinesFurtherDown) {
  state->lineSpacing = 5;
  Lay("ab\ncd\nef", 1000);
  ASSERT_EQ(layout.GetNumLines(), 3u);
  EXPECT_EQ(layout.characters[6].y, 50);
  EXPECT_EQ(layout.textHeight, 70);
  EXPECT_EQ(layout.lastLineY, 50);
  EXPECT_EQ(layout.lastLineWidth, 20);
}

TEST_F(LayoutTest, IdeographsWrapAnywhereButNeverStartALineWithAFullStopOrSmallKana) {
  std::string text;
  for (u32 c : {0x4E00u, 0x4E8Cu, 0x4E09u, 0x3002u, 0x56DBu, 0x4E94u}) text += Utf8(c);
  Lay(text, 35);
  EXPECT_EQ(Lines(), (Span{{0, 1}, {2, 4}, {5, 5}}));
  text.clear();
  for (u32 c : {0x4E00u, 0x4E8Cu, 0x3041u, 0x4E09u}) text += Utf8(c);
  Lay(text, 25);
  EXPECT_EQ(Lines(), (Span{{0, 0}, {1, 2}, {3, 3}}));
  // After the ideographic comma a break is always allowed.
  text.clear();
  for (u32 c : {0x4E00u, 0x3001u, 0x3041u, 0x4E09u}) text += Utf8(c);
  Lay(text, 25);
  EXPECT_EQ(Lines(), (Span{{0, 1}, {2, 3}}));
  // Latin letters never break between themselves by that rule.
  Lay("abcd", 25);
  EXPECT_EQ(Lines(), (Span{{0, 1}, {2, 3}}));
}

const char* g_markupSeen = nullptr;
u32 g_markupCount = 0;
const char* Markup(const char* text, u32 count, void* user) {
  g_markupSeen = text;
  g_markupCount = count;
  EXPECT_EQ(user, nullptr);
  return count == 1 && text[0] == 'x' ? "YZ" : nullptr;
}

TEST_F(LayoutTest, MarkupDoublesBracesAndReplacesWhatTheCallbackReturns) {
  state->markup = Markup;
  const std::string text = "a{{b{x}c{q}d{open";
  Lay(text, 1000);
  std::vector<u16> glyphs;
  for (const KvZrFontLayoutChar& c : layout.characters) glyphs.push_back(c.glyph);
  std::vector<u16> expected;
  for (char c : std::string("a{bYZcd")) expected.push_back(font->charMap->Lookup(u8(c)));
  EXPECT_EQ(glyphs, expected);
  EXPECT_EQ(g_markupSeen, text.data() + 9);  // the last complete markup: 'q'
  EXPECT_EQ(g_markupCount, 1u);
  state->markup = nullptr;
  Lay("{x}", 1000);
  EXPECT_EQ(layout.characters.Count(), 3u);
}

TEST_F(LayoutTest, RightToLeftTextUnderNaturalAlignmentIsRightAlignedAndMirrored) {
  state->alignX = 3;
  Lay(Utf8(0x200F) + "ab", 100);
  ASSERT_EQ(layout.characters.Count(), 2u);  // the mark takes no entry
  EXPECT_EQ(layout.characters[0].x, 90);
  EXPECT_EQ(layout.characters[1].x, 80);
  EXPECT_EQ(state->flags, 0u);  // the caller's flags come back
  Lay("ab", 100);
  EXPECT_EQ(layout.characters[0].x, 0);  // natural alignment of left-to-right text
}

TEST_F(LayoutTest, AlignmentCentresAndRightAlignsLinesAndMovesTextDown) {
  state->boxHeight = 100;
  state->alignX = 1;
  state->alignY = 2;
  Lay("ab\nabcd", 100);
  EXPECT_EQ(layout.characters[0].x, 40);
  EXPECT_EQ(layout.characters[3].x, 30);
  EXPECT_EQ(layout.characters[0].y, 60);
  EXPECT_EQ(layout.characters[3].y, 80);
  state->alignX = 2;
  state->alignY = 1;
  Lay("ab", 100);
  EXPECT_EQ(layout.characters[0].x, 80);
  EXPECT_EQ(layout.characters[0].y, 40);
}

TEST_F(LayoutTest, EvenDigitFlagGivesOneTheRoomOfZero) {
  Lay("10", 1000, 0x10);
  EXPECT_EQ(layout.characters[0].x, 3);  // centred in the room of '0'
  EXPECT_EQ(layout.characters[1].x, 10);
  Lay("10", 1000);
  EXPECT_EQ(layout.characters[1].x, 4);
}

TEST_F(LayoutTest, ScaleShrinksTheBoxTheTextWrapsIn) {
  state->scaleX = 8192;
  Lay("abcd", 50);
  EXPECT_EQ(Lines(), (Span{{0, 1}, {2, 3}}));
  state->scaleX = 6144;  // 1.5: not a whole multiple
  Lay("abcd", 45);
  EXPECT_EQ(Lines(), (Span{{0, 2}, {3, 3}}));
}

TEST_F(LayoutTest, EncodingsAndTheirEdges) {
  const struct {
    u32 encoding;
    bool utf8Font;
    std::string bytes;
    std::vector<u32> characters;
  } cases[] = {
      {kKvZrEncodingUtf16, true, std::string("a\0b\0", 4), {'a', 'b'}},
      {kKvZrEncodingSingleByte, true, "a\xE9", {'a', 0xE9}},
      {kKvZrEncodingUtf8, true, "a" + Utf8(0x4E00), {'a', 0x4E00}},
      // A font without the UTF-8 flag reads UTF-8 byte by byte.
      {kKvZrEncodingUtf8, false, Utf8(0xE9), {0xC3, 0xA9}},
      // A lead byte without its continuation bytes ends the text.
      {kKvZrEncodingUtf8, true, "a\xE4\xB8", {'a'}},
      {kKvZrEncodingUtf8, true, "ab\xF0", {'a', 'b'}},
      // So does a lone continuation byte.
      {kKvZrEncodingUtf8, true, "a\x80z", {'a'}},
      {7, true, "abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " bytes " << c.bytes.size());
    state->encoding = c.encoding;
    font->flags = c.utf8Font ? kKvZrFontUtf8 : 0;
    Lay(c.bytes, 1000);
    std::vector<u32> laid;
    for (const KvZrFontLayoutChar& ch : layout.characters) laid.push_back(ch.glyph);
    std::vector<u32> expected;
    for (u32 ch : c.characters) expected.push_back(font->GlyphFor(ch));
    EXPECT_EQ(laid, expected);
  }
}

TEST_F(LayoutTest, TextEndsAtItsNulWhenTheLengthIsMinusOne) {
  KvZrFontLayoutText(&layout, "abc", -1);
  EXPECT_EQ(layout.characters.Count(), 3u);
  state->encoding = kKvZrEncodingUtf16;
  KvZrFontLayoutText(&layout, "a\0b\0\0\0c\0", -1);
  EXPECT_EQ(layout.characters.Count(), 2u);
}

TEST_F(LayoutTest, NoLayoutWithoutAFontOrBeforeStartUp) {
  Lay("abc", 1000);
  state->font = nullptr;
  Lay("x", 1000);
  EXPECT_EQ(layout.characters.Count(), 3u);
  KvZrFontTerminate();
  KvZrFontLayoutText(&layout, "x", -1);
  EXPECT_EQ(layout.characters.Count(), 3u);
}

TEST_F(LayoutTest, MissingCharactersTakeTheDefaultGlyphOrNoRoom) {
  Lay("a~b", 1000);
  EXPECT_EQ(layout.characters[1].glyph, kKvZrNoGlyph);
  EXPECT_EQ(layout.characters[2].x, 10);
  font->defaultGlyph = font->charMap->Lookup('?');
  Lay("a~b", 1000);
  EXPECT_EQ(layout.characters[1].glyph, font->defaultGlyph);
  EXPECT_EQ(layout.characters[2].x, 20);
}

TEST_F(LayoutTest, TrueTypeTextWrapsAtTheBlankAndStartsTheSecondLineAtZero) {
  std::unique_ptr<CKvZrFont> sans(KvZrFontCreateTTF("rom://DejaVuSans.ttf", 12, -1));
  ASSERT_TRUE(sans);
  state->font = sans.get();
  state->lineSpacing = sans->lineSpacing;  // as the framework copies it
  Lay("AB C", 1000);
  const s32 fits = layout.textWidth;
  Lay("AB CD", fits);
  ASSERT_EQ(layout.GetNumLines(), 2u);
  EXPECT_EQ(Lines(), (Span{{0, 2}, {3, 4}}));  // the blank ends the first line
  EXPECT_EQ(layout.characters[2].glyph, sans->blankGlyph);
  EXPECT_EQ(layout.characters[3].x, 0);
  EXPECT_EQ(layout.characters[3].y, sans->lineHeight + sans->lineSpacing);
  EXPECT_EQ(layout.characters[4].x, sans->Advance(sans->GlyphFor('C')));
  state->font = nullptr;
}

}  // namespace

namespace {

TEST_F(LayoutTest, FirstLineThatOverflowsOnlyByTheOriginMovesDownWhole) {
  state->originX = 30;
  Lay("ab cd", 45);
  // The first line is left empty; the text starts again at x 0 on the next.
  ASSERT_EQ(layout.GetNumLines(), 3u);
  EXPECT_EQ(layout.GetLineStart(1), 0u);
  EXPECT_EQ(layout.characters[0].x, 0);
  EXPECT_EQ(layout.characters[0].y, 20);
  EXPECT_EQ(Lines()[1], (std::pair<u32, u32>{0, 2}));
  EXPECT_EQ(Lines()[2], (std::pair<u32, u32>{3, 4}));
  EXPECT_EQ(layout.characters[3].y, 40);
}

}  // namespace

namespace {

TEST_F(LayoutTest, TextureCoordinatesOfAPageCoverItsGlyphsOnly) {
  // Two pages: glyphs 0-9 ('a' to 'j') on the first, the rest on the second.
  font->pages.Append({nullptr, nullptr, 10, 512});
  font->pages.Append({nullptr, nullptr, u16(font->glyphs.Count()), 1024});
  font->glyphs[1].word1 = 80;   // 'b' at u 80, v 100, 10 wide
  font->glyphs[1].word2 = 100;
  Lay("ak b\nab", 1000);
  ASSERT_EQ(layout.GetNumLines(), 2u);
  u32 size = KvZrFontLayoutSelectionSize(&layout, -1);
  ASSERT_EQ(size, 7u);
  std::vector<u16> pairs(size * 8);
  std::vector<u32> indices(size);
  ASSERT_EQ(KvZrFontLayoutTexCoords(&layout, -1, 0, pairs.data(), indices.data()), 4u);
  EXPECT_EQ(std::vector<u32>(indices.begin(), indices.begin() + 4), (std::vector<u32>{0, 3, 5, 6}));
  EXPECT_EQ(std::vector<u16>(pairs.begin() + 8, pairs.begin() + 16),
            (std::vector<u16>{80, 100, 80, 612, 90, 612, 90, 100}));
  // The second page holds 'k', the blanks and the newline's blank.
  EXPECT_EQ(KvZrFontLayoutTexCoords(&layout, -1, 1, pairs.data(), indices.data()), 3u);
  EXPECT_EQ(indices[0], 1u);
  EXPECT_EQ(pairs[3], 1024);
  // One line only, and pages or lines that do not exist.
  EXPECT_EQ(KvZrFontLayoutSelectionSize(&layout, 1), 2u);
  EXPECT_EQ(KvZrFontLayoutTexCoords(&layout, 1, 0, pairs.data(), indices.data()), 2u);
  EXPECT_EQ(indices[0], 5u);
  EXPECT_EQ(KvZrFontLayoutTexCoords(&layout, 2, 0, pairs.data(), indices.data()), 0u);
  EXPECT_EQ(KvZrFontLayoutTexCoords(&layout, -1, 2, pairs.data(), indices.data()), 0u);
}

TEST_F(LayoutTest, TextureCoordinatesOfATrueTypeFontComeFromItsGlyphCache) {
  std::unique_ptr<CKvZrFont> sans(KvZrFontCreateTTF("rom://DejaVuSans.ttf", 12, -1));
  ASSERT_TRUE(sans);
  state->font = sans.get();
  Lay("A B", 1000);
  std::vector<u16> pairs(3 * 8);
  std::vector<u32> indices(3);
  ASSERT_EQ(KvZrFontLayoutTexCoords(&layout, -1, 0, pairs.data(), indices.data()), 3u);
  const KvZrFontGlyphCache* cache = sans->glyphCache;
  const u16 w = u16(sans->Advance(sans->GlyphFor('A')) * cache->cellWidthFx / cache->cellWidth);
  const u16 u = cache->cellWidthFx, h = cache->cellHeightFx;
  EXPECT_EQ(std::vector<u16>(pairs.begin(), pairs.begin() + 8), (std::vector<u16>{u, 0, u, h, u16(u + w), h, u16(u + w), 0}));
  EXPECT_EQ(pairs[8 + 4], 0);  // the blank has no cell: a zero-width quad
  EXPECT_EQ(pairs[16], 2 * u);  // 'B' in the next cell
  EXPECT_EQ(KvZrFontLayoutTexCoords(&layout, -1, 1, pairs.data(), indices.data()), 0u);
  state->font = nullptr;
}

}  // namespace
