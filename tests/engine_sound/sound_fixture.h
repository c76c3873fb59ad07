// The engine sound tests' fixture: an in-process host, bound, with the engine
// utility library started; WAV files go to "rom://audio/sfx/".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/util/kv_mem_bucket.h"
#include "engine_host.h"

struct EngineSoundTest : ::testing::Test {
  virtual std::string Config() { return ""; }
  void SetUp() override {
    std::string why;
    enginehost::Options options;
    options.config = Config();
    ASSERT_TRUE(enginehost::Start(options, &why)) << why;
    KvUtilInit();
  }
  void TearDown() override {
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    enginehost::Stop();
  }
  // Writes a file under "rom://audio/sfx/" and gives its runtime path.
  static std::string RomSfx(const std::string& name, const std::string& bytes) {
    enginehost::WriteFile(enginehost::RomFolder() + "/audio/sfx/" + name, bytes);
    return "rom://audio/sfx/" + name;
  }
};
