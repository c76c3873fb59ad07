/*
 * Checks how an error is recorded per thread and read back as a code, a text and a name. An error
 * is kept only if the thread has a record, its depth is above zero and no suppress scope is
 * active; without a record it goes to a fallback slot instead. The fixture sets up the first two
 * conditions, and the last test runs without the fixture to reach the fallback.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/error/error_store.h"

namespace {

// Gives the test thread a record with errors switched on, as during an application run.
struct ErrorStoreTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
  }
  void TearDown() override { ThreadRecordRelease(); }
};

TEST_F(ErrorStoreTest, GetErrorReturnsCodeOnceStringStays) {
  ErrorReport(VKT_MODULE_FILE, VKT_FILE_ERR_NOT_FOUND, 0, "File %s", "a.txt");
  // Copied before ErrorGet consumes the code, so the later comparison shows that the text outlives
  // it.
  std::string text = ErrorGetString(VKT_MODULE_FILE);
  EXPECT_EQ(ErrorGet(VKT_MODULE_FILE), VKT_FILE_ERR_NOT_FOUND);
  EXPECT_EQ(ErrorGet(VKT_MODULE_FILE), 0);
  EXPECT_EQ(ErrorGetString(VKT_MODULE_FILE), text);
  // rfind from position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("VKT_FILE_ERR_NOT_FOUND in ", 0), 0u) << text;
  EXPECT_NE(text.find(" - File a.txt"), std::string::npos) << text;
}

TEST_F(ErrorStoreTest, SuppressedAndDepthZeroRecordNothing) {
  {
    ErrorSuppressScope quiet;
    ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARSE, 2, "x");
  }
  EXPECT_EQ(ErrorGet(VKT_MODULE_CONFIG), 0);
  // Undoes the single raise from SetUp and brings the depth back to zero.
  ErrorDepthLower();
  ErrorReport(VKT_MODULE_CONFIG, VKT_CONFIG_ERR_PARSE, 2, "x");
  EXPECT_EQ(ErrorGet(VKT_MODULE_CONFIG), 0);
}

TEST_F(ErrorStoreTest, TextNeverExceeds127Characters) {
  ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_NO_MEM, 1, "%s", std::string(300, 'd').c_str());
  EXPECT_EQ(std::string(ErrorGetString(VKT_MODULE_MEMORY)).size(), 127u);
}

// A known module with an unknown code still gets a text that ends in the module's name; an id
// without a module gives an empty string, not null.
TEST(ErrorName, NamesUnknownCodesAndIdsWithoutModule) {
  struct Case {
    s32 module, code;
    const char* name;
  } cases[] = {
      {VKT_MODULE_FILE, 1005, "VKT_FILE_ERR_EOF"},
      {VKT_MODULE_FILE, 13, "unknown error on deviceFILE"},
      {VKT_MODULE_CONFIG, 6, "VKT_CONFIG_ERR_PARSE"},
      {VKT_MODULE_CONFIG, 5, "unknown error on deviceCONFIG"},
      {VKT_MODULE_MEMORY, 1001, "VKT_MEMORY_ERR_NO_MEM"},
      {4, 1, ""},
      {0x12345678, 1, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(ErrorName(c.module, c.code), c.name) << c.module << "/" << c.code;
}

TEST(ErrorStoreNoRecord, ThreadWithoutRecordUsesFallback) {
  ErrorSet(VKT_MODULE_SURFACE, VKT_SURFACE_ERR_DEVICE, 2);
  EXPECT_EQ(ErrorGet(VKT_MODULE_SURFACE), 0);
  EXPECT_STREQ(ErrorGetString(VKT_MODULE_SURFACE), "");
  ErrorFallback f = ErrorFallbackTake();
  EXPECT_EQ(f.module, VKT_MODULE_SURFACE);
  EXPECT_EQ(f.code, VKT_SURFACE_ERR_DEVICE);
  // Taking the fallback also clears it, so a second take finds module 0.
  EXPECT_EQ(ErrorFallbackTake().module, 0);
}

}  // namespace
