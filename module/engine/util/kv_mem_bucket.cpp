/*
 * Routes the thread's allocations to memory buckets and keeps the table of buckets. A request
 * passes from the installed allocation table to KvBucketRealloc or KvBucketFree, which ask the
 * current selector for a bucket and fall back to the default one. The system bucket is a static
 * object that accepts every address, so it is the last resort in an ownership search. KvUtilInit
 * and KvUtilTerminate count their callers; the first starts the memory manager and the class
 * factory, and the last ends them in reverse order.
 */
#include "engine/util/kv_mem_bucket.h"

#include <new>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_crt_link.h"
#include "kvcrt/api/kv_api.h"

namespace {

constexpr s32 kMemoryPropSize = 1;
constexpr s32 kMemoryPropFree = 2;
constexpr s32 kMemoryPropUsed = 3;
constexpr s32 kMemoryPropLargestFree = 4;

CKvMemBucketSystem g_systemBucket;
CKvMemBucketSelector* g_currentSelector = nullptr;
KvMemorySelector* g_defaultSelector = nullptr;
CKvMemBucket* g_defaultBucket = nullptr;
s32 g_utilRefs = 0;
s32 g_maxAllocWarning = 1;

const KvMallocTable kBucketTable = {KvBucketMalloc, KvBucketRealloc, KvBucketFree};

s32 ConfigIntOr(const char* key, s32 fallback) {
  s32 value = 0;
  return vktConfigGetInt("Util", key, &value) == 0 ? value : fallback;
}

void MemoryManagerStart(u32 buckets) {
  g_maxAllocWarning = ConfigIntOr("MemMgrMaxAllocWarning", 1);
  // The default bucket must be set before the table is installed: the selector created below is
  // itself allocated through the bucket functions, which have no selector yet and use this bucket.
  g_defaultBucket = &g_systemBucket;
  KvMallocTableSet(&kBucketTable);
  if (buckets < 2) buckets = 2;  // entry 0 is "System", entry 1 the debug heap's place
  g_defaultSelector = new (std::nothrow) KvMemorySelector(buckets);
  g_currentSelector = g_defaultSelector;
}

void MemoryManagerEnd() {
  if (g_defaultSelector) {
    KvMemBucketSetCurrent(0);
    KvMemorySelector& s = *g_defaultSelector;
    // Entries 0 and 1 are skipped because the system bucket is static and must not be deleted.
    for (u32 i = 2; i < s.table.Count(); ++i) {
      KvMemBucketEntry& e = s.table[i];
      if (!e.bucket) continue;
      // Unregistering comes first, so that a free during the deletion does not ask a destroyed
      // bucket whether it owns the block.
      s.registered.FindAndErase(e.bucket);
      void* block = e.block;
      // Compared before the deletion: when the bucket starts at its own block, deleting it already
      // releases that memory.
      bool ownBlock = block == static_cast<void*>(e.bucket);
      delete e.bucket;
      if (block && !ownBlock) ::operator delete(block);
      if (e.parent >= 0 && static_cast<u32>(e.parent) < s.table.Count() && s.table[e.parent].children > 0)
        --s.table[e.parent].children;
      e = KvMemBucketEntry{nullptr, nullptr, 0, 0, nullptr};
    }
  }
  // Cleared before the selector dies, so the frees made by its destructor go straight to the
  // runtime instead of through the object being destroyed.
  g_currentSelector = nullptr;
  delete g_defaultSelector;
  g_defaultSelector = nullptr;
  KvMallocTableSet(nullptr);
  g_defaultBucket = nullptr;
}

}  // namespace

void KvDebugBreakIfAttached() {
  if (vktDebugIsDebuggerPresent()) __asm__ volatile("int3");
}

CKvMemBucketBuffer::CKvMemBucketBuffer(void* buffer, size_t size, const char* name) : CKvMemBucket(name) {
  // The start is rounded up and the length down to whole words. A 16-byte buffer at 0x1001 starts
  // at 0x1004, ends at 0x1011 and holds 13 / 4 = 3 words.
  uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + 3) & ~uintptr_t(3);
  uintptr_t end = reinterpret_cast<uintptr_t>(buffer) + size;
  mStart = reinterpret_cast<u8*>(start);
  mWords = end > start ? (end - start) / 4 : 0;
}

bool CKvMemBucketBuffer::Owns(const void* block) const {
  const u8* p = static_cast<const u8*>(block);
  return p >= mStart && p < mStart + 4 * mWords;
}

CKvMemBucketDLBuffer::CKvMemBucketDLBuffer(void* buffer, size_t size, const char* name)
    : CKvMemBucketBuffer(buffer, size, name) {
  // The region is cut to a multiple of 8 bytes, so 100 bytes become 96.
  mArena.Init(buffer, size & ~size_t(7));
}

s32 CKvMemBucketDLBuffer::GetFree() {
  KvBlockArenaInfo info = mArena.Info();
  // Free space is the untouched tail plus the freed blocks. A region of 1024 with 256 obtained and
  // 64 of those freed gives 832.
  return static_cast<s32>(mArena.RegionSize() - mArena.Obtained() + info.freeBytes);
}

s32 CKvMemBucketDLBuffer::GetUsed() { return static_cast<s32>(mArena.Info().usedBytes); }

s32 CKvMemBucketDLBuffer::GetLargestFreeBlock() {
  // Neighbouring free blocks are merged first, so this query changes the arena's block layout.
  mArena.Consolidate();
  return static_cast<s32>(mArena.Info().largestFree);
}

void CKvMemBucketSystem::Free(void* block) { vktFreeBase(block); }
void* CKvMemBucketSystem::Realloc(void* block, size_t size) { return vktReallocBase(block, size); }
s32 CKvMemBucketSystem::GetFree() { return vktMemoryGetInt(kMemoryPropFree); }
s32 CKvMemBucketSystem::GetUsed() { return vktMemoryGetInt(kMemoryPropUsed); }
s32 CKvMemBucketSystem::GetLargestFreeBlock() { return vktMemoryGetInt(kMemoryPropLargestFree); }
s32 CKvMemBucketSystem::GetSize() { return vktMemoryGetInt(kMemoryPropSize); }

KvMemorySelector::KvMemorySelector(u32 entries) : table(entries), mCurrent(&g_systemBucket) {
  if (table.Resize(entries))
    for (u32 i = 0; i < entries; ++i) table[i] = KvMemBucketEntry{nullptr, nullptr, 0, 0, nullptr};
  if (table.Count() > 0) table[0] = KvMemBucketEntry{&g_systemBucket, &g_systemBucket, -1, 0, "System"};
  // The system bucket goes in first because FindBucket walks from the back; anywhere later it
  // would claim blocks of the buckets before it.
  registered.PushBack(&g_systemBucket);
}

CKvMemBucket* KvMemorySelector::FindBucket(const void* block) {
  // A bucket made from another lies inside its parent's range, so both claim its blocks. Once the
  // current entry has children the shortcut is skipped and the backward search meets the child
  // before the system bucket.
  bool madeFrom = currentIndex >= 0 && static_cast<u32>(currentIndex) < table.Count() && table[currentIndex].children > 0;
  if (mCurrent && !madeFrom && mCurrent->Owns(block)) return mCurrent;
  for (u32 i = registered.Count(); i-- > 0;)
    if (registered[i]->Owns(block)) return registered[i];
  return nullptr;
}

void KvUtilInit() {
  if (g_utilRefs++ > 0) return;
  MemoryManagerStart(static_cast<u32>(ConfigIntOr("NumMemBuckets", 8)));
  KvClassFactoryInit(static_cast<u32>(ConfigIntOr("NumClassFactories", 192)));
}

void KvUtilTerminate() {
  if (g_utilRefs <= 0) return;
  if (--g_utilRefs > 0) return;
  // The factory goes first, while the buckets that served its allocations still exist.
  KvClassFactoryTerminate();
  MemoryManagerEnd();
}

s32 KvUtilRefCount() { return g_utilRefs; }

CKvMemBucketSelector* KvMemSelectorGet() { return g_currentSelector; }

void KvMemSelectorSet(CKvMemBucketSelector* selector) {
  // When the manager is not running the default is null as well, and allocation then uses the
  // default bucket, if one is set.
  g_currentSelector = selector ? selector : g_defaultSelector;
}

s32 KvMemBucketCurrentGet() { return g_defaultSelector ? g_defaultSelector->currentIndex : 0; }

void KvMemBucketSetCurrent(s32 index) {
  if (index == 1) {
    KvErrorShow("Can never set bucket 1 in release builds - it represents the system debug heap");
    KvDebugBreakIfAttached();
  }
  if (!g_defaultSelector || index < 0 || static_cast<u32>(index) >= g_defaultSelector->table.Count()) return;
  g_defaultSelector->currentIndex = index;
  // An empty entry makes the current bucket null; allocations then fall back to the default
  // bucket.
  g_defaultSelector->mCurrent = g_defaultSelector->table[index].bucket;
}

s32 KvMemBucketAdd(CKvMemBucket* bucket, void* block, s32 parent) {
  if (!g_defaultSelector || !bucket) return -1;
  KvMemorySelector& s = *g_defaultSelector;
  for (u32 i = 2; i < s.table.Count(); ++i) {
    if (s.table[i].bucket) continue;
    // Registering before filling the entry means a failed registration leaves the table and the
    // parent's child count untouched.
    if (!s.registered.PushBack(bucket)) return -1;
    s.table[i] = KvMemBucketEntry{block, bucket, parent, 0, bucket->Name()};
    if (parent >= 0 && static_cast<u32>(parent) < s.table.Count()) ++s.table[parent].children;
    return static_cast<s32>(i);
  }
  return -1;
}

u32 KvMemBucketTableSize() { return g_defaultSelector ? g_defaultSelector->table.Count() : 0; }

void* KvBucketMalloc(size_t size) { return KvBucketRealloc(nullptr, size); }

void* KvBucketRealloc(void* block, size_t size) {
  if (!g_currentSelector) return g_defaultBucket ? g_defaultBucket->Realloc(block, size) : nullptr;
  // An existing block must return to the bucket that owns it, whatever bucket is current now; a
  // new block comes from the selector's choice.
  CKvMemBucket* bucket = block ? g_currentSelector->FindBucket(block) : g_currentSelector->BucketForAlloc(size);
  if (!bucket) bucket = g_defaultBucket;
  if (!bucket) return nullptr;
  void* result = bucket->Realloc(block, size);
  // A null result for size 0 is not treated as running out of memory.
  if (!result && size != 0) {
    KvErrorShow("Bucket '%s' out of memory. Allocating %d bytes but only %d available (%d LFB)", bucket->Name(),
                static_cast<s32>(size), bucket->GetFree(), bucket->GetLargestFreeBlock());
    KvDebugBreakIfAttached();
  }
  return result;
}

void KvBucketFree(void* block) {
  if (!block) return;
  if (!g_currentSelector) {
    vktFreeBase(block);
    return;
  }
  CKvMemBucket* bucket = g_currentSelector->FindBucket(block);
  if (!bucket) bucket = g_defaultBucket;
  if (bucket)
    bucket->Free(block);
  else
    vktFreeBase(block);
}
