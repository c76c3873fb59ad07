/*
 * Binds the extension's function table on first use and calls through its slots. All clients share
 * g_client, which remembers whether the table is bound and which kinds of lookup have been tried.
 * The plain clients go through Entry and stay silent on failure; registering and unregistering go
 * through windowsMouseExtAvailable, which reports it. Both paths first drop a table that belongs
 * to an earlier module binding.
 */
#include "krcore/impl/velmorand/windowsMouseExt.h"

#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_name_hash.h"

static_assert(vktNameHashFolded("windowsMouseExt") == kWindowsMouseExtHash);

namespace {

constexpr s32 kAssertTypeLoad = 2;

// Two attempt flags are kept because a silent failure in Entry must not use up the one reported
// lookup.
struct MouseExtClient {
  void* table[9];
  bool bound;
  bool reportedAttempt;  // windowsMouseExtAvailable looked it up (and reported a failure)
  bool attempt;          // any lookup was made
  u32 bindingSerial;     // the module binding the table came from
};

MouseExtClient g_client{};

// A table fetched under an earlier runtime points into it: start over.
void ForgetStale() {
  // Resetting the flags along with the table allows a fresh lookup, and a fresh report, under the
  // new binding.
  if (g_client.bindingSerial != AppApiBindingSerial()) g_client = MouseExtClient{{}, false, false, false, AppApiBindingSerial()};
}

bool Lookup() { return vktExtGetHash(kWindowsMouseExtHash, g_client.table, kWindowsMouseExtTableBytes) == 0; }

// The plain clients bind silently, once; a failure is left for
// windowsMouseExtAvailable to report.
template <typename Function>
Function Entry(int index) {
  ForgetStale();
  if (!g_client.bound && !g_client.attempt) {
    g_client.attempt = true;
    g_client.bound = Lookup();
  }
  // The index must name the slot whose signature is Function; the cast checks nothing.
  return g_client.bound ? reinterpret_cast<Function>(g_client.table[index]) : nullptr;
}

}  // namespace

bool windowsMouseExtAvailable() {
  ForgetStale();
  if (g_client.bound) return true;
  if (g_client.reportedAttempt) return false;
  // Marked before the lookup, so that after a failure here the plain clients do not search again.
  g_client.attempt = true;
  g_client.reportedAttempt = true;
  if (Lookup()) {
    g_client.bound = true;
    return true;
  }
  vktDebugAssertShow(kAssertTypeLoad, "error loading extension: windowsMouseExt");
  return false;
}

const vktWChar* windowsMouseExtTextGet() {
  auto entry = Entry<const vktWChar* (*)()>(0);
  return entry ? entry() : nullptr;
}

bool windowsMouseExtNameQuery(const char* text) {
  auto entry = Entry<vktBool (*)(const char*)>(1);
  return entry ? entry(text) != 0 : false;
}

bool windowsMouseExtStartBlocked() {
  auto entry = Entry<vktBool (*)()>(2);
  return entry ? entry() != 0 : false;
}

bool windowsMouseExtPointerInClient() {
  auto entry = Entry<vktBool (*)()>(3);
  return entry ? entry() != 0 : false;
}

bool windowsMouseExtCursorShow(s32 show) {
  auto entry = Entry<vktBool (*)(s32)>(5);
  return entry ? entry(show) != 0 : false;
}

s32 windowsMouseExtMessageDone(void* text) {
  auto entry = Entry<s32 (*)(void*)>(6);
  return entry ? entry(text) : 0;
}

s32 windowsMouseExtRegister(s32 callbackType, vktCallbackFn callback, void* userData) {
  // This check also renews a stale table, so slot 7 below is read only from the current binding.
  if (!windowsMouseExtAvailable()) return 1;
  return reinterpret_cast<s32 (*)(s32, vktCallbackFn, void*)>(g_client.table[7])(callbackType, callback, userData);
}

s32 windowsMouseExtUnRegister(s32 callbackType, vktCallbackFn callback) {
  if (!windowsMouseExtAvailable()) return 1;
  return reinterpret_cast<s32 (*)(s32, vktCallbackFn)>(g_client.table[8])(callbackType, callback);
}

void windowsMouseExtClientReset() { g_client = MouseExtClient{}; }
