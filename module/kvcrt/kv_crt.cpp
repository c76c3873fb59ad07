// Start and end of the module's C-library layer; its locks; the error display.
#include "kvcrt/kv_crt.h"

#include <cstdarg>
#include <cstdio>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_std_streams.h"
#include "kvcrt/kv_stdio.h"
#include "kvcrt/kv_thread_specific.h"

namespace {
// Runtime lock handles indexed by KvCrtLockId. Zero means no lock, and KvCrtLock and KvCrtUnlock
// then do nothing, so callers needn't check for the thread extension.
s32 g_locks[kKvCrtLockCount];
}

void KvCrtInit() {
  for (s32& lock : g_locks) lock = KvThreadExtensionAvailable() ? KvThreadLockCreate() : 0;
  KvMallocTableKeyCreate();
}

// The handles are zeroed before the streams are closed and the table is reset, so any KvCrtLock
// call made during those last steps passes straight through instead of using a destroyed lock.
void KvCrtTerminate() {
  for (s32& lock : g_locks) {
    if (lock) KvThreadLockDestroy(lock);
    lock = 0;
  }
  KvStdStreamsEnd();
  KvStreamTableReset();
}

s32 KvCrtLockGet(KvCrtLockId which) { return g_locks[which]; }

void KvCrtLock(KvCrtLockId which) {
  if (g_locks[which]) KvThreadLockAcquire(g_locks[which], -1);
}

void KvCrtUnlock(KvCrtLockId which) {
  if (g_locks[which]) KvThreadLockRelease(g_locks[which]);
}

s32 KvErrorShow(const char* format, ...) {
  static char message[2048];
  if (!format || !*format) return vktDebugErrorShow(0, "Error");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof(message), format, arguments);
  va_end(arguments);
  return vktDebugErrorShow(0, message);
}
