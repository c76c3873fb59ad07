/*
 * Unlocks and counts live in one saved text per category, and the questions about a category are
 * answered by walking that text entry by entry. Reading and writing share the same two helpers, so
 * both agree on what an entry is. Unlocking splits on whether the name has a definition: a defined
 * name must be complete and is written once, while another name has its old entry taken out and
 * written back one higher. Both ways save first and then call the show callback, which has to be
 * set beforehand. Without saved user data, categories read as empty and unlocking does nothing.
 */
#include "krachievements/krCAchievementManager.h"

#include <climits>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCResourceName.h"
#include "krhogcore/src/krCHogSavedData.h"

krCAchievementManager* krCAchievementManager::sInstance = nullptr;

namespace {

constexpr char kEntryEnd = ';';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Calls visit(start, length) for every entry of a category value (length
// without its ';') until visit answers true; returns whether one did. A last
// entry without its ';' still counts as a whole entry.
template <typename Visit>
bool entriesVisit(const krStr& value, Visit visit) {
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(kEntryEnd, start);
    if (end == krStr::npos) end = value.size();
    // Empty entries, as in "a;;b;", are stepped over, so a visitor can rely on a length of at
    // least 1.
    if (end > start && visit(start, end - start)) return true;
    start = end + 1;
  }
  return false;
}

// The entry is the name followed by one or more digits only.
bool isCountedEntryOf(const krStr& value, size_t start, size_t length, const krStr& name) {
  // The length test demands at least one character after the name: for "owl", "owl2" goes on to
  // the digit check and "owl" fails here. An empty name would otherwise match an entry made of
  // digits alone.
  if (name.empty() || length <= name.size() || value.compare(start, name.size(), name) != 0) return false;
  for (size_t i = start + name.size(); i < start + length; ++i)
    if (!isDigit(value[i])) return false;
  return true;
}

krStr categoryValueGet(const krStr& category) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  return user ? user->strGet(category) : krStr();
}

}  // namespace

void krCAchievementManager::create() {
  if (sInstance) {
    krReport("krCAchievementManager::create", "Already created krCAchievementManager.\n");
    destroy();
  }
  sInstance = new krCAchievementManager();
}

void krCAchievementManager::destroy() {
  delete sInstance;
  // Cleared so that a later create does not take the deleted manager for a live one.
  sInstance = nullptr;
}

void krCAchievementManager::dictionaryLoad(const krStr& path) {
  krCVariableTable loaded;
  loaded.fileLoad(krCResourceName(path, 0));
  mDictionary.entriesCopyFrom(loaded);
}

// Takes ownership. Null is dropped here, which lets recordFind read every element without a test.
void krCAchievementManager::achievementAdd(std::unique_ptr<krAchievementRecord> record) {
  if (record) mAchievements.push_back(std::move(record));
}

// The manager keeps ownership. The vector holds pointers, so a record stays where it is when more
// are added.
const krAchievementRecord* krCAchievementManager::recordFind(const krStr& name) const {
  for (const auto& record : mAchievements)
    if (record->name == name) return record.get();
  return nullptr;
}

bool krCAchievementManager::recordComplete(const krAchievementRecord& record) const {
  if (record.saveKey.empty()) return true;
  const krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  // Without saved user data the progress is 0, which completes a record whose saveCount is 0.
  const s32 progress = user ? user->s32Get(record.saveKey) : 0;
  return progress == record.saveCount;
}

bool krCAchievementManager::isComplete(const krStr& nameOrPath) const {
  const size_t slash = nameOrPath.rfind('/');
  // "birds/hawkEye" is looked up as "hawkEye".
  const krStr name = slash == krStr::npos ? nameOrPath : krStr(nameOrPath.substr(slash + 1));
  const krAchievementRecord* record = recordFind(name);
  return record && recordComplete(*record);
}

bool krCAchievementManager::isUnlocked(const krStr& name, const krStr& category) const {
  if (name.empty()) return false;
  const krStr value = categoryValueGet(category);
  return entriesVisit(value, [&](size_t start, size_t length) {
    return (length == name.size() && value.compare(start, length, name) == 0) ||
           isCountedEntryOf(value, start, length, name);
  });
}

krStr krCAchievementManager::progressEntryGet(const krStr& category, const krStr& name) const {
  const krStr value = categoryValueGet(category);
  krStr entry;
  entriesVisit(value, [&](size_t start, size_t length) {
    if (!isCountedEntryOf(value, start, length, name)) return false;
    entry = value.substr(start, length);
    return true;
  });
  return entry;
}

s32 krCAchievementManager::progressCountGet(const krStr& category, const krStr& name) const {
  const krStr entry = progressEntryGet(category, name);
  // The entry starts with the name, so cutting that many characters leaves the digits: "owl12"
  // gives 12.
  return entry.empty() ? 0 : krStr(entry.substr(name.size())).s32Get();
}

void krCAchievementManager::achievementUnlock(const krStr& category, const krStr& name, const krPoint& position) {
  krCHogUserSavedData* user = krCHogUserSavedData::instanceGet();
  if (!user || name.empty()) return;
  // A working copy, captured by reference below: what the counting branch erases from it is gone
  // when entryAppend writes it back.
  krStr value = user->strGet(category);
  const auto entryAppend = [&](const krStr& entry) {
    // A saved text may lack its last ';'. Without this, "cat" and a new "owl1" would run together
    // as "catowl1".
    if (!value.empty() && value.back() != kEntryEnd) value += kEntryEnd;
    user->strSet(category, value + entry + ";");
  };

  if (const krAchievementRecord* record = recordFind(name)) {
    if (!recordComplete(*record) || isUnlocked(name, category)) return;
    entryAppend(name);
    show(name, position);
    return;
  }

  // A counted entry: raised by one (never past the s32 limit) and moved to the end.
  s32 count = 0;
  // Answering true ends the walk right after the erase. That is required, because entriesVisit is
  // walking this same text and its positions no longer fit.
  entriesVisit(value, [&](size_t start, size_t length) {
    if (!isCountedEntryOf(value, start, length, name)) return false;
    count = krStr(value.substr(start + name.size(), length - name.size())).s32Get();
    // The ';' goes with the entry only when there is one. With "owl2;cat;" and "owl", five
    // characters go, "cat;" is left, and the append makes it "cat;owl3;".
    const bool ended = start + length < value.size();
    value.erase(start, length + (ended ? 1 : 0));
    return true;
  });
  // With no earlier entry count is still 0, so the first one is saved as 1. The limit is tested
  // before adding, as the sum itself would overflow.
  entryAppend(name + krStr::s32ToStr(count == INT_MAX ? INT_MAX : count + 1));
  show(name, position);
}

// The entry is already saved at this point, so a missing callback costs only the display.
void krCAchievementManager::show(const krStr& name, const krPoint& position) {
  if (!mShowCallback) {
    krReport("krCAchievementManager::achievementUnlock",
             "Callback needs to be registered so we know how to show off the achievement\n");
    return;
  }
  mShowCallback(name, position);
}
