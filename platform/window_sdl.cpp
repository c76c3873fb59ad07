// The SDL2 window backend: a real main window (on X11), its events turned into
// the layer's window-procedure messages, and child views. A native view is a
// plain X11 child window of the main window that EGL can draw into; it does not
// select input, so the X server passes its pointer events on to the main
// window, which SDL reads with coordinates of the shared client area.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/display_modes.h"
#include "platform/window_common.h"

namespace vkt::platform {
namespace {

// Virtual key, PC set-1 scan code and extended flag of a physical key.
struct KeyInfo {
  uint16_t virtualKey;
  uint8_t scanCode;
  bool extended;
};

KeyInfo KeyFromScancode(SDL_Scancode code) {
  static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static const uint8_t kKeypadScan[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return {uint16_t('A' + (code - SDL_SCANCODE_A)), kLetterScan[code - SDL_SCANCODE_A], false};
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return {uint16_t('1' + (code - SDL_SCANCODE_1)), uint8_t(0x02 + (code - SDL_SCANCODE_1)), false};
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return {uint16_t(112 + (code - SDL_SCANCODE_F1)), uint8_t(0x3B + (code - SDL_SCANCODE_F1)), false};
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return {uint16_t(97 + (code - SDL_SCANCODE_KP_1)), kKeypadScan[code - SDL_SCANCODE_KP_1], false};
  switch (code) {
    case SDL_SCANCODE_0: return {'0', 0x0B, false};
    case SDL_SCANCODE_RETURN: return {13, 0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {27, 0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {8, 0x0E, false};
    case SDL_SCANCODE_TAB: return {9, 0x0F, false};
    case SDL_SCANCODE_SPACE: return {32, 0x39, false};
    case SDL_SCANCODE_MINUS: return {189, 0x0C, false};
    case SDL_SCANCODE_EQUALS: return {187, 0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {219, 0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {221, 0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {220, 0x2B, false};
    case SDL_SCANCODE_NONUSHASH: return {222, 0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {186, 0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {192, 0x28, false};
    case SDL_SCANCODE_GRAVE: return {223, 0x29, false};
    case SDL_SCANCODE_COMMA: return {188, 0x33, false};
    case SDL_SCANCODE_PERIOD: return {190, 0x34, false};
    case SDL_SCANCODE_SLASH: return {191, 0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {20, 0x3A, false};
    case SDL_SCANCODE_F11: return {122, 0x57, false};
    case SDL_SCANCODE_F12: return {123, 0x58, false};
    case SDL_SCANCODE_PRINTSCREEN: return {44, 0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {145, 0x46, false};
    case SDL_SCANCODE_PAUSE: return {19, 0x45, false};
    case SDL_SCANCODE_INSERT: return {45, 0x52, true};
    case SDL_SCANCODE_HOME: return {36, 0x47, true};
    case SDL_SCANCODE_PAGEUP: return {33, 0x49, true};
    case SDL_SCANCODE_DELETE: return {46, 0x53, true};
    case SDL_SCANCODE_END: return {35, 0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {34, 0x51, true};
    case SDL_SCANCODE_RIGHT: return {39, 0x4D, true};
    case SDL_SCANCODE_LEFT: return {37, 0x4B, true};
    case SDL_SCANCODE_DOWN: return {40, 0x50, true};
    case SDL_SCANCODE_UP: return {38, 0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {144, 0x45, true};
    case SDL_SCANCODE_KP_DIVIDE: return {111, 0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {106, 0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {109, 0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {107, 0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {13, 0x1C, true};
    case SDL_SCANCODE_KP_0: return {96, 0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {110, 0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {226, 0x56, false};
    case SDL_SCANCODE_APPLICATION: return {93, 0x5D, true};
    case SDL_SCANCODE_LCTRL: return {17, 0x1D, false};
    case SDL_SCANCODE_RCTRL: return {17, 0x1D, true};
    case SDL_SCANCODE_LSHIFT: return {16, 0x2A, false};
    case SDL_SCANCODE_RSHIFT: return {16, 0x36, false};
    case SDL_SCANCODE_LALT: return {18, 0x38, false};
    case SDL_SCANCODE_RALT: return {18, 0x38, true};
    case SDL_SCANCODE_LGUI: return {91, 0x5B, true};
    case SDL_SCANCODE_RGUI: return {92, 0x5C, true};
    default: return {0, 0, false};
  }
}

// Letters, digits and punctuation take the virtual key of the character the
// layout puts on the key, so the key's name matches what is printed on it.
uint16_t VirtualKeyFromCharacter(SDL_Keycode key) {
  if (key >= 'a' && key <= 'z') return uint16_t(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return uint16_t(key);
  switch (key) {
    case ';': return 186;
    case '=': return 187;
    case ',': return 188;
    case '-': return 189;
    case '.': return 190;
    case '/': return 191;
    case '\'': return 192;
    case '[': return 219;
    case '\\': return 220;
    case ']': return 221;
    case '#': return 222;
    case '`': return 223;
    default: return 0;
  }
}

bool IsKeypad(SDL_Scancode code) { return code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD; }

class SdlWindowSystem final : public WindowSystem {
 public:
  ~SdlWindowSystem() override {
    views_.ForEach([this](ViewId, ViewRecord& record) {
      if (record.x11Window != 0) XDestroyWindow(x11Display_, record.x11Window);
    });
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (renderDisplay_ != nullptr) XCloseDisplay(renderDisplay_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Start(std::string* error) {
    // The runtime handles its own signals, and a closed window is a message
    // for the window procedure, not a quit of the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface of software presentation stays a plain X11 image:
    // an accelerated one would make SDL recreate the X11 window, and with it
    // go the native child views that EGL draws into.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    return true;
  }

  WindowBackend Backend() const override { return WindowBackend::Sdl; }

  bool CreateMain(const WindowCreateInfo& info) override {
    if (window_ != nullptr) return Fail("the main window exists already");
    if (info.clientWidth <= 0 || info.clientHeight <= 0) return Fail("bad client size");
    Uint32 flags = info.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (info.resizable) flags |= SDL_WINDOW_RESIZABLE;
    int x = info.x == kWindowPosCentred ? int(SDL_WINDOWPOS_CENTERED) : info.x;
    int y = info.y == kWindowPosCentred ? int(SDL_WINDOWPOS_CENTERED) : info.y;
    window_ = SDL_CreateWindow(info.caption.c_str(), x, y, info.clientWidth, info.clientHeight, flags);
    if (window_ == nullptr) return Fail(SDL_GetError());
    windowId_ = SDL_GetWindowID(window_);
    RefreshX11();
    Queue(kMainView, kMsgCreate);
    Queue(kMainView, kMsgSize, kSizeRestored, PackPoint(info.clientWidth, info.clientHeight));
    return true;
  }

  bool HasMain() const override { return window_ != nullptr; }
  const std::string& Error() const override { return error_; }

  void SetProcedure(WindowProcedure procedure, void* user) override {
    procedure_ = procedure;
    user_ = user;
  }

  int Pump(int timeoutMs) override {
    SDL_Event event;
    if (queue_.Empty() && timeoutMs != 0) {
      int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
      if (got) Translate(event);
    }
    while (SDL_PollEvent(&event)) Translate(event);
    std::vector<WindowMessage> messages = queue_.TakeAll(0);
    if (procedure_ != nullptr)
      for (const WindowMessage& m : messages) procedure_(m, user_);
    return int(messages.size());
  }

  void PostMessage(const WindowMessage& message) override {
    queue_.Push(message);
    Wake();
  }

  void InjectMessage(const WindowMessage& message) override {
    WindowMessage routed = message;
    if (routed.view == kMainView && IsInputMessage(routed.message)) routed.view = views_.InputView();
    queue_.Push(routed);
    Wake();
  }

  bool Show(ViewId view, bool shown) override {
    if (window_ == nullptr) return Fail("no main window");
    if (view == kMainView) {
      if (shown)
        SDL_ShowWindow(window_);
      else
        SDL_HideWindow(window_);
      return true;
    }
    ViewRecord* record = views_.Find(view);
    if (record == nullptr) return Fail("no such view");
    record->shown = shown;
    if (record->x11Window != 0) {
      if (shown)
        XMapRaised(x11Display_, record->x11Window);
      else
        XUnmapWindow(x11Display_, record->x11Window);
      XFlush(x11Display_);
    }
    return true;
  }

  bool IsShown(ViewId view) const override {
    if (view == kMainView) return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
    const ViewRecord* record = views_.Find(view);
    return record != nullptr && record->shown;
  }

  bool SetCaption(const std::string& caption) override {
    if (window_ == nullptr) return Fail("no main window");
    SDL_SetWindowTitle(window_, caption.c_str());
    return true;
  }

  std::string Caption() const override { return window_ ? SDL_GetWindowTitle(window_) : std::string(); }

  bool SetClientSize(int width, int height) override {
    if (window_ == nullptr) return Fail("no main window");
    if (width <= 0 || height <= 0) return Fail("bad client size");
    if (IsMinimised() || IsMaximised()) SDL_RestoreWindow(window_);
    SDL_SetWindowSize(window_, width, height);
    return true;
  }

  bool ClientSize(ViewId view, int* width, int* height) const override {
    if (width == nullptr || height == nullptr || window_ == nullptr) return false;
    if (view == kMainView) {
      SDL_GetWindowSize(window_, width, height);
      return true;
    }
    const ViewRecord* record = views_.Find(view);
    if (record == nullptr) return false;
    *width = record->width;
    *height = record->height;
    return true;
  }

  // SDL places the client area; the outer window starts its borders earlier.
  bool Position(int* x, int* y) const override {
    if (window_ == nullptr || x == nullptr || y == nullptr) return false;
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
    SDL_GetWindowPosition(window_, x, y);
    *x -= left;
    *y -= top;
    return true;
  }

  bool Move(int x, int y) override {
    if (window_ == nullptr) return Fail("no main window");
    if (IsMinimised() || IsMaximised()) SDL_RestoreWindow(window_);
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(window_, x + left, y + top);
    return true;
  }

  bool Minimise() override { return WithWindow(SDL_MinimizeWindow); }
  bool Maximise() override { return WithWindow(SDL_MaximizeWindow); }
  bool Restore() override { return WithWindow(SDL_RestoreWindow); }
  bool RaiseToFront() override { return WithWindow(SDL_RaiseWindow); }
  bool IsMinimised() const override { return HasFlag(SDL_WINDOW_MINIMIZED); }
  bool IsMaximised() const override { return HasFlag(SDL_WINDOW_MAXIMIZED); }

  ViewId CreateView(bool nativeSurface) override {
    if (window_ == nullptr) {
      Fail("no main window");
      return kNoView;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    unsigned long native = 0;
    if (nativeSurface) {
      if (x11Display_ == nullptr) {
        Fail("native views need an X11 window");
        return kNoView;
      }
      RefreshX11();
      native = XCreateSimpleWindow(static_cast<Display*>(x11Display_), x11Window_, 0, 0,
                                   unsigned(width > 0 ? width : 1), unsigned(height > 0 ? height : 1), 0,
                                   0, 0);
      if (native == 0) {
        Fail("XCreateSimpleWindow failed");
        return kNoView;
      }
      XFlush(x11Display_);
    }
    ViewId view = views_.Add(nativeSurface, width, height);
    views_.Find(view)->x11Window = native;
    return view;
  }

  bool DestroyView(ViewId view) override {
    ViewRecord* record = views_.Find(view);
    if (record == nullptr) return Fail("no such view");
    if (record->x11Window != 0) {
      XDestroyWindow(x11Display_, record->x11Window);
      XFlush(x11Display_);
    }
    views_.Remove(view);
    return true;
  }

  bool SetViewRect(ViewId view, int x, int y, int width, int height) override {
    ViewRecord* record = views_.Find(view);
    if (record == nullptr) return Fail("no such view");
    if (width < 0 || height < 0) return Fail("bad view size");
    bool resized = record->Place(x, y, width, height);
    if (record->x11Window != 0) {
      XMoveResizeWindow(x11Display_, record->x11Window, x, y, unsigned(width > 0 ? width : 1),
                        unsigned(height > 0 ? height : 1));
      XFlush(x11Display_);
    }
    if (resized) Queue(view, kMsgSize, kSizeRestored, PackPoint(width, height));
    return true;
  }

  bool GetNativeWindow(ViewId view, NativeWindow* out) const override {
    if (out == nullptr || window_ == nullptr) return false;
    *out = NativeWindow{};
    out->backend = WindowBackend::Sdl;
    out->sdlWindow = window_;
    out->x11Display = const_cast<SdlWindowSystem*>(this)->RenderDisplay();
    if (view == kMainView) {
      const_cast<SdlWindowSystem*>(this)->RefreshX11();
      out->x11Window = x11Window_;
    } else {
      const ViewRecord* record = views_.Find(view);
      if (record == nullptr) return false;
      out->x11Window = record->x11Window;
    }
    return ClientSize(view, &out->width, &out->height);
  }

  int CursorShow(bool show) override {
    cursorCounter_ += show ? 1 : -1;
    SDL_ShowCursor(cursorCounter_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCounter_;
  }

  bool SetFullscreen(const DisplayMode* mode) override {
    if (window_ == nullptr) return Fail("no main window");
    RefreshX11();
    bool placeOurselves = x11Display_ != nullptr && !WindowManagerRunning();
    if (mode == nullptr) {
      if (SDL_SetWindowFullscreen(window_, 0) != 0) return Fail(SDL_GetError());
      if (placeOurselves && windowedValid_) {
        XMoveResizeWindow(x11Display_, x11Window_, windowed_.x, windowed_.y, unsigned(windowed_.w),
                          unsigned(windowed_.h));
        XFlush(x11Display_);
      }
      windowedValid_ = false;
      return true;
    }
    SDL_DisplayMode wanted{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->refreshHz;
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr || closest.w != mode->width ||
        closest.h != mode->height)
      return Fail("no such display mode");
    if (placeOurselves && !IsFullscreen()) windowedValid_ = X11Geometry(&windowed_);
    if (SDL_SetWindowDisplayMode(window_, &closest) != 0) return Fail(SDL_GetError());
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return Fail(SDL_GetError());
    if (placeOurselves) {
      // Without a window manager nobody answers SDL's request to cover the
      // screen (a bare X server, a kiosk session): the window would keep its
      // place and size while everything above it takes the mode's size.
      SDL_Rect bounds{0, 0, mode->width, mode->height};
      SDL_GetDisplayBounds(0, &bounds);
      XMoveResizeWindow(x11Display_, x11Window_, bounds.x, bounds.y, unsigned(mode->width), unsigned(mode->height));
      XRaiseWindow(x11Display_, x11Window_);
      XFlush(x11Display_);
    }
    return true;
  }

  bool IsFullscreen() const override { return HasFlag(SDL_WINDOW_FULLSCREEN); }

  bool DesktopSize(int* width, int* height) const override {
    SDL_DisplayMode mode;
    if (width == nullptr || height == nullptr || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
  }

  bool ClipboardSetText(const std::string& utf8) override {
    if (SDL_SetClipboardText(utf8.c_str()) != 0) return Fail(SDL_GetError());
    return true;
  }

  bool ClipboardGetText(std::string* utf8) const override {
    if (utf8 == nullptr) return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return false;
    *utf8 = text;
    SDL_free(text);
    return true;
  }

 private:
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }

  // EGL gets an X connection of its own: it is used from the application's
  // thread while SDL reads events on this one, and the two must not share
  // Xlib's buffers or MIT-SHM state.
  Display* RenderDisplay() {
    if (renderDisplay_ == nullptr && x11Display_ != nullptr)
      renderDisplay_ = XOpenDisplay(DisplayString(x11Display_));
    return renderDisplay_;
  }

  // SDL may make the X11 window again (a renderer that needs another visual);
  // the handle is read afresh wherever it leaves the layer.
  void RefreshX11() {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
      x11Display_ = wm.info.x11.display;
      x11Window_ = wm.info.x11.window;
    }
  }

  // An EWMH window manager announces itself on the root window.
  bool WindowManagerRunning() const {
    Atom check = XInternAtom(x11Display_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(x11Display_, DefaultRootWindow(x11Display_), check, 0, 1, False, XA_WINDOW,
                                    &type, &format, &count, &after, &data) == Success &&
                 count == 1;
    if (data != nullptr) XFree(data);
    return found;
  }

  bool X11Geometry(SDL_Rect* rect) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11Display_, x11Window_, &attributes) == 0) return false;
    *rect = {attributes.x, attributes.y, attributes.width, attributes.height};
    return true;
  }

  bool WithWindow(void (*operation)(SDL_Window*)) {
    if (window_ == nullptr) return Fail("no main window");
    operation(window_);
    return true;
  }

  bool HasFlag(Uint32 flag) const { return window_ != nullptr && (SDL_GetWindowFlags(window_) & flag) != 0; }

  void Queue(ViewId view, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
    queue_.Push(MakeMessage(view, message, wParam, lParam));
  }

  void Wake() {
    if (wakeEvent_ == Uint32(-1)) return;  // no event number left: the pump's timeout still ends its wait
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
  }

  uint64_t ButtonMask() const {
    Uint32 state = SDL_GetMouseState(nullptr, nullptr);
    uint64_t mask = 0;
    if (state & SDL_BUTTON_LMASK) mask |= 0x1;
    if (state & SDL_BUTTON_RMASK) mask |= 0x2;
    if (state & SDL_BUTTON_MMASK) mask |= 0x10;
    return mask;
  }

  void Translate(const SDL_Event& event) {
    ViewId input = views_.InputView();
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.windowID == windowId_) TranslateWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.windowID == windowId_ || event.key.windowID == 0) TranslateKey(event.key);
        break;
      case SDL_TEXTINPUT:
        for (const char* p = event.text.text; *p != '\0';) {
          WindowMessage m = MakeMessage(input, kMsgChar, 0, 1);
          int length = Utf8SequenceLength(static_cast<unsigned char>(*p));
          for (int i = 0; i < length && p[i] != '\0'; ++i) m.text[i] = p[i];
          p += std::strlen(m.text);
          queue_.Push(m);
        }
        break;
      case SDL_MOUSEMOTION:
        Queue(input, kMsgMouseMove, ButtonMask(), PackPoint(event.motion.x, event.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        uint32_t message = 0;
        if (event.button.button == SDL_BUTTON_LEFT) message = down ? kMsgLButtonDown : kMsgLButtonUp;
        if (event.button.button == SDL_BUTTON_RIGHT) message = down ? kMsgRButtonDown : kMsgRButtonUp;
        if (event.button.button == SDL_BUTTON_MIDDLE) message = down ? kMsgMButtonDown : kMsgMButtonUp;
        if (message != 0) Queue(input, message, ButtonMask(), PackPoint(event.button.x, event.button.y));
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) break;
        int16_t delta = int16_t(notches * 120);
        Queue(input, kMsgMouseWheel, (uint64_t(uint16_t(delta)) << 16) | ButtonMask(), 0);
        break;
      }
      default:
        break;  // SDL_QUIT included: closing arrives as kMsgClose from the window event
    }
  }

  void TranslateWindowEvent(const SDL_WindowEvent& event) {
    ViewId input = views_.InputView();
    switch (event.event) {
      case SDL_WINDOWEVENT_EXPOSED: Queue(kMainView, kMsgPaint); break;
      case SDL_WINDOWEVENT_MOVED: {
        int x = 0, y = 0;
        Position(&x, &y);
        Queue(kMainView, kMsgMove, 0, PackPoint(x, y));
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        Queue(kMainView, kMsgSize, IsMaximised() ? kSizeMaximised : kSizeRestored,
              PackPoint(event.data1, event.data2));
        break;
      case SDL_WINDOWEVENT_MINIMIZED: Queue(kMainView, kMsgSize, kSizeMinimised, 0); break;
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED: {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        Queue(kMainView, kMsgSize, event.event == SDL_WINDOWEVENT_MAXIMIZED ? kSizeMaximised : kSizeRestored,
              PackPoint(width, height));
        break;
      }
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        Queue(kMainView, kMsgActivateApp, 1);
        Queue(input, kMsgSetFocus);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        Queue(input, kMsgKillFocus);
        Queue(kMainView, kMsgActivateApp, 0);
        break;
      case SDL_WINDOWEVENT_LEAVE: Queue(input, kMsgMouseLeave); break;
      case SDL_WINDOWEVENT_CLOSE: Queue(kMainView, kMsgClose); break;
      default: break;
    }
  }

  void TranslateKey(const SDL_KeyboardEvent& event) {
    KeyInfo key = KeyFromScancode(event.keysym.scancode);
    if (!IsKeypad(event.keysym.scancode))
      if (uint16_t fromCharacter = VirtualKeyFromCharacter(event.keysym.sym)) key.virtualKey = fromCharacter;
    if (key.virtualKey == 0) return;
    bool down = event.state == SDL_PRESSED;
    bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key.virtualKey == 18;
    bool system = alt || key.virtualKey == 121;  // F10 belongs to the menu bar as well
    int64_t flags = 1 | (int64_t(key.scanCode) << 16);
    if (key.extended) flags |= kKeyFlagExtended;
    if (event.repeat) flags |= kKeyFlagRepeat;
    if (!down) flags |= kKeyFlagRepeat | kKeyFlagUp;
    uint32_t message = down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
    ViewId input = views_.InputView();
    Queue(input, message, key.virtualKey, flags);
    if (!down) return;
    if (alt && key.virtualKey == 13) {
      Queue(input, kMsgSysCommand, kSysCommandKeyMenu, 13);
      return;
    }
    // Text input gives printable characters only; the control characters of
    // these keys reach the character handler as they would on a desktop.
    bool control = (event.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
    if (!control && (key.virtualKey == 8 || key.virtualKey == 9 || key.virtualKey == 13 || key.virtualKey == 27)) {
      WindowMessage m = MakeMessage(input, kMsgChar, 0, 1);
      m.text[0] = char(key.virtualKey);
      queue_.Push(m);
    }
  }

  WindowMessageQueue queue_;
  ViewTable views_;
  SDL_Window* window_ = nullptr;
  Uint32 windowId_ = 0;
  Uint32 wakeEvent_ = 0;
  Display* x11Display_ = nullptr;
  Display* renderDisplay_ = nullptr;
  unsigned long x11Window_ = 0;
  WindowProcedure procedure_ = nullptr;
  void* user_ = nullptr;
  std::string error_;
  int cursorCounter_ = 0;
  SDL_Rect windowed_{};        // the window's place before fullscreen, when we placed it ourselves
  bool windowedValid_ = false;
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystemCreateSdl(std::string* error) {
  auto system = std::make_unique<SdlWindowSystem>();
  if (!system->Start(error)) return nullptr;
  return system;
}

}  // namespace vkt::platform
