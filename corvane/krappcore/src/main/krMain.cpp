#include "krappcore/src/main/krMain.h"

#include "CGameSpecificMain.h"
#include "graphics/zr/kv_zr.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/src/krNCoreUtils.h"
#include "krhogcore/components/gui/krCOptionsGui.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"
#include "kvcrt/kv_ext_clients.h"

namespace {

constexpr s32 kDebugErrorCallback = 1;
constexpr s32 kWindowPauseCallback = 2;
constexpr s32 kWindowResumeCallback = 3;
// Lets the runtime handle the error as without a callback; 0 would swallow it.
constexpr s32 kDebugErrorNotHandled = 3;

constexpr s32 kKeyBack = 210;  // the abstract back soft key
constexpr s32 kKeyAlt = 99;
constexpr s32 kKeyF4 = 52;
constexpr s32 kKeyDownBit = 1;
constexpr s32 kKeyPressedBit = 2;

// Touched only on the application thread: the window callbacks arrive inside
// vktDeviceYield.
u64 g_pauseStartMs = 0;  // 0 while running
u64 g_pausedSpanMs = 0;  // the last pause, until the next running frame

bool KeyDown(s32 key) { return (vktKeyboardGetState(key) & kKeyDownBit) != 0; }

// The runtime, the back key or Alt+F4 ends the game, in that order. A back
// key pressed and let go between two frames (a quick tap while a frame took
// long) is not down any more, but was pressed: it counts too.
bool QuitAsked() {
  if (vktDeviceCheckQuitRequest()) return true;
  if ((vktKeyboardGetState(kKeyBack) & (kKeyDownBit | kKeyPressedBit)) != 0) return true;
  return KeyDown(kKeyAlt) && KeyDown(kKeyF4);
}

}  // namespace

int main(int, char**) {
  krNCoreUtils::randomSeed(static_cast<u32>(vktTimerGetMs()));
  if (!mainInitialise()) return 0;
  mainLoopRun();
  krCAppCoreMain::destroy();
  vktWindowUnRegisterCallback(kWindowPauseCallback, &pauseCallback);
  vktWindowUnRegisterCallback(kWindowResumeCallback, &resumeCallback);
  KvZrTerminate();
  vktDebugUnRegister(kDebugErrorCallback, &debugErrorCallback);
  return 0;
}

bool mainInitialise() {
  vktDebugRegister(kDebugErrorCallback, &debugErrorCallback, nullptr);
  KvZrInit();
  CGameSpecificMain::create();
  if (!krCAppCoreMain::instanceGet()) {
    // Start-up was abandoned: whatever failed, the module leaves nothing
    // registered and the engine graphics ended.
    vktDebugUnRegister(kDebugErrorCallback, &debugErrorCallback);
    KvZrTerminate();
    return false;
  }
  vktWindowRegisterCallback(kWindowPauseCallback, &pauseCallback, nullptr);
  vktWindowRegisterCallback(kWindowResumeCallback, &resumeCallback, nullptr);
  return true;
}

void mainLoopRun() {
  bool quit = false;
  u64 last = vktTimerGetMs();
  while (!quit) {
    vktDeviceYield(0);
    vktKeyboardUpdate();
    vktPointerUpdate();
    // While paused the loop only yields and reads input; nothing is tested.
    if (g_pauseStartMs != 0) continue;
    const u64 now = vktTimerGetMs();
    if (QuitAsked()) {
      quit = true;
    } else {
      // The low words wrap together, so the difference stays right.
      const u32 dt = static_cast<u32>(now) - static_cast<u32>(g_pausedSpanMs) - static_cast<u32>(last);
      quit = krCAppCoreMain::instanceGet()->update(static_cast<s32>(dt));
    }
    g_pausedSpanMs = 0;
    last = now;
  }
}

s32 debugErrorCallback(void*, void*) { return kDebugErrorNotHandled; }

s32 pauseCallback(void*, void*) {
  g_pauseStartMs = vktTimerGetMs();
  if (krIAudioManager* audio = krIAudioManager::instanceGet()) audio->allPause();
  return 0;
}

s32 resumeCallback(void*, void*) {
  // A second pause ending before a running frame replaces the first's span.
  if (g_pauseStartMs != 0) g_pausedSpanMs = vktTimerGetMs() - g_pauseStartMs;
  g_pauseStartMs = 0;
  if (krIAudioManager* audio = krIAudioManager::instanceGet()) audio->allResume();
  krCOptionsGui::displaySettingsApply();
  return 0;
}
