// The engine utility tests' fixture: an in-process host, bound, with the
// engine utility library started unless a test asks otherwise.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/util/kv_mem_bucket.h"
#include "engine_host.h"

struct EngineUtilTest : ::testing::Test {
  virtual std::string Config() { return ""; }
  virtual bool StartUtil() { return true; }
  void SetUp() override {
    std::string why;
    enginehost::Options options;
    options.config = Config();
    ASSERT_TRUE(enginehost::Start(options, &why)) << why;
    if (StartUtil()) KvUtilInit();
  }
  void TearDown() override {
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    enginehost::Stop();
  }
  static std::string Shown() {
    std::string all;
    for (const std::string& t : enginehost::Shown()) all += "[" + t + "]";
    return all;
  }
};
