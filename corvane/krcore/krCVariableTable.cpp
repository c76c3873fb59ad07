#include "krcore/krCVariableTable.h"

#include <cstring>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "kvcrt/kv_stdio.h"

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

krStr krCVariableTable::nameFold(const krStr& name) {
  krStr folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return folded;
}

const krStr* krCVariableTable::find(const krStr& name) const {
  auto at = mEntries.find(nameFold(name));
  return at == mEntries.end() ? nullptr : &at->second;
}

krStr krCVariableTable::strGet(const krStr& name) const {
  const krStr* value = find(name);
  return value ? *value : krStr();
}
krStr krCVariableTable::strGetOrDefault(const krStr& name, const krStr& fallback) const {
  const krStr* value = find(name);
  return value ? *value : fallback;
}
s32 krCVariableTable::s32Get(const krStr& name) const { return s32GetOrDefault(name, 0); }
s32 krCVariableTable::s32GetOrDefault(const krStr& name, s32 fallback) const {
  const krStr* value = find(name);
  return value ? value->s32Get() : fallback;
}
float krCVariableTable::floatGet(const krStr& name) const { return floatGetOrDefault(name, 0.0f); }
float krCVariableTable::floatGetOrDefault(const krStr& name, float fallback) const {
  const krStr* value = find(name);
  return value ? value->floatGet() : fallback;
}
bool krCVariableTable::boolGet(const krStr& name) const { return boolGetOrDefault(name, false); }
bool krCVariableTable::boolGetOrDefault(const krStr& name, bool fallback) const {
  const krStr* value = find(name);
  if (!value) return fallback;
  return *value == krNText::trueDigit || *value == krNText::trueWord;
}
bool krCVariableTable::exists(const krStr& name) const { return find(name) != nullptr; }

void krCVariableTable::strSet(const krStr& name, const krStr& value) { mEntries[nameFold(name)] = value; }
void krCVariableTable::s32Set(const krStr& name, s32 value) { strSet(name, krStr::s32ToStr(value)); }
void krCVariableTable::floatSet(const krStr& name, float value) { strSet(name, krStr::floatToStr(value)); }
void krCVariableTable::boolSet(const krStr& name, bool value) {
  strSet(name, value ? krNText::trueDigit : krNText::falseDigit);
}

void krCVariableTable::entriesCopyFrom(const krCVariableTable& other) {
  for (const auto& [name, value] : other.mEntries) mEntries[name] = value;
}

void krCVariableTable::entriesContainingErase(const krStr& text) {
  krStr folded = nameFold(text);
  for (auto at = mEntries.begin(); at != mEntries.end();)
    at = at->first.find(folded) != krStr::npos ? mEntries.erase(at) : std::next(at);
}

std::vector<krStr> krCVariableTable::namesWithPrefixGet(const krStr& prefix) const {
  krStr folded = nameFold(prefix);
  std::vector<krStr> names;
  for (auto at = mEntries.lower_bound(folded); at != mEntries.end() && at->first.compare(0, folded.size(), folded) == 0;
       ++at)
    names.push_back(at->first);
  return names;
}

// The tolerant reader: see the text format of the saved and data files. It
// never reads past the last byte.
void krCVariableTable::textParse(const char* text, size_t length) {
  size_t at = 0;
  while (at < length) {
    // Name: bytes up to "=", blanks and tabs left out; a line without "=" holds no entry.
    krStr name;
    while (at < length && text[at] != '=' && text[at] != '\n') {
      if (!IsBlankOrTab(text[at])) name.push_back(text[at]);
      ++at;
    }
    if (at >= length) return;
    if (text[at] == '\n') {
      ++at;
      continue;
    }
    ++at;  // the "="
    while (at < length && IsSpace(text[at])) ++at;

    krStr value;
    bool terminated = false;
    if (at < length && text[at] == '"') {
      ++at;
      // Up to a quote followed by a comma; a backslash straight after a quote
      // is the writer's mark that the quote belongs to the value.
      while (at < length) {
        char c = text[at];
        if (c == '"' && at + 1 < length && text[at + 1] == ',') {
          at += 2;
          if (at < length) ++at;  // the CR of the line end, or a blank
          terminated = true;
          break;
        }
        value.push_back(c);
        ++at;
        if (c == '"' && at < length && text[at] == '\\') ++at;
      }
    } else {
      while (at < length && text[at] != ',') value.push_back(text[at++]);
      if (at < length) {
        ++at;
        terminated = true;
      }
    }
    if (!terminated) krError("krCVariableTable::copyToTerminator", "Passed the end of the file. Did you miss a \" or a , ?\n");
    if (!(name.size() >= 2 && name[0] == '-' && name[1] == '-')) strSet(name, value);
    if (!terminated) return;
  }
}

namespace {

// One entry as the writer puts it: name, " = ", the quoted value, a comma, CR LF.
krStr LineBuild(const krStr& name, const krStr& value) {
  krStr line(name);
  line += " = \"";
  // A quote the reader would take for the end of the value, or whose
  // following backslash it would drop, gets a backslash after it.
  for (size_t i = 0; i < value.size(); ++i) {
    line.push_back(value[i]);
    if (value[i] == '"' && i + 1 < value.size() && (value[i + 1] == ',' || value[i + 1] == '\\')) line.push_back('\\');
  }
  line += "\",\r\n";
  return line;
}

}  // namespace

krStr krCVariableTable::textBuild() const {
  krStr text;
  for (const auto& [name, value] : mEntries) text += LineBuild(name, value);
  return text;
}

namespace {

krCResourceName Sibling(const krCResourceName& name, const char* suffix) {
  // The path is already adjusted and folded; kind 0 keeps it as it is.
  return krCResourceName(name.pathGet() + suffix, 0);
}

bool Rename(const krCResourceName& from, const krCResourceName& to) {
  return kvcrt::rename(from.pathGet().c_str(), to.pathGet().c_str()) == 0;
}

// A save that was cut short after its new file was complete finishes here.
void InterruptedSaveFinish(const krCResourceName& name) {
  krCResourceName complete = Sibling(name, ".tmp");
  if (!krIFile::exists(complete)) return;
  if (krIFile::exists(name)) krIFile::deleteFile(name);
  Rename(complete, name);
}

}  // namespace

s32 krCVariableTable::fileLoad(const krCResourceName& name) {
  if (name.pathGet().empty()) {
    krReport("krCVariableTable::fileLoad", "No file name.\n");
    return mLoadStatus = kStatusMissing;
  }
  InterruptedSaveFinish(name);
  s32 size = krIFile::sizeGet(name);
  if (size <= 0) return mLoadStatus = kStatusMissing;
  boost::shared_ptr<krIFile> file = krIFile::create();
  if (!file->open(name, krIFile::kModeRead)) return mLoadStatus = kStatusMissing;
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!file->read(buffer.data(), static_cast<u32>(size))) return mLoadStatus = kStatusReadFailed;
  textParse(buffer.data(), buffer.size());
  return mLoadStatus = kStatusLoaded;
}

// The new text goes to <name>.new, which becomes <name>.tmp once it is whole;
// only then is the old file replaced. At every moment either <name> or
// <name>.tmp is a complete table.
bool krCVariableTable::fileSave(const krCResourceName& name) const {
  if (name.pathGet().empty()) {
    krReport("krCVariableTable::fileSave", "No file name.\n");
    return false;
  }
  krCResourceName fresh = Sibling(name, ".new");
  krCResourceName complete = Sibling(name, ".tmp");
  InterruptedSaveFinish(name);
  bool written;
  {
    boost::shared_ptr<krIFile> file = krIFile::create();
    written = file->open(fresh, krIFile::kModeWrite);
    for (auto at = mEntries.begin(); written && at != mEntries.end(); ++at) {
      krStr line = LineBuild(at->first, at->second);
      written = file->write(line.data(), static_cast<u32>(line.size()));
    }
    if (written) written = file->flush();
    file->close();
  }
  if (!written) {
    krIFile::deleteFile(fresh);
    krReport("krCVariableTable::fileSave", "Failed to write %s.\n", name.pathGet().c_str());
    return false;
  }
  if (!Rename(fresh, complete)) {
    krIFile::deleteFile(fresh);
    krReport("krCVariableTable::fileSave", "Failed to replace %s.\n", name.pathGet().c_str());
    return false;
  }
  if (krIFile::exists(name)) krIFile::deleteFile(name);
  if (!Rename(complete, name)) {
    krReport("krCVariableTable::fileSave", "Failed to replace %s.\n", name.pathGet().c_str());
    return false;
  }
  return true;
}
