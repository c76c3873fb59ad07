// The game's achievements on a level in the in-process runtime: the rules at
// a level's end, the collection listener's counts, the pop-up's queue and
// curves, and the application object equipping a rebuilt scene level.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CAchievementEffectScreen.h"
#include "CGameSpecificAchievementsComponent.h"
#include "CGameSpecificMain.h"
#include "krachievements/krCAchievementManager.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"

namespace {

// The level's world with the game's creators in the running factory.
class GameAchievements : public leveltest::LevelWorld {
 protected:
  // The base SetUp() comes first, because the saved data and RomWrite() belong to the world it
  // builds. The two pictures differ in width, 40 for hawkEye and 20 for eagleEye, so a test can
  // tell from the sprite's width which one is shown.
  void SetUp() override {
    LevelWorld::SetUp();
    user = krCHogUserSavedData::instanceGet();
    RomWrite("gui/fx/hawkeyeb.png", Png(40, {250, 200, 30, 255}));
    RomWrite("gui/fx/eagleeyeb.png", Png(20, {30, 90, 250, 255}));
    RomWrite("gui/achievementeffect/achievementeffect.txt",
             "CAchievementEffectScreen {\n name = \"achievementEffectScreenGui\"\n achievmentsFolder = \"gui/fx/\"\n}\n");
    // The map is static and would carry entries over from an earlier test. The medal lookup
    // captures nothing, so it can reach the map without a fixture object; a level missing from the
    // map counts as bronze.
    sMedals.clear();
    CGameSpecificAchievementsComponent::medalSourceSet([](const krStr& level) {
      auto found = sMedals.find(level);
      return found == sMedals.end() ? krStr("bronze") : krStr(found->second);
    });
  }
  // The medal source is set through a static call and would outlive this fixture, still reading
  // sMedals in later tests, so it is taken back before the world goes down.
  void TearDown() override {
    CGameSpecificAchievementsComponent::medalSourceSet(nullptr);
    LevelWorld::TearDown();
  }
  // The order matters: the factory has to exist before the game's creators can be added to it.
  void factoryCreate() override {
    krCHogComponentFactory::create();
    CGameSpecificMain::gameCreatorsAdd();
  }
  // The string is built from the iterator range, not from a C string, so zero bytes inside the PNG
  // do not cut it short.
  std::string Png(u32 size, Rgba colour) {
    const Bytes bytes = WritePngRgb(MakeSolid(size, size, colour), true);
    return std::string(bytes.begin(), bytes.end());
  }
  // A level folder with one picture; its settings name the next level.
  krCHogLevel* Level(const std::string& name, const std::string& next = "library") {
    RomWrite("scenes/" + name + "/coords.txt", "Background.png,0,0\n");
    RomWrite("scenes/" + name + "/background.png", Png(8, {9, 9, 9, 255}));
    RomWrite("scenes/" + name + "/" + name + ".txt", "ACT1NextLev = \"" + next + "\",\r\n");
    // The cast gives null both when nothing was created and when the created level is of another
    // kind, so callers assert on the result before using it.
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name.c_str()));
    // Equipping is called by hand here. It gives the level the achievements component and the
    // collection listener that the tests' messages are meant for.
    CGameSpecificMain::sceneLevelEquip(appDisplay);
    return level;
  }
  // destroy() just flags the node; flaggedNodesDestroy() is what removes it. A test that builds
  // several levels has to call this between them, or the old level would still be there beside the
  // new one.
  void LevelGone(krCHogLevel* level) {
    level->destroy();
    krINode::newNodesParent();
    krINode::flaggedNodesDestroy();
  }
  // A null payload is swapped for the dispatcher's empty payload, so receivers get a real pointer.
  // Handling is done by the time this returns, which is why the tests check counters on the very
  // next line.
  static void Send(const krCUniqueId& type, void* payload) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, payload ? payload : krIMessageDispatcher::emptyPayloadGet());
  }
  // Null means either that no entity has the name or that the entity carries no effect screen. The
  // lookup is made anew on each call, so after a pop-up has closed it can return a different
  // object.
  CAchievementEffectScreen* Effect() {
    krCEntity* screen = appDisplay->entityFind(krStr("achievementEffectScreenGui"));
    return screen ? dynamic_cast<CAchievementEffectScreen*>(screen->componentGet(krNIds::CAchievementEffectScreen))
                  : nullptr;
  }

  static std::map<std::string, std::string> sMedals;
  // Borrowed from the singleton in SetUp(); the fixture does not delete it.
  krCHogUserSavedData* user = nullptr;
};
std::map<std::string, std::string> GameAchievements::sMedals;

// With no definitions every unlock the rules ask for is a counted entry, so
// the category shows exactly which ones were asked, in order.
TEST_F(GameAchievements, TheRulesAtALevelsEnd) {
  RomWrite("gui/achievements/achievementsmap.txt", "");
  // hintFree is the counter before the level ends. At -1, the state after a hint, it only returns
  // to 0 and nothing is asked for; at 0 it rises to 1. The puzzle levels leave it at 2 yet still
  // ask for the two hint-free achievements. time is a string of milliseconds, so 10800000 is 3 x
  // 60 x 60 x 1000, exactly three hours, and no longer earns cruiseSprinter.
  struct Case {
    const char* title;
    const char* level;
    const char* next;
    bool skipped;
    s32 hintFree;
    const char* time;
    std::vector<std::pair<std::string, std::string>> played;  // level, medal
    s32 hintFreeAfter;
    s32 miniGamesAfter;
    const char* asked;
  } cases[] = {
      {"after a hint", "attic", "library", false, -1, "0", {}, 0, 0, ""},
      {"hint-free", "attic", "library", false, 0, "0", {}, 1, 0, "hawkEye1;eagleEye1;"},
      {"puzzle under a minute", "jig_harbour", "map", false, 2, "59999", {}, 2, 1,
       "hawkEye1;eagleEye1;puzzleAce1;"},
      {"puzzle at exactly a minute", "jig_harbour", "map", false, 2, "60000", {}, 2, 1, "hawkEye1;eagleEye1;"},
      {"skipped puzzle", "jig_harbour", "map", true, 2, "100", {}, 2, 0, "hawkEye1;eagleEye1;"},
      {"end at exactly three hours", "library", "end", false, 0, "10800000",
       {{"map", "bronze"}, {"attic", "gold"}, {"library", "gold"}}, 1, 0,
       "hawkEye1;eagleEye1;cruiseExpert1;cruiseGenius1;"},
      {"end in time, one silver", "library", "end", false, 0, "10799999",
       {{"map", "bronze"}, {"attic", "silver"}, {"library", "gold"}}, 1, 0,
       "hawkEye1;eagleEye1;cruiseExpert1;cruiseSprinter1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The cases share one saved-data object, so it is emptied first; otherwise the counters and
    // the achievement string of the previous case would add up.
    user->reset();
    user->s32Set(krNText::succesiveHintFreeLevel, c.hintFree);
    user->strSet(krNText::time, c.time);
    sMedals.clear();
    // A stored LevDat entry is what marks a level as played. Its content can be a plain "x"
    // because the medals come from sMedals here. The map is bronze in both end cases, yet the
    // first still asks for cruiseGenius, as the map is not judged; the silver attic in the second
    // is enough to lose it.
    for (const auto& [level, medal] : c.played) {
      user->strSet(krNText::LevDat + krStr(level), "x");
      sMedals[level] = medal;
    }
    krCHogLevel* level = Level(c.level, c.next);
    ASSERT_NE(level, nullptr) << Output();
    // The skip has to come before LevelComplete. It keeps the puzzle out of miniGameCount and
    // withholds puzzleAce even at 100 ms, while the hint-free achievements are still asked for.
    if (c.skipped) level->minigameSkip();
    Send(krNIds::LevelComplete, nullptr);
    EXPECT_EQ(user->s32Get(krNText::succesiveHintFreeLevel), c.hintFreeAfter);
    EXPECT_EQ(user->s32Get(krNText::miniGameCount), c.miniGamesAfter);
    EXPECT_EQ(user->strGet("achievement"), c.asked);
    LevelGone(level);
  }
}

// The game's own definitions: hawkEye after one hint-free level, eagleEye
// after three; a second hint-free level records nothing more.
TEST_F(GameAchievements, DefinedAchievementsUnlockOnceAtTheirCount) {
  // The definitions are read in number order up to the first missing one: without an achievement4,
  // achievement5 is not reached. puzzleAce has no save key, so it is not among the names whose
  // progress is followed.
  RomWrite("gui/achievements/achievementsmap.txt",
           "achievement1 = \"hawkEye\",\r\nachievement1SaveKey = \"succesiveHintFreeLevel\",\r\nachievement1SaveCount = \"1\",\r\n"
           "achievement2 = \"eagleEye\",\r\nachievement2SaveKey = \"succesiveHintFreeLevel\",\r\nachievement2SaveCount = \"3\",\r\n"
           "achievement3 = \"puzzleAce\",\r\nachievement5 = \"notRead\",\r\n");
  user->s32Set(krNText::succesiveHintFreeLevel, 0);
  // The saved data lives on across the three levels, so the counter runs 1, 2, 3. hawkEye is
  // recorded in the first round and eagleEye in the third.
  for (int round = 0; round < 3; ++round) {
    krCHogLevel* level = Level("attic");
    ASSERT_NE(level, nullptr);
    auto* component = dynamic_cast<CGameSpecificAchievementsComponent*>(
        level->componentGet(krNIds::CGameSpecificAchievementsComponent));
    ASSERT_NE(component, nullptr);
    // The list holds the same two names in each round, also after hawkEye has been unlocked.
    EXPECT_EQ(component->progressNamesGet(), (std::vector<krStr>{"hawkEye", "eagleEye"}));
    Send(krNIds::LevelComplete, nullptr);
    LevelGone(level);
  }
  EXPECT_EQ(user->s32Get(krNText::succesiveHintFreeLevel), 3);
  // A defined achievement is stored as its bare name, without the count that undefined ones get in
  // the test above.
  EXPECT_EQ(user->strGet("achievement"), "hawkEye;eagleEye;");
  EXPECT_EQ(krCAchievementManager::instanceGet(), nullptr);  // gone with the level
}

// A silhouette's name without its extension is counted in "wildlife"; the
// counters are raised before the achievements look at them.
TEST_F(GameAchievements, TheCollectionListenerCountsBonusFindsFirst) {
  RomWrite("gui/achievements/achievementsmap.txt",
           "achievement1 = \"finder\",\r\nachievement1SaveKey = \"lostAndFoundCount\",\r\nachievement1SaveCount = \"1\",\r\n");
  krCHogLevel* level = Level("attic");
  ASSERT_NE(level, nullptr);
  // The entities live on the test's stack and are passed by address. They share no parent with the
  // level; what sets them apart for the listener is their components and names.
  krCEntity owl(krStr("BSL-owl.png"));
  owl.componentAdd(krNIds::krCBonusSilhouetteComponent);
  krCEntity feather(krStr("BNS-feather.png"));
  feather.componentAdd(krNIds::krCBonusComponent);
  krCEntity cup(krStr("PCK-cup.png"));
  Send(krNIds::CollectableEntityCollected, &owl);
  // The first owl raises lostAndFoundCount from 0 to 1, which already meets the save count of 1.
  // Were the achievements checked before the counter was raised, finder would come only with the
  // second owl.
  EXPECT_EQ(user->strGet("achievement"), "finder;");
  Send(krNIds::CollectableEntityCollected, &owl);
  Send(krNIds::CollectableEntityCollected, &feather);
  Send(krNIds::CollectableEntityCollected, &cup);
  EXPECT_EQ(user->strGet("wildlife"), "BSL-owl2;");
  EXPECT_EQ(user->s32Get(krNText::lostAndFoundCount), 2);
  EXPECT_EQ(user->s32Get(krNText::trashCount), 1);
  // The counter has gone on to 2, past the save count, but finder is not recorded a second time.
  EXPECT_EQ(user->strGet("achievement"), "finder;");
  LevelGone(level);
}

TEST_F(GameAchievements, ASceneLevelGetsOneOfEachGameComponentAchievementsFirst) {
  RomWrite("gui/achievements/achievementsmap.txt", "");
  krCHogLevel* level = Level("attic");
  ASSERT_NE(level, nullptr);
  krINode::newNodesParent();
  std::vector<krIComponent*> game;
  // Walking the component list keeps its order, which componentGet() alone would not show, so
  // game[0] tells which of the two was added first.
  for (krIComponent* component : level->componentsGet())
    if (level->componentGet(krNIds::CGameSpecificAchievementsComponent) == component ||
        level->componentGet(krNIds::CGameSpecificCollectionListener) == component)
      game.push_back(component);
  ASSERT_EQ(game.size(), 2u);
  EXPECT_EQ(game[0], level->componentGet(krNIds::CGameSpecificAchievementsComponent));
  LevelGone(level);

  // A GUI scene, the map (a level of its own kind) and no scene get nothing.
  RomWrite("gui/g.txt", "krCMessageBoxGui {\n name = \"HogLevel\"\n}\n");
  // The box is named "HogLevel" on purpose: equipping adds nothing to it in spite of that name.
  krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/g.txt"), 0), appDisplay, false);
  ASSERT_NE(gui, nullptr);
  CGameSpecificMain::sceneLevelEquip(appDisplay);
  EXPECT_EQ(gui->componentGet(krNIds::CGameSpecificAchievementsComponent), nullptr);
  EXPECT_EQ(gui->componentGet(krNIds::CGameSpecificCollectionListener), nullptr);
  gui->destroy();
  krINode::newNodesParent();
  krINode::flaggedNodesDestroy();
  // Created directly and held as the base type, because Level() casts to krCHogLevel and equips by
  // itself.
  krIHogLevel* map = krIHogLevel::create("map");
  ASSERT_NE(map, nullptr);
  CGameSpecificMain::sceneLevelEquip(appDisplay);
  EXPECT_EQ(map->componentGet(krNIds::CGameSpecificAchievementsComponent), nullptr);
  EXPECT_EQ(map->componentGet(krNIds::CGameSpecificCollectionListener), nullptr);
  EXPECT_EQ(krCAchievementManager::instanceGet(), nullptr);
  map->destroy();
  krINode::newNodesParent();
  krINode::flaggedNodesDestroy();
  // With no level left in the scene, equipping has to be a harmless no-op that creates no manager.
  CGameSpecificMain::sceneLevelEquip(appDisplay);
  EXPECT_EQ(krCAchievementManager::instanceGet(), nullptr);
}

// Two unlocks in one frame: the newest shows first, each for 3.5 s along
// its curves; a name without a picture is dropped; idle, the pop-up closes.
TEST_F(GameAchievements, ThePopUpShowsNewestFirstAlongItsCurvesAndCloses) {
  RomWrite("gui/achievements/achievementsmap.txt", "");
  krCHogLevel* level = Level("attic");
  ASSERT_NE(level, nullptr);
  // The first call builds the pop-up and the later ones queue on it. noPicture is shown first, so
  // being the oldest it comes up last, after both real pictures.
  CGameSpecificAchievementsComponent::achievementShow("noPicture", krPoint(0, 0));
  CGameSpecificAchievementsComponent::achievementShow("hawkEye", krPoint(0, 0));
  CGameSpecificAchievementsComponent::achievementShow("eagleEye", krPoint(0, 0));
  CAchievementEffectScreen* effect = Effect();
  ASSERT_NE(effect, nullptr) << Output();
  krCEntity* screen = effect->entityGet();
  auto* sprite = static_cast<krCSpriteComponent*>(screen->componentGet(krNIds::krCSpriteComponent));
  ASSERT_NE(sprite, nullptr);

  // The update that picks a name starts its clock at zero and does not spend its own 16 ms on the
  // curves, hence alpha 0 and scale 0.1.
  effect->update(16);
  EXPECT_EQ(effect->shownGet(), "eagleEye");
  EXPECT_EQ(sprite->widthGet(), 20);
  EXPECT_FLOAT_EQ(effect->colourGet().alphaGet(), 0.0f);
  EXPECT_FLOAT_EQ(screen->scaleGet(), 0.1f);

  // Alpha rises evenly over the first 1050 ms, so 175 ms gives 175 / 1050 = 0.166667, and falls
  // over the last 350 ms, so 3325 ms gives 0.5. Scale jumps to 1.0, drops back to 0.5 at 350 ms
  // and then grows to 1.65 at the end.
  struct Point {
    s32 ms;
    float alpha, scale;
  } points[] = {{175, 0.166667f, 1.0f}, {350, 0.333333f, 0.5f}, {1050, 1.0f, 0.75f}, {2000, 1.0f, 1.098413f},
                {3150, 1.0f, 1.425f},   {3325, 0.5f, 1.5375f},      {3500, 0.0f, 1.65f}};
  s32 at = 0;
  for (const Point& p : points) {
    // update() takes the time since the last call, while the table holds times since the start, so
    // the difference is passed. alphaAt() takes the table's time directly.
    effect->update(p.ms - at);
    at = p.ms;
    EXPECT_NEAR(effect->colourGet().alphaGet(), p.alpha, 1e-4) << p.ms;
    EXPECT_NEAR(screen->scaleGet(), p.scale, 1e-4) << p.ms;
    EXPECT_NEAR(effect->alphaAt(p.ms), p.alpha, 1e-4) << p.ms;
  }
  EXPECT_EQ(effect->remainingGet(), 0);

  // The update that ends one picture does not start the next; that takes a further update.
  effect->update(16);  // the older name
  EXPECT_EQ(effect->shownGet(), "hawkEye");
  EXPECT_EQ(sprite->widthGet(), 40);
  // One step longer than the whole duration ends hawkEye at once. Dropping noPicture then uses up
  // an update of its own, and closing needs another one that begins idle with an empty queue.
  effect->update(CAchievementEffectScreen::kDurationMs + 10);
  effect->update(16);  // "noPicture" has none: dropped
  EXPECT_EQ(effect->shownGet(), "");
  EXPECT_EQ(effect->remainingGet(), 0);
  EXPECT_FALSE(effect->closingGet());
  effect->update(16);  // idle and nothing queued
  EXPECT_TRUE(effect->closingGet());

  // An unlock while the old pop-up waits for its removal builds a new one.
  CGameSpecificAchievementsComponent::achievementShow("hawkEye", krPoint(0, 0));
  ASSERT_NE(Effect(), nullptr);
  // The closing pop-up has not been deleted yet, so the old pointer can still be compared. The new
  // name must not be queued on it, as it would vanish along with it.
  EXPECT_NE(Effect(), effect);
  EXPECT_EQ(OutputCount("ERROR(CGameSpecific"), 0) << Output();
  LevelGone(level);
}

// Each of the three failures is told apart by its message and by the achievement's name in it.
TEST_F(GameAchievements, AShowWithoutALevelOrAPopUpIsReportedAndDropped) {
  RomWrite("gui/achievements/achievementsmap.txt", "");
  CGameSpecificAchievementsComponent::achievementShow("hawkEye", krPoint(0, 0));
  EXPECT_EQ(OutputCount("No level to show hawkEye over; not shown."), 1) << Output();

  // A layout whose element carries no effect screen: reported, and nothing
  // modal is left over the level.
  RomWrite("gui/achievementeffect/achievementeffect.txt", "krCMessageBoxGui {\n name = \"achievementEffectScreenGui\"\n}\n");
  krCHogLevel* level = Level("attic");
  ASSERT_NE(level, nullptr);
  CGameSpecificAchievementsComponent::achievementShow("hawkEye", krPoint(0, 0));
  EXPECT_EQ(OutputCount("has no effect screen; hawkEye not shown."), 1) << Output();
  // The rejected element was built before it was found unfit, so flagged nodes are removed first;
  // the search then covers the whole tree below the display.
  krINode::newNodesParent();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("achievementEffectScreenGui")), nullptr);

  // No layout at all.
  RomWrite("gui/achievementeffect/achievementeffect.txt", "");
  // Another name than before keeps this report from being counted together with the hawkEye one
  // above.
  CGameSpecificAchievementsComponent::achievementShow("eagleEye", krPoint(0, 0));
  EXPECT_EQ(OutputCount("has no effect screen; eagleEye not shown."), 1) << Output();
  LevelGone(level);
}

}  // namespace
