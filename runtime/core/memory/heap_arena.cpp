/*
 * Implements a boundary-tag allocator over one caller-supplied region plus optional segments from
 * the OS heap. Small freed chunks are parked in the cache or fast bins unmerged; others merge with
 * free neighbours and go to the unsorted bin, from which HeapArenaMalloc sorts them into size bins
 * while it searches. What no bin can serve is cut from the top chunk at the end of the newest
 * area. Free and realloc validate a pointer through CheckLive first. No function here takes a
 * lock, so calls on one arena must be serialized by the caller.
 */
#include "core/memory/heap_arena.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/memory/os_memory.h"

namespace {

// Flag bits in a chunk's size word. Bit 1 (chunk taken from the OS directly)
// is never set by this engine; bit 2 marks a chunk parked in a fast bin, which
// the boundary tags alone cannot tell from a live one.
constexpr size_t kPrevInUse = 1;
// Parked chunks keep the in-use mark in their successor, which stops neighbours from merging with
// them. This bit is what tells CheckLive that such a chunk was already freed, so it has to be
// cleared whenever one leaves its list.
constexpr size_t kFastFlag = 4;
// Chunk sizes are multiples of kHeapAlign, which leaves these low bits of the size word free for
// flags.
constexpr size_t kFlagMask = kHeapAlign - 1;
// Larger requests are refused before any arithmetic, so rounding up and adding headers cannot wrap
// around.
constexpr size_t kMaxRequest = size_t(1) << 47;

inline size_t ChunkSize(const HeapChunk* c) { return c->size & ~kFlagMask; }
inline HeapChunk* ChunkAt(const void* base, size_t offset) {
  return reinterpret_cast<HeapChunk*>(const_cast<char*>(static_cast<const char*>(base)) + offset);
}
inline HeapChunk* ChunkBefore(const void* base, size_t offset) {
  return reinterpret_cast<HeapChunk*>(const_cast<char*>(static_cast<const char*>(base)) - offset);
}
inline bool PrevInUse(const HeapChunk* c) { return (c->size & kPrevInUse) != 0; }
// A chunk does not record its own state: the answer is in the size word of the chunk behind it.
// The size must therefore be valid before this is called.
inline bool InUse(const HeapChunk* c) { return (ChunkAt(c, ChunkSize(c))->size & kPrevInUse) != 0; }
inline void SetInUseAt(HeapChunk* c, size_t size) { ChunkAt(c, size)->size |= kPrevInUse; }
// The foot is the successor's prevSize field. It is meaningful only while this chunk is free, and
// is how a later free finds the start of its lower neighbour.
inline void SetFoot(HeapChunk* c, size_t size) { ChunkAt(c, size)->prevSize = size; }
inline void* ChunkToMem(HeapChunk* c) { return reinterpret_cast<char*>(c) + 2 * sizeof(size_t); }
inline HeapChunk* MemToChunk(const void* p) { return ChunkBefore(p, 2 * sizeof(size_t)); }

// Adds the overhead, rounds up to the alignment and enforces the minimum, so a request for 0 bytes
// still yields a real chunk.
inline size_t RequestToSize(size_t n) {
  size_t s = (n + kHeapChunkOverhead + kHeapAlign - 1) & ~kFlagMask;
  return s < kHeapMinChunk ? kHeapMinChunk : s;
}

// Each fast bin holds a single size, 16 bytes apart: 32 gives 0 and 48 gives 1.
inline int FastIndex(size_t size) { return static_cast<int>(size >> 4) - 2; }
inline int SmallIndex(size_t size) { return static_cast<int>(size >> 4); }
// Four bins per power of two from 512 bytes up; everything past 2^32 shares the last.
inline int LargeIndex(size_t size) {
  // The top bit selects the power of two and the next two bits the quarter within it. For 1536, lg
  // is 10 and 1536 >> 8 is 6, whose low two bits are 2, so the index is 32 + 4 + 2 = 38.
  int lg = 63 - __builtin_clzll(size);
  int index = 32 + (lg - 9) * 4 + static_cast<int>((size >> (lg - 2)) & 3);
  return index < kHeapBinCount ? index : kHeapBinCount - 1;
}
inline int BinIndex(size_t size) { return size < kHeapMinLargeChunk ? SmallIndex(size) : LargeIndex(size); }

// A set bit means the bin may hold chunks, a clear bit that it is empty. Taking the last chunk out
// does not clear it; HeapArenaMalloc does so when it meets the empty bin.
inline void MarkBin(HeapArena* a, int i) { a->binMap[i >> 5] |= 1u << (i & 31); }
inline void UnmarkBin(HeapArena* a, int i) { a->binMap[i >> 5] &= ~(1u << (i & 31)); }

inline void Unlink(HeapChunk* c) {
  c->fd->bk = c->bk;
  c->bk->fd = c->fd;
}

// Bin 1 is the unsorted list. New chunks enter at the front and the search takes from the back, so
// the oldest is looked at first.
inline void InsertUnsorted(HeapArena* a, HeapChunk* c) {
  HeapChunk* bin = &a->bins[1];
  c->bk = bin;
  c->fd = bin->fd;
  bin->fd->bk = c;
  bin->fd = c;
}

// Small bins are FIFO; large bins are kept sorted, largest first, so that the
// smallest fitting chunk is found from the back.
void PlaceInBin(HeapArena* a, HeapChunk* c, size_t size) {
  int index = BinIndex(size);
  HeapChunk* bin = &a->bins[index];
  HeapChunk* after = bin;  // c goes between `after` and after->fd
  if (index >= SmallIndex(kHeapMinLargeChunk) && bin->fd != bin) {
    // Checking the smallest chunk first also guarantees that the walk below ends. With 880, 800
    // and 768 in the bin, a chunk of 832 stops the walk at 800 and goes in just before it.
    if (size <= ChunkSize(bin->bk)) {
      after = bin->bk;
    } else {
      HeapChunk* f = bin->fd;
      while (ChunkSize(f) > size) f = f->fd;
      after = f->bk;
    }
  }
  c->bk = after;
  c->fd = after->fd;
  after->fd->bk = c;
  after->fd = c;
  MarkBin(a, index);
}

// Lays a fresh top chunk over [start, start + bytes) and closes the area with
// two fence posts that read as in use, so no coalescing ever walks past it.
void LayTop(HeapArena* a, char* start, size_t bytes) {
  HeapChunk* top = ChunkAt(start, 0);
  size_t topSize = bytes - kHeapFenceBytes;
  top->prevSize = 0;
  top->size = topSize | kPrevInUse;
  HeapChunk* fence = ChunkAt(start, topSize);
  // The first post's previous-in-use bit is set although the top in front of it is free. The top
  // therefore reads as in use, and code that meets it must compare with a->top before asking
  // InUse.
  fence->size = 16 | kPrevInUse;
  ChunkAt(fence, 16)->size = 16 | kPrevInUse;
  a->top = top;
  a->obtained += bytes;
  a->fenceBytes += kHeapFenceBytes;
  if (a->obtained > a->maxObtained) a->maxObtained = a->obtained;
}

// The end (first fence post) of the region or segment that holds the address; null outside the arena.
char* AreaLimit(const HeapArena* a, const void* p) {
  // Only the part of the region handed to LayTop counts, so a region too small for a top matches
  // nothing.
  const char* q = static_cast<const char*>(p);
  if (a->regionUsed && q >= a->regionBase && q < a->regionBase + a->regionUsed)
    return a->regionBase + a->regionUsed - kHeapFenceBytes;
  for (HeapSegment* s = a->segments; s; s = s->next) {
    if (q >= reinterpret_cast<const char*>(s + 1) && q < s->end) return s->end - kHeapFenceBytes;
  }
  return nullptr;
}

void FreeChunk(HeapArena* a, HeapChunk* c, size_t size, bool mayConsolidate);

inline int CacheIndex(size_t size) { return static_cast<int>(size >> 4) - 2; }

bool CacheHoldsAny(const HeapArena* a) {
  for (const u8 count : a->cacheCount)
    if (count) return true;
  return false;
}

// Gives every cached chunk back to the bins (or the top), merged with its neighbours.
void CacheFlush(HeapArena* a) {
  // Each list is detached before it is walked, and the next link is read before FreeChunk, which
  // reuses the link fields for the unsorted bin.
  for (int i = 0; i < kHeapCacheClasses; ++i) {
    HeapChunk* c = a->cache[i];
    a->cache[i] = nullptr;
    a->cacheCount[i] = 0;
    while (c) {
      HeapChunk* next = c->fd;
      c->size &= ~kFastFlag;
      FreeChunk(a, c, ChunkSize(c), false);
      c = next;
    }
  }
}

// Empties the fast bins into the unsorted bin or the top, merging as it goes. The state bit is
// cleared first, and FreeChunk is told not to consolidate, so the two cannot call each other in
// circles.
void Consolidate(HeapArena* a) {
  a->state &= ~kHeapStateFastChunks;
  for (HeapChunk*& head : a->fastBins) {
    HeapChunk* c = head;
    head = nullptr;
    while (c) {
      HeapChunk* next = c->fd;
      c->size &= ~kFastFlag;
      FreeChunk(a, c, ChunkSize(c), false);
      c = next;
    }
  }
}

// Frees a chunk that the boundary tags show as in use: merges it with free
// neighbours (absorbed headers are wiped so a second free of them is caught)
// and parks it in the unsorted bin or folds it into the top chunk.
void FreeChunk(HeapArena* a, HeapChunk* c, size_t size, bool mayConsolidate) {
  HeapChunk* next = ChunkAt(c, size);
  // A clear bit means the lower neighbour is free, and only then is prevSize valid. That neighbour
  // is already in a list and must be unlinked before its size changes.
  if (!PrevInUse(c)) {
    size_t prevSize = c->prevSize;
    HeapChunk* prev = ChunkBefore(c, prevSize);
    Unlink(prev);
    c->size = 0;
    size += prevSize;
    c = prev;
  }
  // The top is tested first because it belongs to no bin and reads as in use.
  if (next != a->top) {
    if (!InUse(next)) {
      Unlink(next);
      size += ChunkSize(next);
      next->size = 0;
    } else {
      next->size &= ~kPrevInUse;
    }
    // Two free chunks never stay side by side, so whatever lies before the merged chunk is in use
    // and the bit can be set outright.
    c->size = size | kPrevInUse;
    SetFoot(c, size);
    InsertUnsorted(a, c);
  } else {
    size += ChunkSize(next);
    if (next != c) next->size = 0;
    c->size = size | kPrevInUse;
    a->top = c;
  }
  // A large merged chunk is the occasion to clear the fast bins as well, since chunks parked there
  // may be keeping free space apart.
  if (mayConsolidate && size >= kHeapConsolidateThreshold && (a->state & kHeapStateFastChunks)) Consolidate(a);
}

// Asks the OS heap for a segment big enough for a chunk of nb bytes plus a
// minimum top and fences; the old top is closed off and binned.
bool Grow(HeapArena* a, size_t nb) {
  size_t want = nb + kHeapMinChunk + kHeapFenceBytes;
  if (want < kHeapSegmentMinimum) want = kHeapSegmentMinimum;
  // The extra kHeapAlign pays for rounding the start up and the end down, so `want` usable bytes
  // remain whatever address the OS heap returns.
  size_t total = want + sizeof(HeapSegment) + kHeapAlign;
  char* raw = static_cast<char*>(vktMallocOS(total));
  if (!raw) return false;
  auto* segment = reinterpret_cast<HeapSegment*>(raw);
  char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw + sizeof(HeapSegment)) + kFlagMask) & ~kFlagMask);
  char* end = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(raw + total) & ~kFlagMask);
  segment->next = nullptr;
  segment->end = end;
  HeapSegment** link = &a->segments;
  while (*link) link = &(*link)->next;
  *link = segment;
  a->segmentEnd = end;

  // The old top becomes an ordinary free chunk: its fence receives the foot and loses the in-use
  // mark. Without that, freeing the chunk in front of it would not merge the two.
  if (HeapChunk* old = a->top) {
    size_t oldSize = ChunkSize(old);
    HeapChunk* fence = ChunkAt(old, oldSize);
    fence->prevSize = oldSize;
    fence->size &= ~kPrevInUse;
    PlaceInBin(a, old, oldSize);
    a->top = nullptr;
  }
  LayTop(a, start, static_cast<size_t>(end - start));
  return true;
}

// Cuts a chunk of nb bytes from the front of the free chunk v (already unlinked).
void* TakeChunk(HeapArena* a, HeapChunk* v, size_t size, size_t nb) {
  size_t rest = size - nb;
  if (rest >= kHeapMinChunk) {
    HeapChunk* r = ChunkAt(v, nb);
    // The chunk being cut off is in use from now on, hence the bit. The chunk behind the remainder
    // already records a free predecessor and only needs the new foot.
    r->size = rest | kPrevInUse;
    SetFoot(r, rest);
    InsertUnsorted(a, r);
    if (nb < kHeapMinLargeChunk) a->lastRemainder = r;
    v->size = nb | (v->size & kPrevInUse);
  } else {
    // A tail too small to be a chunk stays with the allocation, so the caller may get slightly
    // more than it asked for.
    SetInUseAt(v, size);
  }
  return ChunkToMem(v);
}

// Shrinks an in-use chunk to nb bytes and frees the tail when it can stand alone.
void TrimTail(HeapArena* a, HeapChunk* c, size_t size, size_t nb) {
  size_t rest = size - nb;
  if (rest < kHeapMinChunk) return;
  c->size = nb | (c->size & kPrevInUse);
  HeapChunk* r = ChunkAt(c, nb);
  // The tail needs a valid header before FreeChunk, which reads its previous-in-use bit and may
  // merge it with a free chunk behind it or with the top.
  r->size = rest | kPrevInUse;
  FreeChunk(a, r, rest, true);
}

// Checks that p is the payload of a live chunk of the arena.
HeapArenaFault CheckLive(const HeapArena* a, const void* p, HeapChunk** out) {
  if (reinterpret_cast<uintptr_t>(p) & kFlagMask) return HeapArenaFault::NotAChunk;
  HeapChunk* c = MemToChunk(p);
  char* limit = AreaLimit(a, c);
  if (!limit) return HeapArenaFault::NotAChunk;
  if (HeapChunk* top = a->top) {
    // Any header inside the top belongs to memory already given back. The tags would not show it,
    // as the top reads as in use.
    if (c >= top && reinterpret_cast<char*>(c) < reinterpret_cast<char*>(top) + ChunkSize(top))
      return HeapArenaFault::DoubleFree;
  }
  size_t size = ChunkSize(c);
  if (size == 0) return HeapArenaFault::DoubleFree;  // header wiped when it was merged away
  auto room = static_cast<size_t>(reinterpret_cast<uintptr_t>(limit) - reinterpret_cast<uintptr_t>(c));
  if (size < kHeapMinChunk || size > room) return HeapArenaFault::NotAChunk;
  // Chunks in the cache or a fast bin still look in use by their tags, so the flag has to be
  // tested separately.
  if (c->size & kFastFlag) return HeapArenaFault::DoubleFree;
  if (!InUse(c)) return HeapArenaFault::DoubleFree;
  *out = c;
  return HeapArenaFault::None;
}

}  // namespace

void HeapArenaInit(HeapArena* arena, void* regionBase, size_t regionSize) {
  std::memset(static_cast<void*>(arena), 0, sizeof(HeapArena));
  // A bin is a circular list with its own header as the sentinel; pointing at itself means empty,
  // and the list code needs no null checks.
  for (HeapChunk& bin : arena->bins) bin.fd = bin.bk = &bin;
  uintptr_t base = reinterpret_cast<uintptr_t>(regionBase);
  uintptr_t aligned = (base + kFlagMask) & ~kFlagMask;
  size_t slack = aligned - base;
  // The alignment loss at the start is taken from the size and the rest rounded down. With 16-byte
  // alignment, a base ending in 8 and 1000 bytes leave 992.
  regionSize = regionSize > slack ? (regionSize - slack) & ~kFlagMask : 0;
  arena->regionBase = reinterpret_cast<char*>(aligned);
  arena->regionSize = regionSize;
  // The whole region is taken by the bump pointer at once and becomes the top chunk.
  if (regionSize >= kHeapMinChunk + kHeapFenceBytes) {
    arena->regionUsed = regionSize;
    LayTop(arena, arena->regionBase, regionSize);
  }
}

void HeapArenaSetGrowable(HeapArena* arena, bool growable) { arena->growable = growable ? 1 : 0; }

// Frees the segments only; the region remains the caller's. Bins and counters are not reset and
// may still point into freed segments, so the arena must go through HeapArenaInit before it is
// used again.
void HeapArenaRelease(HeapArena* arena) {
  HeapSegment* s = arena->segments;
  while (s) {
    HeapSegment* next = s->next;
    vktFreeOS(s);
    s = next;
  }
  arena->segments = nullptr;
  arena->segmentEnd = nullptr;
  arena->top = nullptr;
}

// Looks in order of cost: cache, fast bin, exact small bin, unsorted chunks, larger bins, then the
// top. When those fail it merges parked chunks and retries, and grows last. Null means that the
// request was too large or no memory was found.
void* HeapArenaMalloc(HeapArena* a, size_t bytes) {
  if (bytes >= kMaxRequest) return nullptr;
  size_t nb = RequestToSize(bytes);

  if (nb <= kHeapCacheMaxChunk) {
    int slot = CacheIndex(nb);
    if (HeapChunk* v = a->cache[slot]) {
      a->cache[slot] = v->fd;
      --a->cacheCount[slot];
      // Only the flag has to go: the successor's in-use mark was never cleared while the chunk was
      // parked.
      v->size &= ~kFastFlag;
      return ChunkToMem(v);
    }
  }
  if (nb <= kHeapMaxFastChunk) {
    HeapChunk*& head = a->fastBins[FastIndex(nb)];
    if (HeapChunk* v = head) {
      head = v->fd;
      v->size &= ~kFastFlag;
      return ChunkToMem(v);
    }
  }
  int index;
  if (nb < kHeapMinLargeChunk) {
    index = SmallIndex(nb);
    HeapChunk* bin = &a->bins[index];
    HeapChunk* v = bin->bk;
    if (v != bin) {
      // Chunks in a small bin share one size, so the oldest fits exactly and only the successor's
      // bit has to be set.
      Unlink(v);
      SetInUseAt(v, nb);
      return ChunkToMem(v);
    }
  } else {
    index = LargeIndex(nb);
    // A large request merges the fast chunks first, so that their space can count towards it
    // before bigger chunks are split.
    if (a->state & kHeapStateFastChunks) Consolidate(a);
  }

  HeapChunk* unsorted = &a->bins[1];
  for (;;) {
    HeapChunk* v;
    // Every chunk passed over here is filed in its proper bin, so the list is empty when the loop
    // ends and the bin searches below see all merged free chunks.
    while ((v = unsorted->bk) != unsorted) {
      size_t size = ChunkSize(v);
      // A run of small requests keeps carving the same remainder, which keeps them adjacent.
      if (nb < kHeapMinLargeChunk && v->bk == unsorted && v == a->lastRemainder && size >= nb + kHeapMinChunk) {
        Unlink(v);
        return TakeChunk(a, v, size, nb);
      }
      Unlink(v);
      if (size == nb) {
        SetInUseAt(v, size);
        return ChunkToMem(v);
      }
      PlaceInBin(a, v, size);
    }

    if (nb >= kHeapMinLargeChunk) {
      HeapChunk* bin = &a->bins[index];
      // The front chunk is the largest, so this test tells whether any chunk fits. It also
      // guarantees that the walk from the smallest upward ends.
      if (bin->fd != bin && ChunkSize(bin->fd) >= nb) {
        v = bin->bk;
        while (ChunkSize(v) < nb) v = v->bk;
        Unlink(v);
        return TakeChunk(a, v, ChunkSize(v), nb);
      }
    }

    // The next non-empty bin above holds only chunks larger than nb.
    for (int b = index + 1; b < kHeapBinCount;) {
      // Masks off the bins below b. With b at 37 the second word is read without its low five
      // bits; if nothing is left, b jumps to 64, the start of the next word.
      u32 word = a->binMap[b >> 5] & (~0u << (b & 31));
      if (!word) {
        b = ((b >> 5) + 1) << 5;
        continue;
      }
      b = (b & ~31) + __builtin_ctz(word);
      HeapChunk* bin = &a->bins[b];
      v = bin->bk;
      // The map bit outlived the bin's last chunk; it is cleared now, so later searches skip this
      // bin.
      if (v == bin) {
        UnmarkBin(a, b);
        ++b;
        continue;
      }
      Unlink(v);
      return TakeChunk(a, v, ChunkSize(v), nb);
    }

    if (HeapChunk* top = a->top) {
      size_t topSize = ChunkSize(top);
      // At least a minimum chunk must remain, so the top never vanishes and its header always has
      // room.
      if (topSize >= nb + kHeapMinChunk) {
        HeapChunk* rest = ChunkAt(top, nb);
        rest->size = (topSize - nb) | kPrevInUse;
        top->size = nb | (top->size & kPrevInUse);
        a->top = rest;
        return ChunkToMem(top);
      }
    }
    // Both retries empty what they tested, so each can repeat the loop only once per request
    // before growth or failure ends it.
    if (a->state & kHeapStateFastChunks) {
      Consolidate(a);
      continue;
    }
    if (CacheHoldsAny(a)) {
      CacheFlush(a);
      continue;
    }
    // Grow sizes the new top for nb plus a minimum chunk, so the next pass is sure to find room
    // there.
    if (a->growable && Grow(a, nb)) continue;
    return nullptr;
  }
}

// Null is accepted and does nothing. When a fault is returned the arena has not been touched.
HeapArenaFault HeapArenaFree(HeapArena* a, void* pointer) {
  if (!pointer) return HeapArenaFault::None;
  HeapChunk* c = nullptr;
  HeapArenaFault fault = CheckLive(a, pointer, &c);
  if (fault != HeapArenaFault::None) return fault;
  size_t size = ChunkSize(c);
  // A chunk that borders the top goes back into it, so that the top stays whole.
  if (size <= kHeapCacheMaxChunk && ChunkAt(c, size) != a->top) {
    int slot = CacheIndex(size);
    // The depth limit bounds how much memory a class can withhold from merging; beyond it, freed
    // chunks take the routes below.
    if (a->cacheCount[slot] < kHeapCacheDepth) {
      c->size |= kFastFlag;
      c->fd = a->cache[slot];
      a->cache[slot] = c;
      ++a->cacheCount[slot];
      return HeapArenaFault::None;
    }
  }
  if (size <= kHeapMaxFastChunk) {
    HeapChunk*& head = a->fastBins[FastIndex(size)];
    c->size |= kFastFlag;
    c->fd = head;
    head = c;
    // Tells later calls that the fast bins are worth consolidating. Cached chunks do not set it
    // and are found through their counts instead.
    a->state |= kHeapStateFastChunks;
    return HeapArenaFault::None;
  }
  FreeChunk(a, c, size, true);
  return HeapArenaFault::None;
}

// Tries to keep the block in place by shrinking, growing into the top or absorbing a free
// neighbour, and copies only when that fails. On null the old block is still valid; `fault`
// separates a bad pointer from lack of memory. A size of 0 shrinks the block and does not free it.
void* HeapArenaRealloc(HeapArena* a, void* pointer, size_t bytes, HeapArenaFault* fault) {
  if (fault) *fault = HeapArenaFault::None;
  if (!pointer) return HeapArenaMalloc(a, bytes);
  HeapChunk* c = nullptr;
  HeapArenaFault found = CheckLive(a, pointer, &c);
  if (found != HeapArenaFault::None) {
    if (fault) *fault = found;
    return nullptr;
  }
  if (bytes >= kMaxRequest) return nullptr;
  size_t nb = RequestToSize(bytes);
  size_t oldSize = ChunkSize(c);
  if (oldSize >= nb) {
    TrimTail(a, c, oldSize, nb);
    return pointer;
  }
  HeapChunk* next = ChunkAt(c, oldSize);
  // The top reads as in use, so it must be recognized before InUse is asked. As in
  // HeapArenaMalloc, a minimum chunk is left behind.
  if (next == a->top) {
    size_t topSize = ChunkSize(next);
    if (oldSize + topSize >= nb + kHeapMinChunk) {
      HeapChunk* rest = ChunkAt(c, nb);
      rest->size = (oldSize + topSize - nb) | kPrevInUse;
      c->size = nb | (c->size & kPrevInUse);
      a->top = rest;
      return pointer;
    }
  } else if (!InUse(next)) {
    size_t nextSize = ChunkSize(next);
    if (oldSize + nextSize >= nb) {
      // The neighbour may be larger than needed. It is absorbed whole, its header wiped for
      // CheckLive, and TrimTail returns the surplus.
      Unlink(next);
      next->size = 0;
      size_t merged = oldSize + nextSize;
      c->size = merged | (c->size & kPrevInUse);
      SetInUseAt(c, merged);
      TrimTail(a, c, merged, nb);
      return pointer;
    }
  }
  void* moved = HeapArenaMalloc(a, bytes);
  if (!moved) return nullptr;
  // Copies the full usable size of the old chunk. That fits, because this point is reached only
  // when the new chunk is larger.
  std::memcpy(moved, pointer, oldSize - kHeapChunkOverhead);
  HeapArenaFree(a, pointer);
  return moved;
}

// Parked memory counts as free but cannot serve a larger request until it is merged, which this
// does for both kinds of list.
void HeapArenaConsolidate(HeapArena* arena) {
  CacheFlush(arena);
  if (arena->state & kHeapStateFastChunks) Consolidate(arena);
}

void HeapArenaInfo(const HeapArena* a, HeapArenaStats* stats) {
  *stats = HeapArenaStats{};
  size_t topSize = a->top ? ChunkSize(a->top) : 0;
  size_t freeBytes = topSize;
  size_t freeChunks = a->top ? 1 : 0;
  // The top can never be used up completely, so its reserve is deducted before it competes with
  // the binned chunks.
  size_t largest = topSize > kHeapMinChunk ? topSize - kHeapMinChunk : 0;
  // Cached chunks are parked like fast chunks and counted with them.
  auto countParked = [stats](HeapChunk* const* heads, int lists) {
    for (int i = 0; i < lists; ++i) {
      for (const HeapChunk* c = heads[i]; c; c = c->fd) {
        ++stats->fastChunks;
        stats->fastBytes += ChunkSize(c);
      }
    }
  };
  countParked(a->fastBins, kHeapFastBinCount);
  countParked(a->cache, kHeapCacheClasses);
  for (int i = 1; i < kHeapBinCount; ++i) {
    const HeapChunk* bin = &a->bins[i];
    for (const HeapChunk* c = bin->fd; c != bin; c = c->fd) {
      size_t size = ChunkSize(c);
      ++freeChunks;
      freeBytes += size;
      if (size > largest) largest = size;
    }
  }
  stats->obtained = a->obtained;
  stats->freeChunks = freeChunks;
  stats->maxObtained = a->maxObtained;
  stats->freeBytes = freeBytes + stats->fastBytes;
  // Everything not free counts as in use, including chunk headers and fence posts.
  stats->inUse = a->obtained - stats->freeBytes;
  stats->topSize = topSize;
  stats->largestFree = largest > kHeapChunkOverhead ? largest - kHeapChunkOverhead : 0;
  stats->usableTop = topSize > kHeapMinChunk + kHeapChunkOverhead ? topSize - kHeapMinChunk - kHeapChunkOverhead : 0;
}

// Tells only whether the address lies in memory of the arena, not whether it is a live block.
// Segment headers count as inside.
bool HeapArenaContains(const HeapArena* arena, const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  if (p >= arena->regionBase && p < arena->regionBase + arena->regionSize) return true;
  if (!arena->growable) return false;
  for (HeapSegment* s = arena->segments; s; s = s->next) {
    if (p >= reinterpret_cast<const char*>(s) && p < s->end) return true;
  }
  return false;
}

bool HeapArenaIsEmpty(const HeapArena* arena) {
  if (arena->obtained == 0) return true;
  HeapArenaStats stats;
  HeapArenaInfo(arena, &stats);
  // Fences are never free, so an arena without live blocks still shows their bytes as in use.
  return stats.inUse <= arena->fenceBytes;
}

// Reads the header without checking it, so the pointer must be null or a live block. The result
// can exceed the requested size because of rounding.
size_t HeapArenaUsableSize(const void* pointer) {
  return pointer ? ChunkSize(MemToChunk(pointer)) - kHeapChunkOverhead : 0;
}

namespace {

struct CheckState {
  char* why;
  size_t whySize;
  // Always returns false, so a check can report and leave in one statement. The format positions
  // start at 2 because `this` is the first argument.
  __attribute__((format(printf, 2, 3))) bool Fail(const char* format, ...) {
    if (why && whySize) {
      va_list args;
      va_start(args, format);
      std::vsnprintf(why, whySize, format, args);
      va_end(args);
    }
    return false;
  }
};

// Walks one region or segment chunk by chunk up to its fence posts.
bool WalkArea(const HeapArena* a, char* start, char* end, CheckState& cs, size_t* freeBytes, size_t* freeCount,
              size_t* fastBytes) {
  char* fence = end - kHeapFenceBytes;
  char* p = start;
  // The first chunk of an area has nothing before it and must carry the previous-in-use bit, so
  // the walk starts as if an in-use chunk came before.
  bool prevFree = false;
  while (p < fence) {
    HeapChunk* c = ChunkAt(p, 0);
    size_t size = ChunkSize(c);
    if (size < kHeapMinChunk || p + size > fence) return cs.Fail("chunk %p has a bad size %zu", static_cast<void*>(c), size);
    if (PrevInUse(c) == prevFree) return cs.Fail("chunk %p has a wrong previous-in-use bit", static_cast<void*>(c));
    if (c == a->top) {
      if (p + size != fence) return cs.Fail("top %p does not reach its fence", static_cast<void*>(c));
      prevFree = false;  // the top's successor bit is not kept
      p += size;
      break;
    }
    HeapChunk* next = ChunkAt(c, size);
    bool nextSaysInUse = (next->size & kPrevInUse) != 0;
    if (c->size & kFastFlag) {
      // A parked chunk whose successor calls it free would be merged while still on its list.
      if (!nextSaysInUse) return cs.Fail("fast chunk %p looks free", static_cast<void*>(c));
      *fastBytes += size;
    } else if (!nextSaysInUse) {
      if (prevFree) return cs.Fail("two free chunks meet at %p", static_cast<void*>(c));
      if (next->prevSize != size) return cs.Fail("free chunk %p has a wrong foot", static_cast<void*>(c));
      *freeBytes += size;
      ++*freeCount;
    }
    prevFree = !nextSaysInUse;
    p += size;
  }
  if (p != fence) return cs.Fail("chunks overrun the fence at %p", static_cast<void*>(fence));
  HeapChunk* f1 = ChunkAt(fence, 0);
  HeapChunk* f2 = ChunkAt(fence, 16);
  // The first post's in-use bit follows the chunk before it, so only its size is compared. The
  // second post must match exactly, since its bit keeps the first from ever looking free.
  if (ChunkSize(f1) != 16 || f2->size != (16 | kPrevInUse)) return cs.Fail("fence posts at %p are damaged", static_cast<void*>(fence));
  return true;
}

}  // namespace

// Compares two independent views: the chunks as they lie in memory, and the lists with their
// statistics. It changes nothing in the arena, stops at the first mismatch, and puts the reason in
// `why` if a buffer was given.
bool HeapArenaCheck(const HeapArena* a, char* why, size_t whySize) {
  CheckState cs{why, whySize};
  size_t freeBytes = 0, freeCount = 0, fastBytes = 0, walked = 0;
  if (a->regionUsed) {
    if (!WalkArea(a, a->regionBase, a->regionBase + a->regionUsed, cs, &freeBytes, &freeCount, &fastBytes)) return false;
    walked += a->regionUsed;
  }
  for (HeapSegment* s = a->segments; s; s = s->next) {
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(s + 1) + kFlagMask) & ~kFlagMask);
    if (!WalkArea(a, start, s->end, cs, &freeBytes, &freeCount, &fastBytes)) return false;
    walked += static_cast<size_t>(s->end - start);
  }
  if (walked != a->obtained) return cs.Fail("areas hold %zu bytes, %zu were obtained", walked, a->obtained);

  size_t binned = 0;
  for (int i = 1; i < kHeapBinCount; ++i) {
    const HeapChunk* bin = &a->bins[i];
    size_t previous = SIZE_MAX;
    for (const HeapChunk* c = bin->fd; c != bin; c = c->fd) {
      size_t size = ChunkSize(c);
      if (c->fd->bk != c) return cs.Fail("bin %d: link broken at %p", i, static_cast<const void*>(c));
      // Bin 1 is left out because unsorted chunks of any size wait there, and it is not tracked in
      // the map.
      if (i >= 2 && BinIndex(size) != i) return cs.Fail("bin %d holds chunk %p of size %zu", i, static_cast<const void*>(c), size);
      if (i >= SmallIndex(kHeapMinLargeChunk) && size > previous) return cs.Fail("large bin %d out of order at %p", i, static_cast<const void*>(c));
      if (i >= 2 && !(a->binMap[i >> 5] & (1u << (i & 31)))) return cs.Fail("bin %d holds chunks but is not marked", i);
      previous = size;
      binned += size;
    }
  }
  // A difference means that a free chunk is missing from the bins or that a listed one is not free
  // in memory.
  if (binned != freeBytes) return cs.Fail("bins hold %zu bytes, the walk found %zu free", binned, freeBytes);

  HeapArenaStats stats;
  HeapArenaInfo(a, &stats);
  if (stats.fastBytes != fastBytes) return cs.Fail("fast bins hold %zu bytes, the walk found %zu", stats.fastBytes, fastBytes);
  if (stats.freeChunks != freeCount + (a->top ? 1 : 0)) return cs.Fail("statistics count %zu free chunks, the walk %zu", stats.freeChunks, freeCount);
  if (stats.freeBytes + stats.inUse != stats.obtained) return cs.Fail("free + in use != obtained (%zu)", stats.obtained);
  if (stats.freeBytes != freeBytes + fastBytes + stats.topSize) return cs.Fail("statistics count %zu free bytes, the walk %zu", stats.freeBytes, freeBytes + fastBytes + stats.topSize);
  return true;
}
