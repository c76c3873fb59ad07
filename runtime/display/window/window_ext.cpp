// The "vktWindow" extension: window callbacks and properties, the display
// modes, fullscreen, size, position, minimising and the caption, plus the
// fullscreen switch protocol. Requests may come from the message thread
// (Alt+Enter, size messages) or the application thread; only a thread with a
// runtime thread record applies one, so the message thread's requests wait for
// the application's next eglSwapBuffers.
#include "display/window/window_ext.h"

#include <atomic>
#include <vector>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"
#include "core/switchboard/module_hooks.h"
#include "core/thread/thread.h"
#include "display/gl/gl.h"
#include "display/surface/surface.h"
#include "display/window/main_window.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

// Hashed by Device() and passed to ExtRegister, so the registered name and the key for errors,
// callbacks and lookups come from the same text. Changing it here changes all of them together.
constexpr const char* kName = "vktWindow";
// Ids 0 and 1 (fullscreen, windowed) are declared in window_ext.h, ids 2 and 3 (deactivated,
// activated) in main_window.h. The count is the id limit given when registering and when
// unregistering, so a fifth callback needs it raised.
constexpr s32 kCallbackCount = 4;
constexpr s32 kExtensionDataSize = 44;
// Serves twice in BackendSupportsFullscreen: as the value that allows a switch and as the default
// when the key is missing.
constexpr s32 kGles2 = 2;
// The stored mode falls back to a mode of the screen's size among this many listed ones.
constexpr size_t kScreenModeSearchLimit = 32;
// The surface's own size among vktSurfaceGetInt's properties.
constexpr s32 kSurfaceDeviceWidth = 4, kSurfaceDeviceHeight = 5;

// The value held in FullscreenState::pending. NONE means a request may be recorded; ENTER goes
// with storedMode; LEAVE needs no mode, so storedMode keeps its last value.
enum PendingSwitch : s32 { PENDING_NONE = 0, PENDING_ENTER = 1, PENDING_LEAVE = 2 };

// State shared by the message thread and the application's threads. pending is what has been asked
// for and fullscreen is what the window layer has accepted, so the two differ between a request
// and the swap that applies it.
struct FullscreenState {
  // A request claims the pending value with a compare-exchange, so a request
  // from the message thread and one from the application can't both land.
  std::atomic<s32> pending{PENDING_NONE};
  // A plain record, not an atomic: a request writes it before it publishes PENDING_ENTER, and
  // vktWindowFullscreenApply reads it after loading that value. It outlives the switch, so
  // vktWindowFullscreenToggle enters again with the last mode stored.
  vktDisplayMode storedMode{};
  std::atomic<bool> fullscreen{false};  // the fullscreen window is up
  std::atomic<bool> deactivateAfter{false};
  // Guard of vktWindowExtInit against running inside itself; it is 0 or 1.
  s32 initDepth = 0;
};
// Allocated once and not deleted, so no static destructor ends its life: a thread that still calls
// in while the process exits finds the object in place.
FullscreenState& g_fullscreen = *new FullscreenState;

// The hash is computed at the first call and kept; C++ makes the initialisation of a local static
// happen once even with several threads arriving. Errors, callbacks and the lookup in
// vktWindowExtInit are keyed by this value.
u32 Device() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

// Declared apart from the definition because GCC doesn't accept the attribute after the parameters
// of a function definition. It makes the compiler check the arguments from the second one on
// against the format in the first.
void RecordError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Records code 1 with severity 1 for this extension. A null format skips the detail text and
// records the code alone, which is how an unknown property is reported.
void RecordError(const char* format, ...) {
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    vktExtKitErrorDetailSetV(format, arguments);
    va_end(arguments);
  }
  // The error functions take a module number or a name hash in the same s32 parameter, hence the
  // cast. GetError and GetErrorString cast the same way and so reach the same slot.
  vktExtKitErrorSet(s32(Device()), 1, 1);
}

// Tells whether the calling thread may apply a switch itself. Without a record a request is left
// pending for the application's next swap.
bool HasThreadRecord() { return vktThreadCurrentRecord() != nullptr; }
// A missing SysGlesVersion key counts as 2 and allows the switch; a value of 1 makes requests to
// enter and to leave fail alike. The check is made when a request is recorded, not again when it
// is applied.
bool BackendSupportsFullscreen() { return ConfigGetRuntimeIntDefault("SysGlesVersion", kGles2) == kGles2; }

bool ListModes(std::vector<plat::DisplayMode>* modes) { return WindowDisplayModes(modes); }

// Compares width, height and refresh rate but not bitsPerPixel, so a depth that no listed mode has
// doesn't make the mode invalid. The list is read anew at each call. A list that can't be read
// gives false, the same answer as a mode that isn't in it; WindowFullscreenSetUp therefore checks
// for a readable list before it asks.
bool ModeIsListed(const vktDisplayMode& mode) {
  std::vector<plat::DisplayMode> modes;
  if (!ListModes(&modes)) return false;
  // A rate of 0 in the request matches any listed rate. With 1920 x 1080 listed only at 60 Hz, a
  // request for 1920 x 1080 at 0 or 60 Hz matches, and one at 75 Hz doesn't.
  for (const plat::DisplayMode& m : modes)
    if (m.width == mode.width && m.height == mode.height && (mode.refreshHz == 0 || mode.refreshHz == m.refreshHz))
      return true;
  return false;
}

// The event carries no data, key or completion function: the id alone tells the application which
// switch was carried out. Callers update the fullscreen flag before they queue it, so a callback
// that asks for the state reads the one after the switch.
void RaiseWindowCallback(s32 id) { vktExtKitCallbackEnqueue(Device(), id, nullptr, 0, nullptr, 0, nullptr, nullptr); }

// ---- Extension functions ----

const char* GetErrorString() { return vktExtKitErrorGetString(s32(Device())); }
// Reads the slot that RecordError fills, as both use Device() for the key.
s32 GetError() { return vktExtKitErrorGet(s32(Device())); }

// Registers under Device(), the key RaiseWindowCallback queues with. Under another key the
// function would not be matched with the events of a switch.
s32 RegisterCallback(s32 id, vktCallbackFn function, void* userData) {
  return vktExtKitCallbackRegister(Device(), kCallbackCount, id, function, userData, 0);
}
// The id limit has to match the one used when registering. The key is null because
// RegisterCallback attaches none.
s32 UnRegisterCallback(s32 id, vktCallbackFn function) {
  return vktExtKitCallbackUnregister(Device(), kCallbackCount, id, function, nullptr);
}

// Returns 0 when the property was set and 1 otherwise. The cursor is the one property that can be
// set here.
s32 SetInt(s32 property, s32 value) {
  switch (property) {
    // Refused whatever the value, with the window left as it is. A switch to fullscreen needs a
    // whole vktDisplayMode, which one integer can't carry.
    case WINDOW_PROPERTY_FULLSCREEN:
      RecordError("vktWindowSetInt can't be used to switch display mode.  Use vktWindowSetFullscreen");
      return 1;
    // Moves the display counter by one step rather than setting a state, so hides and shows have
    // to balance. From a counter of 0, two hides give -1 and -2, and a single show then gives -1,
    // which GetInt still reports as hidden.
    case WINDOW_PROPERTY_CURSOR:
      WindowOSCursorShow(value != 0);
      return 0;
    // An unknown property records the error code without a detail text.
    default:
      RecordError(nullptr);
      return 1;
  }
}

// Answers 1 or 0 for a known property, and -1 with an error recorded for an unknown one, so -1
// can't be mistaken for a state.
s32 GetInt(s32 property) {
  switch (property) {
    case WINDOW_PROPERTY_FULLSCREEN: return vktWindowIsFullscreenNow() ? 1 : 0;
    // The counter can only be read by moving it, so it goes up by one and down again, and the
    // second call returns the value it had before. A counter of 0 goes to 1 and back to 0, which
    // answers 1 (shown); a counter of -1 goes to 0 and back to -1, which answers 0. The two calls
    // must stay paired, or each query would shift the cursor's state for good.
    case WINDOW_PROPERTY_CURSOR: {
      WindowOSCursorShow(true);
      return WindowOSCursorShow(false) >= 0 ? 1 : 0;
    }
    default:
      RecordError(nullptr);
      return -1;
  }
}

// Meant to be called twice: with null records it gives the number of modes, then with an array of
// that size it fills the records. On the second call *count is the capacity on the way in and the
// number written on the way out. The list is read again each time, so the number may change
// between the two calls. When it returns 1, *count has not been changed.
s32 GetDisplayModes(vktDisplayMode* records, s32* count) {
  if (count == nullptr) return 1;
  std::vector<plat::DisplayMode> modes;
  if (!ListModes(&modes)) return 1;
  // Size query: the incoming value of *count is not looked at, so the caller needn't set it first.
  if (records == nullptr) {
    *count = s32(modes.size());
    return 0;
  }
  // Takes the smaller of the capacity and the list. With 24 modes, a capacity of 10 writes 10
  // records and sets *count to 10, while a capacity of 40 writes 24. A list cut short still
  // returns 0, so a caller that wants every mode has to ask for the number first.
  s32 n = *count < s32(modes.size()) ? *count : s32(modes.size());
  // A negative capacity counts as 0: nothing is written and *count becomes 0.
  if (n < 0) n = 0;
  // The depth is reported as 32 for every mode, whatever depth the platform's record holds, and
  // the reserved field as 0. The order of the values follows the fields of vktDisplayMode.
  for (s32 i = 0; i < n; ++i) records[i] = {modes[size_t(i)].width, modes[size_t(i)].height, 32, modes[size_t(i)].refreshHz, 0};
  *count = n;
  return 0;
}

// Looks at the size alone: 1280 x 720 listed at 50 and 60 Hz answers 1 at the first of them. A
// list that can't be read answers 0, so 0 doesn't prove that the display lacks the size.
vktBool HasDisplayMode(s32 width, s32 height) {
  std::vector<plat::DisplayMode> modes;
  if (!ListModes(&modes)) return 0;
  for (const plat::DisplayMode& m : modes)
    if (m.width == width && m.height == height) return 1;
  return 0;
}

// Refused in fullscreen, where the display mode decides the window's size. In a window, 0 means
// that the size was passed on to the window layer, whose own result is not returned.
s32 SetSize(s32 width, s32 height) {
  if (vktWindowIsFullscreenNow()) return 1;
  vktWindowOSSetClientSize(width, height);
  return 0;
}

// One function for both directions: with set at 0 it writes the window's position to x and y,
// otherwise it moves the window to the values they hold. Both pointers are required either way.
// Reading works in fullscreen too, but moving is refused there.
s32 Position(s32* x, s32* y, vktBool set) {
  if (x == nullptr || y == nullptr) return 1;
  if (!set) return vktWindowGetPosition(x, y);  // the main window is the fullscreen window here
  if (vktWindowIsFullscreenNow()) return 1;
  return vktWindowOSMove(*x, *y);
}

// Asks to leave fullscreen before it minimises. With a thread record and GL up, the leave is
// applied before the window is minimised; otherwise it stays pending until a later swap while the
// window is minimised now. The result is that of the minimising alone, so a refused leave doesn't
// show in it.
s32 Minimise() {
  if (vktWindowIsFullscreenNow()) vktWindowFullscreenRequest(nullptr, false);
  return vktWindowOSMinimise();
}

s32 SetTitle(const char* text) { return WindowOSSetCaption(text); }
vktBool IsFullscreen() { return vktWindowIsFullscreenNow() ? 1 : 0; }

// The order is the interface: a caller that takes this table reaches a function by its slot, for
// example vktWindowSetFullscreen in slot 8 and IsFullscreen in slot 13. The casts to void* remove
// the signatures, so the compiler reports neither a swapped pair nor a changed parameter list. New
// functions belong at the end.
void* const kTable[14] = {
    reinterpret_cast<void*>(&GetErrorString),  reinterpret_cast<void*>(&GetError),
    reinterpret_cast<void*>(&RegisterCallback), reinterpret_cast<void*>(&UnRegisterCallback),
    reinterpret_cast<void*>(&SetInt),          reinterpret_cast<void*>(&GetInt),
    reinterpret_cast<void*>(&GetDisplayModes), reinterpret_cast<void*>(&HasDisplayMode),
    reinterpret_cast<void*>(&vktWindowSetFullscreen), reinterpret_cast<void*>(&SetSize),
    reinterpret_cast<void*>(&Position),        reinterpret_cast<void*>(&Minimise),
    reinterpret_cast<void*>(&SetTitle),        reinterpret_cast<void*>(&IsFullscreen),
};
// ExtRegister is given the table's size in bytes, 112 with 8-byte pointers, so a change in the
// number of slots also changes what is registered.
static_assert(sizeof kTable == 14 * sizeof(void*));

// Given to ExtRegister as the extension's start function. When the lookup made by vktWindowExtInit
// is what runs it, initDepth is already 1 and the nested call returns at once, which ends the
// recursion.
s32 ExtInit() {
  vktWindowExtInit();
  return 0;
}
// Nothing to release: the state lives in g_fullscreen, which isn't tied to the extension's life. A
// window in fullscreen is not taken out of it here.
void ExtTerminate() {}

}  // namespace

// ---- The switch protocol ----

bool vktWindowFullscreenPending() { return g_fullscreen.pending.load() != PENDING_NONE; }
// The state the window layer last accepted. A request that is still pending doesn't show here, so
// right after a call that returned 0 this can still give the old state.
bool vktWindowIsFullscreenNow() { return g_fullscreen.fullscreen.load(); }

// Records a switch: a mode enters fullscreen, null leaves it. The request is checked, claimed in
// pending, and applied at once when this thread has a record and GL is up; otherwise
// WindowGLBeforeSwap applies it later. Returns 1 when the request was refused or an immediate
// switch failed. A 0 may mean that it was only recorded, so the outcome of a waiting switch has to
// be learnt from the callback and vktWindowIsFullscreenNow.
s32 vktWindowFullscreenRequest(const vktDisplayMode* mode, bool deactivateAfter) {
  // Requests don't queue up: while one waits, another is turned away with 1.
  if (vktWindowFullscreenPending()) return 1;
  if (mode != nullptr) {
    // A change from one fullscreen mode to another leaves first and then enters. The leave has to
    // be applied by this very thread, so a thread without a record, such as the message thread, is
    // refused here.
    if (vktWindowIsFullscreenNow()) {
      if (!HasThreadRecord()) return 1;
      // The inner call has a null mode, so it can't come back to this branch. With GL up it
      // applies the leave before it returns; without GL it leaves PENDING_LEAVE behind, which the
      // exchange below turns into PENDING_ENTER.
      vktWindowFullscreenRequest(nullptr, false);
    }
    // Also refuses the mode when the list can't be read. The check comes after the leave above, so
    // when it fails for a window that was in fullscreen, a leave already applied is not undone.
    if (!ModeIsListed(*mode)) {
      RecordError("vktWindowSetFullscreen was passed an invalid display mode (%d x %d, %d Hz, %d bpp)", mode->width,
                  mode->height, mode->refreshHz, mode->bitsPerPixel);
      return 1;
    }
    if (deactivateAfter) return 1;  // only meaningful when leaving
  } else if (!vktWindowIsFullscreenNow()) {
    // Leaving while already in a window is a success with nothing to do: no request is recorded,
    // no callback is raised and deactivateAfter is not stored.
    return 0;
  }
  if (!BackendSupportsFullscreen()) return 1;
  // Leaving first (above) may still be pending when it couldn't be applied;
  // the request to enter then replaces it, as the window takes the new mode directly.
  vktDisplayMode copy = mode != nullptr ? *mode : vktDisplayMode{};
  // Only NONE, or the LEAVE left over from above, may be replaced. ENTER here means that another
  // thread has claimed the switch since the check at the top of the function.
  s32 expected = g_fullscreen.pending.load();
  if (expected == PENDING_ENTER) return 1;
  // The flag and the mode are written before the exchange makes the request visible. The
  // application's thread may apply it as soon as pending changes, and in the opposite order it
  // could use the previous mode or miss the flag.
  g_fullscreen.deactivateAfter = deactivateAfter;
  if (mode != nullptr) g_fullscreen.storedMode = copy;
  // Succeeds only if pending still holds the value read above. If another thread changed it in
  // between, that thread's request stands and this one reports 1.
  if (!g_fullscreen.pending.compare_exchange_strong(expected, mode != nullptr ? PENDING_ENTER : PENDING_LEAVE))
    return 1;
  // When either condition fails, the request stays pending and 0 is returned. When both hold, the
  // caller gets the result of the switch itself.
  if (HasThreadRecord() && vktGLIsActive()) return vktWindowFullscreenApply();
  return 0;
}

// Slot 8 of the extension's table. A null mode leaves fullscreen, and the deactivation notice is
// not asked for, so an applied switch ends with the window raised.
s32 vktWindowSetFullscreen(const vktDisplayMode* mode) { return vktWindowFullscreenRequest(mode, false); }

// Switches to the opposite of the current state, and does nothing while a request is pending.
// Entering goes through vktWindowFullscreenRequest, so the stored mode is checked against the list
// again; leaving needs no mode and claims pending directly.
void vktWindowFullscreenToggle() {
  if (vktWindowFullscreenPending()) return;
  if (!vktWindowIsFullscreenNow()) {
    vktDisplayMode stored = g_fullscreen.storedMode;
    vktWindowFullscreenRequest(&stored, false);
    return;
  }
  if (!BackendSupportsFullscreen()) return;
  // Cleared before the claim, so that the applying thread doesn't take a flag left by an earlier
  // request and report a deactivation where it should raise the window.
  g_fullscreen.deactivateAfter = false;
  // Unlike in vktWindowFullscreenRequest, only NONE is accepted. If another request has landed
  // since the check at the top, it stands and the toggle is dropped.
  s32 expected = PENDING_NONE;
  if (!g_fullscreen.pending.compare_exchange_strong(expected, PENDING_LEAVE)) return;
  if (HasThreadRecord() && vktGLIsActive()) vktWindowFullscreenApply();
}

void vktWindowFullscreenLeaveQuietly() {
  // Dropped before the window is touched, so that a later swap finds nothing to apply and can't
  // bring the window back to fullscreen.
  g_fullscreen.pending = PENDING_NONE;
  g_fullscreen.deactivateAfter = false;
  // A window that isn't in fullscreen is left alone. The flag is cleared only after the window
  // layer has returned 0, so after a refusal it still says fullscreen.
  if (vktWindowIsFullscreenNow() && WindowOSSetFullscreen(nullptr) == 0) g_fullscreen.fullscreen = false;
}

// Carries out the pending request, either right after it was recorded or from WindowGLBeforeSwap.
// Returns 0 when the switch was made, and 1 when the thread has no record, nothing is pending or
// the window layer refused. The last steps choose between telling the application of a
// deactivation and raising the window.
s32 vktWindowFullscreenApply() {
  s32 pending = g_fullscreen.pending.load();
  // Starts as a failure, so that a call with no thread record or nothing pending returns 1 without
  // touching the window.
  s32 result = 1;
  if (HasThreadRecord() && pending != PENDING_NONE) {
    if (pending == PENDING_ENTER) {
      // The switch works on a copy, so a later write to the stored mode doesn't reach into the one
      // being applied.
      vktDisplayMode mode = g_fullscreen.storedMode;
      result = vktGLWindowSetFullscreen(&mode);
      if (result == 0) g_fullscreen.fullscreen = true;
      // Queued after a refused switch as well as after a successful one, so the callback alone
      // doesn't prove that the window is in fullscreen; the flag does.
      RaiseWindowCallback(WINDOW_CALLBACK_FULLSCREEN);
    } else {
      result = vktGLWindowSetFullscreen(nullptr);
      if (result == 0) g_fullscreen.fullscreen = false;
      // As when entering, this is queued whatever the result, after the flag has been updated.
      RaiseWindowCallback(WINDOW_CALLBACK_WINDOWED);
    }
    // Cleared only once the switch is over, so that requests made while it runs are turned away.
    // It is cleared after a failure too: a refused switch isn't tried again at each swap, and the
    // application has to ask anew.
    g_fullscreen.pending = PENDING_NONE;
  }
  if (result != 0) return 1;
  // Reads and clears the flag in one step, so that one request gives at most one notice. In this
  // case the window isn't raised, as that would pull it back in front of the window the user has
  // turned to.
  if (g_fullscreen.deactivateAfter.exchange(false)) {
    WindowDeactivationAfterLeave();
    return 0;
  }
  // After any other successful switch, whether entering or leaving, the window is brought to the
  // front.
  WindowOSRaise();
  return 0;
}

// ---- Set-up ----

void WindowFullscreenSetUp() {
  // Lasts until the function returns and so also covers the request at its end, which records an
  // error when the mode isn't listed. A poor configuration should not leave the application an
  // error it didn't cause.
  ErrorSuppressScope quiet;
  s32 screenWidth = 0, screenHeight = 0;
  std::vector<plat::DisplayMode> modes;
  bool listed = ListModes(&modes);
  WindowDesktopSize(&screenWidth, &screenHeight);
  s32 w = 0, h = 0;
  // A result other than 0 means that the key gave no number. The width then goes back to 0, which
  // the lines below read as the screen's own; the height is treated likewise.
  if (ConfigGetRuntimeInt("WinFullScreenWidth", &w) != 0) w = 0;
  if (ConfigGetRuntimeInt("WinFullScreenHeight", &h) != 0) h = 0;
  vktDisplayMode stored{};
  // Each side falls back by itself. On a 1920 x 1080 screen with only WinFullScreenWidth = 1280
  // set, this gives 1280 x 1080; if no listed mode has that size, the search below replaces it
  // with a 1920 x 1080 mode.
  stored.width = w > 0 ? w : screenWidth;
  stored.height = h > 0 ? h : screenHeight;
  stored.bitsPerPixel = ConfigGetRuntimeIntDefault("WinBpp", 32);
  // The default of 0 accepts any refresh rate, so a configuration without WinRefresh matches on
  // the size alone.
  stored.refreshHz = ConfigGetRuntimeIntDefault("WinRefresh", 0);
  stored.reserved = 0;
  // Replaces a mode the display doesn't list by one of the screen's size. Without a readable list
  // there is nothing to compare with, and the configured mode stays.
  if (listed && !ModeIsListed(stored)) {
    // The first match wins and brings its own refresh rate, with the depth set to 32 in place of
    // WinBpp. If none of the modes looked at has the screen's size, the unlisted mode stays
    // stored, and a later request to enter with it is refused by ModeIsListed.
    for (size_t i = 0; i < modes.size() && i < kScreenModeSearchLimit; ++i) {
      if (modes[i].width == screenWidth && modes[i].height == screenHeight) {
        stored = {modes[i].width, modes[i].height, 32, modes[i].refreshHz, 0};
        break;
      }
    }
  }
  // Stored even when the start is windowed, because vktWindowFullscreenToggle takes its mode from
  // here.
  g_fullscreen.storedMode = stored;
  // This runs while the main window is being created, on the message thread, so the request is
  // normally just recorded and then applied at the application's first swap. Its result isn't
  // used: if it is refused, the application starts in a window.
  if (ConfigGetRuntimeIntDefault("WinFullScreen", 0) != 0) vktWindowFullscreenRequest(&stored, false);
}

// Looks the extension up by its hash and asks for no table, so the call is made for what the
// lookup does and not for an answer. A call made from inside that lookup, through ExtInit, returns
// at once.
void vktWindowExtInit() {
  if (g_fullscreen.initDepth != 0) return;
  g_fullscreen.initDepth = 1;
  {
    // The scope ends with the inner block, so errors are held back during the lookup alone.
    ErrorSuppressScope quiet;
    ExtLookup(nullptr, Device(), nullptr, 0);
  }
  // Open again after the lookup, so the guard stops nesting but not a later call, which does the
  // lookup once more.
  g_fullscreen.initDepth = 0;
}

// Hands over the table with its size in bytes, together with the start and end functions. The name
// given here is the one Device() hashes, which is what lets vktWindowExtInit find the extension by
// hash.
void WindowFullscreenExtRegister() {
  ExtRegister(kName, kTable, s32(sizeof kTable), nullptr, &ExtInit, &ExtTerminate, kExtensionDataSize);
}

// ---- The swap ----

s32 WindowGLBeforeSwap() {
  // Work due before a swap, with three answers: 1 when a switch was applied or the surface was
  // rebuilt, 0 when a pending switch failed, and -1 when there was nothing to do. A pending switch
  // comes first and the size isn't looked at in the same call, so a resize marked while leaving
  // fullscreen is dealt with at a later swap.
  if (vktWindowFullscreenPending()) {
    // Turns the result round: vktWindowFullscreenApply returns 0 for success, which is answered as
    // 1 here, and its failure becomes 0.
    return vktWindowFullscreenApply() == 1 ? 0 : 1;
  }
  // A size message that leaves the surface as large as the window (the
  // window's first, or a switch to a mode of its own size) costs no frame.
  s32 width = 0, height = 0;
  // The tests run from left to right, so the sizes are fetched only when a resize was marked, and
  // a client size that can't be read ends in -1. With a 1280 x 720 surface, a marked resize that
  // leaves the window at 1280 x 720 gives -1, while one to 1920 x 1080 rebuilds the surface and
  // gives 1. One differing side is enough.
  if (vktGLTakeResized() && WindowClientSize(&width, &height) &&
      (width != vktSurfaceGetInt(kSurfaceDeviceWidth) || height != vktSurfaceGetInt(kSurfaceDeviceHeight))) {
    vktSurfaceRebuild();
    return 1;
  }
  // Neither a switch nor a change of size. The value differs from 0 so that the caller can tell
  // this from a switch that failed.
  return -1;
}
