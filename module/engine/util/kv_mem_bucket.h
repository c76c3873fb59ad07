// Memory buckets: named sources of memory. While the engine utility library
// runs, the allocation table of the thread that started it is replaced by the
// bucket functions, so that the thread's malloc, realloc, free and operator new
// are served by the bucket the current selector chooses.
#pragma once

#include <cstddef>

#include "engine/util/kv_array.h"
#include "engine/util/kv_block_arena.h"
#include "vkt/vkt_types.h"

class CKvMemBucket {
 public:
  explicit CKvMemBucket(const char* name) : mName(name) {}
  virtual ~CKvMemBucket() = default;
  virtual void Free(void* block) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual bool Owns(const void* block) const = 0;
  virtual s32 Query0() { return 0; }
  virtual s32 Query1a(s32) { return -1; }
  virtual s32 Query1b(s32) { return -1; }
  virtual s32 GetFree() { return -1; }
  virtual s32 GetUsed() { return -1; }
  virtual s32 GetLargestFreeBlock() { return -1; }
  virtual s32 Query0b() { return -1; }
  virtual s32 GetSize() { return -1; }
  virtual s32 Query2(s32, s32) { return -1; }

  const char* Name() const { return mName; }

 private:
  const char* mName;  // not owned
};

// A bucket over a caller's buffer, aligned to 4 bytes.
class CKvMemBucketBuffer : public CKvMemBucket {
 public:
  CKvMemBucketBuffer(void* buffer, size_t size, const char* name);
  bool Owns(const void* block) const override;
  s32 GetSize() override { return static_cast<s32>(4 * mWords); }

 protected:
  u8* mStart;
  size_t mWords;
};

// A buffer bucket with its own block allocator; it never grows.
class CKvMemBucketDLBuffer : public CKvMemBucketBuffer {
 public:
  CKvMemBucketDLBuffer(void* buffer, size_t size, const char* name);
  void Free(void* block) override { mArena.Free(block); }
  void* Realloc(void* block, size_t size) override { return mArena.Realloc(block, size); }
  s32 Query1a(s32) override { return 0; }
  s32 Query1b(s32) override { return 0; }
  s32 GetFree() override;
  s32 GetUsed() override;
  s32 GetLargestFreeBlock() override;

 private:
  KvBlockArena mArena;
};

// The runtime's heap functions; the default bucket.
class CKvMemBucketSystem : public CKvMemBucket {
 public:
  CKvMemBucketSystem() : CKvMemBucket("System") {}
  void Free(void* block) override;
  void* Realloc(void* block, size_t size) override;
  bool Owns(const void*) const override { return true; }
  s32 GetFree() override;
  s32 GetUsed() override;
  s32 GetLargestFreeBlock() override;
  s32 GetSize() override;
};

class CKvMemBucketSelector {
 public:
  virtual ~CKvMemBucketSelector() = default;
  virtual CKvMemBucket* FindBucket(const void* block) = 0;
  virtual CKvMemBucket* BucketForAlloc(size_t size) = 0;
  virtual CKvMemBucket* BucketForRealloc(CKvMemBucket* bucket, const void* block, size_t size) = 0;
};

struct KvMemBucketEntry {
  void* block;           // the memory the bucket object lives in
  CKvMemBucket* bucket;
  s32 parent;            // entry whose bucket this one was made from
  s32 children;          // buckets made from this entry's bucket
  const char* name;
};

class KvMemorySelector : public CKvMemBucketSelector {
 public:
  explicit KvMemorySelector(u32 entries);
  ~KvMemorySelector() override = default;
  CKvMemBucket* FindBucket(const void* block) override;
  CKvMemBucket* BucketForAlloc(size_t) override { return mCurrent; }
  CKvMemBucket* BucketForRealloc(CKvMemBucket* bucket, const void*, size_t) override { return bucket; }

  CKvArray<KvMemBucketEntry> table;
  CKvArray<CKvMemBucket*> registered;
  CKvMemBucket* mCurrent;
  s32 currentIndex = 0;
};

void KvUtilInit();
void KvUtilTerminate();
s32 KvUtilRefCount();

CKvMemBucketSelector* KvMemSelectorGet();
void KvMemSelectorSet(CKvMemBucketSelector* selector);  // null: the default one
s32 KvMemBucketCurrentGet();
void KvMemBucketSetCurrent(s32 index);
// Enters a bucket in the default selector's table (from entry 2 on) and
// registers it; the memory manager's end destroys it and frees `block` when
// that is not the bucket itself. Returns the entry index, -1 when the table
// is full or the manager is not running.
s32 KvMemBucketAdd(CKvMemBucket* bucket, void* block, s32 parent);
// Entries of the default selector's table (0 when not running).
u32 KvMemBucketTableSize();

// The bucket allocation functions installed as the thread's allocation table.
void* KvBucketMalloc(size_t size);
void* KvBucketRealloc(void* block, size_t size);
void KvBucketFree(void* block);
