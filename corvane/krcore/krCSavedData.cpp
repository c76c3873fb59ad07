/*
 * Keeps two single-instance tables, one for the profile list and one for the current player, and
 * holds their stored numbers within bounds. Each create passes a new object to instanceReplace,
 * which deletes the old one, fills the slot and resets the new object. The values are stored as
 * text, so the storedNumbersBound methods check how an entry is written as well as its size, and
 * rewrite entries that fail. Counts that data names must be registered through countKeyAdd before
 * that pass to be covered by it.
 */
#include "krcore/krCSavedData.h"

#include <cmath>
#include <cstdlib>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krNDataNumbers.h"

namespace {

krCGlobalSavedData* g_global = nullptr;
krCUserSavedData* g_user = nullptr;

constexpr u32 kWritableKind = 1;

// user, one or more digits, .txt, with A-Z folded: a name that can only ever
// be a file of the ram folder itself.
bool IsUserFileName(const krStr& stored) {
  krStr name(stored);
  name.toLower();
  // Nine is "user", one digit and ".txt", so "user.txt" with its 8 characters fails. The length is
  // tested first because the subtraction of 4 would wrap round on a shorter name. "User12.TXT"
  // passes, with digits at 4 and 5.
  if (name.size() < 9 || name.compare(0, 4, "user") != 0 || name.compare(name.size() - 4, 4, ".txt") != 0) return false;
  for (size_t i = 4; i < name.size() - 4; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

void krISavedData::storedNumberBound(const char* method, const krStr& key, s32 low, s32 high) {
  // A key the file does not hold stays absent; no default is written for it.
  if (!exists(key)) return;
  const krStr text = strGet(key);
  const krStr name = nameFold(key);
  const s32 used = krNDataNumbers::boundedGet(method, text, low, high, krStr("saved game"), name);
  // Compared with the very form s32Set would write. If "007" is read as 7, it differs from "7" and
  // is rewritten, while "7" is left alone.
  if (text == krStr::s32ToStr(used)) return;
  // A value outside the bounds has been told; one inside them only differs
  // in how it is written.
  if (krNDataNumbers::wideGet(text) == used)
    krError(method, "saved game: %s=\"%s\" is not written as a whole number; %d is used.\n", name.c_str(), text.c_str(),
            used);
  s32Set(key, used);
}

void krISavedData::storedFloatBound(const char* method, const krStr& key, float low, float high) {
  if (!exists(key)) return;
  const krStr text = strGet(key);
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  // The whole text must be a finite number: an empty text, "0.5x", "nan" and "inf" all fail, and
  // so does "1e999", which strtod turns into infinity.
  const bool number = end != text.c_str() && *end == '\0' && std::isfinite(read);
  // What is no number falls to the low end, tested first so that a NaN is not compared. With
  // bounds 0 to 1, "1.5" becomes 1, "-2" becomes 0 and "abc" becomes 0.
  const float used = !number || read < low ? low : read > high ? high : static_cast<float>(read);
  // Unlike a whole number, a float inside the bounds keeps its spelling: "0.750" is not rewritten.
  if (number && read >= low && read <= high) return;
  const krStr name = nameFold(key);
  if (!number)
    krError(method, "saved game: %s=\"%s\" is no number; %g is used.\n", name.c_str(), text.c_str(),
            static_cast<double>(used));
  else
    krError(method, "saved game: %s=\"%s\" is outside %g to %g; %g is used.\n", name.c_str(), text.c_str(),
            static_cast<double>(low), static_cast<double>(high), static_cast<double>(used));
  floatSet(key, used);
}

bool krCGlobalSavedData::instanceExists() { return g_global != nullptr; }

// Takes ownership of the new object. The slot is filled before reset, so instanceGet already
// returns the new object while reset runs.
void krCGlobalSavedData::instanceReplace(krCGlobalSavedData* created) {
  if (g_global) {
    krReport("krCGlobalSavedData::create", "Already created krCGlobalSavedData.\n");
    delete g_global;
  }
  g_global = created;
  g_global->reset();
}

void krCGlobalSavedData::create() { instanceReplace(new krCGlobalSavedData()); }

krCGlobalSavedData* krCGlobalSavedData::instanceGet() {
  if (!g_global) krReport("krCGlobalSavedData::instanceGet", "Not created.\n");
  return g_global;
}

void krCGlobalSavedData::destroy() {
  if (!g_global) {
    krReport("krCGlobalSavedData::destroy", "Not created.\n");
    return;
  }
  delete g_global;
  g_global = nullptr;
}

void krCGlobalSavedData::defaultsSet() {
  s32Set(krNText::NumProfiles, 0);
  // Profiles are numbered from 0, so none needs -1. A missing entry would read as 0, which is the
  // first profile.
  s32Set(krNText::CurrProfile, -1);
}

// The list's own repair (the profile manager) has judged what the numbers
// mean; here only how they are written.
void krCGlobalSavedData::storedNumbersBound() {
  constexpr const char* kMethod = "krCGlobalSavedData::storedNumbersBound";
  storedNumberBound(kMethod, krNText::NumProfiles, 0, krCUserSavedData::kCountTop);
  storedNumberBound(kMethod, krNText::CurrProfile, -1, krCUserSavedData::kCountTop);
}

s32 krCGlobalSavedData::numProfilesGet() const { return s32Get(krNText::NumProfiles); }
void krCGlobalSavedData::numProfilesSet(s32 count) { s32Set(krNText::NumProfiles, count); }
s32 krCGlobalSavedData::currentProfileGet() const { return s32Get(krNText::CurrProfile); }
void krCGlobalSavedData::currentProfileSet(s32 index) { s32Set(krNText::CurrProfile, index); }

krStr krCGlobalSavedData::profileNameGet(s32 index) const {
  // With two profiles, 0 and 1 pass and 2 is reported. The lookup still runs and gives an empty
  // text if there is no such entry.
  if (index < 0 || index >= numProfilesGet())
    krReport("krCGlobalSavedData::profileNameGet", "Getting the name of a profile that doesn't exist.\n");
  return strGet(krNText::ProfileName + krStr::s32ToStr(index));
}

krCResourceName krCGlobalSavedData::profileFileNameGet(s32 index) const {
  if (index < 0 || index >= numProfilesGet())
    krReport("krCGlobalSavedData::profileFileNameGet", "Getting the filename of a profile that doesn't exist.\n");
  krStr stored = strGet(krNText::ProfileFileName + krStr::s32ToStr(index));
  // The stored text is used as a file name only once it has this form; the index check above
  // reports but does not stop the call.
  if (!IsUserFileName(stored)) {
    krError("krCGlobalSavedData::profileFileNameGet", "Profile %d names no user file: %s\n", index, stored.c_str());
    return krCResourceName(krStr(), 0);
  }
  return krCResourceName(stored, kWritableKind);
}

bool krCUserSavedData::instanceExists() { return g_user != nullptr; }

void krCUserSavedData::instanceReplace(krCUserSavedData* created) {
  if (g_user) {
    krReport("krCUserSavedData::create", "Already created krCUserSavedData.\n");
    delete g_user;
  }
  g_user = created;
  g_user->reset();
  // A virtual call made after construction, so a subclass's override runs; from the base
  // constructor it would not.
  g_user->progressResetDo();
}

void krCUserSavedData::create() { instanceReplace(new krCUserSavedData()); }

krCUserSavedData* krCUserSavedData::instanceGet() {
  if (!g_user) krReport("krCUserSavedData::instanceGet", "Not created.\n");
  return g_user;
}

void krCUserSavedData::destroy() {
  if (!g_user) {
    krReport("krCUserSavedData::destroy", "Not created.\n");
    return;
  }
  delete g_user;
  g_user = nullptr;
}

// These defaults lie inside the bounds of storedNumbersBound. Counts added by countKeyAdd get none
// here, since s32Get reads a missing key as 0.
void krCUserSavedData::defaultsSet() {
  floatSet(krNText::MusicVolume, 0.75f);
  floatSet(krNText::EffectsVolume, 0.75f);
  boolSet(krNText::MuteAll, false);
  boolSet(krNText::FullScreen, true);
  boolSet(krNText::CustomCursors, true);
  boolSet(krNText::cheat, false);
  s32Set(krNText::currency, 0);
}

void krCUserSavedData::storedNumbersBound() {
  constexpr const char* kMethod = "krCUserSavedData::storedNumbersBound";
  for (const krStr* volume : {&krNText::MusicVolume, &krNText::EffectsVolume}) storedFloatBound(kMethod, *volume, 0, 1);
  storedNumberBound(kMethod, krNText::currency, 0, kCountTop);
  // Registered keys that the file does not hold are skipped by storedNumberBound.
  for (const krStr& key : mDataCountKeys) storedNumberBound(kMethod, key, 0, kCountTop);
}

bool krCUserSavedData::ownBoundsHas(const krStr& key) const {
  // Folded like the table's own keys, so a different case in the data still matches. A subclass
  // that bounds further keys itself has to name them in its override.
  const krStr name = nameFold(key);
  return name == nameFold(krNText::currency) || name == nameFold(krNText::MusicVolume) ||
         name == nameFold(krNText::EffectsVolume);
}

void krCUserSavedData::countKeyAdd(const krStr& key) {
  // A volume held as a count as well would have its 0.75 replaced by a whole number, so keys with
  // bounds of their own are turned away.
  if (key.empty() || ownBoundsHas(key)) return;
  for (const krStr& known : mDataCountKeys)
    if (nameFold(known) == nameFold(key)) return;
  mDataCountKeys.push_back(key);
}

s32 krCUserSavedData::countAdd(const krStr& key, s64 amount) {
  // Added in 64 bits, so passing the 32-bit top shows before the value is narrowed: 2147483000
  // plus 1000 is 2147484000 and is stored as 2147483647, while 5 minus 8 is stored as 0. A missing
  // key starts from 0.
  const s64 sum = static_cast<s64>(s32Get(key)) + amount;
  const s32 count = sum < 0 ? 0 : sum > kCountTop ? kCountTop : static_cast<s32>(sum);
  s32Set(key, count);
  return count;
}
