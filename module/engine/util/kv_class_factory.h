// The class factory: objects created from the hash of their class name.
#pragma once

#include "engine/util/kv_array.h"
#include "engine/util/kv_managed.h"

using KvCreateFn = CKvManaged* (*)();

struct KvClassFactoryEntry {
  u32 hash;
  KvCreateFn create;
  u32 size;  // bytes of one object, as ReplaceWith copies them
};

void KvClassFactoryInit(u32 initialCapacity);
void KvClassFactoryTerminate();
// Duplicates are kept; the first entry for a hash wins every lookup.
void KvClassFactoryAdd(const char* className, KvCreateFn create, u32 size);
CKvManaged* KvClassFactoryCreate(u32 hash);
u32 KvClassFactoryGetSize(u32 hash);
// Erases the first entry of the hash; the last entry moves into its place.
void KvClassFactoryRemove(u32 hash);
u32 KvClassFactoryCount();

template <typename T>
CKvManaged* KvClassFactoryMake() {
  return new T();
}
// Registers T under its class name with the size of a T of this build.
template <typename T>
void KvClassFactoryRegister(const char* className) {
  KvClassFactoryAdd(className, &KvClassFactoryMake<T>, static_cast<u32>(sizeof(T)));
}
