// The high-score screen on the in-process runtime: the game's high-score
// table from appSettings.txt, written into the rows of a layout file read
// through the real files, with text sprites in a real font.
#include <string>

#include "krappcore/krIGuiComponent.h"
#include "krcore/krCAppSettings.h"
#include "krhogcore/components/gui/krCHighScoresGui.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "text_fixture.h"

using apptest::TextFramework;

namespace {

struct HighScoresFactory : krCComponentFactory {
  static void create() { install(new HighScoresFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(krNIds::krCHighScoresGui, &krCHighScoresGui::create);
  }
};

// Rows named in the list, each a score and a name reading "-" as laid out.
std::string Layout(std::initializer_list<int> rows) {
  std::string text = "krCHighScoresGui {\n name = scores\n";
  for (int row : rows)
    for (const char* kind : {"HighScoresScore", "HighScoresName"})
      text += " krCTextSpriteComponent { name = " + std::string(kind) + std::to_string(row) +
              " font = \"fonts/dejavusans.ttf\" fontSize = \"12\" width = \"200\" height = \"20\" }\n";
  return text + "}\n";
}

class HighScores : public TextFramework {
 protected:
  void TearDown() override {
    krCGlobalSavedData::destroy();
    TextFramework::TearDown();
  }
  void factoryCreate() override { HighScoresFactory::create(); }

  // The table from these (name, score) settings, numbered from 0.
  void TableUse(std::initializer_list<std::pair<const char*, int>> entries) {
    std::string settings = "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n";
    int n = 0;
    for (const auto& [name, score] : entries) {
      settings += "highName" + std::to_string(n) + " = \"" + name + "\",\r\nhighScore" + std::to_string(n) + " = \"" +
                  std::to_string(score) + "\",\r\n";
      ++n;
    }
    RomWrite("appSettings.txt", settings);
    krCAppSettings::destroy();
    krCAppSettings::create();
    krCHogGlobalSavedData::create();
    OutputClear();
  }
  krCEntity* Load(const std::string& layout) {
    RomWrite("gui/t/scores.txt", layout);
    krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/t/scores.txt"), 0), appDisplay, true);
    krINode::newNodesParent();
    return gui;
  }
  // "score name;" per row of the list, "-" for a text left empty.
  static std::string Rows(krCEntity* gui, std::initializer_list<int> rows) {
    auto shown = [gui](const char* kind, int row) {
      krCEntity* entity = gui->entityFind(krStr(kind) + krStr::s32ToStr(row));
      const std::string text =
          static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent))->textGet();
      return text.empty() ? std::string("-") : text;
    };
    std::string out;
    for (int row : rows) out += shown("HighScoresScore", row) + " " + shown("HighScoresName", row) + ";";
    return out;
  }
};

TEST_F(HighScores, RowsAreFilledHighestFirst) {
  TableUse({{"Ann", 500}, {"Bo", 900}, {"Cy", 700}});
  krCEntity* gui = Load(Layout({0, 1, 2}));
  ASSERT_NE(gui, nullptr) << Output();
  EXPECT_EQ(Rows(gui, {0, 1, 2}), "900 Bo;700 Cy;500 Ann;");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(HighScores, MoreEntriesThanRowsAreReportedOnceAndLeftOut) {
  // Rows 0, 1 and 3: row 2 is missing, so the table has two rows.
  TableUse({{"Ann", 500}, {"Bo", 900}, {"Cy", 700}});
  krCEntity* gui = Load(Layout({0, 1, 3}));
  ASSERT_NE(gui, nullptr) << Output();
  EXPECT_EQ(Rows(gui, {0, 1, 3}), "900 Bo;700 Cy;- -;");
  EXPECT_EQ(OutputCount("High score table has less entries than the saved data.\n"), 1) << Output();
  EXPECT_EQ(OutputCount("ASSERT failure"), 1) << Output();
}

TEST_F(HighScores, RowsBeyondTheEntriesKeepTheirLayoutText) {
  TableUse({{"Ann", 500}});
  krCEntity* gui = Load(Layout({0, 1, 2}));
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(Rows(gui, {0, 1, 2}), "500 Ann;- -;- -;");
  // Ten rows and ten entries: all filled.
  TableUse({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}, {"i", 9}, {"j", 10}});
  gui = Load(Layout({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(Rows(gui, {0, 9}), "10 j;1 a;");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

}  // namespace
