// Operations on arrays of managed-object pointers, and the count rule of
// serialised arrays.
#pragma once

#include "engine/util/kv_array.h"
#include "engine/util/kv_managed.h"
#include "engine/util/kv_serialise.h"

// The first element whose name hash is `hash`, in array order.
template <typename T>
T* KvArrayFindByHash(const CKvArray<T*>& array, u32 hash) {
  for (T* object : array)
    if (object && object->NameHash() == hash) return object;
  return nullptr;
}

// Destroys every element; the storage stays.
template <typename T>
void KvArrayDeleteAll(CKvArray<T*>& array) {
  for (T* object : array) delete object;
  array.Resize(0);
}

// The element count as one u32; reading makes the array hold exactly that
// many elements. A count that the rest of the file cannot hold, at
// `fileBytesEach` bytes per element, is refused before anything is allocated
// and leaves the array empty.
template <typename T>
bool KvSerialiseCount(CKvArray<T>& array, u32 fileBytesEach) {
  u32 count = array.Count();
  KvSerialiseUInt32(&count, 1, 32, 4);
  if (!KvSerialiseIsReading()) return true;
  if (KvSerialiseFailed() || !KvSerialiseCountFits(count, fileBytesEach)) {
    array.Resize(0);
    return false;
  }
  array.Resize(0);
  if (!array.SetCapacity(count) || !array.Resize(count)) return false;
  return true;
}
