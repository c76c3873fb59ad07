// The headless window backend: a complete window without a display. It keeps
// the geometry, visibility and views a real window would have and produces the
// same messages for every change; input arrives through PostMessage and
// InjectMessage, or from an input script played through the same translation
// as events from a display. Tests and servers run on it.

#include <algorithm>
#include <set>
#include <utility>

#include "platform/display_modes.h"
#include "platform/input_script.h"
#include "platform/window_common.h"
#include "platform/window_sdl_input.h"

namespace vkt::platform {
namespace {

// Simulates a window in plain member fields. Moving, resizing or activating the main window
// updates the fields at once and queues the matching message, which the procedure receives when
// Pump next drains the queue. Calls that change the main window fail until CreateMain has
// succeeded. Scripted input takes a longer path: SetFramesPresented marks the next Pump as a
// present's, that Pump plays the due events, and Play turns keys, buttons, motion and text into
// SDL events for TranslateSdlInput, which is given the same queue. Messages posted from other
// threads join that queue too.
class HeadlessWindowSystem final : public WindowSystem {
 public:
  WindowBackend Backend() const override { return WindowBackend::Headless; }

  bool CreateMain(const WindowCreateInfo& info) override {
    if (created_) return Fail("the main window exists already");
    if (info.clientWidth <= 0 || info.clientHeight <= 0) return Fail("bad client size");
    DisplayMode desktop = HeadlessDesktopMode();
    created_ = true;
    caption_ = info.caption;
    width_ = info.clientWidth;
    height_ = info.clientHeight;
    // Centring uses the client size, as there is no frame here: on a desktop 1024 wide, a window
    // 320 wide gets x = 512 - 160 = 352.
    x_ = info.x == kWindowPosCentred ? desktop.width / 2 - width_ / 2 : info.x;
    y_ = info.y == kWindowPosCentred ? desktop.height / 2 - height_ / 2 : info.y;
    // The order matters to the procedure: creation first, then the size, and only then the
    // activation and focus messages that Show may queue.
    Queue(kMainView, kMsgCreate);
    Queue(kMainView, kMsgSize, kSizeRestored, PackPoint(width_, height_));
    if (info.visible) Show(kMainView, true);
    return true;
  }
  bool HasMain() const override { return created_; }
  const std::string& Error() const override { return error_; }

  void SetProcedure(WindowProcedure procedure, void* user) override {
    procedure_ = procedure;
    user_ = user;
  }

  int Pump(int timeoutMs) override {
    // Script events play at the pump of a present, so a run sees them at the
    // same frame each time, a snapshot and a key of one frame together. The
    // other pumps (the message thread's idle ones) play them only while no
    // frame has come for a while, as in a long load.
    const bool play = framePump_ || InputScriptPlayer::Clock::now() - lastFrame_ > kFrameStall;
    // The mark is used up here, so one present allows one pump to play events; later pumps need a
    // new frame or the stall time.
    framePump_ = false;
    if (play) PlayDueScriptEvents();
    // A script's wait ends by the clock: the pump must not sleep past it.
    int waitEnds = script_.MsUntilWaitEnds(InputScriptPlayer::Clock::now());
    // A negative waitEnds sets no limit. With timeoutMs -1 and 40 ms left of the wait, the pump
    // sleeps at most 40 ms; with timeoutMs 10 it stays at 10.
    if (waitEnds >= 0 && (timeoutMs < 0 || waitEnds < timeoutMs)) timeoutMs = waitEnds;
    std::vector<WindowMessage> messages = queue_.TakeAll(timeoutMs);
    // The sleep may have ended because the script's wait ran out. Playing again here delivers the
    // events that have just fallen due in this pump instead of a later one.
    if (messages.empty() && script_.Playing() && play) {
      PlayDueScriptEvents();
      messages = queue_.TakeAll(0);
    }
    // The batch is a local copy, so the procedure may post or resize freely; what it queues waits
    // for the next pump. Set the procedure before the first pump, because without one the batch is
    // dropped, kMsgCreate included.
    if (procedure_ != nullptr)
      for (const WindowMessage& m : messages) procedure_(m, user_);
    return int(messages.size());
  }

  void PostMessage(const WindowMessage& message) override { queue_.Push(message); }

  void InjectMessage(const WindowMessage& message) override {
    WindowMessage routed = message;
    // Only input addressed to the main window is redirected to the shown child. A message that
    // names a child keeps that view, and non-input messages such as kMsgClose stay with the main
    // window.
    if (routed.view == kMainView && IsInputMessage(routed.message)) routed.view = views_.InputView();
    queue_.Push(routed);
  }

  bool Show(ViewId view, bool shown) override {
    if (!created_) return Fail("no main window");
    if (view == kMainView) {
      // Acting only on a real change keeps a repeated Show from queuing activation messages again.
      if (shown && !shown_) {
        shown_ = true;
        // Showing a window activates it and gives it the keyboard focus.
        if (!active_) SetActive(true);
      } else if (!shown && shown_) {
        shown_ = false;
        if (active_) SetActive(false);
      }
      return true;
    }
    ViewRecord* record = views_.Find(view);
    if (record == nullptr) return Fail("no such view");
    // Showing a child only sets its flag: no message is queued and the other children are not
    // hidden. InputView picks the lowest id among shown views, so the caller should hide the old
    // child.
    record->shown = shown;
    return true;
  }

  bool IsShown(ViewId view) const override {
    if (view == kMainView) return shown_;
    const ViewRecord* record = views_.Find(view);
    return record != nullptr && record->shown;
  }

  bool SetCaption(const std::string& caption) override {
    if (!created_) return Fail("no main window");
    caption_ = caption;
    return true;
  }
  std::string Caption() const override { return caption_; }

  bool SetClientSize(int width, int height) override {
    if (!created_) return Fail("no main window");
    if (width <= 0 || height <= 0) return Fail("bad client size");
    // Restore queues a size message of its own, so the procedure sees the restored size before the
    // requested one.
    if (minimised_ || maximised_) Restore();
    Resize(width, height, kSizeRestored);
    return true;
  }

  // A minimised main window reports 0 x 0, though width_ and height_ still hold the size that
  // Restore brings back. A child's size is reported unchanged.
  bool ClientSize(ViewId view, int* width, int* height) const override {
    if (width == nullptr || height == nullptr) return false;
    if (view == kMainView) {
      if (!created_) return false;
      *width = minimised_ ? 0 : width_;
      *height = minimised_ ? 0 : height_;
      return true;
    }
    const ViewRecord* record = views_.Find(view);
    if (record == nullptr) return false;
    *width = record->width;
    *height = record->height;
    return true;
  }

  bool Position(int* x, int* y) const override {
    if (!created_ || x == nullptr || y == nullptr) return false;
    *x = x_;
    *y = y_;
    return true;
  }

  bool Move(int x, int y) override {
    if (!created_) return Fail("no main window");
    if (minimised_ || maximised_) Restore();
    x_ = x;
    y_ = y;
    Queue(kMainView, kMsgMove, 0, PackPoint(x, y));
    return true;
  }

  bool Minimise() override {
    if (!created_) return Fail("no main window");
    if (minimised_) return true;
    // width_ and height_ are deliberately left alone, since Restore reads them; only the message
    // carries a zero size.
    minimised_ = true;
    Queue(kMainView, kMsgSize, kSizeMinimised, 0);
    if (active_) SetActive(false);
    return true;
  }

  bool Maximise() override {
    if (!created_) return Fail("no main window");
    if (maximised_ && !minimised_) return true;
    // The size is saved only when coming from the normal state. Maximising a window that was
    // minimised while maximised would otherwise save the desktop size as the one to restore.
    if (!maximised_) {
      restoredWidth_ = width_;
      restoredHeight_ = height_;
    }
    minimised_ = false;
    maximised_ = true;
    DisplayMode desktop = HeadlessDesktopMode();
    Resize(desktop.width, desktop.height, kSizeMaximised);
    return true;
  }

  // Undoes one state at a time. A 320 x 480 window that was maximised and then minimised first
  // returns to the desktop size with kSizeMaximised; a second call brings back 320 x 480 with
  // kSizeRestored.
  bool Restore() override {
    if (!created_) return Fail("no main window");
    if (!minimised_ && !maximised_) return true;
    bool wasMaximised = maximised_ && !minimised_;
    minimised_ = false;
    if (wasMaximised) {
      maximised_ = false;
      Resize(restoredWidth_, restoredHeight_, kSizeRestored);
    } else {
      Resize(width_, height_, maximised_ ? kSizeMaximised : kSizeRestored);
    }
    // Minimise took the activation away, so it is given back here, but not to a window that is
    // hidden.
    if (shown_ && !active_) SetActive(true);
    return true;
  }

  bool IsMinimised() const override { return minimised_; }
  bool IsMaximised() const override { return maximised_ && !minimised_; }

  bool RaiseToFront() override {
    if (!created_) return Fail("no main window");
    if (shown_ && !active_) SetActive(true);
    return true;
  }

  ViewId CreateView(bool nativeSurface) override {
    if (!created_) {
      Fail("no main window");
      return kNoView;
    }
    // A new view starts hidden, at 0,0 and with the main window's current size. Later main window
    // resizes do not touch it; the caller follows them with SetViewRect.
    return views_.Add(nativeSurface, width_, height_);
  }

  bool DestroyView(ViewId view) override {
    if (views_.Find(view) == nullptr) return Fail("no such view");
    views_.Remove(view);
    return true;
  }

  bool SetViewRect(ViewId view, int x, int y, int width, int height) override {
    ViewRecord* record = views_.Find(view);
    if (record == nullptr) return Fail("no such view");
    if (width < 0 || height < 0) return Fail("bad view size");
    bool resized = record->Place(x, y, width, height);
    // The message goes to the view itself, and only when its size changed; a pure move queues
    // nothing. Unlike the main window, a view may have zero width or height.
    if (resized) Queue(view, kMsgSize, kSizeRestored, PackPoint(width, height));
    return true;
  }

  bool GetNativeWindow(ViewId view, NativeWindow* out) const override {
    if (out == nullptr || !created_) return false;
    *out = NativeWindow{};
    out->backend = WindowBackend::Headless;
    // The handles stay null and 0, so only the backend and the size are filled in. An unknown view
    // returns false with the size left at 0.
    return ClientSize(view, &out->width, &out->height);
  }

  // The counter starts at 0, which means shown. Two hides take it to -2, so two shows are needed
  // before the cursor is visible again.
  int CursorShow(bool show) override { return cursorCounter_ += show ? 1 : -1; }

  bool SetFullscreen(const DisplayMode* mode) override {
    if (!created_) return Fail("no main window");
    if (mode != nullptr) {
      bool listed = false;
      // The size must match a listed mode exactly; a refresh rate of 0 accepts any rate listed for
      // that size.
      for (const DisplayMode& m : HeadlessDisplayModes())
        listed |= m.width == mode->width && m.height == mode->height &&
                  (mode->refreshHz == 0 || mode->refreshHz == m.refreshHz);
      if (!listed) return Fail("no such display mode");
      // Switching from one fullscreen mode to another must keep the first saved size, or leaving
      // fullscreen would return to the previous mode's size instead of the window's.
      if (!fullscreen_) {
        windowedWidth_ = width_;
        windowedHeight_ = height_;
      }
      fullscreen_ = true;
      Resize(mode->width, mode->height, kSizeRestored);
    } else if (fullscreen_) {
      fullscreen_ = false;
      Resize(windowedWidth_, windowedHeight_, kSizeRestored);
    }
    return true;
  }

  bool IsFullscreen() const override { return fullscreen_; }

  bool DesktopSize(int* width, int* height) const override {
    if (width == nullptr || height == nullptr) return false;
    DisplayMode desktop = HeadlessDesktopMode();
    *width = desktop.width;
    *height = desktop.height;
    return true;
  }

  bool ClipboardSetText(const std::string& utf8) override {
    HeadlessClipboardSet(utf8);
    return true;
  }
  bool ClipboardGetText(std::string* utf8) const override {
    if (utf8 == nullptr) return false;
    *utf8 = HeadlessClipboardGet();
    return true;
  }

  bool PlayInputScript(std::vector<ScriptEvent> events) override {
    script_.Start(std::move(events));
    return true;
  }
  void AppendInputScript(std::vector<ScriptEvent> events) override { script_.Append(std::move(events)); }
  void FollowInputScript(bool following) override { script_.SetFollowing(following); }
  bool InputScriptPlaying() const override { return script_.Playing(); }
  // Call this before the pump that belongs to the present: it lets that pump play events and
  // restarts the stall time.
  void SetFramesPresented(uint64_t frames) override {
    script_.SetFramesPresented(frames);
    framePump_ = true;
    lastFrame_ = InputScriptPlayer::Clock::now();
  }
  // The exchange leaves the list empty, so each path is handed out once.
  std::vector<std::string> SnapshotsTake() override { return std::exchange(snapshots_, {}); }

 private:
  bool Fail(const char* why) {
    error_ = why;
    return false;
  }

  void Queue(ViewId view, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
    queue_.Push(MakeMessage(view, message, wParam, lParam));
  }

  // Sets the main window's size and always queues kMsgSize, even when the size is the same,
  // because the kind may have changed.
  void Resize(int width, int height, uint32_t kind) {
    width_ = width;
    height_ = height;
    Queue(kMainView, kMsgSize, kind, PackPoint(width, height));
  }

  // Losing activation mirrors gaining it: the application message comes first on the way in and
  // last on the way out. Callers check active_ beforehand, which keeps the messages paired.
  void SetActive(bool active) {
    active_ = active;
    if (active) {
      Queue(kMainView, kMsgActivateApp, 1);
      Queue(views_.InputView(), kMsgSetFocus);
    } else {
      Queue(views_.InputView(), kMsgKillFocus);
      Queue(kMainView, kMsgActivateApp, 0);
    }
  }

  void PlayDueScriptEvents() {
    while (const ScriptEvent* event = script_.TakeDue(InputScriptPlayer::Clock::now())) Play(*event);
  }

  // One scripted event as the person at a display would cause it: SDL's own
  // event, with the pointer, button and modifier state SDL would report.
  void Play(const ScriptEvent& event) {
    SDL_Event e{};
    switch (event.action) {
      case ScriptAction::PointerMove:
        MovePointer(event.x, event.y);
        return;
      case ScriptAction::PointerDown:
      case ScriptAction::PointerUp: {
        // The pointer moves first, so the motion is queued ahead of the button and the button
        // carries the new position.
        if (event.hasPosition && (event.x != pointerX_ || event.y != pointerY_)) MovePointer(event.x, event.y);
        bool down = event.action == ScriptAction::PointerDown;
        // A button other than left or right uses 0x10. With left held, pressing right makes
        // buttons_ 0x3; releasing left then leaves 0x2.
        uint64_t bit = event.button == SDL_BUTTON_LEFT ? 0x1 : event.button == SDL_BUTTON_RIGHT ? 0x2 : 0x10;
        buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = Uint8(event.button);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = pointerX_;
        e.button.y = pointerY_;
        break;
      }
      case ScriptAction::KeyDown:
      case ScriptAction::KeyUp: {
        bool down = event.action == ScriptAction::KeyDown;
        bool wasDown = keysDown_.count(event.scancode) != 0;
        if (!down && !wasDown) return;  // a key that is not held cannot be released
        // The set must change before ModifierState reads it below: pressing Left Shift already
        // reports KMOD_LSHIFT, and releasing it no longer does.
        if (down)
          keysDown_.insert(event.scancode);
        else
          keysDown_.erase(event.scancode);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = down && wasDown ? 1 : 0;  // pressed again while held: the key's auto-repeat
        e.key.keysym.scancode = SDL_Scancode(event.scancode);
        e.key.keysym.sym = SDL_Keycode(event.keycode);
        e.key.keysym.mod = Uint16(ModifierState());  // as SDL reports it: after this key
        break;
      }
      case ScriptAction::Char:
        e.type = SDL_TEXTINPUT;
        // The count includes the closing NUL, so a two-byte character copies three bytes; the size
        // of SDL's buffer is the upper limit.
        std::copy_n(event.text.c_str(), std::min(event.text.size() + 1, sizeof e.text.text), e.text.text);
        break;
      case ScriptAction::Deactivate:
        if (active_) SetActive(false);
        return;
      case ScriptAction::Activate:
        if (!active_) SetActive(true);
        return;
      case ScriptAction::Close:
      case ScriptAction::Quit:
        // Both are the request to close that a window's close button or the
        // desktop's end of session give.
        Queue(kMainView, kMsgClose);
        return;
      case ScriptAction::Snapshot:
        snapshots_.push_back(event.text);
        return;
      case ScriptAction::Wait:
      case ScriptAction::WaitFrames:
      case ScriptAction::Screenshot:  // the runtime takes these at its presents
        return;
    }
    // Only the button, key and text cases get here, with e filled in; the others have returned.
    // The target view is looked up now, so an event goes to the child shown when it plays.
    TranslateSdlInput(e, views_.InputView(), buttons_, queue_);
  }

  void MovePointer(int x, int y) {
    // The position is stored even when it lies outside, because later button events without a
    // position of their own use it.
    pointerX_ = x;
    pointerY_ = y;
    // A position beyond the client area takes the pointer out of the window:
    // the window hears that it left, as from a display, and no motion.
    if (x >= width_ || y >= height_) {
      // The leave message is sent once per exit. In a window 320 wide, x = 319 is inside and 320
      // is outside; moving on from 320 to 400 queues nothing more.
      if (pointerInside_) Queue(views_.InputView(), kMsgMouseLeave);
      pointerInside_ = false;
      return;
    }
    pointerInside_ = true;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    TranslateSdlInput(e, views_.InputView(), buttons_, queue_);
  }

  // Derived from the held keys on each call, so there is no separate modifier state to keep in
  // step. Holding both Shift keys sets both bits, and releasing one leaves the other.
  uint32_t ModifierState() const {
    static const struct {
      SDL_Scancode key;
      uint32_t modifier;
    } kModifiers[] = {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
                      {SDL_SCANCODE_LCTRL, KMOD_LCTRL},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
                      {SDL_SCANCODE_LALT, KMOD_LALT},     {SDL_SCANCODE_RALT, KMOD_RALT},
                      {SDL_SCANCODE_LGUI, KMOD_LGUI},     {SDL_SCANCODE_RGUI, KMOD_RGUI}};
    uint32_t state = 0;
    for (const auto& m : kModifiers)
      if (keysDown_.count(int(m.key))) state |= m.modifier;
    return state;
  }

  // The one member that PostMessage touches from other threads; it does its own locking, while the
  // rest belongs to the window's thread.
  WindowMessageQueue queue_;
  ViewTable views_;
  InputScriptPlayer script_;
  static constexpr std::chrono::milliseconds kFrameStall{250};
  bool framePump_ = false;  // the next pump is the one of a present
  // Starting at construction means idle pumps leave a script alone for the first 250 ms, even if
  // no frame has been presented.
  InputScriptPlayer::Clock::time_point lastFrame_ = InputScriptPlayer::Clock::now();
  std::vector<std::string> snapshots_;  // played, not yet handed to the runtime
  // SDL scancodes of the keys the script holds down, used to detect auto-repeat and to work out
  // the modifiers.
  std::set<int> keysDown_;
  uint64_t buttons_ = 0;
  int pointerX_ = 0, pointerY_ = 0;
  bool pointerInside_ = false;
  WindowProcedure procedure_ = nullptr;
  void* user_ = nullptr;
  std::string error_;
  std::string caption_;
  bool created_ = false, shown_ = false, active_ = false;
  bool minimised_ = false, maximised_ = false, fullscreen_ = false;
  // The current size, which is the desktop's or the mode's while maximised or fullscreen, and is
  // kept while minimised.
  int width_ = 0, height_ = 0, x_ = 0, y_ = 0;
  // Maximising and fullscreen save their return sizes separately, so entering one does not
  // overwrite the size saved by the other.
  int restoredWidth_ = 0, restoredHeight_ = 0;
  int windowedWidth_ = 0, windowedHeight_ = 0;
  int cursorCounter_ = 0;
};

}  // namespace

std::unique_ptr<WindowSystem> WindowSystemCreateHeadless() {
  return std::make_unique<HeadlessWindowSystem>();
}

}  // namespace vkt::platform
