// Events: run at once on the thread that owns the callbacks when it raised
// them from inside a yield, else queued for each owner until its next yield.
#include <cstring>

#include "core/api/api_table.h"
#include "core/callback/callback_internal.h"
#include "core/device/device.h"
#include "core/device/device_state.h"
#include "core/fibre/fibre.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"

namespace plat = vkt::platform;

namespace {

// Borrowed, not owned. A queued event is freed right after its callbacks return, so a pointer
// taken from CallbackCurrentEvent must not be kept beyond the callback.
thread_local const CallbackEvent* t_currentEvent = nullptr;

// Guards the queue's links, tail and sequence. Callbacks run and blocks are freed outside it,
// because a callback may raise an event and need this lock itself.
struct QueueGuard {
  QueueGuard() { plat::OsLockAcquire(g_callbacks.queueLock, -1); }
  ~QueueGuard() { plat::OsLockRelease(g_callbacks.queueLock); }
};

void FreeQueued(QueuedEvent* queued) {
  // Covers the payload stored behind the record too. The size is read before the fill destroys it.
  std::memset(queued, 0xDD, sizeof(QueuedEvent) + queued->event.dataSize);
  vktFreeOS(queued);
}

}  // namespace

void CallbackEventInit(CallbackEvent* event, u32 device, s32 callbackId) {
  std::memset(event, 0, sizeof *event);
  // Counts the header alone; CallbackRaise adds the payload, so 100 bytes of data give 124. The
  // constant is smaller than the struct and must not be used to allocate one.
  event->recordSize = kCallbackEventHeaderSize;
  event->device = device;
  event->callbackId = callbackId;
  event->timeStamp = vktTimerGetMs();
}

s32 CallbackRaise(u32 device, s32 callbackId, void* data, u32 dataSize, void* key, bool oneShot,
                  vktCallbackCompletionFn completion, void* completionArgument) {
  CallbackEvent event;
  CallbackEventInit(&event, device, callbackId);
  event.data = data;
  // A null pointer forces the size to 0, which keeps recordSize consistent with what the event
  // really carries.
  event.dataSize = data ? dataSize : 0;
  event.recordSize = kCallbackEventHeaderSize + event.dataSize;
  event.key = key;
  event.flags = oneShot ? kCallbackEventOneShot : 0;
  event.completion = completion;
  event.completionArgument = completionArgument;
  return CallbackDispatch(&event);
}

void CallbackQueueFor(const CallbackEvent* event, vktThread* owner) {
  if (!g_callbacks.queueLock || !owner) return;
  u32 size = event->data ? event->dataSize : 0;
  // Record and payload share one block, so a single free releases both. Without memory the event
  // is dropped, and the void return does not tell the caller.
  auto* queued = static_cast<QueuedEvent*>(vktMallocOS(sizeof(QueuedEvent) + size));
  if (!queued) return;
  // Copies the fields first, then replaces size and data. With size 0 the data pointer remains the
  // caller's and must stay valid until delivery.
  queued->event = *event;
  queued->event.dataSize = size;
  if (size) {
    queued->event.data = queued + 1;
    std::memcpy(queued + 1, event->data, size);
  }
  queued->event.timeStamp = vktTimerGetMs();
  queued->owner = owner;
  queued->next = nullptr;
  QueueGuard guard;
  // Numbered under the lock while appending at the tail, so sequences rise along the list.
  // CallbackDeliverQueued relies on that to stop at the first event that is too new.
  queued->sequence = ++g_callbacks.queueSequence;
  if (g_callbacks.queueTail)
    g_callbacks.queueTail->next = queued;
  else
    g_callbacks.queueHead = queued;
  g_callbacks.queueTail = queued;
  g_callbacks.queueMayHoldEvents.store(true, std::memory_order_release);
}

s32 CallbackDispatch(const CallbackEvent* event) {
  if (!SubsystemIsOn(SUBSYS_CALLBACKS) || !DeviceAppIsRunning()) return 1;
  CallbackSnapshotList snapshot;
  // The one-shot flag is not acted on yet: the registrations must survive until CallbackRun
  // matches them again on the owner's thread.
  if (CallbackSnapshot(event->device, event->callbackId, event->key, false, nullptr, false, &snapshot) == 0) {
    vktDeviceUnYieldThread(nullptr);
    return 0;
  }
  vktThread* self = vktThreadCurrentRecord();
  ThreadRecord* record = ThreadRecordGet();
  if (record && record->inYield && self) {
    bool allMine = true;
    // An unowned registration has a null owner, so a single one among the matches is enough to
    // send the event to the queue.
    for (s32 i = 0; i < snapshot.count && allMine; ++i) allMine = snapshot.entries[i].owner == self;
    if (allMine) return CallbackRun(event, nullptr);
  }
  // One queued copy per owner; unowned registrations are never queued.
  for (;;) {
    vktThread* owner = nullptr;
    // Each pass picks one owner and blanks its entries in the local snapshot. With owners A, B, A
    // the first pass queues for A and clears two entries, the second queues for B, and the third
    // finds none.
    for (s32 i = snapshot.count - 1; i >= 0 && !owner; --i) owner = snapshot.entries[i].owner;
    if (!owner) break;
    for (s32 i = 0; i < snapshot.count; ++i)
      if (snapshot.entries[i].owner == owner) snapshot.entries[i].owner = nullptr;
    CallbackQueueFor(event, owner);
    vktDeviceUnYieldThread(owner);
  }
  return 0;
}

s32 CallbackRun(const CallbackEvent* event, s32* lastResult) {
  if (!SubsystemIsOn(SUBSYS_CALLBACKS)) return 1;
  vktThread* self = vktThreadCurrentRecord();
  CallbackSnapshotList snapshot;
  bool oneShot = (event->flags & kCallbackEventOneShot) != 0;
  // A runtime thread asks only for its own registrations; a thread without a record gets the
  // matches of other owners too, and the loop below skips those that are not unbound. One-shot
  // removal is requested here, before the calls, so a callback can register itself again.
  if (CallbackSnapshot(event->device, event->callbackId, event->key, self != nullptr, self, oneShot, &snapshot) == 0) {
    if (self) vktDeviceUnYieldThread(self);
    return 1;
  }
  // Callbacks can nest, for example when one yields and another event is delivered, so the outer
  // event is put back afterwards.
  const CallbackEvent* outer = t_currentEvent;
  t_currentEvent = event;
  s32 result = 0;
  for (s32 i = 0; i < snapshot.count; ++i) {
    const CallbackRecord& r = snapshot.entries[i];
    if (!self && !r.unbound) continue;
    u64 data = reinterpret_cast<u64>(event->data);
    u64 user = reinterpret_cast<u64>(r.userData);
    if (r.unbound) {
      if (r.key)
        result = reinterpret_cast<vktSocketCallbackFn>(const_cast<void*>(r.function))(event->key, event->data, r.userData);
      else
        result = reinterpret_cast<vktCallbackFn>(const_cast<void*>(r.function))(event->data, r.userData);
    } else if (r.key) {
      // The registration's key only selects the three-argument form; the value passed is the
      // event's key.
      result = static_cast<s32>(CallbackInvokeApp(r.function, reinterpret_cast<u64>(event->key), data, user));
    } else {
      result = static_cast<s32>(CallbackInvokeApp(r.function, data, user));
    }
  }
  t_currentEvent = outer;
  if (self) vktDeviceUnYieldThread(self);
  // Holds the result of the last callback called, as does the completion, which runs once after
  // the loop and not once per callback.
  if (lastResult) *lastResult = result;
  if (event->completion)
    event->completion(event->device, event->callbackId, event->data, event->key, result, event->completionArgument);
  return 0;
}

void CallbackDeliverQueued() {
  vktThread* self = vktThreadCurrentRecord();
  if (!self || !g_callbacks.queueLock) return;
  // An event queued while this reads false is the next yield's, as it would
  // be had it come a moment later.
  if (!g_callbacks.queueMayHoldEvents.load(std::memory_order_acquire)) return;
  // Only what is queued now: events that keep arriving while these run wait
  // for the next delivery, so a flood cannot keep the thread here for ever.
  u64 last;
  {
    QueueGuard guard;
    last = g_callbacks.queueSequence;
  }
  // The lock is dropped around each callback, during which the list may change, so the search
  // starts again from the head instead of keeping a position.
  for (;;) {
    QueuedEvent* found = nullptr;
    {
      QueueGuard guard;
      QueuedEvent* previous = nullptr;
      for (QueuedEvent* q = g_callbacks.queueHead; q && q->sequence <= last; previous = q, q = q->next) {
        if (q->owner != self) continue;
        if (previous)
          previous->next = q->next;
        else
          g_callbacks.queueHead = q->next;
        // previous is null when the removed event was the only one, which leaves the tail null as
        // well.
        if (g_callbacks.queueTail == q) g_callbacks.queueTail = previous;
        found = q;
        break;
      }
      // Cleared only when no thread has events left. CallbackQueueFor sets the flag under the same
      // lock, so this cannot wipe out the mark of a newer event.
      if (g_callbacks.queueHead == nullptr) g_callbacks.queueMayHoldEvents.store(false, std::memory_order_relaxed);
    }
    if (!found) return;
    // Matched against the registrations as they are now: a callback removed
    // since the event was queued runs nothing, and no completion follows.
    CallbackRun(&found->event, nullptr);
    // Must follow the run, because the callbacks read their data from inside this block.
    FreeQueued(found);
  }
}

void CallbackQueueRemove(const vktThread* owner, bool all) {
  if (!g_callbacks.queueLock) return;
  QueuedEvent* doomed = nullptr;
  {
    QueueGuard guard;
    // Pointing at the link instead of the node lets the head be unlinked like any other event.
    // last follows the kept events and becomes the new tail, or null if none is kept.
    QueuedEvent** link = &g_callbacks.queueHead;
    QueuedEvent* last = nullptr;
    while (QueuedEvent* q = *link) {
      if (all || q->owner == owner) {
        *link = q->next;
        q->next = doomed;
        doomed = q;
      } else {
        last = q;
        link = &q->next;
      }
    }
    g_callbacks.queueTail = last;
    if (g_callbacks.queueHead == nullptr) g_callbacks.queueMayHoldEvents.store(false, std::memory_order_relaxed);
  }
  while (doomed) {
    // Read before FreeQueued overwrites the block.
    QueuedEvent* next = doomed->next;
    FreeQueued(doomed);
    doomed = next;
  }
}

s32 CallbackQueuedCount() {
  if (!g_callbacks.queueLock) return 0;
  QueueGuard guard;
  s32 count = 0;
  for (QueuedEvent* q = g_callbacks.queueHead; q; q = q->next) ++count;
  return count;
}

const CallbackEvent* CallbackCurrentEvent() { return t_currentEvent; }

u64 CallbackInvokeApp(const void* function, u64 a1, u64 a2, u64 a3, u64 a4, u64 a5) {
  ThreadRecord* record = ThreadRecordGet();
  // API calls made by the callback set currentEntry to null when they finish, so the interrupted
  // entry is saved and put back for later error texts.
  const void* savedEntry = record ? record->currentEntry : nullptr;
  bool savedInYield = record && record->inYield;
  // Events raised while the callback runs are queued, not run inside it.
  if (record) record->inYield = false;
  // Runtime code reached outside an API call (a foreign thread, a test) holds
  // no lock to hand back, and must not come out holding one.
  bool locked = RuntimeLockHeldByCaller();
  if (locked) ApiCallbackEnter();
  u64 result = CallOnAppStack(function, a1, a2, a3, a4, a5, 0);
  if (locked) ApiCallbackLeave();
  if (record) {
    record->currentEntry = savedEntry;
    record->inYield = savedInYield;
  }
  return result;
}

// Unlike CallbackDispatch, this neither requires a running application nor runs owned callbacks at
// once when the thread is in a yield; they are queued in every case.
s32 CallbackEnqueue(const CallbackEvent* event, s32* result) {
  if (!SubsystemIsOn(SUBSYS_CALLBACKS)) return 1;
  CallbackSnapshotList snapshot;
  if (CallbackSnapshot(event->device, event->callbackId, event->key, false, nullptr, false, &snapshot) == 0) return 1;
  // Stays 0 when there are no unbound registrations, since queued calls have no result yet.
  s32 last = 0;
  for (s32 i = 0; i < snapshot.count; ++i) {
    const CallbackRecord& r = snapshot.entries[i];
    if (!r.unbound) continue;
    if (r.key)
      last = reinterpret_cast<vktSocketCallbackFn>(const_cast<void*>(r.function))(event->key, event->data, r.userData);
    else
      last = reinterpret_cast<vktCallbackFn>(const_cast<void*>(r.function))(event->data, r.userData);
  }
  for (;;) {
    vktThread* owner = nullptr;
    for (s32 i = snapshot.count - 1; i >= 0 && !owner; --i)
      if (!snapshot.entries[i].unbound) owner = snapshot.entries[i].owner;
    if (!owner) break;
    for (s32 i = 0; i < snapshot.count; ++i)
      if (snapshot.entries[i].owner == owner) snapshot.entries[i].owner = nullptr;
    CallbackQueueFor(event, owner);
    vktDeviceUnYieldThread(owner);
  }
  if (result) *result = last;
  return 0;
}
