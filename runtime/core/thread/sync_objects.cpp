// Lock objects, semaphores and thread-local storage, and the runtime's tables
// of lock and semaphore descriptors.
//
// Lock descriptors (5000 + slot) and semaphore descriptors (6000 + slot) share
// the values 6000-9095. Every value is held in one table tagged with the kind
// of object it was created for, and a value is never handed out twice at once,
// so a lock descriptor can never act on a semaphore or the other way round.
#include <atomic>
#include <cstdarg>
#include <new>

#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "core/thread/thread_internal.h"

namespace plat = vkt::platform;

// ---- Lock objects and semaphores ----

struct LockObject {
  plat::OsLock* lock;
};

// Counted: a waiter keeps the object alive when its descriptor is destroyed
// under it (a post followed at once by a destroy is a normal ending).
struct SemaphoreObject {
  plat::OsSemaphore* semaphore;
  // Starts at 1 for the creator, and vktThreadSemCreate leaves that reference with the table.
  // SemaphoreFromDescriptorHeld adds one for a waiter and HandleClose takes one away; whoever
  // takes the last one frees the object.
  std::atomic<s32> references;
};

// Returns null when either the OS lock or its wrapper cannot be made. In the second case the OS
// lock is destroyed again, so a failed call leaves nothing behind.
LockObject* LockObjectCreate() {
  plat::OsLock* lock = plat::OsLockCreate();
  if (!lock) return nullptr;
  auto* object = new (std::nothrow) LockObject{lock};
  if (!object) plat::OsLockDestroy(lock);
  return object;
}

void LockObjectDestroy(LockObject* lock) {
  if (!lock) return;
  plat::OsLockDestroy(lock->lock);
  delete lock;
}

s32 LockObjectAcquire(LockObject* lock, s32 timeoutMs) {
  if (plat::OsLockAcquire(lock->lock, timeoutMs)) return 0;
  // A zero time-out is only a try, so a miss there is an ordinary answer and raises no error. A
  // thread without a runtime record gets the 1 but no error either.
  if (timeoutMs != 0 && vktThreadCurrentRecord())
    ThreadExtError(kThreadErrTimeout, 0, "VKT_THREAD_ERR_TIMEOUT");
  return 1;
}

void LockObjectRelease(LockObject* lock) { plat::OsLockRelease(lock->lock); }

SemaphoreObject* SemaphoreCreate(s32 initialCount) {
  // Refused before the cast: -1 as u32 would become a count of 4294967295.
  if (initialCount < 0) return nullptr;
  plat::OsSemaphore* semaphore = plat::OsSemaphoreCreate(static_cast<u32>(initialCount));
  if (!semaphore) return nullptr;
  auto* object = new (std::nothrow) SemaphoreObject{semaphore, 1};
  if (!object) plat::OsSemaphoreDestroy(semaphore);
  return object;
}

void SemaphorePost(SemaphoreObject* semaphore) { plat::OsSemaphorePost(semaphore->semaphore); }

s32 HandleWait(SemaphoreObject* semaphore, s32 timeoutMs) {
  return plat::OsSemaphoreWait(semaphore->semaphore, timeoutMs) ? 0 : 1;
}

void HandleClose(SemaphoreObject* semaphore) {
  // fetch_sub gives the count before the subtraction. With the table and one waiter holding on,
  // the first close sees 2 and returns, the second sees 1 and frees.
  if (!semaphore || semaphore->references.fetch_sub(1) != 1) return;
  plat::OsSemaphoreDestroy(semaphore->semaphore);
  delete semaphore;
}

// The count: take one without waiting; when that works, the count before was
// what is left plus the one taken, and the one taken is given back.
s32 SemaphoreTryCount(SemaphoreObject* semaphore) {
  if (!plat::OsSemaphoreWait(semaphore->semaphore, 0)) return 0;
  // With a count of 3 the wait leaves 2, the result is 2 + 1 = 3 and the post below restores 3.
  s32 count = plat::OsSemaphoreValue(semaphore->semaphore) + 1;
  plat::OsSemaphorePost(semaphore->semaphore);
  return count;
}

// ---- Thread-local storage ----

s32 vktTlsAlloc() { return plat::OsTlsAlloc(); }
void vktTlsFree(s32 slot) { plat::OsTlsFree(slot); }
s32 vktTlsSetValue(s32 slot, void* value) { return plat::OsTlsSet(slot, value) ? 1 : 0; }
void* vktTlsGetValue(s32 slot) { return plat::OsTlsGet(slot); }

// ---- The global runtime lock ----

namespace {

plat::OsLock* g_runtimeLock = nullptr;

void RuntimeLockAcquireImpl() {
  if (g_runtimeLock) plat::OsLockAcquire(g_runtimeLock, -1);
}
void RuntimeLockReleaseImpl() {
  if (g_runtimeLock) plat::OsLockRelease(g_runtimeLock);  // ignored unless the caller owns it
}
const RuntimeLockOps kRuntimeLockOps = {RuntimeLockAcquireImpl, RuntimeLockReleaseImpl};

}  // namespace

void RuntimeLockCreate() {
  if (!g_runtimeLock) g_runtimeLock = plat::OsLockCreate();
  RuntimeLockInstall(&kRuntimeLockOps);
}

void RuntimeLockDestroy() {
  // The hooks go first, so no acquire or release comes in through them once the lock below is
  // gone.
  RuntimeLockInstall(nullptr);
  if (g_runtimeLock) {
    plat::OsLockReleaseAll(g_runtimeLock);
    plat::OsLockDestroy(g_runtimeLock);
  }
  g_runtimeLock = nullptr;
}

// Called before a blocking wait: a thread that slept with the runtime lock could keep out the very
// thread that has to wake it. The returned depth goes to RuntimeLockReacquireAfterWait on the same
// thread; a lock held twice gives 2 and is taken back to depth 2.
u32 RuntimeLockReleaseForWait() {
  if (!g_runtimeLock || !ThunksInUse()) return 0;
  return plat::OsLockReleaseAll(g_runtimeLock);
}

void RuntimeLockReacquireAfterWait(u32 depth) {
  // Depth 0 means the caller gave nothing up, so it must not come out of the wait owning a level
  // it did not have.
  if (g_runtimeLock && depth) plat::OsLockAcquireDepth(g_runtimeLock, depth);
}

bool RuntimeLockHeldByCaller() { return g_runtimeLock && plat::OsLockHeldByCaller(g_runtimeLock); }

// ---- Descriptor tables ----

namespace {

// Free must stay the zero value: a value-initialised table starts out all free, and assigning
// SyncEntry{} frees an entry.
enum class SyncKind : u8 { Free, Lock, Semaphore };

// One entry per descriptor value from 5000 to 10095.
struct SyncEntry {
  SyncKind kind;
  LockObject* lock;
  vktThread* owner;  // the thread holding the lock, or null
  SemaphoreObject* semaphore;
};

constexpr s32 kSemOffset = kSemDescriptorBase - kLockDescriptorBase;  // 1000
// Both kinds index the same array from 5000. Descriptor 6500 is entry 1500 whether it was made as
// lock slot 1500 or as semaphore slot 500, so the entry can serve only one of them at a time.
constexpr s32 kSyncValues = kSemOffset + kSyncTableSize;              // 5096

struct SyncTables {
  plat::OsLock* lock;
  SyncEntry entries[kSyncValues];
  u32 lockAllocations;
  u32 semAllocations;
};
SyncTables* g_sync = nullptr;

// The entry of a descriptor of the given kind, or null.
SyncEntry* Find(s32 descriptor, SyncKind kind) {
  if (!g_sync) return nullptr;
  s32 base = kind == SyncKind::Lock ? kLockDescriptorBase : kSemDescriptorBase;
  if (descriptor < base || descriptor >= base + kSyncTableSize) return nullptr;
  SyncEntry* entry = &g_sync->entries[descriptor - kLockDescriptorBase];
  // The kind test turns away a value that is free or belongs to the other kind. Callers hold the
  // table lock, since the entry may be cleared or retagged by another thread otherwise.
  return entry->kind == kind ? entry : nullptr;
}

// Takes the first free value from the round-robin start; -1 when none.
s32 TakeValue(SyncKind kind) {
  // Each kind has its own counter, which moves on with every success, so a value just freed is not
  // the next one tried: with the counter at 5 and slot 5 free, slot 5 is taken and the next search
  // starts at 6. The result is an index into entries, not a descriptor.
  u32& allocations = kind == SyncKind::Lock ? g_sync->lockAllocations : g_sync->semAllocations;
  s32 offset = kind == SyncKind::Lock ? 0 : kSemOffset;
  for (s32 i = 0; i < kSyncTableSize; ++i) {
    s32 slot = static_cast<s32>((allocations + i) % kSyncTableSize);
    if (g_sync->entries[offset + slot].kind == SyncKind::Free) {
      ++allocations;
      g_sync->entries[offset + slot].kind = kind;
      return offset + slot;
    }
  }
  return -1;
}

void InvalidLock(s32 descriptor) { ThreadExtError(VKT_DEVICE_ERR_PARAM, 2, "Invalid vktThreadLock descriptor %#x", descriptor); }
void InvalidSem(s32 descriptor) { ThreadExtError(VKT_DEVICE_ERR_PARAM, 2, "Invalid vktThreadSem descriptor %#x", descriptor); }

struct SyncGuard {
  // Dereferences g_sync, so users test it for null before they create a guard.
  SyncGuard() { plat::OsLockAcquire(g_sync->lock, -1); }
  ~SyncGuard() { plat::OsLockRelease(g_sync->lock); }
};

}  // namespace

void SyncTablesInit() {
  if (g_sync) return;
  g_sync = new (std::nothrow) SyncTables{};
  if (g_sync) g_sync->lock = plat::OsLockCreate();
}

void SyncTablesTerminate() {
  if (!g_sync) return;
  for (SyncEntry& entry : g_sync->entries) {
    if (entry.kind == SyncKind::Lock) LockObjectDestroy(entry.lock);
    // Only the table's reference is dropped; a thread still waiting keeps its semaphore until its
    // own HandleClose.
    if (entry.kind == SyncKind::Semaphore) HandleClose(entry.semaphore);
  }
  plat::OsLockDestroy(g_sync->lock);
  delete g_sync;
  g_sync = nullptr;
}

SemaphoreObject* SemaphoreFromDescriptor(s32 descriptor) {
  if (!g_sync) return nullptr;
  SyncGuard guard;
  SyncEntry* entry = Find(descriptor, SyncKind::Semaphore);
  return entry ? entry->semaphore : nullptr;
}

SemaphoreObject* SemaphoreFromDescriptorHeld(s32 descriptor) {
  if (!g_sync) return nullptr;
  SyncGuard guard;
  SyncEntry* entry = Find(descriptor, SyncKind::Semaphore);
  if (!entry) return nullptr;
  // Counted while the table lock is still held. vktThreadSemDestroy clears the entry under the
  // same lock, so it cannot drop the table's reference between the lookup and this line.
  entry->semaphore->references.fetch_add(1);
  return entry->semaphore;
}

s32 vktThreadLockCreate() {
  if (!g_sync) return 0;
  LockObject* lock = LockObjectCreate();
  if (!lock) return 0;
  SyncGuard guard;
  s32 index = TakeValue(SyncKind::Lock);
  if (index < 0) {
    LockObjectDestroy(lock);
    return 0;
  }
  g_sync->entries[index].lock = lock;
  g_sync->entries[index].owner = nullptr;
  return kLockDescriptorBase + index;
}

s32 vktThreadLockDestroy(s32 descriptor) {
  LockObject* lock = nullptr;
  {
    if (!g_sync) return 1;
    SyncGuard guard;
    SyncEntry* entry = Find(descriptor, SyncKind::Lock);
    if (entry) {
      // The pointer is taken and the entry emptied in one locked step, so of two competing
      // destroys only one gets the object and the other reports an invalid descriptor.
      lock = entry->lock;
      *entry = SyncEntry{};
    }
  }
  if (!lock) {
    InvalidLock(descriptor);
    return 1;
  }
  LockObjectDestroy(lock);
  return 0;
}

s32 vktThreadLockAcquire(s32 descriptor, s32 timeoutMs) {
  SyncEntry* entry = nullptr;
  LockObject* lock = nullptr;
  if (g_sync) {
    SyncGuard guard;
    entry = Find(descriptor, SyncKind::Lock);
    if (entry) lock = entry->lock;
  }
  if (!lock) {
    InvalidLock(descriptor);
    return 1;
  }
  vktThread* self = vktThreadCurrentRecord();
  // The OS lock counts levels, but descriptor locks are not recursive: a second acquire by the
  // owner is an error, found here before any wait starts.
  if (plat::OsLockHeldByCaller(lock->lock)) {
    ThreadExtError(kThreadErrLockOwner, 1, "Attempt to acquire a lock already owned by the current thread");
    return 1;
  }
  // The order around the wait matters. The runtime lock is given up first so the holder can get
  // through the runtime to its release. ThreadBlockEnd may park this thread until a pause is over
  // and does not release the runtime lock itself, so the lock is taken back only afterwards.
  u32 depth = RuntimeLockReleaseForWait();
  ThreadBlockBegin();
  s32 result = LockObjectAcquire(lock, timeoutMs);
  ThreadBlockEnd();
  RuntimeLockReacquireAfterWait(depth);
  if (result == 0) entry->owner = self;
  return result;
}

s32 vktThreadLockRelease(s32 descriptor) {
  SyncEntry* entry = nullptr;
  if (g_sync) {
    SyncGuard guard;
    entry = Find(descriptor, SyncKind::Lock);
  }
  if (!entry) {
    InvalidLock(descriptor);
    return 1;
  }
  LockObject* lock = entry->lock;
  if (!plat::OsLockHeldByCaller(lock->lock)) {
    if (plat::OsLockIsHeld(lock->lock))
      ThreadExtError(kThreadErrLockOwner, 1, "Attempt to release a lock (%p) not owned by the current thread",
                     reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)));
    else
      ThreadExtError(kThreadErrLockOwner, 1, "Attempt to release a lock (%p) which is not currently locked",
                     reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)));
    return 1;
  }
  // Cleared while the lock is still ours; done after the release, it could wipe out the owner
  // written by the next thread to acquire.
  entry->owner = nullptr;
  LockObjectRelease(lock);
  return 0;
}

s32 vktThreadSemCreate(s32 initialCount) {
  if (!g_sync) return 0;
  SemaphoreObject* semaphore = SemaphoreCreate(initialCount);
  if (!semaphore) return 0;
  SyncGuard guard;
  s32 index = TakeValue(SyncKind::Semaphore);
  if (index < 0) {
    HandleClose(semaphore);
    return 0;
  }
  g_sync->entries[index].semaphore = semaphore;
  // The index counts from the lock base for semaphores too: the first one takes entry 1000 and
  // becomes 5000 + 1000 = 6000.
  return kLockDescriptorBase + index;
}

s32 vktThreadSemDestroy(s32 descriptor) {
  SemaphoreObject* semaphore = nullptr;
  if (g_sync) {
    SyncGuard guard;
    SyncEntry* entry = Find(descriptor, SyncKind::Semaphore);
    if (entry) {
      semaphore = entry->semaphore;
      *entry = SyncEntry{};
    }
  }
  if (!semaphore) {
    InvalidSem(descriptor);
    return 1;
  }
  HandleClose(semaphore);
  return 0;
}

s32 vktThreadSemWait(s32 descriptor, s32 timeoutMs) {
  SemaphoreObject* semaphore = SemaphoreFromDescriptorHeld(descriptor);
  if (!semaphore) {
    InvalidSem(descriptor);
    return 1;
  }
  s32 result;
  // A poll cannot block, so it keeps the runtime lock and leaves the blocked mark alone.
  if (timeoutMs == 0) {
    result = HandleWait(semaphore, 0);
  } else {
    u32 depth = RuntimeLockReleaseForWait();
    ThreadBlockBegin();
    result = HandleWait(semaphore, timeoutMs < 0 ? -1 : timeoutMs);
    ThreadBlockEnd();
    RuntimeLockReacquireAfterWait(depth);
  }
  HandleClose(semaphore);  // drops the waiter's reference
  return result;
}

s32 vktThreadSemPost(s32 descriptor) {
  SemaphoreObject* semaphore = SemaphoreFromDescriptor(descriptor);
  if (!semaphore) {
    InvalidSem(descriptor);
    return 1;
  }
  SemaphorePost(semaphore);
  return 0;
}

s32 vktThreadSemGetValue(s32 descriptor, s32* count) {
  SemaphoreObject* semaphore = SemaphoreFromDescriptor(descriptor);
  if (!semaphore) {
    InvalidSem(descriptor);
    return 1;
  }
  s32 value = SemaphoreTryCount(semaphore);
  if (count) *count = value;
  return 0;
}
