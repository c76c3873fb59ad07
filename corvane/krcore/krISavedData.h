// Persistent data objects: a variable table with a hook that fills in defaults.
#pragma once

#include "krcore/krCVariableTable.h"

class krISavedData : public krCVariableTable {
 public:
  krISavedData() = default;
  virtual ~krISavedData() = default;
  // The most derived class's defaults.
  virtual void defaultsSet() {}
  // Every entry goes (the load status stays), then the defaults come back.
  void reset() {
    entriesClear();
    defaultsSet();
  }
};
