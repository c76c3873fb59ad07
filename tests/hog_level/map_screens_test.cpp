// The map's screens on the in-process runtime: the map HUD (continue by the
// stored next scene, the scene panel from the scene's thumbnail, the pause
// menu over the map, closing the panel), the first-visit pop-up (its scene's
// texts and picture, continue into the map's next scene) and the scene
// pop-up (its counts around "numOfNum", "perfect" for gold, replay), and the
// bonus block found only as a whole saved field.
#include <gtest/gtest.h>

#include <string>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCMapGui.h"
#include "krhogcore/components/gui/krCMapPopUpGui.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "level_fixture.h"

namespace {

// The bonus counter's type id in decimal (asked when used: the ids are
// made at start-up).
std::string Id() { return krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet()); }

struct MapScreens : leveltest::LevelWorld {
  void SetUp() override {
    LevelWorld::SetUp();
    Png("scenes/map/background.png", MakeSolid(320, 240, {160, 140, 100, 255}));
    for (const char* picture : {"nav-a", "nav-b"})
      Png(std::string("scenes/map/") + picture + ".png", MakeSolid(16, 16, {90, 60, 30, 255}));
    Png("gui/frame.png", MakeSolid(8, 8, {0, 0, 0, 255}));
    Png("gui/button.png", MakeSolid(20, 10, {200, 180, 120, 255}));
    // Only scene b has a thumbnail.
    Png("gui/mapHUD/mapThumbs/b.png", MakeSolid(40, 24, {20, 40, 160, 255}));
    RomWrite("scenes/map/coords.txt", "Background.png,0,0\r\nNAV-a.png,-40,0\r\nNAV-b.png,40,0\r\n");
    RomWrite("scenes/map/map.txt", "GUI = \"gui/mapHUD/mapHUD.txt\",\r\nbOverride = \"b2\",\r\n");
    const std::string text = "\t\tfont = \"fonts/dejavusans.ttf\"\n\t\tfontSize = \"10\"\n\t\twidth = \"200\"\n\t\theight = \"20\"\n";
    const std::string button = "\t\tbuttonImage = \"gui/button.png\"\n";
    RomWrite("gui/mapHUD/mapHUD.txt",
             "krCMapGui {\n\tname = \"mapHud\"\n\tmodal = \"false\"\n"
             "\tkrCButtonComponent {\n\t\tname = \"GUIMapOptionsButton\"\n" + button + "\t}\n"
             "\tkrCButtonComponent {\n\t\tname = \"GUIMapContinueButton\"\n" + button + "\t}\n"
             "\tkrCButtonComponent {\n\t\tname = \"GUIMapOtherButton\"\n" + button + "\t}\n"
             "\tkrCSpriteComponent {\n\t\tname = \"GUIMapSceneInfoBg\"\n\t\timage = \"gui/frame.png\"\n"
             "\t\tkrCButtonComponent {\n\t\t\tname = \"GUIMapClosePanelButton\"\n" + button + "\t\t}\n\t}\n"
             "\tkrCSpriteComponent {\n\t\tname = \"GUIMapSceneThumbnail\"\n\t\timage = \"gui/frame.png\"\n\t}\n"
             "\tkrCTextSpriteComponent {\n\t\tname = \"GUIMapSceneNameText\"\n" + text + "\t\ttextKey = \"asMade\"\n\t}\n"
             "\tkrCTextSpriteComponent {\n\t\tname = \"GUIMapSceneDescriptionText\"\n" + text +
             "\t\ttextKey = \"asMade\"\n\t}\n}\n");
    RomWrite("gui/mapHUD/firstVisitScenePopup/firstVisitScenePopup.txt",
             "krCMapPopUpFVGui {\n\tname = \"GUIMapSceneInfo\"\n"
             "\tkrCButtonComponent {\n\t\tname = \"GUIMapContinueButton\"\n" + button + "\t}\n"
             "\tkrCSpriteComponent {\n\t\tname = \"GUIMapSceneThumbnail\"\n\t\timage = \"gui/frame.png\"\n\t}\n"
             "\tkrCTextSpriteComponent {\n\t\tname = \"GUIMapSceneNameText\"\n" + text + "\t}\n"
             "\tkrCTextSpriteComponent {\n\t\tname = \"GUIMapSceneDescriptionText\"\n" + text + "\t}\n}\n");
    std::string scenePopUp = "krCMapPopUpGui {\n\tname = \"ScenePopup\"\n"
                             "\tkrCButtonComponent {\n\t\tname = \"ScenePopupGoButton\"\n" + button + "\t}\n";
    for (const char* name : {"ScenePopupDestintationText", "ScenePopupRoundScore", "ScenePopupTrashText",
                             "ScenePopupLostFoundText", "ScenePopupPerfectText"})
      scenePopUp += "\tkrCTextSpriteComponent {\n\t\tname = \"" + std::string(name) + "\"\n" + text +
                    "\t\ttextKey = \"asMade\"\n\t}\n";
    RomWrite("gui/mapHUD/scenePopup/scenePopup.txt", scenePopUp + "}\n");
    RomWrite("gui/pauseMenu/pauseMenu.txt", "krCPauseMenuGui {\n\tname = \"PauseMenuWindow\"\n}\n");
    RomWrite("strings.txt",
             "a = \"Room A\",\r\nb = \"Room B\",\r\nc = \"Room C\",\r\nb-desc = \"Panel words\",\r\nbDesc = \"Pop-up words\",\r\n"
             "trashInfo = \"Trash: \",\r\nlostFoundInfo = \"Lost: \",\r\nnumOfNum = \" of \",\r\n"
             "perfect = \"Perfect!\",\r\nasMade = \"as made\",\r\n");
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
  }

  static void UserText(const char* key, const std::string& value) {
    krCUserSavedData::instanceGet()->strSet(krStr(key), krStr(value));
  }
  static std::string UserText(const char* key) { return krCUserSavedData::instanceGet()->strGet(krStr(key)); }
  // A stored level state: the level entity's visibility, another
  // component's fields, then the bonus counter's block.
  static std::string CounterState(const std::string& before, int found, int total, int silhouettesFound,
                                  int silhouettesTotal) {
    return "0badf00d{1," + before + Id() + "," + std::to_string(found) + "," + std::to_string(total) + "," +
           std::to_string(silhouettesFound) + "," + std::to_string(silhouettesTotal) + ",}";
  }
  krCHogMapLevel* Load(const std::string& mapLev) {
    UserText("mapLev", mapLev);
    auto* map = dynamic_cast<krCHogMapLevel*>(krIHogLevel::create("map"));
    krINode::newNodesParent();
    return map;
  }
  krCEntity* Find(const char* name) { return appDisplay->entityFind(krStr(name)); }
  static std::string TextOf(krCEntity* entity) {
    if (!entity) return "<none>";
    auto* text = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
    return text ? std::string(text->textGet()) : "<no text>";
  }
  static u32 WidthOf(krCEntity* entity) {
    auto* sprite = entity ? static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent)) : nullptr;
    return sprite ? sprite->widthGet() : 0;
  }
  // A click on a button without an action: its GUI answers it.
  static bool Press(krCEntity* entity) {
    auto* button = entity ? static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent)) : nullptr;
    krIGuiComponent* gui = button ? krIGuiComponent::parentGuiGet(button) : nullptr;
    return gui && gui->onButtonClicked(button);
  }
  void Tap(const char* scene) {
    krStr target(scene);
    krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::navigateTap, &target);
    krINode::newNodesParent();
  }
};

TEST_F(MapScreens, TheBonusBlockIsFoundOnlyAsAWholeSavedField) {
  struct Case {
    const char* what;
    std::string state;
    int expected[4];
  };
  const Case cases[] = {
      {"plain block", CounterState("", 3, 5, 1, 1), {3, 5, 1, 1}},
      // The id's digits inside an earlier, longer number are not the block.
      {"digits inside a number", CounterState("9" + Id() + "9,7,", 2, 4, 0, 2), {2, 4, 0, 2}},
      {"digits ending a number", CounterState("12" + Id() + ",8,", 1, 1, 1, 1), {1, 1, 1, 1}},
      {"digits starting a number", CounterState(Id() + "00,6,", 0, 3, 2, 2), {0, 3, 2, 2}},
      // Only inside other numbers: no block, nothing written.
      {"no whole field", "0badf00d{1,4" + Id() + "1,2,3,}", {-7, -7, -7, -7}},
  };
  for (const Case& c : cases) {
    UserText((krNText::LevDat + "lev").c_str(), c.state);
    s32 out[4] = {-7, -7, -7, -7};
    krCMapPopUpGui::levelDataGet(krStr("lev"), out[0], out[1], out[2], out[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.what << " #" << i << ": " << c.state;
  }
}

TEST_F(MapScreens, TheHudShowsContinueAndThePanelOnlyForAStoredNextSceneAndFillsThePanelFromItsThumbnail) {
  struct Case {
    const char* mapLev;
    bool continueShown;
    const char* name;  // the panel's name text afterwards
    const char* description;
    u32 thumbnailWidth;
    bool panelShown;
  };
  const Case cases[] = {
      {"", false, "as made", "as made", 8, false},
      {"thereAreNoMoreNewLevels", false, "as made", "as made", 8, false},
      // After the end screen: every scene played, nothing to announce.
      {"noMoreLevels", false, "as made", "as made", 8, false},
      {"a", true, "as made", "as made", 8, true},  // no thumbnail for a: the panel stays as made
      {"b", true, "Room B", "Panel words", 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapLev);
    krCHogMapLevel* map = Load(c.mapLev);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(Find("mapHud"), nullptr);
    EXPECT_EQ(Find("GUIMapContinueButton")->isVisible(), c.continueShown);
    EXPECT_EQ(TextOf(Find("GUIMapSceneNameText")), c.name);
    EXPECT_EQ(TextOf(Find("GUIMapSceneDescriptionText")), c.description);
    EXPECT_EQ(WidthOf(Find("GUIMapSceneThumbnail")), c.thumbnailWidth);
    EXPECT_EQ(Find("GUIMapSceneInfoBg")->isVisible(), c.panelShown);
    map->destroy();
    krINode::flaggedNodesDestroy();
  }
}

// The map stores its whole tree when it is left, the HUD's shown and hidden
// elements with it; the next scene stored now decides them, not the visit
// the state came from. With no next scene the first-visit pop-up has nothing
// to present.
TEST_F(MapScreens, TheStoredNextSceneDecidesContinueAndThePanelOverTheMapsStoredState) {
  struct Case {
    const char* leftWith;  // "mapLev" when the map stored its state
    const char* mapLev;    // "mapLev" now
    bool shown;
    bool panelAsked;       // with a next scene the panel stays as the player left it
  };
  const Case cases[] = {
      {"b", "noMoreLevels", false, true},
      {"b", "", false, true},
      {"noMoreLevels", "b", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leftWith) + " -> " + c.mapLev);
    krCHogMapLevel* left = Load(c.leftWith);
    ASSERT_NE(left, nullptr);
    left->levelStateStore();
    left->destroy();
    krINode::flaggedNodesDestroy();
    ASSERT_NE(UserText((krNText::LevDat + "map").c_str()), "");

    krCHogMapLevel* map = Load(c.mapLev);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Find("GUIMapContinueButton")->isVisible(), c.shown);
    if (c.panelAsked) {
      EXPECT_EQ(Find("GUIMapSceneInfoBg")->isVisible(), c.shown);
    }
    map->firstVisitPopupShow();
    krINode::newNodesParent();
    EXPECT_EQ(Find("GUIMapSceneInfo") != nullptr, c.shown);
    map->destroy();
    krINode::flaggedNodesDestroy();
  }
}

TEST_F(MapScreens, TheHudOpensThePauseMenuClosesThePanelAndLeavesOtherButtons) {
  Load("b");
  krCEntity* hud = Find("mapHud");
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(Press(Find("GUIMapOptionsButton")));
  krINode::newNodesParent();
  krCEntity* pause = hud->entityFind(krStr("PauseMenuWindow"));
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->parentGet(), hud);
  EXPECT_TRUE(Press(Find("GUIMapClosePanelButton")));
  EXPECT_FALSE(Find("GUIMapSceneInfoBg")->isVisible());
  EXPECT_FALSE(Press(Find("GUIMapOtherButton")));
  EXPECT_TRUE(leveltest::ScenesAsked().empty());
}

TEST_F(MapScreens, TheFirstVisitPopUpShowsTheNextSceneAndContinueGoesToTheMapsChoiceOfIt) {
  Load("b");
  // The HUD's continue opens the pop-up for the stored scene.
  EXPECT_TRUE(Press(Find("mapHud")->entityFind(krStr("GUIMapContinueButton"))));
  krINode::newNodesParent();
  krCEntity* popUp = Find("GUIMapSceneInfo");
  ASSERT_NE(popUp, nullptr);
  EXPECT_EQ(TextOf(popUp->entityFind(krStr("GUIMapSceneNameText"))), "Room B");
  EXPECT_EQ(TextOf(popUp->entityFind(krStr("GUIMapSceneDescriptionText"))), "Pop-up words");
  EXPECT_EQ(WidthOf(popUp->entityFind(krStr("GUIMapSceneThumbnail"))), 40u);
  // The map's setting "bOverride" names the scene to go to.
  EXPECT_TRUE(Press(popUp->entityFind(krStr("GUIMapContinueButton"))));
  EXPECT_EQ(leveltest::ScenesAsked(), std::vector<std::string>{"b2"});
  EXPECT_EQ(UserText("mapLev"), "");
  EXPECT_GT(krCScreenFade::instanceGet()->rateGet(), 0.0f);
}

TEST_F(MapScreens, AFirstVisitContinueWithoutANextSceneFadesAndKeepsMapLev) {
  Load("b");
  Tap("b");
  krCEntity* popUp = Find("GUIMapSceneInfo");
  ASSERT_NE(popUp, nullptr);
  EXPECT_EQ(TextOf(popUp->entityFind(krStr("GUIMapSceneNameText"))), "Room B");
  // The next scene is dropped after the pop-up opened.
  UserText("mapLev", "");
  EXPECT_TRUE(Press(popUp->entityFind(krStr("GUIMapContinueButton"))));
  EXPECT_TRUE(leveltest::ScenesAsked().empty());
  EXPECT_GT(krCScreenFade::instanceGet()->rateGet(), 0.0f);
}

TEST_F(MapScreens, TheScenePopUpShowsTheCountsAroundNumOfNumPerfectForGoldAndReplaysTheScene) {
  struct Case {
    const char* scene;
    std::string state;  // "" for a scene never played
    const char* trash;
    const char* lost;
    const char* perfect;  // null: not asked
    const char* name;
  };
  const Case cases[] = {
      {"a", CounterState("", 3, 5, 1, 1), "Trash: 3 of 5", "Lost: 1 of 1", "", "Room A"},
      {"a", CounterState("", 5, 5, 1, 1), "Trash: 5 of 5", "Lost: 1 of 1", "Perfect!", "Room A"},
      {"a", CounterState("", 5, 5, 0, 1), "Trash: 5 of 5", "Lost: 0 of 1", "", "Room A"},
      // A kind the scene holds none of has no line; nothing at all to find, no praise.
      {"a", CounterState("", 2, 2, 0, 0), "Trash: 2 of 2", "", "Perfect!", "Room A"},
      {"a", CounterState("", 0, 0, 0, 0), "", "", "", "Room A"},
      {"c", "", "", "", "", "Room C"},
  };
  krCHogMapLevel* map = Load("b");
  ASSERT_NE(map, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (!c.state.empty()) UserText((krNText::LevDat + krStr(c.scene)).c_str(), c.state);
    leveltest::ScenesAsked().clear();
    Tap(c.scene);
    krCEntity* popUp = Find("ScenePopup");
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(TextOf(popUp->entityFind(krStr("ScenePopupDestintationText"))), c.name);
    EXPECT_EQ(TextOf(popUp->entityFind(krStr("ScenePopupRoundScore"))), "");
    EXPECT_EQ(TextOf(popUp->entityFind(krStr("ScenePopupTrashText"))), c.trash);
    EXPECT_EQ(TextOf(popUp->entityFind(krStr("ScenePopupLostFoundText"))), c.lost);
    if (c.perfect) {
      EXPECT_EQ(TextOf(popUp->entityFind(krStr("ScenePopupPerfectText"))), c.perfect);
    }
    EXPECT_TRUE(Press(popUp->entityFind(krStr("ScenePopupGoButton"))));
    EXPECT_EQ(leveltest::ScenesAsked(), std::vector<std::string>{c.scene});
    popUp->destroy();
    krINode::flaggedNodesDestroy();
  }
  EXPECT_EQ(UserText("mapLev"), "b");
}

}  // namespace
