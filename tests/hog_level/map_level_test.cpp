// The map level on the in-process runtime: scene names from entity names, the
// four bonus counts read from a level's stored state and the medal they
// give, the roll-over texts of its buttons, pop-ups whose layouts build
// nothing, the glow that replaces the level's update, and the buttons it
// shows held to a player's reach.
#include <gtest/gtest.h>

#include <string>

#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCMapPopUpGui.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/src/krCHogMapLevel.h"
#include "level_fixture.h"

namespace {

struct MapLevel : leveltest::LevelWorld {
  static void LevelStateSet(const std::string& level, const std::string& state) {
    krCUserSavedData::instanceGet()->strSet(krNText::LevDat + krStr(level), krStr(state));
  }
  // A stored level state holding the bonus counter's block among others.
  static std::string CounterState(int found, int total, int silhouettesFound, int silhouettesTotal) {
    return "0badf00d{12,1,0badf00e{" + std::string(krStr::u32ToStr(krNIds::krCBonusEntityCountComponent.valueGet())) +
           "," + std::to_string(found) + "," + std::to_string(total) + "," + std::to_string(silhouettesFound) + "," +
           std::to_string(silhouettesTotal) + ",}}";
  }
  static constexpr const char* kCoords =
      "Background.png,0,0\r\nMASK-b-g.png,40,0\r\nNAV-a.png,-40,0\r\nNAV-b.png,40,0\r\n"
      "MASK-a-p.png,-40,-20\r\nSUB1.png,100,80\r\n";
  // The map from the coordinates, one picture (by its file name) written as
  // no picture at all when named.
  krCHogMapLevel* Load(const std::string& mapLev, const std::string& coords = kCoords,
                       const char* unreadable = nullptr) {
    Png("scenes/map/background.png", MakeSolid(320, 240, {160, 140, 100, 255}));
    Png("scenes/map/backgroundinset.png", MakeSolid(120, 80, {120, 100, 70, 255}));
    for (const char* picture :
         {"nav-a", "nav-a-m1", "nav-b", "nav-c", "mask-a-p", "mask-b-g", "sub1", "sub1-m1"})
      Png(std::string("scenes/map/") + picture + ".png", MakeSolid(16, 16, {90, 60, 30, 255}));
    if (unreadable) RomWrite(std::string("scenes/map/") + unreadable, "not a picture");
    Png("gui/mapHUD/mapStars/silver.png", MakeSolid(12, 12, {168, 176, 184, 255}));
    RomWrite("scenes/map/coords.txt", coords);
    RomWrite("scenes/map/map.txt", "GUI = \"gui/thud.txt\",\r\n");
    RomWrite("gui/thud.txt", "krCMessageBoxGui {\n\tname = \"mapHud\"\n\tmodal = \"false\"\n}\n");
    RomWrite("strings.txt", "aRO = \"Room A\",\r\nbRO = \"Room B\",\r\nSUB1RO = \"Compass\",\r\n");
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
    krCUserSavedData::instanceGet()->strSet("mapLev", krStr(mapLev));
    auto* map = dynamic_cast<krCHogMapLevel*>(krIHogLevel::create("map"));
    krINode::newNodesParent();
    return map;
  }
  krCEntity* Find(const char* name) { return appDisplay->entityFind(krStr(name)); }
};

TEST_F(MapLevel, SceneNamesComeFromTheMiddleOfEntityNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"MASK-forest-g", "forest"}, {"NAV-forest", "forest"}, {"MASK-ins_cellar-p", "ins_cellar"},
      {"NAV-ins_cellar", "ins_cellar"}, {"SUB1", "SUB1"}};
  for (const auto& [entity, scene] : cases) EXPECT_EQ(krCHogMapLevel::sceneNameFromEntity(krStr(entity)), scene) << entity;
}

TEST_F(MapLevel, TheCountsOfAStoredLevelGiveItsMedal) {
  struct Case {
    int found, total, silhouettesFound, silhouettesTotal;
    const char* medal;
  };
  const Case cases[] = {{2, 2, 1, 1, "gold"}, {1, 1, 0, 1, "silver"}, {0, 1, 1, 1, "silver"}, {3, 5, 0, 1, "bronze"},
                        {0, 0, 0, 0, "gold"}};
  for (const Case& c : cases) {
    LevelStateSet("lev", CounterState(c.found, c.total, c.silhouettesFound, c.silhouettesTotal));
    s32 out[4] = {-7, -7, -7, -7};
    krCMapPopUpGui::levelDataGet(krStr("lev"), out[0], out[1], out[2], out[3]);
    EXPECT_EQ(out[0], c.found);
    EXPECT_EQ(out[1], c.total);
    EXPECT_EQ(out[2], c.silhouettesFound);
    EXPECT_EQ(out[3], c.silhouettesTotal);
    EXPECT_EQ(krCHogMapLevel::medalGet(krStr("lev")), c.medal) << c.found << "/" << c.total;
  }
  // No stored state, or one without the counter's block: nothing is written.
  LevelStateSet("odd", "0badf00d{12,1,}");
  for (const char* level : {"never", "odd"}) {
    s32 out[4] = {-7, -7, -7, -7};
    krCMapPopUpGui::levelDataGet(krStr(level), out[0], out[1], out[2], out[3]);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], -28) << level;
    // The medal starts from counts of 0, not from what was left in them.
    EXPECT_EQ(krCHogMapLevel::medalGet(krStr(level)), "gold") << level;
  }
}

TEST_F(MapLevel, ButtonsCarryRollOverTextsAndPopUpsThatBuildNothingAreSkipped) {
  LevelStateSet("a", CounterState(1, 1, 0, 1));
  krCUserSavedData::instanceGet()->boolSet(krNText::Casual, true);
  krCHogMapLevel* map = Load("b");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(krIHogLevel::instanceGet(), map);
  // One entry per scene button and close-up button, in the map's order.
  std::vector<std::string> texts;
  for (const krCRollOverGui::Entry& entry : map->rollOverEntriesGet()) texts.push_back(entry.text);
  EXPECT_EQ(texts, std::vector<std::string>({"Room A", "Room B", "Compass"}));
  // The medal of the visited scene on its progress marker.
  auto* medal = static_cast<krCSpriteComponent*>(Find("MASK-a-p.png")->componentGet(krNIds::krCSpriteComponent));
  EXPECT_EQ(medal->widthGet(), 12);
  EXPECT_EQ(map->glowMarkerGet(), Find("MASK-b-g.png"));
  // The casual player's tutorial sequencer joins the map without a report.
  EXPECT_EQ(OutputCount("No such component."), 0) << Output();

  // Neither pop-up layout exists: each is reported and nothing is added.
  const size_t children = map->childrenGet().size();
  for (const char* scene : {"b", "a"}) {
    krStr target(scene);
    krCHogMessageDispatcher::instanceGet()->messageDispatch(krNIds::navigateTap, &target);
  }
  krINode::newNodesParent();
  EXPECT_EQ(map->childrenGet().size(), children);
  EXPECT_EQ(OutputCount("firstVisitScenePopup.txt for b could not be built"), 1) << Output();
  EXPECT_EQ(OutputCount("scenePopup/scenePopup.txt for a could not be built"), 1) << Output();

  // The glow pulses with the map's own time; the map counts no play time.
  auto* glow = static_cast<krCSpriteComponent*>(Find("MASK-b-g.png")->componentGet(krNIds::krCSpriteComponent));
  map->update(157);  // a quarter period: sin = 1, alpha 1.0
  EXPECT_GE(glow->spriteGet().renderDataGet().colourWordGet() >> 24, 254u);
  map->update(314);  // three quarters: sin = -1, alpha 0.5
  EXPECT_EQ(glow->spriteGet().renderDataGet().colourWordGet() >> 24, 127u);
  EXPECT_EQ(map->playTimeGet(), 0u);
}

// kCoords with one line written otherwise, or with lines added after it.
std::string CoordsChanged(const std::string& from, const std::string& to) {
  std::string coords = MapLevel::kCoords;
  const size_t at = coords.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? coords : coords.replace(at, from.size(), to);
}
const std::string kInset = "BackgroundInset.png,0,0\r\nNAV-a-m1.png,0,0\r\n";

// With a visited and b next, every button the map shows is one a tap takes
// on the screen: one off it (a digit too many, the far end of the bounds),
// without a picture, on a close-up a player cannot open, or whose line is
// left out (before the background) is left out with one line, hidden and
// disabled; a close-up button shows only while a button in its close-up
// does. (A button in a close-up shows once the close-up is open.)
TEST_F(MapLevel, EachButtonShownIsInReachOrLeftOutWithOneLine) {
  struct Case {
    const char* name;
    std::string coords;
    const char* unreadable;
    std::vector<const char*> shown, hidden;
    const char* line;  // after "scenes/map/coords.txt: "; empty: none
  };
  const std::string kNextOff = "NAV-b.png cannot be reached: it lies off the screen; the map leaves the button out, "
                               "and its Continue leads to b.";
  const Case cases[] = {
      {"in reach", std::string(kCoords) + kInset, nullptr, {"NAV-a.png", "NAV-b.png", "SUB1.png", "NAV-a-m1.png"},
       {}, ""},
      {"next off the screen sideways", CoordsChanged("NAV-b.png,40,0", "NAV-b.png,400,0"), nullptr, {"NAV-a.png"},
       {"NAV-b.png"}, kNextOff.c_str()},
      {"next at the top end", CoordsChanged("NAV-b.png,40,0", "NAV-b.png,40,-65536"), nullptr, {"NAV-a.png"},
       {"NAV-b.png"}, kNextOff.c_str()},
      {"next without a picture", kCoords, "nav-b.png", {"NAV-a.png"}, {"NAV-b.png"},
       "NAV-b.png cannot be reached: it has no picture to tap; the map leaves the button out, and its Continue "
       "leads to b."},
      {"next before the background", "NAV-b.png,40,0\r\n" + CoordsChanged("NAV-b.png,40,0\r\n", ""), nullptr,
       {"NAV-a.png"}, {"NAV-b.png"},
       "NAV-b.png is left out; the map shows no such button, and its Continue leads to b."},
      {"visited off the screen", CoordsChanged("NAV-a.png,-40,0", "NAV-a.png,-400,0"), nullptr, {"NAV-b.png"},
       {"NAV-a.png"}, "NAV-a.png cannot be reached: it lies off the screen; the map leaves the button out."},
      {"neither visited nor next", std::string(kCoords) + "NAV-c.png,400,0\r\n", nullptr, {"NAV-a.png", "NAV-b.png"},
       {"NAV-c.png"}, ""},
      {"in a close-up whose button lies off the screen",
       CoordsChanged("SUB1.png,100,80", "SUB1.png,400,80") + kInset, nullptr, {"NAV-a.png", "NAV-b.png"},
       {"SUB1.png", "NAV-a-m1.png"},
       "NAV-a-m1.png cannot be reached: its way in, SUB1.png, lies off the screen; the map leaves the button out."},
      {"in a close-up without a way in", CoordsChanged("SUB1.png,100,80\r\n", "") + kInset, nullptr,
       {"NAV-a.png", "NAV-b.png"}, {"NAV-a-m1.png"},
       "NAV-a-m1.png cannot be reached: its close-up SubScene1 has no way in; the map leaves the button out."},
      {"a second close-up button off the screen", std::string(kCoords) + "SUB1-m1.png,400,80\r\n" + kInset, nullptr,
       {"NAV-a.png", "NAV-b.png", "SUB1.png", "NAV-a-m1.png"}, {"SUB1-m1.png"},
       "SUB1-m1.png cannot be reached: it lies off the screen; the map leaves the button out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelStateSet("a", CounterState(1, 1, 0, 1));
    OutputClear();
    krCHogMapLevel* map = Load("b", c.coords, c.unreadable);
    ASSERT_NE(map, nullptr);
    for (const char* name : c.shown) {
      krCEntity* button = Find(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_TRUE(button->visibleGet()) << name;
      if (auto* navigate = static_cast<krCNavigateComponent*>(button->componentGet(krNIds::krCNavigateComponent)))
        EXPECT_TRUE(navigate->enabledGet()) << name;
    }
    for (const char* name : c.hidden) {
      krCEntity* button = Find(name);
      if (!button) continue;
      EXPECT_FALSE(button->visibleGet()) << name;
      if (auto* navigate = static_cast<krCNavigateComponent*>(button->componentGet(krNIds::krCNavigateComponent)))
        EXPECT_FALSE(navigate->enabledGet()) << name;
    }
    EXPECT_EQ(OutputCount("ERROR(krCHogMapLevel::waysJudge)"), *c.line ? 1 : 0) << Output();
    if (*c.line)
      EXPECT_EQ(OutputCount(std::string("ERROR(krCHogMapLevel::waysJudge) scenes/map/coords.txt: ") + c.line), 1)
          << Output();
    // The next case's map reads its pictures afresh.
    map->destroy();
    krINode::flaggedNodesDestroy();
    krCBrushManager::destroy();
    krCBrushManager::create();
  }
}

}  // namespace
