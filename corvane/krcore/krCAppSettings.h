// The game's read-only settings, loaded once from appSettings.txt. A missing
// file leaves the table empty and every getter answers its default.
#pragma once

#include "krcore/krCVariableTable.h"

class krCAppSettings : public krCVariableTable {
 public:
  static void create();
  static krCAppSettings* instanceGet();
  static void destroy();
  virtual ~krCAppSettings() = default;
};
