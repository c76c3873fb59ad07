// Fonts: the manager's key rule, one font per key loaded once, and a font
// file that cannot be opened.
#include "text_fixture.h"

using apptest::TextFramework;

namespace {

class Fonts : public TextFramework {};

TEST_F(Fonts, KeysAreTheBaseNameFollowedByTheSize) {
  const struct {
    const char* path;
    s32 size;
    const char* key;
  } cases[] = {
      {"fonts/dejavusans.ttf", 12, "dejavusans12"},
      {"Fonts/DejaVuSans.TTF", 12, "dejavusans12"},  // names are folded
      {"dejavusans", 7, "dejavusans7"},
      {"deep/er/name.x.ttf", 0, "name.x0"},
      {"a.b/file", 10, "a10"},  // the last "." goes first, file name and all
      {"x.ttf", -3, "x-3"},
      {"font1.ttf", 23, "font123"},
      {"font.ttf", 123, "font123"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(krCFontManager::keyMake(krCResourceName(c.path, 0), c.size), c.key) << c.path << " " << c.size;
}

TEST_F(Fonts, EachKeyLoadsOnceAndTheManagerOwnsTheFonts) {
  RomWrite("other/dejavusans.otf", "not a font");
  krCFontManager* fonts = krCFontManager::instanceGet();
  krIFont* twelve = Sans(12);
  ASSERT_NE(twelve, nullptr);
  auto* engine12 = static_cast<krCFont*>(twelve)->engineFontGet();
  ASSERT_NE(engine12, nullptr);
  // The same key from another folder and extension: the first font, no new load.
  EXPECT_EQ(fonts->fontGet(krCResourceName("other/dejavusans.otf", 0), 12), twelve);
  EXPECT_EQ(Sans(12), twelve);
  EXPECT_EQ(fonts->fontCountGet(), 1u);
  // Once loaded, the file is not read again.
  std::remove(Rom("fonts/dejavusans.ttf").c_str());
  EXPECT_EQ(Sans(12), twelve);
  EXPECT_TRUE(enginehost::Shown().empty());
  RomWrite("fonts/dejavusans.ttf", enginehost::ReadFile(kSystemSans));
  // Another size is another font, with taller lines.
  krIFont* big = Sans(24);
  ASSERT_NE(big, twelve);
  auto* engine24 = static_cast<krCFont*>(big)->engineFontGet();
  ASSERT_NE(engine24, nullptr);
  EXPECT_GT(engine24->lineHeight, engine12->lineHeight + 8);
  EXPECT_EQ(fonts->fontCountGet(), 2u);
  EXPECT_EQ(Output(), "");
}

TEST_F(Fonts, AFileThatCannotBeOpenedIsTriedAndReportedOnce) {
  krCFontManager* fonts = krCFontManager::instanceGet();
  krIFont* missing = fonts->fontGet(krCResourceName("fonts/missing.ttf", 0), 12);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(static_cast<krCFont*>(missing)->engineFontGet(), nullptr);
  EXPECT_EQ(OutputCount("Font fonts/missing.ttf at size 12 could not be loaded; its texts show nothing."), 1);
  // The engine's own messages about the file, once.
  const size_t shown = enginehost::Shown().size();
  ASSERT_GE(shown, 1u);
  EXPECT_EQ(enginehost::Shown()[0], "Cannot open the TrueType font fonts/missing.ttf");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fonts->fontGet(krCResourceName("fonts/missing.ttf", 0), 12), missing);
  EXPECT_EQ(OutputCount("could not be loaded"), 1);
  EXPECT_EQ(enginehost::Shown().size(), shown);
  // Its texts lay out to nothing and measure 0.
  krCTextRenderData text;
  text.textFontSet(krStr("Hello"), missing);
  text.formattingRectSizeSet(200, 50);
  EXPECT_EQ(text.characterCountGet(), 0);
  EXPECT_EQ(text.textWidthGet(), 0);
  EXPECT_EQ(text.engineFontGet(), nullptr);
}

TEST_F(Fonts, ManagerSingletonReports) {
  krCFontManager* first = krCFontManager::instanceGet();
  krCFontManager::create();
  EXPECT_EQ(OutputCount("Already created krCFontManager.\n"), 1);
  EXPECT_NE(krCFontManager::instanceGet(), first);
  krCFontManager::destroy();
  EXPECT_EQ(krCFontManager::instanceGet(), nullptr);
  EXPECT_EQ(OutputCount("Not created.\n"), 1);
  krCFontManager::destroy();
  EXPECT_EQ(OutputCount("Not created.\n"), 2);
  // The old manager is left alone, as every framework manager but the renderer does.
  delete first;
}

}  // namespace
