// State shared by the files of the thread module.
#pragma once

#include "core/thread/thread.h"
#include "platform/threads.h"

namespace vkt::platform {
struct OsLock;
struct OsSemaphore;
struct OsThread;
}  // namespace vkt::platform

struct vktPlatformThread;  // stands for vkt::platform::OsThread in the public record

struct ThreadCoreState {
  vkt::platform::OsLock* moduleLock;  // guards the thread table, attach and detach
  s32 liveThreads;
  u32 mainThreadId;
  bool windDown;
  vkt::platform::OsSemaphore* threadEnded;
  vkt::platform::OsSemaphore* suspendPoint;
  vkt::platform::OsSemaphore* resume;
  s32 suspendRequests;
  u32 allocations;  // round-robin start of the thread table
  u32 callOnThreadCounter;
  vktThread threads[kThreadTableSize];
};
extern ThreadCoreState g_threadCore;

inline vkt::platform::OsThread* PlatformThread(vktThread* t) {
  return reinterpret_cast<vkt::platform::OsThread*>(t->handle);
}

// Records an error of the vktThread extension in its error slot.
void ThreadExtError(s32 code, s32 severity, const char* detailFormat, ...);

// The global runtime lock object (null before ThreadCoreInit).
void RuntimeLockCreate();
void RuntimeLockDestroy();

// Sync tables and the marshalled-call block are brought up and down with the module.
void SyncTablesInit();
void SyncTablesTerminate();
void OSThreadCallInit();
void OSThreadCallTerminate();
// The semaphore of a descriptor, or null (an error is recorded by the caller's choice).
SemaphoreObject* SemaphoreFromDescriptor(s32 descriptor);
// The same with a reference taken for a wait; HandleClose drops it.
SemaphoreObject* SemaphoreFromDescriptorHeld(s32 descriptor);
