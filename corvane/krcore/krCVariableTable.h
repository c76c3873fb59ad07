// The framework's name-to-text table and the reader and writer of its text
// format (settings, saved data, strings, level and shop data). Names are
// stored with A-Z folded to a-z; values are text, converted on access.
#pragma once

#include <map>
#include <vector>

#include "krcore/krCResourceName.h"
#include "krcore/krStr.h"

class krCVariableTable {
 public:
  // Load status.
  static constexpr s32 kStatusNone = 0;
  static constexpr s32 kStatusLoaded = 1;
  static constexpr s32 kStatusMissing = 4;  // missing, empty or not openable
  static constexpr s32 kStatusReadFailed = 5;

  krCVariableTable() = default;
  krCVariableTable(const krCVariableTable&) = default;
  krCVariableTable& operator=(const krCVariableTable&) = default;
  ~krCVariableTable() = default;

  // Adds the file's entries (equal names replaced); the status, also kept.
  s32 fileLoad(const krCResourceName& name);
  // Writes the whole table; the last complete file stays until the new one is
  // complete. False (reported) when it could not be written.
  bool fileSave(const krCResourceName& name) const;
  // Reads the text format into the table.
  void textParse(const char* text, size_t length);
  // The text format of the whole table.
  krStr textBuild() const;

  krStr strGet(const krStr& name) const;
  krStr strGetOrDefault(const krStr& name, const krStr& fallback) const;
  s32 s32Get(const krStr& name) const;
  s32 s32GetOrDefault(const krStr& name, s32 fallback) const;
  float floatGet(const krStr& name) const;
  float floatGetOrDefault(const krStr& name, float fallback) const;
  bool boolGet(const krStr& name) const;
  bool boolGetOrDefault(const krStr& name, bool fallback) const;
  bool exists(const krStr& name) const;

  void strSet(const krStr& name, const krStr& value);
  void s32Set(const krStr& name, s32 value);
  void floatSet(const krStr& name, float value);
  void boolSet(const krStr& name, bool value);

  void entriesCopyFrom(const krCVariableTable& other);
  void entriesContainingErase(const krStr& text);
  // Removes the one entry of that name, when there is one.
  void entryErase(const krStr& name) { mEntries.erase(nameFold(name)); }
  std::vector<krStr> namesWithPrefixGet(const krStr& prefix) const;
  void entriesClear() { mEntries.clear(); }
  size_t entryCountGet() const { return mEntries.size(); }
  const std::map<krStr, krStr>& entriesGet() const { return mEntries; }

  s32 loadStatusGet() const { return mLoadStatus; }
  // A name as the table stores and writes it: ASCII letters in lower case.
  static krStr nameFold(const krStr& name);

 private:
  const krStr* find(const krStr& name) const;

  std::map<krStr, krStr> mEntries;  // byte order of the folded names
  s32 mLoadStatus = kStatusNone;
};
