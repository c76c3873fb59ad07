// State shared by the files of the callback registry.
#pragma once

#include <atomic>

#include "core/callback/callback.h"
#include "platform/threads.h"

constexpr u32 kCallbackBucketCount = 128;

struct CallbackRecord {
  u32 device;
  s32 callbackId;
  const void* function;
  void* key;          // null, or the object the registration is bound to
  void* userData;
  bool unbound;       // owned by no thread
  CallbackRecord* next;
  vktThread* owner;   // the thread that registered, or null
};

struct QueuedEvent {
  CallbackEvent event;  // event.data points at the copy behind this header
  vktThread* owner;
  u64 sequence;  // order of arrival
  QueuedEvent* next;
};

struct CallbackRegistry {
  vkt::platform::OsLock* lock;       // guards the buckets
  vkt::platform::OsLock* queueLock;  // guards the queue
  CallbackRecord* buckets[kCallbackBucketCount];
  QueuedEvent* queueHead;
  QueuedEvent* queueTail;
  u64 queueSequence;  // sequence of the last event queued
  // True whenever the queue holds an event (set and cleared under the queue
  // lock): a yield with nothing queued, nearly every one, then takes no lock.
  std::atomic<bool> queueMayHoldEvents;
};
extern CallbackRegistry g_callbacks;

struct RegistryGuard {
  RegistryGuard() { vkt::platform::OsLockAcquire(g_callbacks.lock, -1); }
  ~RegistryGuard() { vkt::platform::OsLockRelease(g_callbacks.lock); }
  RegistryGuard(const RegistryGuard&) = delete;
  RegistryGuard& operator=(const RegistryGuard&) = delete;
};

u32 CallbackBucket(u32 device, s32 callbackId);

// Copies of matching records, taken under the registry lock: ten fit locally,
// more come from the heap.
struct CallbackSnapshotList {
  CallbackRecord local[10];
  CallbackRecord* entries = local;
  s32 count = 0;
  s32 capacity = 10;
  bool Append(const CallbackRecord& record);
  CallbackSnapshotList() = default;
  CallbackSnapshotList(const CallbackSnapshotList&) = delete;
  CallbackSnapshotList& operator=(const CallbackSnapshotList&) = delete;
  ~CallbackSnapshotList();
};

// Copies the registrations of (device, id) whose key is null or equal to the
// key, only those of the owner when restrictOwner; with remove they leave the
// registry in the same step. Returns the count.
s32 CallbackSnapshot(u32 device, s32 callbackId, const void* key, bool restrictOwner, const vktThread* owner,
                     bool remove, CallbackSnapshotList* out);

// Takes the queued events of an owner (every event when all) off the queue and frees them.
void CallbackQueueRemove(const vktThread* owner, bool all);

s32 CallbackCallOnThread(vktThread* target, u32 deviceHash, u32 callbackId, void (*function)(void*, void*),
                         void* userData);
