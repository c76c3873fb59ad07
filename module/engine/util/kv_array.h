// The engine's growable array. One template serves every element size; the
// names of the element-size instances (CKvArray4, CKvArray8, CKvArray12) are
// kept as aliases. Storage comes from the malloc router, told the element size
// with every request. Flag bit 0 marks storage that is borrowed: the array
// never frees or reallocates it.
#pragma once

#include <cstring>

#include "engine/util/kv_crt_link.h"
#include "vkt/vkt_types.h"

constexpr u32 kKvArrayBorrowed = 0x1;

template <typename T>
class CKvArray {
 public:
  CKvArray() = default;
  explicit CKvArray(u32 initialCapacity) {
    if (initialCapacity) Reserve(initialCapacity);
  }
  ~CKvArray() { FreeStorage(); }
  CKvArray(const CKvArray& other) { *this = other; }
  CKvArray& operator=(const CKvArray& other) {
    if (this == &other) return *this;
    Resize(0);
    Reserve(other.mCount);
    if (other.mCount) std::memcpy(static_cast<void*>(mData), other.mData, sizeof(T) * other.mCount);
    mCount = other.mCount;
    return *this;
  }

  T* Data() const { return mData; }
  u32 Count() const { return mCount; }
  u32 Capacity() const { return mCapacity; }
  u32 Flags() const { return mFlags; }
  T& operator[](u32 i) const { return mData[i]; }
  T* begin() const { return mData; }
  T* end() const { return mData + mCount; }

  // Lends outside storage to the array; it is never freed or grown.
  void Borrow(T* data, u32 count) {
    FreeStorage();
    mData = data;
    mCount = mCapacity = count;
    mFlags |= kKvArrayBorrowed;
  }

  // Grows to at least n: n + 2 while the capacity is below 16, else n plus an
  // eighth of the capacity. False when the storage could not be had.
  bool Reserve(u32 n) {
    if (n <= mCapacity) return true;
    return SetCapacity(mCapacity < 16 ? n + 2 : n + mCapacity / 8);
  }

  // Exactly n elements of storage; 0 frees it.
  bool SetCapacity(u32 n) {
    if (n == mCapacity) return true;
    if (mFlags & kKvArrayBorrowed) return false;
    if (n == 0) {
      KvMallocRouterFree(mData, sizeof(T));
      mData = nullptr;
      mCapacity = 0;
      if (mCount > 0) mCount = 0;
      return true;
    }
    T* grown = static_cast<T*>(KvMallocRouterRealloc(mData, static_cast<size_t>(n) * sizeof(T), sizeof(T)));
    if (!grown) return false;
    mData = grown;
    mCapacity = n;
    if (mCount > n) mCount = n;
    return true;
  }

  // Growing leaves the new elements as they are: the caller fills them.
  bool Resize(u32 n) {
    if (n > mCapacity && !Reserve(n)) return false;
    mCount = n;
    return true;
  }

  bool Append(const T& element) {
    T copy = element;  // the element may live inside the storage about to move
    if (!Reserve(mCount + 1)) return false;
    mData[mCount++] = copy;
    return true;
  }
  bool PushBack(const T& element) { return Append(element); }
  // The second value is not stored; callers pass it for symmetry with pairs.
  bool AppendPair(const T& element, u32 /*second*/) { return Append(element); }

  // Keeps the order: the elements from `last` on move down to `first`.
  u32 EraseRange(u32 first, u32 last) {
    if (last > mCount) last = mCount;
    if (first >= last) return first;
    std::memmove(static_cast<void*>(mData + first), mData + last, sizeof(T) * (mCount - last));
    mCount -= last - first;
    return first;
  }

  // Does not keep the order: the last element fills the gap.
  void EraseUnordered(u32 index) {
    if (index >= mCount) return;
    mData[index] = mData[mCount - 1];
    --mCount;
  }

  bool FindAndErase(const T& value) {
    for (u32 i = 0; i < mCount; ++i)
      if (mData[i] == value) {
        EraseUnordered(i);
        return true;
      }
    return false;
  }

  void FreeStorage() {
    if (mFlags & kKvArrayBorrowed) return;
    KvMallocRouterFree(mData, sizeof(T));
    mData = nullptr;
    mCapacity = 0;
    mCount = 0;
  }

 private:
  T* mData = nullptr;
  u32 mCount = 0;
  u32 mCapacity = 0;
  u32 mFlags = 0;
};

struct KvU32Pair {
  u32 first;
  u32 second;
  bool operator==(const KvU32Pair& o) const { return first == o.first && second == o.second; }
};

struct KvClassFactoryEntry;
using CKvArray4 = CKvArray<u32>;
using CKvArray8 = CKvArray<KvU32Pair>;
using CKvArray12 = CKvArray<KvClassFactoryEntry>;

// The growable array with the lower-case operation names the graphics library
// uses. clear() releases the storage but leaves count and capacity as they
// are; callers reset them.
class CKvDynArray4 {
 public:
  explicit CKvDynArray4(u32 initialCapacity = 0) {
    mFlags &= ~3u;
    if (initialCapacity) reserve(initialCapacity);
  }
  ~CKvDynArray4() { clear(); }
  CKvDynArray4(const CKvDynArray4&) = delete;
  CKvDynArray4& operator=(const CKvDynArray4&) = delete;

  bool reserve(u32 n) {
    if (n <= mCapacity) return true;
    return capacitySet(mCapacity < 16 ? n + 2 : n + mCapacity / 8);
  }
  bool capacitySet(u32 n) {
    if (n == mCapacity) return true;
    if (n == 0) {
      KvMallocRouterFree(mData, sizeof(u32));
      mData = nullptr;
      mCapacity = 0;
      return true;
    }
    u32* grown = static_cast<u32*>(KvMallocRouterRealloc(mData, static_cast<size_t>(n) * sizeof(u32), sizeof(u32)));
    if (!grown) return false;
    mData = grown;
    mCapacity = n;
    return true;
  }
  void clear() {
    if (mFlags & kKvArrayBorrowed) return;
    KvMallocRouterFree(mData, sizeof(u32));
    mData = nullptr;
  }
  bool push_back(u32 value) {
    if (!reserve(mCount + 1)) return false;
    mData[mCount++] = value;
    return true;
  }

  u32* data() const { return mData; }
  u32 size() const { return mCount; }
  u32 capacity() const { return mCapacity; }

 private:
  u32* mData = nullptr;
  u32 mCount = 0;
  u32 mCapacity = 0;
  u32 mFlags = 0;
};

// Circular doubly linked nodes: insertion goes directly before the anchor
// (the tail when the anchor is the list head); removal leaves the node's own
// links as they were.
struct KvListNode {
  KvListNode* next;
  KvListNode* prev;
};
inline void KvListInsertAfter(KvListNode* anchor, KvListNode* node) {
  node->prev = anchor->prev;
  node->next = anchor;
  anchor->prev->next = node;
  anchor->prev = node;
}
inline void KvListRemove(KvListNode* node) {
  node->next->prev = node->prev;
  node->prev->next = node->next;
}
