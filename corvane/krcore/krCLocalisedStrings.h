// The localised strings: one table keyed by string identifier (A-Z folded),
// read from strings.xml (an office suite's XML spreadsheet: identifier in the
// first column, text in the second) or else from strings.txt.
#pragma once

#include <vector>

#include "krcore/krCVariableTable.h"

// The spreadsheet reader.
class krCStringsFile : public krCVariableTable {
 public:
  krCStringsFile();
  virtual ~krCStringsFile() = default;
  // Adds the rows of a spreadsheet file.
  void spreadsheetLoad(const krCResourceName& name);

 private:
  krStr mEllipsis;  // the ellipsis character, stored as "..."
};

class krCLocalisedStrings : private krCStringsFile {
 public:
  static void create();
  static void destroy();
  static krCLocalisedStrings* instanceGet();

  // The text, or "#####" with a report when the identifier is missing.
  static krStr localisedStringGet(const krStr& identifier);
  static bool localisedStringGetIfExists(const krStr& identifier, krStr& out);
  static bool keyWithPrefixExists(const krStr& prefix);
  static std::vector<krStr> keysWithPrefixGet(const krStr& prefix);

 private:
  void load();
};
