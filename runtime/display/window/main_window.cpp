// The main window on the message thread and its window procedure.
#include "display/window/main_window.h"

#include <atomic>
#include <cstring>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/debug/debug.h"
#include "core/device/device.h"
#include "core/device/device_state.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/ext/ext_registry.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "display/input/keyboard.h"
#include "display/input/pointer.h"
#include "display/gl/gl.h"
#include "display/surface/surface.h"
#include "display/window/window_ext.h"
#include "services/camera/camera.h"
#include "platform/display_modes.h"
#include "platform/event_trace.h"
#include "platform/input_script.h"
#include "platform/png_writer.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

constexpr size_t kCaptionSize = 256;
constexpr u32 kVirtualKeyF4 = 115;
constexpr const char* kDefaultCaption = "Velmorand System Runtime";

// Most operations run on the message thread, while the atomics let other threads read the state
// without a call to it. The children, glView and sizeSeen are touched on the message thread alone;
// the screenshot and snapshot lists are guarded by screenshotsLock.
struct WindowModule {
  // Used on the message thread only; it lives as long as the process, so the
  // message thread may still pump while static objects are destroyed at exit.
  plat::WindowSystem* system = nullptr;
  // Set only after system is stored, so a caller on another thread that sees true may send work
  // that uses the window system. It is not cleared again here.
  std::atomic<bool> created{false};
  std::atomic<bool> headless{false};
  std::atomic<bool> pointerInClient{false};
  std::atomic<s32> clientWidth{0}, clientHeight{0};
  // The one child that is shown; kNoView means no choice was made and all children are visible.
  std::atomic<WindowView> activeChild{plat::kNoView};
  std::vector<WindowView> children;
  WindowView glView = plat::kNoView;
  // True once a restored or maximised size has arrived, so that the first one does not trigger the
  // fullscreen switch of a fullscreen-only window.
  bool sizeSeen = false;
  bool fullscreenOnly = false;
  // Frames counted so far. The first presented frame is number 1, and script screenshots are
  // matched against this numbering.
  std::atomic<u64> framesPresented{0};
  std::atomic<bool> scriptPlaying{false};
  // The input script's screenshots, by frame; taken by the presenting thread.
  std::mutex screenshotsLock;
  std::vector<plat::ScriptEvent> screenshots;
  // Index of the first screenshot not yet passed. Entries are appended and not erased while a
  // script runs, so the index stays valid when a followed script adds more.
  size_t nextScreenshot = 0;
  // Snapshots played by the script, written at the next present.
  std::vector<std::string> snapshots;
  // Lets the presenting thread skip the lock on frames with nothing to take. It is changed under
  // screenshotsLock, so a request added at the same moment is not lost.
  std::atomic<bool> screenshotsWaiting{false};
  // A followed script ([vkt] InputScriptFollow): read on the window's thread
  // from where the last read ended, at most every kFollowReadMs.
  bool scriptFollowed = false;
  std::string scriptPath;
  // Byte offset in the script file up to which it has been read; a followed script is read on from
  // here.
  s64 scriptRead = 0;
  plat::InputScriptReader scriptReader;
  std::chrono::steady_clock::time_point nextScriptRead{};
};
WindowModule& g_window = *new WindowModule;

plat::WindowSystem* System() { return g_window.system; }

// Runs a function on the message thread and gives back its result, so the caller waits and may
// pass addresses of its own locals as u64. Args is deduced from both the function and the
// arguments and the two must agree, which is why callers cast, as in u64(1); a plain 1 would not
// compile.
template <typename... Args>
u64 OnWindowThread(u64 (*function)(Args...), Args... args) {
  return vktOSThreadCall(reinterpret_cast<const void*>(function), s32(sizeof...(Args)), args...);
}

// ---- Window procedure ----

void RaiseWindowCallback(s32 id) {
  CallbackRaise(ExtNameHash("vktWindow"), id, nullptr, 0, nullptr, false, nullptr, nullptr);
}

// Whether the desktop has the window active, and the lock that keeps a
// deactivation told at a swap in order with the activations of the desktop.
std::recursive_mutex g_activationLock;
// The last activation told by the desktop, guarded by g_activationLock. It starts true so that
// leaving fullscreen before any activation message does not report a deactivation.
bool g_activeNow = true;

// Outside fullscreen a change is told to the application at once. In fullscreen neither direction
// raises a callback here: a loss of focus asks for the window to come back, and
// WindowDeactivationAfterLeave reports it later if g_activeNow is still false.
void OnActivation(bool active) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_activationLock);
    g_activeNow = active;
    if (System() && System()->IsFullscreen()) {
      // Losing the focus in fullscreen gives the desktop back: the window returns
      // at the next swap and the application then hears of the deactivation,
      // unless the window is active again by then.
      if (!active && !vktWindowFullscreenPending()) vktWindowFullscreenRequest(nullptr, true);
      return;
    }
    if (!active) return RaiseWindowCallback(WINDOW_CALLBACK_DEACTIVATED);
  }
  // The lock is already released here. A suspended device is resumed before the callback, so the
  // application hears of the activation after the suspension has ended.
  if (DeviceStateGet() == DEVICE_STATE_SUSPENDED) vktDeviceSuspendEnd(true);
  RaiseWindowCallback(WINDOW_CALLBACK_ACTIVATED);
}

// Mouse messages go to the pointer module only while it is on.
bool PointerFilter(const plat::WindowMessage& m) {
  // True means the message is used up and Procedure stops; false lets Procedure go on with it.
  if (!vktPointerIsActive()) return false;
  s32 x = plat::LowWord(m.lParam), y = plat::HighWord(m.lParam);
  switch (m.message) {
    case plat::kMsgMouseMove:
      g_window.pointerInClient = true;
      vktPointerOnMotion(x, y, -1);
      return true;
    case plat::kMsgLButtonDown: vktPointerOnButton(0, true, x, y); return true;
    case plat::kMsgLButtonUp: vktPointerOnButton(0, false, x, y); return true;
    case plat::kMsgRButtonDown: vktPointerOnButton(1, true, x, y); return true;
    case plat::kMsgRButtonUp: vktPointerOnButton(1, false, x, y); return true;
    case plat::kMsgMButtonDown: vktPointerOnButton(2, true, x, y); return true;
    case plat::kMsgMButtonUp: vktPointerOnButton(2, false, x, y); return true;
    case plat::kMsgMouseWheel: {
      // The wheel distance is the signed high half of the low 32 bits of wParam: 120 becomes
      // button 3, while 0xFF88 reads as -120 and becomes button 4. A wheel step has no held state,
      // so a press and a release follow each other at once, with -1 for the position.
      s32 button = s16(u16(m.wParam >> 16)) > 0 ? 3 : 4;
      vktPointerOnButton(button, true, -1, -1);
      vktPointerOnButton(button, false, -1, -1);
      return true;
    }
    // Returns false although it acted, so that Procedure also sees the message and clears
    // pointerInClient.
    case plat::kMsgMouseLeave: vktPointerReleaseAll(); return false;
    default: return false;
  }
}

// One character of UTF-8 as UTF-16 units; a unit 0 when it does not convert.
s32 Utf8ToUnits(const char* text, u16 units[2]) {
  // Read as unsigned bytes, since a signed char would turn lead bytes from 0x80 up into large
  // values in the u32 and break the range test below.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  u32 c = s[0], extra = 0;
  if (c < 0x80) {
    extra = 0;
  } else if ((c & 0xE0) == 0xC0) {
    c &= 0x1F, extra = 1;
  } else if ((c & 0xF0) == 0xE0) {
    c &= 0x0F, extra = 2;
  } else if ((c & 0xF8) == 0xF0) {
    c &= 0x07, extra = 3;
  } else {
    units[0] = 0;
    return 1;
  }
  // A byte that is no continuation ends the decoding, and the terminating zero is such a byte, so
  // a truncated character does not read past the end of the string.
  for (u32 i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) {
      units[0] = 0;
      return 1;
    }
    c = (c << 6) | (s[i] & 0x3F);
  }
  static const u32 kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Refuses characters written with more bytes than needed, values past the Unicode range and lone
  // surrogates. For example, C0 80 decodes to 0, which is below the minimum of 0x80 for two bytes.
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    units[0] = 0;
    return 1;
  }
  if (c < 0x10000) {
    units[0] = u16(c);
    return 1;
  }
  // Splits a character above 0xFFFF into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
  // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
  c -= 0x10000;
  units[0] = u16(0xD800 | (c >> 10));
  units[1] = u16(0xDC00 | (c & 0x3FF));
  return 2;
}

// Keeps the children as large as the client area. The surface and GL are told only when their
// view's size really differs, so a repeated size message does not make them rebuild.
void ResizeChildren(s32 width, s32 height) {
  for (WindowView view : g_window.children) {
    int w = 0, h = 0;
    // Compared before SetViewRect, because afterwards the old size is gone. A size that cannot be
    // read counts as changed.
    bool changed = !System()->ClientSize(view, &w, &h) || w != width || h != height;
    System()->SetViewRect(view, 0, 0, width, height);
    if (!changed) continue;
    if (view == vktSurfaceGetWindow()) SurfaceViewResized(view);
    // Going full screen resizes the window after the switch has returned (the
    // window system answers later): GL hears of the new size from here.
    if (view == g_window.glView) vktGLSetResized();
  }
}

// Handles messages from the window system, from the message thread's own queue and from
// extensions, and runs on the message thread. The camera button comes first, then the pointer
// module, and only what neither takes reaches the switch.
void Procedure(const plat::WindowMessage& m) {
  // A click on the camera capture button is the button's, not the application's.
  if (m.message == plat::kMsgLButtonDown && CameraCaptureButtonClick(plat::LowWord(m.lParam), plat::HighWord(m.lParam)))
    return;
  if (PointerFilter(m)) return;
  switch (m.message) {
    case plat::kMsgCommand: vktCameraCaptureOnCommand(u32(m.wParam)); break;
    case plat::kMsgSize:
      if (m.view != plat::kMainView) break;
      // Other kinds of size message, such as a minimise, are passed over, so the stored client
      // size and the children keep their last real size.
      if (m.wParam == plat::kSizeRestored || m.wParam == plat::kSizeMaximised) {
        // A fullscreen-only window toggles on each such message after the first, and the flag is
        // set only after this test.
        if (g_window.sizeSeen && g_window.fullscreenOnly) vktWindowFullscreenToggle();
        g_window.sizeSeen = true;
        s32 width = plat::LowWord(m.lParam), height = plat::HighWord(m.lParam);
        g_window.clientWidth = width;
        g_window.clientHeight = height;
        ResizeChildren(width, height);
      }
      break;
    case plat::kMsgSetFocus:
    case plat::kMsgKillFocus: {
      // Runs for both gaining and losing the focus: a key or button let go while another window
      // has the focus sends no release here, and would otherwise stay held.
      ErrorSuppressScope quiet;
      vktKeyboardReset(true);
      vktPointerReleaseAll();
      if (m.message == plat::kMsgKillFocus) g_window.pointerInClient = false;
      break;
    }
    case plat::kMsgClose: vktDeviceRequestQuit(); break;  // the window stays until the application ends
    case plat::kMsgSysCommand:
      // The low four bits of the command are used by the system and must be masked off before
      // comparing. The lParam of 13 is the Enter character, so this is Alt+Enter, which does
      // nothing unless WinAllowAltEnter is set.
      if ((m.wParam & 0xFFF0) == plat::kSysCommandKeyMenu && m.lParam == 13) {
        ErrorSuppressScope quiet;
        if (ConfigGetRuntimeIntDefault("WinAllowAltEnter", 0) != 0) vktWindowFullscreenToggle();
      }
      break;
    case plat::kMsgActivateApp: OnActivation(m.wParam != 0); break;
    case plat::kMsgKeyDown:
    case plat::kMsgSysKeyDown:
      vktKeyboardOnKey(vktKeyboardTranslateVirtualKey(u32(m.wParam), m.lParam), true);
      // Alt+F4 closes as the desktop's own handling of the system key would.
      if (m.message == plat::kMsgSysKeyDown && m.wParam == kVirtualKeyF4) vktDeviceRequestQuit();
      break;
    case plat::kMsgKeyUp:
    case plat::kMsgSysKeyUp:
      vktKeyboardOnKey(vktKeyboardTranslateVirtualKey(u32(m.wParam), m.lParam), false);
      break;
    case plat::kMsgChar: {
      u16 units[2];
      s32 count = Utf8ToUnits(m.text, units);
      // The low byte of lParam is the repeat count, and 0 sends nothing. With a count of 2, a
      // surrogate pair is sent as four calls, high and low unit alternating, so pairs are not torn
      // apart. Text that does not convert is sent as unit 0.
      s32 repeat = s32(m.lParam & 0xFF);
      for (s32 r = 0; r < repeat; ++r)
        for (s32 i = 0; i < count; ++i) vktKeyboardOnChar(units[i]);
      break;
    }
    case plat::kMsgMouseLeave: g_window.pointerInClient = false; break;
    case WINDOW_MSG_PAUSE_RESUME:
      vktDeviceSuspendBegin(true);
      vktDeviceSuspendEnd(true);
      break;
    case WINDOW_MSG_MINIMISE: System()->Minimise(); break;
    case WINDOW_MSG_WAKE_YIELDS: vktDeviceUnYieldThread(nullptr); break;
    default: break;
  }
}

void ProcedureEntry(const plat::WindowMessage& message, void*) { Procedure(message); }

// Messages posted to the message thread itself reach the same procedure.
void MessageHandler(u32 message, u64 param1, u64 param2) {
  plat::WindowMessage m;
  m.message = message;
  m.wParam = param1;
  m.lParam = s64(param2);
  Procedure(m);
}

void Pump() {
  if (System()) System()->Pump(0);
}

// ---- Operations on the message thread ----

bool DesktopSizeOnWindowThread(s32* width, s32* height) {
  int w = 0, h = 0;
  if (!System() || !System()->DesktopSize(&w, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

u64 DesktopSizeCall(u64 width, u64 height) {
  return DesktopSizeOnWindowThread(reinterpret_cast<s32*>(width), reinterpret_cast<s32*>(height)) ? 1 : 0;
}

// Given to the config module as its source for the desktop size. Before the window exists it
// answers false without calling the message thread.
bool DesktopSizeSource(s32* width, s32* height) {
  if (!g_window.created) return false;
  return OnWindowThread(&DesktopSizeCall, u64(width), u64(height)) != 0;
}

// ---- Scripted input ----

constexpr s32 kInputScriptLimit = 1 << 20;

void ScriptReport(const char* path, const std::string& text) {
  std::string line = std::string("InputScript ") + path + ": " + text;
  vktDebugOutputString(line.c_str());
}

// The script's bytes from `from` on (all of them, up to the limit).
bool ReadScript(const char* path, std::string* text, s64 from = 0) {
  ErrorSuppressScope quiet;
  vktFile* file = vktFileOpen(path, "rbU");
  if (!file) return false;
  if (from > 0 && vktFileSeek(file, from, 0) != 0) {
    vktFileClose(file);
    return false;
  }
  char buffer[4096];
  size_t got;
  // Stops soon after the limit is passed instead of reading a huge file whole; the test at the end
  // then reports failure.
  while ((got = vktFileRead(buffer, 1, sizeof buffer, file)) > 0 && text->size() <= size_t(kInputScriptLimit))
    text->append(buffer, got);
  vktFileClose(file);
  // The limit counts the whole file, not just this part: from offset 1000000, another 60000 bytes
  // make 1060000, more than 1048576, so the read fails.
  return from + s64(text->size()) <= s64(kInputScriptLimit);
}

// Hands the events read to the window, the screenshots to the presenting
// thread (they are taken where frames are presented, not by the window).
void ScriptTake(plat::WindowSystem& system, const char* path, plat::InputScript script) {
  // An error does not discard the script: the events read before the faulty line are still handed
  // on below.
  if (script.errorLine != 0)
    ScriptReport(path, "line " + std::to_string(script.errorLine) + ": " + script.error + "; the script stops there");
  std::vector<plat::ScriptEvent> events, screenshots;
  for (plat::ScriptEvent& event : script.events)
    (event.action == plat::ScriptAction::Screenshot ? screenshots : events).push_back(std::move(event));
  if (!screenshots.empty()) {
    std::lock_guard<std::mutex> lock(g_window.screenshotsLock);
    for (plat::ScriptEvent& shot : screenshots) g_window.screenshots.push_back(std::move(shot));
    g_window.screenshotsWaiting = true;
  }
  if (!events.empty()) system.AppendInputScript(std::move(events));
}

// [vkt] InputScript names a runtime file of input events for runs without a
// person (tests); the headless window plays them as the frames go by. With
// [vkt] InputScriptFollow = 1 the lines appended to it while the game runs
// are played too, as tail -f shows them: a test looks at a snapshot, then
// decides what to press.
void StartInputScript(plat::WindowSystem& system) {
  char path[256] = "";
  bool follow = false;
  {
    ErrorSuppressScope quiet;
    if (ConfigGetRuntimeString("InputScript", path) != 0 || !path[0]) return;
    follow = ConfigGetRuntimeBoolDefault("InputScriptFollow", 0) != 0;
  }
  std::string text;
  if (!ReadScript(path, &text)) return ScriptReport(path, "the file cannot be read (or is over 1 MiB)");
  {
    // Cleared before ScriptTake fills the list, and under the lock because the presenting thread
    // reads it.
    std::lock_guard<std::mutex> lock(g_window.screenshotsLock);
    g_window.screenshots.clear();
    g_window.nextScreenshot = 0;
    g_window.screenshotsWaiting = false;
  }
  // A window whose input comes from a display plays no events, but the
  // screenshots are still taken.
  const bool playing = system.PlayInputScript({});
  // The last argument is false only when more text will be fed later, which needs both following
  // and a window that plays events.
  ScriptTake(system, path, g_window.scriptReader.Feed(text, !(follow && playing)));
  // The screenshots have been queued by now, so they survive this return; following and playing
  // stay off.
  if (!playing) return ScriptReport(path, system.Error());
  g_window.scriptFollowed = follow;
  g_window.scriptPath = path;
  // The next read of a followed script starts behind the bytes taken here.
  g_window.scriptRead = s64(text.size());
  system.FollowInputScript(follow);
  system.SetFramesPresented(g_window.framesPresented.load());
  // While this is true, each presented frame makes a waiting call to the message thread.
  g_window.scriptPlaying = system.InputScriptPlaying();
}

// What was appended to a followed script since the last read.
void FollowInputScript(plat::WindowSystem& system) {
  constexpr auto kFollowReadMs = std::chrono::milliseconds(20);
  if (!g_window.scriptFollowed || g_window.scriptReader.Stopped()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < g_window.nextScriptRead) return;
  // Set before the read, so an unchanged file also waits 20 ms before it is opened again.
  g_window.nextScriptRead = now + kFollowReadMs;
  const char* path = g_window.scriptPath.c_str();
  std::string text;
  if (!ReadScript(path, &text, g_window.scriptRead)) {
    ScriptReport(path, "the file cannot be read any more (or is over 1 MiB); the script stops there");
    g_window.scriptFollowed = false;
    system.FollowInputScript(false);
    return;
  }
  if (text.empty()) return;
  g_window.scriptRead += s64(text.size());
  ScriptTake(system, path, g_window.scriptReader.Feed(text));
  if (g_window.scriptReader.Stopped()) {
    g_window.scriptFollowed = false;
    system.FollowInputScript(false);
  }
}

// The order matters: newly appended lines are added first, then the frame count moves on, and then
// the pump delivers the events now due. Snapshots are collected last, since the pump is what plays
// them.
u64 FramePresentedOnWindowThread(u64 frames) {
  if (!System()) return 0;
  FollowInputScript(*System());
  System()->SetFramesPresented(frames);
  System()->Pump(0);
  std::vector<std::string> snapshots = System()->SnapshotsTake();
  if (!snapshots.empty()) {
    std::lock_guard<std::mutex> lock(g_window.screenshotsLock);
    g_window.snapshots.insert(g_window.snapshots.end(), snapshots.begin(), snapshots.end());
    g_window.screenshotsWaiting = true;
  }
  // Once the script has run out, later frames take the cheap path in WindowFramePresented, without
  // a call to this thread.
  if (!System()->InputScriptPlaying()) g_window.scriptPlaying = false;
  return 0;
}

void ReadCaption(char* caption) {
  ErrorSuppressScope quiet;
  char text[256] = {};
  // WinTitle wins over SysAppCaption, which is read only when the first is absent; without either,
  // the default caption passes through the branding.
  if (ConfigGetRuntimeString("WinTitle", text) == 0 || ConfigGetRuntimeString("SysAppCaption", text) == 0) {
    vktStrLCpy(caption, text, kCaptionSize);
  } else {
    BrandingReplaceName(kDefaultCaption, caption, s32(kCaptionSize));
  }
}

u64 CreateMainOnWindowThread() {
  // A second creation counts as a failure, so callers that may come late ask WindowMainExists
  // first, as vktSurfaceInit does.
  if (g_window.created) return 1;
  plat::WindowCreateInfo info;
  bool headlessRequested;
  {
    ErrorSuppressScope quiet;
    char caption[kCaptionSize];
    ReadCaption(caption);
    info.caption = caption;
    info.clientWidth = ConfigGetRuntimeIntDefault("WinWidth", 320);
    info.clientHeight = ConfigGetRuntimeIntDefault("WinHeight", 480);
    s32 x, y;
    // The position is set only when configured; otherwise the defaults of the create info stand.
    if (ConfigGetRuntimeInt("WinPosX", &x) == 0) info.x = x;
    if (ConfigGetRuntimeInt("WinPosY", &y) == 0) info.y = y;
    info.resizable = ConfigGetRuntimeIntDefault("WinResizable", 0) != 0;
    g_window.fullscreenOnly = ConfigGetRuntimeIntDefault("WinFullscreenOnly", 0) != 0;
    headlessRequested = ConfigGetRuntimeBoolDefault("WinHeadless", 0) != 0;
  }
  if (info.clientWidth <= 0 || info.clientHeight <= 0) return 1;
  plat::WindowBackend backend = plat::WindowChooseBackend(headlessRequested);
  std::string error;
  auto system = plat::WindowSystemCreate(backend, &error);
  if (!system) return 1;
  // Installed before CreateMain so that messages sent during the creation already reach the
  // procedure.
  system->SetProcedure(&ProcedureEntry, nullptr);
  if (!system->CreateMain(info)) return 1;
  g_window.headless = system->Backend() == plat::WindowBackend::Headless;
  g_window.clientWidth = info.clientWidth;
  g_window.clientHeight = info.clientHeight;
  // Ownership leaves the unique pointer only after everything that can fail; an earlier return
  // destroys the window system. From here on it is not deleted.
  g_window.system = system.release();
  g_window.created = true;
  StartInputScript(*g_window.system);
  MessageThreadInstall(&MessageHandler, &Pump, 5);
  ConfigInstallDesktopSizeSource(&DesktopSizeSource);
  WindowFullscreenSetUp();
  return 0;
}

// As in most operations here, 0 is success and 1 is failure or no window system; the native
// window, clipboard, display mode and desktop size calls answer 1 for success instead.
u64 ShowOnWindowThread(u64 view, u64 shown) {
  if (!System()) return 1;
  return System()->Show(WindowView(view), shown != 0) ? 0 : 1;
}

u64 ChildCreateOnWindowThread(u64 nativeSurface) {
  if (!System()) return plat::kNoView;
  WindowView view = System()->CreateView(nativeSurface != 0);
  if (view == plat::kNoView) return view;
  // Listed so that later size changes and switches of the active child reach it; a view that could
  // not be created is not listed.
  g_window.children.push_back(view);
  int w = 0, h = 0;
  if (System()->ClientSize(plat::kMainView, &w, &h)) System()->SetViewRect(view, 0, 0, w, h);
  // A new child stays hidden unless it is the one shown.
  WindowView active = g_window.activeChild;
  if (active != plat::kNoView && active != view) System()->Show(view, false);
  return view;
}

u64 ChildDestroyOnWindowThread(u64 view) {
  if (!System()) return 1;
  // Forgotten before it is destroyed, so ResizeChildren cannot touch a dead view. Clearing glView
  // makes the next request for the GL view create a new one.
  std::erase(g_window.children, WindowView(view));
  if (g_window.glView == view) g_window.glView = plat::kNoView;
  return System()->DestroyView(WindowView(view)) ? 0 : 1;
}

u64 GLViewOnWindowThread() {
  // Created on the first request and shared afterwards. A failed creation leaves kNoView, so the
  // next request tries again.
  if (g_window.glView == plat::kNoView) g_window.glView = WindowView(ChildCreateOnWindowThread(1));
  return g_window.glView;
}

// Shows one child and hides the others, or shows them all for kNoView.
u64 SetActiveChildOnWindowThread(u64 child) {
  if (!System()) return 1;
  if (WindowView(child) != plat::kNoView) {
    for (WindowView view : g_window.children) System()->Show(view, false);
    System()->Show(WindowView(child), true);
  } else {
    for (WindowView view : g_window.children) System()->Show(view, true);
  }
  g_window.activeChild = WindowView(child);
  return 0;
}

u64 SetClientSizeOnWindowThread(u64 width, u64 height) {
  if (!System()) return 1;
  return System()->SetClientSize(int(width), int(height)) ? 0 : 1;
}
u64 MoveOnWindowThread(u64 x, u64 y) {
  if (!System()) return 1;
  // The window is brought back to its normal state first, so that the move applies to its normal
  // position.
  if (System()->IsMinimised() || System()->IsMaximised()) System()->Restore();
  // The narrowing to s32 restores the sign: -5 arrives as a huge u64, and its low 32 bits are -5
  // again.
  return System()->Move(int(s32(x)), int(s32(y))) ? 0 : 1;
}
u64 MinimiseOnWindowThread() { return System() && System()->Minimise() ? 0 : 1; }
u64 PositionOnWindowThread(u64 x, u64 y) {
  int px = 0, py = 0;
  if (!System() || !System()->Position(&px, &py)) return 1;
  *reinterpret_cast<s32*>(x) = px;
  *reinterpret_cast<s32*>(y) = py;
  return 0;
}
u64 CaptionOnWindowThread(u64 out) {
  if (!System()) return 1;
  *reinterpret_cast<std::string*>(out) = System()->Caption();
  return 0;
}
u64 NativeOnWindowThread(u64 view, u64 out) {
  return System() && System()->GetNativeWindow(WindowView(view), reinterpret_cast<plat::NativeWindow*>(out)) ? 1 : 0;
}
u64 ClipboardOnWindowThread(u64 out) {
  return System() && System()->ClipboardGetText(reinterpret_cast<std::string*>(out)) ? 1 : 0;
}
u64 ClipboardSetOnWindowThread(u64 text) {
  return System() && System()->ClipboardSetText(*reinterpret_cast<const std::string*>(text)) ? 1 : 0;
}
// Modes of display 0 at the desktop's refresh rate, in the system's order.
u64 DisplayModesOnWindowThread(u64 out) {
  auto* modes = reinterpret_cast<std::vector<plat::DisplayMode>*>(out);
  plat::DisplayMode current;
  std::vector<plat::DisplayMode> all;
  if (!System() || !plat::DisplayModeCurrent(*System(), &current)) return 0;
  if (!plat::DisplayModesList(*System(), &all)) return 0;
  // Keeps one refresh rate, so a resolution offered at both 60 and 144 Hz is listed only at 60
  // when the desktop runs at 60.
  for (const plat::DisplayMode& mode : all)
    if (mode.refreshHz == current.refreshHz) modes->push_back(mode);
  return 1;
}
u64 SetFullscreenOnWindowThread(u64 mode) {
  if (!System()) return 1;
  return System()->SetFullscreen(reinterpret_cast<const plat::DisplayMode*>(mode)) ? 0 : 1;
}
u64 MaximiseOnWindowThread() { return System() && System()->Maximise() ? 0 : 1; }
u64 IsMaximisedOnWindowThread() { return System() && System()->IsMaximised() ? 1 : 0; }
u64 RaiseOnWindowThread() { return System() && System()->RaiseToFront() ? 0 : 1; }
// The result can be negative, so it is widened with its sign; -1 travels as all ones and
// WindowOSCursorShow turns it back into -1.
u64 CursorOnWindowThread(u64 show) { return u64(s64(WindowCursorShow(show != 0))); }
u64 SetCaptionOnWindowThread(u64 text) {
  return System() && System()->SetCaption(reinterpret_cast<const char*>(text)) ? 0 : 1;
}
u64 InjectOnWindowThread(u64 message) {
  if (!System()) return 1;
  // Injected messages take the window system's own path, and the pump follows at once so that they
  // are handled before the call returns.
  System()->InjectMessage(*reinterpret_cast<const plat::WindowMessage*>(message));
  System()->Pump(0);
  return 0;
}
u64 PumpOnWindowThread() {
  if (System()) System()->Pump(0);
  return 0;
}
u64 ProcedureOnWindowThread(u64 message) {
  Procedure(*reinterpret_cast<const plat::WindowMessage*>(message));
  return 0;
}

}  // namespace

s32 vktWindowCreateMain() { return s32(OnWindowThread(&CreateMainOnWindowThread)); }

// Fails when the main window already exists, as vktWindowCreateMain does. The result of showing
// the window is not passed on.
s32 vktWindowOpenMain() {
  if (vktWindowCreateMain() != 0) return 1;
  OnWindowThread(&ShowOnWindowThread, u64(plat::kMainView), u64(1));
  return 0;
}

bool WindowMainExists() { return g_window.created; }
bool WindowIsHeadless() { return g_window.headless; }

WindowView WindowChildCreate(bool nativeSurface) {
  if (!g_window.created) return plat::kNoView;
  return WindowView(OnWindowThread(&ChildCreateOnWindowThread, u64(nativeSurface ? 1 : 0)));
}
bool WindowChildDestroy(WindowView view) {
  return g_window.created && OnWindowThread(&ChildDestroyOnWindowThread, u64(view)) == 0;
}
WindowView WindowGLView() {
  if (!g_window.created) return plat::kNoView;
  return WindowView(OnWindowThread(&GLViewOnWindowThread));
}
WindowView vktWindowGetActiveChild() { return g_window.activeChild; }
s32 vktWindowSetActiveChild(WindowView child, WindowView* previous) {
  // Read before the change. Without a main window this is all that happens: the child is not
  // remembered, yet the result is still 0.
  if (previous) *previous = g_window.activeChild;
  if (g_window.created) OnWindowThread(&SetActiveChildOnWindowThread, u64(child));
  return 0;
}

s32 vktWindowOSShow(WindowView view, bool shown) {
  if (!g_window.created) return 1;
  return s32(OnWindowThread(&ShowOnWindowThread, u64(view), u64(shown ? 1 : 0)));
}
s32 vktWindowOSSetClientSize(s32 width, s32 height) {
  if (!g_window.created || width <= 0 || height <= 0) return 1;
  return s32(OnWindowThread(&SetClientSizeOnWindowThread, u64(width), u64(height)));
}
s32 vktWindowOSMove(s32 x, s32 y) {
  if (!g_window.created) return 1;
  return s32(OnWindowThread(&MoveOnWindowThread, u64(s64(x)), u64(s64(y))));
}
s32 vktWindowOSMinimise() {
  if (!g_window.created) return 1;
  return s32(OnWindowThread(&MinimiseOnWindowThread));
}
s32 vktWindowGetPosition(s32* x, s32* y) {
  if (!x || !y || !g_window.created) return 1;
  return s32(OnWindowThread(&PositionOnWindowThread, u64(x), u64(y)));
}
// Answers from the size stored by the last size message, without a call to the message thread.
bool WindowClientSize(s32* width, s32* height) {
  if (!g_window.created) return false;
  *width = g_window.clientWidth;
  *height = g_window.clientHeight;
  return true;
}
std::string WindowCaption() {
  std::string caption;
  if (g_window.created) OnWindowThread(&CaptionOnWindowThread, u64(&caption));
  return caption;
}
bool WindowGetNative(WindowView view, plat::NativeWindow* out) {
  return g_window.created && OnWindowThread(&NativeOnWindowThread, u64(view), u64(out)) != 0;
}

plat::WindowSystem* WindowSystemForPresentation() { return System(); }

bool WindowDisplayModes(std::vector<plat::DisplayMode>* modes) {
  // Emptied first, so a failure leaves an empty list rather than old modes.
  modes->clear();
  return g_window.created && OnWindowThread(&DisplayModesOnWindowThread, u64(modes)) != 0;
}
s32 WindowOSSetFullscreen(const plat::DisplayMode* mode) {
  if (!g_window.created) return 1;
  return s32(OnWindowThread(&SetFullscreenOnWindowThread, u64(mode)));
}
s32 WindowOSMaximise() { return g_window.created ? s32(OnWindowThread(&MaximiseOnWindowThread)) : 1; }
bool WindowOSIsMaximised() { return g_window.created && OnWindowThread(&IsMaximisedOnWindowThread) != 0; }
s32 WindowOSRaise() { return g_window.created ? s32(OnWindowThread(&RaiseOnWindowThread)) : 1; }
s32 WindowOSCursorShow(bool show) {
  // Without a window the answer matches that of WindowCursorShow without a window system: 0 for
  // show and -1 for hide.
  if (!g_window.created) return show ? 0 : -1;
  return s32(s64(OnWindowThread(&CursorOnWindowThread, u64(show ? 1 : 0))));
}
s32 WindowOSSetCaption(const char* text) {
  if (!g_window.created || text == nullptr) return 1;
  return s32(OnWindowThread(&SetCaptionOnWindowThread, u64(text)));
}
bool WindowDesktopSize(s32* width, s32* height) { return DesktopSizeSource(width, height); }
bool WindowFullscreenOnly() { return g_window.fullscreenOnly; }

bool WindowClipboardText(std::string* utf8) {
  return g_window.created && OnWindowThread(&ClipboardOnWindowThread, u64(utf8)) != 0;
}

bool WindowClipboardSetText(const std::string& utf8) {
  return g_window.created && OnWindowThread(&ClipboardSetOnWindowThread, u64(&utf8)) != 0;
}

int WindowCursorShow(bool show) { return System() ? System()->CursorShow(show) : (show ? 0 : -1); }
bool WindowPointerInClient() { return g_window.pointerInClient; }

// Posts through the message thread's queue, from which MessageHandler rebuilds the message; the
// cast of lParam to u64 is undone there.
bool WindowPostMessage(u32 message, u64 wParam, s64 lParam) {
  return MessageThreadPost(message, wParam, u64(lParam));
}

// Reports a deactivation that OnActivation held back in fullscreen. Holding the lock makes an
// activation arriving meanwhile wait, so the application hears the two in the right order.
void WindowDeactivationAfterLeave() {
  std::lock_guard<std::recursive_mutex> lock(g_activationLock);
  if (!g_activeNow) RaiseWindowCallback(WINDOW_CALLBACK_DEACTIVATED);
}

void vktMainWndProc(const plat::WindowMessage& message) {
  OnWindowThread(&ProcedureOnWindowThread, u64(&message));
}

// Extensions hand window messages to the main window procedure.
intptr_t MainWindowProcedure(void* window, u32 message, uintptr_t wParam, intptr_t lParam) {
  plat::WindowMessage m;
  // A window handle is the view number plus one, so handle 3 means view 2, and null is left free
  // to mean the main window.
  m.view = window ? WindowView(reinterpret_cast<uintptr_t>(window) - 1) : plat::kMainView;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  vktMainWndProc(m);
  return 0;
}

bool PointerAreaSize(s32* width, s32* height) { return WindowClientSize(width, height); }

s32 WindowTestInjectMessage(const plat::WindowMessage& message) {
  if (!g_window.created) return 1;
  return s32(OnWindowThread(&InjectOnWindowThread, u64(&message)));
}

std::vector<std::string> WindowScreenshotsDue() {
  if (!g_window.screenshotsWaiting.load()) return {};
  std::lock_guard<std::mutex> lock(g_window.screenshotsLock);
  // The frame about to be presented, so this must be asked before WindowFramePresented counts it.
  // After 9 frames next is 10: a screenshot for frame 8 is skipped, one for 10 is due and one for
  // 12 waits.
  const u64 next = g_window.framesPresented.load() + 1;
  // Snapshots carry no frame number; all that are waiting are due now and the list is left empty.
  std::vector<std::string> due = std::exchange(g_window.snapshots, {});
  // Frames already presented when the script started cannot be had any more.
  size_t& at = g_window.nextScreenshot;
  // The walk stops at the first later frame, so it relies on the screenshots being in ascending
  // frame order.
  for (; at < g_window.screenshots.size() && g_window.screenshots[at].frame <= next; ++at)
    if (g_window.screenshots[at].frame == next) due.push_back(g_window.screenshots[at].text);
  // Screenshots still to come keep the flag up; otherwise the next frames return before taking the
  // lock.
  if (at == g_window.screenshots.size()) g_window.screenshotsWaiting = false;
  return due;
}

void WindowSnapshotRequest(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_window.screenshotsLock);
  g_window.snapshots.push_back(path);
  g_window.screenshotsWaiting = true;
}

void WindowScreenshotWrite(const std::vector<std::string>& paths, s32 width, s32 height, const u8* rgba) {
  for (const std::string& path : paths) {
    char native[512];
    // Stands when the path has no host path; a failed PNG write can put its own reason here. One
    // failure is reported and the remaining paths are still written.
    std::string error = "the path cannot be written";
    {
      ErrorSuppressScope quiet;
      if (vktFileGetHostPath(native, path.c_str(), 20, sizeof native, VKT_MODULE_SURFACE) == 0 &&
          plat::PngWriteRgba(native, width, height, rgba, &error))
        continue;
    }
    ScriptReport(path.c_str(), "screenshot not written: " + error);
  }
}

void WindowFramePresented() {
  // Counted before anything else, so the trace and the script both see the number of the frame
  // just presented.
  u64 frames = ++g_window.framesPresented;
  vkt::platform::TraceFrame(frames);
  // The events of this frame reach the window procedure before the frame's
  // present returns, so a scripted run sees them at the same frame each time.
  if (g_window.scriptPlaying) {
    // Waits until the message thread has played this frame's events, which ties scripted input to
    // frames instead of to time.
    OnWindowThread(&FramePresentedOnWindowThread, frames);
  } else if (!g_window.headless && System()) {
    // A display's input is timed by frames too (see the SDL backend); the
    // count is all it takes, so no call to the window's thread is made.
    System()->SetFramesPresented(frames);
  }
}

void WindowTestPump() {
  if (g_window.created) OnWindowThread(&PumpOnWindowThread);
}
