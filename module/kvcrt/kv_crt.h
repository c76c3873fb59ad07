// Start and end of the module's C-library layer, its locks, and its error display.
#pragma once

#include "vkt/vkt_types.h"

// Layer start: the layer locks, the allocation tables' thread key and the
// starting thread's table.
void KvCrtInit();
// Layer end: the locks go, the stream table is cleared, the standard streams'
// redirect files are closed.
void KvCrtTerminate();

// Creates the thread key of the allocation tables (once per load) and looks up
// the calling thread's table, which creates it.
void KvMallocTableKeyCreate();

// The layer's runtime locks; each is 0 (no locking) without the vktThread extension.
enum KvCrtLockId : s32 {
  kKvCrtLockLazyInit,     // first use of a zero-filled mutex record
  kKvCrtLockDescriptors,  // the descriptor table
  kKvCrtLockSpare,
  kKvCrtLockSockets,  // the socket descriptor table
  kKvCrtLockCount
};
void KvCrtLock(KvCrtLockId which);
void KvCrtUnlock(KvCrtLockId which);
s32 KvCrtLockGet(KvCrtLockId which);

// Formats at most 2047 characters (a null or empty format shows "Error") and
// shows them with vktDebugErrorShow; returns its answer.
s32 KvErrorShow(const char* format, ...) __attribute__((format(printf, 1, 2)));
