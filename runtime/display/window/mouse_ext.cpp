// The built-in extension "windowsMouseExt": the framework asks it whether the
// start must be refused, whether the pointer is over the client area, to show
// or hide the system pointer, for a text, and registers for its message
// callbacks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/callback/callback.h"
#include "core/ext/ext_registry.h"
#include "core/memory/os_memory.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "display/window/main_window.h"
#include "display/window/window_ext.h"
#include "vkt/vkt_api.h"

namespace {

constexpr const char* kName = "windowsMouseExt";
constexpr s32 kCallbackTypes = 4;

u32 Device() {
  static const u32 hash = ExtNameHash(kName);
  return hash;
}

// The text query answers with the clipboard's text as UTF-16, kept until the next query.
vktWChar* g_text = nullptr;

const vktWChar* TextGet() {
  std::string utf8;
  if (!WindowMainExists()) return nullptr;
  if (!WindowClipboardText(&utf8)) utf8.clear();
  vktFreeOS(g_text);
  g_text = static_cast<vktWChar*>(vktMallocOS((utf8.size() + 1) * sizeof(vktWChar)));
  if (!g_text) return nullptr;
  g_text[0] = 0;
  vktUtf8ToUtf16(utf8.c_str(), -1, g_text, s32(utf8.size() + 1));
  return g_text;
}

s32 Reserved() { return 0; }
// True would make the framework abandon its start; this host has nothing
// (a second instance, a missing device) that should stop a game.
vktBool StartUpRefused() { return 0; }
vktBool PointerInClientArea() { return WindowPointerInClient() ? 1 : 0; }

// Shows or hides the system pointer, whatever was asked before: the
// framework and its debug service each ask for the state they want, so the
// window's display counter is moved only as far as that state needs.
u64 CursorOnWindowThread(u64 show) {
  WindowCursorShow(true);
  int counter = WindowCursorShow(false);
  while (show != 0 && counter < 0) counter = WindowCursorShow(true);
  while (show == 0 && counter >= 0) counter = WindowCursorShow(false);
  return 1;
}
vktBool CursorShow(vktBool show) {
  if (!WindowMainExists()) return 0;
  return vktOSThreadCall(reinterpret_cast<const void*>(&CursorOnWindowThread), 1, u64(show ? 1 : 0)) ? 1 : 0;
}

// Texts handed to the callbacks are copies the client gives back here.
void MessageRelease(vktWChar* text) { vktFreeOS(text); }

s32 Register(s32 type, vktCallbackFn callback, void* userData) {
  return CallbackRegisterForThread(Device(), kCallbackTypes, type, reinterpret_cast<const void*>(callback), userData,
                                   false);
}
s32 UnRegister(s32 type, vktCallbackFn callback) {
  return CallbackUnregister(Device(), kCallbackTypes, type, reinterpret_cast<const void*>(callback), nullptr);
}

void* const kTable[9] = {
    reinterpret_cast<void*>(&TextGet),      reinterpret_cast<void*>(&Reserved),
    reinterpret_cast<void*>(&StartUpRefused), reinterpret_cast<void*>(&PointerInClientArea),
    reinterpret_cast<void*>(&Reserved),     reinterpret_cast<void*>(&CursorShow),
    reinterpret_cast<void*>(&MessageRelease), reinterpret_cast<void*>(&Register),
    reinterpret_cast<void*>(&UnRegister),
};

}  // namespace

// The extensions of the window layer, registered with the runtime's built-in ones.
void WindowExtRegister() {
  WindowFullscreenExtRegister();
  WindowSnapshotExtRegister();
  ExtRegister(kName, kTable, s32(sizeof kTable), nullptr, nullptr, nullptr, 0);
}
