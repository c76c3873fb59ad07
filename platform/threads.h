// OS threads, lock objects, counted semaphores and thread-local slots.
// The runtime's thread module builds its descriptors on these; nothing above
// the platform layer sees pthreads or POSIX semaphores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vkt::platform {

// ---- Threads ----
struct OsThread;  // opaque
using OsThreadEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread with the given stack size (0: the
// platform's default). Returns null on failure; *threadId receives the new
// thread's id before the call returns.
OsThread* OsThreadCreate(OsThreadEntry entry, void* argument, size_t stackSize, uint32_t* threadId);
// Waits for the thread's end and frees the handle. False when the wait failed
// (the handle is then kept).
bool OsThreadJoin(OsThread* thread);
// Frees the handle of a thread that nobody will join.
void OsThreadForget(OsThread* thread);
// Ends the calling thread at once.
[[noreturn]] void OsThreadExitCurrent();
uint32_t OsThreadCurrentId();
void OsSleepMs(uint32_t milliseconds);
// Monotonic milliseconds.
int64_t OsMonotonicMs();

// ---- Lock object ----
// A recursive lock that knows its owner: releasing by another thread is refused.
struct OsLock;
OsLock* OsLockCreate();
void OsLockDestroy(OsLock* lock);
// timeoutMs: 0 one try, negative no limit, positive a bound. True when acquired.
bool OsLockAcquire(OsLock* lock, int32_t timeoutMs);
// False (and nothing done) unless the calling thread owns the lock.
bool OsLockRelease(OsLock* lock);
bool OsLockHeldByCaller(const OsLock* lock);
bool OsLockIsHeld(const OsLock* lock);
// Releases every level the caller holds; returns how many (0 when not the owner).
uint32_t OsLockReleaseAll(OsLock* lock);
// Takes the lock again with a depth saved by OsLockReleaseAll.
void OsLockAcquireDepth(OsLock* lock, uint32_t depth);

// ---- Counted semaphore (maximum count 0x7FFFFFFF) ----
struct OsSemaphore;
OsSemaphore* OsSemaphoreCreate(uint32_t initialCount);
void OsSemaphoreDestroy(OsSemaphore* semaphore);
bool OsSemaphorePost(OsSemaphore* semaphore);
// timeoutMs: 0 one try, negative no limit. True when a count was taken.
bool OsSemaphoreWait(OsSemaphore* semaphore, int32_t timeoutMs);
// The current count (a snapshot).
int32_t OsSemaphoreValue(OsSemaphore* semaphore);

// ---- Thread-local slots ----
// Returns a slot number, or -1 when none is left.
int32_t OsTlsAlloc();
void OsTlsFree(int32_t slot);
bool OsTlsSet(int32_t slot, void* value);
void* OsTlsGet(int32_t slot);

}  // namespace vkt::platform
