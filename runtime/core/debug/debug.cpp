// The debug module: output, settings, properties and the error dialog.
#include "core/debug/debug.h"

#include "vkt/vkt_api.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/config/config.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "platform/debug_output.h"
#include "platform/debugger.h"
#include "platform/dialog.h"

namespace {

constexpr s32 kStateDebug = 15;
// The line buffer adds two bytes to this: a full 511 characters plus the newline take 512.
constexpr s32 kMaxOutputText = 511;
constexpr s32 kMaxFontScale = 40;

struct DebugState {
  s32 fontScale;
};

DebugState g_state;
// With errorMode 0 an error opens the dialog, with 1 it is dropped, and with 2 it is printed and
// ends the process. A quitTimeMs of -1 means that no time limit is set.
DebugSettings g_settings{0, -1};
const DebugRuntimeHooks* g_hooks = nullptr;

// The error dialog: one at a time in the whole process.
std::atomic<bool> g_errorShowing{false};
// Needs no lock of its own, because both callers of ShowErrorDialog first claim g_errorShowing.
char g_errorText[2048];
std::atomic<s32> g_lastPressed{vkt::platform::kDialogBreak};

// The caller must hold g_errorShowing. The button pressed is remembered and becomes the default of
// the next dialog.
s32 ShowErrorDialog(s32 buttonSet, const char* text, bool quietly) {
  if (g_hooks) {
    void (*leave)() = quietly ? g_hooks->leaveFullscreenQuietly : g_hooks->leaveFullscreen;
    if (leave) leave();
  }
  vktStrLCpy(g_errorText, text, sizeof g_errorText);
  char caption[256];
  // BrandingReplaceName appends to its buffer, so the caption has to start out as an empty string.
  caption[0] = 0;
  BrandingReplaceName("Velmorand v7.2.1 [374244]", caption, sizeof caption);

  if (buttonSet < 0 || buttonSet > 2) buttonSet = 0;
  s32 focus = g_lastPressed.load();
  // The remembered button may be missing from this set: Break needs set 1 or 2, and Ignore All
  // needs set 2. In a smaller set the focus falls back to Continue.
  if ((focus == vkt::platform::kDialogBreak && buttonSet < 1) || (focus == vkt::platform::kDialogIgnoreAll && buttonSet < 2))
    focus = vkt::platform::kDialogContinue;
  vkt::platform::ErrorDialogRequest request{};
  request.caption = caption;
  request.title = "An Error Has Occurred";
  request.subtitle = "See below for details";
  request.text = g_errorText;
  request.buttonSet = buttonSet;
  request.breakLabel = vkt::platform::DebuggerAttached() ? "&Break" : "Abort";
  request.defaultResult = focus;
  // Captures nothing, so it can be passed as a plain function with its argument. The request and
  // the caption live on this stack, so the hook has to finish the dialog before it returns.
  auto show = [](void* argument) -> s32 {
    return vkt::platform::DialogErrorShow(*static_cast<const vkt::platform::ErrorDialogRequest*>(argument));
  };
  s32 pressed = g_hooks && g_hooks->runOnWindowThread ? g_hooks->runOnWindowThread(show, &request) : show(&request);
  g_lastPressed.store(pressed);
  return pressed;
}

void RuntimeErrorToDialog(const char* text) { vktDebugErrorShow(2, text); }

// Case doesn't matter, and any other word selects the default text.
vkt::platform::ReadStringSource ReadSourceFromText(const char* text) {
  if (vktStrICmp(text, "stdin") == 0) return vkt::platform::ReadStringSource::StandardInput;
  if (vktStrICmp(text, "cancel") == 0) return vkt::platform::ReadStringSource::Cancel;
  return vkt::platform::ReadStringSource::DefaultText;
}

}  // namespace

// ---- module ----

s32 DebugInit() {
  vktStateBlockInit(kStateDebug, &g_state, sizeof g_state);
  g_state.fontScale = 1;
  RuntimeErrorSinkInstall(RuntimeErrorToDialog);
  return 0;
}

void vktDebugTerminate() {
  // The sink goes first, so that runtime errors stop arriving here before the state is cleared.
  RuntimeErrorSinkInstall(nullptr);
  vktStateBlockClear(kStateDebug, &g_state, sizeof g_state);
}

// Only the pointer is kept, so the table must stay alive while it is installed. Each use checks
// both the table and the single hook for null.
void DebugInstallRuntimeHooks(const DebugRuntimeHooks* hooks) { g_hooks = hooks; }

void DebugSettingsLoad() {
  s32 quitAfter = ConfigGetRuntimeIntDefault("SysQuitAfterTime", -1);
  s32 autoStop = ConfigGetRuntimeIntDefault("AutoStop", -1);
  // The larger of the two times wins: 5000 and 8000 give 8000, and 5000 with an unset AutoStop
  // gives 5000. Any negative result becomes -1 below.
  g_settings.quitTimeMs = quitAfter > autoStop ? quitAfter : autoStop;
  if (g_settings.quitTimeMs < 0) g_settings.quitTimeMs = -1;
  // SysErrorDontStop takes precedence over a timed run, so with both set errors are dropped and
  // don't end the process.
  if (ConfigGetRuntimeBoolDefault("SysErrorDontStop", 0)) g_settings.errorMode = 1;
  else g_settings.errorMode = g_settings.quitTimeMs >= 0 ? 2 : 0;

  // How dialogs behave without a person at a display: forced headless, the answer
  // the error dialog gives, where the read-string dialog takes its text, and a log.
  vkt::platform::DialogForceHeadless(ConfigGetRuntimeBoolDefault("DialogHeadless", 0) != 0);
  s32 answer = ConfigGetRuntimeIntDefault("DialogAnswer", vkt::platform::kDialogContinue);
  if (answer < 0 || answer > 2) answer = vkt::platform::kDialogContinue;
  vkt::platform::DialogSetHeadlessAnswer(answer);
  // 256 bytes is what vktConfigGetString may write. The buffer is reused for the log file's name
  // once the read source has been chosen.
  char text[256];
  vkt::platform::DialogSetHeadlessReadSource(
      ConfigGetRuntimeString("DialogReadString", text) == 0 ? ReadSourceFromText(text)
                                                            : vkt::platform::ReadStringSource::DefaultText);
  if (ConfigGetRuntimeString("DebugLogFile", text) == 0 && text[0] && !vkt::platform::DebugLogOpen(text))
    vktDebugOutputString("The debug log file could not be opened");
}

// Hands out the live settings by reference, so a caller's change takes effect at the next error.
DebugSettings& DebugSettingsCurrent() { return g_settings; }

// ---- API ----

VKT_API void vktDebugOutputString(const char* text) {
  if (!text) return;
  ThreadRecord* record = ThreadRecordGet();
  // Text is dropped while the thread's internalCalls count is above zero.
  if (record && record->internalCalls > 0) return;
  char line[kMaxOutputText + 2];
  s32 length = 0;
  while (length < kMaxOutputText && text[length]) {
    line[length] = text[length];
    ++length;
  }
  // Ends every output with a newline, so an empty text writes a blank line. The buffer isn't
  // null-terminated and the length goes with it.
  if (length == 0 || line[length - 1] != '\n') line[length++] = '\n';
  vkt::platform::DebugOutputWrite(line, static_cast<size_t>(length));
}

VKT_API s32 vktDebugErrorShow(s32 buttonSet, const char* text) {
  // A second error raised while one is being handled returns 0 at once, whether it comes from
  // another thread or from a callback run below.
  if (g_errorShowing.exchange(true)) return 0;
  struct Release {
    ~Release() { g_errorShowing.store(false); }
  } release;

  if (g_hooks && g_hooks->runErrorCallbacks) {
    // Starts at 1 so that a hook that leaves it alone doesn't count as having taken the error. The
    // callbacks run before the mode is looked at, so they also see errors that mode 1 then drops.
    s32 last = 1;
    // The application has taken the error when its last callback returned 0.
    if (g_hooks->runErrorCallbacks(text, &last) && last == 0) return 0;
  }
  if (g_settings.errorMode == 1) return 0;
  if (g_settings.errorMode == 2) {
    // An unattended timed run must not hang on a dialog: the error ends it.
    vktDebugOutputString(text ? text : "<null text pointer>");
    // std::exit doesn't run the destructors of locals, so g_errorShowing stays set and errors
    // raised during the exit return at once.
    std::exit(1);
  }
  return ShowErrorDialog(buttonSet, text ? text : "<null text pointer>", false);
}

// Shares the one-at-a-time flag with vktDebugErrorShow but runs no application callbacks. The
// crash report asks for this box only when quitTimeMs is negative.
s32 DebugCrashShow(const char* text) {
  if (g_errorShowing.exchange(true)) return 0;
  struct Release {
    ~Release() { g_errorShowing.store(false); }
  } release;
  if (g_settings.errorMode == 1) return 0;
  return ShowErrorDialog(2, text ? text : "<null text pointer>", true);
}

VKT_API vktBool vktDebugIsDebuggerPresent() { return vkt::platform::DebuggerAttached() ? 1 : 0; }

// Falls back to 1 while the state is still zero, so the sizes derived from it are never zero.
s32 DebugFontScale() { return g_state.fontScale > 0 ? g_state.fontScale : 1; }

VKT_API s32 vktDebugGetInt(s32 property) {
  switch (property) {
    case 0:
    case 1:
    case 2:
    case 3:
      return 0;
    case VKT_DEBUG_FONT_SCALE:
      return DebugFontScale();
    case VKT_DEBUG_CHAR_WIDTH:
      // A character cell is 6 by 9 at scale 1, so scale 2 gives 12 by 18.
      return 6 * DebugFontScale();
    case VKT_DEBUG_LINE_HEIGHT:
      return 9 * DebugFontScale();
    default:
      ErrorSet(VKT_MODULE_DEBUG, VKT_DEBUG_ERR_PARAM, 1);
      return -1;
  }
}

VKT_API s32 vktDebugSetInt(s32 property, s32 value) {
  switch (property) {
    case 0:
    case 1:
    case 2:
      return 0;
    case VKT_DEBUG_FONT_SCALE:
      // Out-of-range values are clamped without an error: 0 becomes 1 and 100 becomes 40.
      g_state.fontScale = value < 1 ? 1 : (value > kMaxFontScale ? kMaxFontScale : value);
      return 0;
    default:
      ErrorSet(VKT_MODULE_DEBUG, VKT_DEBUG_ERR_PARAM, 1);
      return 1;
  }
}

// Trace channels do not exist in this runtime.
VKT_API vktBool vktDebugTraceChannelSwitch(s32, vktBool) { return 0; }

// The registry is reached through the hooks, so registering fails with an error until they are
// installed.
VKT_API s32 vktDebugRegister(s32 callbackId, vktCallbackFn callback, void* userData) {
  if (!g_hooks || !g_hooks->registerCallback) {
    ErrorSet(VKT_MODULE_DEBUG, 5, 1);  // the callback registry is not up
    return 1;
  }
  return g_hooks->registerCallback(callbackId, callback, userData);
}

VKT_API s32 vktDebugUnRegister(s32 callbackId, vktCallbackFn callback) {
  if (!g_hooks || !g_hooks->unregisterCallback) {
    ErrorSet(VKT_MODULE_DEBUG, 5, 1);
    return 1;
  }
  return g_hooks->unregisterCallback(callbackId, callback);
}

VKT_API s32 vktDebugGetError() { return ErrorGet(VKT_MODULE_DEBUG); }
VKT_API const char* vktDebugGetErrorString() { return ErrorGetString(VKT_MODULE_DEBUG); }

// ---- the print, over the surface ----

const DebugRuntimeHooks* DebugHooks() { return g_hooks; }
