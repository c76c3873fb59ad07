/*
 * Runs the engine, its runtime modules and one headless main window inside the test process, and
 * feeds that window made-up input. Start brings the parts up in order and resets what the window
 * kept from the test before; Stop takes the modules down but leaves the window open. Between the
 * two, RunApp hands a test body to the application entry through a file-wide pointer, while the
 * pointer and key functions each build one window message and inject it.
 */
#include "platform_host.h"

#include "core/callback/callback.h"
#include "core/debug/debug.h"
#include "core/device/device.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "display/gl/gl.h"
#include "display/window/main_window.h"
#include "display/window/window_ext.h"
#include "engine_host.h"
#include "platform/window.h"

s32 SubsystemsInit(u32 mask);
void SubsystemsTerminate(u32 mask);

namespace plat = vkt::platform;

namespace platformhost {
namespace {

constexpr u32 kModules = SUBSYS_DEBUG | SUBSYS_CALLBACKS | SUBSYS_FIBRE | SUBSYS_THREADCORE | SUBSYS_TIMER | SUBSYS_EXT |
                         SUBSYS_KEYBOARD | SUBSYS_POINTER | SUBSYS_SOUND | SUBSYS_AUDIO;

// Borrowed from RunApp's caller and set only while RunApp is running, so AppEntry must not be run
// outside it.
const std::function<void()>* g_body = nullptr;

void* AppEntry(void*) {
  (*g_body)();
  return nullptr;
}

void Inject(const plat::WindowMessage& message) { WindowTestInjectMessage(message); }

plat::WindowMessage Message(u32 id, u64 wParam = 0, s64 lParam = 0) {
  plat::WindowMessage m;
  m.message = id;
  m.wParam = wParam;
  m.lParam = lParam;
  return m;
}

}  // namespace

// The caller's text follows the WinHeight line directly, so settings ahead of its first section
// header still belong to [vkt].
bool Start(const std::string& config, std::string* why) {
  enginehost::Options options;
  options.config = "[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\n" + config;
  if (!enginehost::Start(options, why)) return false;
  if (!SubsystemIsOn(SUBSYS_CORE) && CoreInit() != 0) {
    if (why) *why = "CoreInit";
    return false;
  }
  if (SubsystemsInit(kModules) != 0) {
    if (why) *why = "SubsystemsInit";
    return false;
  }
  // The dialogs' headless answers and the other debug settings, as the loader
  // applies them after reading the configuration.
  DebugSettingsLoad();
  // The module's table holds the plain entries (no thunks), so callbacks run
  // on the stack they are delivered on.
  StackSwitchSettings direct;
  direct.stackSwitch = false;
  StackSwitchApply(direct);
  static bool windowUp = false;
  // Static because the window outlives Stop: a later Start in the same program skips the opening
  // and only resets the window's state.
  if (!windowUp) {
    vktOSThreadStart();
    if (vktWindowOpenMain() != 0) {
      if (why) *why = "vktWindowOpenMain";
      return false;
    }
    windowUp = true;
  }
  // Every test starts windowed, at the configured size, with nothing pending,
  // the system pointer shown and the pointer outside the window.
  PresentFrame();
  // The frame above has carried out any switch still pending, so this reads the settled mode; the
  // request to leave full screen needs a frame of its own to take effect.
  if (IsFullscreen()) {
    vktWindowSetFullscreen(nullptr);
    PresentFrame();
  }
  // The loops after this bring the show counter to exactly 0: from -2 by two shows, from 3 by
  // three hides.
  PointerLeave();
  while (CursorCounter() < 0) WindowOSCursorShow(true);
  while (CursorCounter() > 0) WindowOSCursorShow(false);
  return true;
}

void Stop() {
  // Makes a second Stop, or one without a Start that got as far as the modules, do nothing.
  if (!SubsystemIsOn(SUBSYS_CALLBACKS)) return;
  CallbackFreeAll();
  SubsystemsTerminate(kModules | SUBSYS_CORE);
  enginehost::Stop();
  DeviceStateReset();
}

void RunApp(const std::function<void()>& body) {
  // The caller must hold the runtime lock: it is given up for the application's whole run and
  // taken back before the threads are wound down.
  g_body = &body;
  DeviceAppRunningSet(true);
  RuntimeLockRelease();
  AppRun(&AppEntry, 256 * 1024);
  RuntimeLockAcquire();
  ThreadWindDown();
  DeviceAppRunningSet(false);
  g_body = nullptr;
}

void PointerMove(int x, int y) { Inject(Message(plat::kMsgMouseMove, 0, plat::PackPoint(x, y))); }

void PointerButton(int button, bool down, int x, int y) {
  static const u32 kDown[] = {plat::kMsgLButtonDown, plat::kMsgRButtonDown, plat::kMsgMButtonDown};
  static const u32 kUp[] = {plat::kMsgLButtonUp, plat::kMsgRButtonUp, plat::kMsgMButtonUp};
  // Checked before the tables are indexed; another button number injects nothing.
  if (button < 0 || button > 2) return;
  Inject(Message(down ? kDown[button] : kUp[button], 0, plat::PackPoint(x, y)));
}

void PointerLeave() { Inject(Message(plat::kMsgMouseLeave)); }

// Key(0x0D, true, true) sends kMsgSysKeyDown with lParam 1; the release adds kKeyFlagUp to that 1.
void Key(unsigned virtualKey, bool down, bool altHeld) {
  u32 id = altHeld ? (down ? plat::kMsgSysKeyDown : plat::kMsgSysKeyUp) : (down ? plat::kMsgKeyDown : plat::kMsgKeyUp);
  Inject(Message(id, virtualKey, 1 | (down ? 0 : plat::kKeyFlagUp)));
}

void Char(const std::string& utf8) {
  plat::WindowMessage m = Message(plat::kMsgChar, 0, 1);
  // Text longer than the message's buffer is cut to fit, its terminating zero included.
  std::snprintf(m.text, sizeof m.text, "%s", utf8.c_str());
  Inject(m);
}

bool PresentFrame() {
  const bool applied = WindowGLBeforeSwap() != -1;
  WindowTestPump();
  return applied;
}

std::pair<int, int> ClientSize() {
  WindowTestPump();
  s32 w = 0, h = 0;
  WindowClientSize(&w, &h);
  return {w, h};
}

bool IsFullscreen() { return vktWindowIsFullscreenNow(); }

// The counter is read by changing it: at 0 the show makes it 1 and the hide returns 0, leaving it
// as it was.
int CursorCounter() {
  WindowOSCursorShow(true);
  return WindowOSCursorShow(false);
}

}  // namespace platformhost
