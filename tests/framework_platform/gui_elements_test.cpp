// Buttons, message and confirm boxes, notifications and the splash screen on
// the in-process runtime, built from the test GUIs (tests/framework_platform/
// data) and the demo data's fixed layouts, with pointer events from the
// headless window. The renderer, the brush manager, the font manager and the
// text sprite component run as the application makes them, on pictures,
// fonts and strings written into the data folder; no frame is drawn.

#include "krappcore/gui/krCButtonComponent.h"
#include "krappcore/gui/krCMessageBoxGui.h"
#include "krappcore/gui/krCModalGuiComponent.h"
#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/gui/krCSplashScreenGui.h"
#include "krappcore/impl/velmorand/krCAudioManager.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/gui/krCScreenFade.h"
#include "gui_screen_fixture.h"
#include "tests/support/gui_test_support.h"

using apptest::MessageRecorder;
using apptest::GuiScreenFramework;
using guitest::ClickWav;
using guitest::FileRead;
using guitest::SolidPng;

namespace {

const krCUniqueId kTestGui{krStr("TestGui")};

struct TestGui : krIGuiComponent {
  explicit TestGui(krCEntity* owner) : krIGuiComponent(owner) {}
};
struct ElementsFactory : krCComponentFactory {
  static void create() { install(new ElementsFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kTestGui, creatorOf<TestGui>);
  }
};

// Opaque pictures are hit everywhere; transparent ones nowhere.
std::string PngOf(u32 width, u32 height, bool opaque) {
  return SolidPng(width, height, Rgba{200, 200, 200, u8(opaque ? 255 : 0)});
}

class GuiElements : public GuiScreenFramework {
 protected:
  void DataWrite() override {
    for (const char* name : {"common.txt", "first.txt", "second.txt", "splash.txt", "actions.txt"})
      RomWrite(std::string("gui/test/") + name, FileRead(std::string(GUI_TEST_DATA_DIR) + "/gui/test/" + name));
    for (const char* name : {"gui/common/dialogbutton.txt", "gui/confirmbox/confirmbox.txt",
                             "gui/messagebox/messagebox.txt", "gui/notificationsgui/notificationsgui.txt"})
      RomWrite(name, FileRead(std::string(DEMO_DATA_DIR) + "/" + name));
    RomWrite("audio/sfx/click.wav", ClickWav());
    // The pictures at the sizes the clicks and the sliding panel rely on.
    struct Image {
      const char* name;
      u32 width, height;
      bool opaque;
    };
    for (const Image& image : std::initializer_list<Image>{{"gui/test/button.png", 64, 32, true},
                                                           {"gui/test/buttondown.png", 64, 32, true},
                                                           {"gui/common/button.png", 60, 30, true},
                                                           {"gui/common/buttondown.png", 60, 30, true},
                                                           {"gui/test/first.png", 8, 8, false},
                                                           {"gui/test/second.png", 8, 8, false},
                                                           {"gui/common/dialogpanel.png", 8, 8, false},
                                                           {"gui/common/shade.png", 8, 8, false},
                                                           {"gui/notificationsgui/notificationbackground.png", 600, 40, true},
                                                           {"gui/test/screen0.png", 320, 240, true},
                                                           {"gui/test/screen1.png", 320, 240, true}})
      RomWrite(image.name, PngOf(image.width, image.height, image.opaque));
    RomWrite("fonts/dejavusans-bold.ttf", FileRead("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    RomWrite("strings.txt", "Yes = \"Yes\",\r\nNo = \"No\",\r\nOK = \"OK\",\r\n");
  }
  void factoryCreate() override { ElementsFactory::create(); }

  krCEntity* Load(const char* path, krINode* parent) {
    krCEntity* gui = krIGuiComponent::guiCreateFromFile(krCResourceName(krStr(path), 0), parent, true);
    krINode::newNodesParent();
    return gui;
  }
  // The size the sprite took from its picture's brush.
  static void SpriteSize(krCEntity* entity, s32 width, s32 height) {
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentGet(krNIds::krCSpriteComponent));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->widthGet(), width);
    EXPECT_EQ(sprite->heightGet(), height);
  }
  // The notification panel of the demo file (600 x 40 from its picture) with
  // its slide built for that height; the panel's entity.
  static krCEntity* NotificationPanel(krCNotificationsGui* notifications) {
    krINode::newNodesParent();
    krCEntity* root = notifications->entityGet();
    SpriteSize(root->entityFind(krStr("NotificationsGuiBackground")), 600, 40);
    notifications->slideGraphBuild();
    return root;
  }
  // Where the panel stands after one frame of `ms`.
  static s32 PanelYAfter(krCEntity* panel, s32 ms) {
    krIDisplay::instanceGet()->update(ms);
    return panel->posGet().y;
  }
  static krCButtonComponent* Button(krCEntity* entity) {
    return static_cast<krCButtonComponent*>(entity->componentGet(krNIds::krCButtonComponent));
  }
  static int OtherReports() { return OutputCount("ERROR("); }
  size_t EffectsLoaded() { return static_cast<krCAudioManager*>(krIAudioManager::instanceGet())->cachedEffectCountGet(); }
};

TEST_F(GuiElements, AButtonTapOpensTheSecondGuiWithAClick) {
  krCEntity* first = Load("gui/test/first.txt", appDisplay);
  ASSERT_NE(first, nullptr) << Output();
  krCEntity* button = first->entityFind(krStr("openSecond"));
  ASSERT_NE(button, nullptr);
  krCButtonComponent* component = Button(button);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->actionGet(), krNIds::loadGui);
  EXPECT_EQ(component->actionParameterGet(), "gui/test/second.txt");
  EXPECT_EQ(component->shownImageGet(), "gui/test/button.png");
  EXPECT_NE(button->componentGet(krNIds::krCTextSpriteComponent), nullptr);  // the label
  SpriteSize(button, 64, 32);

  // The button's centre is at canvas (0, 40): window (160, 160).
  platformhost::RunApp([&] {
    Frame();
    platformhost::PointerMove(160, 160);
    Frame();
  });
  EXPECT_EQ(component->shownImageGet(), "gui/test/buttondown.png");  // hover
  platformhost::RunApp([&] {
    platformhost::PointerMove(20, 20);
    Frame();
  });
  EXPECT_EQ(component->shownImageGet(), "gui/test/button.png");

  // Press inside, release outside: nothing.
  platformhost::RunApp([&] {
    platformhost::PointerMove(160, 160);
    Frame();
    platformhost::PointerButton(0, true, 160, 160);
    Frame();
    platformhost::PointerButton(0, false, 20, 20);
    Frame();
  });
  EXPECT_EQ(appDisplay->descendantFind(krStr("second")), nullptr);
  EXPECT_EQ(EffectsLoaded(), 0u);

  platformhost::RunApp([&] { Click(160, 160); });
  krINode* second = appDisplay->descendantFind(krStr("second"));
  ASSERT_NE(second, nullptr) << Output();
  EXPECT_EQ(second->parentGet(), first);  // the sender's GUI holds it
  EXPECT_EQ(EffectsLoaded(), 1u);
  EXPECT_EQ(OtherReports(), 0) << Output();
}

TEST_F(GuiElements, ActionsSplitIntoWordAndParameter) {
  krCEntity* gui = Load("gui/test/actions.txt", appDisplay);
  ASSERT_NE(gui, nullptr);
  struct Case {
    const char* button;
    krCUniqueId action;
    const char* parameter;
  } cases[] = {
      {"pause", krNIds::loadGui, "gui/pauseMenu/pauseMenu.txt"},
      {"close", krNIds::closeGui, "Panel"},
      {"bare", krNIds::closeGui, ""},
      {"none", krNIds::krCButtonComponent_UnsetAction, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    krCButtonComponent* button = Button(gui->entityFind(krStr(c.button)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->actionGet(), c.action);
    EXPECT_EQ(button->actionParameterGet(), c.parameter);
    EXPECT_EQ(gui->entityFind(krStr(c.button))->componentGet(krNIds::krCTextSpriteComponent), nullptr);
  }
  EXPECT_EQ(OutputCount("Expected a buttonImage for krCButtonComponent noImage.\n"), 1) << Output();

  // Without an action, in a GUI that handles nothing: the click sound, then the report.
  OutputClear();
  Button(gui->entityFind(krStr("none")))->actionPerform();
  EXPECT_EQ(EffectsLoaded(), 1u);
  EXPECT_EQ(OutputCount("Action has not been set for button none and its parent gui did not handle the event.\n"), 1)
      << Output();

  // The action's payload names its sender, so the tutorial's load knows the button.
  OutputClear();
  Button(gui->entityFind(krStr("pause")))->actionPerform();
  EXPECT_EQ(OutputCount("Parent Gui not found"), 0) << Output();
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/pausemenu/pausemenu.txt"), 1) << Output();
}

TEST_F(GuiElements, AConfirmBoxAnswersOnceWithItselfAndCloses) {
  krCEntity* first = Load("gui/test/first.txt", appDisplay);
  ASSERT_NE(first, nullptr);
  krCEntity* opener = first->entityFind(krStr("openSecond"));
  SpriteSize(opener, 64, 32);
  MessageRecorder answers(krCGuiMessageDispatcher::instanceGet(), {"confirmGuiYesResponse", "confirmGuiNoResponse"});

  krCEntity* box = krCConfirmBoxGui::confirmBoxCreate(first, krStr("Delete the player?"));
  ASSERT_NE(box, nullptr) << Output();
  krINode::newNodesParent();
  EXPECT_EQ(box->parentGet(), first);
  EXPECT_EQ(OtherReports(), 0) << Output();
  krCEntity* yes = box->entityFind(krStr("ConfirmBoxYesButton"));
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(Button(yes)->shownImageGet(), "gui/common/button.png");  // from the included style
  SpriteSize(yes, 60, 30);

  // The button beneath the box: claimed by the box, nothing happens.
  platformhost::RunApp([&] { Click(160, 160); });
  EXPECT_EQ(appDisplay->descendantFind(krStr("second")), nullptr);
  EXPECT_TRUE(answers.seen.empty());

  // "ConfirmBoxYesButton" at canvas (-90, 70): window (70, 190).
  platformhost::RunApp([&] { Click(70, 190); });
  EXPECT_EQ(answers.seen, std::vector<std::string>{"confirmGuiYesResponse"});
  ASSERT_EQ(answers.payloads.size(), 1u);
  EXPECT_EQ(answers.payloads[0], box);
  EXPECT_EQ(first->entityFind(krStr("ConfirmBox")), nullptr);  // gone at the frame's flush
  EXPECT_EQ(OtherReports(), 0) << Output();
}

TEST_F(GuiElements, DialogsWithoutTheirFixedChildrenStillOpen) {
  RomWrite("gui/messagebox/messagebox.txt", "krCMessageBoxGui { name = mb }\n");
  krCEntity* box = krCMessageBoxGui::messageBoxCreate(appDisplay, krStr("Hello"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(OutputCount("Expected to find a child entity called 'MessageBoxMessageText'.\n"), 1) << Output();
  OutputClear();
  RomWrite("gui/messagebox/messagebox.txt", "krCMessageBoxGui { name = mb2 krCSpriteComponent { name = MessageBoxMessageText } }\n");
  ASSERT_NE(krCMessageBoxGui::messageBoxCreate(appDisplay, krStr("Hello")), nullptr);
  EXPECT_EQ(OutputCount("Expected an krCTextSpriteComponent on the MessageBoxMessageText entity.\n"), 1) << Output();
  OutputClear();
  RomWrite("gui/confirmbox/confirmbox.txt", "");
  EXPECT_EQ(krCConfirmBoxGui::confirmBoxCreate(appDisplay, krStr("Sure?")), nullptr);
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/confirmbox/confirmbox.txt\n"), 1) << Output();
}

TEST_F(GuiElements, NotificationsSlideInStayAndSlideOut) {
  krCNotificationsGui::create();
  krCNotificationsGui* notifications = krCNotificationsGui::instanceGet();
  ASSERT_NE(notifications, nullptr) << Output();
  krINode::newNodesParent();
  krCEntity* root = notifications->entityGet();
  EXPECT_EQ(root->parentGet(), krIDisplay::instanceGet());
  // The demo file's panel is not modal: it claims nothing.
  EXPECT_FALSE(static_cast<krCModalGuiComponent*>(root->componentGet(krNIds::krCModalGuiComponent))->modalGet());
  SpriteSize(root->entityFind(krStr("NotificationsGuiBackground")), 600, 40);
  notifications->slideGraphBuild();
  EXPECT_EQ(root->posGet().y, -140);

  notifications->notificationAdd(krStr("Find the key"));
  notifications->notificationAdd(krStr("Find the key"));  // waiting: not again
  EXPECT_EQ(notifications->queuedCountGet(), 1u);
  auto step = [&](s32 ms) {
    krIDisplay::instanceGet()->update(ms);
    return root->posGet().y;
  };
  EXPECT_EQ(step(16), -140);  // the text goes on the panel; it moves from the next frame
  EXPECT_TRUE(notifications->showingGet());
  notifications->notificationAdd(krStr("Find the key"));  // showing: not again
  notifications->notificationAdd(krStr("Use the lamp"));
  notifications->notificationAdd(krStr("Use the lamp"));
  EXPECT_EQ(notifications->queuedCountGet(), 1u);
  EXPECT_EQ(step(100), -120);
  EXPECT_EQ(step(100), -100);
  EXPECT_EQ(step(3000), -100);
  EXPECT_EQ(step(100), -120);
  EXPECT_EQ(step(100), -140);
  EXPECT_FALSE(notifications->showingGet());
  EXPECT_EQ(step(16), -140);  // the next text starts
  EXPECT_TRUE(notifications->showingGet());
  EXPECT_EQ(notifications->queuedCountGet(), 0u);
  notifications->notificationAdd(krStr("Find the key"));  // gone by now: shown again
  EXPECT_EQ(notifications->queuedCountGet(), 1u);
  EXPECT_EQ(OtherReports(), 0) << Output();

  // The instance goes with its entity.
  krIDisplay::destroy();
  OutputClear();
  EXPECT_EQ(krCNotificationsGui::instanceGet(), nullptr);
  EXPECT_EQ(OutputCount("Not created.\n"), 1);
}

// A text posted again while its panel is up is told again: the panel stays
// (or, on its way up, comes back down) for the whole time once more.
TEST_F(GuiElements, ANotificationPostedAgainWhileUpStaysItsWholeTimeAgain) {
  krCNotificationsGui::create();
  krCNotificationsGui* notifications = krCNotificationsGui::instanceGet();
  ASSERT_NE(notifications, nullptr) << Output();
  krCEntity* root = NotificationPanel(notifications);
  auto step = [&](s32 ms) { return PanelYAfter(root, ms); };
  struct Again {
    const char* text;
    s32 after;    // ms the panel has been up when the text comes again
    s32 y;        // where the panel is then, and stays as the text comes
    s32 down;     // ms until it is fully down again
  };
  for (const Again& again : {Again{"In place", 1600, -100, 0}, Again{"On its way up", 3300, -120, 100}}) {
    SCOPED_TRACE(again.text);
    notifications->notificationAdd(krStr(again.text));
    step(16);  // put up
    EXPECT_EQ(step(again.after), again.y);
    notifications->notificationAdd(krStr(again.text));
    EXPECT_EQ(notifications->queuedCountGet(), 0u);
    EXPECT_EQ(root->posGet().y, again.y);
    if (again.down > 0) {
      EXPECT_EQ(step(again.down), -100);
    }
    EXPECT_EQ(step(3000), -100);
    EXPECT_TRUE(notifications->showingGet());
    EXPECT_EQ(step(100), -120);
    EXPECT_EQ(step(100), -140);
    EXPECT_FALSE(notifications->showingGet());
  }
  EXPECT_EQ(OtherReports(), 0) << Output();
}

TEST_F(GuiElements, NotificationsWithoutTheirChildrenReportAndGoOn) {
  RomWrite("gui/notificationsgui/notificationsgui.txt", "krCNotificationsGui { name = bare }\n");
  krCNotificationsGui::create();
  krCNotificationsGui* notifications = krCNotificationsGui::instanceGet();
  ASSERT_NE(notifications, nullptr);
  EXPECT_EQ(notifications->entityGet()->posGet().y, -120);  // no panel: height 0
  notifications->notificationAdd(krStr("Hello"));
  krIDisplay::instanceGet()->update(16);
  EXPECT_TRUE(notifications->showingGet());
  EXPECT_EQ(OutputCount("Expected krCNotificationsGui to have a text box called 'NotificationsGuiText'.\n"), 1)
      << Output();
  EXPECT_FALSE(notifications->messageIsUniqueGet(krStr("Hello")));

  OutputClear();
  RomWrite("gui/notificationsgui/notificationsgui.txt", "TestGui { name = other }\n");
  krCNotificationsGui::create();
  EXPECT_EQ(OutputCount("Expect to find a krCNotificationsGui after loading notificationsGui.txt\n"), 1) << Output();
}

// The screen fade draws over the panel: a text posted while the screen is
// covered or fading waits, and a text on the panel stands still while a fade
// runs, so the player sees each for its whole time on a clear screen.
TEST_F(GuiElements, NotificationsWaitWhileTheScreenFadeCoversThem) {
  krCNotificationsGui::create();
  krCScreenFade::create();  // covered until the first fade-in
  krCNotificationsGui* notifications = krCNotificationsGui::instanceGet();
  krCScreenFade* fade = krCScreenFade::instanceGet();
  ASSERT_NE(notifications, nullptr) << Output();
  ASSERT_NE(fade, nullptr) << Output();
  krCEntity* root = NotificationPanel(notifications);
  auto step = [&](s32 ms) { return PanelYAfter(root, ms); };
  // Frames until the fade has ended; the panel neither starts nor moves.
  auto fadeThrough = [&] {
    for (int i = 0; i < 20 && fade->rateGet() != 0.0f; ++i) {
      EXPECT_FALSE(krCScreenFade::screenClearGet());
      const s32 y = root->posGet().y;
      const bool showing = notifications->showingGet();
      EXPECT_EQ(step(100), y);
      EXPECT_EQ(notifications->showingGet(), showing);
    }
    EXPECT_EQ(fade->rateGet(), 0.0f);
  };

  notifications->notificationAdd(krStr("The game cannot save"));
  EXPECT_EQ(step(5000), -140);  // covered: nothing goes up however long
  EXPECT_FALSE(notifications->showingGet());
  EXPECT_EQ(notifications->queuedCountGet(), 1u);
  fade->fadeIn(250);
  fadeThrough();
  ASSERT_TRUE(krCScreenFade::screenClearGet());
  EXPECT_EQ(step(16), -140);  // clear: the text goes on the panel
  EXPECT_TRUE(notifications->showingGet());
  EXPECT_EQ(notifications->shownTextGet(), "The game cannot save");
  EXPECT_EQ(step(100), -120);
  EXPECT_EQ(step(100), -100);
  EXPECT_EQ(step(1000), -100);

  // A scene change: out, covered for a long load, in again; the panel's
  // remaining two seconds come after it.
  fade->fadeOut(250);
  fadeThrough();
  EXPECT_EQ(step(8000), -100);
  fade->fadeIn(250);
  fadeThrough();
  EXPECT_EQ(step(2000), -100);
  EXPECT_TRUE(notifications->showingGet());
  EXPECT_EQ(step(100), -120);
  EXPECT_EQ(step(100), -140);
  EXPECT_FALSE(notifications->showingGet());
  EXPECT_EQ(OtherReports(), 0) << Output();
}

TEST_F(GuiElements, TheSplashShowsItsScreensThenTheNextGui) {
  krCScreenFade::create();
  krCScreenFade* fade = krCScreenFade::instanceGet();
  ASSERT_NE(fade, nullptr);
  MessageRecorder beneath(krIInputManager::instanceGet(), {"pointerDown"});
  krCEntity* splashEntity = Load("gui/test/splash.txt", appDisplay);
  ASSERT_NE(splashEntity, nullptr) << Output();
  auto* splash = static_cast<krCSplashScreenGui*>(splashEntity->componentGet(krNIds::krCSplashScreenGui));
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->screensGet().size(), 2u);
  EXPECT_EQ(splash->minDurationGet(), 1000);
  EXPECT_EQ(splash->maxDurationGet(), 10000);

  // A press before the first update: swallowed, nothing shown.
  platformhost::RunApp([&] {
    platformhost::PointerButton(0, true, 100, 100);
    krIInputManager::instanceGet()->update();
    platformhost::PointerButton(0, false, 100, 100);
    krIInputManager::instanceGet()->update();
  });
  EXPECT_EQ(splash->nextScreenGet(), 0);

  EXPECT_EQ(fade->alphaGet(), 1.0f);
  krIDisplay::instanceGet()->update(16);  // the sequence starts, the screen fades in
  EXPECT_EQ(splash->shownScreenGet(), "gui/test/screen0.png");
  auto* shown = static_cast<krCSpriteComponent*>(splashEntity->componentGet(krNIds::krCSpriteComponent));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->widthGet(), 320);  // the screen's picture
  krIDisplay::instanceGet()->update(484);
  platformhost::RunApp([&] { Click(100, 100); });  // about 500 ms: swallowed
  EXPECT_EQ(splash->shownScreenGet(), "gui/test/screen0.png");
  krIDisplay::instanceGet()->update(1000);
  EXPECT_EQ(fade->alphaGet(), 0.0f);
  platformhost::RunApp([&] { Click(100, 100); });  // about 1500 ms
  EXPECT_EQ(splash->shownScreenGet(), "gui/test/screen1.png");
  EXPECT_TRUE(beneath.seen.empty());

  // Nothing pressed: the last screen gives way after 10 s, and the second
  // GUI opens under "AppDisplay" while the splash goes.
  for (int i = 0; i < 99; ++i) krIDisplay::instanceGet()->update(100);
  EXPECT_FALSE(splash->endedGet());
  krIDisplay::instanceGet()->update(100);
  krINode::flaggedNodesDestroy();
  krINode::newNodesParent();
  EXPECT_EQ(appDisplay->descendantFind(krStr("splash")), nullptr);
  krINode* second = appDisplay->descendantFind(krStr("second"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->parentGet(), appDisplay);
  EXPECT_EQ(OtherReports(), 0) << Output();
}

TEST_F(GuiElements, TheSplashEndsOnceAndSurvivesANextGuiThatYieldsNothing) {
  RomWrite("gui/test/s1.txt", "krCSplashScreenGui {\n name = s1\n screen1 = a.png\n minDurationMs = 0\n maxDurationMs = 0\n nextGui = gui/test/none.txt\n}\n");
  krCEntity* entity = Load("gui/test/s1.txt", appDisplay);
  ASSERT_NE(entity, nullptr);
  auto* splash = static_cast<krCSplashScreenGui*>(entity->componentGet(krNIds::krCSplashScreenGui));
  EXPECT_TRUE(splash->screensGet().empty());  // screen1 without screen0: no screens
  // A press with a minimum of 0 before the sprite exists: ignored.
  platformhost::RunApp([&] {
    platformhost::PointerButton(0, true, 100, 100);
    krIInputManager::instanceGet()->update();
  });
  EXPECT_FALSE(splash->endedGet());
  OutputClear();
  krIDisplay::instanceGet()->update(16);
  EXPECT_TRUE(splash->endedGet());
  krIDisplay::instanceGet()->update(16);  // a second update after the end does nothing
  platformhost::RunApp([&] {
    platformhost::PointerButton(0, false, 100, 100);
    krIInputManager::instanceGet()->update();
    platformhost::PointerButton(0, true, 100, 100);
    krIInputManager::instanceGet()->update();
  });
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/test/none.txt\n"), 1) << Output();
  EXPECT_EQ(OutputCount("Already flagged"), 0) << Output();
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(appDisplay->descendantFind(krStr("s1")), nullptr);
}

}  // namespace
