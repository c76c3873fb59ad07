// The built-in "vktTest" extension: the runtime's callback registry,
// configuration store, threads and main window for test applications, and two
// self-checks (argument order through the application call, and a callback
// queued from the message thread reaching the application's yield).
#include <atomic>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device.h"
#include "core/ext/ext_registry.h"
#include "core/memory/guarded_alloc.h"
#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"
#include "display/window/main_window.h"
#include "vkt/vkt_api.h"
#include "vkt/vkt_test_ext.h"

// Exposes runtime internals to test applications as a table of 32 functions, registered under one
// name. Most entries forward to the callback, configuration, thread or window code, turning typed
// function pointers into plain ones on the way. CrossThreadCallbackCheck is the involved one: it
// queues an event from the message thread, yields until the callback has run or time is up, then
// unregisters it. The event type adds no members to CallbackEvent, so Dispatch and Enqueue pass it
// straight on.
struct vktTestCallbackEvent : CallbackEvent {};

namespace {

constexpr u32 kCheckDevice = 200;
constexpr s32 kCheckIdLimit = 108;
constexpr s32 kCheckId = 100;
// Fits a positive s32 (19088743), so it survives the trip from pointer to s32 to s64 unchanged,
// and it differs from both 0 and the -1 used for failure.
constexpr intptr_t kCheckValue = 0x1234567;
constexpr u32 kMessageSemWaitPump = 0x8401;

// The same hash names the extension in callback registration, in the error calls and in
// RaiseOwnEvent, so these must keep agreeing.
u32 Hash() { return ExtNameHash("vktTest"); }

// Atomic because the callback may set it on a different thread from the one waiting in
// CrossThreadCallbackCheck.
std::atomic<bool> g_checkCalled{false};

s32 RegisterCallback(s32 id, vktCallbackFn function, void* userData) {
  return vktExtKitCallbackRegister(Hash(), 1, id, function, userData, 0);
}
s32 UnregisterCallback(s32 id, vktCallbackFn function) {
  return vktExtKitCallbackUnregister(Hash(), 1, id, function, nullptr);
}
const char* ErrorString() { return vktExtKitErrorGetString(static_cast<s32>(Hash())); }
s32 Error() { return vktExtKitErrorGet(static_cast<s32>(Hash())); }

s32 ConfigSet(const char* section, const char* key, const char* value) {
  ConfigSetString(section, key, value);
  return 0;
}

s32 Dispatch(const vktTestCallbackEvent* event) { return event ? CallbackDispatch(event) : 1; }
s32 Enqueue(const vktTestCallbackEvent* event, s32* result) { return event ? CallbackEnqueue(event, result) : 1; }

// Succeeds when the pointer is found among the guarded blocks. The second argument only has to be
// non-null, and the third is unused.
s32 GuardedStackCheck(void* stack, void* a, void*) {
  if (!stack || !a) return 1;
  GuardedBlockInfo info;
  return GuardedFind(stack, &info) ? 0 : 1;
}

// Returns 1 when the path is null, or the file cannot be opened, measured or given memory;
// otherwise the parser's own result.
s32 ConfigParseFile(const char* path) {
  vktFile* file = path ? vktFileOpen(path, "rb") : nullptr;
  if (!file) return 1;
  // Seek to the end, read the position as the size, then go back to the start for the read.
  vktFileSeek(file, 0, 2);
  s64 size = vktFileTell(file);
  vktFileSeek(file, 0, 0);
  s32 result = 1;
  if (size >= 0) {
    // The extra byte keeps the request above zero for an empty file.
    char* text = static_cast<char*>(vktMallocOS(static_cast<size_t>(size) + 1));
    if (text) {
      size_t got = vktFileRead(text, 1, static_cast<size_t>(size), file);
      // Pass the count actually read, so a short read does not expose uninitialised bytes to the
      // parser.
      result = ConfigParseText(text, got);
      vktFreeOS(text);
    }
  }
  vktFileClose(file);
  return result;
}

void DeliverQueued() { CallbackDeliverQueued(); }

s32 RegisterForThread(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* userData, vktBool single) {
  return CallbackRegisterForThread(device, idLimit, id, reinterpret_cast<const void*>(function), userData, single != 0);
}
s32 Unregister(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* key) {
  return CallbackUnregister(device, idLimit, id, reinterpret_cast<const void*>(function), key);
}
s32 RegisterWithData(u32 device, s32 idLimit, s32 id, vktCallbackFn function, void* userData, vktBool single,
                     void* key) {
  return CallbackRegisterWithData(device, idLimit, id, reinterpret_cast<const void*>(function), userData, single != 0,
                                  key);
}

// Checks arguments on the way in and again on the way out. With base 10 the others must arrive as
// 11 to 16, else the result is -3; a null function gives -2. Then base and p1 to p3 go through the
// application call, and the function's result comes back cut to 32 bits.
s32 ArgumentOrder(vktTestOrderFn function, s32 base, s32 p1, s32 p2, s32 p3, s32 p4, s32 p5, s32 p6) {
  if (!function) return -2;
  if (p1 != base + 1 || p2 != base + 2 || p3 != base + 3 || p4 != base + 4 || p5 != base + 5 || p6 != base + 6)
    return -3;
  // Sign-extend before the unsigned cast, so -1 fills the whole 64-bit word instead of arriving as
  // 0xFFFFFFFF.
  auto arg = [](s32 v) { return static_cast<u64>(static_cast<s64>(v)); };
  return static_cast<s32>(CallbackInvokeApp(reinterpret_cast<const void*>(function), arg(base), arg(p1), arg(p2),
                                            arg(p3), 0));
}

// Raises id 0, so a test has to register its callback for id 0 to hear it.
s32 RaiseOwnEvent() { return CallbackRaise(Hash(), 0, nullptr, 0, nullptr, false, nullptr, nullptr); }

vktBool PostWindowMessage() {
  WindowPostMessage(WINDOW_MSG_PAUSE_RESUME, 0, 0);
  return 1;
}

vktBool ReturnFalse() { return 0; }
void Nothing() {}
s32 ReturnZero() { return 0; }
s32 ReturnOne() { return 1; }

intptr_t OSThreadCall(vktTestThreadFn function, vktBool asynchronous, intptr_t a, intptr_t b) {
  const void* f = reinterpret_cast<const void*>(function);
  // The asynchronous form cannot bring back a result and returns 0 at once; the other form returns
  // what the function returned.
  if (asynchronous) {
    vktOSThreadCallAsync(f, 2, static_cast<u64>(a), static_cast<u64>(b));
    return 0;
  }
  return static_cast<intptr_t>(vktOSThreadCall(f, 2, static_cast<u64>(a), static_cast<u64>(b)));
}

u64 OSThreadNothing() { return 0; }

vktBool SendWindowMessage(uintptr_t w, intptr_t l) {
  WindowPostMessage(kMessageSemWaitPump, w, l);
  // Calls marshalled to the message thread run after what it already has
  // queued: when this returns, the message has been handled.
  vktOSThreadCall(reinterpret_cast<const void*>(&OSThreadNothing), 0);
  return 1;
}

// ---- Cross-thread callback check ----

s32 CheckCallback(void*, void* userData) {
  g_checkCalled.store(true);
  // Tells by its result where it ran: 0 on a thread that has a thread record, the registered user
  // data on one that has none.
  return vktThreadCurrentRecord() ? 0 : static_cast<s32>(reinterpret_cast<intptr_t>(userData));
}

// Runs on the message thread, and registers there so that the callback is bound to no particular
// thread.
u64 CheckQueueOnOSThread() {
  CallbackRegisterUnbound(kCheckDevice, kCheckIdLimit, kCheckId, reinterpret_cast<const void*>(&CheckCallback),
                          reinterpret_cast<void*>(kCheckValue), false);
  CallbackEvent event;
  CallbackEventInit(&event, kCheckDevice, kCheckId);
  event.data = reinterpret_cast<void*>(kCheckValue);
  s32 result = 0;
  // Sign-extended, so the caller's s64 reads -1 and cannot match kCheckValue.
  if (CallbackEnqueue(&event, &result) == 1) return static_cast<u64>(static_cast<s64>(-1));
  return static_cast<u64>(static_cast<s64>(result));
}

u64 CheckUnregisterOnOSThread() {
  CallbackUnregister(kCheckDevice, kCheckIdLimit, kCheckId, reinterpret_cast<const void*>(&CheckCallback), nullptr);
  return 0;
}

// The check passes when the word brought back from the message thread equals kCheckValue. The wait
// is for the callback itself and does not enter into the verdict.
vktBool CrossThreadCallbackCheck() {
  g_checkCalled.store(false);
  s64 queued = static_cast<s64>(vktOSThreadCall(reinterpret_cast<const void*>(&CheckQueueOnOSThread), 0));
  // The wait ends when the callback has run, on a quit request, or after about 1000 ms, so a lost
  // event cannot hang the test.
  u64 start = vktTimerGetMs();
  while (!g_checkCalled.load() && !vktDeviceCheckQuitRequest() && vktTimerGetMs() - start < 1000) vktDeviceYield(10);
  // Unregister after the wait, since the queued event needs its registration to be delivered. This
  // runs after a timeout too, leaving nothing behind for the next check.
  vktOSThreadCall(reinterpret_cast<const void*>(&CheckUnregisterOnOSThread), 0);
  return queued == kCheckValue ? 1 : 0;
}

// These two send a known value through the message-thread call, so a test can see that results
// come back intact.
u64 OSThreadZero() { return 0; }
u64 OSThreadOne() { return 1; }
s32 OSThreadReturn0() { return static_cast<s32>(vktOSThreadCall(reinterpret_cast<const void*>(&OSThreadZero), 0)); }
s32 OSThreadReturn1() { return static_cast<s32>(vktOSThreadCall(reinterpret_cast<const void*>(&OSThreadOne), 0)); }

s32 Init() { return 0; }
void Terminate() {}

// Gives functions of different signatures one pointer type for the table; a caller must cast back
// to the exact signature.
template <typename F>
void* Entry(F* function) {
  return reinterpret_cast<void*>(function);
}

// Applications reach a function by its position, so keep the order and fill unused places with
// stubs. kFlags runs parallel: its 0x40 values stand at index 18 (OSThreadCall) and index 25.
void* const kTable[32] = {
    Entry(&RegisterCallback), Entry(&UnregisterCallback), Entry(&ErrorString),      Entry(&Error),
    Entry(&ConfigSet),        Entry(&Dispatch),           Entry(&Enqueue),          Entry(&GuardedStackCheck),
    Entry(&ConfigParseFile),  Entry(&DeliverQueued),      Entry(&RegisterForThread), Entry(&Unregister),
    Entry(&RegisterWithData), Entry(&ArgumentOrder),      Entry(&RaiseOwnEvent),    Entry(&PostWindowMessage),
    Entry(&ReturnFalse),      Entry(&ReturnFalse),        Entry(&OSThreadCall),     Entry(&SendWindowMessage),
    Entry(&Nothing),          Entry(&CrossThreadCallbackCheck), Entry(&OSThreadReturn0), Entry(&OSThreadReturn1),
    Entry(&Nothing),          Entry(&Nothing),            Entry(&ReturnZero),       Entry(&ReturnZero),
    Entry(&ReturnOne),        Entry(&ReturnOne),          Entry(&ReturnOne),        Entry(&ReturnOne),
};

// Entries 19 (the message-thread call) and 26 carry the table flag 0x40.
constexpr u32 kFlags[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0};

}  // namespace

void vktTestExtRegister() {
  ExtRegister("vktTest", kTable, sizeof kTable, kFlags, &Init, &Terminate, 0);
}
