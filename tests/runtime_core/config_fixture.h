// A Config module brought up alone on a thread that records errors, as during
// an application run.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"

struct ConfigTest : ::testing::Test {
  void SetUp() override {
    ThreadRecordCreate();
    ErrorDepthRaise();
    SubsystemMarkOn(SUBSYS_CONFIG);
    ASSERT_EQ(ConfigInit(), 0);
  }
  void TearDown() override {
    ConfigTerminate();
    SubsystemMarkOff(SUBSYS_CONFIG);
    ConfigSetDesktopSizeOverride(0, 0);
    ThreadRecordRelease();
  }
  // A fresh, empty store.
  void Reset() {
    ConfigTerminate();
    ASSERT_EQ(ConfigInit(), 0);
  }
  void Parse(const std::string& text) { ASSERT_EQ(ConfigParseText(text.data(), text.size()), 0); }
  static std::optional<std::string> Get(const char* section, const char* key) {
    ErrorSuppressScope quiet;
    char out[256];
    if (vktConfigGetString(section, key, out) != 0) return std::nullopt;
    return std::string(out);
  }
};
