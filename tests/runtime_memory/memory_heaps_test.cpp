/*
 * Exercises the vkt memory calls over the three kinds of heap: arena, stack and OS_DIRECT.
 * Allocation goes to the calling thread's current heap, while free and realloc find the owner from
 * the pointer, so tests switch VKT_MEMORY_CURRENT_HEAP between calls to tell the two apart.
 * Failures are checked both in the texts collected by CapturedErrors and in the recorded error
 * code and string. The fixture provides heaps 0 and 7; a test that needs another heap creates it
 * first.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/memory/os_memory.h"
#include "memory_fixture.h"

namespace {

using MemoryHeaps = MemoryFixture;

// Expected texts go through the runtime's own formatter, so their conversions match those in the
// messages. The buffer limits a text to 1024 bytes with its terminator.
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vktVsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

TEST_F(MemoryHeaps, WithoutSettingsOnlyHeapsZeroAndSevenExist) {
  // 0x300000 is 3145728, the figure that the out-of-memory message for heap 0 quotes as the
  // current value.
  const s32 expected[kMemoryHeapCount] = {0x300000, 0, 0, 0, 0, 0, 0, 51200};
  for (s32 id = 0; id < kMemoryHeapCount; ++id) {
    SCOPED_TRACE(id);
    ASSERT_EQ(vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, id), 0);
    EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_SIZE), expected[id]);
    EXPECT_EQ(vktMemoryHeapAddress(id) != nullptr, expected[id] > 0);
    if (expected[id]) {
      EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_FREE), expected[id]);
      EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_USED), 0);
    }
  }
  ASSERT_EQ(vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 3), 0);
  // A heap that does not exist can be selected, but allocating from it gives INVALID_STATE. NO_MEM
  // is what a heap that exists but lacks room reports.
  EXPECT_EQ(vktMallocBase(100), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_STATE);
  // The loop above asked for the sizes and addresses of missing heaps without raising a message;
  // only the allocation raised one.
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], "vktMallocBase [100 bytes] failed because heap 3 is not created");
  EXPECT_EQ(vktMemoryHeapAddress(3), nullptr);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find("heap 3 not initialised"), std::string::npos);
}

TEST_F(MemoryHeaps, ExhaustingHeapZeroShowsTheSettingToRaise) {
  void* held = vktMallocBase(1000000);
  ASSERT_NE(held, nullptr);
  s32 freeBytes = vktMemoryGetInt(VKT_MEMORY_HEAP_FREE);
  s32 largest = vktMemoryGetInt(VKT_MEMORY_HEAP_LARGEST_FREE);
  // The reported value is a request size with the chunk overhead already taken off, so asking for
  // exactly that many bytes has to work.
  EXPECT_NE(vktMallocBase(largest), nullptr) << "the largest free block must be allocatable";
  // This could not fit even before the previous request: 3145728 - 1000000 leaves at most 2145728
  // bytes.
  EXPECT_EQ(vktMallocBase(2500000), nullptr);
  // Read after the failed request, which takes nothing, so the value is the same one the message
  // printed.
  s32 freeAfter = vktMemoryGetInt(VKT_MEMORY_HEAP_FREE);
  EXPECT_LT(freeAfter, freeBytes);
  ASSERT_EQ(CapturedErrors().size(), 1u) << Errors();
  EXPECT_EQ(CapturedErrors()[0],
            Format("Heap 0 out of memory. Allocating 2500000 bytes but only %d available (%d LFB). \n"
                   "Increase kcf setting [vkt] MemSize (current value is 3145728).",
                   freeAfter, vktMemoryGetInt(VKT_MEMORY_HEAP_LARGEST_FREE)));
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find(Format("heap 0 failed to allocate 2500000 bytes (%d free, ", freeAfter)),
            std::string::npos)
      << vktMemoryGetErrorString();

  // Other heaps name their own setting; NO_MSG_ON_FAIL records without showing.
  CapturedErrors().clear();
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 7);
  EXPECT_EQ(vktMallocBase(60000), nullptr);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_NE(CapturedErrors()[0].find("Increase kcf setting [vkt] MemSize7 (current value is 51200)."), std::string::npos);
  // The flag is changed in the live table and counts from the next request on, without creating
  // the heap again.
  MemoryHeapTable()[7].flags |= VKT_MEMORY_NO_MSG_ON_FAIL;
  EXPECT_EQ(vktMallocBase(60000), nullptr);
  EXPECT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
}

TEST_F(MemoryHeaps, FreeAndReallocFindTheHeapThatHoldsThePointer) {
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 7);
  auto* p = static_cast<char*>(vktMallocBase(1000));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5A, 1000);
  // The used count includes chunk overhead, so a 1000-byte block costs more than 1000.
  EXPECT_GT(vktMemoryGetInt(VKT_MEMORY_HEAP_USED), 1000);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 0);
  auto* q = static_cast<char*>(vktReallocBase(p, 2000));  // grows in heap 7, not heap 0
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(HeapArenaContains(MemoryHeapTable()[7].arena, q));
  EXPECT_EQ(q[999], 0x5A);
  vktFreeBase(q);
  // The property calls read the current heap, so heap 7 has to be selected again to see that
  // neither the old nor the grown block is left in it.
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 7);
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_USED), 0);
  EXPECT_TRUE(CapturedErrors().empty()) << Errors();
}

// Pointers no heap holds must never reach the C library's free or realloc.
TEST_F(MemoryHeaps, ForeignPointersAreReportedAndLeftAlone) {
  // With an OS_DIRECT heap present, a pointer outside every arena might be one of its blocks, so
  // being outside is not enough to reject it.
  ConfigureHeap(5, 0, VKT_MEMORY_OS_DIRECT);  // an OS_DIRECT heap exists
  void* foreign = std::malloc(64);
  std::memset(foreign, 1, 64);
  vktFreeBase(foreign);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], "Invalid pointer " + PointerText(foreign) + " passed to vktFreeBase");
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_PTR);
  EXPECT_EQ(vktReallocBase(foreign, 128), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_PTR);
  ASSERT_EQ(CapturedErrors().size(), 2u);
  EXPECT_EQ(CapturedErrors()[1], "Invalid pointer " + PointerText(foreign) + " passed to vktReallocBase");
  std::free(foreign);  // still ours: a second free here would trip the sanitizer
}

TEST_F(MemoryHeaps, OsDirectBlocksAreTaggedAndGoBackToTheOsHeap) {
  ConfigureHeap(5, 0, VKT_MEMORY_OS_DIRECT | VKT_MEMORY_NO_MSG_ON_FAIL);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 5);
  auto* p = static_cast<char*>(vktMallocBase(100));
  ASSERT_NE(p, nullptr);
  std::memset(p, 3, 100);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 0);  // the tag, not the current heap, decides
  auto* q = static_cast<char*>(vktReallocBase(p, 100000));
  ASSERT_NE(q, nullptr);
  // Index 99 is the last byte of the original 100, so the whole old content has to survive the
  // growth.
  EXPECT_EQ(q[99], 3);
  vktFreeBase(q);
  EXPECT_TRUE(CapturedErrors().empty()) << Errors();
  vktFreeBase(q);  // a second free is no longer an OS_DIRECT block
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], "Invalid pointer " + PointerText(q) + " passed to vktFreeBase");
}

TEST_F(MemoryHeaps, DoubleFreeIsReportedAndTheHeapStaysUsable) {
  // The arena bins freed chunks by size, so small, medium and large blocks take different routes;
  // the report must be the same for each.
  for (s32 size : {48, 1000, 100000}) {
    SCOPED_TRACE(size);
    CapturedErrors().clear();
    void* a = vktMallocBase(size);
    // b stays allocated through both frees of a, which keeps the used count above zero, so a
    // second deduction for a would show.
    void* b = vktMallocBase(size);
    ASSERT_NE(b, nullptr);
    vktFreeBase(a);
    s32 used = vktMemoryGetInt(VKT_MEMORY_HEAP_USED);
    vktFreeBase(a);
    ASSERT_EQ(CapturedErrors().size(), 1u);
    EXPECT_EQ(CapturedErrors()[0], "Double free of " + PointerText(a) + " passed to vktFreeBase (heap 0)");
    EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_PTR);
    EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_USED), used);
    char why[200] = "";
    EXPECT_TRUE(HeapArenaCheck(MemoryHeapTable()[0].arena, why, sizeof why)) << why;
    vktFreeBase(b);
    // Each round ends with an empty heap, so the next size starts from the same state.
    EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_USED), 0);
  }
}

TEST_F(MemoryHeaps, DestroyHonoursTheOnlyIfEmptyFlag) {
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 7);
  void* p = vktMallocBase(1000);
  ASSERT_NE(p, nullptr);
  s32 used = vktMemoryGetInt(VKT_MEMORY_HEAP_USED);
  // A second argument of 1 means destroy only if empty. The call returns 1 on refusal and leaves
  // the heap in place.
  EXPECT_EQ(vktMemoryHeapDestroy(7, 1), 1);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  EXPECT_EQ(CapturedErrors()[0], Format("Attempt to destroy non-empty heap 7 (%d bytes used)", used));
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_STATE);
  EXPECT_NE(vktMemoryHeapAddress(7), nullptr);
  // Without the flag the heap goes although p is still allocated; p dies with it and must not be
  // used or freed afterwards.
  EXPECT_EQ(vktMemoryHeapDestroy(7, 0), 0);
  EXPECT_EQ(vktMemoryHeapAddress(7), nullptr);
  EXPECT_TRUE(MemoryHeapTable()[7].flags & VKT_MEMORY_INACTIVE);
  EXPECT_EQ(vktMemoryHeapDestroy(7, 0), 1);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find("heap 7 not initialised"), std::string::npos);
  // An emptied heap goes with the flag set.
  ASSERT_EQ(vktMemoryHeapCreate(7), 0);
  void* q = vktMallocBase(500);
  vktFreeBase(q);
  EXPECT_EQ(vktMemoryHeapDestroy(7, 1), 0);
  // Heap ids run from 0 to 7, so 8 is the first one out of range.
  EXPECT_EQ(vktMemoryHeapCreate(8), 1);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find("Invalid heapID 8"), std::string::npos);
}

TEST_F(MemoryHeaps, UnconfiguredHeapIsCreatedEmptyAndFailsEveryRequest) {
  // Heap 3 has size 0 here. Creating it gives it an address but no room, so even a request for 0
  // bytes fails, now with NO_MEM because the heap exists.
  ASSERT_EQ(vktMemoryHeapCreate(3), 0);
  EXPECT_NE(vktMemoryHeapAddress(3), nullptr);
  EXPECT_EQ(vktMemoryHeapCreate(3), 1);  // exists already
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_STATE);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 3);
  for (s32 size : {0, 1, 100}) {
    EXPECT_EQ(vktMallocBase(size), nullptr);
    EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
  }
}

// Freeing the middle of three blocks keeps the top; freeing the last releases both.
TEST_F(MemoryHeaps, StackHeapGivesSpaceBackOnlyFromTheTop) {
  ConfigureHeap(4, 4096, VKT_MEMORY_USE_STACK_ALLOCATOR);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 4);
  StackHeap* stack = MemoryHeapTable()[4].stack;
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_FREE), 4096);
  void* a = vktMallocBase(100);
  void* b = vktMallocBase(200);
  // Marks the end of b. A top below this point later on proves that b was released together with
  // c.
  char* topAfterB = stack->top;
  void* c = vktMallocBase(300);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
  char* top = stack->top;
  // c still lies above b, so b is only marked free and the top cannot move yet.
  vktFreeBase(b);
  EXPECT_EQ(stack->top, top);
  vktFreeBase(b);  // already free: left alone
  EXPECT_EQ(stack->top, top);
  EXPECT_TRUE(CapturedErrors().empty()) << Errors();
  vktFreeBase(c);
  EXPECT_LT(stack->top, topAfterB);
  // The StackBlock header sits directly before the payload, so the top is back where b's header
  // began, just above a.
  EXPECT_EQ(stack->top, static_cast<char*>(b) - sizeof(StackBlock));
  // Popped blocks and pointers into a payload are no blocks: reported, nothing moves.
  vktFreeBase(c);
  // An offset of 16 keeps a's alignment, so the pointer cannot be turned down for being misaligned
  // alone.
  EXPECT_EQ(vktReallocBase(static_cast<char*>(a) + 16, 10), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_PTR);
  ASSERT_EQ(CapturedErrors().size(), 2u);
  EXPECT_EQ(CapturedErrors()[0], "Invalid pointer " + PointerText(c) + " passed to vktFreeBase");
  EXPECT_EQ(stack->top, static_cast<char*>(b) - sizeof(StackBlock));
  // The last block grows in place; an older one moves and keeps its bytes.
  std::memset(a, 7, 100);
  // With b and c gone, a is the last block and can grow by moving the top.
  EXPECT_EQ(vktReallocBase(a, 1000), a);
  // d now lies above a, so the next growth of a has to move it.
  void* d = vktMallocBase(16);
  auto* moved = static_cast<char*>(vktReallocBase(a, 2000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_EQ(moved[99], 7);
  // 5000 bytes exceed the whole 4096-byte heap, so this fails wherever the block lies.
  EXPECT_EQ(vktReallocBase(moved, 5000), nullptr);  // no room left
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
  // moved lies above d, so this free only marks d. Freeing moved then releases it, d and the space
  // a left behind when it moved, which brings the top down to the base.
  vktFreeBase(d);
  vktFreeBase(moved);
  EXPECT_EQ(stack->top, stack->base);
  EXPECT_EQ(vktMemoryHeapDestroy(4, 1), 0);
}

TEST_F(MemoryHeaps, PropertiesAndUserMemoryManager) {
  EXPECT_EQ(vktMemoryGetInt(99), -1);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_PARAM);
  EXPECT_EQ(vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 8), 1);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find("Invalid heapID 8"), std::string::npos);
  EXPECT_EQ(vktMemorySetInt(1, 0), 1);

  // The lambdas below must convert to plain function pointers and so cannot capture; the counter
  // is static for that reason and is reset because it outlives a run of the test.
  static int calls;
  calls = 0;
  vktUserMemMgr defaults{};
  ASSERT_EQ(vktMemoryGetUserMemMgr(&defaults), 0);
  vktUserMemMgr mine{[](size_t n) { ++calls; return vktMallocBase(n); },
                     [](void* p, size_t n) { ++calls; return vktReallocBase(p, n); },
                     [](void* p) { ++calls; vktFreeBase(p); }};
  vktUserMemMgr broken = mine;
  // One missing function is enough for the whole manager to be refused.
  broken.free = nullptr;
  EXPECT_EQ(vktMemorySetUserMemMgr(&broken), 1);
  EXPECT_NE(std::string(vktMemoryGetErrorString()).find("NULL ptr argument"), std::string::npos);
  EXPECT_EQ(vktMemorySetUserMemMgr(&mine), 0);
  void* p = vktMalloc(10);
  p = vktRealloc(p, 20);
  vktFree(p);
  vktFree(nullptr);
  // One call each for malloc, realloc and free makes 3; vktFree(nullptr) returns without reaching
  // the manager.
  EXPECT_EQ(calls, 3);
  vktUserMemMgr out{};
  EXPECT_EQ(vktMemoryGetUserMemMgr(&out), 0);
  EXPECT_EQ(out.malloc, mine.malloc);
  // Passing null puts the default manager back, which the comparison with the saved copy confirms.
  EXPECT_EQ(vktMemorySetUserMemMgr(nullptr), 0);
  EXPECT_EQ(vktMemoryGetUserMemMgr(&out), 0);
  EXPECT_EQ(out.malloc, defaults.malloc);
  EXPECT_EQ(out.free, defaults.free);
  EXPECT_EQ(vktMemoryGetUserMemMgr(nullptr), 1);

  // vktMalloc looks at the subsystem mark, so it fails with UNAVAIL although the heaps themselves
  // are still there until TearDown.
  SubsystemMarkOff(SUBSYS_MEMORY);
  EXPECT_EQ(vktMalloc(10), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_UNAVAIL);
}

// Each runtime thread has its own current heap and manager; a thread the thread
// module never attached still allocates from heap 0.
TEST_F(MemoryHeaps, CurrentHeapIsPerThread) {
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 7);
  // Starting at -1 shows that a 0 seen later was really written by the thread.
  s32 seenAttached = -1, seenForeign = -1;
  void* fromForeign = nullptr;
  // A new thread starts at heap 0 and does not inherit the 7 set here; its own change must not
  // reach this thread either.
  std::thread attached([&] {
    MemoryThreadAttach();
    seenAttached = vktMemoryGetInt(VKT_MEMORY_CURRENT_HEAP);
    vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 0);
    MemoryThreadDetach();
  });
  attached.join();
  std::thread foreign([&] {
    seenForeign = vktMemoryGetInt(VKT_MEMORY_CURRENT_HEAP);
    fromForeign = vktMallocBase(64);
  });
  foreign.join();
  EXPECT_EQ(seenAttached, 0);
  EXPECT_EQ(seenForeign, 0);
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_CURRENT_HEAP), 7);
  EXPECT_TRUE(HeapArenaContains(MemoryHeapTable()[0].arena, fromForeign));
  // The block came from another thread and lies in heap 0 while 7 is current here; the lookup by
  // pointer still finds its heap.
  vktFreeBase(fromForeign);
}

// The parser is called without MemoryInit or a thread record, so this is a plain TEST that
// installs the error sink and removes it itself.
TEST(MemoryFlags, ParserAcceptsListsAndNamesBadEntries) {
  CapturedErrors().clear();
  RuntimeErrorSinkInstall(CaptureError);
  struct Case {
    const char* text;
    u32 flags;
    const char* message;  // null: none
  } cases[] = {
      {"OS_DIRECT|NO_MSG_ON_FAIL", VKT_MEMORY_OS_DIRECT | VKT_MEMORY_NO_MSG_ON_FAIL, nullptr},
      {"use_stack_allocator, inactive", VKT_MEMORY_USE_STACK_ALLOCATOR | VKT_MEMORY_INACTIVE, nullptr},
      {"  No_Msg_On_Fail,OS_DIRECT", VKT_MEMORY_NO_MSG_ON_FAIL | VKT_MEMORY_OS_DIRECT, nullptr},
      {"", 0, nullptr},
      {"OS_DIRECT |NO_MSG_ON_FAIL", VKT_MEMORY_NO_MSG_ON_FAIL, "Invalid flag OS_DIRECT  in MemFlags2 setting"},
      {"FAST|INACTIVE", VKT_MEMORY_INACTIVE, "Invalid flag FAST in MemFlags2 setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CapturedErrors().clear();
    // A bad entry adds no bits and does not stop the parse: FAST|INACTIVE still gives INACTIVE.
    // Blanks in front of a name are skipped, while one behind it makes the name invalid.
    EXPECT_EQ(MemoryParseHeapFlags(c.text, "MemFlags2"), c.flags);
    if (c.message) {
      ASSERT_EQ(CapturedErrors().size(), 1u);
      EXPECT_EQ(CapturedErrors()[0], c.message);
    } else {
      EXPECT_TRUE(CapturedErrors().empty());
    }
  }
  RuntimeErrorSinkInstall(nullptr);
}

}  // namespace

namespace {

TEST_F(MemoryHeaps, OsDirectOutOfMemoryIsShownAndMarked) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator aborts on impossible sizes instead of failing";
#endif
  ConfigureHeap(5, 0, VKT_MEMORY_OS_DIRECT);
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 5);
  // Cleared first, so that the mark found below can only come from this failure.
  MemoryOutOfMemoryMarkSet(false);
  size_t impossible = size_t(1) << 62;
  EXPECT_EQ(vktMallocBase(impossible), nullptr);
  ASSERT_EQ(CapturedErrors().size(), 1u);
  // The message prints the size as a 32-bit number. The low 32 bits of 2^62 are all zero, so the
  // expected text says 0 bytes.
  EXPECT_EQ(CapturedErrors()[0], Format("Out of memory in vktMallocOS allocating %d bytes", static_cast<s32>(impossible)));
  EXPECT_TRUE(MemoryOutOfMemoryMark());
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
  // The mark would otherwise stay set for tests that run later in the same process.
  MemoryOutOfMemoryMarkSet(false);
}

}  // namespace
