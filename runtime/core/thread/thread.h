// The ThreadCore module: runtime threads, locks and semaphores by descriptor,
// per-thread state of every module, the pause handshake, the application's
// threads winding down, and calls marshalled to the message thread.
#pragma once

#include "core/device/thread_record.h"
#include "vkt/vkt_api_decl.h"

constexpr s32 kThreadDescriptorBase = 4000;
constexpr s32 kThreadTableSize = 128;
constexpr s32 kLockDescriptorBase = 5000;
constexpr s32 kSemDescriptorBase = 6000;
constexpr s32 kSyncTableSize = 4096;
// Error codes of the vktThread extension beyond the generic ones.
constexpr s32 kThreadErrTimeout = 1000;
constexpr s32 kThreadErrLockOwner = 1001;

using vktThreadFunction = s32 (*)(void* argument);
// Called once when a thread ends, as (system data, user data) = (null, argument).
using vktThreadCleanup = void (*)(void* systemData, void* argument);

struct ThreadLocalState;

// One runtime thread.
struct vktThread {
  u32 osThreadId;
  u8 detached;         // nobody will join the thread
  u8 cancelRequested;
  u8 cancelNoticed;
  u8 finished;         // exit handling done
  u8 blocked;          // waiting outside the runtime, or ended
  u8 internal;         // a runtime-internal thread, not an application thread
  s32 exitCode;
  vktThreadCleanup cleanup;
  ThreadLocalState* state;
  // Bookkeeping of this implementation.
  bool inUse;
  bool counted;        // still counted among the live threads
  bool joining;        // a join is under way
  void* argument;
  struct vktPlatformThread* handle;
};

struct ThreadLocalState {
  vktThread* thread;
  ThreadRecord* record;
};

// ---- Switchboard entries ----
s32 ThreadCoreInit();
void ThreadCoreTerminate();

// ---- Per-thread state ----
void ThreadAttach();
void ThreadDetach();
vktThread* vktThreadCurrentRecord();
bool ThreadIsLoaderThread();
u32 ThreadMainId();
bool ThreadCountAboveOne();
// True when the API thunks are in use, ThreadCore is on and DisableThreads is false.
bool ThreadsUsable();

// ---- Threads ----
s32 ThreadCreate(vktThreadFunction function, void* argument, vktThreadCleanup cleanup, s32 stackSize,
                 void* stackMemory, bool internal);
void ThreadExitHandling(s32 exitCode, bool lockHeld);
// The thread side of vktDeviceExit: cancels every other application thread as
// the wind-down does, then ends the calling thread (on the loader: leaves the
// application for good).
void ThreadExitForDevice(s32 exitCode);

// What ThreadWindDown found: the loader must not unload the module while an
// application thread may still run its code.
enum ThreadWindDownResult : s32 {
  kWindDownComplete = 0,
  kWindDownThreadsLeftRunning = 1,
};
constexpr s32 kWindDownDefaultTimeoutMs = 3000;
// Ends the application's other threads after its main function returned;
// waits at most timeoutMs for cancelled threads to come back to the runtime.
ThreadWindDownResult ThreadWindDown(s32 timeoutMs = kWindDownDefaultTimeoutMs);

void ThreadBlockBegin();
void ThreadBlockEnd();
// Pause handshake: 0 when every other application thread stopped in time.
s32 ThreadSuspendOthers(s32 timeoutMs);
void ThreadResumeOthers();
void ThreadSuspendPoint(bool releaseRuntimeLock = true);
// Wakes a thread (or every thread when null) from a yield.
void ThreadWakeFromYield(vktThread* thread);

// ---- Hooks of the execution contexts and the call bracket ----
// ThreadCancelPoint (declared with the API table's call bracket) ends the calling
// thread at once when its cancel was requested and not yet noticed.
// Runs and forgets the calling thread's cleanup function (on the current stack).
void ThreadRunPendingCleanup();
// The thread's function returned on its own stack: the thread's exit.
void ThreadFinishFromNewStack(s32 result);

// ---- The global runtime lock around waits ----
// Releases every level the caller holds (none when thunks are off); returns the depth to restore.
u32 RuntimeLockReleaseForWait();
void RuntimeLockReacquireAfterWait(u32 depth);
bool RuntimeLockHeldByCaller();

// ---- Lock objects and semaphores of the runtime ----
struct LockObject;
LockObject* LockObjectCreate();
void LockObjectDestroy(LockObject* lock);
// 0 acquired, 1 not; a time-out on a runtime thread records VKT_THREAD_ERR_TIMEOUT.
s32 LockObjectAcquire(LockObject* lock, s32 timeoutMs);
void LockObjectRelease(LockObject* lock);

struct SemaphoreObject;
SemaphoreObject* SemaphoreCreate(s32 initialCount);
void SemaphorePost(SemaphoreObject* semaphore);
// 0 signalled, 1 not.
s32 HandleWait(SemaphoreObject* semaphore, s32 timeoutMs);
void HandleClose(SemaphoreObject* semaphore);
s32 SemaphoreTryCount(SemaphoreObject* semaphore);

// Thread-local storage for all runtime per-thread data.
s32 vktTlsAlloc();
void vktTlsFree(s32 slot);
s32 vktTlsSetValue(s32 slot, void* value);
void* vktTlsGetValue(s32 slot);

// ---- The vktThread extension ----
// The extension registry registers the table with this function, given its
// own ExtRegister (name, table, size in bytes, flags, init, terminate, global data size).
using ExtRegisterFunction = void (*)(const char* name, const void* table, s32 size, const u32* flags,
                                     s32 (*init)(), void (*terminate)(), s32 globalDataSize);
void vktThreadExtRegister(ExtRegisterFunction registerFunction);
// djb2 of "vktthread" (case folded): the extension's error slot id.
u32 vktThreadExtNameHash();

struct vktThreadTable {
  const char* (*GetErrorString)();
  s32 (*GetError)();
  s32 (*GetCount)();
  s32 (*Create)(vktThreadFunction function, void* argument, vktThreadCleanup cleanup, s32 stackSize,
                void* stackMemory);
  s32 (*GetCurrent)();
  void (*Exit)(s32 exitCode);
  s32 (*Detach)(s32 thread);
  s32 (*Join)(s32 thread, s32* exitCode);
  s32 (*Cancel)(s32 thread);
  s32 (*LockCreate)();
  s32 (*LockDestroy)(s32 lock);
  s32 (*LockAcquire)(s32 lock, s32 timeoutMs);
  s32 (*LockRelease)(s32 lock);
  s32 (*SemCreate)(s32 initialCount);
  s32 (*SemDestroy)(s32 semaphore);
  s32 (*SemWait)(s32 semaphore, s32 timeoutMs);
  s32 (*SemPost)(s32 semaphore);
  s32 (*SemGetValue)(s32 semaphore, s32* count);
  s32 (*CallOnThread)(s32 thread, void (*function)(void* systemData, void* userData), void* userData);
};
extern const vktThreadTable g_vktThreadTable;
// One flag word per function of the table (0x40: runs without the global runtime lock).
extern const u32 g_vktThreadFlags[19];
// The device-callback registry supplies one-time calls on a thread (vktThreadCallOnThread):
// register the function for the target thread under the device hash and id, raise it once.
using CallOnThreadHook = s32 (*)(vktThread* target, u32 deviceHash, u32 callbackId,
                                 void (*function)(void* systemData, void* userData), void* userData);
void ThreadInstallCallOnThreadHook(CallOnThreadHook hook);

VKT_API const char* vktThreadGetErrorString();
VKT_API s32 vktThreadGetError();
VKT_API s32 vktThreadGetCount();
VKT_API s32 vktThreadCreate(vktThreadFunction function, void* argument, vktThreadCleanup cleanup, s32 stackSize,
                            void* stackMemory);
VKT_API s32 vktThreadGetCurrent();
VKT_API void vktThreadExit(s32 exitCode);
VKT_API s32 vktThreadDetach(s32 thread);
VKT_API s32 vktThreadJoin(s32 thread, s32* exitCode);
VKT_API s32 vktThreadCancel(s32 thread);
VKT_API s32 vktThreadLockCreate();
VKT_API s32 vktThreadLockDestroy(s32 lock);
VKT_API s32 vktThreadLockAcquire(s32 lock, s32 timeoutMs);
VKT_API s32 vktThreadLockRelease(s32 lock);
VKT_API s32 vktThreadSemCreate(s32 initialCount);
VKT_API s32 vktThreadSemDestroy(s32 semaphore);
VKT_API s32 vktThreadSemWait(s32 semaphore, s32 timeoutMs);
VKT_API s32 vktThreadSemPost(s32 semaphore);
VKT_API s32 vktThreadSemGetValue(s32 semaphore, s32* count);
VKT_API s32 vktThreadCallOnThread(s32 thread, void (*function)(void* systemData, void* userData), void* userData);

// ---- Calls marshalled to the message thread ----
using OSThreadCallFunction = u64 (*)(u64, u64, u64, u64, u64, u64, u64, u64, u64, u64, u64, u64);
constexpr s32 kOSThreadCallMaxArgs = 12;
VKT_API u64 vktOSThreadCall(const void* function, s32 count, ...);
VKT_API u64 vktOSThreadCallAsync(const void* function, s32 count, ...);
VKT_API u64 vktOSThreadCallV(const void* function, vktBool async, s32 count, const u64* args);
void OSThreadRunPending();
// The runtime thread whose marshalled call the message thread is running, or null.
vktThread* OSThreadCallCurrentCaller();
// The message thread's wait on a runtime semaphore (message 0x8401): 0 signalled, 1 not.
s32 OSThreadSemWaitMessage(s32 semaphore, s32 timeoutMs);
// Whether the message thread is inside such a wait right now.
bool OSThreadSemWaitActive();

// ---- The message thread ----
// The device module runs the loop (core/device/message_thread.cpp): it serves
// marshalled calls (0x8400), semaphore waits (0x8401) and hands every other
// message to the installed handler; the pump runs between messages.
constexpr u32 kMessageRunMarshalled = 0x8400;
constexpr u32 kMessageSemWait = 0x8401;
using MessageHandler = void (*)(u32 message, u64 param1, u64 param2);
using MessagePump = void (*)();
void MessageThreadInstall(MessageHandler handler, MessagePump pump, s32 pumpIntervalMs);
VKT_API s32 vktOSThreadStart();
VKT_API void vktOSThreadStop();
bool MessageThreadPost(u32 message, u64 param1, u64 param2);
u32 MessageThreadId();
bool MessageThreadIsCurrent();
