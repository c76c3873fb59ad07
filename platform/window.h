// The window layer: one main window with child views, pumped on the thread
// that created it (the runtime's message thread) into our own window-procedure
// messages. Two backends share this interface: SDL2 (a real window on X11) and
// headless (no window at all; the same messages, posted or injected by tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vkt::platform {

enum class WindowBackend { Sdl, Headless };

// Headless when the caller's setting asks for it or when there is no X display
// (DISPLAY unset or empty); SDL otherwise.
WindowBackend WindowChooseBackend(bool headlessRequested);
const char* WindowBackendName(WindowBackend backend);

// A window of the layer: kMainView is the main window, child views get ids from 1.
using ViewId = uint32_t;
constexpr ViewId kMainView = 0;
constexpr ViewId kNoView = 0xFFFFFFFFu;

// Message numbers delivered to the window procedure. They keep the numbering of
// the design's window procedure so that its tables read the same.
enum WindowMessageId : uint32_t {
  kMsgCreate = 0x0001,
  kMsgMove = 0x0003,         // lParam: x | y << 16 (outer window, screen)
  kMsgSize = 0x0005,         // wParam kSize*, lParam: client w | h << 16
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,        // the user asked to close; nothing is destroyed
  kMsgActivateApp = 0x001C,  // wParam 1 activated, 0 deactivated
  kMsgKeyDown = 0x0100,      // wParam virtual key, lParam key flags (below)
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,         // text: UTF-8 of one character; lParam low 16 bits: repeat 1
  kMsgSysKeyDown = 0x0104,   // key messages while Alt is held
  kMsgSysKeyUp = 0x0105,
  kMsgCommand = 0x0111,      // wParam low 16 bits: the command identifier
  kMsgSysCommand = 0x0112,   // Alt+Enter arrives as wParam kSysCommandKeyMenu, lParam 13
  kMsgMouseMove = 0x0200,    // lParam: client x | y << 16 (unsigned 16-bit each)
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMouseWheel = 0x020A,   // wParam high 16 bits: signed delta, 120 per notch
  kMsgMouseLeave = 0x02A3,
  kMsgUser = 0x0400,         // private messages of the runtime start here
};

// wParam of kMsgSize.
enum : uint32_t { kSizeRestored = 0, kSizeMinimised = 1, kSizeMaximised = 2 };
constexpr uint32_t kSysCommandKeyMenu = 0xF100;

// lParam of key messages: bits 0-15 repeat count (1), bits 16-23 the PC set-1
// scan code, bit 24 the extended-key flag, bit 30 the key was already down
// (auto-repeat), bit 31 set on key up.
constexpr int64_t kKeyFlagExtended = int64_t(1) << 24;
constexpr int64_t kKeyFlagRepeat = int64_t(1) << 30;
constexpr int64_t kKeyFlagUp = int64_t(1) << 31;
inline uint32_t KeyScanCode(int64_t lParam) { return uint32_t(lParam >> 16) & 0xFF; }
inline bool KeyIsExtended(int64_t lParam) { return (lParam & kKeyFlagExtended) != 0; }
// Left or right Shift (virtual keys 160/161) for a scan code, as the host's
// scan-code mapping gives it; 0 for any other scan code.
uint32_t ShiftVirtualKeyFromScanCode(uint32_t scanCode);

inline int64_t PackPoint(int x, int y) {
  return int64_t((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}
inline int LowWord(int64_t v) { return int(uint16_t(v)); }
inline int HighWord(int64_t v) { return int(uint16_t(v >> 16)); }

struct WindowMessage {
  ViewId view = kMainView;  // the window that received it
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  char text[8] = {};        // kMsgChar: one UTF-8 encoded character, NUL-terminated
};

// Receives every message on the pumping thread.
using WindowProcedure = void (*)(const WindowMessage& message, void* user);

constexpr int kWindowPosCentred = INT32_MIN;

struct WindowCreateInfo {
  std::string caption;
  int clientWidth = 320;
  int clientHeight = 480;
  int x = kWindowPosCentred;  // outer window's left edge on the screen
  int y = kWindowPosCentred;
  bool resizable = false;
  bool visible = false;       // shown at once, else on Show
};

// What EGL and presentation need to reach a view.
struct NativeWindow {
  WindowBackend backend = WindowBackend::Headless;
  void* sdlWindow = nullptr;   // SDL_Window* of the main window (SDL backend)
  void* x11Display = nullptr;  // Display* for EGL (SDL backend on X11): a connection of its
                               // own, apart from the one the pump reads events on
  unsigned long x11Window = 0; // X11 window of the view (0 headless)
  int width = 0;               // the view's current size in pixels
  int height = 0;
};

struct DisplayMode;
struct ScriptEvent;

// Every call is made on the thread that created the window (the message
// thread), except PostMessage, which any thread may call.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual WindowBackend Backend() const = 0;

  // Creates the main window; false (and Error()) when it exists already or the
  // system refused. Delivers kMsgCreate and a first kMsgSize at the next pump.
  virtual bool CreateMain(const WindowCreateInfo& info) = 0;
  virtual bool HasMain() const = 0;
  virtual const std::string& Error() const = 0;

  virtual void SetProcedure(WindowProcedure procedure, void* user) = 0;
  // Delivers every pending message to the procedure; waits up to timeoutMs
  // (0: no wait, -1: until something arrives) when nothing is pending.
  // Returns the number of messages delivered.
  virtual int Pump(int timeoutMs) = 0;
  // Queues a message for the next pump, from any thread; wakes a waiting pump.
  virtual void PostMessage(const WindowMessage& message) = 0;
  // Test hook on both backends: the message goes through the same translation
  // as one from the system would (child view routing included) and is queued.
  virtual void InjectMessage(const WindowMessage& message) = 0;

  // Main window (or a view) visibility, caption, geometry.
  virtual bool Show(ViewId view, bool shown) = 0;
  virtual bool IsShown(ViewId view) const = 0;
  virtual bool SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;
  // Restores a minimised or maximised main window first; keeps its top-left.
  virtual bool SetClientSize(int width, int height) = 0;
  virtual bool ClientSize(ViewId view, int* width, int* height) const = 0;
  virtual bool Position(int* x, int* y) const = 0;
  virtual bool Move(int x, int y) = 0;
  virtual bool Minimise() = 0;
  virtual bool Maximise() = 0;
  virtual bool Restore() = 0;
  virtual bool IsMinimised() const = 0;
  virtual bool IsMaximised() const = 0;
  virtual bool RaiseToFront() = 0;

  // Child views fill the client area of the main window; exactly one of them is
  // meant to be shown at a time (the caller decides which). Input messages are
  // delivered with the id of the shown child, or of the main window when no
  // child is shown. A native view (nativeSurface true) owns a system window
  // of its own that EGL can draw into.
  virtual ViewId CreateView(bool nativeSurface) = 0;
  virtual bool DestroyView(ViewId view) = 0;
  virtual bool SetViewRect(ViewId view, int x, int y, int width, int height) = 0;
  virtual bool GetNativeWindow(ViewId view, NativeWindow* out) const = 0;

  // Mouse cursor with a display counter: each call moves it by one and the
  // cursor shows while it is 0 or more. Returns the new counter.
  virtual int CursorShow(bool show) = 0;

  // Fullscreen with a display mode (the main window takes the mode's size), or
  // back to the window with null.
  virtual bool SetFullscreen(const DisplayMode* mode) = 0;
  virtual bool IsFullscreen() const = 0;
  virtual bool DesktopSize(int* width, int* height) const = 0;

  virtual bool ClipboardSetText(const std::string& utf8) = 0;
  virtual bool ClipboardGetText(std::string* utf8) const = 0;

  // Scripted input for runs without a person (input_script.h): the headless
  // backend plays each event through the same translation as an event from a
  // display, at the pump after it falls due. False (and Error()) on a backend
  // whose input comes from a display.
  virtual bool PlayInputScript(std::vector<ScriptEvent> events) = 0;
  // A followed script (headless): the events of lines appended to it later,
  // and whether more may come (the script then plays on when it runs out).
  virtual void AppendInputScript(std::vector<ScriptEvent>) {}
  virtual void FollowInputScript(bool) {}
  virtual bool InputScriptPlaying() const = 0;
  // The count of frames presented so far, which times the script's events
  // (headless, on the window's thread) and a click's release that came too
  // soon after its press (SDL, from the presenting thread).
  virtual void SetFramesPresented(uint64_t frames) = 0;
  // The runtime paths of the script's snapshots played since the last call
  // (headless, on the window's thread); the runtime writes the next frame to them.
  virtual std::vector<std::string> SnapshotsTake() { return {}; }
};

// Null (and the reason in error) when the backend can't start, for example SDL
// without a reachable display.
std::unique_ptr<WindowSystem> WindowSystemCreate(WindowBackend backend, std::string* error);

}  // namespace vkt::platform
