// The demo game's pick lists as the game builds them: the attic's four
// silhouettes and its total of 6, the same attic under the grouped sentence
// HUD (its two keys one sentence), and the library's drop-off names with
// their tag pictures; the puzzle levels' HUD, which has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCDropOffPickListEntryGui.h"
#include "krhogcore/components/gui/krCPickListGui.h"
#include "krhogcore/components/gui/krCSilhouettePickListEntryGui.h"
#include "krhogcore/components/gui/krCSingleItemPickListEntryGui.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"

namespace {

namespace fs = std::filesystem;

struct DemoPickLists : leveltest::GameLevelWorld {
  void SetUp() override {
    GameLevelWorld::SetUp();
    const fs::path rom(enginehost::RomFolder());
    for (const char* folder : {"scenes/attic", "scenes/library", "common", "particles", "gui/hoggui", "fonts"}) {
      fs::create_directories(rom / folder);
      for (const char* from : {DEMO_DATA_DIR, GAME_DATA_DIR})
        if (fs::exists(fs::path(from) / folder))
          fs::copy(fs::path(from) / folder, rom / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::copy_file(fs::path(DEMO_DATA_DIR) / "strings.txt", rom / "strings.txt", fs::copy_options::overwrite_existing);
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
    OutputClear();
  }
  static krCPickListGui* List() {
    krCEntity* list = krIHogLevel::instanceGet()->entityFind(krStr("hogPickList"));
    return list ? dynamic_cast<krCPickListGui*>(list->componentGet(krNIds::krCPickListGui)) : nullptr;
  }
  static std::string Text(krIPickListEntryGui* entry, const char* child) {
    krCEntity* text = entry->entityGet()->entityFind(krStr(child));
    return text ? std::string(static_cast<krCTextSpriteComponent*>(text->componentGet(krNIds::krCTextSpriteComponent))
                                  ->textGet())
                : std::string("none");
  }
};

TEST_F(DemoPickLists, EachHudListsTheLevelsItemsItsWay) {
  ASSERT_NE(krIHogLevel::create("attic"), nullptr);
  krINode::newNodesParent();
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->itemCountTotalGet(), 6);
  ASSERT_EQ(List()->entriesGet().size(), 4u);
  for (int step = 0; step < 30; ++step) krIHogLevel::instanceGet()->update(50);
  for (krIPickListEntryGui* entry : List()->entriesGet()) {
    auto* silhouette = dynamic_cast<krCSilhouettePickListEntryGui*>(entry);
    ASSERT_NE(silhouette, nullptr);
    EXPECT_EQ(entry->stateGet(), krIPickListEntryGui::kShown);
    EXPECT_GT(silhouette->entityGet()->scaleGet(), 0.0f);
  }
  krIHogLevel::instanceGet()->destroy();
  krINode::flaggedNodesDestroy();

  // The attic under the grouped HUD: with four slots for nine names every
  // listing is a sentence; the keys, if listed, are one.
  std::ofstream(fs::path(enginehost::RomFolder()) / "scenes/attic/attic.txt", std::ios::app)
      << "GUI = \"gui/hoggui/hogguigrouped.txt\",\r\n";
  ASSERT_NE(krIHogLevel::create("attic"), nullptr);
  krINode::newNodesParent();
  for (int step = 0; step < 30; ++step) krIHogLevel::instanceGet()->update(50);
  for (krIPickListEntryGui* entry : List()->entriesGet()) {
    ASSERT_NE(dynamic_cast<krCSingleItemPickListEntryGui*>(entry), nullptr);
    ASSERT_TRUE(entry->isActive());
    const std::string text = Text(entry, "pickListEntryText");
    EXPECT_EQ(text.rfind("Find ", 0), 0u) << text;
    EXPECT_NE(text.find(" in the scene"), std::string::npos) << text;
    if (entry->entitiesGet().size() == 2) {
      // The demo's strings share "find" and "inTheScene" with the HUD's
      // differences line, which spaces its own parts.
      auto localised = [](const char* key) { return std::string(krCLocalisedStrings::localisedStringGet(krStr(key))); };
      EXPECT_EQ(text, localised("find") + " 2 " + localised("keyPlural") + localised("inTheScene"));
    }
  }
  krIHogLevel::instanceGet()->destroy();
  krINode::flaggedNodesDestroy();

  // The library's own HUD: names beside a tag, popped in.
  ASSERT_NE(krIHogLevel::create("library"), nullptr);
  krINode::newNodesParent();
  for (int step = 0; step < 30; ++step) krIHogLevel::instanceGet()->update(50);
  for (krIPickListEntryGui* entry : List()->entriesGet()) {
    ASSERT_NE(dynamic_cast<krCDropOffPickListEntryGui*>(entry), nullptr);
    ASSERT_EQ(entry->stateGet(), krIPickListEntryGui::kShown);
    EXPECT_EQ(Text(entry, "PickListEntryText"), entry->textGet());
    auto* tag = static_cast<krCSpriteComponent*>(entry->entityGet()->componentGet(krNIds::krCSpriteComponent));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->widthGet(), 32);
    EXPECT_FLOAT_EQ(entry->entityGet()->scaleGet(), 1.0f);
  }
  EXPECT_EQ(OutputCount("Missing string"), 0) << Output();
  EXPECT_EQ(OutputCount("krCPickListGui"), 0) << Output();
}

// A puzzle waits for its pieces, not for a list: each puzzle level names a
// HUD without a pick list (no count, no report of a list left empty), with
// the help line, the title and the skip button of a puzzle.
TEST_F(DemoPickLists, PuzzleLevelsHaveAHudWithoutAPickList) {
  const fs::path rom(enginehost::RomFolder());
  // The cellar is a scene level: its chest's task is listed by name.
  const char* const puzzles[] = {"jtd_stars", "rot_gears", "flp_window", "sld_tiles",
                                 "dif_portraits", "jig_harbour", "prs_cards"};
  for (const char* level : puzzles)
    for (const char* from : {DEMO_DATA_DIR, GAME_DATA_DIR})
      fs::copy(fs::path(from) / "scenes" / level, rom / "scenes" / level,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const char* level : puzzles) {
    SCOPED_TRACE(level);
    OutputClear();
    ASSERT_NE(krIHogLevel::create(level), nullptr);
    krINode::newNodesParent();
    for (int step = 0; step < 10; ++step) krIHogLevel::instanceGet()->update(50);
    krCEntity* hud = krIHogLevel::instanceGet()->entityFind(krStr("hogGui"));
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->entityFind(krStr("hogPickList")), nullptr);
    EXPECT_EQ(hud->entityFind(krStr("itemCountText")), nullptr);
    for (const char* element : {"gameGuiSkipButton", "gameGuiSkipFillBar", "gameGuiHintButton", "gameGuiMenuButton"})
      EXPECT_NE(hud->entityFind(krStr(element)), nullptr) << element;
    auto text = [&](const char* name) {
      krCEntity* element = hud->entityFind(krStr(name));
      auto* sprite = element ? static_cast<krCTextSpriteComponent*>(element->componentGet(krNIds::krCTextSpriteComponent))
                             : nullptr;
      return sprite ? std::string(sprite->textGet()) : std::string("none");
    };
    EXPECT_EQ(text("GUIMinigameTitleText"),
              std::string(krCLocalisedStrings::localisedStringGet(krStr(std::string(level) + "Title"))));
    if (std::string(level) != "ins_cellar") {
      EXPECT_EQ(text("GUIMinigameHelpText"),
                std::string(krCLocalisedStrings::localisedStringGet(krStr(std::string(level) + "-help"))));
    }
    EXPECT_EQ(OutputCount("krCPickListGui"), 0) << Output();
    EXPECT_EQ(OutputCount("Missing string"), 0) << Output();
    krIHogLevel::instanceGet()->destroy();
    krINode::flaggedNodesDestroy();
  }
}

}  // namespace
