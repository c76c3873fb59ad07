// Close-ups of a level: their buttons, opening and closing them, the dim quad
// around a small one, the full-screen one left through the HUD, a close-up
// that closes when its last item is found, the developer's touches and the
// hint; navigation buttons and their targets; and on a touch screen the touch
// discs, the pinch zoom and the pan with its damping and spring-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/impl/velmorand/krCInputManager.h"
#include "krcore/krFrameworkConstants.h"
#include "krhogcore/components/krCNavigateComponent.h"
#include "krhogcore/components/krCSubSceneComponent.h"
#include "krhogcore/components/krCSubSceneExitComponent.h"
#include "krhogcore/components/krCSubSceneNavigateComponent.h"
#include "krhogcore/components/krCSubSceneViewComponent.h"
#include "krhogcore/src/krCHogLevel.h"
#include "krhogcore/src/krHogMessages.h"
#include "level_fixture.h"

namespace {

// The canvas is 320 x 240; its centre, the level's origin, is window point
// (160, 120).
constexpr int kCentreX = 160;
constexpr int kCentreY = 120;

// Hears game-play messages in delivery order with their numbers and texts.
class Heard : public krIMessageListener {
 public:
  explicit Heard(std::vector<std::string> names) : mNames(std::move(names)) {}
  ~Heard() override { messagesDeregister(); }
  void messagesRegister() override {
    for (const std::string& name : mNames) krCHogMessageDispatcher::instanceGet()->listenerRegister(krCUniqueId(krStr(name)), this);
  }
  void messagesDeregister() override {
    if (krCHogMessageDispatcher* hog = krCHogMessageDispatcher::instanceGet())
      for (const std::string& name : mNames) hog->listenerDeregister(krCUniqueId(krStr(name)), this);
  }
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    for (const std::string& name : mNames) {
      if (krCUniqueId(krStr(name)) != type) continue;
      std::string line = name;
      const krCMessageCatalogueEntry* entry = krNHogMessages::entryFind(krStr(name));
      if (entry && payload && entry->payload == krEMessagePayload::S32)
        line += " " + std::to_string(*static_cast<const s32*>(payload));
      else if (entry && payload && entry->payload == krEMessagePayload::Text)
        line += " " + std::string(*static_cast<const krStr*>(payload));
      seen.push_back(line);
    }
    return false;
  }
  std::vector<std::string> seen;

 private:
  std::vector<std::string> mNames;
};

struct SubScenes : leveltest::LevelWorld {
  // scenes/tsub: a full-screen main picture with four close-up buttons (SUB0
  // leads nowhere) and a navigation button, a small close-up with a hot gem
  // and an unactivated ring, a full-screen close-up with a hot atlas, and a
  // small drawer with a hot coin.
  void LevelWrite(const std::string& settings = "kitchen = \"kitchen2\",\r\n") {
    Png("scenes/tsub/background.png", MakeSolid(320, 240, {40, 40, 40, 255}));
    for (const char* button : {"sub1", "sub2", "sub3", "sub0", "nav-kitchen", "navp-x"})
      Png(std::string("scenes/tsub/") + button + ".png", MakeSolid(16, 16, {200, 200, 0, 255}));
    Png("scenes/tsub/backgroundcloseup.png", MakeSolid(100, 80, {80, 80, 80, 255}));
    Png("scenes/tsub/hot-gem.png", MakeSolid(16, 16, {30, 30, 200, 255}));
    Png("scenes/tsub/pck-ring.png", MakeSolid(16, 16, {30, 200, 30, 255}));
    Png("scenes/tsub/backgroundfull.png", MakeSolid(320, 240, {90, 60, 30, 255}));
    Png("scenes/tsub/hot-atlas.png", MakeSolid(16, 16, {30, 200, 200, 255}));
    Png("scenes/tsub/backgrounddrawer.png", MakeSolid(60, 40, {60, 30, 60, 255}));
    Png("scenes/tsub/hot-coin.png", MakeSolid(16, 16, {200, 160, 30, 255}));
    Png("cursors/software/touchHitMask.png", MakeSolid(8, 8, {255, 255, 255, 255}));
    Png("common/star.png", MakeSolid(8, 8, {250, 250, 0, 255}));
    RomWrite("particles/subScene.txt", "imageFileName = common/star.png;\nmaxParticles = 2;\nparticleLifeMs = 500;\n");
    RomWrite("scenes/tsub/coords.txt",
             "Background.png,0,0\r\n"
             "SUB1.png,-120,-80\r\n"
             "SUB2.png,-120,-40\r\n"
             "SUB3.png,-120,0\r\n"
             "SUB0.png,-120,40\r\n"
             "NAV-kitchen.png,120,-80\r\n"
             "NAVP-x.png,120,-40\r\n"
             "BackgroundCloseup.png,0,0\r\n"
             "HOT-gem.png,20,0\r\n"
             "PCK-ring.png,-20,0\r\n"
             "BackgroundFull.png,0,0\r\n"
             "HOT-atlas.png,0,0\r\n"
             "BackgroundDrawer.png,0,0\r\n"
             "HOT-coin.png,0,0\r\n");
    RomWrite("scenes/tsub/tsub.txt", settings);
    RomWrite("gui/thud.txt", "krCMessageBoxGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n}\n");
  }
  krCHogLevel* Load() {
    LevelWrite();
    auto* level = dynamic_cast<krCHogLevel*>(krIHogLevel::create("tsub"));
    krINode::newNodesParent();
    Update();  // the display root's place at the canvas centre
    return level;
  }
  krCEntity* Find(const char* name) { return appDisplay->entityFind(krStr(name)); }
  static void Hog(const krCUniqueId& type, void* payload = krIMessageDispatcher::emptyPayloadGet()) {
    krCHogMessageDispatcher::instanceGet()->messageDispatch(type, payload);
  }
  static void Open(s32 index) { Hog(krNIds::OpenSubScene, &index); }
  // A pointer message as the input manager sends it, at a window point.
  static bool Pointer(const krCUniqueId& type, int x, int y, u32 index = 0) {
    krPointerMessageData pointer;
    pointer.pos = krPoint(x, y);
    pointer.index = index;
    pointer.down = type != krNIds::pointerUp;
    return krIInputManager::instanceGet()->messageDispatch(type, &pointer);
  }
  static void TapAt(int x, int y, u32 index = 0) {
    Pointer(krNIds::pointerDown, x, y, index);
    Pointer(krNIds::pointerUp, x, y, index);
  }
  static void Update(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      krIDisplay::instanceGet()->update(16);
      krINode::flaggedNodesDestroy();
      krINode::newNodesParent();
    }
  }
};

TEST_F(SubScenes, ButtonsOpenCloseUpsThatCloseOnATapOutsideAndDimTheRest) {
  krCHogLevel* level = Load();
  ASSERT_NE(level, nullptr);
  krCEntity* main = Find("SubScene0");
  krCEntity* closeUp = Find("SubScene1");
  krCEntity* full = Find("SubScene2");
  ASSERT_NE(closeUp, nullptr);
  ASSERT_NE(full, nullptr);
  // Only the small close-up keeps its way out; no touch disc with a mouse.
  EXPECT_EQ(main->componentGet(krNIds::krCSubSceneExitComponent), nullptr);
  EXPECT_EQ(full->componentGet(krNIds::krCSubSceneExitComponent), nullptr);
  auto* exit = static_cast<krCSubSceneExitComponent*>(closeUp->componentGet(krNIds::krCSubSceneExitComponent));
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(Find("BackgroundCloseup.pngTouchHitSpr"), nullptr);
  // Button indices from the names; SUB0 is reported.
  auto* sub3 = static_cast<krCSubSceneNavigateComponent*>(Find("SUB3.png")->componentGet(krNIds::krCSubSceneNavigateComponent));
  EXPECT_EQ(sub3->targetIndexGet(), 3);
  EXPECT_EQ(OutputCount("Expected a target index of 1 or above SUB0.png"), 1) << Output();

  Heard heard({"OpenSubScene", "CloseTopSubScene", "SubExitButtonShow", "DeactivateSubScene", "ActivateSubScene"});
  heard.messagesRegister();
  TapAt(kCentreX - 120, kCentreY - 80);
  EXPECT_TRUE(closeUp->isVisible());
  EXPECT_EQ(heard.seen, std::vector<std::string>({"OpenSubScene 1"}));
  // The dim quad: black at 0xaf over the whole canvas around the close-up.
  Update();
  EXPECT_EQ(exit->renderDataGet().colourWordGet(), 0xaf000000u);
  const krFloatPoint* corners = exit->renderDataGet().cornersGet();
  EXPECT_FLOAT_EQ(corners[2].x - corners[0].x, 320.0f);
  EXPECT_FLOAT_EQ(corners[2].y - corners[0].y, 240.0f);

  // Opening it again is reported and keeps it open.
  Open(1);
  EXPECT_EQ(OutputCount("SubScene already open."), 1) << Output();
  EXPECT_TRUE(closeUp->isVisible());
  // A tap on the picture (not on an item) leaves it open and reaches nothing below.
  TapAt(kCentreX - 40, kCentreY + 30);
  EXPECT_TRUE(closeUp->isVisible());
  // A tap outside closes it; the main picture stays.
  heard.seen.clear();
  TapAt(kCentreX + 100, kCentreY + 100);
  EXPECT_FALSE(closeUp->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(heard.seen, std::vector<std::string>({"CloseTopSubScene"}));
  // With nothing open the message closes nothing: the main picture stays.
  Hog(krNIds::CloseTopSubScene);
  EXPECT_TRUE(main->isVisible());
  // SUB3 opens the third close-up.
  TapAt(kCentreX - 120, kCentreY);
  EXPECT_TRUE(Find("SubScene3")->isVisible());
}

TEST_F(SubScenes, TheFullScreenCloseUpAsksForTheExitButtonAndOnlyTheTopOneCloses) {
  Load();
  Heard heard({"SubExitButtonShow", "CloseTopSubScene"});
  heard.messagesRegister();
  Open(1);
  EXPECT_TRUE(heard.seen.empty());
  Open(2);
  EXPECT_EQ(heard.seen, std::vector<std::string>({"SubExitButtonShow"}));
  // A tap anywhere on the full-screen close-up closes nothing.
  TapAt(kCentreX + 150, kCentreY + 110);
  EXPECT_TRUE(Find("SubScene2")->isVisible());
  Hog(krNIds::CloseTopSubScene);
  EXPECT_FALSE(Find("SubScene2")->isVisible());
  EXPECT_TRUE(Find("SubScene1")->isVisible());
  Hog(krNIds::CloseTopSubScene);
  EXPECT_FALSE(Find("SubScene1")->isVisible());
}

TEST_F(SubScenes, FindingTheLastItemClosesTheCloseUpAndHidesItsButton) {
  Load();
  Heard heard({"ActivateSubScene", "DeactivateSubScene", "CloseTopSubScene"});
  heard.messagesRegister();
  Heard exits({"SubExitButtonShow", "SubExitButtonHide"});
  exits.messagesRegister();
  // Every close-up with a hot item has something to do, and the main picture
  // its enabled navigation buttons (newest sub-scene first).
  Hog(krNIds::AddedEntry);
  EXPECT_EQ(heard.seen, std::vector<std::string>(
                            {"ActivateSubScene 3", "ActivateSubScene 2", "ActivateSubScene 1", "ActivateSubScene 0"}));
  auto* closeUp = static_cast<krCSubSceneComponent*>(Find("SubScene1")->componentGet(krNIds::krCSubSceneComponent));
  EXPECT_TRUE(closeUp->contentRemains());
  heard.seen.clear();
  TapAt(kCentreX - 120, kCentreY - 80);
  // The gem at (20, 0) in the close-up; the ring is not activated.
  TapAt(kCentreX + 20, kCentreY);
  // The gem is collected once its two-second effect has run.
  Update(140);
  EXPECT_EQ(heard.seen, std::vector<std::string>({"DeactivateSubScene 1", "CloseTopSubScene"}));
  EXPECT_FALSE(Find("SubScene1")->isVisible());
  EXPECT_FALSE(Find("SUB1.png")->isVisible());
  EXPECT_TRUE(Find("SUB2.png")->isVisible());
  EXPECT_FALSE(closeUp->contentRemains());
  // The small close-up never had the HUD's exit button.
  EXPECT_TRUE(exits.seen.empty());
  // A later look finds it still empty: the button stays hidden, and the
  // close-up is not told done a second time.
  heard.seen.clear();
  Hog(krNIds::AddedEntry);
  EXPECT_FALSE(Find("SUB1.png")->isVisible());
  EXPECT_EQ(heard.seen, std::vector<std::string>({"ActivateSubScene 3", "ActivateSubScene 2", "ActivateSubScene 0"}));

  // The full-screen close-up asked for the HUD's exit button when it opened;
  // closed by its last find, the atlas at its middle, it takes the button
  // with it.
  heard.seen.clear();
  TapAt(kCentreX - 120, kCentreY - 40);
  EXPECT_TRUE(Find("SubScene2")->isVisible());
  TapAt(kCentreX, kCentreY);
  Update(140);
  EXPECT_FALSE(Find("SubScene2")->isVisible());
  EXPECT_EQ(heard.seen, std::vector<std::string>({"DeactivateSubScene 2", "CloseTopSubScene"}));
  EXPECT_EQ(exits.seen, std::vector<std::string>({"SubExitButtonShow", "SubExitButtonHide"}));
}

TEST_F(SubScenes, CheatTouchesAndHints) {
  Load();
  Heard heard({"DualTouch", "TripleTouch"});
  heard.messagesRegister();
  Open(3);
  // Without the cheat flag the second and third finger send nothing.
  Pointer(krNIds::pointerUp, 10, 10, 1);
  Pointer(krNIds::pointerUp, 10, 10, 2);
  EXPECT_TRUE(heard.seen.empty());
  krCUserSavedData::instanceGet()->boolSet(krNText::cheat, true);
  Pointer(krNIds::pointerUp, 10, 10, 1);
  Pointer(krNIds::pointerUp, 10, 10, 2);
  Pointer(krNIds::pointerUp, 10, 10, 0);
  EXPECT_EQ(heard.seen, std::vector<std::string>({"DualTouch", "TripleTouch"}));
  // The drawer holds no close-up button: it leaves the hint to others. The
  // main picture holds buttons of close-ups, but lies covered under the
  // open drawer: it points at none of them until the drawer is closed.
  auto* drawer = static_cast<krCSubSceneComponent*>(Find("SubScene3")->componentGet(krNIds::krCSubSceneComponent));
  auto* mainScene = static_cast<krCSubSceneComponent*>(Find("SubScene0")->componentGet(krNIds::krCSubSceneComponent));
  EXPECT_FALSE(drawer->messageProcess(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()));
  EXPECT_FALSE(mainScene->messageProcess(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()));
  // A hidden close-up takes no hint; the main picture, uncovered, does.
  Hog(krNIds::CloseTopSubScene);
  EXPECT_FALSE(drawer->messageProcess(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()));
  EXPECT_TRUE(mainScene->messageProcess(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()));
  // Its buttons hidden, their close-ups having nothing left to do, it has
  // none to point at: no hint, and no comet.
  for (s32 index = 0; index <= 3; ++index) Hog(krNIds::DeactivateSubScene, &index);
  Update();
  krCEntity* main = Find("SubScene0");
  auto comets = [&] {
    size_t count = 0;
    for (krINode* child : main->childrenGet()) count += child && child->nameGet() == "HintEffect" ? 1 : 0;
    return count;
  };
  const size_t flying = comets();
  EXPECT_FALSE(mainScene->messageProcess(krNIds::HintButtonPressed, krIMessageDispatcher::emptyPayloadGet()));
  Update();
  EXPECT_EQ(comets(), flying);
}

TEST_F(SubScenes, NavigationButtonsSendTheirTargetEvenWhenDisabled) {
  Load();
  auto* kitchen = static_cast<krCNavigateComponent*>(Find("NAV-kitchen.png")->componentGet(krNIds::krCNavigateComponent));
  auto* plain = static_cast<krCNavigateComponent*>(Find("NAVP-x.png")->componentGet(krNIds::krCNavigateComponent));
  ASSERT_NE(kitchen, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(kitchen->targetGet(), "kitchen2");
  EXPECT_EQ(plain->targetGet(), "");
  EXPECT_EQ(OutputCount("Expected NAV to be in my name NAVP-x.png"), 1) << Output();
  Heard heard({"navigateTap"});
  heard.messagesRegister();
  TapAt(kCentreX + 120, kCentreY - 80);
  kitchen->enabledSet(false);
  TapAt(kCentreX + 120, kCentreY - 80);
  EXPECT_EQ(heard.seen, std::vector<std::string>({"navigateTap kitchen2", "navigateTap kitchen2"}));
  // Fixed at creation: a later setting does not move the button.
  krIHogLevel::instanceGet()->settingsGet().strSet("kitchen", "kitchen3");
  TapAt(kCentreX + 120, kCentreY - 80);
  EXPECT_EQ(heard.seen.back(), "navigateTap kitchen2");
  // An enabled navigation button in the main picture counts as content;
  // a disabled one does not (the main picture's buttons are its own).
  auto* mainScene = static_cast<krCSubSceneComponent*>(Find("SubScene0")->componentGet(krNIds::krCSubSceneComponent));
  plain->enabledSet(false);
  EXPECT_FALSE(mainScene->contentRemains());
  plain->enabledSet(true);
  EXPECT_TRUE(mainScene->contentRemains());
}

// A multi-touch screen from the runtime's setting.
struct TouchSubScenes : SubScenes {
  std::string Config() override { return "[vkt]\nPointTouchScreen = 1\n"; }

  krCSubSceneViewComponent* View(const char* subScene) {
    return static_cast<krCSubSceneViewComponent*>(Find(subScene)->componentGet(krNIds::krCSubSceneViewComponent));
  }
  // Two fingers come down a distance apart on the main picture, then lift.
  void Pinch(int distance) {
    Pointer(krNIds::pointerDown, 20, 200, 0);
    Pointer(krNIds::pointerDown, 20 + distance, 200, 1);
    Update();
    Pointer(krNIds::pointerUp, 20 + distance, 200, 1);
    Pointer(krNIds::pointerUp, 20, 200, 0);
    Update();
  }
  krPoint Offset() { return Find("SubScene0")->posGet(); }
};

TEST_F(TouchSubScenes, PinchesZoomAndZoomedDragsPanWithinDampedSpringingLimits) {
  ASSERT_EQ(krIInputManager::instanceGet()->pointerTypeGet(), krIInputManager::kPointerMultiTouch);
  Load();
  // Each sub-scene carries its hidden touch disc.
  for (const char* disc : {"Background.pngTouchHitSpr", "BackgroundCloseup.pngTouchHitSpr", "BackgroundFull.pngTouchHitSpr"}) {
    ASSERT_NE(Find(disc), nullptr) << disc;
    EXPECT_FALSE(Find(disc)->isVisible()) << disc;
  }
  krCEntity* main = Find("SubScene0");
  // 100 pixels ask for 0.5, held at 1.0; 600 pixels ask for 3.0, held at 2.0.
  Pinch(100);
  EXPECT_FLOAT_EQ(main->scaleXGet(), 1.0f);
  Pinch(600);
  EXPECT_FLOAT_EQ(main->scaleXGet(), 2.0f);
  EXPECT_FLOAT_EQ(View("SubScene0")->zoomGet(), 2.0f);

  // At zoom 2 on the 320-wide canvas the x limit is 160. A drag starts after
  // 17 pixels, then moves the picture by the finger's way.
  Pointer(krNIds::pointerDown, 20, 200);
  Pointer(krNIds::pointerMove, 40, 200);
  Update();
  Pointer(krNIds::pointerMove, 190, 200);
  Update();
  EXPECT_EQ(Offset().x, 150);
  Pointer(krNIds::pointerMove, 210, 200);
  Update();
  EXPECT_EQ(Offset().x, 170);  // 10 beyond the limit
  Pointer(krNIds::pointerMove, 222, 200);
  Update();
  EXPECT_EQ(Offset().x, 172);  // 12 more outwards move it 12 / (10 / 2 + 1) = 2
  // Released there it springs back, halving the overshoot: 12 -> 6 -> 3 -> 2 -> 1 -> 0.
  Pointer(krNIds::pointerUp, 222, 200);
  std::vector<int> back;
  for (int i = 0; i < 6; ++i) {
    Update();
    back.push_back(Offset().x);
  }
  EXPECT_EQ(back, std::vector<int>({166, 163, 162, 161, 160, 160}));
  // An offset of 168 (8 over) springs back by 4, 2, 1, 1.
  Pointer(krNIds::pointerDown, 200, 200);
  Pointer(krNIds::pointerMove, 220, 200);
  Update();
  Pointer(krNIds::pointerMove, 228, 200);
  Update();
  EXPECT_EQ(Offset().x, 168);
  Pointer(krNIds::pointerUp, 228, 200);
  back.clear();
  for (int i = 0; i < 4; ++i) {
    Update();
    back.push_back(Offset().x);
  }
  EXPECT_EQ(back, std::vector<int>({164, 162, 161, 160}));

  // Completing the level resets the view at once.
  Hog(krNIds::LevelComplete);
  EXPECT_FLOAT_EQ(main->scaleXGet(), 1.0f);
  EXPECT_EQ(Offset().x, 0);
  EXPECT_EQ(Offset().y, 0);
  // At zoom 1 no drag starts: the picture stays put.
  Pointer(krNIds::pointerDown, 20, 200);
  Pointer(krNIds::pointerMove, 120, 200);
  Update();
  Pointer(krNIds::pointerUp, 120, 200);
  Update();
  EXPECT_EQ(Offset().x, 0);
}

TEST_F(SubScenes, WithAMouseFingersNeitherZoomNorPan) {
  Load();
  krCEntity* main = Find("SubScene0");
  Pointer(krNIds::pointerDown, 20, 200, 0);
  Pointer(krNIds::pointerDown, 620, 200, 1);
  Update();
  Pointer(krNIds::pointerMove, 120, 200, 0);
  Update();
  Pointer(krNIds::pointerUp, 620, 200, 1);
  Pointer(krNIds::pointerUp, 120, 200, 0);
  Update();
  EXPECT_FLOAT_EQ(main->scaleXGet(), 1.0f);
  EXPECT_EQ(main->posGet().x, 0);
  auto* view = static_cast<krCSubSceneViewComponent*>(main->componentGet(krNIds::krCSubSceneViewComponent));
  EXPECT_FALSE(view->zoomEnabledGet());
}

}  // namespace
