// The text sprite component: its settings in order with their words and
// reports, the static text setter, and the corners following the entity.
#include "text_fixture.h"

using apptest::TextFramework;

namespace {

class TextSprite : public TextFramework {
 protected:
  krCTextSpriteComponent* Sprite(const std::string& settings, const char* name = "label") {
    return TextEntity<krCTextSpriteComponent>(name, krNIds::krCTextSpriteComponent, settings);
  }
  // The name in these settings is the one the set-up reports print, while the name handed to
  // Sprite goes to the entity. The two can differ, as in the missing font test, where the report
  // says "a" although the entity is called "label".
  static constexpr const char* kHello =
      "font = \"fonts/dejavusans.ttf\", fontSize = \"12\", textKey = \"hello\", name = \"label\",\r\n";
};

TEST_F(TextSprite, SettingsGiveTextFontRectangleAlignmentAndColour) {
  krCTextSpriteComponent* sprite = Sprite(std::string(kHello) +
                                          "colourRGBA = \"ff0000ff\", width = \"200\", height = \"50\","
                                          " alignmentH = \"left\", alignmentV = \"top\",\r\n");
  krCTextRenderData& data = sprite->renderDataGet();
  EXPECT_EQ(sprite->textGet(), "Hello");
  EXPECT_EQ(data.fontGet(), Sans(12));
  EXPECT_EQ(data.formattingSizeGet().x, 200);
  EXPECT_EQ(data.formattingSizeGet().y, 50);
  EXPECT_EQ(data.alignmentHGet(), 0);
  EXPECT_EQ(data.alignmentVGet(), 0);
  EXPECT_EQ(data.colourWordGet(), 0xFF0000FFu);
  EXPECT_EQ(data.characterCountGet(), 5);
  // The left edge of a 200 wide rectangle centred on the origin is -100, and with left alignment
  // the first character begins right there.
  EXPECT_EQ(data.localCornersGet()[0], -100.0f);  // the first character at the rectangle's left
  EXPECT_EQ(sprite->textWidthGet(), data.textWidthGet());
  EXPECT_GT(sprite->textWidthGet(), 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(TextSprite, AlignmentWordsAreExactAndCaseSensitive) {
  // A null word leaves the setting out altogether, while an empty one writes it with no value.
  // Both give the centred default silently; only a word that is present and unknown is reported,
  // and it too ends up centred.
  const struct {
    const char* h;
    const char* v;
    s32 alignH, alignV;
    const char* report;
  } cases[] = {
      {"left", "top", 0, 0, nullptr},
      {"centre", "middle", 1, 1, nullptr},
      {"right", "bottom", 2, 2, nullptr},
      {nullptr, nullptr, 1, 1, nullptr},
      {"", "", 1, 1, nullptr},
      {"Left", nullptr, 1, 1, "Unknown alignmentH for TextSprite label (Left). Use 'left', 'centre' or 'right'.\n"},
      {"center", nullptr, 1, 1,
       "Unknown alignmentH for TextSprite label (center). Use 'left', 'centre' or 'right'.\n"},
      {nullptr, "Top", 1, 1, "Unknown alignmentV for TextSprite label (Top). Use 'top', 'middle' or 'bottom'.\n"},
  };
  for (const auto& c : cases) {
    std::string settings = kHello;
    if (c.h) settings += std::string("alignmentH = \"") + c.h + "\",\r\n";
    if (c.v) settings += std::string("alignmentV = \"") + c.v + "\",\r\n";
    OutputClear();
    krCTextRenderData& data = Sprite(settings)->renderDataGet();
    const std::string what = std::string(c.h ? c.h : "-") + "/" + (c.v ? c.v : "-");
    EXPECT_EQ(data.alignmentHGet(), c.alignH) << what;
    EXPECT_EQ(data.alignmentVGet(), c.alignV) << what;
    if (c.report) {
      // The text must match up to the line break, with the sprite's name and the rejected word in
      // it, and appear once. Each case starts from cleared output, so reports of earlier rows
      // don't count.
      EXPECT_EQ(OutputCount(std::string("ERROR(krCTextSpriteComponent::alignmentInitFromVarTable) ") + c.report), 1)
          << what << "\n"
          << Output();
    } else {
      EXPECT_EQ(Output(), "") << what;
    }
  }
}

TEST_F(TextSprite, SizesOfZeroOrLessKeepTheCanvasSize) {
  // Width and height fall back separately: with only a width of 200 given, the height stays at the
  // canvas's 240. Zero and negative sizes count as not given and are not reported.
  const struct {
    const char* extra;
    s32 width, height;
  } cases[] = {
      {"", 320, 240},
      {"width = \"200\",", 200, 240},
      {"height = \"-5\", width = \"0\",", 320, 240},
      {"width = \"7\", height = \"9\",", 7, 9},
  };
  for (const auto& c : cases) {
    krCTextRenderData& data = Sprite(std::string(kHello) + c.extra)->renderDataGet();
    EXPECT_EQ(data.formattingSizeGet().x, c.width) << c.extra;
    EXPECT_EQ(data.formattingSizeGet().y, c.height) << c.extra;
  }
  EXPECT_EQ(Output(), "");
}

TEST_F(TextSprite, MissingFontOrSizeIsReportedAndSetUpGoesOn) {
  krCTextSpriteComponent* noFont = Sprite("fontSize = \"12\", textKey = \"hello\", name = \"a\",");
  EXPECT_EQ(OutputCount("ERROR(krCTextSpriteComponent::textAndFontInitFromVarTable) No font set for text sprite a.\n"),
            1);
  EXPECT_EQ(noFont->textGet(), "Hello");
  // Without a font the text is kept but not laid out, so there are no characters to draw, although
  // the sprite exists and can be asked for its text.
  EXPECT_EQ(noFont->renderDataGet().characterCountGet(), 0);
  OutputClear();
  krCTextSpriteComponent* noSize = Sprite("font = \"fonts/dejavusans.ttf\", textKey = \"hello\", name = \"b\",");
  // A missing size reads as 0, which is the value the report shows in brackets. The text is still
  // stored, as it is with the font missing.
  EXPECT_EQ(OutputCount("ERROR(krCTextSpriteComponent::textAndFontInitFromVarTable) Invalid font size for text sprite "
                        "b (0).\n"),
            1);
  EXPECT_EQ(noSize->textGet(), "Hello");
  OutputClear();
  // No text key: no text, laid out all the same.
  krCTextSpriteComponent* empty = Sprite("font = \"fonts/dejavusans.ttf\", fontSize = \"12\",");
  EXPECT_EQ(empty->textGet(), "");
  EXPECT_TRUE(empty->renderDataGet().isInitialised());
  EXPECT_EQ(empty->textWidthGet(), 0);
  EXPECT_EQ(Output(), "");
}

// A count whose digits outgrow its box: with "shrinkToFit" it stands on one
// line of the box at a smaller size, keeps its alignment and colour, and a
// count that fits again goes back to the element's size; without the
// setting it breaks into lines.
TEST_F(TextSprite, ShrinkToFitKeepsACountOnOneLineOfItsBox) {
  // Both sprites share these settings and differ only in shrinkToFit, so any difference in their
  // layout comes from that setting.
  const std::string count =
      "font = \"fonts/dejavusans.ttf\", fontSize = \"12\", name = \"label\", width = \"96\", height = \"48\","
      " alignmentH = \"right\", colourRGBA = \"fff0c0ff\",\r\n";
  krCTextSpriteComponent* shrinking = Sprite(count + "shrinkToFit = \"true\",\r\n");
  krCTextSpriteComponent* plain = Sprite(count, "plain");
  for (krCTextSpriteComponent* sprite : {shrinking, plain}) sprite->textSet("2147483647");
  // Shows that the ten digits really don't fit on one line at size 12. If they did, the checks on
  // the shrunken sprite would pass without any shrinking.
  EXPECT_GT(plain->renderDataGet().layoutGet().GetNumLines(), 1u);

  krCTextRenderData& data = shrinking->renderDataGet();
  EXPECT_EQ(data.layoutGet().GetNumLines(), 1u);
  EXPECT_LE(data.textWidthGet(), 96);
  // The largest size that fits, not just any: one size more breaks it.
  s32 size = 11;
  while (size > 1 && data.fontGet() != Sans(size)) --size;
  // The loop above counts down from 11 until the sprite's font matches. If none matches it stops
  // at 1, and this check then fails unless the font is in fact size 1.
  ASSERT_EQ(data.fontGet(), Sans(size));
  krCTextRenderData larger;
  larger.textFontSet("2147483647", Sans(size + 1));
  larger.formattingRectSizeSet(96, 48);
  // Too large means either of two things: the text breaks into lines, or it stays on one line and
  // runs wider than the 96 of the box.
  EXPECT_TRUE(larger.layoutGet().GetNumLines() > 1 || larger.textWidthGet() > 96) << size;
  // Setting a font resets alignment to centred and colour to white, so a change of size has to put
  // the element's own values back. The colour fff0c0ff becomes the word FFC0F0FF because red and
  // blue trade places.
  EXPECT_EQ(data.alignmentHGet(), krITextRenderData::kAlignRight);
  EXPECT_EQ(data.colourWordGet(), 0xFFC0F0FFu);

  shrinking->textSet("150");
  // The size is worked out afresh for each text from the element's own 12. Starting from the last,
  // smaller size would leave "150" small for good.
  EXPECT_EQ(data.fontGet(), Sans(12));
  EXPECT_EQ(data.layoutGet().GetNumLines(), 1u);
  EXPECT_EQ(Output(), "");
}

TEST_F(TextSprite, StaticTextSetFindsOnlyTheTextSpriteIdentifier) {
  krCTextSpriteComponent* sprite = Sprite(kHello, "score");
  krCTextSpriteComponent::textSet(sprite->entityGet(), krStr("1234"));
  EXPECT_EQ(sprite->textGet(), "1234");
  EXPECT_EQ(sprite->renderDataGet().characterCountGet(), 4);
  // This entity has a text component too, but under the revealing identifier. The static setter
  // looks up the plain text sprite's identifier only, so it reports the entity by its own name,
  // "typed", and leaves the text as it was.
  auto* revealing = TextEntity<krCRevealingTextSpriteComponent>("typed", krNIds::krCRevealingTextSpriteComponent,
                                                                kHello);
  OutputClear();
  krCTextSpriteComponent::textSet(revealing->entityGet(), krStr("new"));
  EXPECT_EQ(OutputCount("ERROR(krCTextSpriteComponent::textSet) Entity typed does not have a TextSpriteComponent.\n"),
            1);
  EXPECT_EQ(revealing->fullTextGet(), "Hello");
}

TEST_F(TextSprite, FontSetAndColourSetForwardToTheRenderData) {
  krCTextSpriteComponent* sprite =
      Sprite(std::string(kHello) + "colourRGBA = \"00ff00ff\", alignmentH = \"left\",");
  sprite->textFontSet(krStr("Big"), Sans(24));
  EXPECT_EQ(sprite->textGet(), "Big");
  EXPECT_EQ(sprite->renderDataGet().fontGet(), Sans(24));
  // The green and the left alignment from the settings are gone, because a new font resets both.
  // The colour set afterwards stays, which makes font first, colour second the order to use.
  EXPECT_EQ(sprite->renderDataGet().colourWordGet(), 0xFFFFFFFFu);
  EXPECT_EQ(sprite->renderDataGet().alignmentHGet(), 1);
  sprite->colourSet(krCColour(krStr("0000ffff")));
  EXPECT_EQ(sprite->renderDataGet().colourWordGet(), 0xFFFF0000u);
}

TEST_F(TextSprite, CornersFollowTheEntity) {
  krCTextSpriteComponent* sprite = Sprite(std::string(kHello) + "width = \"200\", height = \"50\",");
  krCEntity* entity = sprite->entityGet();
  entity->posXYSet(40, -10);
  // The entity has just been moved, so the display is updated before the world corners are read. A
  // time of 0 is enough for that.
  krIDisplay::instanceGet()->update(0);
  const krCTextRenderData& data = sprite->renderDataGet();
  ASSERT_GT(data.characterCountGet(), 0);
  for (s32 i = 0; i < 4 * data.characterCountGet(); ++i) {
    float expected[2];
    entity->matrixGet().pointTransform(data.localCornersGet() + 2 * i, expected);
    EXPECT_FLOAT_EQ(data.worldCornersGet()[2 * i], expected[0]);
    EXPECT_FLOAT_EQ(data.worldCornersGet()[2 * i + 1], expected[1]);
  }
  // The display root puts the canvas origin at the screen centre (160, 120).
  EXPECT_NEAR(data.worldCornersGet()[0] - data.localCornersGet()[0], 200.0f, 0.01f);
}

TEST_F(TextSprite, TheFactoryMakesBothTextComponents) {
  krCEntity entity(krStr("e"));
  // The cast checks which class was made, not merely that something came back, so swapped creators
  // for the two identifiers would be noticed.
  EXPECT_NE(dynamic_cast<krCTextSpriteComponent*>(entity.componentAdd(krNIds::krCTextSpriteComponent)), nullptr);
  EXPECT_NE(dynamic_cast<krCRevealingTextSpriteComponent*>(
                entity.componentAdd(krNIds::krCRevealingTextSpriteComponent)),
            nullptr);
}

}  // namespace
