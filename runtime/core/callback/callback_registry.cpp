// The registrations: 128 bucket chains of records keyed by (device, callback
// id). The registry has a lock of its own: events are raised on the message
// thread, the sound threads and others while the application registers and
// unregisters, so every read of a chain takes a snapshot under that lock and
// every change happens under it; nobody walks a chain without it.
#include <cstring>

#include "core/callback/callback_internal.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"

namespace plat = vkt::platform;

// Keeps the registered callback functions and hands out copies of the matching records to code
// that raises an event. A registration is checked for duplicates and appended to the end of its
// chain. The removal functions pass their own predicate to one shared loop, while a snapshot can
// copy and remove in the same pass. CallbacksInit has to run first, because it creates the locks;
// until then registration fails and lookups find nothing. Ending a thread or emptying the registry
// also drops the matching queued events, in a second step after the registry lock is released.
CallbackRegistry g_callbacks;

// Scrambles both numbers, xors them and takes seven bits from bit 10 upward, so the result is
// 0..127. Device 1 with id 0 gives 32422 ^ 12345 = 20127, and 20127 >> 10 = 19. Equal device and
// id cancel out and land in bucket 0. Unsigned arithmetic makes overflow a harmless wrap, also for
// a negative id.
u32 CallbackBucket(u32 device, s32 callbackId) {
  u32 a = device * 20077u + 12345u;
  u32 b = static_cast<u32>(callbackId) * 20077u + 12345u;
  return ((a ^ b) >> 10) & (kCallbackBucketCount - 1);
}

namespace {

// The record must already be unlinked. The fill makes a stale pointer into it show up as a
// repeated 0xDD pattern.
void FreeRecord(CallbackRecord* record) {
  std::memset(record, 0xDD, sizeof *record);
  vktFreeOS(record);
}

// An unkeyed record matches whatever key is asked for, but a null argument matches unkeyed records
// only. The removal functions differ: there a null key argument means any key, and a non-null one
// skips unkeyed records.
bool KeyMatches(const CallbackRecord* r, const void* key) { return !r->key || r->key == key; }

// A registration without an owner counts as belonging to every thread.
bool OwnerMatches(const CallbackRecord* r, const vktThread* owner) { return !owner || !r->owner || r->owner == owner; }

// Removes every record for which the predicate holds; the caller holds the lock.
template <typename Predicate>
s32 RemoveWhere(Predicate matches) {
  s32 removed = 0;
  for (CallbackRecord*& head : g_callbacks.buckets) {
    // Pointing at the link rather than at the record lets the head and the middle of a chain be
    // unlinked by the same assignment.
    CallbackRecord** link = &head;
    while (CallbackRecord* r = *link) {
      if (matches(r)) {
        *link = r->next;
        // The link already holds the successor, so it is not advanced here; moving it would step
        // into freed memory.
        FreeRecord(r);
        ++removed;
      } else {
        link = &r->next;
      }
    }
  }
  return removed;
}

}  // namespace

// ---- Module ----

s32 CallbacksInit() {
  // CallbacksTerminate leaves the locks in place, so a later init reuses them. After a partial
  // failure a retry creates just the missing one.
  if (!g_callbacks.lock) g_callbacks.lock = plat::OsLockCreate();
  if (!g_callbacks.queueLock) g_callbacks.queueLock = plat::OsLockCreate();
  if (!g_callbacks.lock || !g_callbacks.queueLock) return 1;
  vktStateBlockInit(STATE_CALLBACKS, nullptr, 0);
  ThreadInstallCallOnThreadHook(&CallbackCallOnThread);
  return 0;
}

void CallbacksTerminate() {
  CallbackFreeAll();
  SubsystemMarkOff(SUBSYS_CALLBACKS);
  ThreadInstallCallOnThreadHook(nullptr);
  // The locks stay: another thread may still be raising an event, and it finds
  // the module off under a live lock rather than a destroyed one.
  vktStateBlockClear(STATE_CALLBACKS, nullptr, 0);
}

void CallbackFreeAll() {
  if (g_callbacks.lock) {
    RegistryGuard guard;
    RemoveWhere([](const CallbackRecord*) { return true; });
  }
  CallbackQueueRemove(nullptr, true);
}

void CallbackThreadEnd(const vktThread* owner) {
  if (!g_callbacks.lock || !owner) return;
  {
    // The inner block ends the guard before the queue is handled, so the registry lock is not held
    // during that call.
    RegistryGuard guard;
    RemoveWhere([owner](const CallbackRecord* r) { return !r->owner || r->owner == owner; });
  }
  CallbackQueueRemove(owner, false);
}

// ---- Registration ----

s32 CallbackRegister(const void* function, u32 device, s32 idLimit, s32 callbackId, void* userData, bool single,
                     void* key, bool unbound, vktThread* owner) {
  // The device number doubles as the module number under which errors are recorded.
  s32 module = static_cast<s32>(device);
  if (!function) {
    ErrorReport(module, VKT_DEVICE_ERR_PARAM, 2, "Null callback");
    return 1;
  }
  if (callbackId < 0 || callbackId >= idLimit) {
    ErrorReport(module, VKT_DEVICE_ERR_PARAM, 2, "Invalid callback ID: %ld", static_cast<long>(callbackId));
    return 1;
  }
  if (!g_callbacks.lock) {
    ErrorSet(module, VKT_DEVICE_ERR_UNAVAIL, 1);
    return 1;
  }
  RegistryGuard guard;
  u32 bucket = CallbackBucket(device, callbackId);
  // Follows the last link so that a new record goes to the end and snapshots list callbacks in
  // order of registration. In an empty chain it still points at the bucket head.
  CallbackRecord** tail = &g_callbacks.buckets[bucket];
  bool unkeyedExists = false;
  for (CallbackRecord* r = *tail; r; r = r->next) {
    tail = &r->next;
    if (r->device != device || r->callbackId != callbackId) continue;
    if (!r->key) unkeyedExists = true;
    // An existing unkeyed registration of the same function already covers any key, so it counts
    // as a duplicate. With an owner given, just that owner's records are compared; a null owner
    // collides with anyone's.
    if (r->function == function && (!r->key || r->key == key) && (!owner || r->owner == owner)) {
      ErrorReport(module, VKT_DEVICE_ERR_ALREADY_REG, 0, "callback %p is already registered on device %d callback %d",
                  function, static_cast<s32>(device), callbackId);
      return 1;
    }
  }
  // This test ignores function and owner: one unkeyed record for the pair is enough to refuse.
  // Keyed records do not count.
  if (single && unkeyedExists) {
    ErrorReport(module, VKT_DEVICE_ERR_ALREADY_REG, 1,
                "A callback is already registered for device %d callback %d. Only one function can be registered "
                "for this callback.",
                static_cast<s32>(device), callbackId);
    return 1;
  }
  auto* record = static_cast<CallbackRecord*>(vktMallocOS(sizeof(CallbackRecord)));
  if (!record) return 1;
  *record = CallbackRecord{device, callbackId, function, key, userData, unbound, nullptr, owner};
  *tail = record;
  return 0;
}

s32 CallbackRegisterForThread(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                              bool single) {
  return CallbackRegister(function, device, idLimit, callbackId, userData, single, nullptr, false,
                          vktThreadCurrentRecord());
}

s32 CallbackRegisterForOwner(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                             bool single, vktThread* owner) {
  return CallbackRegister(function, device, idLimit, callbackId, userData, single, nullptr, false, owner);
}

s32 CallbackRegisterKeyed(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                          bool single, void* key, vktThread* owner) {
  return CallbackRegister(function, device, idLimit, callbackId, userData, single, key, false, owner);
}

s32 CallbackRegisterWithData(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                             bool single, void* key) {
  return CallbackRegister(function, device, idLimit, callbackId, userData, single, key, false,
                          vktThreadCurrentRecord());
}

// Stores no owner, so the duplicate test covers the records of all threads, and CallbackUnregister
// lets any thread remove the record.
s32 CallbackRegisterUnbound(u32 device, s32 idLimit, s32 callbackId, const void* function, void* userData,
                            bool single) {
  return CallbackRegister(function, device, idLimit, callbackId, userData, single, nullptr, true, nullptr);
}

// ---- Removal ----

s32 CallbackUnregister(u32 device, s32 idLimit, s32 callbackId, const void* function, void* key) {
  if (!SubsystemIsOn(SUBSYS_CALLBACKS) || !g_callbacks.lock) return 1;
  s32 module = static_cast<s32>(device);
  // Unlike registration, removal accepts -1, which stands for all ids of the device.
  if (callbackId >= idLimit || callbackId < -1) {
    ErrorReport(module, VKT_DEVICE_ERR_PARAM, 2, "Invalid callback ID: %ld", static_cast<long>(callbackId));
    return 1;
  }
  const vktThread* self = vktThreadCurrentRecord();
  auto mine = [self](const CallbackRecord* r) { return !r->owner || r->owner == self; };
  RegistryGuard guard;
  // This form ignores the function argument and succeeds even when nothing matched.
  if (callbackId == -1) {
    RemoveWhere([&](const CallbackRecord* r) { return r->device == device && mine(r) && (!key || r->key == key); });
    return 0;
  }
  // A null function or key places no restriction, and all matches go, not just the first.
  s32 removed = RemoveWhere([&](const CallbackRecord* r) {
    return r->device == device && r->callbackId == callbackId && (!function || r->function == function) &&
           (!key || r->key == key) && mine(r);
  });
  if (removed > 0) return 0;
  ErrorReport(module, VKT_DEVICE_ERR_NOT_FOUND, 0, "Callback 0x%08x not found for unregistering for notification %d on device %d ",
              static_cast<u32>(reinterpret_cast<uintptr_t>(function)), callbackId, static_cast<s32>(device));
  return 1;
}

// Covers all ids of the device and stays silent when nothing matches.
void CallbackUnregisterForThread(u32 device, void* key) {
  if (!g_callbacks.lock) return;
  const vktThread* self = vktThreadCurrentRecord();
  RegistryGuard guard;
  RemoveWhere([&](const CallbackRecord* r) {
    return r->device == device && (!key || r->key == key) && (!r->owner || r->owner == self);
  });
}

void CallbackRemoveAll(const vktThread* owner, u32 device, void* key) {
  if (!g_callbacks.lock) return;
  RegistryGuard guard;
  // Device 0xFFFFFFFF, a null key and a null owner each lift one restriction; together they empty
  // the registry.
  RemoveWhere([&](const CallbackRecord* r) {
    return (device == 0xFFFFFFFFu || r->device == device) && (!key || r->key == key) && OwnerMatches(r, owner);
  });
}

bool CallbackIsRegistered(u32 device, s32 callbackId, void* key, const vktThread* owner) {
  if (!g_callbacks.lock) return false;
  RegistryGuard guard;
  // One chain is enough, since equal pairs hash alike, but other pairs can share it, so both
  // numbers are compared.
  for (const CallbackRecord* r = g_callbacks.buckets[CallbackBucket(device, callbackId)]; r; r = r->next)
    if (r->device == device && r->callbackId == callbackId && (!key || r->key == key) && OwnerMatches(r, owner))
      return true;
  return false;
}

s32 CallbackSnapshot(u32 device, s32 callbackId, const void* key, bool restrictOwner, const vktThread* owner,
                     bool remove, CallbackSnapshotList* out) {
  out->count = 0;
  if (!g_callbacks.lock) return 0;
  RegistryGuard guard;
  CallbackRecord** link = &g_callbacks.buckets[CallbackBucket(device, callbackId)];
  while (CallbackRecord* r = *link) {
    // The owner test is exact here: with restrictOwner, an ownerless record is taken only for a
    // null owner, unlike in OwnerMatches.
    bool take = r->device == device && r->callbackId == callbackId && KeyMatches(r, key) &&
                (!restrictOwner || r->owner == owner);
    // If the copy cannot be stored, the record stays registered and is left out of the count, so
    // removal does not lose a registration.
    if (take && out->Append(*r)) {
      if (remove) {
        *link = r->next;
        FreeRecord(r);
        continue;
      }
    }
    link = &r->next;
  }
  return out->count;
}

bool CallbackSnapshotList::Append(const CallbackRecord& record) {
  if (count == capacity) {
    // Capacity doubles from 10 to 20 to 40. On failure the existing entries and the count stay as
    // they were.
    s32 grown = capacity * 2;
    auto* bigger = static_cast<CallbackRecord*>(vktMallocOS(sizeof(CallbackRecord) * static_cast<size_t>(grown)));
    if (!bigger) return false;
    std::memcpy(bigger, entries, sizeof(CallbackRecord) * static_cast<size_t>(count));
    // The first array is part of the object itself and must not be passed to the allocator; the
    // destructor makes the same test.
    if (entries != local) vktFreeOS(entries);
    entries = bigger;
    capacity = grown;
  }
  entries[count] = record;
  entries[count].next = nullptr;  // a copy: never followed
  ++count;
  return true;
}

CallbackSnapshotList::~CallbackSnapshotList() {
  if (entries != local) vktFreeOS(entries);
}
