// Memory buckets and the engine utility start: which allocator serves the
// starting thread, buffer buckets that never grow, and the reference count.
#include <cstring>
#include <string>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_crt_link.h"
#include "engine_util_fixture.h"
#include "kvcrt/api/kv_api.h"

namespace {

// Starts and stops the engine utility layer, watches which three functions the calling thread's
// allocation table holds, and runs a buffer bucket both through that table and on its own.
// MemoryBucketTest asks the fixture not to start the layer, so its tests call KvUtilInit
// themselves, while tests on EngineUtilTest find it started. The table is state shared by
// everything the thread allocates, which is why tests that switch the current bucket or heap care
// about the order in which they switch back.
struct MemoryBucketTest : EngineUtilTest {
  bool StartUtil() override { return false; }
};

// All three pointers must match. A table with mixed functions fails this check and TableIsBuckets
// alike, so a half-made switch is noticed.
bool TableIsRuntimeDefault() {
  KvMallocTable t{};
  KvMallocTableGet(&t);
  return t.malloc == vktMallocBase && t.realloc == vktReallocBase && t.free == vktFreeBase;
}

bool TableIsBuckets() {
  KvMallocTable t{};
  KvMallocTableGet(&t);
  return t.malloc == KvBucketMalloc && t.realloc == KvBucketRealloc && t.free == KvBucketFree;
}

TEST_F(MemoryBucketTest, StartRoutesTheThreadThroughSystemAndSecondTerminateRestores) {
  ASSERT_TRUE(TableIsRuntimeDefault());
  EXPECT_EQ(KvMemSelectorGet(), nullptr);
  KvUtilInit();
  KvUtilInit();
  EXPECT_TRUE(TableIsBuckets());
  ASSERT_NE(KvMemSelectorGet(), nullptr);
  EXPECT_EQ(KvMemBucketTableSize(), 8u);  // NumMemBuckets absent
  EXPECT_EQ(KvMemBucketCurrentGet(), 0);

  // A module allocation lands in the runtime heap through "System".
  long before = enginehost::HeapUsedBytes();
  void* block = kvcrt::malloc(5000);
  ASSERT_NE(block, nullptr);
  // The heap may add bookkeeping to the 5000 bytes, so growth is a lower bound. The release below
  // must return exactly to the old figure.
  EXPECT_GE(enginehost::HeapUsedBytes(), before + 5000);
  kvcrt::free(block);
  EXPECT_EQ(enginehost::HeapUsedBytes(), before);

  // The selector can be replaced; null brings the default back.
  EXPECT_EQ(KvMemSelectorGet(), KvMemSelectorGet());
  // Keeps the pointer to show that null restores this same object and not just some selector.
  CKvMemBucketSelector* standard = KvMemSelectorGet();
  KvMemSelectorSet(nullptr);
  EXPECT_EQ(KvMemSelectorGet(), standard);

  KvUtilTerminate();
  EXPECT_TRUE(TableIsBuckets());  // one start still counts
  EXPECT_NE(KvMemSelectorGet(), nullptr);
  KvUtilTerminate();
  EXPECT_TRUE(TableIsRuntimeDefault());
  EXPECT_EQ(KvMemSelectorGet(), nullptr);
  KvUtilTerminate();  // an extra end changes nothing
  EXPECT_EQ(KvUtilRefCount(), 0);
  EXPECT_EQ(Shown(), "");
}

TEST_F(EngineUtilTest, BlocksOfAnotherRuntimeHeapGoBackThroughSystem) {
  constexpr s32 kCurrentHeap = 0, kUsed = 3, kOtherHeap = 7;
  s32 own = vktMemoryGetInt(kCurrentHeap);
  vktMemorySetInt(kCurrentHeap, kOtherHeap);
  s32 before = vktMemoryGetInt(kUsed);
  void* block = vktMallocBase(300);
  ASSERT_NE(block, nullptr);
  EXPECT_GT(vktMemoryGetInt(kUsed), before);
  vktMemorySetInt(kCurrentHeap, own);
  kvcrt::free(block);  // through the bucket functions and "System"
  // The used figure belongs to the current heap, so heap 7 is selected again before comparing with
  // the value taken there.
  vktMemorySetInt(kCurrentHeap, kOtherHeap);
  EXPECT_EQ(vktMemoryGetInt(kUsed), before);
  vktMemorySetInt(kCurrentHeap, own);
}

struct ConfiguredBucketTest : MemoryBucketTest {
  std::string Config() override { return "[Util]\nNumMemBuckets = 5\nNumClassFactories = 3\n"; }
};

TEST_F(ConfiguredBucketTest, TableSizeComesFromTheSettings) {
  KvUtilInit();
  EXPECT_EQ(KvMemBucketTableSize(), 5u);
}

// The buffer is a fixture member because the bucket is destroyed after the test body ends. A local
// array would be gone by then.
struct BufferBucketTest : EngineUtilTest {
  alignas(16) unsigned char buffer[4096];
};

TEST_F(BufferBucketTest, DLBufferHasItsSizeAndRefusesMoreWithTheMessage) {
  auto* bucket = new CKvMemBucketDLBuffer(buffer, sizeof buffer, "ContextShadow");
  EXPECT_EQ(bucket->GetSize(), 4096);
  // The step of 97 visits 43 addresses up to offset 4074, mostly unaligned. The two checks below
  // pin the end: 4095 is inside, 4096 is not.
  for (size_t i = 0; i < sizeof buffer; i += 97) EXPECT_TRUE(bucket->Owns(buffer + i));
  EXPECT_TRUE(bucket->Owns(buffer + 4095));
  EXPECT_FALSE(bucket->Owns(buffer + 4096));
  EXPECT_EQ(bucket->Realloc(nullptr, 8192), nullptr);
  EXPECT_EQ(Shown(), "");  // the bucket itself shows nothing

  // The manager takes over the bucket made with new. Index 2 is the first free one, since 0 is the
  // system bucket and 1 is reserved.
  s32 index = KvMemBucketAdd(bucket, bucket, 0);
  ASSERT_EQ(index, 2);
  KvMemBucketSetCurrent(index);
  EXPECT_EQ(KvMemBucketCurrentGet(), 2);
  void* inside = kvcrt::malloc(100);
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(bucket->Owns(inside));
  EXPECT_GT(bucket->GetUsed(), 0);

  // Both figures are read before the failing request, because the message quotes them.
  s32 freeBytes = bucket->GetFree();
  s32 largest = bucket->GetLargestFreeBlock();
  EXPECT_EQ(kvcrt::malloc(8192), nullptr);
  EXPECT_EQ(Shown(), "[Bucket 'ContextShadow' out of memory. Allocating 8192 bytes but only " +
                         std::to_string(freeBytes) + " available (" + std::to_string(largest) + " LFB)]");

  // Blocks find their way home whichever bucket is current.
  KvMemBucketSetCurrent(0);
  void* system = kvcrt::malloc(100);
  EXPECT_FALSE(bucket->Owns(system));
  // Bucket 0 is current here, so the release must find the buffer bucket from the block itself.
  kvcrt::free(inside);
  kvcrt::free(system);
  EXPECT_EQ(bucket->GetUsed(), 0);
  EXPECT_EQ(bucket->GetLargestFreeBlock(), bucket->GetFree() - 16);
  // The manager's end destroys the bucket.
}

TEST_F(BufferBucketTest, DLBufferReusesAndMergesFreedBlocks) {
  CKvMemBucketDLBuffer bucket(buffer, sizeof buffer, "Shadow");
  s32 empty = bucket.GetFree();
  void* a = bucket.Realloc(nullptr, 1000);
  void* b = bucket.Realloc(nullptr, 1000);
  void* c = bucket.Realloc(nullptr, 1000);
  ASSERT_TRUE(a && b && c);
  // Three blocks of 1000 leave at most 1096 of the 4096 bytes.
  EXPECT_EQ(bucket.Realloc(nullptr, 2000), nullptr);
  std::memset(b, 0x5A, 1000);
  bucket.Free(a);
  // b grows into nothing free after it, so it moves into a's place plus the gap.
  bucket.Free(c);
  // With a and c free there are about 1000 bytes before b and at most 2096 after it, so 2500 fit
  // only where b's own space takes part.
  void* grown = bucket.Realloc(b, 2500);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(grown)[999], 0x5A);
  bucket.Free(grown);
  EXPECT_EQ(bucket.GetUsed(), 0);
  EXPECT_EQ(bucket.GetFree(), empty);
  // 4000 of 4096 bytes fit only if the freed blocks have merged into one.
  EXPECT_NE(bucket.Realloc(nullptr, 4000), nullptr);
}

TEST_F(EngineUtilTest, BucketOneShowsItsMessageAndIsSetAnyway) {
  KvMemBucketSetCurrent(1);
  EXPECT_EQ(Shown(), "[Can never set bucket 1 in release builds - it represents the system debug heap]");
  EXPECT_EQ(KvMemBucketCurrentGet(), 1);
  KvMemBucketSetCurrent(0);
}

TEST_F(EngineUtilTest, SystemBucketAnswersFromTheRuntimeHeap) {
  CKvMemBucketSystem system;
  EXPECT_STREQ(system.Name(), "System");
  // Even a stack address is claimed, so a true answer here does not prove that a block came from
  // the heap.
  EXPECT_TRUE(system.Owns(&system));
  EXPECT_GT(system.GetSize(), 0);
  EXPECT_EQ(system.Query0(), 0);
  EXPECT_EQ(system.Query1a(0), -1);
  // A bucket over no memory can be built. It refuses even one byte.
  CKvMemBucketDLBuffer dl(nullptr, 0, "none");
  EXPECT_EQ(dl.Query1a(0), 0);
  EXPECT_EQ(dl.GetSize(), 0);
  EXPECT_EQ(dl.Realloc(nullptr, 1), nullptr);
}

}  // namespace
