// The SDL2 window backend: a real main window (on X11), its events turned into
// the layer's window-procedure messages, and child views. A native view is a
// plain X11 child window of the main window that EGL can draw into; it does not
// select input, so the X server passes its pointer events on to the main
// window, which SDL reads with coordinates of the shared client area.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "platform/display_modes.h"
#include "platform/input_script.h"
#include "platform/sdl_init.h"
#include "platform/window_common.h"
#include "platform/window_sdl_input.h"

namespace vkt::platform {
namespace {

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
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface of software presentation stays a plain X11 image:
    // an accelerated one would make SDL recreate the X11 window, and with it
    // go the native child views that EGL draws into.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A closed window is a message for the window procedure, not a quit of
    // the process.
    if (!SdlSubsystemInit(SDL_INIT_VIDEO)) {
      if (error) *error = std::string("SDL video: ") + SDL_GetError();
      return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    // The X server's own events come first, each before SDL's events made
    // of it: a press and a release are read at the place the server gives.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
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
    ReleaseHeldInput();
    // Held input falls due with frames or time: the wait may not outlast it.
    if (!held_.empty() && (timeoutMs < 0 || timeoutMs > kHeldPollMs)) timeoutMs = kHeldPollMs;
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

  bool PlayInputScript(std::vector<ScriptEvent>) override {
    return Fail("scripted input plays on the headless window only");
  }
  bool InputScriptPlaying() const override { return false; }
  // Called on the application's thread at each present.
  void SetFramesPresented(uint64_t frames) override {
    framesPresented_.store(frames, std::memory_order_release);
    if (heldCount_.load(std::memory_order_acquire) != 0) Wake();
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

  uint64_t ButtonMask() const { return ButtonMaskFromSdlState(SDL_GetMouseState(nullptr, nullptr)); }

  void Translate(const SDL_Event& given) {
    if (given.type == SDL_SYSWMEVENT) {
      ServerButtonNote(given);
      return;
    }
    SDL_Event event = given;
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) ServerButtonPlace(&event.button);
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.windowID == windowId_) TranslateWindowEvent(event.window);
      return;
    }
    // Keys of another window of the process are not ours (0: no window has the focus).
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.windowID != windowId_ &&
        event.key.windowID != 0)
      return;
    if (HoldsBack(event)) {
      held_.push_back(HeldEvent{event, SDL_GetTicks()});
      heldCount_.store(held_.size(), std::memory_order_release);
      return;
    }
    TranslatePointerOrKey(event);
  }

  // SDL gives a button event the place of the last motion it saw, not the
  // place the X server gives the press or release: a press with no motion to
  // its place before it (the pointer came there while the window did not
  // hear it) would land where the pointer was before. Every X event comes as
  // a window-manager event just before SDL's own events made of it, so the
  // button event that follows a press or release of the server is made of
  // that one, and takes its place.
  void ServerButtonNote(const SDL_Event& event) {
    serverButton_.valid = false;
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    if ((x.type != ButtonPress && x.type != ButtonRelease) || x.xbutton.window != x11Window_) return;
    serverButton_ = {true, x.type == ButtonPress, x.xbutton.button, x.xbutton.x, x.xbutton.y};
  }
  void ServerButtonPlace(SDL_MouseButtonEvent* button) {
    const bool down = button->type == SDL_MOUSEBUTTONDOWN;
    // X numbers the left, middle and right buttons 1, 2 and 3, as SDL does.
    if (serverButton_.valid && serverButton_.press == down && serverButton_.button == button->button) {
      button->x = serverButton_.x;
      button->y = serverButton_.y;
    }
    serverButton_.valid = false;
  }

  // SDL_QUIT is not translated: closing arrives as kMsgClose from the window event.
  void TranslatePointerOrKey(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button < kTrackedButtons)
      pressFrame_[event.button.button] = framesPresented_.load(std::memory_order_acquire);
    TranslateSdlInput(event, views_.InputView(), ButtonMask(), queue_);
  }

  // The application samples its buttons once a frame, so a press and its
  // release inside one frame (a synthetic or touchpad click, a few
  // milliseconds apart) would reach it as no click at all. Such a release
  // waits until the press has had a frame of its own; pointer events behind
  // it wait with it so their order holds.
  static bool IsPointerEvent(const SDL_Event& event) {
    return event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
           event.type == SDL_MOUSEWHEEL;
  }
  bool ReleaseTooSoon(const SDL_Event& event) const {
    if (event.type != SDL_MOUSEBUTTONUP || event.button.button >= kTrackedButtons) return false;
    return framesPresented_.load(std::memory_order_acquire) < pressFrame_[event.button.button] + kFramesPerPress;
  }
  bool HoldsBack(const SDL_Event& event) const {
    if (!IsPointerEvent(event)) return false;
    return !held_.empty() || ReleaseTooSoon(event);
  }
  void ReleaseHeldInput() {
    while (!held_.empty()) {
      const HeldEvent& front = held_.front();
      // No frames at all (an application that never presents) must not keep the release forever.
      bool overdue = SDL_GetTicks() - front.heldAtMs >= kHeldLimitMs;
      if (!overdue && ReleaseTooSoon(front.event)) break;
      SDL_Event event = front.event;
      held_.pop_front();
      TranslatePointerOrKey(event);
    }
    heldCount_.store(held_.size(), std::memory_order_release);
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

  struct HeldEvent {
    SDL_Event event;
    Uint32 heldAtMs;
  };
  // The last X event, when it was a press or release in the main window.
  struct ServerButton {
    bool valid = false;
    bool press = false;
    unsigned int button = 0;
    int x = 0, y = 0;
  };
  // Two presents after the press: one may already be under way when it arrives.
  static constexpr uint64_t kFramesPerPress = 2;
  static constexpr Uint32 kHeldLimitMs = 100;
  static constexpr int kHeldPollMs = 5;
  static constexpr int kTrackedButtons = 8;

  WindowMessageQueue queue_;
  ViewTable views_;
  std::deque<HeldEvent> held_;
  std::atomic<size_t> heldCount_{0};
  std::atomic<uint64_t> framesPresented_{0};
  uint64_t pressFrame_[kTrackedButtons] = {};
  ServerButton serverButton_;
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
