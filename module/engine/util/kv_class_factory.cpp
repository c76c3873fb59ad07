/*
 * Keeps a table from class-name hashes to creation functions and object sizes in one array, which
 * Init makes and Terminate frees. Adding appends, and lookups scan from the front through
 * FirstEntry. Before Init or after Terminate, additions are dropped, lookups find nothing and the
 * count is 0.
 */
#include "engine/util/kv_class_factory.h"

#include <new>

namespace {
CKvArray12* g_factory = nullptr;

const KvClassFactoryEntry* FirstEntry(u32 hash, u32* index = nullptr) {
  if (!g_factory) return nullptr;
  for (u32 i = 0; i < g_factory->Count(); ++i)
    if ((*g_factory)[i].hash == hash) {
      if (index) *index = i;
      return &(*g_factory)[i];
    }
  return nullptr;
}
}  // namespace

void KvClassFactoryInit(u32 initialCapacity) {
  if (g_factory) return;
  g_factory = new (std::nothrow) CKvArray12(initialCapacity);
}

void KvClassFactoryTerminate() {
  delete g_factory;
  g_factory = nullptr;
}

void KvClassFactoryAdd(const char* className, KvCreateFn create, u32 size) {
  if (!g_factory || !className) return;
  g_factory->Append(KvClassFactoryEntry{KvNameHash(className), create, size});
}

CKvManaged* KvClassFactoryCreate(u32 hash) {
  const KvClassFactoryEntry* entry = FirstEntry(hash);
  return entry && entry->create ? entry->create() : nullptr;
}

u32 KvClassFactoryGetSize(u32 hash) {
  const KvClassFactoryEntry* entry = FirstEntry(hash);
  return entry ? entry->size : 0;
}

void KvClassFactoryRemove(u32 hash) {
  // FirstEntry sets the index on a hit alone, and a hit needs a live factory, so neither is
  // checked again below.
  u32 index;
  if (FirstEntry(hash, &index)) g_factory->EraseUnordered(index);
}

u32 KvClassFactoryCount() { return g_factory ? g_factory->Count() : 0; }
