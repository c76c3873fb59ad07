// The extension registry's lazy start of an extension: its global data block
// is made once and kept while the extension's init runs, even when that init
// looks the extension up again.
#include <gtest/gtest.h>

#include <cstring>

#include "core/error/error_store.h"
#include "core/ext/ext_registry.h"

namespace {

constexpr char kName[] = "registryReentryTest";
constexpr s32 kDataSize = 44;

void* g_blockSeenByInit = nullptr;
s32 g_initCalls = 0;

void* const kTable[1] = {nullptr};

// Fills its data block, then fetches its own table while still starting up.
s32 SelfLookingInit() {
  ++g_initCalls;
  if (g_initCalls > 1) return 0;
  g_blockSeenByInit = ExtGlobalDataGet(ExtNameHash(kName));
  if (g_blockSeenByInit) std::memset(g_blockSeenByInit, 0x5a, kDataSize);
  return ExtLookup(nullptr, ExtNameHash(kName), nullptr, 0);
}

struct ExtRegistryTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    ASSERT_EQ(ExtRegisterBuiltins(), 0);
    g_blockSeenByInit = nullptr;
    g_initCalls = 0;
  }
  void TearDown() override {
    ExtTerminateAll();
    ThreadRecordRelease();
  }
};

TEST_F(ExtRegistryTest, AnInitThatLooksItselfUpKeepsTheDataBlockItFilled) {
  ExtRegister(kName, kTable, s32(sizeof kTable), nullptr, &SelfLookingInit, nullptr, kDataSize);
  void* table[1] = {};
  ASSERT_EQ(vktExtGet(kName, table, s32(sizeof table)), 0);
  EXPECT_TRUE(ExtIsInitialised(ExtNameHash(kName)));

  ASSERT_NE(g_blockSeenByInit, nullptr);
  auto* block = static_cast<unsigned char*>(ExtGlobalDataGet(ExtNameHash(kName)));
  EXPECT_EQ(block, g_blockSeenByInit) << "the block the init filled was replaced";
  for (s32 i = 0; i < kDataSize; ++i) ASSERT_EQ(block[i], 0x5a) << "byte " << i;
}

}  // namespace
