// Laid-out text: corners of the characters in the formatting rectangle
// centred on the origin, alignment, the width of the widest line, the world
// corners after a matrix, corner arrays that only grow, and the reports.
#include <algorithm>

#include "text_fixture.h"

using apptest::TextFramework;

namespace {

class TextLayout : public TextFramework {
 protected:
  struct Extent {
    float left, top, right, bottom;
  };
  // Corners are stored as x, y pairs, four to a character, so the loop runs over 4 * count points.
  // Top is the smaller y because y grows downwards. A text with no characters leaves the 1e9 start
  // values in place, so the extent means something only once something is laid out.
  static Extent LocalExtent(const krCTextRenderData& text) {
    const float* c = text.localCornersGet();
    Extent e{1e9f, 1e9f, -1e9f, -1e9f};
    for (s32 i = 0; i < 4 * text.characterCountGet(); ++i) {
      e.left = std::min(e.left, c[2 * i]), e.right = std::max(e.right, c[2 * i]);
      e.top = std::min(e.top, c[2 * i + 1]), e.bottom = std::max(e.bottom, c[2 * i + 1]);
    }
    return e;
  }
};

TEST_F(TextLayout, CornersSitInTheRectangleByAlignment) {
  krCTextRenderData text;
  text.textFontSet(krStr("Hello"), Sans(12));
  text.formattingRectSizeSet(200, 50);
  ASSERT_EQ(text.characterCountGet(), 5);
  const s32 width = text.textWidthGet();
  EXPECT_GT(width, 40);
  EXPECT_LT(width, 120);
  const s32 lineHeight = text.engineFontGet()->lineHeight;
  struct Case {
    s32 h, v;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{0, 2}, Case{2, 0}}) {
    text.alignmentSet(c.h, c.v);
    const Extent e = LocalExtent(text);
    // The 200 wide rectangle spans -100 to 100 around the origin. A text 60 wide would start at
    // -100 for code 0, at -30 for code 1 and at 40 for code 2, which puts its right edge on 100.
    const float expectedLeft = c.h == 0 ? -100.0f : c.h == 1 ? -width / 2.0f : 100.0f - width;
    EXPECT_NEAR(e.left, expectedLeft, 1.0f) << c.h << c.v;
    EXPECT_NEAR(e.right - e.left, width, 1.0f) << c.h << c.v;
    const float expectedTop = c.v == 0 ? -25.0f : c.v == 1 ? -lineHeight / 2.0f : 25.0f - lineHeight;
    EXPECT_NEAR(e.top, expectedTop, 1.0f) << c.h << c.v;
    // Every character's corners span the full line height, not the height of its ink, so one line
    // is exactly lineHeight tall.
    EXPECT_EQ(e.bottom - e.top, lineHeight);
  }
  EXPECT_EQ(Output(), "");
}

TEST_F(TextLayout, EachCharacterIsFourCornersOfItsLayoutRectangle) {
  krCTextRenderData text;
  text.textFontSet(krStr("Hi you"), Sans(12));
  text.formattingRectSizeSet(201, 51);  // odd: the truncated half is taken
  text.alignmentSet(0, 0);
  const KvZrFontLayout& layout = text.layoutGet();
  ASSERT_EQ(text.characterCountGet(), static_cast<s32>(layout.characters.Count()));
  const float* c = text.localCornersGet();
  const float h = text.engineFontGet()->lineHeight;
  for (s32 i = 0; i < text.characterCountGet(); ++i) {
    const KvZrFontLayoutChar& ch = layout.characters[static_cast<u32>(i)];
    // Half the rectangle is taken in whole numbers: 201 / 2 gives 100 and 51 / 2 gives 25. An
    // offset of 100.5 or 25.5 would fail the exact comparison below.
    const float x = ch.x - 100.0f, y = ch.y - 25.0f, w = ch.width;
    // The corners run top left, bottom left, bottom right, top right. Code that draws or copies
    // the quads depends on this order.
    const float expected[8] = {x, y, x, y + h, x + w, y + h, x + w, y};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c[8 * i + k], expected[k]) << i << "," << k;
  }
}

TEST_F(TextLayout, TheMatrixCarriesTheCornersAndFollowsNewLayouts) {
  krCTextRenderData text;
  text.textFontSet(krStr("Ab"), Sans(12));
  krAffineMtx2d m;
  m.transformBuild(30.0f, -12.0f, 2.0f, 0.5f, 0.3f);
  text.matrixApply(m);
  auto check = [&](const char* when) {
    for (s32 i = 0; i < 4 * text.characterCountGet(); ++i) {
      float expected[2];
      m.pointTransform(text.localCornersGet() + 2 * i, expected);
      EXPECT_FLOAT_EQ(text.worldCornersGet()[2 * i], expected[0]) << when << i;
      EXPECT_FLOAT_EQ(text.worldCornersGet()[2 * i + 1], expected[1]) << when << i;
    }
  };
  check("applied");
  text.textSet(krStr("Abcdef"));  // a new layout keeps the matrix
  check("relaid");
  // The renderer takes them in the order of the font library's indices.
  const u32 indices[] = {2, 0, 99, 5};
  float copied[4 * 8] = {};
  ASSERT_EQ(text.worldCornersCopy(copied, indices, 4), 3u);
  const u32 expected[] = {2, 0, 5};
  for (u32 q = 0; q < 3; ++q)
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(copied[8 * q + k], text.worldCornersGet()[8 * expected[q] + k]) << q;
  // The fourth quad still holds its initial zero, so the copy wrote nothing past the count it
  // returned.
  EXPECT_EQ(copied[3 * 8], 0.0f);
}

TEST_F(TextLayout, CornerArraysOnlyGrowToExactlyWhatIsNeeded) {
  krCTextRenderData text;
  EXPECT_EQ(text.cornerCapacityGet(), 0);
  text.textFontSet(krStr("Hello"), Sans(12));
  // Capacity counts corners, not characters: five characters need 4 * 5 = 20, and the eleven of
  // "Hello world" below need 44, with no spare room added.
  EXPECT_EQ(text.cornerCapacityGet(), 20);
  const float* arrays = text.localCornersGet();
  text.textSet(krStr("Hi"));
  EXPECT_EQ(text.characterCountGet(), 2);
  EXPECT_EQ(text.cornerCapacityGet(), 20);
  // The same address shows that the shorter text reused the arrays. A text that needs more corners
  // may move them, so a pointer from localCornersGet should not be kept across such a change.
  EXPECT_EQ(text.localCornersGet(), arrays);
  text.textSet(krStr("Hello world"));
  EXPECT_EQ(text.cornerCapacityGet(), 44);
  text.textSet(krStr(""));
  EXPECT_EQ(text.characterCountGet(), 0);
  EXPECT_EQ(text.textWidthGet(), 0);
  EXPECT_EQ(text.cornerCapacityGet(), 44);
}

TEST_F(TextLayout, RectangleSizesAreCutTo16BitsForTheLayout) {
  krCTextRenderData cut, plain;
  for (auto* t : {&cut, &plain}) {
    t->textFontSet(krStr("Hello"), Sans(12));
    // Right alignment makes the character positions depend on the rectangle's width. Aligned left,
    // they would agree whatever width the layout had used.
    t->alignmentSet(2, 1);
  }
  // 65736 is 0x100C8, and its low 16 bits are 0xC8 = 200, so both texts are laid out in the same
  // width. The offset at the end differs by 65736 / 2 - 200 / 2 = 32768.
  cut.formattingRectSizeSet(65536 + 200, 50);
  plain.formattingRectSizeSet(200, 50);
  ASSERT_EQ(cut.characterCountGet(), plain.characterCountGet());
  for (u32 i = 0; i < cut.layoutGet().characters.Count(); ++i)
    EXPECT_EQ(cut.layoutGet().characters[i].x, plain.layoutGet().characters[i].x);
  // The centring offset still takes the whole width.
  EXPECT_EQ(cut.localCornersGet()[0], plain.localCornersGet()[0] - 32768.0f);
}

TEST_F(TextLayout, FontSetResetsAlignmentAndColourAndColourWords) {
  krCTextRenderData text;
  // Without a font: stored, reported, nothing laid out.
  text.textSet(krStr("Wait"));
  text.formattingRectSizeSet(100, 40);
  text.alignmentSet(0, 2);
  EXPECT_EQ(OutputCount("ERROR(krITextRenderData::formattingRectSizeSet) Not initialised.\n"), 1);
  EXPECT_EQ(OutputCount("ERROR(krITextRenderData::alignmentSet) Not initialised.\n"), 1);
  // The total of two leaves no report for textSet: giving a text before the font is allowed, while
  // the rectangle and alignment calls each report.
  EXPECT_EQ(OutputCount("Not initialised.\n"), 2);
  EXPECT_EQ(text.characterCountGet(), 0);
  text.colourSet(krCColour(krStr("ff0000ff")));
  // The string is read as red, green, blue, alpha, but the word holds alpha in its top byte and
  // red in its lowest. In the table below 0.5 * 255 = 127.5 becomes 7F and 0.25 * 255 = 63.75
  // becomes 3F.
  EXPECT_EQ(text.colourWordGet(), 0xFF0000FFu);
  // The font lays out the stored text in the stored rectangle, centred and white.
  text.textFontSet(text.textGet(), Sans(12));
  EXPECT_EQ(text.characterCountGet(), 4);
  EXPECT_EQ(text.formattingSizeGet().x, 100);
  // The alignment stored before was 0 and 2. Setting a font puts both back to 1 but keeps the
  // rectangle, so an alignment or colour that should last has to be set after the font.
  EXPECT_EQ(text.alignmentHGet(), 1);
  EXPECT_EQ(text.alignmentVGet(), 1);
  EXPECT_EQ(text.colourWordGet(), 0xFFFFFFFFu);
  const struct {
    krCColour colour;
    u32 word;
  } colours[] = {
      {krCColour(krStr("ff0000ff")), 0xFF0000FFu},
      {krCColour(krStr("00ff00ff")), 0xFF00FF00u},
      {krCColour(0.5f, 0.25f, 1.0f, 0.5f), 0x7FFF3F7Fu},  // truncated toward zero
      {krCColour(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
  };
  for (const auto& c : colours) EXPECT_EQ(krCTextRenderData::colourWordMake(c.colour), c.word) << std::hex << c.word;
  // The colour changes no layout.
  text.textSet(krStr("x"));
  text.colourSet(krCColour(krStr("0000ffff")));
  EXPECT_EQ(text.colourWordGet(), 0xFFFF0000u);
}

TEST_F(TextLayout, AlignmentOutsideTheCodesIsReportedAndTakenAsTwo) {
  krCTextRenderData text;
  text.textFontSet(krStr("Hello"), Sans(12));
  OutputClear();
  text.alignmentSet(3, -1);
  EXPECT_EQ(OutputCount("ERROR(krCTextRenderData::alignmentSetDo) Unhandled horizontal text alignment.\n"), 1);
  EXPECT_EQ(OutputCount("ERROR(krCTextRenderData::alignmentSetDo) Unhandled vertical text alignment.\n"), 1);
  EXPECT_EQ(text.alignmentHGet(), 2);
  EXPECT_EQ(text.alignmentVGet(), 2);
  // Checks the corners as well as the stored code: setting a real 2 afterwards must leave the
  // right edge where the unknown code 3 put it.
  const float right = LocalExtent(text).right;
  text.alignmentSet(2, 2);
  EXPECT_EQ(LocalExtent(text).right, right);
}

}  // namespace
