// Clients of the window, program-execution, read-string and snapshot extensions.
#include "kvcrt/kv_ext_clients.h"
#include "vkt/vkt_name_hash.h"

#include <cstdio>

#include "kvcrt/api/kv_api.h"

namespace {

constexpr s32 kAssertTypeLoad = 2;

// A lazily fetched extension function table. The wrappers below pick a function by its fixed
// index, so kEntries must cover the highest index used and each wrapper's function type must match
// its entry.
template <s32 kEntries>
struct Client {
  const char* name;
  void* entries[kEntries];
  // Read only by the quiet probe in vktWindowAvailable, to avoid repeating a failed lookup; Entry
  // goes by bound and reported instead.
  bool tried;
  bool bound;
  bool reported;
  u32 bindingSerial;  // the module binding the entries came from
};

Client<14> g_window{"vktWindow", {}, false, false, false, 0};
Client<1> g_osExec{"vktOSExec", {}, false, false, false, 0};
Client<4> g_osReadString{"vktOSReadString", {}, false, false, false, 0};
Client<1> g_snapshot{"vktSnapshot", {}, false, false, false, 0};

// Entries fetched under an earlier runtime point into it: start over, as a
// fresh run would (looked up again, reported again).
template <s32 kEntries>
void ForgetStale(Client<kEntries>& client) {
  // Serials start at 0 and AppApiBind raises the count first, so the first use after any binding
  // finds a mismatch and resets the client.
  if (client.bindingSerial == AppApiBindingSerial()) return;
  client = Client<kEntries>{client.name, {}, false, false, false, AppApiBindingSerial()};
}

u32 FoldedNameHash(const char* name) { return vktNameHashFolded(name); }

template <s32 kEntries>
bool TryBind(Client<kEntries>& client) {
  client.tried = true;
  client.bound =
      vktExtGetHash(FoldedNameHash(client.name), client.entries, static_cast<s32>(sizeof(client.entries))) == 0;
  return client.bound;
}

// The call form: binds while neither bound nor reported; a failure is shown once.
template <typename Function, s32 kEntries>
Function Entry(Client<kEntries>& client, s32 index) {
  ForgetStale(client);
  // A failed quiet probe leaves reported unset, so the first real call looks the extension up once
  // more and then shows the message. After that, calls return null without another lookup until
  // the module is bound again.
  if (!client.bound && !client.reported && !TryBind(client)) {
    char message[64];
    std::snprintf(message, sizeof(message), "error loading extension: %s", client.name);
    vktDebugAssertShow(kAssertTypeLoad, message);
    client.reported = true;
  }
  return client.bound ? reinterpret_cast<Function>(client.entries[index]) : nullptr;
}

}  // namespace

// Asks whether the window extension exists without showing an error, so it suits callers that can
// do without it. The answer is kept until the next binding.
bool vktWindowAvailable() {
  ForgetStale(g_window);
  if (!g_window.tried) TryBind(g_window);
  return g_window.bound;
}

s32 vktWindowRegisterCallback(s32 callbackId, vktCallbackFn function, void* userData) {
  auto entry = Entry<s32 (*)(s32, vktCallbackFn, void*)>(g_window, 2);
  // Without the extension, the wrappers that return a status give 1, so a caller sees an ordinary
  // failure and never a jump through null.
  return entry ? entry(callbackId, function, userData) : 1;
}

s32 vktWindowUnRegisterCallback(s32 callbackId, vktCallbackFn function) {
  auto entry = Entry<s32 (*)(s32, vktCallbackFn)>(g_window, 3);
  return entry ? entry(callbackId, function) : 1;
}

s32 vktWindowSetInt(s32 property, s32 value) {
  auto entry = Entry<s32 (*)(s32, s32)>(g_window, 4);
  return entry ? entry(property, value) : 1;
}

s32 vktWindowGetDisplayModes(void* modes, s32* count) {
  auto entry = Entry<s32 (*)(void*, s32*)>(g_window, 6);
  return entry ? entry(modes, count) : 1;
}

s32 vktWindowSetFullscreen(const void* mode) {
  auto entry = Entry<s32 (*)(const void*)>(g_window, 8);
  return entry ? entry(mode) : 1;
}

s32 vktWindowSetSize(s32 width, s32 height) {
  auto entry = Entry<s32 (*)(s32, s32)>(g_window, 9);
  return entry ? entry(width, height) : 1;
}

vktBool vktWindowIsFullscreen() {
  auto entry = Entry<vktBool (*)()>(g_window, 13);
  // This result is a truth value and not a status, so the fallback is 0: without the extension the
  // application counts as not fullscreen.
  return entry ? entry() : 0;
}

s32 vktOSExecExecute(const char* command, vktBool exitAfter) {
  auto entry = Entry<s32 (*)(const char*, vktBool)>(g_osExec, 0);
  return entry ? entry(command, exitAfter) : 1;
}

const char* vktOSReadStringWithDefault(const char* prompt, const char* defaultText, u32 flags) {
  auto entry = Entry<const char* (*)(const char*, const char*, u32)>(g_osReadString, 1);
  // Null stands for a missing extension here, so callers must check the pointer before reading the
  // string.
  return entry ? entry(prompt, defaultText, flags) : nullptr;
}

s32 vktSnapshotFrameWrite(const char* path) {
  auto entry = Entry<s32 (*)(const char*)>(g_snapshot, 0);
  return entry ? entry(path) : 1;
}
