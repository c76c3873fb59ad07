/*
 * Loads the localised texts into one table and answers static lookups by identifier. create reads
 * the spreadsheet row by row through SheetReader, or the plain table when there is no spreadsheet,
 * and then decodes the XML text of the entries. The lookups go to the one shared object, so create
 * has to run first; without it they report and return the placeholder, false or an empty list.
 */
#include "krcore/krCLocalisedStrings.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "krcore/src/krNCoreUtils.h"

namespace {

krCLocalisedStrings* g_strings = nullptr;

constexpr u32 kLineReaderKind = 2;
constexpr u32 kNumberTypeBytes = 15;  // ss:Type="Number"  as the sheet writes it, cut short by one

bool Contains(const krStr& line, const krStr& piece) { return line.find(piece) != krStr::npos; }

// Reads the cells of a sheet one line at a time.
class SheetReader {
 public:
  explicit SheetReader(const std::vector<krStr>& lines) : mLines(lines) {}

  // Moves past the next line that opens a row; false when none is left.
  bool rowFind() {
    // The index also moves past the matching line, so cellGet starts on the line after it.
    while (mAt < mLines.size())
      if (Contains(mLines[mAt++], krNText::rowOpen)) return true;
    return false;
  }

  // The next cell of the row; false (and an empty text) when the row ends.
  bool cellGet(krStr& text) {
    text.clear();
    if (mAt >= mLines.size()) return false;
    krStr line = mLines[mAt++];
    if (Contains(line, krNText::rowClose)) return false;
    size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    line.erase(0, lead);
    // A line that opens no cell ends the row too. It is used up, so rowFind goes on from the line
    // after it.
    if (!Contains(line, krNText::cellOpen)) return false;
    size_t type = line.find(krNText::cellTypeString);
    if (type != krStr::npos) {
      line.erase(0, type + krNText::cellTypeString.size());
    } else if (Contains(line, krNText::cellTypeNumber)) {
      // Counted from the start of the line, not from where the type stands. What is left of the
      // opening tags goes in the loop below, which cuts up to each closing bracket until something
      // other than a tag follows.
      line.erase(0, kNumberTypeBytes);
    } else {
      return true;  // an empty cell; the row goes on
    }
    // Past the tag that held the type, then past any formatting tags.
    for (;;) {
      size_t close = line.find('>');
      if (close == krStr::npos) {
        if (mAt >= mLines.size()) break;
        // The tag goes on in the next line, which takes the place of this one.
        line = mLines[mAt++];
        continue;
      }
      line.erase(0, close + 1);
      if (line.empty() || line[0] != '<') break;
    }
    // The text stops at the next tag or at the end of the current line, whichever comes first.
    size_t end = line.find('<');
    text = end == krStr::npos ? line : krStr(line.substr(0, end));
    return true;
  }

 private:
  // Held by reference, so the lines must outlive the reader.
  const std::vector<krStr>& mLines;
  size_t mAt = 0;
};

}  // namespace

krCStringsFile::krCStringsFile() {
  // U+2026, not its number: the digits 8230 would rewrite numbers in texts.
  mEllipsis += 0x2026;
}

void krCStringsFile::spreadsheetLoad(const krCResourceName& name) {
  std::vector<krStr> lines = krNCoreUtils::textFileReadToVector(name);
  SheetReader sheet(lines);
  while (sheet.rowFind()) {
    krStr identifier, text;
    if (!sheet.cellGet(identifier)) return;  // a row without cells ends the sheet
    // A missing second cell leaves the text empty, and the identifier is still stored with it.
    // When an identifier comes twice, the later row wins.
    sheet.cellGet(text);
    if (identifier.characterCountGet() == 0) continue;
    text.replaceAll(mEllipsis.c_str(), "...");
    strSet(identifier, text);
  }
}

void krCLocalisedStrings::load() {
  krCResourceName sheet("strings.xml", kLineReaderKind);
  krCResourceName table("strings.txt", 0);
  if (krIFile::exists(sheet)) {
    spreadsheetLoad(sheet);
  } else if (krIFile::exists(table)) {
    fileLoad(table);
  } else {
    krError("krCLocalisedStrings::create", "Failed to load any localised strings.\n");
  }
  // Entries from either source are decoded. The results gather in a second table, so the one being
  // walked stays unchanged until the loop ends.
  krCVariableTable cleaned;
  for (const auto& [identifier, text] : entriesGet()) {
    krStr decoded(text);
    decoded.xmlTextDecode();
    cleaned.strSet(identifier, decoded);
  }
  entriesClear();
  entriesCopyFrom(cleaned);
}

void krCLocalisedStrings::create() {
  if (g_strings) {
    krReport("krCLocalisedStrings::create", "Already created krCLocalisedStrings.\n");
    // Pointers handed out by instanceGet before this are no longer valid.
    delete g_strings;
  }
  g_strings = new krCLocalisedStrings();
  g_strings->load();
}

void krCLocalisedStrings::destroy() {
  if (!g_strings) {
    krReport("krCLocalisedStrings::destroy", "Not created.\n");
    return;
  }
  delete g_strings;
  g_strings = nullptr;
}

krCLocalisedStrings* krCLocalisedStrings::instanceGet() {
  if (!g_strings) krReport("krCLocalisedStrings::instanceGet", "Not created.\n");
  return g_strings;
}

krStr krCLocalisedStrings::localisedStringGet(const krStr& identifier) {
  krStr text;
  if (!g_strings) {
    krReport("krCLocalisedStrings::localisedStringGet", "Not created.\n");
    return krNText::missingString;
  }
  if (localisedStringGetIfExists(identifier, text)) return text;
  krError("krCLocalisedStrings::localisedStringGet", "Missing string : %s\n", identifier.c_str());
  return krNText::missingString;
}

bool krCLocalisedStrings::localisedStringGetIfExists(const krStr& identifier, krStr& out) {
  if (!g_strings) {
    krReport("krCLocalisedStrings::localisedStringGetIfExists", "Not created.\n");
    return false;
  }
  // strGet gives an empty text for a missing name too; this check tells the two apart and leaves
  // out untouched on a miss.
  if (!g_strings->exists(identifier)) return false;
  out = g_strings->strGet(identifier);
  return true;
}

bool krCLocalisedStrings::keyWithPrefixExists(const krStr& prefix) { return !keysWithPrefixGet(prefix).empty(); }

// The names come back folded to lower case, as the table stores them, and in ascending order.
std::vector<krStr> krCLocalisedStrings::keysWithPrefixGet(const krStr& prefix) {
  if (!g_strings) {
    krReport("krCLocalisedStrings::keysWithPrefixGet", "Not created.\n");
    return {};
  }
  return g_strings->namesWithPrefixGet(prefix);
}
