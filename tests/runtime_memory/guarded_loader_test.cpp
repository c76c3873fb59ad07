/*
 * These tests check guarded blocks, page protection and the loader heap from the outside, reading
 * /proc/self/maps for the real permissions and using death tests for accesses that must fault. The
 * loader heap tests route error messages into a captured list, so both a report and its absence
 * can be asserted. Long random runs, alone and on four threads, then compare the heap's own totals
 * with the blocks known to be live.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/guarded_alloc.h"
#include "memory_fixture.h"
#include "soak.h"

namespace {

// Every mapping of the process whose permissions are both writable and executable.
std::vector<std::string> WritableExecutableMappings() {
  // A line starts with "start-end perms", so the four letters after the first space are the
  // permissions, such as "rw-p": index 1 is write and index 2 is execute. Lines too short to hold
  // them are skipped.
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 5) continue;
    std::string perms = line.substr(space + 1, 4);
    if (perms[1] == 'w' && perms[2] == 'x') found.push_back(line);
  }
  return found;
}

// Finds the mapping around an address, with the end excluded, so an address on a boundary belongs
// to the mapping that starts there. An unmapped address gives an empty string.
std::string Permissions(const void* address) {
  auto a = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
    uintptr_t end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
    if (a >= start && a < end) return line.substr(line.find(' ') + 1, 4);
  }
  return "";
}

TEST(GuardedAlloc, BlockEndsAtAnInaccessiblePage) {
  // The 100 bytes are pushed up against the guard page: p + 100 is its first byte, so an overrun
  // of one byte already faults. With 4096-byte pages p sits at offset 3996, and p - 4096 falls on
  // the page before, which faults too.
  auto* p = static_cast<char*>(GuardedAlloc(100, "probe", true, false));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 100);  // the whole block is usable
  EXPECT_EQ(Permissions(p), "rw-p");
  EXPECT_EQ(Permissions(p + 100), "---p");
  EXPECT_DEATH({ p[100] = 1; }, "");
  EXPECT_DEATH({ p[-4096] = 1; }, "");
  GuardedFree(p);
}

TEST(GuardedAlloc, FindNamesTheBlockAroundAnAddress) {
  auto* named = static_cast<char*>(GuardedAlloc(10000, "sprites", false, false));
  auto* unnamed = static_cast<char*>(GuardedAlloc(10000, nullptr, false, false));
  ASSERT_TRUE(named && unnamed);
  GuardedBlockInfo info{};
  // Inside, on the guard page past the end (where an overrun faults) and one page beyond.
  for (const char* at : {named, named + 9999, named + 10000, named + 10000 + 4096}) {
    ASSERT_TRUE(GuardedFind(at, &info));
    EXPECT_STREQ(info.name, "sprites");
  }
  // Another block may lie close enough to claim the address, so a hit is allowed as long as it is
  // not "sprites". When nothing is found the name is not compared, since info would still hold the
  // previous answer.
  EXPECT_FALSE(GuardedFind(unnamed + 50, &info) && std::strcmp(info.name, "sprites") == 0);
  GuardedFree(named);
  EXPECT_FALSE(GuardedFind(named, &info) && std::strcmp(info.name, "sprites") == 0);
  GuardedFree(unnamed);
  EXPECT_EQ(GuardedAlloc(0, "nothing", false, false), nullptr);
}

// No page of the heaps, guarded blocks or the loader heap is ever writable and
// executable, and a request for such a page is refused.
TEST(GuardedAlloc, NoPageIsWritableAndExecutable) {
  SubsystemMarkOn(SUBSYS_MEMORY);
  ASSERT_EQ(MemoryInit(), 0);
  LoaderHeapInit();
  // One block of each kind is live together with the heaps, so the scan sees all their mappings at
  // once.
  void* stack = GuardedAlloc(65536, "stack", false, true);
  void* plain = GuardedAlloc(5000, "plain", false, false);
  EXPECT_EQ(WritableExecutableMappings(), std::vector<std::string>{});

  auto* page = static_cast<char*>(GuardedAlloc(4096, "code", false, false));
  // Bit 1 is read, 2 is write and 4 is execute, so 7 asks for all three and is refused, leaving
  // the page as it was. 5 gives "r-xp" and 3 gives "rw-p": a page goes from writable to executable
  // by switching, not by having both.
  EXPECT_EQ(MemoryProtect(page, 4096, 7), 1);
  EXPECT_EQ(Permissions(page), "rw-p");
  EXPECT_EQ(MemoryProtect(page, 4096, 5), 0);
  EXPECT_EQ(Permissions(page), "r-xp");
  EXPECT_EQ(MemoryProtect(page, 4096, 3), 0);
  EXPECT_EQ(Permissions(page), "rw-p");
  EXPECT_EQ(MemoryProtect(nullptr, 4096, 3), 1);
  EXPECT_EQ(MemoryProtect(page, 0, 3), 1);
  EXPECT_EQ(WritableExecutableMappings(), std::vector<std::string>{});

  GuardedFree(page);
  GuardedFree(plain);
  GuardedFree(stack);
  LoaderHeapTerminate();
  RuntimeErrorSinkInstall(CaptureError);
  MemoryTerminate();
  RuntimeErrorSinkInstall(nullptr);
  SubsystemMarkOff(SUBSYS_MEMORY);
}

TEST_F(MemoryFixture, HeapOverrunFaultsAndIsNamed) {
  auto* block = static_cast<char*>(vktMemoryHeapAddress(7));
  ASSERT_NE(block, nullptr);
  GuardedBlockInfo info{};
  ASSERT_TRUE(GuardedFind(block, &info));
  EXPECT_STREQ(info.name, "heap7");
  // This is the offset of the first byte past the whole heap block: arena header, heap bytes and
  // 16 more. A lookup there must still name heap7, so that a fault from an overrun can be traced
  // to its heap.
  size_t blockBytes = kHeapArenaHeaderBytes + 51200 + 16;
  ASSERT_TRUE(GuardedFind(block + blockBytes, &info));
  EXPECT_STREQ(info.name, "heap7");
  EXPECT_DEATH({ block[blockBytes] = 1; }, "");
}

struct LoaderHeapTest : ::testing::Test {
  void SetUp() override {
    CapturedErrors().clear();
    // The sink is in place before the heap starts and stays until after it has ended, so messages
    // from both steps are captured as well.
    RuntimeErrorSinkInstall(CaptureError);
    LoaderHeapInit();
  }
  void TearDown() override {
    LoaderHeapTerminate();
    RuntimeErrorSinkInstall(nullptr);
  }
};

TEST_F(LoaderHeapTest, ZeroFillsAndIgnoresForeignPointers) {
  auto* p = static_cast<unsigned char*>(vktLoaderHeapAlloc(500));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(p[i], 0) << i;
  // Dirties the chunk so that zeros in the next allocation can only come from a fresh fill.
  std::memset(p, 0xEE, 500);
  vktLoaderHeapFree(p);
  auto* again = static_cast<unsigned char*>(vktLoaderHeapAlloc(500));
  ASSERT_EQ(again, p);  // the same chunk comes back, and comes back zeroed
  for (int i = 0; i < 500; ++i) ASSERT_EQ(again[i], 0) << i;

  int local = 0;
  // Pointers that the heap does not own are ignored without a message. A second free of its own
  // block, further down, is reported exactly once.
  vktLoaderHeapFree(&local);
  vktLoaderHeapFree(nullptr);
  EXPECT_EQ(vktLoaderHeapRealloc(&local, 10), nullptr);
  EXPECT_TRUE(CapturedErrors().empty());

  vktLoaderHeapFree(again);
  vktLoaderHeapFree(again);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], "Double free of " + PointerText(again) + " passed to vktLoaderHeapFree");
  // The double free must be caught before it touches the free lists, so the heap still has to pass
  // its check.
  char why[200] = "";
  EXPECT_TRUE(LoaderHeapCheck(nullptr, why, sizeof why)) << why;
}

TEST_F(LoaderHeapTest, FailureNamesTheRequest) {
  // The cast wraps -5 to a huge size that cannot be met. The message prints it as signed again,
  // which makes a negative size from a caller easy to recognise.
  EXPECT_EQ(vktLoaderHeapAlloc(static_cast<size_t>(-5)), nullptr);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], "Internal out of memory in vkt loader heap [alloc size = -5] [total=30000]");
}

// The loader heap starts at 30000 bytes and must grow by segments through the
// whole run without losing a byte.
TEST_F(LoaderHeapTest, SoakOnTheGrowableLoaderHeap) {
  SoakHeap heap;
  heap.alloc = [](size_t n) { return vktLoaderHeapAlloc(n); };
  heap.realloc = [](void* p, size_t n) { return vktLoaderHeapRealloc(p, n); };
  heap.free = [](void* p) { vktLoaderHeapFree(p); };
  heap.checkPhase = [](const std::vector<std::pair<void*, size_t>>& live) {
    HeapArenaStats s;
    char why[200] = "";
    ASSERT_TRUE(LoaderHeapCheck(&s, why, sizeof why)) << why;
    size_t chunkBytes = 0;
    for (auto& [p, n] : live) {
      EXPECT_TRUE(LoaderHeapContains(p));
      chunkBytes += HeapArenaUsableSize(p) + kHeapChunkOverhead;
    }
    // Every byte obtained is either free or in use.
    EXPECT_EQ(s.freeBytes + s.inUse, s.obtained);
    EXPECT_GE(s.inUse, chunkBytes);
    // What is in use beyond the live chunks must stay small, about a thirty-second of the heap
    // plus one page. With 1048576 bytes obtained, the allowance is 32768 + 4096 = 36864.
    EXPECT_LE(s.inUse - chunkBytes, s.obtained / 32 + 4096) << "fence posts only";
    EXPECT_GE(s.maxObtained, s.obtained);
  };
  SoakCounts counts = RunSoak(heap, 777, 200000, 10, 300);
  EXPECT_EQ(counts.failures, 0u);
  EXPECT_GT(counts.reallocs, 20000u);
  EXPECT_TRUE(CapturedErrors().empty());
}

// Runtime threads share the loader heap; its lock keeps every block intact.
TEST_F(LoaderHeapTest, ThreadsShareTheLoaderHeap) {
  HeapArenaStats before;
  ASSERT_TRUE(LoaderHeapCheck(&before, nullptr, 0));
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      SoakHeap heap;
      heap.alloc = [](size_t n) { return vktLoaderHeapAlloc(n); };
      heap.realloc = [](void* p, size_t n) { return vktLoaderHeapRealloc(p, n); };
      heap.free = [](void* p) { vktLoaderHeapFree(p); };
      heap.checkPhase = [](const std::vector<std::pair<void*, size_t>>& live) {
        // Other threads allocate and free during this check, so totals would not hold still. Only
        // the thread's own blocks can be tested here; the totals wait until after the join.
        for (auto& [p, n] : live) EXPECT_TRUE(LoaderHeapContains(p));
      };
      // Each thread passes a different second argument, 100 to 103, so the four runs are not
      // copies of each other.
      SoakCounts counts = RunSoak(heap, 100 + t, 20000, 4, 200, 4096);
      EXPECT_EQ(counts.failures, 0u);
    });
  }
  for (std::thread& t : threads) t.join();
  HeapArenaStats after;
  char why[200] = "";
  ASSERT_TRUE(LoaderHeapCheck(&after, why, sizeof why)) << why;
  // Everything was freed: only the fence posts of the region and of each new segment remain in use.
  size_t newSegments = after.inUse > before.inUse ? (after.inUse - before.inUse) / kHeapFenceBytes : 0;
  EXPECT_EQ(after.inUse, before.inUse + newSegments * kHeapFenceBytes);
  // A segment has a minimum size, so the count derived from the fences must fit into the bytes
  // obtained since the start. This catches leaked bytes that happen to look like fences.
  EXPECT_LE(newSegments * kHeapSegmentMinimum, after.obtained - before.obtained);
  EXPECT_TRUE(CapturedErrors().empty());
}

}  // namespace
