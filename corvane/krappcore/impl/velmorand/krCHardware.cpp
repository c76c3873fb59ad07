#include "krappcore/impl/velmorand/krCHardware.h"

#include "krappcore/krIInputManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_ext_clients.h"

namespace {
// The operating-system number the runtime reports for the desktop it was
// written for; only there does the mouse extension's start-up check count.
constexpr s32 kDeviceOperatingSystem = 0;
constexpr s32 kDesktopOperatingSystem = 3;
constexpr s32 kWindowPropertyCursor = 1;
}  // namespace

krStr krCHardware::extensionTextGet() {
  krStr text;
  if (const vktWChar* units = windowsMouseExtTextGet())
    for (; *units; ++units) text += static_cast<s32>(*units);
  return text;
}

bool krCHardware::startUpRefused() {
  if (vktDeviceGetInt(kDeviceOperatingSystem) != kDesktopOperatingSystem) return false;
  return windowsMouseExtStartBlocked();
}

s32 krCHardware::urlOpen(const krStr& address) {
  if (!webAddressAcceptable(address)) {
    krReport("krCHardware::urlOpen", "Refused to open %s: only http and https addresses without blanks open.\n",
             address.c_str());
    return 1;
  }
  return vktOSExecExecute(address.c_str(), 0);
}

void krCHardware::systemCursorShow(bool visible) {
  if (windowsMouseExtCursorShow(visible ? 1 : 0)) return;
  // The window's pointer property counts shows against hides: only a change
  // of the wanted state is passed on, so one show always undoes one hide.
  if (visible == mSystemCursorShown) return;
  mSystemCursorShown = visible;
  vktWindowSetInt(kWindowPropertyCursor, visible ? 1 : 0);
}

bool krCHardware::isDesktop() { return vktWindowAvailable(); }

void krCHardware::clientAreaPointerCheck(s32) {
  // Without the mouse extension nobody can tell where the pointer is: taking it
  // as outside would hide the drawn cursor for good while the system pointer
  // stays hidden, so it counts as inside and nothing is sent.
  if (!windowsMouseExtAvailable()) return;
  const bool now = windowsMouseExtPointerInClient();
  if (now == mPointerInClientArea) return;
  mPointerInClientArea = now;
  if (krIInputManager* input = krIInputManager::instanceGet())
    input->messageDispatch(now ? krNIds::enterClient : krNIds::leaveClient, krIMessageDispatcher::emptyPayloadGet());
}
