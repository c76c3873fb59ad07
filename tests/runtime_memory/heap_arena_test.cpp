#include "core/memory/heap_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soak.h"

namespace {

// An arena over a region of its own, as a game heap lays it out.
struct ArenaFixture {
  explicit ArenaFixture(size_t regionBytes, bool growable = false)
      : storage(new unsigned char[regionBytes + 64]), size(regionBytes) {
    HeapArenaInit(&arena, storage.get(), regionBytes);
    HeapArenaSetGrowable(&arena, growable);
  }
  ~ArenaFixture() { HeapArenaRelease(&arena); }
  void ExpectConsistent() {
    char why[200] = "";
    EXPECT_TRUE(HeapArenaCheck(&arena, why, sizeof why)) << why;
  }
  HeapArenaStats Stats() {
    HeapArenaStats s;
    HeapArenaInfo(&arena, &s);
    return s;
  }
  std::unique_ptr<unsigned char[]> storage;
  size_t size;
  HeapArena arena;
};

TEST(HeapArena, RequestsRoundToAlignedChunks) {
  ArenaFixture f(64 * 1024);
  struct Case {
    size_t request, usable;
  } cases[] = {{0, 24}, {1, 24}, {24, 24}, {25, 40}, {40, 40}, {41, 56}, {128, 136}, {136, 136}, {137, 152}, {1000, 1000}, {1001, 1016}};
  for (const Case& c : cases) {
    void* p = HeapArenaMalloc(&f.arena, c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.request;
    EXPECT_EQ(HeapArenaUsableSize(p), c.usable) << c.request;
  }
  f.ExpectConsistent();
}

TEST(HeapArena, FreshArenaIsOneTopChunk) {
  ArenaFixture f(100 * 1024);
  HeapArenaStats s = f.Stats();
  EXPECT_EQ(s.obtained, 100u * 1024);
  EXPECT_EQ(s.freeChunks, 1u);
  EXPECT_EQ(s.inUse, kHeapFenceBytes);
  EXPECT_EQ(s.topSize, 100u * 1024 - kHeapFenceBytes);
  EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
  // The largest free block is exactly the largest request that succeeds.
  EXPECT_EQ(HeapArenaMalloc(&f.arena, s.largestFree + 1), nullptr);
  void* p = HeapArenaMalloc(&f.arena, s.largestFree);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(HeapArenaIsEmpty(&f.arena));
  EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None);
  EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
  f.ExpectConsistent();
}

TEST(HeapArena, EmptyRegionFailsEveryRequest) {
  HeapArena arena;
  HeapArenaInit(&arena, nullptr, 0);
  EXPECT_EQ(HeapArenaMalloc(&arena, 0), nullptr);
  EXPECT_TRUE(HeapArenaIsEmpty(&arena));
  HeapArenaStats s;
  HeapArenaInfo(&arena, &s);
  EXPECT_EQ(s.freeBytes, 0u);
  EXPECT_EQ(s.largestFree, 0u);
}

TEST(HeapArena, FixedRegionFailsWhereGrowableAddsASegment) {
  for (bool growable : {false, true}) {
    SCOPED_TRACE(growable ? "growable" : "fixed");
    ArenaFixture f(100 * 1024, growable);
    void* a = HeapArenaMalloc(&f.arena, 60 * 1024);
    ASSERT_NE(a, nullptr);
    size_t before = f.Stats().obtained;
    void* b = HeapArenaMalloc(&f.arena, 60 * 1024);
    if (!growable) {
      EXPECT_EQ(b, nullptr);
      EXPECT_EQ(f.Stats().obtained, before);
    } else {
      ASSERT_NE(b, nullptr);
      ASSERT_NE(f.arena.segments, nullptr);
      EXPECT_EQ(f.arena.segments->next, nullptr);
      size_t segmentBytes = f.Stats().obtained - before;
      EXPECT_GE(segmentBytes, 60u * 1024 + 16 + kHeapMinChunk + kHeapFenceBytes - 16);
      EXPECT_LE(segmentBytes, 60u * 1024 + 16 + kHeapMinChunk + kHeapFenceBytes + 16);
      EXPECT_TRUE(HeapArenaContains(&f.arena, b));
      EXPECT_TRUE(HeapArenaContains(&f.arena, f.arena.segments->end - 1));
      EXPECT_FALSE(HeapArenaContains(&f.arena, f.arena.segments->end));
      // The old top was closed off and binned: the region's tail still serves requests.
      void* c = HeapArenaMalloc(&f.arena, 30 * 1024);
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(static_cast<unsigned char*>(c) >= f.storage.get() &&
                  static_cast<unsigned char*>(c) < f.storage.get() + f.size);
      HeapArenaFree(&f.arena, c);
    }
    f.ExpectConsistent();
    HeapArenaFree(&f.arena, a);
    HeapArenaFree(&f.arena, b);
    f.ExpectConsistent();
    EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
  }
}

TEST(HeapArena, ReallocGrowsInPlaceIntoTopAndFreeSuccessor) {
  ArenaFixture f(256 * 1024);
  auto* a = static_cast<unsigned char*>(HeapArenaMalloc(&f.arena, 1000));
  SoakFill(a, 1000, 7);
  // a is next to the top chunk: growth stays in place.
  EXPECT_EQ(HeapArenaRealloc(&f.arena, a, 5000), a);
  EXPECT_TRUE(SoakVerify(a, 1000, 7));
  auto* b = static_cast<unsigned char*>(HeapArenaMalloc(&f.arena, 2000));
  auto* c = static_cast<unsigned char*>(HeapArenaMalloc(&f.arena, 2000));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(HeapArenaFree(&f.arena, c), HeapArenaFault::None);  // merges into the top
  SoakFill(b, 2000, 9);
  void* afterC = HeapArenaMalloc(&f.arena, 600);  // pins the top away from b's successor
  ASSERT_NE(afterC, nullptr);
  EXPECT_EQ(HeapArenaFree(&f.arena, afterC), HeapArenaFault::None);
  EXPECT_EQ(HeapArenaRealloc(&f.arena, b, 3000), b);  // successor is free (or top)
  EXPECT_TRUE(SoakVerify(b, 2000, 9));
  // a cannot grow (b follows): it moves and keeps its bytes.
  void* moved = HeapArenaRealloc(&f.arena, a, 20000);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_TRUE(SoakVerify(moved, 1000, 7));
  // Shrinking keeps the pointer and gives the tail back.
  size_t inUse = f.Stats().inUse;
  EXPECT_EQ(HeapArenaRealloc(&f.arena, moved, 100), moved);
  EXPECT_LT(f.Stats().inUse, inUse);
  EXPECT_TRUE(SoakVerify(moved, 100, 7));
  f.ExpectConsistent();
}

// Sizes that land in each kind of bin: fast, small, large, and a chunk that merges into the top.
TEST(HeapArena, DoubleFreeIsReportedAndLeavesTheBinsIntact) {
  for (size_t size : {size_t(40), size_t(300), size_t(4000), size_t(70000)}) {
    SCOPED_TRACE(size);
    ArenaFixture f(512 * 1024);
    void* guardBefore = HeapArenaMalloc(&f.arena, 100);
    void* p = HeapArenaMalloc(&f.arena, size);
    void* guardAfter = HeapArenaMalloc(&f.arena, 100);
    void* q = HeapArenaMalloc(&f.arena, size);  // q lies next to the top
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::DoubleFree);
    EXPECT_EQ(HeapArenaFree(&f.arena, q), HeapArenaFault::None);
    EXPECT_EQ(HeapArenaFree(&f.arena, q), HeapArenaFault::DoubleFree);
    HeapArenaFault fault;
    EXPECT_EQ(HeapArenaRealloc(&f.arena, q, 10, &fault), nullptr);
    EXPECT_EQ(fault, HeapArenaFault::DoubleFree);
    f.ExpectConsistent();
    // After consolidation the freed chunks are merged; their stale headers still fail.
    HeapArenaConsolidate(&f.arena);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::DoubleFree);
    EXPECT_EQ(HeapArenaFree(&f.arena, guardAfter), HeapArenaFault::None);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::DoubleFree);
    EXPECT_EQ(HeapArenaFree(&f.arena, guardAfter), HeapArenaFault::DoubleFree);
    f.ExpectConsistent();
    EXPECT_EQ(HeapArenaFree(&f.arena, guardBefore), HeapArenaFault::None);
    HeapArenaConsolidate(&f.arena);
    EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
    f.ExpectConsistent();
  }
}

// A freed block is handed back to the next request of its size while its
// memory is warm, is counted free meanwhile, and never keeps a request that
// needs its memory (merged with its neighbours) from succeeding.
TEST(HeapArena, FreedBlocksComeBackAtOnceYetNeverCostARequestItsMemory) {
  for (size_t size : {size_t(40), size_t(500), size_t(2000)}) {
    SCOPED_TRACE(size);
    ArenaFixture f(64 * 1024);
    const size_t wholeRegion = f.Stats().largestFree;
    void* p = HeapArenaMalloc(&f.arena, size);
    void* pin = HeapArenaMalloc(&f.arena, 16);  // keeps p away from the top
    ASSERT_TRUE(p && pin);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None);
    EXPECT_EQ(HeapArenaMalloc(&f.arena, size), p);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None);
    EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::DoubleFree);
    EXPECT_EQ(HeapArenaFree(&f.arena, pin), HeapArenaFault::None);
    f.ExpectConsistent();

    // Fill the region with blocks of the size, free them all: the region is
    // one request's worth again.
    std::vector<void*> blocks;
    while (void* block = HeapArenaMalloc(&f.arena, size)) blocks.push_back(block);
    ASSERT_GT(blocks.size(), 20u);
    for (size_t i = 0; i < blocks.size(); i += 2) EXPECT_EQ(HeapArenaFree(&f.arena, blocks[i]), HeapArenaFault::None);
    for (size_t i = 1; i < blocks.size(); i += 2) EXPECT_EQ(HeapArenaFree(&f.arena, blocks[i]), HeapArenaFault::None);
    HeapArenaStats s = f.Stats();
    EXPECT_EQ(s.inUse, f.arena.fenceBytes);
    EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
    f.ExpectConsistent();
    void* whole = HeapArenaMalloc(&f.arena, wholeRegion);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(HeapArenaFree(&f.arena, whole), HeapArenaFault::None);
    // The reports see the same free memory after consolidation as a fresh arena.
    HeapArenaConsolidate(&f.arena);
    EXPECT_EQ(f.Stats().largestFree, wholeRegion);
    EXPECT_EQ(f.Stats().fastChunks, 0u);
    f.ExpectConsistent();
  }
}

TEST(HeapArena, PointersThatAreNoChunkChangeNothing) {
  ArenaFixture f(64 * 1024);
  auto* p = static_cast<char*>(HeapArenaMalloc(&f.arena, 200));
  std::memset(p, 0xAB, 200);  // payload bytes that would read as an absurd chunk size
  HeapArenaStats before = f.Stats();
  EXPECT_EQ(HeapArenaFree(&f.arena, p + 8), HeapArenaFault::NotAChunk);    // misaligned
  EXPECT_EQ(HeapArenaFree(&f.arena, p + 64), HeapArenaFault::NotAChunk);   // inside the payload
  int onStack = 0;
  EXPECT_EQ(HeapArenaFree(&f.arena, &onStack), HeapArenaFault::NotAChunk);  // another memory
  EXPECT_EQ(f.Stats().inUse, before.inUse);
  EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None);
  f.ExpectConsistent();
}

// The soak tests lean on the consistency walk: it must see an overrun into the next header.
TEST(HeapArena, CheckSeesAnOverrunIntoTheNextHeader) {
  ArenaFixture f(64 * 1024);
  auto* a = static_cast<unsigned char*>(HeapArenaMalloc(&f.arena, 1000));
  void* b = HeapArenaMalloc(&f.arena, 1000);
  void* c = HeapArenaMalloc(&f.arena, 1000);
  ASSERT_TRUE(a && b && c);
  HeapArenaFree(&f.arena, b);
  f.ExpectConsistent();
  size_t usable = HeapArenaUsableSize(a);
  unsigned char saved[16];
  std::memcpy(saved, a + usable, sizeof saved);
  std::memset(a + usable, 0x41, sizeof saved);  // 16 bytes too many: b's size word is hit
  char why[200] = "";
  EXPECT_FALSE(HeapArenaCheck(&f.arena, why, sizeof why));
  EXPECT_NE(why[0], 0);
  std::memcpy(a + usable, saved, sizeof saved);
  f.ExpectConsistent();
}

// A random run on a fixed 4 MB arena: many requests fail near the limit,
// none may damage a live block or the arena's books.
TEST(HeapArena, SoakOnFixedFourMegabyteArena) {
  ArenaFixture f(4 * 1024 * 1024);
  SoakHeap heap;
  heap.alloc = [&](size_t n) { return HeapArenaMalloc(&f.arena, n); };
  heap.realloc = [&](void* p, size_t n) { return HeapArenaRealloc(&f.arena, p, n); };
  heap.free = [&](void* p) { EXPECT_EQ(HeapArenaFree(&f.arena, p), HeapArenaFault::None); };
  heap.checkPhase = [&](const std::vector<std::pair<void*, size_t>>& live) {
    f.ExpectConsistent();
    HeapArenaStats s = f.Stats();
    size_t chunkBytes = 0;
    for (auto& [p, n] : live) chunkBytes += HeapArenaUsableSize(p) + kHeapChunkOverhead;
    // Live chunks plus fence posts are exactly what the arena counts as in use.
    EXPECT_EQ(s.inUse, chunkBytes + f.arena.fenceBytes);
    EXPECT_EQ(s.freeBytes + s.inUse, s.obtained);
    EXPECT_EQ(s.obtained, 4u * 1024 * 1024);
  };
  SoakCounts counts = RunSoak(heap, 12345, 200000, 10, 600);
  EXPECT_GT(counts.allocs, 50000u);
  EXPECT_GT(counts.reallocs, 20000u);
  EXPECT_GT(counts.failures, 0u);  // the arena really was pushed to its limit
  EXPECT_TRUE(HeapArenaIsEmpty(&f.arena));
}

}  // namespace
