// Per-thread values of the C-library layer, keyed like POSIX thread-specific
// data. A thread is known by its runtime thread descriptor (4000-4127) from the
// runtime's vktThread extension; without that extension every thread shares the
// slot of 4000, and a thread the runtime does not know has no slot at all.
//
// This is the small core the allocator needs; the C-library thread layer
// (pthread_key_create and friends, mutexes, the layer locks) is built on it.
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

// A key index 0-127, or -1 when all are taken. The destructor is kept for the
// C-library layer; values are not released when a thread ends.
s32 KvThreadKeyCreate(void (*destructor)(void*));
void KvThreadKeyDelete(s32 key);
// 0 stored, -1 for a thread without a slot or a bad key (or out of memory).
s32 KvThreadSpecificSet(s32 key, void* value);
// The value, or null for a thread without a slot or without a value.
void* KvThreadSpecificGet(s32 key);
