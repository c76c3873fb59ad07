// The input manager on the headless window: window messages reach the
// runtime's callbacks inside the yield, and each frame's update turns them
// into at most one pointer message per input point, then the typed characters.
#include "app_fixture.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"

using apptest::AppFramework;
using apptest::MessageRecorder;

namespace {

// Writes each pointer and character message as text while its payload lives.
struct InputLog : krIMessageListener {
  explicit InputLog(s32 rank = 0) : krIMessageListener(rank) {
    for (const krCUniqueId* id : {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp, &krNIds::typedChar})
      krIInputManager::instanceGet()->listenerRegister(*id, this);
  }
  ~InputLog() override {
    if (krIInputManager* input = krIInputManager::instanceGet())
      for (const krCUniqueId* id :
           {&krNIds::pointerDown, &krNIds::pointerMove, &krNIds::pointerUp, &krNIds::typedChar})
        input->listenerDeregister(*id, this);
  }
  void messagesRegister() override {}
  void messagesDeregister() override {}
  bool messageProcess(const krCUniqueId& type, void* payload) override {
    if (type == krNIds::typedChar) {
      lines.push_back("char " + std::to_string(static_cast<krTypedCharMessageData*>(payload)->character));
      return false;
    }
    const auto* data = static_cast<krPointerMessageData*>(payload);
    const char* name = type == krNIds::pointerDown ? "down" : type == krNIds::pointerUp ? "up" : "move";
    lines.push_back(std::string(name) + " " + std::to_string(data->index) + " " + std::to_string(data->pos.x) + "," +
                    std::to_string(data->pos.y) + (data->down ? " held" : "") + (data->extra ? " extra" : ""));
    return false;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }
  std::vector<std::string> lines;
};

class Input : public AppFramework {
 protected:
  std::string Config() override { return "DialogHeadless = 1\nDialogReadString = " + dialogAnswer + "\n"; }
  void SetUp() override {
    AppFramework::SetUp();
    krIInputManager::create();
  }
  void TearDown() override {
    if (krIInputManager::instanceGet()) krIInputManager::destroy();
    AppFramework::TearDown();
  }
  // A frame as the game loop runs it: the yield delivers the callbacks, then the update.
  static void Frame() {
    vktDeviceYield(0);
    vktKeyboardUpdate();
    vktPointerUpdate();
    krIInputManager::instanceGet()->update();
  }
  std::string dialogAnswer = "default";
};

TEST_F(Input, AMouseHasTwoPointsAndAtMostOneMessageEachPerFrame) {
  EXPECT_EQ(krIInputManager::instanceGet()->pointerTypeGet(), krIInputManager::kPointerMouse);
  EXPECT_EQ(krIInputManager::instanceGet()->maxInputPointsGet(), 2);
  InputLog log;
  std::vector<std::vector<std::string>> frames;
  platformhost::RunApp([&] {
    platformhost::PointerMove(5, 5);
    Frame();
    log.Take();
    // Pressed and moved in one frame: the press, where it was pressed.
    platformhost::PointerButton(0, true, 10, 20);
    platformhost::PointerMove(30, 40);
    Frame();
    frames.push_back(log.Take());
    // Released and pressed again at a new place between frames: both are
    // told, a frame each, each where it happened.
    platformhost::PointerButton(0, false, 30, 40);
    platformhost::PointerButton(0, true, 50, 60);
    Frame();
    frames.push_back(log.Take());
    // A release, then a press and release at a new place between frames: each
    // in turn, one a frame, behind those still waiting.
    platformhost::PointerButton(0, false, 50, 60);
    Frame();
    frames.push_back(log.Take());
    platformhost::PointerButton(0, true, 70, 80);
    platformhost::PointerButton(0, false, 70, 80);
    Frame();
    frames.push_back(log.Take());
    // The right button is point 1; the middle button has no point.
    platformhost::PointerButton(1, true, 70, 80);
    platformhost::PointerButton(2, true, 70, 80);
    Frame();
    frames.push_back(log.Take());
    platformhost::PointerButton(2, false, 70, 80);
    platformhost::PointerButton(1, false, 70, 80);
    Frame();
    frames.push_back(log.Take());
    // Nothing happened: nothing is sent.
    Frame();
    frames.push_back(log.Take());
  });
  using Lines = std::vector<std::string>;
  EXPECT_EQ(frames, (std::vector<Lines>{{"down 0 10,20 held"},
                                        {"up 0 30,40"},
                                        {"down 0 50,60 held"},
                                        {"up 0 50,60"},
                                        {"down 0 70,80 held", "down 1 70,80 held"},
                                        {"up 0 70,80", "up 1 70,80"},
                                        {}}));
}

TEST_F(Input, TypedCharactersFollowTheFramesPointerMessages) {
  InputLog log;
  platformhost::RunApp([&] {
    platformhost::Char("a");
    platformhost::Char("\xE2\x82\xAC");  // the euro sign, U+20AC
    platformhost::PointerMove(12, 34);
    Frame();
  });
  EXPECT_EQ(log.lines, (std::vector<std::string>{"move 0 12,34", "char 97", "char 8364"}));
}

TEST_F(Input, AltAndReturnToggleFullScreenReturnAloneDoesNot) {
  RomWrite("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
  krCAppSettings::create();
  krCUserSavedData::create();
  krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
  krIHardware::create();
  krCGuiMessageDispatcher::create();
  krIDisplay::create();
  MessageRecorder toggles(krCGuiMessageDispatcher::instanceGet(), {"FullScreenToggle"});
  bool afterReturn = true, afterAltReturn = false;
  platformhost::RunApp([&] {
    platformhost::Key(0x0D, true);
    platformhost::Key(0x0D, false);
    Frame();
    afterReturn = krCUserSavedData::instanceGet()->boolGet(krNText::FullScreen);
    platformhost::Key(0x12, true, true);
    Frame();
    platformhost::Key(0x0D, true, true);
    Frame();
    afterAltReturn = krCUserSavedData::instanceGet()->boolGet(krNText::FullScreen);
    platformhost::Key(0x0D, false, true);
    platformhost::Key(0x12, false);
    Frame();
  });
  EXPECT_FALSE(afterReturn);
  EXPECT_TRUE(afterAltReturn);
  EXPECT_EQ(toggles.seen, std::vector<std::string>{"FullScreenToggle"});
  platformhost::PresentFrame();
  toggles.messagesDeregister();
  krIDisplay::destroy();
  krCGuiMessageDispatcher::destroy();
  krIHardware::destroy();
  krCUserSavedData::destroy();
  krCAppSettings::destroy();
}

TEST_F(Input, TextReadTakesTheAnswerCutToTheMaximum) {
  EXPECT_EQ(krIInputManager::instanceGet()->textRead("Name?", "abcdef", 3), "abc");
  EXPECT_EQ(krIInputManager::instanceGet()->alphaKeysAvailableGet(), true);
}

class InputCancelled : public Input {
 protected:
  void SetUp() override {
    dialogAnswer = "cancel";
    Input::SetUp();
  }
};

TEST_F(InputCancelled, TextReadGivesTheDefaultWholeWhenTheDialogIsCancelled) {
  EXPECT_EQ(krIInputManager::instanceGet()->textRead("Name?", "a long default name", 4), "a long default name");
}

TEST_F(Input, ASecondCreateReplacesTheManagerAndOnlyTheNewOneHearsEvents) {
  krIInputManager::create();
  EXPECT_EQ(OutputCount("Already created krIInputManager."), 1) << Output();
  InputLog log;
  platformhost::RunApp([&] {
    platformhost::PointerMove(7, 8);
    Frame();
  });
  EXPECT_EQ(log.lines, std::vector<std::string>{"move 0 7,8"});
}

}  // namespace
