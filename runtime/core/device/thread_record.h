// The runtime's per-thread record: the current API entry, the error store and
// the yield and suspend flags of one runtime thread.
#pragma once

#include "vkt/vkt_types.h"

struct ErrorSlot {
  s32 code;      // 0 = no error
  s32 severity;  // 0, 1 or 2 as the reporting code passed it
  char text[128];
};

struct ThreadRecord {
  const void* currentEntry;  // the plain API function the thread entered last
  s32 errorDepth;            // errors are recorded only while above 0
  s32 internalCalls;         // above 0 while the runtime calls its own API
  ErrorSlot slots[VKT_MODULE_SLOT_COUNT];
  char detail[128];          // detail text for the thread's next error
  bool unyield;
  u8 yieldUntilEventDepth;
  bool immediateCallbacks;
  bool inSuspend;
  bool suspending;
  bool inYield;
  s32 wakeSemaphore;         // runtime semaphore descriptor, 0 when none
};

// The calling thread's record, or null for threads the runtime does not know
// (the message thread, foreign threads).
ThreadRecord* ThreadRecordGet();
// Creates the calling thread's record (zero-filled) if it has none; returns it.
ThreadRecord* ThreadRecordCreate();
void ThreadRecordRelease();

// Hooks for the thread module: the wake semaphore is made and freed with the record.
struct ThreadRecordHooks {
  s32 (*wakeCreate)();
  void (*wakeDestroy)(s32 semaphore);
};
void ThreadRecordInstallHooks(const ThreadRecordHooks* hooks);
