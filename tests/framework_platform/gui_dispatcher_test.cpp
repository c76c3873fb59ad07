// The GUI message dispatcher's own actions (close a GUI by name, load a child
// GUI, the tutorial's load, open a web address) and the base dispatch of
// everything else.
#include "app_fixture.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIHardware.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"

using apptest::AppFramework;
using apptest::MessageRecorder;

namespace {

// The two ids serve twice: the factory registers its creators under them, and the fixture passes
// the same ids to componentAdd and componentGet, so both uses must keep matching.
const krCUniqueId kTestGui{krStr("TestGuiComponent")};
const krCUniqueId kTestButton{krStr("TestButtonComponent")};

// Deriving from krIGuiComponent is what makes an entity count as a GUI in guiComponentExists;
// TestButton derives from plain krIComponent, so its entity does not.
struct TestGui : krIGuiComponent {
  explicit TestGui(krCEntity* owner) : krIGuiComponent(owner) {}
};
struct TestButton : krIComponent {
  explicit TestButton(krCEntity* owner) : krIComponent(owner) {}
};

// The base registration runs first, so the framework's own creators stay available beside the two
// test ones.
struct TestComponentFactory : krCComponentFactory {
  static void create() { install(new TestComponentFactory()); }
  void componentCreatorsRegister() override {
    krCComponentFactory::componentCreatorsRegister();
    creatorRegister(kTestGui, creatorOf<TestGui>);
    creatorRegister(kTestButton, creatorOf<TestButton>);
  }
};

// Keeps the text of each "tutorialButtonPressed" while the payload lives.
struct TutorialListener : krIMessageListener {
  // Registration is left to the test, which passes the listener to the dispatcher itself, so both
  // hooks stay empty.
  void messagesRegister() override {}
  void messagesDeregister() override {}
  // The cast is unchecked: register this listener only for messages whose payload is a krStr. The
  // text is copied because the payload need not outlive the call.
  bool messageProcess(const krCUniqueId&, void* payload) override {
    names.push_back(*static_cast<krStr*>(payload));
    return false;
  }
  std::vector<std::string> names;
};

class GuiDispatcher : public AppFramework {
 protected:
  // Order matters: the node vectors come before any node, the settings file before the settings,
  // and the factory before Entity adds components by id. The final OutputClear lets tests count
  // only their own reports.
  void SetUp() override {
    AppFramework::SetUp();
    krINode::staticVectorsCreate();
    TestComponentFactory::create();
    RomWrite("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
    krCAppSettings::create();
    krCUserSavedData::create();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
    krIHardware::create();
    krCGuiMessageDispatcher::create();
    krIDisplay::create();
    appDisplay = new krINode(krStr("AppDisplay"));
    krIDisplay::instanceGet()->childAdd(appDisplay);
    // AppDisplay / Gui (a GUI) / Panel / Button, and a GUI-less Lone / LoneButton.
    gui = Entity("Gui", appDisplay, &kTestGui);
    // Panel carries no component, so a search for Button's GUI has to climb past it to reach Gui.
    krCEntity* panel = Entity("Panel", gui, nullptr);
    button = Entity("Button", panel, &kTestButton);
    krCEntity* lone = Entity("Lone", appDisplay, nullptr);
    loneButton = Entity("LoneButton", lone, &kTestButton);
    OutputClear();
  }
  // Tears down in the exact reverse of SetUp. The node pointers held by the fixture must not be
  // used once the display is gone.
  void TearDown() override {
    krIDisplay::destroy();
    krCGuiMessageDispatcher::destroy();
    krIHardware::destroy();
    krCUserSavedData::destroy();
    krCAppSettings::destroy();
    krCComponentFactory::destroy();
    krINode::staticVectorsDestroy();
    AppFramework::TearDown();
  }
  // A null component id gives a bare entity. The returned pointer is for access only, since the
  // entity belongs to the tree under its parent.
  static krCEntity* Entity(const char* name, krINode* parent, const krCUniqueId* component) {
    auto* entity = new krCEntity(krStr(name));
    if (component) entity->componentAdd(*component);
    parent->childAdd(entity);
    return entity;
  }
  static krIComponent* SenderOf(krCEntity* entity) { return entity->componentGet(kTestButton); }
  // The record lives on the stack, so it is valid only during the dispatch. The result tells
  // whether the message was handled.
  static bool Send(const char* message, const char* argument, krIComponent* sender) {
    krCGuiActionRecord record{krStr(argument), sender};
    return krCGuiMessageDispatcher::instanceGet()->messageDispatch(krCUniqueId(krStr(message)), &record);
  }

  krINode* appDisplay = nullptr;
  krCEntity* gui = nullptr;
  krCEntity* button = nullptr;
  krCEntity* loneButton = nullptr;
};

// The sender sits inside the panel it closes, so removal at once would destroy the button while
// its own action is still running.
TEST_F(GuiDispatcher, CloseGuiRemovesTheNamedNodeAtTheFlush) {
  EXPECT_TRUE(Send("closeGui", "Panel", SenderOf(button)));
  EXPECT_NE(krIDisplay::instanceGet()->descendantFind("Panel"), nullptr);  // still there until the flush
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(krIDisplay::instanceGet()->descendantFind("Panel"), nullptr);
  EXPECT_EQ(krIDisplay::instanceGet()->descendantFind("Button"), nullptr);
  EXPECT_NE(krIDisplay::instanceGet()->descendantFind("Gui"), nullptr);

  // An unknown name still counts as handled; the failure shows only in the output.
  EXPECT_TRUE(Send("closeGui", "Nowhere", nullptr));
  krINode::flaggedNodesDestroy();
  EXPECT_EQ(OutputCount("Gui Nowhere not found for closing.\n"), 1) << Output();
  EXPECT_NE(krIDisplay::instanceGet()->descendantFind("Gui"), nullptr);
}

TEST_F(GuiDispatcher, GuiComponentsAreFoundOnTheEntityAndUpTheTree) {
  EXPECT_TRUE(gui->guiComponentExists());
  EXPECT_FALSE(button->guiComponentExists());

  // A parent GUI is found: only the layout reader's own report.
  EXPECT_TRUE(Send("loadGui", "gui/child/child.txt", SenderOf(button)));
  EXPECT_EQ(OutputCount("Parent Gui not found"), 0) << Output();
  // The layout file was never written, so getting as far as this report shows that the parent
  // search succeeded.
  EXPECT_EQ(OutputCount("No GUI elements created from file gui/child/child.txt"), 1) << Output();

  OutputClear();
  // Above LoneButton are only Lone, AppDisplay and the display, none with a GUI component, so the
  // search runs out.
  EXPECT_TRUE(Send("loadGui", "gui/other/other.txt", SenderOf(loneButton)));
  EXPECT_EQ(OutputCount("Parent Gui not found for adding new child gui gui/other/other.txt from button LoneButton.\n"),
            1)
      << Output();
}

TEST_F(GuiDispatcher, TheTutorialsLoadSendsTheButtonsNameAfterward) {
  TutorialListener listener;
  krCGuiMessageDispatcher::instanceGet()->listenerRegister(krNIds::tutorialButtonPressed, &listener);
  EXPECT_TRUE(Send("loadGuiTut", "gui/tut/tut.txt", SenderOf(button)));
  // The payload is the name of the sender's entity, and it is sent even though the layout yielded
  // nothing.
  EXPECT_EQ(listener.names, std::vector<std::string>{"Button"});
  // npos is the largest size value, so "less than" means the path was found in the output.
  EXPECT_LT(Output().find("gui/tut/tut.txt"), std::string::npos);
  // The listener is a local, so it must be deregistered before it goes out of scope; this also
  // sets up the case without listeners.
  krCGuiMessageDispatcher::instanceGet()->listenerDeregister(krNIds::tutorialButtonPressed, &listener);
  // Nobody listening: still handled.
  EXPECT_TRUE(Send("loadGuiTut", "gui/tut/tut.txt", SenderOf(button)));
}

TEST_F(GuiDispatcher, OwnActionsAreNeverOfferedOthersReachTheListeners) {
  // The recorder signs up for two of the dispatcher's own actions as well, so an empty list proves
  // they were not passed on.
  MessageRecorder recorder(krCGuiMessageDispatcher::instanceGet(), {"loadGui", "closeGui", "ProfileChanged"});
  Send("loadGui", "gui/x.txt", SenderOf(button));
  Send("closeGui", "Nowhere", nullptr);
  EXPECT_TRUE(recorder.seen.empty());
  // A message without an action of its own returns false here, unlike the own actions, and may
  // carry a null payload.
  EXPECT_FALSE(krCGuiMessageDispatcher::instanceGet()->messageDispatch(krNIds::ProfileChanged, nullptr));
  EXPECT_EQ(recorder.seen, std::vector<std::string>{"ProfileChanged"});
}

TEST_F(GuiDispatcher, LaunchBrowserRefusesWhatIsNoWebAddress) {
  // A refusal is still a handled message: the dispatch returns true and only the output tells of
  // it.
  EXPECT_TRUE(Send("launchBrowser", "/bin/sh -c id", SenderOf(button)));
  EXPECT_EQ(OutputCount("Refused to open /bin/sh -c id"), 1) << Output();
}

TEST_F(GuiDispatcher, ASecondCreateReportsAndReplaces) {
  // SetUp has already made the first instance, so this call is the second. An instance must remain
  // afterwards for TearDown to destroy.
  krCGuiMessageDispatcher::create();
  EXPECT_EQ(OutputCount("Already created krCGuiMessageDispatcher."), 1) << Output();
  EXPECT_NE(krCGuiMessageDispatcher::instanceGet(), nullptr);
}

}  // namespace
