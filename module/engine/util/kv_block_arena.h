// A small block allocator over one fixed buffer, for memory buckets whose
// blocks must stay in one region. It never grows: a request that does not fit
// fails. Blocks carry a two-word header (previous block's size, own size with
// an in-use bit) so neighbours can be merged both ways; the region is taken
// from the front by a bump pointer as blocks are first needed.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

struct KvBlockArenaInfo {
  size_t freeBytes;     // in freed blocks below the bump pointer
  size_t usedBytes;     // in blocks handed out (headers included)
  size_t largestFree;   // largest single request that would succeed
};

class KvBlockArena {
 public:
  void Init(void* buffer, size_t size);
  void* Alloc(size_t size);
  void Free(void* block);
  void* Realloc(void* block, size_t size);
  // Merges neighbouring free blocks and returns freed space at the end to
  // the untouched part of the region.
  void Consolidate();
  KvBlockArenaInfo Info() const;
  size_t RegionSize() const { return mSize; }
  size_t Obtained() const { return mTop; }
  bool Contains(const void* p) const { return p >= mBase && p < mBase + mSize; }

 private:
  struct Header {
    size_t prevSize;  // 0 for the first block
    size_t size;      // whole block, header included; bit 0 set while in use
  };
  static constexpr size_t kAlign = 16;
  static constexpr size_t kHeader = sizeof(Header);
  static constexpr size_t kMinBlock = 32;
  static size_t SizeOf(const Header* h) { return h->size & ~size_t(1); }
  static bool InUse(const Header* h) { return h->size & 1; }
  Header* At(size_t offset) const { return reinterpret_cast<Header*>(mBase + offset); }
  size_t OffsetOf(const Header* h) const { return reinterpret_cast<const char*>(h) - mBase; }
  Header* Next(Header* h) const { return At(OffsetOf(h) + SizeOf(h)); }
  void SetSize(Header* h, size_t size, bool used);
  void Split(Header* h, size_t need);
  static size_t BlockSizeFor(size_t request);

  char* mBase = nullptr;
  size_t mSize = 0;
  size_t mTop = 0;  // bytes taken from the region
  size_t mLastSize = 0;  // size of the block that ends at mTop
};
