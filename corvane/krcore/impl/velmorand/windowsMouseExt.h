// Clients of the runtime extension "windowsMouseExt", an optional extension
// that the host may offer: a text query, a start-up refusal test, whether the
// pointer is over the window's client area, the system pointer switch and a
// message callback. Each answers its absent value when the extension is
// missing; only windowsMouseExtAvailable reports that, once.
#pragma once

#include "vkt/vkt_api_types.h"
#include "vkt/vkt_types.h"

// Whether the extension's table is bound; the first failure is reported.
bool windowsMouseExtAvailable();

const vktWChar* windowsMouseExtTextGet();            // null when absent
bool windowsMouseExtNameQuery(const char* text);     // false when absent
bool windowsMouseExtStartBlocked();                  // false when absent
bool windowsMouseExtPointerInClient();               // false when absent
bool windowsMouseExtCursorShow(s32 show);            // false when absent
s32 windowsMouseExtMessageDone(void* text);          // 0 when absent
s32 windowsMouseExtRegister(s32 callbackType, vktCallbackFn callback, void* userData);  // 1 when absent
s32 windowsMouseExtUnRegister(s32 callbackType, vktCallbackFn callback);               // 1 when absent

// The extension's folded name hash and the bytes of its nine-entry table.
constexpr u32 kWindowsMouseExtHash = 0x2067e94a;
constexpr s32 kWindowsMouseExtTableBytes = 9 * static_cast<s32>(sizeof(void*));

// Forgets the binding, as a fresh module load would (for tests that run the
// framework more than once in one process).
void windowsMouseExtClientReset();
