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
  // Run once the table's file has been read: every number the table keeps
  // is held within its bounds (storedNumberBound), so that no reader meets
  // a count below 0 or past 32 bits and none is saved back.
  virtual void storedNumbersBound() {}
  // The number stored under the key, held within low to high. A value
  // outside them, or a text that is not the number as the game writes it
  // (blanks, letters, leading zeros, an empty text), is told by the method
  // as a damaged saved game, once: the number used is stored in its place.
  // An absent key stays absent.
  void storedNumberBound(const char* method, const krStr& key, s32 low, s32 high);
  // The same for a number the game writes as a float (a volume): a value
  // outside low to high, or a text that is no number, is told once and the
  // number used (the nearer bound; low for a text without one) is stored.
  void storedFloatBound(const char* method, const krStr& key, float low, float high);
};
