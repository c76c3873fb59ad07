// The vktThread extension: its function table, flags and error slot.
#include <cstdarg>
#include "vkt/vkt_name_hash.h"

#include "core/error/error_store.h"
#include "core/text/text.h"
#include "core/thread/thread_internal.h"

namespace {

// Flag bit for entries of g_vktThreadFlags; an entry of 0 leaves it unset.
constexpr u32 kNoRuntimeLock = 0x40;

u32 NameHashFolded(const char* name) { return vktNameHashFolded(name); }

// Doubles as the module id under which ThreadExtError stores errors and the two error getters read
// them, so all three must use this same value.
const u32 kExtHash = NameHashFolded("vktThread");

// Runs one-time calls on a target thread; installed by the device-callback registry.
s32 (*g_callOnThreadHook)(vktThread* target, u32 deviceHash, u32 callbackId,
                          void (*function)(void*, void*), void* userData) = nullptr;

// Zero means success: the result is 1 when ThreadsUsable() is false.
s32 ThreadExtInit() { return ThreadsUsable() ? 0 : 1; }
void ThreadExtTerminate() {}

}  // namespace

u32 vktThreadExtNameHash() { return kExtHash; }

// Formats into a 128-byte stack buffer, so keep details short; the text is stored first, then the
// code and severity under kExtHash.
void ThreadExtError(s32 code, s32 severity, const char* detailFormat, ...) {
  char detail[128];
  va_list args;
  va_start(args, detailFormat);
  vktVsnprintf(detail, sizeof detail, detailFormat, args);
  va_end(args);
  ErrorSetDetailText(detail);
  ErrorSet(static_cast<s32>(kExtHash), code, severity);
}

const char* vktThreadGetErrorString() { return ErrorGetString(static_cast<s32>(kExtHash)); }
s32 vktThreadGetError() { return ErrorGet(static_cast<s32>(kExtHash)); }

// Replaces any earlier hook; passing null makes vktThreadCallOnThread fail with
// VKT_DEVICE_ERR_UNAVAIL again.
void ThreadInstallCallOnThreadHook(s32 (*hook)(vktThread*, u32, u32, void (*)(void*, void*), void*)) {
  g_callOnThreadHook = hook;
}

s32 vktThreadCallOnThread(s32 descriptor, void (*function)(void* systemData, void* userData), void* userData) {
  // The range tests must come before the inUse test, because short-circuiting is what keeps the
  // table index within 0 to kThreadTableSize - 1.
  if (descriptor < kThreadDescriptorBase || descriptor >= kThreadDescriptorBase + kThreadTableSize ||
      !g_threadCore.threads[descriptor - kThreadDescriptorBase].inUse) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 2, "Invalid vktThread descriptor %#x", descriptor);
    return 1;
  }
  if (!function) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 1, "NULL callback ptr");
    return 1;
  }
  if (!g_callOnThreadHook) {
    ThreadExtError(VKT_DEVICE_ERR_UNAVAIL, 1, "device callbacks are not available");
    return 1;
  }
  // The call takes the current value and the counter moves on within 24 bits, so after id 0xFFFFFF
  // comes 0. An id is used up even when the hook returns an error.
  u32 id = g_threadCore.callOnThreadCounter;
  g_threadCore.callOnThreadCounter = (id + 1) & 0xFFFFFFu;
  return g_callOnThreadHook(&g_threadCore.threads[descriptor - kThreadDescriptorBase], kExtHash, id, function,
                            userData);
}

// Slot order matters: g_vktThreadFlags is matched by position, so slot 11, vktThreadLockAcquire,
// takes flag 11, kNoRuntimeLock. Insert or move an entry in both arrays together.
const vktThreadTable g_vktThreadTable = {
    vktThreadGetErrorString, vktThreadGetError,   vktThreadGetCount,    vktThreadCreate,
    vktThreadGetCurrent,     vktThreadExit,       vktThreadDetach,      vktThreadJoin,
    vktThreadCancel,         vktThreadLockCreate, vktThreadLockDestroy, vktThreadLockAcquire,
    vktThreadLockRelease,    vktThreadSemCreate,  vktThreadSemDestroy,  vktThreadSemWait,
    vktThreadSemPost,        vktThreadSemGetValue, vktThreadCallOnThread,
};

// Entries that run without the global runtime lock.
const u32 g_vktThreadFlags[19] = {
    0, 0, kNoRuntimeLock, 0, kNoRuntimeLock, 0, 0, 0, 0, 0, 0,
    kNoRuntimeLock, kNoRuntimeLock, 0, 0, kNoRuntimeLock, kNoRuntimeLock, kNoRuntimeLock, 0,
};
// Catches a changed slot count, but not reordered entries or misplaced flags.
static_assert(sizeof(vktThreadTable) == 19 * sizeof(void*));

// A null registerFunction makes this a no-op; the size passed is in bytes, not entries.
void vktThreadExtRegister(ExtRegisterFunction registerFunction) {
  if (!registerFunction) return;
  registerFunction("vktThread", &g_vktThreadTable, static_cast<s32>(sizeof g_vktThreadTable), g_vktThreadFlags,
                   ThreadExtInit, ThreadExtTerminate, 0);
}
