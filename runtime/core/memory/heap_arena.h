// The heap engine: a boundary-tag allocator with fast bins, exact-size small
// bins, sorted large bins, an unsorted bin and a top chunk, managing one fixed
// region that it takes by a bump pointer, and (for the loader heap) growing by
// segments from the OS heap.
//
// In front of the bins sits a cache of recently freed chunks per size: a
// freed chunk of up to kHeapCacheMaxChunk bytes is parked there (up to
// kHeapCacheDepth a size) as a fast chunk is, and the next request of that
// size takes it back at once, while its memory is still warm. The cache is
// given back to the bins by HeapArenaConsolidate and before the arena would
// grow or fail, so it never costs a request its memory; the statistics count
// cached chunks with the fast chunks, as free.
//
// Chunk layout (x86-64): a chunk starts on a 16-byte boundary with two words,
// the previous chunk's size (valid only while that chunk is free) and its own
// size with flag bits. The payload follows at chunk + 16, so every pointer
// handed out is 16-byte aligned as the ABI expects of malloc. An in-use chunk
// also owns the first word of its successor, so the overhead is 8 bytes and a
// request of n bytes needs max(32, (n + 8) rounded up to 16) bytes.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

struct HeapChunk {
  size_t prevSize;  // size of the previous chunk while it is free
  size_t size;      // chunk size | flag bits
  HeapChunk* fd;    // bin links, only while free
  HeapChunk* bk;
};

// An OS segment of a growable arena starts with this record.
struct HeapSegment {
  HeapSegment* next;
  char* end;
};

constexpr size_t kHeapAlign = 16;
constexpr size_t kHeapChunkOverhead = sizeof(size_t);
constexpr size_t kHeapMinChunk = 32;
constexpr size_t kHeapMaxFastChunk = 144;      // requests up to 128 bytes
constexpr int kHeapFastBinCount = 10;
constexpr size_t kHeapMinLargeChunk = 512;     // below this, exact-size small bins
constexpr int kHeapBinCount = 128;             // 0 unused, 1 unsorted, 2..31 small, 32..127 large
constexpr size_t kHeapFenceBytes = 32;         // two in-use marker chunks closing a region or segment
constexpr size_t kHeapSegmentMinimum = 32768;
constexpr size_t kHeapConsolidateThreshold = 0x20000;
constexpr size_t kHeapCacheMaxChunk = 2064;  // requests up to 2056 bytes
constexpr int kHeapCacheClasses = static_cast<int>(kHeapCacheMaxChunk / kHeapAlign) - 1;
constexpr unsigned kHeapCacheDepth = 16;

struct HeapArena {
  HeapChunk* fastBins[kHeapFastBinCount];
  u32 state;  // kHeapStateFastChunks
  HeapChunk* cache[kHeapCacheClasses];  // LIFO lists by chunk size, 32 bytes up
  u8 cacheCount[kHeapCacheClasses];
  u32 binMap[kHeapBinCount / 32];
  HeapChunk* top;            // null while the arena has no top chunk
  HeapChunk* lastRemainder;  // remainder of the last small split, for locality
  HeapChunk bins[kHeapBinCount];  // list heads; only fd and bk are used

  size_t obtained;     // bytes taken from the region and segments
  size_t maxObtained;
  size_t fenceBytes;   // of `obtained`, bytes spent on closing fence posts

  char* regionBase;    // 16-byte aligned
  size_t regionUsed;   // bytes handed out by the bump pointer
  size_t regionSize;   // multiple of 16
  u32 growable;
  HeapSegment* segments;  // oldest first
  char* segmentEnd;       // end of the newest segment
};

constexpr u32 kHeapStateFastChunks = 2;

// Statistics of an arena (field order as the heap module reads them).
struct HeapArenaStats {
  size_t obtained;       // bytes obtained from the region and segments
  size_t freeChunks;     // free chunks, the top chunk counted as one
  size_t fastChunks;
  size_t mappedChunks;   // always 0: nothing is memory-mapped
  size_t mappedBytes;    // always 0
  size_t maxObtained;
  size_t fastBytes;
  size_t inUse;          // obtained - freeBytes
  size_t freeBytes;      // all free chunks and the top chunk
  size_t topSize;
  size_t largestFree;    // largest request that a free chunk or the top can serve
  size_t usableTop;
};

// What a free or realloc found wrong with the pointer it was given.
enum class HeapArenaFault { None, NotAChunk, DoubleFree };

// Size of the state record rounded up so that the region after it stays aligned.
constexpr size_t kHeapArenaHeaderBytes = (sizeof(HeapArena) + kHeapAlign - 1) & ~(kHeapAlign - 1);

void HeapArenaInit(HeapArena* arena, void* regionBase, size_t regionSize);
// Lets the arena add OS segments once its region is used up (the loader heap).
void HeapArenaSetGrowable(HeapArena* arena, bool growable);
// Gives every OS segment back; the arena must not be used afterwards.
void HeapArenaRelease(HeapArena* arena);

void* HeapArenaMalloc(HeapArena* arena, size_t bytes);
// Null is ignored. A pointer that is not a live chunk of this arena changes nothing.
HeapArenaFault HeapArenaFree(HeapArena* arena, void* pointer);
// Null pointer = malloc. On a fault the result is null and *fault says why.
void* HeapArenaRealloc(HeapArena* arena, void* pointer, size_t bytes, HeapArenaFault* fault = nullptr);
// Gives the cache and the fast chunks back to the bins, merged with their neighbours.
void HeapArenaConsolidate(HeapArena* arena);
void HeapArenaInfo(const HeapArena* arena, HeapArenaStats* stats);
bool HeapArenaContains(const HeapArena* arena, const void* pointer);
bool HeapArenaIsEmpty(const HeapArena* arena);
// Bytes the caller may use at a pointer this arena handed out.
size_t HeapArenaUsableSize(const void* pointer);
// Walks every chunk and bin and cross-checks them with the statistics; false and
// a reason on the first inconsistency. For tests and debugging.
bool HeapArenaCheck(const HeapArena* arena, char* why, size_t whySize);
