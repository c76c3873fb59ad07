// Levels built from their folders, items collected by taps, the completion
// checker, the ghost hint, and the level's hand-over to the next scene.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "krappcore/components/krCParticleEmitterComponent.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krIInputManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/gui/krCConversationGui.h"
#include "krhogcore/components/gui/krCEndMenuGui.h"
#include "krhogcore/components/gui/krCRoundScoreGui.h"
#include "krhogcore/components/krCGhostSpriteComponent.h"
#include "krhogcore/components/krCLevelCompleteCheckerComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCTappableCollectableComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "level_fixture.h"

namespace {

using apptest::MessageRecorder;
using leveltest::CurrentLevelsStored;
using leveltest::ScenesAsked;

// The display root sits at the canvas centre, window point (160, 120); the
// level's main picture is at the level's origin.
constexpr int kCentreX = 160;
constexpr int kCentreY = 120;

struct Levels : leveltest::LevelWorld {
  // scenes/tlev: a main picture and a close-up, a hot door whose left half is
  // opaque, pickable items, a shared picture, a particle emitter, a tutorial
  // line, and a last line without its line feed. Page 0 cuts the apple out of
  // a page; page 2 (after a missing page 1) would cut the door to 2x2.
  void LevelWrite(const std::string& settings = "ACT1NextLev = \"tlev2\",\r\nGUI = \"gui/thud.txt\",\r\n") {
    Png("scenes/tlev/background.png", MakeSolid(64, 48, {40, 40, 40, 255}));
    Png("scenes/tlev/backgroundcloseup.png", MakeSolid(32, 32, {80, 80, 80, 255}));
    PngLeftHalf("scenes/tlev/hot-door.png", 16, 16, {200, 30, 30, 255});
    Png("scenes/tlev/page0.png", MakeSolid(32, 32, {30, 200, 30, 255}));
    Png("scenes/tlev/pck-ring.png", MakeSolid(6, 6, {30, 30, 200, 255}));
    Png("common/star.png", MakeSolid(8, 8, {250, 250, 0, 255}));
    RomWrite("scenes/tlev/texturepage0.txt", "scenes/tlev/page0.png\r\nscenes/tlev/PCK-apple.png,0,0,16,16\r\n");
    RomWrite("scenes/tlev/texturepage2.txt", "scenes/tlev/page0.png\r\nscenes/tlev/HOT-door.png,0,0,2,2\r\n");
    RomWrite("particles/fire.txt", "imageFileName = common/star.png;\nmaxParticles = 4;\nparticleLifeMs = 500;\n");
    RomWrite("scenes/tlev/coords.txt",
             "Background.png,0,0\r\n"
             "PCK-apple.png,10,20\r\n"
             "HOT-door.png,-20,-10\r\n"
             "PCK-CMN-star.png,5,5\r\n"
             "PAR-fire.png,1,1\r\n"
             "TUT-tutorial-arrow.png,3,3\r\n"
             "BackgroundCloseup.png,100,50\r\n"
             "PCK-ring.png,110,60");
    RomWrite("scenes/tlev/tlev.txt", settings);
    RomWrite("gui/thud.txt", "krCMessageBoxGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n}\n");
  }
  krCHogLevel* Load() {
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create("tlev"));
    krINode::newNodesParent();
    return level;
  }
  static krCTappableCollectableComponent* Tappable(krCEntity* entity) {
    return entity ? static_cast<krCTappableCollectableComponent*>(
                        entity->componentGet(krNIds::krCTappableCollectableComponent))
                  : nullptr;
  }
  static krCSpriteComponent* Sprite(krCEntity* entity) {
    return static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
  }
  static void Hog(const krCUniqueId& type, void* payload = krIMessageDispatcher::emptyPayloadGet()) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, payload);
  }
  static void Typed(s32 character) {
    krTypedCharMessageData data;
    data.character = character;
    krIInputManager::instanceGet()->messageDispatch(krNIds::typedChar, &data);
  }
  // Input reaches the application inside its yields, as in a real run.
  static void Press(int x, int y) {
    platformhost::RunApp([&] {
      platformhost::PointerMove(x, y);
      Frame();
      platformhost::PointerButton(0, true, x, y);
      Frame();
    });
  }
  static void Release(int x, int y) {
    platformhost::RunApp([&] {
      platformhost::PointerMove(x, y);
      Frame();
      platformhost::PointerButton(0, false, x, y);
      Frame();
    });
  }
  static void Tap(int x, int y) {
    platformhost::RunApp([&] { Click(x, y); });
  }
  static void Frames(int count) {
    platformhost::RunApp([&] {
      for (int i = 0; i < count; ++i) Frame();
    });
  }
  // A collection ends with its effects, which run two seconds.
  static void EffectsRun() { Frames(130); }
  // The door's opaque half: x -28..-21, y -18..-3 around the root.
  static constexpr int kDoorOpaqueX = kCentreX - 24;
  static constexpr int kDoorClearX = kCentreX - 15;
  static constexpr int kDoorY = kCentreY - 10;
};

TEST_F(Levels, TheFolderBuildsSubScenesItemsAndTheirPictures) {
  LevelWrite();
  MessageRecorder loaded(krCHogMessageDispatcher::instanceGet(), {"levelLoadComp"});
  loaded.messagesRegister();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(krIHogLevel::instanceGet(), level);
  EXPECT_EQ(level->nameGet(), "HogLevel");
  EXPECT_EQ(level->folderPathGet(), "scenes/tlev/");

  // The backgrounds are the sub-scenes, in file order; only the first shows.
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  krCEntity* closeUp = level->entityFind(krStr("SubScene1"));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(closeUp, nullptr);
  EXPECT_EQ(main->parentGet(), level);
  EXPECT_EQ(closeUp->parentGet(), level);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(closeUp->isVisible());
  ASSERT_EQ(level->subScenesGet().size(), 2u);
  EXPECT_EQ(level->subScenesGet()[1]->indexGet(), 1);
  EXPECT_EQ(level->currentSubSceneGet(), level->subScenesGet()[0]);

  // Items sit below the last background before them, relative to it.
  krCEntity* door = main->entityFind(krStr("HOT-door.png"));
  krCEntity* ring = closeUp->entityFind(krStr("PCK-ring.png"));
  ASSERT_NE(door, nullptr);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(door->parentGet(), main);
  EXPECT_EQ(ring->posGet().x, 10);
  EXPECT_EQ(ring->posGet().y, 10);
  // Page 0 gives the apple; page 2 is never read, so the door is its own picture.
  EXPECT_EQ(Sprite(main->entityFind(krStr("PCK-apple.png")))->widthGet(), 16);
  EXPECT_EQ(Sprite(door)->widthGet(), 16);
  EXPECT_EQ(Sprite(ring)->widthGet(), 6);
  EXPECT_EQ(Sprite(main->entityFind(krStr("PCK-CMN-star.png")))->widthGet(), 8);  // common/star.png
  auto* fire = static_cast<krCParticleEmitterComponent*>(
      main->entityFind(krStr("PAR-fire.png"))->componentGet(krNIds::krCParticleEmitterComponent));
  ASSERT_NE(fire, nullptr);
  EXPECT_NE(fire->emitterGet(), nullptr);
  EXPECT_EQ(level->entityFind(krStr("TUT-tutorial-arrow.png")), nullptr);
  // The last line had no line feed: reported, and built all the same.
  EXPECT_EQ(OutputCount("Expecting coods file in the format 'EntName.png,posX,posY\\n' per entry."), 1) << Output();

  // The HUD, the player's current level and one announcement.
  EXPECT_NE(level->entityFind(krStr("hogGui")), nullptr);
  EXPECT_EQ(krCHogUserSavedData::instanceGet()->strGet(krNText::CurrLev), "tlev");
  EXPECT_EQ(loaded.seen.size(), 1u);
  // The door is hot, activated by the level; the picked items wait for a list.
  EXPECT_EQ(Tappable(door)->stateGet(), 1u);
  EXPECT_EQ(Tappable(ring)->stateGet(), 0u);
  // The line-feed fault is the file's, told as a plain error: no check
  // failed but those of the sub-scene parts still to come.
  EXPECT_EQ(OutputCount("ERROR(krCHogLevelLoaderComponent::entitiesCreateFromCoordsFile) scenes/tlev/coords.txt: "
                        "Expecting coods file"),
            1)
      << Output();
  EXPECT_EQ(OutputCount("ASSERT failure"), OutputCount("No such component.")) << Output();
}

TEST_F(Levels, AnEntityBeforeTheFirstBackgroundIsReportedAndDropped) {
  LevelWrite();
  RomWrite("scenes/tlev/coords.txt", "PCK-early.png,1,1\nBackground.png,0,0\n");
  Png("scenes/tlev/pck-early.png", MakeSolid(4, 4, {1, 2, 3, 255}));
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(OutputCount("Expected first entity in the scene to be a background."), 1);
  EXPECT_EQ(appDisplay->descendantFind(krStr("PCK-early.png")), nullptr);
  EXPECT_NE(level->entityFind(krStr("SubScene0")), nullptr);
}

// A level file of many faulty lines tells the first few faults and then
// their count in one line, rather than a report for each at every build;
// the level is built all the same. The faults of what the coordinates
// file's lines make (their pictures, their puzzle pieces) are that file's.
struct FaultyLines {
  const char* name;
  const char* file;
  std::string first;  // the file's first line
  std::string line;   // repeated, each "#" the line's number
  const char* told;   // what each fault told says
  const char* method;  // of the count's line
  int reportsPerLine;  // faults each line gives
  bool linesBuilt;     // whether the faulty lines still build entities
  std::vector<std::string> pictures = {};  // pictures the lines show, written first
};
void PrintTo(const FaultyLines& c, std::ostream* out) { *out << c.name; }

struct LevelFilesOfManyFaultyLines : Levels, ::testing::WithParamInterface<FaultyLines> {};

TEST_P(LevelFilesOfManyFaultyLines, TellAFewAndTheirCount) {
  const FaultyLines& c = GetParam();
  constexpr int kLines = 1000;
  LevelWrite();
  std::string text = c.first;
  for (int line = 0; line < kLines; ++line) {
    std::string numbered = c.line;
    for (size_t at = numbered.find('#'); at != std::string::npos; at = numbered.find('#'))
      numbered.replace(at, 1, std::to_string(line));
    text += numbered;
  }
  RomWrite(c.file, text);
  for (const std::string& picture : c.pictures) Png(picture, MakeSolid(4, 4, {1, 2, 3, 255}));
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->childrenGet().size() > 0u, c.linesBuilt);
  EXPECT_EQ(OutputCount("ERROR(" + std::string(c.method) + ") " + c.file + ": " +
                        std::to_string(kLines * c.reportsPerLine - krCFileReports::kTold) +
                        " more reports about this file were not written.\n"),
            1)
      << Output().substr(0, 4000);
  EXPECT_GE(OutputCount(c.told), 1) << Output().substr(0, 4000);
  EXPECT_LE(OutputCount(c.told), krCFileReports::kTold) << Output().substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LevelFilesOfManyFaultyLines,
    ::testing::Values(
        // Held to the bound, each apple lies off the screen: it is told too,
        // and left out.
        FaultyLines{"CoordinatesFarOffTheCanvas", "scenes/tlev/coords.txt", "Background.png,0,0\r\n",
                    "PCK-apple.png,99999999,0\r\n", "scenes/tlev/coords.txt: PCK-apple.png x=\"99999999\" is outside",
                    "krCHogLevelLoaderComponent::load", 2, false},
        // A picture that cannot be read is told, and its item left out.
        FaultyLines{"PicturesMissing", "scenes/tlev/coords.txt", "Background.png,0,0\r\n", "PCK-gone#.png,#,0\r\n",
                    "Could not load the image scenes/tlev/pck-gone", "krCHogLevelLoaderComponent::load", 2, false},
        // A decoration whose name holds "Background" is taken for a picture
        // of its own, which no level can show: the line says so.
        FaultyLines{"DecorationsNamedBackground", "scenes/tlev/coords.txt", "Background.png,0,0\r\n",
                    "CMN-NightBackground.png,#,0\r\n",
                    "scenes/tlev/coords.txt: CMN-NightBackground.png is taken for a picture of its own, as every name "
                    "holding \"Background\" is, and is no background a level can show;",
                    "krCHogLevelLoaderComponent::load", 1, false, {"common/nightbackground.png"}},
        // A piece listed again is left out: the first lines build the one
        // tile beside its gap, and each line after them is told.
        FaultyLines{"ASlideTileListedAgain", "scenes/tlev/coords.txt",
                    "Background.png,0,0\r\nSLD-tile0.png,4,0\r\nSLD-tile1.png,0,0\r\n", "SLD-tile1.png,0,0\r\n",
                    "SLD-tile1.png is listed again; the line is left out.", "krCHogLevelLoaderComponent::load", 1, true,
                    {"scenes/tlev/sld-tile0.png", "scenes/tlev/sld-tile1.png"}},
        FaultyLines{"PageAreasFarOffThePage", "scenes/tlev/texturepage0.txt", "scenes/tlev/page0.png\r\n",
                    "scenes/tlev/PCK-apple.png,0,0,99999999,16\r\n", "scenes/tlev/texturepage0.txt: scenes/tlev/PCK-apple.png w=",
                    // Each area is told past the number bound and again past its page.
                    "krCBrushManager::texturePageLoad", 2, true}),
    [](const ::testing::TestParamInfo<FaultyLines>& info) { return std::string(info.param.name); });

TEST_F(Levels, LevelNamesThatLeaveTheScenesFolderAreRefused) {
  LevelWrite();
  for (const char* name : {"../tlev", "a/b", "a\\b", "c:tlev", "tl\x01ev", "tlev\n", ""}) {
    SCOPED_TRACE(name);
    ScenesAsked().clear();
    EXPECT_EQ(krIHogLevel::create(name), nullptr);
    ASSERT_EQ(ScenesAsked().size(), 1u);
    EXPECT_EQ(ScenesAsked()[0], "gui/mainMenu/mainMenu.txt");
  }
  EXPECT_EQ(OutputCount("Refusing the level name"), 7);
  EXPECT_EQ(krIHogLevel::instanceGet(), nullptr);
  // The same test for every scene name the application is given.
  for (const char* good : {"attic", "map->attic", "gui/mainMenu/mainMenu.txt", "end"})
    EXPECT_TRUE(krIHogLevel::sceneNameSafe(krStr(good))) << good;
  for (const char* bad : {"../x.txt", "gui/../../x.txt", "c:/x.txt", "ram://x.txt", "a/b", "a\\b", "x:y", "a\tb"})
    EXPECT_FALSE(krIHogLevel::sceneNameSafe(krStr(bad))) << bad;
  // A name that only resembles the map's is a scene level.
  EXPECT_NE(dynamic_cast<krCHogLevel*>(krIHogLevel::create("maps")), nullptr);
}

TEST_F(Levels, ATapOnOpaquePixelsCollectsAHotItemOnce) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  krCEntity* apple = level->entityFind(krStr("PCK-apple.png"));
  MessageRecorder collected(krCHogMessageDispatcher::instanceGet(), {"CollectableEntityCollected"});
  collected.messagesRegister();
  krIInputManager* input = krIInputManager::instanceGet();

  // A transparent pixel inside the door's rectangle is no hit.
  Tap(kDoorClearX, kDoorY);
  EXPECT_EQ(Tappable(door)->stateGet(), 1u);
  // Pressed on the door, released elsewhere: nothing, and the pointer is free.
  Press(kDoorOpaqueX, kDoorY);
  EXPECT_TRUE(Tappable(door)->pressedGet());
  EXPECT_EQ(input->priorityListenerGet(), Tappable(door));
  Release(kCentreX + 100, kCentreY + 100);
  EXPECT_FALSE(Tappable(door)->pressedGet());
  EXPECT_EQ(input->priorityListenerGet(), nullptr);
  EXPECT_EQ(Tappable(door)->stateGet(), 1u);
  // The unactivated apple ignores a tap on it.
  Tap(kCentreX + 10, kCentreY + 20);
  EXPECT_EQ(Tappable(apple)->stateGet(), 0u);
  EXPECT_TRUE(collected.seen.empty());

  // Down and up on the opaque half: hidden at once, collected and announced
  // once its effect has run.
  Tap(kDoorOpaqueX, kDoorY);
  EXPECT_EQ(Tappable(door)->stateGet(), 2u);
  EXPECT_FALSE(door->isVisible());
  EXPECT_TRUE(collected.seen.empty());
  EffectsRun();
  EXPECT_EQ(Tappable(door)->stateGet(), 3u);
  ASSERT_EQ(collected.seen.size(), 1u);
  EXPECT_EQ(collected.payloads[0], door);

  // A second trigger is reported and announces nothing more.
  Tappable(door)->collectionProcessTrigger();
  EXPECT_EQ(OutputCount("Collection process already triggered on this entity (HOT-door.png)."), 1);
  EXPECT_EQ(collected.seen.size(), 1u);
  // So is a stray effect end.
  krStr name("HOT-door.png");
  Hog(krNIds::CollectionEffectComplete, &name);
  EXPECT_EQ(OutputCount("Not expecting a collection effect complete message (HOT-door.png)."), 1);
  EXPECT_EQ(collected.seen.size(), 1u);
}

TEST_F(Levels, APressedItemThatGoesAwayLetsGoOfThePointer) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  Press(kDoorOpaqueX, kDoorY);
  ASSERT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), Tappable(door));
  door->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(krIInputManager::instanceGet()->priorityListenerGet(), nullptr);
  Release(kDoorOpaqueX, kDoorY);  // reaches no freed listener
}

TEST_F(Levels, AResetShowsItemsAgainAndTheHotOnesWaitAgain) {
  LevelWrite();
  krCHogLevel* level = Load();
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  Tap(kDoorOpaqueX, kDoorY);
  EffectsRun();
  ASSERT_EQ(Tappable(door)->stateGet(), 3u);
  Hog(krNIds::replayLevel);
  EXPECT_EQ(Tappable(door)->stateGet(), 1u);
  EXPECT_TRUE(door->isVisible());
  EXPECT_EQ(OutputCount("Already activated."), 0);
  // The level stays, and nothing is stored.
  EXPECT_EQ(krIHogLevel::instanceGet(), level);
  EXPECT_FALSE(krCHogUserSavedData::instanceGet()->exists(krStr("LevDat:tlev")));
}

TEST_F(Levels, GhostsShowOnActivatedItemsUntilTheNextCollection) {
  LevelWrite();
  krCHogLevel* level = Load();
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  krCEntity* apple = level->entityFind(krStr("PCK-apple.png"));
  krCGhostSpriteComponent* doorGhost = Tappable(door)->ghostSpriteGet();
  krCGhostSpriteComponent* appleGhost = Tappable(apple)->ghostSpriteGet();
  ASSERT_NE(doorGhost, nullptr);
  ASSERT_NE(appleGhost, nullptr);
  EXPECT_FALSE(doorGhost->shownGet());

  Hog(krNIds::ghostHintButtonPressed);
  EXPECT_TRUE(doorGhost->shownGet());
  EXPECT_FALSE(appleGhost->shownGet());
  // The silhouette is the door's hit map, door-sized.
  ASSERT_NE(doorGhost->ghostSpriteGet().brushGet(), nullptr);
  EXPECT_EQ(doorGhost->ghostSpriteGet().widthGet(), 16);
  // Enabled later, while the hint is on: shows at once.
  Tappable(apple)->activate();
  EXPECT_TRUE(appleGhost->shownGet());

  // The pulse runs while the item shows, and starts again past 1000 ms.
  const s32 before = doorGhost->timeGet();
  Frames(10);
  EXPECT_EQ(doorGhost->timeGet(), before + 160);
  bool wrapped = false;
  for (int i = 0; i < 80 && !wrapped; ++i) {
    const s32 last = doorGhost->timeGet();
    Frames(1);
    if (doorGhost->timeGet() < last) {
      wrapped = true;
      EXPECT_EQ(doorGhost->timeGet(), 0);
      EXPECT_GT(last + 16, krCGhostSpriteComponent::kPulseMs);
    }
  }
  EXPECT_TRUE(wrapped);
  // A hidden close-up's ghosts keep their time.
  krCEntity* ring = level->entityFind(krStr("PCK-ring.png"));
  Tappable(ring)->activate();
  const s32 ringTime = Tappable(ring)->ghostSpriteGet()->timeGet();
  Frames(1);
  EXPECT_EQ(Tappable(ring)->ghostSpriteGet()->timeGet(), ringTime);

  // Any collection hides every ghost; the next press shows them again, but
  // not on what was found, which is no longer there to find.
  Tap(kDoorOpaqueX, kDoorY);
  EffectsRun();
  EXPECT_FALSE(appleGhost->shownGet());
  EXPECT_FALSE(doorGhost->shownGet());
  Hog(krNIds::ghostHintButtonPressed);
  EXPECT_TRUE(appleGhost->shownGet());
  EXPECT_FALSE(doorGhost->shownGet());
  EXPECT_FALSE(doorGhost->enabledGet());
}

// With post markers asked for, a collected item stays visible and leaves its
// post particles and marker beside it; hot items never get a marker; a reset
// takes both away and shows the item again, unactivated.
TEST_F(Levels, CollectedItemsLeavePostParticlesAndAMarkerUntilAReset) {
  LevelWrite("GUI = \"gui/thud.txt\",\r\npostCollectionVisible = \"true\",\r\n"
             "postCollectionVisibleMarker = \"common/star.png\",\r\n");
  RomWrite("particles/par-apple-post.txt", "imageFileName = common/star.png;\nmaxParticles = 2;\nparticleLifeMs = 300;\n");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* main = level->entityFind(krStr("SubScene0"));
  krCEntity* apple = main->entityFind(krStr("PCK-apple.png"));
  EXPECT_TRUE(Tappable(apple)->postMarkerHasGet());
  EXPECT_EQ(Tappable(apple)->postMarkerAnimationGet(), "common/star.png");
  EXPECT_FALSE(Tappable(level->entityFind(krStr("HOT-door.png")))->postMarkerHasGet());

  Tappable(apple)->activate();
  Tap(kCentreX + 10, kCentreY + 20);
  EffectsRun();
  ASSERT_EQ(Tappable(apple)->stateGet(), 3u);
  EXPECT_TRUE(apple->isVisible());
  krCEntity* particles = main->entityFind(krStr("particles/PAR-apple-post.txt"));
  krCEntity* marker = main->entityFind(krStr("applePostMarker"));
  ASSERT_NE(particles, nullptr);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(particles->parentGet(), main);
  EXPECT_EQ(marker->posGet().x, 10);
  EXPECT_EQ(marker->posGet().y, 20);

  Hog(krNIds::replayLevel);
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(main->entityFind(krStr("particles/PAR-apple-post.txt")), nullptr);
  EXPECT_EQ(main->entityFind(krStr("applePostMarker")), nullptr);
  EXPECT_EQ(Tappable(apple)->stateGet(), 0u);
  EXPECT_TRUE(apple->isVisible());
}

// An item whose effects run (state 2, as a level stored mid-collection
// leaves it) is finished at once by a completion the player need not wait
// for and by the waiting ones; its effects' later ends are then ignored. A
// level built again from that state restarts the collection instead.
TEST_F(Levels, CompletionsAndLevelLoadsFinishRunningCollections) {
  struct Row {
    const krCUniqueId* message;
    u32 state;
  };
  const Row rows[] = {{&krNIds::LevelComplete, 3u},
                      {&krNIds::LevelCompleteWaiting, 3u},
                      {&krNIds::LevelCompleteWaitingCongrats, 3u},
                      {&krNIds::LevelCompleteCongrats, 2u},
                      {&krNIds::levelLoadComp, 3u}};
  for (const Row& row : rows) {
    krCEntity* item = krCHogEntityFactory::instanceGet()->entityConstruct(krStr("PCK-x.png"));
    auto* collectable = Tappable(item);
    ASSERT_NE(collectable, nullptr);
    krStr saved;
    krINode::s32Save(saved, 2);
    collectable->stateLoad(saved);
    ASSERT_EQ(collectable->stateGet(), 2u);
    MessageRecorder collected(krCHogMessageDispatcher::instanceGet(), {"CollectableEntityCollected"});
    collected.messagesRegister();
    Hog(*row.message);
    EXPECT_EQ(collectable->stateGet(), row.state);
    EXPECT_EQ(collected.seen.size(), row.state == 3u ? 1u : 0u);
    // A late effect end: ignored after a finish by completion, unexpected
    // otherwise (no effect was counted), and never a second announcement.
    krStr name("PCK-x.png");
    OutputClear();
    Hog(krNIds::CollectionEffectComplete, &name);
    const bool finishedEarly = row.message != &krNIds::levelLoadComp && row.state == 3u;
    EXPECT_EQ(OutputCount("Not expecting a collection effect complete message (PCK-x.png)."), finishedEarly ? 0 : 1);
    EXPECT_EQ(collected.seen.size(), row.state == 3u ? 1u : 0u);
    delete item;
  }
}

TEST_F(Levels, AHudThatCannotBeBuiltIsReportedAndTheLevelStillLoads) {
  LevelWrite("GUI = \"gui/nohud.txt\",\r\n");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(OutputCount("The HUD gui/nohud.txt could not be built."), 1);
  EXPECT_NE(level->entityFind(krStr("SubScene0")), nullptr);
  EXPECT_EQ(krCHogUserSavedData::instanceGet()->strGet(krNText::CurrLev), "tlev");
}

// The sound of a collection follows the item's kind, each kind its setting,
// the shared find sound without one; no effect is built yet.
TEST_F(Levels, TheCollectionSoundFollowsTheItemsKind) {
  SettingsWrite("sfxCollectTrash = \"audio/trash.wav\",\r\n");
  const struct {
    const char* entity;
    const char* sound;
  } rows[] = {{"PCK-a.png", "audio/sfx/find.wav"}, {"HDN-a.png", "audio/sfx/find.wav"},
              {"REQ-a.png", "audio/sfx/find.wav"}, {"BNS-a.png", "audio/trash.wav"},
              {"BSL-a.png", "audio/sfx/find.wav"}, {"HOT-a.png", ""},
              {"plain.png", ""}};
  for (const auto& row : rows) {
    krCEntity* item = krCHogEntityFactory::instanceGet()->entityConstruct(krStr(row.entity));
    EXPECT_EQ(krCCollectionEffectFactory::collectionSoundGet(item), row.sound) << row.entity;
    EXPECT_EQ(krCCollectionEffectFactory::instanceGet()->effectsCreate(item), 0) << row.entity;
    delete item;
  }
  krCCollectionEffectFactory::create();
  EXPECT_EQ(OutputCount("Already created krCCollectionEffectFactory."), 1);
}

TEST_F(Levels, TheScreensLevelNameTestsAndTheEndRecord) {
  EXPECT_TRUE(krCRoundScoreGui::underscoreInNameGet(krStr("jtd_stars")));
  EXPECT_FALSE(krCRoundScoreGui::underscoreInNameGet(krStr("attic")));
  EXPECT_FALSE(krCRoundScoreGui::currentLevelUnderscoreGet());  // no level
  EXPECT_TRUE(krCConversationGui::conversationExistsGet(krStr("tlev-")));
  EXPECT_FALSE(krCConversationGui::conversationExistsGet(krStr("tlev-pre")));
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->strSet(krNText::mapLev, krStr("attic"));
  krCEndMenuGui::noMoreLevelsSave();
  EXPECT_EQ(user->strGet(krNText::CurrLev), "map->noMoreLevels");
  EXPECT_EQ(user->strGet(krNText::mapLev), "");
}

// The other cheat keys: "S" jumps ahead with the level reset on the way out,
// "c" opens the cheat window (reported while it cannot be built), "s" on a
// puzzle level skips its game, and on the last level returns to the menu
// with no levels left.
TEST_F(Levels, CheatKeysJumpSkipAndEnd) {
  LevelWrite();
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->boolSet(krNText::cheat, true);
  krCHogLevel* level = Load();
  Typed('S');
  EXPECT_TRUE(level->continuePendingGet());
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"tlev2"});
  Typed('c');
  EXPECT_EQ(OutputCount("The GUI gui/debugWindow/inGameCheatWindow.txt could not be built."), 1);
  Typed('x');
  level->destroy();
  krINode::flaggedNodesDestroy();

  for (const char* name : {"t_lev", "end"}) {
    SCOPED_TRACE(name);
    RomWrite(std::string("scenes/") + name + "/coords.txt", "Background.png,0,0\n");
    Png(std::string("scenes/") + name + "/background.png", MakeSolid(8, 8, {9, 9, 9, 255}));
    ScenesAsked().clear();
    auto* other = dynamic_cast<krCHogLevel*>(krIHogLevel::create(name));
    ASSERT_NE(other, nullptr);
    MessageRecorder hog(krCHogMessageDispatcher::instanceGet(), {"LevelComplete"});
    hog.messagesRegister();
    Typed('s');
    EXPECT_TRUE(hog.seen.empty());
    if (std::string(name) == "end") {
      EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"gui/mainMenu/mainMenu.txt"});
      EXPECT_EQ(user->strGet(krNText::CurrLev), "map->noMoreLevels");
    } else {
      EXPECT_TRUE(other->minigameSkippedGet());
    }
    other->destroy();
    krINode::flaggedNodesDestroy();
  }
}

// Each pair of flags chooses its message; the continue button's path.
TEST_F(Levels, TheCheckerAnnouncesCompletionByItsFlags) {
  struct Row {
    bool waiting, congrats;
    const char* message;
  };
  const Row rows[] = {{false, false, "LevelComplete"},
                      {true, false, "LevelCompleteWaiting"},
                      {false, true, "LevelCompleteCongrats"},
                      {true, true, "LevelCompleteWaitingCongrats"}};
  const std::vector<std::string> all = {"LevelComplete", "LevelCompleteWaiting", "LevelCompleteCongrats",
                                        "LevelCompleteWaitingCongrats"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    krCEntity owner(krStr("owner"));
    auto* checker = static_cast<krCLevelCompleteCheckerComponent*>(owner.componentAdd(krNIds::krCLevelCompleteCheckerComponent));
    ASSERT_NE(checker, nullptr);
    if (row.waiting) checker->waitingSet();
    if (row.congrats) checker->congratsSet();
    MessageRecorder sent(krCHogMessageDispatcher::instanceGet(), all);
    sent.messagesRegister();
    krStr a("A"), b("B");
    Hog(krNIds::CompletionRequirementAdd, &a);
    Hog(krNIds::CompletionRequirementAdd, &b);
    Hog(krNIds::CompletionRequirementMet, &a);
    EXPECT_TRUE(sent.seen.empty());
    Hog(krNIds::CompletionRequirementMet, &b);
    ASSERT_EQ(sent.seen, std::vector<std::string>{row.message});
  }
}

TEST_F(Levels, TheCheckersContinueButtonAndMisuse) {
  krCEntity owner(krStr("owner"));
  auto* checker = static_cast<krCLevelCompleteCheckerComponent*>(owner.componentAdd(krNIds::krCLevelCompleteCheckerComponent));
  MessageRecorder sent(krCHogMessageDispatcher::instanceGet(), {"LevelComplete", "LevelCompleteWaiting"});
  sent.messagesRegister();
  checker->requirementRegister(krStr("A"));
  checker->requirementRegister(krStr("B"));
  checker->requirementStatusProcess(krStr("A"), true);
  // No waiting flag: nothing, whatever is met.
  EXPECT_FALSE(checker->levelCompleteSendIfMet());
  checker->waitingSet();
  EXPECT_FALSE(checker->levelCompleteSendIfMet());  // B still open
  EXPECT_TRUE(sent.seen.empty());
  // A cleared is checked again only when met again.
  checker->requirementClear(krStr("A"));
  checker->requirementStatusProcess(krStr("B"), true);
  EXPECT_TRUE(sent.seen.empty());
  checker->requirementStatusProcess(krStr("A"), true);
  EXPECT_EQ(sent.seen, (std::vector<std::string>{"LevelCompleteWaiting"}));
  sent.seen.clear();
  EXPECT_TRUE(checker->levelCompleteSendIfMet());
  EXPECT_EQ(sent.seen, (std::vector<std::string>{"LevelCompleteWaiting", "LevelComplete"}));
  sent.seen.clear();
  // A repeated met is reported and announces again; unknown names change nothing.
  checker->requirementStatusProcess(krStr("B"), true);
  EXPECT_EQ(OutputCount("Requirement B already flagged as complete."), 1);
  EXPECT_EQ(sent.seen.size(), 1u);
  checker->requirementStatusProcess(krStr("C"), true);
  checker->requirementRegister(krStr("A"));
  checker->requirementClear(krStr("C"));
  EXPECT_EQ(OutputCount("Requirement C not registered."), 2);
  EXPECT_EQ(OutputCount("Requirement A already registered."), 1);
  EXPECT_EQ(sent.seen.size(), 1u);
}

// The continue button's path by flags and requirements: it answers only with
// the waiting flag and every requirement met (none registered counts as all
// met), and then sends the waiting message of its flags once more and
// LevelComplete.
TEST_F(Levels, TheContinueButtonSendsOnlyWhenWaitingAndAllAreMet) {
  struct Row {
    const char* name;
    bool waiting, congrats, requirements, lastMet;
    bool answer;
    std::vector<std::string> sent;
  };
  const Row rows[] = {
      {"all met, no waiting flag", false, false, true, true, false, {}},
      {"all met, congrats only", false, true, true, true, false, {}},
      {"waiting, B open", true, false, true, false, false, {}},
      {"waiting, all met", true, false, true, true, true, {"LevelCompleteWaiting", "LevelComplete"}},
      {"both flags, all met", true, true, true, true, true, {"LevelCompleteWaitingCongrats", "LevelComplete"}},
      {"waiting, nothing registered", true, false, false, false, true, {"LevelCompleteWaiting", "LevelComplete"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    krCEntity owner(krStr("owner"));
    auto* checker = static_cast<krCLevelCompleteCheckerComponent*>(owner.componentAdd(krNIds::krCLevelCompleteCheckerComponent));
    ASSERT_NE(checker, nullptr);
    if (row.waiting) checker->waitingSet();
    if (row.congrats) checker->congratsSet();
    MessageRecorder sent(krCHogMessageDispatcher::instanceGet(),
                         {"LevelComplete", "LevelCompleteWaiting", "LevelCompleteCongrats", "LevelCompleteWaitingCongrats"});
    sent.messagesRegister();
    if (row.requirements) {
      checker->requirementRegister(krStr("A"));
      checker->requirementRegister(krStr("B"));
      checker->requirementStatusProcess(krStr("A"), true);
      if (row.lastMet) checker->requirementStatusProcess(krStr("B"), true);
    }
    sent.seen.clear();
    EXPECT_EQ(checker->levelCompleteSendIfMet(), row.answer);
    EXPECT_EQ(sent.seen, row.sent);
  }
}

// The cheat profile's "s": the level completes, no reward screen or closing
// conversation exists, so the next level is asked for and the screen fades;
// when the fade ends the level stores itself once and goes. Built again, the
// collected door comes back collected, announced to nobody.
TEST_F(Levels, CheatKeySCompletesAndHandsOverToTheNextLevel) {
  LevelWrite();
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  user->boolSet(krNText::cheat, true);
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  Tap(kDoorOpaqueX, kDoorY);
  EffectsRun();
  ASSERT_EQ(Tappable(door)->stateGet(), 3u);
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(), {"LevelComplete", "CollectableEntityCollected"});
  hog.messagesRegister();
  const s32 timeBefore = user->s32Get(krNText::time);

  Typed('s');
  EXPECT_EQ(hog.seen, std::vector<std::string>{"LevelComplete"});
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"tlev2"});
  EXPECT_GT(krCScreenFade::instanceGet()->rateGet(), 0.0f);
  for (int i = 0; i < 60 && krIHogLevel::instanceGet(); ++i) Frames(1);
  EXPECT_EQ(krIHogLevel::instanceGet(), nullptr);
  EXPECT_EQ(OutputCount("Listener not found"), 0) << Output();
  EXPECT_FALSE(user->strGet(krStr("LevDat:tlev")).empty());
  const s32 played = user->s32Get(krNText::time) - timeBefore;
  EXPECT_GT(played, 0);

  hog.seen.clear();
  krCHogLevel* again = Load();
  ASSERT_NE(again, nullptr);
  krCEntity* doorAgain = again->entityFind(krStr("HOT-door.png"));
  EXPECT_EQ(Tappable(doorAgain)->stateGet(), 3u);
  EXPECT_TRUE(hog.seen.empty());
  // Stored twice in a row (a shut-down right after), the time counts once.
  again->appShutdownHandle();
  const s32 afterFirst = user->s32Get(krNText::time);
  again->appShutdownHandle();
  EXPECT_EQ(user->s32Get(krNText::time), afterFirst);
}

TEST_F(Levels, WithoutTheCheatFlagKeysDoNothing) {
  LevelWrite();
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  OutputClear();
  MessageRecorder hog(krCHogMessageDispatcher::instanceGet(), {"LevelComplete"});
  hog.messagesRegister();
  Typed('s');
  Typed('S');
  EXPECT_TRUE(hog.seen.empty());
  EXPECT_TRUE(ScenesAsked().empty());
  // Gone, it lets go of exactly what it took, flag turned on meanwhile or not.
  krCHogUserSavedData::instanceGet()->boolSet(krNText::cheat, true);
  level->destroy();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(Levels, AnEmptyNextLevelGoesToTheMainMenu) {
  LevelWrite("GUI = \"gui/thud.txt\",\r\n");
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  Hog(krNIds::LevelComplete);
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"gui/mainMenu/mainMenu.txt"});
  EXPECT_EQ(OutputCount("The level tlev names no next level."), 1);
}

// The reward screen opens on the first completion; continuing from it goes
// on and resets the level before it is stored, so the stored state is fresh.
TEST_F(Levels, TheRewardScreenThenContinueStoresAResetLevel) {
  LevelWrite("ACT1NextLev = \"tlev2\",\r\nGUI = \"gui/thud.txt\",\r\nrewardLayoutFile = \"gui/treward.txt\",\r\n");
  RomWrite("gui/treward.txt", "krCMessageBoxGui {\n\tname = \"roundScoreGui\"\n}\n");
  krCHogLevel* level = Load();
  krCEntity* door = level->entityFind(krStr("HOT-door.png"));
  Tap(kDoorOpaqueX, kDoorY);
  Hog(krNIds::LevelComplete);
  krINode::newNodesParent();
  EXPECT_NE(appDisplay->descendantFind(krStr("roundScoreGui")), nullptr);
  EXPECT_TRUE(ScenesAsked().empty());
  // The level is earned once its reward screen opens: the next level is the
  // one to continue at, and closing the game now keeps it so.
  EXPECT_EQ(CurrentLevelsStored(), std::vector<std::string>{"tlev2"});
  level->levelExitPrepare();
  EXPECT_EQ(CurrentLevelsStored(), (std::vector<std::string>{"tlev2", "tlev2"}));
  Tap(kDoorOpaqueX, kDoorY);
  Hog(krNIds::continueGame);
  EXPECT_EQ(ScenesAsked(), std::vector<std::string>{"tlev2"});
  for (int i = 0; i < 60 && krIHogLevel::instanceGet(); ++i) Frames(1);
  ASSERT_EQ(krIHogLevel::instanceGet(), nullptr);
  (void)door;
  krCHogLevel* again = Load();
  EXPECT_EQ(Tappable(again->entityFind(krStr("HOT-door.png")))->stateGet(), 1u);
}

}  // namespace
