/*
 * Builds the high-score table and keeps a player's progress as named entries of the framework's
 * saved-data tables. Default scores are read from the settings into memory, while players' scores
 * are stored as numbered name and score entries. Reads merge and sort the two afresh; writes load
 * the players' list, change it and store it back whole, so the defaults never mix into it. The
 * numbers must run from 0 without a gap, because each walk over them stops at the first missing
 * name.
 */
#include "krhogcore/src/krCHogSavedData.h"

#include <algorithm>
#include <cstdint>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krNDataNumbers.h"

void krCHogGlobalSavedData::create() {
  if (krCGlobalSavedData::instanceExists()) {
    krReport("krCHogGlobalSavedData::create", "Already created krCHogGlobalSavedData.\n");
    krCGlobalSavedData::destroy();
  }
  instanceReplace(new krCHogGlobalSavedData());
}

krCHogGlobalSavedData* krCHogGlobalSavedData::instanceGet() {
  // The cast gives null both when no table exists and when the slot holds a table of another
  // class, so either case ends in the report below.
  auto* data = dynamic_cast<krCHogGlobalSavedData*>(
      krCGlobalSavedData::instanceExists() ? krCGlobalSavedData::instanceGet() : nullptr);
  if (!data) krReport("krCHogGlobalSavedData::instanceGet", "Not created.\n");
  return data;
}

void krCHogGlobalSavedData::defaultsSet() {
  krCGlobalSavedData::defaultsSet();
  highScoresInitialise();
}

namespace {
const char kPlayerHighName[] = "playerHighName";
const char kPlayerHighScore[] = "playerHighScore";
}  // namespace

// The name entry decides whether a player exists: a name without a score still counts, with score
// 0, but a score without a name ends the list.
std::vector<krCHogGlobalSavedData::HighScore> krCHogGlobalSavedData::playerHighScoresGet() const {
  std::vector<HighScore> players;
  for (s32 n = 0;; ++n) {
    const krStr nameKey = krStr(kPlayerHighName) + krStr::s32ToStr(n);
    if (!exists(nameKey)) break;
    players.push_back({s32GetOrDefault(krStr(kPlayerHighScore) + krStr::s32ToStr(n), 0), strGet(nameKey)});
  }
  return players;
}

std::vector<krCHogGlobalSavedData::HighScore> krCHogGlobalSavedData::highScoresGet() const {
  std::vector<HighScore> table = mHighScores;
  const std::vector<HighScore> players = playerHighScoresGet();
  table.insert(table.end(), players.begin(), players.end());
  // The sort must be stable, as the defaults were put in first and keep that lead on a tie:
  // defaults 500 and 300 with a player at 500 give default 500, player 500, default 300.
  std::stable_sort(table.begin(), table.end(), [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
  if (table.size() > static_cast<size_t>(kHighScoreEntries)) table.resize(static_cast<size_t>(kHighScoreEntries));
  return table;
}

s32 krCHogGlobalSavedData::highScoreCountGet() const { return static_cast<s32>(highScoresGet().size()); }

// Each call builds the whole table again, so an index is good only until the players' scores or
// the defaults change.
s32 krCHogGlobalSavedData::highScoreGet(s32 index) const {
  const std::vector<HighScore> table = highScoresGet();
  return index >= 0 && index < static_cast<s32>(table.size()) ? table[static_cast<size_t>(index)].score : 0;
}

krStr krCHogGlobalSavedData::highScoreNameGet(s32 index) const {
  const std::vector<HighScore> table = highScoresGet();
  return index >= 0 && index < static_cast<s32>(table.size()) ? table[static_cast<size_t>(index)].name : krStr();
}

void krCHogGlobalSavedData::highScoreSubmit(const krStr& name, s32 score) {
  if (name.empty() || score <= 0) return;
  std::vector<HighScore> players = playerHighScoresGet();
  auto same = std::find_if(players.begin(), players.end(), [&](const HighScore& entry) { return entry.name == name; });
  if (same != players.end()) {
    // An equal score returns here too, so nothing is rewritten when there is no improvement.
    if (same->score >= score) return;
    same->score = score;
  } else {
    players.push_back({score, name});
  }
  // A newcomer was added last, so on a tie it stays behind the players already stored. With ten
  // stored and the lowest at 200, a newcomer with 200 lands eleventh and is cut.
  std::stable_sort(players.begin(), players.end(), [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
  if (players.size() > static_cast<size_t>(kHighScoreEntries)) players.resize(static_cast<size_t>(kHighScoreEntries));
  playerHighScoresSet(players);
}

void krCHogGlobalSavedData::profileForget(const krStr& name) {
  std::vector<HighScore> players = playerHighScoresGet();
  players.erase(std::remove_if(players.begin(), players.end(), [&](const HighScore& entry) { return entry.name == name; }),
                players.end());
  // Storing the whole list renumbers it: with entries 0, 1 and 2 and the middle one removed, entry
  // 2 moves to 1 and its old keys are erased.
  playerHighScoresSet(players);
}

void krCHogGlobalSavedData::storedNumbersBound() {
  krCGlobalSavedData::storedNumbersBound();
  for (s32 n = 0; exists(krStr(kPlayerHighName) + krStr::s32ToStr(n)); ++n)
    storedNumberBound("krCHogGlobalSavedData::storedNumbersBound", krStr(kPlayerHighScore) + krStr::s32ToStr(n), 0,
                      krCUserSavedData::kCountTop);
}

// The players' entries in order, and none left behind after the last.
void krCHogGlobalSavedData::playerHighScoresSet(const std::vector<HighScore>& players) {
  // Erases the old tail, starting at the new length: going from three players to two erases number
  // 2 and stops at 3. An empty list starts at 0 and removes them all.
  for (s32 n = static_cast<s32>(players.size()); exists(krStr(kPlayerHighName) + krStr::s32ToStr(n)); ++n) {
    entryErase(krStr(kPlayerHighName) + krStr::s32ToStr(n));
    entryErase(krStr(kPlayerHighScore) + krStr::s32ToStr(n));
  }
  for (size_t n = 0; n < players.size(); ++n) {
    strSet(krStr(kPlayerHighName) + krStr::s32ToStr(static_cast<s32>(n)), players[n].name);
    s32Set(krStr(kPlayerHighScore) + krStr::s32ToStr(static_cast<s32>(n)), players[n].score);
  }
}

void krCHogGlobalSavedData::highScoresInitialise() {
  // Emptied first, since a repeated call would otherwise list each default twice; without settings
  // the defaults stay empty.
  mHighScores.clear();
  const krCAppSettings* settings = krCAppSettings::instanceGet();
  if (!settings) return;
  for (s32 n = 0;; ++n) {
    const krStr nameKey = krNText::highName + krStr::s32ToStr(n);
    if (!settings->exists(nameKey)) break;
    // The fallback of -1 makes a missing score look like a negative one, so both are reported. The
    // entry is kept all the same and sorts behind those of 0 or more.
    const s32 score = settings->s32GetOrDefault(krNText::highScore + krStr::s32ToStr(n), -1);
    if (score < 0) krReport("krCHogGlobalSavedData::highScoresInitialise", "Expected a highScore%d value in appSettings.txt\n", n);
    mHighScores.push_back({score, settings->strGet(nameKey)});
  }
  std::stable_sort(mHighScores.begin(), mHighScores.end(),
                   [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
}

void krCHogUserSavedData::create() {
  if (krCUserSavedData::instanceExists()) {
    krReport("krCHogUserSavedData::create", "Already created krCHogUserSavedData.\n");
    krCUserSavedData::destroy();
  }
  instanceReplace(new krCHogUserSavedData());
}

krCHogUserSavedData* krCHogUserSavedData::instanceGet() {
  auto* data =
      dynamic_cast<krCHogUserSavedData*>(krCUserSavedData::instanceExists() ? krCUserSavedData::instanceGet() : nullptr);
  if (!data) krReport("krCHogUserSavedData::instanceGet", "Not created.\n");
  return data;
}

void krCHogUserSavedData::defaultsSet() {
  krCUserSavedData::defaultsSet();
  boolSet(krNText::Male, false);
  boolSet(krNText::Casual, true);
  s32Set(krNText::lostAndFoundCount, 0);
  s32Set(krNText::trashCount, 0);
  s32Set(krNText::succesiveHintFreeLevel, 0);
  s32Set(krNText::miniGameCount, 0);
  s32Set(krNText::time, 0);
}

void krCHogUserSavedData::resetAllDo() {
  reset();
  progressResetDo();
}

// Options, currency, counters, purchases and achievements survive.
void krCHogUserSavedData::progressResetDo() {
  entriesContainingErase(krNText::LevDat);
  // Set to empty instead of erased: currentLevelExists takes an empty string to mean that no level
  // is current.
  strSet(krNText::mapLev, krStr());
  strSet(krNText::CurrLev, krStr());
}

bool krCHogUserSavedData::currentLevelExists() const { return !strGet(krNText::CurrLev).empty(); }

bool krCHogUserSavedData::levelDataExists(const krStr& level) const { return exists(krNText::LevDat + level); }

namespace {
// Shared by storedNumbersBound and ownBoundsHas, so a count added here is both bounded and
// recognised as having bounds. Holding addresses means the array does not depend on the strings
// being constructed first.
const krStr* const kCounts[] = {&krNText::lostAndFoundCount, &krNText::trashCount, &krNText::miniGameCount};
}  // namespace

void krCHogUserSavedData::storedNumbersBound() {
  krCUserSavedData::storedNumbersBound();
  constexpr const char* kMethod = "krCHogUserSavedData::storedNumbersBound";
  for (const krStr* count : kCounts) storedNumberBound(kMethod, *count, 0, kCountTop);
  storedNumberBound(kMethod, krNText::succesiveHintFreeLevel, -1, kCountTop);
  // Called for its side effect: an unusable stored time is replaced, and the result is not needed.
  playTimeGet();
}

bool krCHogUserSavedData::ownBoundsHas(const krStr& key) const {
  // Both sides of each comparison are folded, so a key matches under any spelling that nameFold
  // treats as the same.
  const krStr name = nameFold(key);
  for (const krStr* count : kCounts)
    if (name == nameFold(*count)) return true;
  return name == nameFold(krNText::succesiveHintFreeLevel) || name == nameFold(krNText::time) ||
         krCUserSavedData::ownBoundsHas(key);
}

s32 krCHogUserSavedData::playTimeGet() {
  const krStr text = strGet(krNText::time);
  if (text.empty()) return 0;
  // INT32_MAX, 2147483647, has ten digits, so longer text is refused before it is converted. Ten
  // digits can still be too many, as in 2147483648, hence the wide conversion and second check. A
  // minus sign fails the digit test.
  bool digits = text.size() <= 10;
  for (const char byte : text) digits = digits && byte >= '0' && byte <= '9';
  if (digits && krNDataNumbers::wideGet(text) <= INT32_MAX) return static_cast<s32>(krNDataNumbers::wideGet(text));
  krError("krCHogUserSavedData::playTimeGet", "saved game: time=\"%s\" is no play time; %d is used.\n", text.c_str(),
          INT32_MAX);
  // The stored top passes the checks on the next read, which is why the error is not repeated.
  s32Set(krNText::time, INT32_MAX);
  return INT32_MAX;
}

void krCHogUserSavedData::playTimeAdd(u64 ms) {
  // Added in 64 bits because the sum can pass the 32-bit top: 2147483000 plus 1000 is 2147484000,
  // which is stored as 2147483647.
  const u64 total = static_cast<u64>(playTimeGet()) + ms;
  s32Set(krNText::time, total < INT32_MAX ? static_cast<s32>(total) : INT32_MAX);
}
