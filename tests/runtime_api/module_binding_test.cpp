// The module's binder against the host's real table: every name bound, the
// warning for a missing name, and calls made through the module's call layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/api/api_table.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "module_side.h"

namespace {

const std::string kWarningHead =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";

struct ModuleBindingTest : ::testing::Test {
  AppApiTable table{};
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    module_side::ClearBindings();
  }
  void TearDown() override {
    if (table.entries) ApiTableRelease(&table);
    ApiTableTestOmitEntry(-1);
    ThreadRecordRelease();
  }
};

TEST(ModuleExports, VersionBytes) {
  EXPECT_EQ(_KvAppVersionMajor, 4);
  EXPECT_EQ(_KvAppVersionMinor, 37);
}

TEST(ModuleBinder, HashAndBucket) {
  EXPECT_EQ(module_side::NameHash(""), 5381u);
  EXPECT_EQ(module_side::NameHash("glClear"), ApiNameHash("glClear"));
  EXPECT_EQ(module_side::Bucket(0x12345678), 0x12u ^ 0x34u ^ 0x56u ^ 0x78u);
  EXPECT_EQ(module_side::Bucket(0xFF00FF00), 0u);
}

TEST_F(ModuleBindingTest, FullHostTableBindsEveryNameToItsLiveEntry) {
  ASSERT_EQ(ApiTablePrepare(&table), 0);
  EXPECT_EQ(_KvAppEntry(&table), nullptr);
  EXPECT_EQ(module_side::BoundCount(), 512);
  for (s32 i = 0; i < 512; ++i)
    EXPECT_EQ(module_side::BoundFunction(kApiNames[i]), table.entries[i]) << kApiNames[i];
  // The extension kit is the host's alone.
  EXPECT_EQ(module_side::BoundFunction("vktExtKitRegister"), nullptr);
  EXPECT_EQ(module_side::BoundFunction("vktTimerGetUST"), table.entries[API_INDEX_vktTimerGetUST]);
}

TEST_F(ModuleBindingTest, MissingEntryIsNamedOnItsOwnLine) {
  for (s32 missing : {static_cast<s32>(API_INDEX_vktFileOpen), static_cast<s32>(API_INDEX_eglBindAPI),
                      static_cast<s32>(API_INDEX_vktVideoUnRegister)}) {
    module_side::ClearBindings();
    ApiTableTestOmitEntry(missing);
    ASSERT_EQ(ApiTablePrepare(&table), 0);
    const char* warning = _KvAppEntry(&table);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(std::string(warning), kWarningHead + kApiNames[missing] + "\n");
    EXPECT_EQ(module_side::BoundCount(), 511);
    ApiTableRelease(&table);
  }
}

TEST_F(ModuleBindingTest, HashOrderDoesNotMatterAndEarlierBindingsStay) {
  ASSERT_EQ(ApiTableBuild(&table), 0);
  // The same entries listed in another order.
  std::vector<s32> order(table.count);
  for (s32 i = 0; i < table.count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  std::vector<u32> hashes(table.count);
  std::vector<void*> entries(table.count);
  for (s32 i = 0; i < table.count; ++i) {
    hashes[i] = table.hashes[order[i]];
    entries[i] = table.entries[order[i]];
  }
  AppApiTable shuffled = table;
  shuffled.hashes = hashes.data();
  shuffled.entries = entries.data();
  EXPECT_EQ(_KvAppEntry(&shuffled), nullptr);
  for (s32 i = 0; i < 512; ++i)
    EXPECT_EQ(module_side::BoundFunction(kApiNames[i]), table.entries[i]) << kApiNames[i];

  // A later binding against an empty table keeps what is bound.
  AppApiTable empty{};
  EXPECT_EQ(_KvAppEntry(&empty), nullptr);
  EXPECT_EQ(module_side::BoundCount(), 512);
}

TEST_F(ModuleBindingTest, WarningListIsCutAt511Characters) {
  AppApiTable empty{};
  const char* warning = _KvAppEntry(&empty);
  ASSERT_NE(warning, nullptr);
  const std::string text = warning;
  ASSERT_EQ(text.size(), kWarningHead.size() + 511);
  EXPECT_EQ(text.rfind(kWarningHead + "eglBindAPI\neglBindTexImage\n", 0), 0u);
}

TEST_F(ModuleBindingTest, ModuleCallsReachTheHostEntries) {
  SubsystemMarkOff(SUBSYS_GL);
  // Plain entries: through a real thunk the bracket's end clears the current
  // entry that LoaderCallStart sets below.
  ApiTableTestForceThunks(0);
  ASSERT_EQ(ApiTablePrepare(&table), 0);
  ApiTableTestForceThunks(-1);
  ASSERT_EQ(_KvAppEntry(&table), nullptr);
  EXPECT_EQ(module_side::AccelerometerStart(), 1);
  EXPECT_EQ(module_side::AccelerometerGetErrorString(), std::string(ErrorGetString(VKT_MODULE_ACCELEROMETER)));
  EXPECT_EQ(module_side::AccelerometerGetError(), VKT_ACCELEROMETER_ERR_UNAVAIL);
  // Arguments arrive unchanged: the bracket records the pointer the module passed.
  int marker = 0;
  module_side::LoaderCallStart(0, &marker);
  EXPECT_EQ(ThreadRecordGet()->currentEntry, &marker);
  EXPECT_EQ(module_side::GlGetErrorWithoutGl(), 0u);  // the zero stub, not a missing library
  module_side::TimerGetUst();
}

}  // namespace
