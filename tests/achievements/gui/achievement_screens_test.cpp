// The achievements screen and the bonus collection screen built from real
// layout files in a running scene: colours of unlocked and locked icons up
// to the first gap, the grid's rows and the pictures of collection counts,
// whole page turns, and a screen opened without a level's manager.
#include <string>

#include "krachievements/krCAchievementManager.h"
#include "krachievements/krCAchievementsScreen.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCRollOverGui.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "gui_screen_fixture.h"
#include "tests/support/gui_test_support.h"

using apptest::GuiScreenFramework;

namespace {

// The base creators are registered as well, since the layouts also use buttons, sprites, texts and
// roll-over labels. The two screens are added on top, so that their type names in a layout file
// can be built.
struct ScreensFactory : krCComponentFactory {
  static void create() { install(new ScreensFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(krNIds::krCAchievementsScreen, creatorOf<krCAchievementsScreen>);
    creatorRegister(krNIds::krCBonusCollectionScreen, creatorOf<krCBonusCollectionScreen>);
  }
};

// A square picture; tests that need to know which picture an item got give each a different size
// and compare widths.
std::string Png(u32 size) { return guitest::SolidPng(size, size, Rgba{200, 120, 40, 255}); }

class AchievementScreens : public GuiScreenFramework {
 protected:
  // The plain saved data is replaced by the hog version, which the screens' unlocks are read from,
  // so the old instance goes first. The manager made here plays the part of the one a level would
  // own. The "OK" string serves the icons' textKey.
  void DataWrite() override {
    krCUserSavedData::destroy();
    krCHogUserSavedData::create();
    user = krCHogUserSavedData::instanceGet();
    krCAchievementManager::create();
    manager = krCAchievementManager::instanceGet();
    RomWrite("strings.txt", "OK = \"OK\",\r\n");
    RomWrite("gui/a/icon.png", Png(16));
  }
  // Also clears away the second manager that the test without a level's manager creates near its
  // end.
  void ScreensEnd() override { krCAchievementManager::destroy(); }
  void factoryCreate() override { ScreensFactory::create(); }

  // Returns null when the layout cannot be built, so callers assert on it. New nodes are parented
  // at once because no frame runs between opening a screen and looking into it.
  krCEntity* Open(const char* path) {
    krCEntity* entity = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(path), 0), appDisplay, false);
    krINode::newNodesParent();
    return entity;
  }
  // A missing entity gives a null button, so a wrong name in a test does not crash here. The
  // static_cast relies on the component id matching the type.
  static krCButtonComponent* Button(krCEntity* entity) {
    return entity ? static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent)) : nullptr;
  }
  // The fallback colour is neither white nor the shadow colour, so a missing sprite fails the
  // comparison instead of being read through a null pointer. The entity itself must not be null.
  static u32 SpriteColour(krCEntity* entity) {
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
    return sprite ? sprite->spriteGet().renderDataGet().colourWordGet() : 0x12345678u;
  }
  // The same for the text on the entity, whose colour is kept apart from the sprite's.
  static u32 TextColour(krCEntity* entity) {
    auto* text = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
    return text ? text->renderDataGet().colourWordGet() : 0x12345678u;
  }
  // -1 is no possible width, so a missing sprite cannot pass for a picture.
  static s32 SpriteWidth(krCEntity* entity) {
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
    return sprite ? sprite->widthGet() : -1;
  }

  krCHogUserSavedData* user = nullptr;
  // Set once in DataWrite(). After a test destroys the manager this pointer is stale, and
  // instanceGet() has to be asked instead.
  krCAchievementManager* manager = nullptr;
};

// A labelled icon: a button with a picture and a text on the same entity.
std::string Icon(int n) {
  // The name achievementN is what ties an icon to the dictionary key of the same number. Picture
  // and text share one entity, so the screen has two colours to set for each icon.
  return " krCButtonComponent {\n name = \"achievement" + std::to_string(n) +
         "\"\n buttonImage = \"gui/a/icon.png\"\n font = \"fonts/dejavusans.ttf\"\n fontSize = \"10\"\n textKey = \"OK\"\n }\n";
}

// The dictionary has no achievement3, so the screen's walk over the numbers ends after 2.
TEST_F(AchievementScreens, UnlockedIconsInColourLockedOnesAsShadowsUpToTheFirstGap) {
  RomWrite("gui/a/dictionary.txt",
           "achievement1 = \"hawkEye\",\r\nachievement2 = \"eagleEye\",\r\nachievement4 = \"puzzleAce\",\r\n");
  RomWrite("gui/a/achievements.txt",
           "krCAchievementsScreen {\n name = \"achievementsScreen\"\n achievementDictionary = \"gui/a/dictionary.txt\"\n" +
               Icon(1) + Icon(2) + Icon(4) +
               " krCButtonComponent {\n name = \"AchievementsScreenDoneButton\"\n buttonImage = \"gui/a/icon.png\"\n }\n}\n");
  // The saved entry differs from eagleEye by one letter at its end, so a search for the bare name
  // would wrongly find it; the separator has to be part of the match.
  user->strSet("achievement", "hawkEye;eagleEyes;");
  krCEntity* screen = Open("gui/a/achievements.txt");
  ASSERT_NE(screen, nullptr) << Output();
  // The dictionary is loaded whole: the text behind the gap can be read although the screen's walk
  // does not get there.
  EXPECT_EQ(manager->dictionaryTextGet("achievement4"), "puzzleAce");

  const u32 white = 0xFFFFFFFFu;
  // 0.25 x 255 is 63.75, which is cut to 63, or 0x3F.
  const u32 shadow = 0x3F000000u;  // (0, 0, 0, 0.25): alpha 63 in the top byte
  krCEntity* first = screen->entityFind(krStr("achievement1"));
  krCEntity* second = screen->entityFind(krStr("achievement2"));
  krCEntity* fourth = screen->entityFind(krStr("achievement4"));
  ASSERT_TRUE(first && second && fourth);
  EXPECT_EQ(SpriteColour(first), white);
  EXPECT_EQ(TextColour(first), white);
  EXPECT_EQ(SpriteColour(second), shadow);  // "eagleEyes;" is another entry
  // The text of a locked icon is fully transparent rather than a shadow, so only the top byte, the
  // alpha, is compared.
  EXPECT_EQ(TextColour(second) >> 24, 0u);
  EXPECT_EQ(SpriteColour(fourth), white);  // after the gap: untouched
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();

  auto* gui = dynamic_cast<krCAchievementsScreen*>(screen->componentGet(krNIds::krCAchievementsScreen));
  ASSERT_NE(gui, nullptr);
  // False means the screen does not handle a click on an icon. The Done button is handled and
  // flags the screen, which is gone after the flagged nodes are removed.
  EXPECT_FALSE(gui->onButtonClicked(Button(first)));
  EXPECT_TRUE(gui->onButtonClicked(Button(screen->entityFind(krStr("AchievementsScreenDoneButton")))));
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("achievementsScreen")), nullptr);
}

// A labelled icon placed along the top, so that each has its own hover area.
std::string PlacedIcon(int n, int x) {
  // The pictures are 16 wide and the tests place them 100 apart, so a hover point on one cannot
  // touch its neighbour.
  return " krCButtonComponent {\n name = \"achievement" + std::to_string(n) + "\"\n posX = \"" + std::to_string(x) +
         "\"\n buttonImage = \"gui/a/icon.png\"\n }\n";
}

// The label's text is looked up under the achievement's name with "RO" added: hawkEye leads to
// hawkEyeRO.
TEST_F(AchievementScreens, TheHoverLabelShowsEachIconsRollOverTextUpToTheFirstGap) {
  RomWrite("strings.txt", "OK = \"OK\",\r\nhawkEyeRO = \"Sharp eyes\",\r\neagleEyeRO = \"Sharper eyes\",\r\n"
                          "puzzleAceRO = \"Quick hands\",\r\n");
  // The strings were loaded before this test rewrote the file, so they are created again. This has
  // to happen before the screen opens, because opening it fills the label's entries.
  krCLocalisedStrings::destroy();
  krCLocalisedStrings::create();
  RomWrite("gui/a/dictionary.txt",
           "achievement1 = \"hawkEye\",\r\nachievement2 = \"eagleEye\",\r\nachievement4 = \"puzzleAce\",\r\n");
  RomWrite("gui/a/achievements.txt",
           "krCAchievementsScreen {\n name = \"achievementsScreen\"\n achievementDictionary = \"gui/a/dictionary.txt\"\n" +
               PlacedIcon(1, 0) + PlacedIcon(2, 100) + PlacedIcon(4, 200) +
               " krCRollOverGui {\n name = \"achievementsRollOver\"\n modal = \"false\"\n maxStr = \"MMMMMMMM\"\n"
               "  krCTextSpriteComponent {\n  name = \"rollOverText\"\n  font = \"fonts/dejavusans.ttf\"\n"
               "  fontSize = \"10\"\n  width = \"200\"\n  height = \"30\"\n  }\n }\n}\n");
  krCEntity* screen = Open("gui/a/achievements.txt");
  ASSERT_NE(screen, nullptr) << Output();
  // The label is a child of the screen's layout and is filled by the screen; the layout itself
  // gives it no achievement texts.
  krCEntity* label = screen->entityFind(krStr("achievementsRollOver"));
  ASSERT_NE(label, nullptr);
  auto* rollOver = dynamic_cast<krCRollOverGui*>(label->componentGet(krNIds::krCRollOverGui));
  ASSERT_NE(rollOver, nullptr);
  ASSERT_EQ(rollOver->entriesGet().size(), 2u);  // element 4 lies after the gap
  EXPECT_EQ(rollOver->entriesGet()[0].text, "Sharp eyes");
  // Each entry pairs a text with the icon's entity, and the hover test needs that entity's place
  // in the world.
  EXPECT_EQ(rollOver->entriesGet()[0].entity, screen->entityFind(krStr("achievement1")));
  EXPECT_EQ(rollOver->entriesGet()[1].text, "Sharper eyes");

  // Hovering over the second icon shows its text on the label.
  krINode::newNodesParent();
  appDisplay->update(16);  // places the icons in the world
  krCEntity* second = screen->entityFind(krStr("achievement2"));
  // The pointer's position is passed in directly, so no mouse input is needed. Taking it from the
  // icon keeps the test independent of how the layout is placed.
  rollOver->hoverUpdate(second->worldPosGet());
  auto* text = static_cast<krCTextSpriteComponent*>(
      screen->entityFind(krStr("rollOverText"))->componentGet(krNIds::krCTextSpriteComponent));
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(text->textGet(), "Sharper eyes");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// Over the map no level owns a manager: the screen makes one for as long as
// it shows, colours the player's unlocks from the saved data, and takes the
// manager with it when it closes. A manager a level owns stays.
TEST_F(AchievementScreens, WithoutAManagerTheScreenShowsTheUnlocksWithOneOfItsOwnAndTakesItAlong) {
  // The fixture's manager has to go before the screen opens, as the screen makes its own only when
  // it finds none.
  krCAchievementManager::destroy();
  RomWrite("gui/a/dictionary.txt", "achievement1 = \"hawkEye\",\r\nachievement2 = \"eagleEye\",\r\n");
  RomWrite("gui/a/achievements.txt",
           "krCAchievementsScreen {\n name = \"achievementsScreen\"\n achievementDictionary = \"gui/a/dictionary.txt\"\n" +
               Icon(1) + Icon(2) +
               " krCButtonComponent {\n name = \"AchievementsScreenDoneButton\"\n buttonImage = \"gui/a/icon.png\"\n }\n}\n");
  user->strSet("achievement", "hawkEye;");
  krCEntity* screen = Open("gui/a/achievements.txt");
  ASSERT_NE(screen, nullptr) << Output();
  // Removing flagged nodes right after opening shows that the screen did not flag itself for want
  // of a manager.
  krINode::flaggedNodesDestroy();
  ASSERT_EQ(appDisplay->descendantFind(krStr("achievementsScreen")), screen);
  ASSERT_NE(krCAchievementManager::instanceGet(), nullptr);
  EXPECT_EQ(SpriteColour(screen->entityFind(krStr("achievement1"))), 0xFFFFFFFFu);
  EXPECT_EQ(SpriteColour(screen->entityFind(krStr("achievement2"))), 0x3F000000u);
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
  auto* gui = dynamic_cast<krCAchievementsScreen*>(screen->componentGet(krNIds::krCAchievementsScreen));
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->onButtonClicked(Button(screen->entityFind(krStr("AchievementsScreenDoneButton")))));
  // The screen's own manager goes when the flagged screen is really removed, so this call has to
  // come before the check for null.
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("achievementsScreen")), nullptr);
  EXPECT_EQ(krCAchievementManager::instanceGet(), nullptr);

  // With a level's manager the screen uses it and leaves it.
  krCAchievementManager::create();
  // The instance is remembered to show that the same manager survives, not just that some manager
  // exists. This time the screen is destroyed directly, without its Done button.
  krCAchievementManager* owned = krCAchievementManager::instanceGet();
  screen = Open("gui/a/achievements.txt");
  ASSERT_NE(screen, nullptr);
  screen->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(krCAchievementManager::instanceGet(), owned);
}

class BonusCollection : public AchievementScreens {
 protected:
  // Seven items a page in rows of three; the catalogue names ten slots, of
  // which slot 5's picture is missing.
  void SetUp() override {
    // The base comes first: it creates the saved data that user points to and the running scene.
    AchievementScreens::SetUp();
    std::string catalogue;
    // Slot 5 is named in the catalogue but gets no picture file, which makes the gap in the middle
    // of the first page. Items are 10 wide, so any other width means a count picture.
    for (int slot = 1; slot <= 10; ++slot) {
      catalogue += "wildlife" + std::to_string(slot) + " = \"item" + std::to_string(slot) + "\",\r\n";
      if (slot != 5) RomWrite("lost/item" + std::to_string(slot) + ".png", Png(10));
    }
    RomWrite("lost/catalogue.txt", catalogue);
    RomWrite("lost/dictionary.txt", catalogue);  // the slots' item names
    RomWrite("lost/item2.png", Png(10));
    // The picture of a collected item is named after the item and its count, so item2 with a count
    // of 2 uses item22.png. Its width of 22 sets it apart from the plain one.
    RomWrite("lost/item22.png", Png(22));  // item2 collected twice
    RomWrite("gui/a/slot.txt", "krCSpriteComponent {\n image = \"gui/a/icon.png\"\n}\n");
    // The grid starts at (100, 50), steps 120 to the right and goes 90 down after three items.
    // Seven items make a page, so the last row of a full page holds one.
    bonusLayout = "krCBonusCollectionScreen {\n name = \"bonusScreen\"\n achievementKey = \"wildlife\"\n"
                  " catalogue = \"lost/catalogue.txt\"\n achievementDictionary = \"lost/dictionary.txt\"\n achievmentLayout = \"gui/a/slot.txt\"\n"
                  " firstAchievementPosX = \"100\"\n firstAchievementPosY = \"50\"\n achievementPosIncX = \"120\"\n"
                  " achievementPosStrideIncY = \"90\"\n achievementStride = \"3\"\n maxNumAchievements = \"7\"\n"
                  " krCButtonComponent {\n name = \"lostAndFoundGuiNextButton\"\n buttonImage = \"gui/a/icon.png\"\n }\n"
                  " krCButtonComponent {\n name = \"lostAndFoundGuiPreviousButton\"\n buttonImage = \"gui/a/icon.png\"\n }\n"
                  " krCButtonComponent {\n name = \"lostAndFoundGuiBackButton\"\n buttonImage = \"gui/a/icon.png\"\n }\n";
    RomWrite("gui/a/bonus.txt", bonusLayout + "}\n");
    // The literal is split to show its parts, the name item2 and the count 2; the stored entry
    // reads "item22;".
    user->strSet("wildlife", "item2" "2;");  // item2 collected twice
  }
  std::string bonusLayout;  // without its closing brace
  krCBonusCollectionScreen* Screen(krCEntity* entity) {
    return dynamic_cast<krCBonusCollectionScreen*>(entity->componentGet(krNIds::krCBonusCollectionScreen));
  }
  // Returns whether the screen handled the click, which is true even when there is no page to turn
  // to. Tests check firstIndexGet() for the turn itself.
  bool Click(krCBonusCollectionScreen* screen, krCEntity* entity, const char* button) {
    return screen->onButtonClicked(Button(entity->entityFind(krStr(button))));
  }
};

TEST_F(BonusCollection, RowsOfThreeAndThePictureOfEachCount) {
  krCEntity* entity = Open("gui/a/bonus.txt");
  ASSERT_NE(entity, nullptr) << Output();
  // Slot 4 has index 3: column 3 % 3 = 0 and row 3 / 3 = 1 give (100, 50 + 90). Slot 7 has index 6
  // and starts the third row at 50 + 2 x 90 = 230.
  const krPoint expected[] = {{100, 50}, {220, 50}, {340, 50}, {100, 140}, {220, 140}, {340, 140}, {100, 230}};
  for (int slot = 1; slot <= 7; ++slot) {
    krCEntity* item = entity->entityFind(krStr(("wildlife" + std::to_string(slot)).c_str()));
    // The slots after the gap keep their own places and do not move up, as the positions for 6 and
    // 7 show.
    if (slot == 5) {
      EXPECT_EQ(item, nullptr);  // no picture: its place stays empty
      continue;
    }
    ASSERT_NE(item, nullptr) << slot;
    EXPECT_EQ(item->posGet().x, expected[slot - 1].x) << slot;
    EXPECT_EQ(item->posGet().y, expected[slot - 1].y) << slot;
    EXPECT_EQ(SpriteWidth(item), slot == 2 ? 22 : 10) << slot;
    // Collected in colour, the others as shadows up to the gap at slot 5.
    EXPECT_EQ(SpriteColour(item), slot == 2 || slot > 5 ? 0xFFFFFFFFu : 0x3F000000u) << slot;
  }
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// The first index counts from 0 and moves by a page of seven: 0 shows slots 1 to 7, and 7 shows
// slots 8 to 10.
TEST_F(BonusCollection, WholePagesTurnOnlyWhereThereIsAPage) {
  krCEntity* entity = Open("gui/a/bonus.txt");
  ASSERT_NE(entity, nullptr);
  krCBonusCollectionScreen* screen = Screen(entity);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiPreviousButton"));  // first page: nothing
  EXPECT_EQ(screen->firstIndexGet(), 0);
  krCEntity* firstPageItem = entity->entityFind(krStr("wildlife1"));
  ASSERT_NE(firstPageItem, nullptr);

  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiNextButton"));
  EXPECT_EQ(screen->firstIndexGet(), 7);
  // This pointer may be read only until the flagged nodes are removed below. The old items lose
  // their names at the turn, so a lookup cannot find them even while they still exist.
  EXPECT_EQ(firstPageItem->nameGet(), "");  // flagged, and found no more
  EXPECT_EQ(entity->entityFind(krStr("wildlife1")), nullptr);
  EXPECT_NE(entity->entityFind(krStr("wildlife8")), nullptr);
  krINode::newNodesParent();
  krINode::flaggedNodesDestroy();

  // The third page's first slot (15) names no picture: no page turn.
  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiNextButton"));
  // The index stays at 7 and wildlife8 is still found: the next page is checked before the current
  // one is taken down.
  EXPECT_EQ(screen->firstIndexGet(), 7);
  EXPECT_NE(entity->entityFind(krStr("wildlife8")), nullptr);

  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiPreviousButton"));
  EXPECT_EQ(screen->firstIndexGet(), 0);
  EXPECT_EQ(entity->entityFind(krStr("wildlife8")), nullptr);
  krINode::flaggedNodesDestroy();
  // Going back builds the items again, so the first page's old pointer must not be reused. The new
  // item has again been given its count picture.
  krCEntity* again = entity->entityFind(krStr("wildlife2"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SpriteWidth(again), 22);

  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiBackButton"));
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("bonusScreen")), nullptr);
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// A page button shows only while there is a page its way, so that no
// button is offered that does nothing: on a catalogue of one page neither
// shows; on one of two pages "next" shows on the first and "previous" on
// the second.
TEST_F(BonusCollection, ThePageButtonsShowOnlyWhereThereIsAPage) {
  // A button missing from the layout counts as not shown. The check on the back button makes sure
  // that the two false results do not simply come from an empty screen.
  auto shown = [](krCEntity* entity, const char* button) {
    krCEntity* found = entity->entityFind(krStr(button));
    return found && found->isVisible();
  };
  // Two slots fit on one page of seven. The dictionary keeps all ten names, so the missing "next"
  // button follows from the catalogue.
  RomWrite("lost/short.txt", "wildlife1 = \"item1\",\r\nwildlife2 = \"item2\",\r\n");
  std::string shortLayout = bonusLayout;
  // If the layout text no longer held this path, find() would return npos and replace() would
  // throw, so a changed layout cannot go unnoticed.
  shortLayout.replace(shortLayout.find("lost/catalogue.txt"), std::string("lost/catalogue.txt").size(), "lost/short.txt");
  RomWrite("gui/a/short.txt", shortLayout + "}\n");
  krCEntity* onePage = Open("gui/a/short.txt");
  ASSERT_NE(onePage, nullptr) << Output();
  EXPECT_FALSE(shown(onePage, "lostAndFoundGuiPreviousButton"));
  EXPECT_FALSE(shown(onePage, "lostAndFoundGuiNextButton"));
  EXPECT_TRUE(shown(onePage, "lostAndFoundGuiBackButton"));

  // The first screen is still open and has the same names inside, so lookups go through this
  // entity and not through the display.
  krCEntity* twoPages = Open("gui/a/bonus.txt");
  ASSERT_NE(twoPages, nullptr) << Output();
  krCBonusCollectionScreen* screen = Screen(twoPages);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(shown(twoPages, "lostAndFoundGuiPreviousButton"));
  EXPECT_TRUE(shown(twoPages, "lostAndFoundGuiNextButton"));
  EXPECT_TRUE(Click(screen, twoPages, "lostAndFoundGuiNextButton"));
  ASSERT_EQ(screen->firstIndexGet(), 7);
  // The buttons are brought up to date within the click itself; no frame is run in between.
  EXPECT_TRUE(shown(twoPages, "lostAndFoundGuiPreviousButton"));
  EXPECT_FALSE(shown(twoPages, "lostAndFoundGuiNextButton"));
  EXPECT_TRUE(Click(screen, twoPages, "lostAndFoundGuiPreviousButton"));
  EXPECT_FALSE(shown(twoPages, "lostAndFoundGuiPreviousButton"));
  EXPECT_TRUE(shown(twoPages, "lostAndFoundGuiNextButton"));
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

// The roll-over text of a slot is found through its item name, item8 leading to item8RO, so each
// slot gets a string of its own.
TEST_F(BonusCollection, TheHoverLabelFollowsThePageTurns) {
  std::string strings;
  for (int slot = 1; slot <= 10; ++slot) strings += "item" + std::to_string(slot) + "RO = \"Item " + std::to_string(slot) + "\",\r\n";
  RomWrite("strings.txt", strings);
  // Created again to read the file just written, and before the screen opens and fills its label.
  krCLocalisedStrings::destroy();
  krCLocalisedStrings::create();
  // The label is put inside the screen's braces, which is why bonusLayout is kept without the
  // closing one.
  RomWrite("gui/a/bonusro.txt", bonusLayout + " krCRollOverGui {\n name = \"bonusRollOver\"\n modal = \"false\"\n }\n}\n");
  krCEntity* entity = Open("gui/a/bonusro.txt");
  ASSERT_NE(entity, nullptr) << Output();
  auto* rollOver =
      dynamic_cast<krCRollOverGui*>(entity->entityFind(krStr("bonusRollOver"))->componentGet(krNIds::krCRollOverGui));
  ASSERT_NE(rollOver, nullptr);
  // Slots 1 to 4 up to the gap at slot 5.
  ASSERT_EQ(rollOver->entriesGet().size(), 4u);
  EXPECT_EQ(rollOver->entriesGet()[0].text, "Item 1");
  krCBonusCollectionScreen* screen = Screen(entity);
  EXPECT_TRUE(Click(screen, entity, "lostAndFoundGuiNextButton"));
  // The first page's items are really deleted here. An entry the label had kept for one of them
  // would now point to freed memory.
  krINode::newNodesParent();
  krINode::flaggedNodesDestroy();
  // The old page's items are gone; the label holds the new page's only.
  ASSERT_EQ(rollOver->entriesGet().size(), 3u);
  // The three entries are slots 8, 9 and 10, the rest of the catalogue; the list is filled anew
  // and not added to.
  EXPECT_EQ(rollOver->entriesGet()[0].text, "Item 8");
  EXPECT_EQ(rollOver->entriesGet()[0].entity, entity->entityFind(krStr("wildlife8")));
  // A point far from the icons hits none of them, so the walk does not end early at a match.
  rollOver->hoverUpdate(krPoint(-5000, -5000));  // walks the entries: none is stale
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

}  // namespace
