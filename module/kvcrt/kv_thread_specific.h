// Per-thread values of the C-library layer, keyed like POSIX thread-specific
// data. A thread is known by its runtime thread descriptor (4000-4127) from the
// runtime's vktThread extension; without that extension every thread shares the
// slot of 4000, and a thread the runtime does not know has no slot at all.
//
// This is the core the allocator needs; the C-library thread layer
// (kv_pthread.h: pthread_key_create and friends, mutexes) is built on it.
#pragma once

#include "vkt/vkt_types.h"

constexpr s32 kKvThreadFirstId = 4000;
constexpr s32 kKvThreadSlots = 128;
constexpr s32 kKvThreadKeys = 128;

// The calling thread's descriptor: vktThread entry 4 when the extension binds,
// else 4000. 0 or -1 for a thread the runtime does not know.
s32 KvThreadSelf();
// Whether the vktThread extension is there (tried once per load, reported never).
bool KvThreadExtensionAvailable();

// The extension's locks (entries 9-12). Without the extension: create gives 0
// (no lock), the others 1.
s32 KvThreadLockCreate();
s32 KvThreadLockDestroy(s32 lock);
// timeoutMs -1: no limit. 0 acquired.
s32 KvThreadLockAcquire(s32 lock, s32 timeoutMs);
s32 KvThreadLockRelease(s32 lock);

// A key index 0-127, or -1 when all are taken. The destructor is kept for the
// C-library layer; values are not released when a thread ends.
s32 KvThreadKeyCreate(void (*destructor)(void*));
void KvThreadKeyDelete(s32 key);
// 0 stored, -1 for a thread without a slot or a bad key (or out of memory).
s32 KvThreadSpecificSet(s32 key, void* value);
// The value, or null for a thread without a slot or without a value.
void* KvThreadSpecificGet(s32 key);
