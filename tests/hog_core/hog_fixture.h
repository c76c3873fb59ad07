// The game core's services on the in-process runtime: the framework fixture
// (fresh ram and rom folders, captured debug output) plus the settings and
// strings files the services read, written by each test before it starts them.
#pragma once

#include <string>

#include "framework_fixture.h"

namespace hogtest {

class HogCore : public frameworktest::Framework {
 protected:
  void TearDown() override;

  // Writes rom://appSettings.txt and (re)creates the settings from it.
  void SettingsUse(const std::string& text);
  // Writes rom://strings.txt and (re)creates the localised strings from it.
  void StringsUse(const std::string& text);
  // Framework reports and log lines holding the text, since the test began.
  static int ReportCount(const std::string& text);
  static std::string Reports();
};

}  // namespace hogtest
