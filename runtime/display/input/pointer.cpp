// The pointer module: live state written on the message thread, application
// copy taken at each update, button and motion events for the application.
#include "display/input/pointer.h"

#include <atomic>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "display/input/keyboard.h"
#include "display/window/main_window.h"
#include "vkt/vkt_api.h"

// Turns mouse input from the window procedure into polled state and callback events. A motion is
// capped, rotated and clamped, then stored as the live position and raised as event 1. A button
// change updates that button's KeyStateBit flags and is raised as event 0, after any motion that
// came with it. vktPointerUpdate hands the live values to the getters and drops the one-shot
// flags, so the application sees presses and releases only if it keeps calling it. PointerInit
// must run first: while the subsystem is off the handlers return at once and the state and
// position getters give 0.
s32 vktDeviceGetDisplayRotation();

namespace {

constexpr u32 kDevice = VKT_MODULE_POINTER;
constexpr s32 kCallbackLimit = 5;

struct PointerState {
  std::atomic<u8> live[kPointerButtons];
  std::atomic<u8> app[kPointerButtons];
  std::atomic<s32> liveX, liveY, appX, appY;
  std::atomic<bool> updated;
  bool capTouchArea;
  bool nonZeroTouchIds;
  // [vkt] PointTouchScreen: report a multi-touch screen instead of a mouse,
  // so that an application's touch paths run on a desktop (the tests).
  bool touchScreen;
};
PointerState g_pointer;

struct ButtonEventData {
  s32 button, pressed, x, y;
};
struct MotionEventData {
  s32 x, y;
};

bool IsOn() { return SubsystemIsOn(SUBSYS_POINTER); }
void Unavailable() { ErrorSet(VKT_MODULE_POINTER, VKT_POINTER_ERR_UNAVAIL, 1); }

void ClearState() {
  for (s32 i = 0; i < kPointerButtons; ++i) g_pointer.live[i] = 0, g_pointer.app[i] = 0;
  g_pointer.liveX = g_pointer.liveY = g_pointer.appX = g_pointer.appY = 0;
  // While this is false, motion also writes the application position, so the getters follow the
  // mouse until the first update.
  g_pointer.updated = false;
}

void RaiseButton(s32 button, bool pressed) {
  ButtonEventData data{button, pressed ? 1 : 0, g_pointer.liveX.load(), g_pointer.liveY.load()};
  CallbackRaise(kDevice, 0, &data, sizeof data, nullptr, false, nullptr, nullptr);
}

// The cursor belongs to the message thread; these run there.
u64 CursorShowOnWindowThread(u64 show) { return u64(s64(WindowCursorShow(show != 0))); }
u64 CursorQueryOnWindowThread() {
  // Two opposite calls read the cursor's state: the second one's result, 0 or above, is reported
  // as shown.
  WindowCursorShow(true);
  return WindowCursorShow(false) >= 0 ? 1 : 0;
}

}  // namespace

s32 PointerInit() {
  ClearState();
  {
    ErrorSuppressScope quiet;
    g_pointer.capTouchArea = ConfigGetRuntimeBoolDefault("PointCapTouchArea", 0) != 0;
    g_pointer.nonZeroTouchIds = ConfigGetRuntimeBoolDefault("PointNonZeroTouchIds", 0) != 0;
    g_pointer.touchScreen = ConfigGetRuntimeBoolDefault("PointTouchScreen", 0) != 0;
  }
  // Marked on last, so a handler that passes IsOn finds the state cleared and the settings read.
  SubsystemMarkOn(SUBSYS_POINTER);
  return 0;
}

void PointerTerminate() {
  // Marked off first, so later input returns early instead of writing state or raising events
  // during the teardown.
  SubsystemMarkOff(SUBSYS_POINTER);
  CallbackRemoveAll(nullptr, kDevice, nullptr);
  ClearState();
}

bool vktPointerIsActive() { return IsOn(); }

void vktPointerOnMotion(s32 x, s32 y, s32 force) {
  if (!IsOn()) return;
  s32 width = 0, height = 0;
  bool haveArea = PointerAreaSize(&width, &height);
  if (g_pointer.capTouchArea && haveArea) {
    if (x >= width) x = width - 1;
    if (y >= height) y = height - 1;
  }
  // Brings a negative rotation into 0-3 as well: -1 % 4 is -1, plus 4 gives 3.
  s32 rotation = ((vktDeviceGetDisplayRotation() % 4) + 4) % 4;
  if (rotation != 0 && x != -1 && y != -1) {
    s32 rx = x, ry = y;
    // Quarter turns within the area. At 1920 by 1080 the point (100, 50) becomes (50, 1819) for 1,
    // (1819, 1029) for 2 and (1029, 100) for 3.
    if (rotation == 1) rx = y, ry = width - 1 - x;
    if (rotation == 2) rx = width - 1 - x, ry = height - 1 - y;
    if (rotation == 3) rx = height - 1 - y, ry = x;
    x = rx, y = ry;
  }
  // A coordinate of -1 keeps its live value. This comes after the rotation, because the live
  // position is already rotated and must not be turned twice.
  if (x == -1) x = g_pointer.liveX;
  if (y == -1) y = g_pointer.liveY;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // With force -1 an unchanged position raises no event; any other force value raises it
  // regardless.
  if (force == -1 && x == g_pointer.liveX && y == g_pointer.liveY) return;
  g_pointer.liveX = x;
  g_pointer.liveY = y;
  if (!g_pointer.updated) g_pointer.appX = x, g_pointer.appY = y;
  MotionEventData data{x, y};
  CallbackRaise(kDevice, 1, &data, sizeof data, nullptr, false, nullptr, nullptr);
}

void vktPointerOnButton(s32 button, bool pressed, s32 x, s32 y) {
  if (!IsOn() || button < 0 || button >= kPointerButtons) return;
  // Moves first, so the button event carries the position of the click.
  if (x != -1 && y != -1) vktPointerOnMotion(x, y, -1);
  u8 state = g_pointer.live[button];
  if (pressed) {
    if (state & KEY_DOWN) return;
    g_pointer.live[button] = u8(state | KEY_DOWN | KEY_PRESSED);
  } else {
    // KEY_PRESSED stays set, so a click that falls between two updates is not lost: 0 becomes 3 on
    // the press and 6 on the release, and the next update shows both edges.
    g_pointer.live[button] = u8((state & ~KEY_DOWN) | KEY_RELEASED);
  }
  RaiseButton(button, pressed);
}

void vktPointerReleaseAll() {
  if (!IsOn()) return;
  for (s32 button = 0; button < kPointerButtons; ++button) {
    // A button pressed since the application's last update is held as well.
    if (!((g_pointer.app[button] | g_pointer.live[button]) & KEY_DOWN)) continue;
    // Moves to the origin before the release. For further buttons the position is unchanged, so no
    // second motion event follows.
    vktPointerOnMotion(0, 0, -1);
    g_pointer.live[button] = u8((g_pointer.live[button] & ~KEY_DOWN) | KEY_RELEASED);
    RaiseButton(button, false);
  }
}

// ---- Application entries ----

s32 vktPointerGetState(s32 button) {
  if (!IsOn()) return 0;
  // 5 cannot be mistaken for a state: KEY_DOWN is set only with KEY_PRESSED, and both edge flags
  // are dropped together, so down and released without pressed does not arise.
  if (button < 0 || button >= kPointerButtons) return 5;
  return g_pointer.app[button];
}

s32 vktPointerGetX() {
  if (!IsOn()) return Unavailable(), 0;
  return g_pointer.appX;
}

s32 vktPointerGetY() {
  if (!IsOn()) return Unavailable(), 0;
  return g_pointer.appY;
}

s32 vktPointerGetTouchState(s32 touch) {
  if (!IsOn()) return 0;
  return touch == 0 ? g_pointer.app[0].load() : 5;
}

s32 vktPointerGetTouchX(s32 touch) {
  if (!IsOn()) return Unavailable(), 0;
  return touch == 0 ? g_pointer.appX.load() : 0;
}

s32 vktPointerGetTouchY(s32 touch) {
  if (!IsOn()) return Unavailable(), 0;
  return touch == 0 ? g_pointer.appY.load() : 0;
}

s32 vktPointerUpdate() {
  if (!IsOn()) return 1;
  g_pointer.appX = g_pointer.liveX.load();
  g_pointer.appY = g_pointer.liveY.load();
  for (s32 i = 0; i < kPointerButtons; ++i) {
    u8 live = g_pointer.live[i];
    g_pointer.app[i] = live;
    // Keeps only the held flag, so an edge is visible for one update: a press reads 3, then 1
    // while the button stays down.
    g_pointer.live[i] = u8(live & KEY_DOWN);
  }
  g_pointer.updated = true;
  return 0;
}

s32 vktPointerGetInt(s32 property) {
  switch (property) {
    case 0: return IsOn() ? 1 : 0;
    case 1: return s32(vktOSThreadCall(reinterpret_cast<const void*>(&CursorQueryOnWindowThread), 0));
    case 2: return g_pointer.touchScreen ? 2 : 1;
    case 3: return 1;
    case 4: return g_pointer.touchScreen ? 1 : 0;
    default: ErrorSet(VKT_MODULE_POINTER, VKT_POINTER_ERR_PARAM, 1); return -1;
  }
}

s32 vktPointerSetInt(s32 property, s32 value) {
  if (property != 1) {
    ErrorSet(VKT_MODULE_POINTER, VKT_POINTER_ERR_PARAM, 1);
    return 1;
  }
  // The value is inverted: 0 shows the cursor, anything else hides it.
  vktOSThreadCall(reinterpret_cast<const void*>(&CursorShowOnWindowThread), 1, u64(value == 0 ? 1 : 0));
  return 0;
}

s32 vktPointerRegister(s32 id, vktCallbackFn function, void* userData) {
  return CallbackRegisterForThread(kDevice, kCallbackLimit, id, reinterpret_cast<const void*>(function), userData,
                                   false);
}

s32 vktPointerUnRegister(s32 id, vktCallbackFn function) {
  return CallbackUnregister(kDevice, kCallbackLimit, id, reinterpret_cast<const void*>(function), nullptr);
}
