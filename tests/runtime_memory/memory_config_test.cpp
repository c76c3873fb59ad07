/*
 * Checks that settings text read by the configuration store becomes heap sizes and flags in the
 * Memory module. A test hands its kcf text to Start, which parses it before MemoryInit runs, then
 * reads the outcome from the heap table, the vktMemory calls and the captured error texts. SetUp
 * therefore brings up configuration only, and TearDown takes the modules down in the opposite
 * order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/config/config.h"
#include "memory_fixture.h"

namespace {

// Brings up the configuration store with a kcf text, then the Memory module,
// as the loader does before an application run.
struct MemoryConfig : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    CapturedErrors().clear();
    RuntimeErrorSinkInstall(CaptureError);
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
  }
  void TearDown() override {
    // If an ASSERT in Start fails, memoryUp stays false and MemoryTerminate is not called for a
    // module that never came up.
    if (memoryUp) MemoryTerminate();
    SubsystemMarkOff(SUBSYS_MEMORY);
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    RuntimeErrorSinkInstall(nullptr);
    ThreadRecordRelease();
  }
  void Start(const std::string& kcf) {
    ASSERT_EQ(ConfigParseText(kcf.data(), kcf.size()), 0);
    SubsystemMarkOn(SUBSYS_MEMORY);
    ASSERT_EQ(MemoryInit(), 0);
    memoryUp = true;
  }
  static const vktMemoryHeapDesc& Heap(s32 id) { return MemoryHeapTable()[id]; }
  bool memoryUp = false;
};

TEST_F(MemoryConfig, SizesRoundUpToFourBytes) {
  Start("[vkt]\nMemSize1 = 1001\nMemSize2 = 1000\n[core]\nMemSize3 = 2000\nMemSize = 1000000\n");
  // 1001 is not a multiple of 4 and goes up to 1004; 1000 already is one and stays.
  EXPECT_EQ(Heap(1).size, 1004);
  EXPECT_EQ(Heap(2).size, 1000);
  EXPECT_EQ(Heap(3).size, 2000);     // from section core when vkt has none
  EXPECT_EQ(Heap(0).size, 1000000);  // the plain MemSize serves heap 0
  EXPECT_EQ(Heap(7).size, 51200);
  for (s32 id : {0, 1, 2, 3, 7}) EXPECT_NE(vktMemoryHeapAddress(id), nullptr) << id;
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 1);
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_SIZE), 1004);
  // With nothing allocated yet, the free count equals the whole rounded size; no bookkeeping is
  // deducted from it.
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_FREE), 1004);
  void* p = vktMallocBase(500);
  EXPECT_NE(p, nullptr);
  EXPECT_TRUE(CapturedErrors().empty());
}

TEST_F(MemoryConfig, FlagListGivesTheNamedFlags) {
  Start("[vkt]\nMemSize2 = 4096\nMemFlags2 = OS_DIRECT|NO_MSG_ON_FAIL\nMemSize4 = 4096\nMemFlags4 = "
        "use_stack_allocator\nMemSize5 = 4096\nMemFlags5 = INACTIVE\n");
  EXPECT_TRUE(CapturedErrors().empty()) << CapturedErrors().front();
  EXPECT_EQ(Heap(2).flags, u32(VKT_MEMORY_OS_DIRECT | VKT_MEMORY_NO_MSG_ON_FAIL));
  EXPECT_EQ(Heap(2).block, nullptr);  // OS_DIRECT reserves nothing
  vktMemorySetInt(VKT_MEMORY_CURRENT_HEAP, 2);
  EXPECT_EQ(vktMemoryGetInt(VKT_MEMORY_HEAP_FLAGS), VKT_MEMORY_OS_DIRECT | VKT_MEMORY_NO_MSG_ON_FAIL);
  void* os = vktMallocBase(1 << 20);
  ASSERT_NE(os, nullptr);
  vktFreeBase(os);
  // The setting was written in lower case, so flag names match regardless of case.
  EXPECT_NE(Heap(4).stack, nullptr);
  EXPECT_EQ(vktMemoryHeapAddress(5), nullptr);
  EXPECT_TRUE(Heap(5).flags & VKT_MEMORY_INACTIVE);
  EXPECT_EQ(vktMemoryHeapCreate(5), 0);  // an inactive heap can still be created on request
  EXPECT_NE(vktMemoryHeapAddress(5), nullptr);
  EXPECT_TRUE(CapturedErrors().empty());
}

TEST_F(MemoryConfig, SpaceBeforeTheSeparatorMakesTheNameInvalid) {
  Start("[vkt]\nMemSize2 = 4096\nMemFlags2 = OS_DIRECT |NO_MSG_ON_FAIL\n");
  ASSERT_EQ(CapturedErrors().size(), 1u);
  // The blank before the separator belongs to the rejected name, hence two spaces in the message:
  // that one and the message's own.
  EXPECT_EQ(CapturedErrors()[0], "Invalid flag OS_DIRECT  in MemFlags2 setting");
  EXPECT_EQ(Heap(2).flags, u32(VKT_MEMORY_NO_MSG_ON_FAIL));  // the other name still counts
  EXPECT_NE(vktMemoryHeapAddress(2), nullptr);
}

TEST_F(MemoryConfig, GlobalNoMessageSilencesEveryHeap) {
  Start("[vkt]\nMemNoMsgOnFail = 1\n");
  for (s32 id = 0; id < kMemoryHeapCount; ++id) EXPECT_TRUE(Heap(id).flags & VKT_MEMORY_NO_MSG_ON_FAIL) << id;
  // 0x400000 is 4194304 bytes, more than the 3145728 that heap 0 has without a MemSize setting.
  EXPECT_EQ(vktMallocBase(0x400000), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_NO_MEM);
  void* foreign = std::malloc(16);
  EXPECT_EQ(vktReallocBase(foreign, 32), nullptr);
  EXPECT_EQ(vktMemoryGetError(), VKT_MEMORY_ERR_INVALID_PTR);
  std::free(foreign);
  EXPECT_TRUE(CapturedErrors().empty()) << CapturedErrors().front();
}

}  // namespace
