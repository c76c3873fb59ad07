// Window messages injected into the headless main window reach the
// application's keyboard and pointer callbacks with the runtime's key codes,
// button numbers and client coordinates, inside its next yield.
#include <string>
#include <vector>

#include "device_fixture.h"
#include "display/input/keyboard.h"
#include "display/input/pointer.h"
#include "display/window/main_window.h"

namespace plat = vkt::platform;

namespace {

// Injects window messages into the headless main window and compares the text that the callbacks
// append to this shared log with the expected sequence. Small builders make the messages, Inject
// hands them over, and the yield in Deliver lets the callbacks run. Tests of polled state call the
// module's update function first, since that decides which presses and releases a query reports.
// The log is emptied before each test, and the main window stays open from one test to the next.
std::vector<std::string> g_events;

// Element 0 is the key code and element 1 is nonzero for a press, so pressing key 23 logs "K23+"
// and releasing it "K23-".
s32 OnKey(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  g_events.push_back("K" + std::to_string(d[0]) + (d[1] ? "+" : "-"));
  return 0;
}
// The data is a single UTF-16 unit, logged in decimal: "b" gives "C98".
s32 OnChar(void* data, void*) {
  g_events.push_back("C" + std::to_string(*static_cast<const u16*>(data)));
  return 0;
}
// The elements are button, pressed flag, x and y: "B0+10,20" is button 0 pressed at (10, 20).
s32 OnButton(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  g_events.push_back("B" + std::to_string(d[0]) + (d[1] ? "+" : "-") + std::to_string(d[2]) + "," +
                     std::to_string(d[3]));
  return 0;
}
s32 OnMotion(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  g_events.push_back("M" + std::to_string(d[0]) + "," + std::to_string(d[1]));
  return 0;
}

plat::WindowMessage Key(u32 message, u32 virtualKey, u32 scanCode = 0) {
  plat::WindowMessage m;
  m.message = message;
  m.wParam = virtualKey;
  // As in Win32, the low bits hold a repeat count of 1 and the scan code starts at bit 16: scan
  // code 0x1E gives 0x1E0001 for a press. A release also carries the up flag.
  m.lParam = 1 | (s64(scanCode) << 16) | (message == plat::kMsgKeyUp ? plat::kKeyFlagUp : 0);
  return m;
}
// Works on its own copy of the message. The flag tells two keys with one virtual key apart: 13
// gives K71 with it and K4 without.
plat::WindowMessage Extended(plat::WindowMessage m) {
  m.lParam |= plat::kKeyFlagExtended;
  return m;
}
plat::WindowMessage Mouse(u32 message, s32 x, s32 y, u64 wParam = 0) {
  plat::WindowMessage m;
  m.message = message;
  m.wParam = wParam;
  m.lParam = plat::PackPoint(x, y);
  return m;
}
plat::WindowMessage Char(const char* utf8, s32 repeat) {
  plat::WindowMessage m;
  m.message = plat::kMsgChar;
  // For a character message lParam is the repeat count alone: 3 delivers the character three times
  // and 0 not at all.
  m.lParam = repeat;
  std::snprintf(m.text, sizeof m.text, "%s", utf8);
  return m;
}
plat::WindowMessage Plain(u32 message, u64 wParam = 0) {
  plat::WindowMessage m;
  m.message = message;
  m.wParam = wParam;
  return m;
}

void Inject(const std::vector<plat::WindowMessage>& messages) {
  // A failed ASSERT leaves only this function; the calling test goes on.
  for (const plat::WindowMessage& m : messages) ASSERT_EQ(WindowTestInjectMessage(m), 0);
}

class WindowInputTest : public DeviceTest {
 protected:
  static void SetUpTestSuite() { vktOSThreadStart(); }

  void SetUp() override {
    DeviceTest::SetUp();
    g_events.clear();
  }
  void TearDown() override {
    SubsystemsTerminate(SUBSYS_KEYBOARD | SUBSYS_POINTER);
    DeviceTest::TearDown();
  }
  // Settings, then the input modules and (once per process) the headless main window.
  void Start(const std::string& settings = "") {
    // The extra settings follow the [VKT] heading, so they belong to that section. They are parsed
    // before the input modules start, so that key mappings are known by then.
    std::string text = "[VKT]\nWinHeadless=1\nWinWidth=200\nWinHeight=100\n" + settings;
    ASSERT_EQ(ConfigParseText(text.c_str(), text.size()), 0);
    ASSERT_EQ(SubsystemsInit(SUBSYS_KEYBOARD | SUBSYS_POINTER), 0);
    if (!WindowMainExists()) {
      ASSERT_EQ(vktWindowOpenMain(), 0);
    }
    ASSERT_TRUE(WindowIsHeadless());
  }
  // All four callbacks are registered even where a test expects only one kind of event, so a stray
  // character or motion also breaks the comparison.
  static void RegisterAll() {
    ASSERT_EQ(Api(&vktKeyboardRegister)(0, &OnKey, nullptr), 0);
    ASSERT_EQ(Api(&vktKeyboardRegister)(1, &OnChar, nullptr), 0);
    ASSERT_EQ(Api(&vktPointerRegister)(0, &OnButton, nullptr), 0);
    ASSERT_EQ(Api(&vktPointerRegister)(1, &OnMotion, nullptr), 0);
  }
  static void Deliver() { Api(&vktDeviceYield)(5); }
};

struct InputCase {
  const char* name;
  std::vector<plat::WindowMessage> messages;
  std::vector<std::string> expected;
};

TEST_F(WindowInputTest, MessagesReachTheCallbacksWithKeyCodesButtonsAndClientCoordinates) {
  // A button message away from the last position logs a motion first; the release at the same
  // point adds none. The wheel step sits in the upper 16 bits of wParam, and -120 goes through u16
  // (0xFF88) so that its sign does not fill the bits above. Wheel steps arrive as a press and
  // release of button 3 or 4.
  const InputCase cases[] = {
      {"key a", {Key(plat::kMsgKeyDown, 'A', 0x1E), Key(plat::kMsgKeyUp, 'A', 0x1E)}, {"K23+", "K23-"}},
      {"shift+Right",
       {Key(plat::kMsgKeyDown, 16, 0x2A), Key(plat::kMsgKeyDown, 39, 0x4D), Key(plat::kMsgKeyUp, 39, 0x4D),
        Key(plat::kMsgKeyUp, 16, 0x2A)},
       {"K5+", "K11+", "K207+", "K11-", "K207-", "K5-"}},  // Right is also the abstract right key
      {"right shift and keypad enter",
       {Key(plat::kMsgKeyDown, 16, 0x36), Key(plat::kMsgKeyUp, 16, 0x36), Extended(Key(plat::kMsgKeyDown, 13)),
        Key(plat::kMsgKeyDown, 13)},
       {"K102+", "K102-", "K71+", "K4+"}},
      {"auto-repeat gives one press",
       {Key(plat::kMsgKeyDown, 'B'), Key(plat::kMsgKeyDown, 'B'), Key(plat::kMsgKeyUp, 'B')},
       {"K24+", "K24-"}},
      {"click", {Mouse(plat::kMsgLButtonDown, 10, 20), Mouse(plat::kMsgLButtonUp, 10, 20)},
       {"M10,20", "B0+10,20", "B0-10,20"}},
      {"right button moved", {Mouse(plat::kMsgRButtonDown, 5, 6), Mouse(plat::kMsgRButtonUp, 7, 8)},
       {"M5,6", "B1+5,6", "M7,8", "B1-7,8"}},
      {"wheel up", {Mouse(plat::kMsgMouseWheel, 30, 40, u64(120) << 16)}, {"B3+0,0", "B3-0,0"}},
      {"wheel down", {Mouse(plat::kMsgMouseWheel, 30, 40, u64(u16(-120)) << 16)}, {"B4+0,0", "B4-0,0"}},
      {"characters are off by default", {Char("x", 1)}, {}},
  };
  Start();
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from released keys and buttons at (0, 0) with no registrations.
    CallbackFreeAll();
    SubsystemsTerminate(SUBSYS_KEYBOARD | SUBSYS_POINTER);
    ASSERT_EQ(SubsystemsInit(SUBSYS_KEYBOARD | SUBSYS_POINTER), 0);
    g_events.clear();
    RunApp([&] {
      RegisterAll();
      Inject(c.messages);
      Deliver();
    });
    // Comparing the whole vector checks the order too, and rejects extra events.
    EXPECT_EQ(g_events, c.expected);
  }
}

TEST_F(WindowInputTest, AbstractKeyFollowsTheMappedKey) {
  // Two physical keys drive abstract key 200, and one setting names a key that does not exist.
  Start("KeyAbsGameA=A\nKeyAbsGameA2=Space\nKeyAbsOk=Nonsense\n");
  s32 stateAfterPress = 0, stateAfterSpace = 0, unmapped = -1, bare = -1;
  RunApp([&] {
    RegisterAll();
    Inject({Key(plat::kMsgKeyDown, 'A')});
    Deliver();
    Api(&vktKeyboardUpdate)();
    stateAfterPress = Api(&vktKeyboardGetState)(200);
    bare = Api(&vktKeyboardGetState)(23);
    // A is released and Space pressed before the next update, so key 200 sees a release and a new
    // press in one step and ends up down.
    Inject({Key(plat::kMsgKeyUp, 'A'), Key(plat::kMsgKeyDown, ' ')});
    Deliver();
    Api(&vktKeyboardUpdate)();
    stateAfterSpace = Api(&vktKeyboardGetState)(200);
    unmapped = Api(&vktKeyboardGetState)(208);
  });
  EXPECT_EQ(stateAfterPress, KEY_DOWN | KEY_PRESSED);
  EXPECT_EQ(bare, KEY_DOWN | KEY_PRESSED);
  EXPECT_EQ(stateAfterSpace, KEY_DOWN | KEY_PRESSED | KEY_RELEASED);  // Space down, A released
  EXPECT_EQ(unmapped, 0);
  // Each physical event comes directly before the abstract one it causes.
  EXPECT_EQ(g_events, (std::vector<std::string>{"K23+", "K200+", "K23-", "K200-", "K8+", "K200+"}));
}

TEST_F(WindowInputTest, CharactersArriveOnlyInCharacterModeAsUtf16Units) {
  Start();
  std::vector<u16> read;
  RunApp([&] {
    RegisterAll();
    // Sent before character mode is on, so "a" must appear neither in the log nor in the queue.
    Inject({Char("a", 1)});
    // The value 2 is refused with 1, and the mode stays off until the next call sets it.
    EXPECT_EQ(Api(&vktKeyboardSetInt)(4, 2), 1);
    ASSERT_EQ(Api(&vktKeyboardSetInt)(4, 1), 0);
    Inject({Char("b", 3), Char("c", 0), Char("\xC3\xA9", 1), Char("\xF0\x9F\x98\x80", 1), Char("\xC3", 1)});
    Deliver();
    // 0xFFFF marks the empty queue. Delivery to the callback does not use the characters up: the
    // same seven units are read here.
    for (vktWChar c; (c = Api(&vktKeyboardGetChar)()) != 0xFFFF;) read.push_back(c);
  });
  // Invalid UTF-8 gives unit 0; an emoji gives its surrogate pair.
  EXPECT_EQ(g_events, (std::vector<std::string>{"C98", "C98", "C98", "C233", "C55357", "C56832", "C0"}));
  EXPECT_EQ(read, (std::vector<u16>{98, 98, 98, 233, 55357, 56832, 0}));
}

TEST_F(WindowInputTest, FocusLossReleasesHeldKeysAndButtons) {
  Start();
  s32 keyAfter = -1, buttonAfter = -1;
  RunApp([&] {
    RegisterAll();
    // Nothing releases the key or button explicitly, so the releases in the log come from the
    // focus message. The pointer also returns to (0, 0), which logs a motion before the button's
    // release.
    Inject({Key(plat::kMsgKeyDown, 'A'), Mouse(plat::kMsgLButtonDown, 10, 20), Plain(plat::kMsgKillFocus)});
    Deliver();
    Api(&vktKeyboardUpdate)();
    Api(&vktPointerUpdate)();
    keyAfter = Api(&vktKeyboardGetState)(23);
    buttonAfter = Api(&vktPointerGetState)(0);
  });
  EXPECT_EQ(g_events, (std::vector<std::string>{"K23+", "M10,20", "B0+10,20", "K23-", "M0,0", "B0-0,0"}));
  EXPECT_EQ(keyAfter, 0);  // the reset cleared the state
  // Unlike the key, the button keeps both edges for this update; it is no longer down.
  EXPECT_EQ(buttonAfter, KEY_PRESSED | KEY_RELEASED);
}

TEST_F(WindowInputTest, CloseAndAltF4AskToQuitAndLeaveTheWindow) {
  Start();
  // Virtual key 115 is F4, sent as a system key the way Alt+F4 arrives. No yield is needed: the
  // request is set once the injection returns.
  for (const plat::WindowMessage& m : {Plain(plat::kMsgClose), Key(plat::kMsgSysKeyDown, 115)}) {
    // Clears the request left by the previous message, so each one has to set it anew.
    DeviceStateReset();
    ASSERT_FALSE(DeviceRunFlagsGet().quitRequested);
    ASSERT_EQ(WindowTestInjectMessage(m), 0);
    EXPECT_TRUE(DeviceRunFlagsGet().quitRequested);
    EXPECT_TRUE(WindowMainExists());
  }
  // Leaves no quit request behind for the tests that follow.
  DeviceStateReset();
}

TEST_F(WindowInputTest, PointerStateAcrossUpdates) {
  Start();
  s32 first = -1, second = -1, wheel = -1, x = -1, y = -1;
  RunApp([&] {
    // No callback is registered and nothing yields, so the update alone must take in the messages.
    // The wheel message carries (0, 0), yet the position stays at (3, 4).
    Inject({Mouse(plat::kMsgLButtonDown, 3, 4), Mouse(plat::kMsgLButtonUp, 3, 4),
            Mouse(plat::kMsgMouseWheel, 0, 0, u64(240) << 16)});
    Api(&vktPointerUpdate)();
    first = Api(&vktPointerGetState)(0);
    wheel = Api(&vktPointerGetState)(3);
    x = Api(&vktPointerGetX)();
    y = Api(&vktPointerGetY)();
    // With no new messages, the second update drops the press and release flags.
    Api(&vktPointerUpdate)();
    second = Api(&vktPointerGetState)(0);
  });
  EXPECT_EQ(first, KEY_PRESSED | KEY_RELEASED);
  EXPECT_EQ(wheel, KEY_PRESSED | KEY_RELEASED);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(Api(&vktPointerGetState)(7), 5);
  EXPECT_EQ(Api(&vktPointerGetTouchState)(1), 5);
}

struct DisplayNameCase {
  s32 key;
  const char* name;
};

TEST_F(WindowInputTest, DisplayNamesAndUnknownKeys) {
  Start();
  const DisplayNameCase cases[] = {{58, "F10"}, {97, "F11"}, {62, "NP3"}, {107, "\\"}, {23, "A"},
                                   {92, "BT4"}, {200, "5"},  {214, "###"}, {150, "###"}};
  for (const DisplayNameCase& c : cases) {
    // Zeroed for each key, so a name left from the previous one cannot pass.
    char buffer[32] = {};
    EXPECT_EQ(vktKeyboardGetDisplayName(buffer, c.key, 1), 0) << c.key;
    EXPECT_STREQ(buffer, c.name) << c.key;
  }
  // An invalid key also reads as 0, like a key at rest; only the error code tells them apart.
  EXPECT_EQ(vktKeyboardGetState(214), 0);
  EXPECT_EQ(vktKeyboardGetError(), VKT_KEYBOARD_ERR_PARAM);
  EXPECT_EQ(vktKeyboardGetInt(9), -1);
}

}  // namespace
