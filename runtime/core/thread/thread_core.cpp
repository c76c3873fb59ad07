// Runtime threads: the loader thread and the application's threads, their
// per-thread state, their ends, the pause handshake and the wind-down when
// the application ends.
#include <cstring>
#include <new>

#include "core/api/api_table.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/memory/memory.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/shared_mark.h"
#include "core/thread/thread_internal.h"
#include "core/timer/timer.h"

namespace plat = vkt::platform;

// Per-thread registrations of the device-callback registry end with the thread.
void CallbackThreadEnd(const vktThread* thread);

// Zero-filled before ThreadCoreInit fills it and again at the end of ThreadCoreTerminate.
// ThreadAttach relies on that: a null moduleLock tells it there is no table to search.
ThreadCoreState g_threadCore;

namespace {

// Null on a thread that was not attached and again after ThreadDetach. Much of the code below
// takes null as "not a runtime thread" and returns early.
thread_local ThreadLocalState* t_state = nullptr;

// Guards the thread table: which slots are in use, who is joining and the state pointers. Marks
// read without it go through MarkGet and MarkSet.
struct ModuleGuard {
  ModuleGuard() { plat::OsLockAcquire(g_threadCore.moduleLock, -1); }
  ~ModuleGuard() { plat::OsLockRelease(g_threadCore.moduleLock); }
};

// The wake semaphore is the runtime's own, so trouble with it is kept out of the errors the
// application sees.
s32 WakeSemaphoreCreate() {
  ErrorSuppressScope quiet;
  return vktThreadSemCreate(0);
}
void WakeSemaphoreDestroy(s32 semaphore) {
  ErrorSuppressScope quiet;
  vktThreadSemDestroy(semaphore);
}
const ThreadRecordHooks kRecordHooks = {WakeSemaphoreCreate, WakeSemaphoreDestroy};

// The slot number plus 4000: slot 3 is descriptor 4003. FromDescriptor is the inverse and accepts
// 4000 to 4127.
s32 Descriptor(const vktThread* thread) {
  return kThreadDescriptorBase + static_cast<s32>(thread - g_threadCore.threads);
}

// A live record by descriptor (not being joined), or null.
vktThread* FromDescriptor(s32 descriptor) {
  if (descriptor < kThreadDescriptorBase || descriptor >= kThreadDescriptorBase + kThreadTableSize) return nullptr;
  vktThread* thread = &g_threadCore.threads[descriptor - kThreadDescriptorBase];
  // A record being joined is hidden, so a second join, a detach or a cancel gets an invalid
  // descriptor instead of a record about to be freed. Call it with the module lock held.
  return thread->inUse && !thread->joining ? thread : nullptr;
}

void InvalidThread(s32 descriptor) {
  ThreadExtError(VKT_DEVICE_ERR_PARAM, 2, "Invalid vktThread descriptor %#x", descriptor);
}

// Lowers the live count once per thread, whichever of exit, detach or join comes last.
void Uncount(vktThread* thread) {
  // The flag makes repeated calls harmless: a detached thread is uncounted at its exit, and the
  // later JoinAndFree finds the flag down and leaves the count alone. Callers hold the module
  // lock.
  if (!thread->counted) return;
  thread->counted = false;
  MarkAdd(g_threadCore.liveThreads, -1);
}

void FreeRecord(vktThread* thread) { std::memset(thread, 0, sizeof *thread); }

// Joins a thread that has finished and frees its record; the caller marked it joining.
bool JoinAndFree(vktThread* thread) {
  // The OS join runs without the module lock, because a finished thread may still need that lock
  // for ThreadDetach and the rest of its exit. If the join fails, the mark is taken back so the
  // record can be found again.
  if (!plat::OsThreadJoin(PlatformThread(thread))) {
    ModuleGuard guard;
    thread->joining = false;
    return false;
  }
  ModuleGuard guard;
  Uncount(thread);
  FreeRecord(thread);
  return true;
}

// Joins every finished detached thread other than the caller's.
void ReapFinishedDetached() {
  vktThread* self = vktThreadCurrentRecord();
  vktThread* reap[kThreadTableSize];
  s32 count = 0;
  {
    ModuleGuard guard;
    for (vktThread& t : g_threadCore.threads) {
      // The caller is left out because it cannot join itself. A null handle means the loader,
      // which was not created here, or a thread whose creator has not stored the handle yet.
      // Setting joining under the lock claims the record for this call.
      if (t.inUse && &t != self && MarkGet(t.finished) && t.detached && !t.joining && t.handle) {
        t.joining = true;
        reap[count++] = &t;
      }
    }
  }
  for (s32 i = 0; i < count; ++i) JoinAndFree(reap[i]);
}

void AttachState(vktThread* thread) {
  auto* state = static_cast<ThreadLocalState*>(vktMallocOS(sizeof(ThreadLocalState)));
  // Without memory for the state the thread stays unattached, and vktThreadCurrentRecord returns
  // null on it.
  if (!state) return;
  state->thread = thread;
  state->record = nullptr;
  {
    ModuleGuard guard;
    thread->state = state;
  }
  // Set before the calls below, so that vktThreadCurrentRecord already answers for this thread
  // while its other per-thread state is being built.
  t_state = state;
  ExecContextThreadInit();
  StackSwitchThreadInit();
  ThreadRecord* record = ThreadRecordCreate();
  {
    // Other threads reach the record through thread->state (to wake this one).
    ModuleGuard guard;
    state->record = record;
  }
  TimerThreadInit();
  if (SubsystemIsOn(SUBSYS_MEMORY)) MemoryThreadAttach();
}

// Carries the arguments of ThreadCreate to the new thread. It is allocated by the creator and
// freed by ThreadStart, which works from its own copy.
struct ThreadStartBlock {
  vktThread* thread;
  vktThreadFunction function;
  void* argument;
  s32 stackSize;
  void* stackMemory;
  bool internal;
};

void ThreadStart(void* p) {
  ThreadStartBlock start = *static_cast<ThreadStartBlock*>(p);
  RuntimeLockAcquire();
  {
    ModuleGuard guard;
    // The new thread may get here before its creator has stored the id, so both write it, each
    // under the module lock.
    start.thread->osThreadId = plat::OsThreadCurrentId();
  }
  AttachState(start.thread);
  ErrorDepthRaise();
  vktFreeOS(p);
  RuntimeLockRelease();
  if (!start.internal && vktStackSwitchIsEnabled()) {
    // The thread's exit is handled when its execution context ends.
    RunOnNewStack(start.function, start.argument, start.stackSize, start.stackMemory);
  } else {
    // Without an execution context the function runs right on the OS thread's stack, and its
    // return value becomes the exit code.
    ThreadExitHandling(start.function(start.argument), false);
  }
}

// Ends the calling thread: the work of vktThreadExit and of a noticed cancel.
void ThreadExitNow(s32 exitCode, bool fromThreadExit) {
  vktThread* self = vktThreadCurrentRecord();
  if (!self) return;
  u32 depth = RuntimeLockReleaseForWait();
  if (ThreadIsLoaderThread()) {
    // vktThreadExit on the loader means the other threads may go on. ThreadWindDown reads this
    // flag and then waits for them without cancelling and without a time limit.
    if (fromThreadExit) g_threadCore.windDown = false;
    AppYieldToLoader();
    RuntimeLockReacquireAfterWait(depth);  // no application to leave: carry on
    return;
  }
  if (vktStackSwitchIsEnabled() && ExecContextCurrent() != ExecContextRoot()) {
    // The cleanup is application code: it runs on the application's stack.
    if (vktThreadCleanup cleanup = self->cleanup) {
      // Forgotten before it is called, so the exit handling that follows cannot run it a second
      // time.
      self->cleanup = nullptr;
      if (StackSwitchOnRuntimeStack())
        CallOnAppStack(reinterpret_cast<const void*>(cleanup), 0, reinterpret_cast<u64>(self->argument), 0, 0, 0, 0);
      else
        cleanup(nullptr, self->argument);
    }
    ExecContextExit(nullptr, exitCode);  // resumes the thread's start; not here again
  }
  ThreadExitHandling(exitCode, false);
  plat::OsThreadExitCurrent();
}

bool OtherApplicationThreadsBlocked(const vktThread* self) {
  // Internal threads do not take part in a pause, and a finished thread needs no stopping. The
  // caller holds the module lock so that slots do not change during the scan.
  for (const vktThread& t : g_threadCore.threads)
    if (t.inUse && &t != self && !t.internal && !MarkGet(t.finished) && !MarkGet(t.blocked)) return false;
  return true;
}

}  // namespace

// ---- Switchboard entries ----

s32 ThreadCoreInit() {
  if (SubsystemIsOn(SUBSYS_THREADCORE)) return 0;
  std::memset(&g_threadCore, 0, sizeof g_threadCore);
  vktStateBlockInit(STATE_THREAD, nullptr, 0);
  g_threadCore.moduleLock = plat::OsLockCreate();
  g_threadCore.windDown = true;
  // This 1 is the loader itself, which is why its record is marked counted below without another
  // increment.
  g_threadCore.liveThreads = 1;
  g_threadCore.threadEnded = plat::OsSemaphoreCreate(0);
  g_threadCore.suspendPoint = plat::OsSemaphoreCreate(0);
  g_threadCore.resume = plat::OsSemaphoreCreate(0);
  if (!g_threadCore.moduleLock || !g_threadCore.threadEnded || !g_threadCore.suspendPoint || !g_threadCore.resume)
    return 1;
  // The descriptor tables and the record hooks must be ready before AttachState creates the
  // loader's record, whose wake semaphore comes from them. The subsystem is marked on before it
  // too, as vktThreadCurrentRecord returns null while it is off.
  SyncTablesInit();
  OSThreadCallInit();
  ThreadRecordInstallHooks(&kRecordHooks);
  SubsystemMarkOn(SUBSYS_THREADCORE);

  vktThread* loader = &g_threadCore.threads[0];
  loader->inUse = true;
  loader->counted = true;
  // Nobody can join the loader: vktThreadJoin on its descriptor 4000 reports a detached thread.
  // Its exit handling lowers the live count by itself for the same reason.
  loader->detached = 1;
  loader->osThreadId = plat::OsThreadCurrentId();
  // Slot 0 is taken, so the first created thread gets slot 1, descriptor 4001.
  g_threadCore.allocations = 1;
  AttachState(loader);
  g_threadCore.mainThreadId = loader->osThreadId;

  RuntimeLockCreate();
  RuntimeLockAcquire();
  return 0;
}

void ThreadCoreTerminate() {
  if (!SubsystemIsOn(SUBSYS_THREADCORE)) return;
  vktThread* loader = &g_threadCore.threads[0];
  // Only a calling thread that still has its state can do this exit. The loader has no handle to
  // join, so its record is freed directly. All of it comes before the locks and semaphores go,
  // because the exit handling uses them.
  if (loader->inUse && loader->osThreadId == g_threadCore.mainThreadId && t_state) {
    ThreadExitHandling(0, true);
    FreeRecord(loader);
  }
  SyncTablesTerminate();
  OSThreadCallTerminate();
  plat::OsSemaphoreDestroy(g_threadCore.threadEnded);
  plat::OsSemaphoreDestroy(g_threadCore.suspendPoint);
  plat::OsSemaphoreDestroy(g_threadCore.resume);
  plat::OsLockDestroy(g_threadCore.moduleLock);
  RuntimeLockDestroy();
  ThreadRecordInstallHooks(nullptr);
  SubsystemMarkOff(SUBSYS_THREADCORE);
  std::memset(&g_threadCore, 0, sizeof g_threadCore);
  vktStateBlockClear(STATE_THREAD, nullptr, 0);
}

// ---- Per-thread state ----

void ThreadAttach() {
  // Does nothing on a thread that is already attached or while the module is down.
  if (t_state || !g_threadCore.moduleLock) return;
  u32 self = plat::OsThreadCurrentId();
  vktThread* thread = nullptr;
  {
    ModuleGuard guard;
    for (vktThread& t : g_threadCore.threads)
      if (t.inUse && t.osThreadId == self && !t.state) thread = &t;
  }
  if (thread) AttachState(thread);
}

void ThreadDetach() {
  ThreadLocalState* state = t_state;
  if (!state) return;
  // Held to the end, so ThreadWakeFromYield, which follows thread->state under the same lock, sees
  // either a complete state or null. The releases below run while t_state is still set.
  ModuleGuard guard;
  CallbackThreadEnd(state->thread);
  if (SubsystemIsOn(SUBSYS_MEMORY)) MemoryThreadDetach();
  TimerThreadEnd();
  StackSwitchThreadRelease();
  ExecContextThreadRelease();
  ThreadRecordRelease();
  state->thread->state = nullptr;
  t_state = nullptr;
  vktFreeOS(state);
}

vktThread* vktThreadCurrentRecord() {
  ThreadLocalState* state = t_state;
  return state && SubsystemIsOn(SUBSYS_THREADCORE) ? state->thread : nullptr;
}

bool ThreadIsLoaderThread() {
  // An id of 0 means ThreadCoreInit has not recorded the loader yet; until then the calling thread
  // counts as the loader.
  return g_threadCore.mainThreadId == 0 || plat::OsThreadCurrentId() == g_threadCore.mainThreadId;
}

u32 ThreadMainId() { return g_threadCore.mainThreadId; }
bool ThreadCountAboveOne() { return MarkGet(g_threadCore.liveThreads) > 1; }
bool ThreadsUsable() { return ThreadsInUseBySettings(); }

// ---- Threads ----

s32 ThreadCreate(vktThreadFunction function, void* argument, vktThreadCleanup cleanup, s32 stackSize,
                 void* stackMemory, bool internal) {
  if (!SubsystemIsOn(SUBSYS_THREADCORE) || !function) return 0;
  // Finished detached threads keep their slots until someone joins them, so they are collected
  // first to make room.
  ReapFinishedDetached();
  if (stackSize <= 0) stackSize = StackSwitchAppStackSize();
  vktThread* thread = nullptr;
  {
    ModuleGuard guard;
    for (s32 i = 0; i < kThreadTableSize; ++i) {
      // The search starts after the last allocation, which delays reuse of a freed descriptor.
      // With allocations at 130 it begins at 130 % 128 = slot 2 and wraps round the table.
      s32 slot = static_cast<s32>((g_threadCore.allocations + i) % kThreadTableSize);
      if (!g_threadCore.threads[slot].inUse) {
        thread = &g_threadCore.threads[slot];
        ++g_threadCore.allocations;
        break;
      }
    }
    if (!thread) return 0;
    std::memset(thread, 0, sizeof *thread);
    thread->inUse = true;
    thread->counted = true;
    thread->cleanup = cleanup;
    thread->argument = argument;
    thread->internal = internal ? 1 : 0;
    // Counted before the OS thread exists, so a thread that ends at once still has its own count
    // to give back.
    MarkAdd(g_threadCore.liveThreads, 1);
  }
  auto* start = static_cast<ThreadStartBlock*>(vktMallocOS(sizeof(ThreadStartBlock)));
  plat::OsThread* handle = nullptr;
  u32 osId = 0;
  if (start) {
    *start = {thread, function, argument, stackSize, stackMemory, internal};
    // With stack switching the function runs in an execution context of the
    // requested size; the OS thread itself gets the platform's default stack.
    size_t osStack = vktStackSwitchIsEnabled() && !internal ? 0 : static_cast<size_t>(stackSize);
    handle = plat::OsThreadCreate(ThreadStart, start, osStack, &osId);
  }
  ModuleGuard guard;
  // Reached when either the start block or the OS thread could not be made. The record is zeroed
  // first, which drops its counted flag, so the live count is lowered directly and not through
  // Uncount.
  if (!handle) {
    vktFreeOS(start);
    FreeRecord(thread);
    MarkAdd(g_threadCore.liveThreads, -1);
    return 0;
  }
  // From here on ReapFinishedDetached may take the record; it skips one without a handle even if
  // the thread has already finished.
  thread->handle = reinterpret_cast<vktPlatformThread*>(handle);
  thread->osThreadId = osId;
  return Descriptor(thread);
}

// Does its work once per attached thread, since ThreadDetach clears t_state and a later call
// returns at the top. With lockHeld the caller passes in one level of the runtime lock, and the
// release further down gives that level up.
void ThreadExitHandling(s32 exitCode, bool lockHeld) {
  ThreadLocalState* state = t_state;
  if (!state) return;
  vktThread* thread = state->thread;
  if (vktThreadCleanup cleanup = thread->cleanup) {
    thread->cleanup = nullptr;
    // The cleanup is application code, so it runs without the runtime lock.
    u32 depth = RuntimeLockReleaseForWait();
    cleanup(nullptr, thread->argument);
    RuntimeLockReacquireAfterWait(depth);
  }
  if (!lockHeld || !RuntimeLockHeldByCaller()) RuntimeLockAcquire();
  thread->exitCode = exitCode;
  // Set after the exit code and before the post to threadEnded, so a wind-down woken by that post
  // finds the thread finished when it counts.
  MarkSet<u8>(thread->finished, 1);
  ThreadDetach();
  {
    ModuleGuard guard;
    // A thread that can still be joined stays in the live count until its join or detach.
    if (thread->detached) Uncount(thread);
  }
  plat::OsSemaphorePost(g_threadCore.threadEnded);
  RuntimeLockRelease();
  // An ended thread counts as blocked.
  MarkSet<u8>(thread->blocked, 1);
  // The blocked mark is already up, so a ThreadSuspendOthers woken here finds it in its scan.
  // Writing it this late is possible because joiners free the record only after the OS thread has
  // ended.
  if (MarkGet(g_threadCore.suspendRequests) > 0) plat::OsSemaphorePost(g_threadCore.suspendPoint);
}

void ThreadCancelPoint() {
  ThreadLocalState* state = t_state;
  if (!state) return;
  vktThread* thread = state->thread;
  if (MarkGet(thread->cancelRequested) && !thread->cancelNoticed) {
    // Noted before the exit starts: cleanup code may pass another cancel point, and that one must
    // not start the exit again.
    thread->cancelNoticed = 1;
    ThreadExitNow(0, false);
  }
}

void ThreadRunPendingCleanup() {
  ThreadLocalState* state = t_state;
  if (!state) return;
  vktThread* thread = state->thread;
  if (vktThreadCleanup cleanup = thread->cleanup) {
    // Taken off the record first, so the exit handling later finds nothing left to run.
    thread->cleanup = nullptr;
    cleanup(nullptr, thread->argument);
  }
}

void ThreadFinishFromNewStack(s32 result) { ThreadExitHandling(result, false); }

// ---- Blocking and the pause handshake ----

void ThreadBlockBegin() {
  vktThread* self = vktThreadCurrentRecord();
  if (!self) return;
  // The mark goes up before the post, so the thread asking for the pause sees it when the post
  // wakes it to look again.
  MarkSet<u8>(self->blocked, 1);
  if (MarkGet(g_threadCore.suspendRequests) > 0) plat::OsSemaphorePost(g_threadCore.suspendPoint);
}

void ThreadBlockEnd() {
  vktThread* self = vktThreadCurrentRecord();
  if (!self) return;
  // Comes before the mark is cleared: a thread whose wait ends during a pause stays counted as
  // stopped and is held here. It passes false because the waits in this module take the runtime
  // lock back only after this call.
  ThreadSuspendPoint(false);
  MarkSet<u8>(self->blocked, 0);
}

void ThreadSuspendPoint(bool releaseRuntimeLock) {
  vktThread* self = vktThreadCurrentRecord();
  // The loader thread is not held at a suspend point.
  if (!self || ThreadIsLoaderThread()) return;
  while (MarkGet(g_threadCore.suspendRequests) > 0) {
    // Saved and restored because the caller may already be blocked: coming from ThreadBlockEnd the
    // mark is 1 and must stay 1, while a running thread goes back to 0.
    u8 wasBlocked = MarkGet(self->blocked);
    MarkSet<u8>(self->blocked, 1);
    plat::OsSemaphorePost(g_threadCore.suspendPoint);
    u32 depth = releaseRuntimeLock ? RuntimeLockReleaseForWait() : 0;
    plat::OsSemaphoreWait(g_threadCore.resume, -1);
    RuntimeLockReacquireAfterWait(depth);
    MarkSet(self->blocked, wasBlocked);
  }
}

s32 ThreadSuspendOthers(s32 timeoutMs) {
  if (!SubsystemIsOn(SUBSYS_THREADCORE)) return 0;
  vktThread* self = vktThreadCurrentRecord();
  // Requests nest, and this one stays raised even when the call returns 1 on a time-out;
  // ThreadResumeOthers is what lowers it.
  MarkAdd(g_threadCore.suspendRequests, 1);
  // Takes away resume posts left from an earlier pause. ThreadResumeOthers posts once per record
  // in use: with 5 records and 2 threads waiting, 3 posts stay behind and would let threads slip
  // through this pause.
  while (plat::OsSemaphoreWait(g_threadCore.resume, 0)) {
  }
  s64 deadline = plat::OsMonotonicMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    {
      ModuleGuard guard;
      if (OtherApplicationThreadsBlocked(self)) return 0;
    }
    s64 remaining = deadline - plat::OsMonotonicMs();
    // Checked after the scan, so a time-out of 0, or a negative one, which counts as 0, still
    // looks at the threads once.
    if (remaining <= 0) return 1;
    // The others may need the runtime lock to reach a point where they stop.
    u32 depth = RuntimeLockReleaseForWait();
    plat::OsSemaphoreWait(g_threadCore.suspendPoint, static_cast<s32>(remaining));
    RuntimeLockReacquireAfterWait(depth);
  }
}

void ThreadResumeOthers() {
  if (MarkGet(g_threadCore.suspendRequests) <= 0) return;
  // With two pauses open the first resume goes from 2 to 1 and wakes nobody.
  if (MarkAdd(g_threadCore.suspendRequests, -1) > 0) return;
  ModuleGuard guard;
  for (const vktThread& t : g_threadCore.threads)
    if (t.inUse) plat::OsSemaphorePost(g_threadCore.resume);
}

void ThreadWakeFromYield(vktThread* target) {
  if (!SubsystemIsOn(SUBSYS_THREADCORE)) return;
  // Keeps the state and record of each thread from being released during the walk. The semaphore
  // lookup takes the descriptor table's lock inside this one, so code holding that lock must not
  // ask for the module lock.
  ModuleGuard guard;
  for (vktThread& t : g_threadCore.threads) {
    if (!t.inUse || MarkGet(t.finished) || !t.state || !t.state->record || !t.state->record->wakeSemaphore) continue;
    ThreadRecord* record = t.state->record;
    bool untilEvent = MarkGet(record->yieldUntilEventDepth) > 0;
    // Set before the post, so the woken thread finds it. A thread yielding until an event is woken
    // whatever the target is, which is why the walk covers the whole table.
    if (untilEvent) MarkSet(record->unyield, true);
    if (&t == target || !target || untilEvent) {
      SemaphoreObject* wake = SemaphoreFromDescriptor(record->wakeSemaphore);
      // Posts only at a count of 0, so repeated wakes do not pile up and cut several later yields
      // short.
      if (wake && SemaphoreTryCount(wake) == 0) SemaphorePost(wake);
    }
  }
}

// ---- Wind-down ----

namespace {

// Step 1: detach (join) the finished, mark the rest detached and cancel them.
void WindDownCancelOthers(const vktThread* self, bool cancel) {
  vktThread* reap[kThreadTableSize];
  s32 count = 0;
  vktThread* toCancel[kThreadTableSize];
  s32 cancelCount = 0;
  {
    ModuleGuard guard;
    for (vktThread& t : g_threadCore.threads) {
      // Internal threads are left alone, and a record marked joining already belongs to another
      // caller.
      if (!t.inUse || &t == self || t.internal || t.joining) continue;
      if (MarkGet(t.finished) && !t.detached) {
        t.detached = 1;
        t.joining = true;
        reap[count++] = &t;
      } else if (cancel && !MarkGet(t.finished)) {
        // Detached now, so the thread lowers the live count at its own exit and
        // ReapFinishedDetached can collect it.
        t.detached = 1;
        if (!MarkGet(t.cancelRequested)) {
          MarkSet<u8>(t.cancelRequested, 1);
          toCancel[cancelCount++] = &t;
        }
      }
    }
  }
  // Both loops run after the module lock is dropped, because the threads being joined may need it
  // to finish their exit.
  for (s32 i = 0; i < count; ++i) JoinAndFree(reap[i]);
  for (s32 i = 0; i < cancelCount; ++i) ThreadWakeFromYield(toCancel[i]);
}

struct WindDownCount {
  s32 remaining;   // unfinished, or finished and not detached (the loader included)
  s32 unfinished;  // the loader included
};

// The loader plus one running thread and one finished but not detached thread gives remaining 3
// and unfinished 2.
WindDownCount CountRemaining() {
  ModuleGuard guard;
  WindDownCount c{0, 0};
  for (const vktThread& t : g_threadCore.threads) {
    if (!t.inUse || t.internal) continue;
    if (!MarkGet(t.finished)) {
      ++c.remaining;
      ++c.unfinished;
    } else if (!t.detached) {
      ++c.remaining;
    }
  }
  return c;
}

}  // namespace

ThreadWindDownResult ThreadWindDown(s32 timeoutMs) {
  if (!SubsystemIsOn(SUBSYS_THREADCORE)) return kWindDownComplete;
  vktThread* self = vktThreadCurrentRecord();
  bool cancel = g_threadCore.windDown;
  // Only cancelled threads are waited for with a bound: threads the
  // application left running on purpose (vktThreadExit on the loader) end on their own.
  s64 deadline = plat::OsMonotonicMs() + timeoutMs;
  WindDownCancelOthers(self, cancel);
  ThreadWindDownResult result = kWindDownComplete;
  for (;;) {
    // Old posts are cleared before the count, not after. A thread marks itself finished before it
    // posts, so an end before this point shows in the count and a later one leaves a post for the
    // wait below.
    while (plat::OsSemaphoreWait(g_threadCore.threadEnded, 0)) {
    }
    WindDownCount c = CountRemaining();
    // The loader counts as one, so below 2 means no other application thread is left.
    if (c.remaining < 2) break;
    if (c.unfinished < 2) {
      // Only records of finished threads are left: join them.
      WindDownCancelOthers(self, false);
      continue;
    }
    // -1 waits without limit, which applies only when nothing was cancelled.
    s32 wait = -1;
    if (cancel) {
      s64 remaining = deadline - plat::OsMonotonicMs();
      if (remaining <= 0) {
        result = kWindDownThreadsLeftRunning;
        break;
      }
      wait = static_cast<s32>(remaining);
    }
    u32 depth = RuntimeLockReleaseForWait();
    ThreadBlockBegin();
    plat::OsSemaphoreWait(g_threadCore.threadEnded, wait);
    ThreadBlockEnd();
    RuntimeLockReacquireAfterWait(depth);
    // Repeated after each wait to join what has finished and to cancel threads started in the
    // meantime.
    WindDownCancelOthers(self, cancel);
  }
  // Cancelled threads were marked detached, so the loop ignores them once finished; their records
  // are collected here.
  ReapFinishedDetached();
  if (result != kWindDownComplete) {
    // Less the loader: a count of 3 reports 2 threads.
    s32 left = CountRemaining().unfinished - 1;
    RuntimeErrorPrintf("%d application thread(s) did not end after being cancelled; the game module stays loaded",
                       left);
  }
  return result;
}

// ---- The vktThread entries on threads ----

s32 vktThreadGetCount() { return MarkGet(g_threadCore.liveThreads); }

// Creates an application thread, not an internal one, so pauses wait for it and the wind-down may
// cancel it.
s32 vktThreadCreate(vktThreadFunction function, void* argument, vktThreadCleanup cleanup, s32 stackSize,
                    void* stackMemory) {
  return ThreadCreate(function, argument, cleanup, stackSize, stackMemory, false);
}

s32 vktThreadGetCurrent() {
  vktThread* self = vktThreadCurrentRecord();
  if (!self) return 0;
  if (self < g_threadCore.threads || self >= g_threadCore.threads + kThreadTableSize) return -1;
  return Descriptor(self);
}

void vktThreadExit(s32 exitCode) { ThreadExitNow(exitCode, true); }

// Passes false to ThreadExitNow, which leaves windDown as it is: a loader thread leaving this way
// does not by itself switch the later wind-down to waiting without a limit.
void ThreadExitForDevice(s32 exitCode) {
  if (!SubsystemIsOn(SUBSYS_THREADCORE)) return;
  WindDownCancelOthers(vktThreadCurrentRecord(), true);
  ThreadExitNow(exitCode, false);
}

// A running thread is only marked and uncounts itself at its exit. One that has already finished
// is joined and freed here, as its exit handling may have run without seeing the mark.
s32 vktThreadDetach(s32 descriptor) {
  vktThread* thread;
  {
    ModuleGuard guard;
    thread = FromDescriptor(descriptor);
    if (thread && !thread->detached) {
      thread->detached = 1;
      if (MarkGet(thread->finished)) {
        thread->joining = true;
      } else {
        return 0;
      }
    }
  }
  if (!thread) {
    InvalidThread(descriptor);
    return 1;
  }
  // FromDescriptor does not return a record that is being joined, so joining is set here only if
  // this call set it; otherwise the thread was detached before.
  if (!thread->joining) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 1, "thread already detached");
    return 1;
  }
  JoinAndFree(thread);
  return 0;
}

s32 vktThreadJoin(s32 descriptor, s32* exitCode) {
  vktThread* thread;
  bool detached = false;
  {
    ModuleGuard guard;
    thread = FromDescriptor(descriptor);
    if (thread) {
      detached = thread->detached;
      // Claims the record until it is freed or the join fails, which keeps other joins, detaches,
      // cancels and the wind-down away from it.
      if (!detached) thread->joining = true;
    }
  }
  if (!thread) {
    InvalidThread(descriptor);
    return 1;
  }
  if (detached) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 1, "attempt to join with detached thread");
    return 1;
  }
  // The ending thread takes the runtime lock in ThreadExitHandling, so joining it with that lock
  // held would never return.
  u32 depth = RuntimeLockReleaseForWait();
  ThreadBlockBegin();
  bool joined = plat::OsThreadJoin(PlatformThread(thread));
  ThreadRecord* record = ThreadRecordGet();
  if (!record || !record->inYield) ThreadSuspendPoint(false);
  ThreadBlockEnd();
  RuntimeLockReacquireAfterWait(depth);
  ModuleGuard guard;
  if (!joined) {
    thread->joining = false;
    ThreadExtError(VKT_DEVICE_ERR_GENERIC, 1, "Join_platform failed");
    return 1;
  }
  // Read before FreeRecord zeroes the record.
  if (exitCode) *exitCode = thread->exitCode;
  Uncount(thread);
  FreeRecord(thread);
  return 0;
}

// Only places a request: the target ends itself at its next ThreadCancelPoint. The second cancel
// of one thread is reported as an error.
s32 vktThreadCancel(s32 descriptor) {
  vktThread* self = vktThreadCurrentRecord();
  vktThread* thread;
  bool already = false;
  {
    // The record is looked up and marked under the lock that frees records,
    // so a thread ending meanwhile cannot hand its slot to another.
    ModuleGuard guard;
    thread = FromDescriptor(descriptor);
    if (thread && thread != self) {
      already = MarkGet(thread->cancelRequested) != 0;
      if (!already) MarkSet<u8>(thread->cancelRequested, 1);
    }
  }
  if (!thread) {
    InvalidThread(descriptor);
    return 1;
  }
  if (thread == self) {
    ThreadExtError(VKT_DEVICE_ERR_PARAM, 1, "attempt to cancel self");
    return 1;
  }
  if (already) {
    ThreadExtError(VKT_DEVICE_ERR_ALREADY_REG, 1, "thread already cancelled");
    return 1;
  }
  // The target may be asleep in a yield, where it would not reach a cancel point. The call takes
  // the module lock itself, so it comes after the guarded block.
  ThreadWakeFromYield(thread);
  return 0;
}
