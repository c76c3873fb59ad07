// Hover labels on the in-process runtime: a label GUI and its hover areas
// read from layout files, pictures and a real font in the data folder, the
// pointer moved through the headless window (windowed 320x240 canvas: window
// (x, y) is canvas (x - 160, y - 120)).
#include "krappcore/gui/krCRollOverGui.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "tests/engine_image/image_file_writers.h"
#include "text_fixture.h"

using apptest::TextFramework;

namespace {

// A level's sub-scene as the label sees it: the index its loader gave it.
struct TestSubScene : krIComponent, krISubSceneIndexed {
  explicit TestSubScene(krCEntity* owner) : krIComponent(owner) {}
  s32 indexGet() const override { return index; }
  s32 index = 0;
};

struct RollOverFactory : krCComponentFactory {
  static void create() { install(new RollOverFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(krNIds::krCRollOverSubSceneGui, creatorOf<krCRollOverSubSceneGui>);
    creatorRegister(krNIds::krCSubSceneComponent, creatorOf<TestSubScene>);
  }
};

struct TestApp : krCAppCoreMain {
  explicit TestApp(krINode* appDisplay) { mAppDisplay = appDisplay; }
};

std::string OpaquePng(u32 width, u32 height) {
  const Bytes bytes = WritePngRgb(MakeSolid(width, height, Rgba{200, 200, 200, 255}), true);
  return std::string(bytes.begin(), bytes.end());
}

// The label: a panel and a text, measured against "WWWW" unless told otherwise.
std::string LabelFile(const char* type, const char* maxStr) {
  return std::string(type) + " {\n name = label\n" + (maxStr ? std::string(" maxStr = \"") + maxStr + "\"\n" : "") +
         " krCSpriteComponent { name = panel image = \"gui/t/panel.png\" }\n"
         " krCTextSpriteComponent { name = labelText font = \"fonts/dejavusans.ttf\" fontSize = \"12\" width = \"300\""
         " height = \"30\" }\n}\n";
}

class RollOver : public TextFramework {
 protected:
  void SetUp() override {
    TextFramework::SetUp();
    if (HasFatalFailure()) return;
    krCAnimationDataManager::destroy();  // the renderer makes its own, and its font manager
    krCFontManager::destroy();
    krIRenderer::create(1024, 1024);
    krCBrushManager::create();
    app = new TestApp(appDisplay);
    krCAppCoreMain::instanceSet(app);
    RomWrite("gui/t/panel.png", OpaquePng(100, 30));
    RomWrite("gui/t/area.png", OpaquePng(40, 40));
    // Three hover areas of 40x40: A at (-100, 0), B overlapping it at
    // (-80, 10), C apart at (100, 0).
    RomWrite("gui/t/areas.txt",
             "krCSpriteComponent { name = A posX = -100 image = \"gui/t/area.png\" hitMap = \"true\" }\n"
             "krCSpriteComponent { name = B posX = -80 posY = 10 image = \"gui/t/area.png\" hitMap = \"true\" }\n"
             "krCSpriteComponent { name = C posX = 100 image = \"gui/t/area.png\" hitMap = \"true\" }\n");
    // The window hears the pointer come in first; moves are messages after that.
    Hover(0, 100);
    OutputClear();
  }
  void TearDown() override {
    krCAppCoreMain::instanceSet(nullptr);
    delete app;
    if (krIDisplay::instanceGet()) krIDisplay::destroy();
    krCBrushManager::destroy();
    krIRenderer::destroy();
    krCAnimationDataManager::create();  // the scene fixture ends one
    TextFramework::TearDown();
  }
  void factoryCreate() override { RollOverFactory::create(); }

  krCEntity* Load(const std::string& path, const std::string& text, krINode* parent) {
    RomWrite(path, text);
    krCEntity* last = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(path.c_str()), 0), parent, false);
    krINode::newNodesParent();
    return last;
  }
  krCRollOverGui* Label(const char* type = "krCRollOverGui", const char* maxStr = "WWWW") {
    krCEntity* entity = Load("gui/t/label.txt", LabelFile(type, maxStr), appDisplay);
    EXPECT_NE(entity, nullptr) << Output();
    if (!entity) return nullptr;
    label = entity;
    for (krIComponent* component : entity->componentsGet())
      if (auto* gui = dynamic_cast<krCRollOverGui*>(component)) return gui;
    ADD_FAILURE() << "no roll-over component";
    return nullptr;
  }
  krCRollOverGui::Entry EntryOf(const char* text, const char* name) {
    return {krStr(text), appDisplay->entityFind(krStr(name))};
  }
  // Moves the pointer to the canvas point and runs a frame.
  static void Hover(s32 x, s32 y) {
    platformhost::RunApp([&] {
      platformhost::PointerMove(x + 160, y + 120);
      Frame();
    });
  }
  std::string Shown() {
    if (!label->isVisible()) return "hidden";
    auto* text = static_cast<krCTextSpriteComponent*>(
        label->entityFind(krStr("labelText"))->componentGet(krNIds::krCTextSpriteComponent));
    return std::string(text->textGet()) + "@" + std::to_string(label->posGet().x) + "," +
           std::to_string(label->posGet().y);
  }
  float PanelScaleX() { return label->entityFind(krStr("panel"))->scaleXGet(); }

  TestApp* app = nullptr;
  krCEntity* label = nullptr;
};

TEST_F(RollOver, TheFirstEntryHitShowsItsTextSeventyAboveAndLeavingHidesIt) {
  ASSERT_NE(Load("gui/t/areas.txt", enginehost::ReadFile(Rom("gui/t/areas.txt")), appDisplay), nullptr) << Output();
  krCRollOverGui* gui = Label();
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(Shown(), "hidden");
  // No entries: nothing shows wherever the pointer goes.
  Hover(-100, 0);
  EXPECT_EQ(Shown(), "hidden");

  gui->rollOverEntriesSet({EntryOf("Apple", "A"), EntryOf("Bread", "B"), EntryOf("Apple", "C")});
  Hover(-90, 5);  // where A and B overlap: A comes first
  EXPECT_EQ(Shown(), "Apple@-100,-70");
  Hover(-70, 20);  // B alone
  EXPECT_EQ(Shown(), "Bread@-80,-60");
  Hover(-115, -10);  // back in A
  EXPECT_EQ(Shown(), "Apple@-100,-70");
  // Within the area, and into another area with the same text: it stays put.
  Hover(-105, 5);
  EXPECT_EQ(Shown(), "Apple@-100,-70");
  Hover(100, 0);
  EXPECT_EQ(Shown(), "Apple@-100,-70");
  Hover(0, 100);  // off every area
  EXPECT_EQ(Shown(), "hidden");

  // The other order: B wins the overlap.
  gui->rollOverEntriesSet({EntryOf("Bread", "B"), EntryOf("Apple", "A")});
  Hover(-90, 5);
  EXPECT_EQ(Shown(), "Bread@-80,-60");

  // "closeRollOver" hides it; the next move over an entry shows it again.
  krCGuiMessageDispatcher::instanceGet()->messageDispatch(krNIds::closeRollOver,
                                                          krIMessageDispatcher::emptyPayloadGet());
  EXPECT_EQ(Shown(), "hidden");
  Hover(-91, 5);
  EXPECT_EQ(Shown(), "Bread@-80,-60");

  // Cleared: nothing shows any more.
  gui->entriesClear();
  EXPECT_TRUE(gui->entriesGet().empty());
  Hover(-100, 0);
  EXPECT_EQ(Shown(), "hidden");
  // A hidden area is never hit.
  gui->rollOverEntriesSet({EntryOf("Carrot", "C")});
  appDisplay->entityFind(krStr("C"))->visibleSet(false);
  Hover(100, 0);
  EXPECT_EQ(Shown(), "hidden");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(RollOver, ThePanelIsStretchedToTheTextAgainstMaxStr) {
  ASSERT_NE(Load("gui/t/areas.txt", enginehost::ReadFile(Rom("gui/t/areas.txt")), appDisplay), nullptr);
  krCRollOverGui* gui = Label();
  ASSERT_NE(gui, nullptr);
  ASSERT_GT(gui->measureWidthGet(), 0);
  EXPECT_FLOAT_EQ(PanelScaleX(), 1.0f);
  gui->rollOverEntriesSet({EntryOf("WWWW", "A"), EntryOf("WW", "C")});
  Hover(-100, 0);
  EXPECT_FLOAT_EQ(PanelScaleX(), 1.0f);
  Hover(100, 0);
  EXPECT_NEAR(PanelScaleX(), 0.5f, 0.02f);
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

TEST_F(RollOver, AMaxStrThatMeasuresNothingKeepsThePanelsWidth) {
  ASSERT_NE(Load("gui/t/areas.txt", enginehost::ReadFile(Rom("gui/t/areas.txt")), appDisplay), nullptr);
  for (const char* maxStr : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(maxStr ? "empty maxStr" : "no maxStr");
    krCRollOverGui* gui = Label("krCRollOverGui", maxStr);
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->measureWidthGet(), 0);
    gui->rollOverEntriesSet({EntryOf("Apple", "A")});
    Hover(-100, 0);
    EXPECT_EQ(Shown(), "Apple@-100,-70");
    EXPECT_FLOAT_EQ(PanelScaleX(), 1.0f);
    label->destroy();
    krINode::flaggedNodesDestroy();
    Hover(0, 100);
  }
}

TEST_F(RollOver, TheSubSceneLabelSkipsEntriesUnderTheOpenCloseUp) {
  // "HogLevel" with the main picture (0) and a close-up (2), an item in each.
  auto* level = new krCEntity(krStr("HogLevel"));
  appDisplay->childAdd(level);
  krCEntity* subScenes[3] = {};
  for (s32 index : {0, 2}) {
    subScenes[index] = new krCEntity(krStr("SubScene") + krStr::s32ToStr(index));
    static_cast<TestSubScene*>(subScenes[index]->componentAdd(krNIds::krCSubSceneComponent))->index = index;
    level->childAdd(subScenes[index]);
  }
  krINode::newNodesParent();
  Load("gui/t/main.txt", "krCSpriteComponent { name = inMain posX = -100 image = \"gui/t/area.png\" hitMap = \"true\" }\n",
       subScenes[0]);
  Load("gui/t/close.txt", "krCSpriteComponent { name = inClose posX = 100 image = \"gui/t/area.png\" hitMap = \"true\" }\n",
       subScenes[2]);
  krCRollOverGui* gui = Label("krCRollOverSubSceneGui");
  ASSERT_NE(dynamic_cast<krCRollOverSubSceneGui*>(gui), nullptr);
  EXPECT_EQ(krCRollOverSubSceneGui::topSubSceneIndexGet(), 2);
  EXPECT_EQ(krCRollOverSubSceneGui::subSceneIndexOf(level->entityFind(krStr("inMain"))), 0);
  EXPECT_EQ(krCRollOverSubSceneGui::subSceneIndexOf(level->entityFind(krStr("inClose"))), 2);
  gui->rollOverEntriesSet({{krStr("Lamp"), level->entityFind(krStr("inMain"))},
                           {krStr("Key"), level->entityFind(krStr("inClose"))}});
  // The close-up is open: the main scene's entry shows nothing.
  Hover(-100, 0);
  EXPECT_EQ(Shown(), "hidden");
  Hover(100, 0);
  EXPECT_EQ(Shown(), "Key@100,-70");
  // Closed again: the main scene's entries show.
  subScenes[2]->visibleSet(false);
  EXPECT_EQ(krCRollOverSubSceneGui::topSubSceneIndexGet(), 0);
  Hover(-100, 0);
  EXPECT_EQ(Shown(), "Lamp@-100,-70");
  EXPECT_EQ(OutputCount("ERROR("), 0) << Output();
}

}  // namespace
