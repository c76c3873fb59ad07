// The framework base on an in-process runtime: a fresh ram and rom folder per
// test, the module's static initialisers run once (they build the framework's
// constants), and the runtime's debug output and assert texts captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_host.h"

namespace frameworktest {

// Runtime debug output and vktDebugAssertShow texts since the test began.
std::vector<std::string>& DebugOutput();
std::vector<std::string>& AssertsShown();
// vktExtGetHash calls since the test began.
int& ExtensionLookups();

class Framework : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Ram(const std::string& name) const { return enginehost::RamFolder() + "/" + name; }
  std::string Rom(const std::string& name) const { return enginehost::RomFolder() + "/" + name; }
  std::string RamText(const std::string& name) const { return enginehost::ReadFile(Ram(name)); }
};

}  // namespace frameworktest
