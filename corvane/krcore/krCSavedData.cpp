#include "krcore/krCSavedData.h"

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
  if (name.size() < 9 || name.compare(0, 4, "user") != 0 || name.compare(name.size() - 4, 4, ".txt") != 0) return false;
  for (size_t i = 4; i < name.size() - 4; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

void krISavedData::storedNumberBound(const char* method, const krStr& key, s32 low, s32 high) {
  if (!exists(key)) return;
  const krStr text = strGet(key);
  const krStr name = nameFold(key);
  const s32 used = krNDataNumbers::boundedGet(method, text, low, high, krStr("saved game"), name);
  if (text == krStr::s32ToStr(used)) return;
  // A value outside the bounds has been told; one inside them only differs
  // in how it is written.
  if (krNDataNumbers::wideGet(text) == used)
    krError(method, "saved game: %s=\"%s\" is not written as a whole number; %d is used.\n", name.c_str(), text.c_str(),
            used);
  s32Set(key, used);
}

bool krCGlobalSavedData::instanceExists() { return g_global != nullptr; }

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
  s32Set(krNText::CurrProfile, -1);
}

s32 krCGlobalSavedData::numProfilesGet() const { return s32Get(krNText::NumProfiles); }
void krCGlobalSavedData::numProfilesSet(s32 count) { s32Set(krNText::NumProfiles, count); }
s32 krCGlobalSavedData::currentProfileGet() const { return s32Get(krNText::CurrProfile); }
void krCGlobalSavedData::currentProfileSet(s32 index) { s32Set(krNText::CurrProfile, index); }

krStr krCGlobalSavedData::profileNameGet(s32 index) const {
  if (index < 0 || index >= numProfilesGet())
    krReport("krCGlobalSavedData::profileNameGet", "Getting the name of a profile that doesn't exist.\n");
  return strGet(krNText::ProfileName + krStr::s32ToStr(index));
}

krCResourceName krCGlobalSavedData::profileFileNameGet(s32 index) const {
  if (index < 0 || index >= numProfilesGet())
    krReport("krCGlobalSavedData::profileFileNameGet", "Getting the filename of a profile that doesn't exist.\n");
  krStr stored = strGet(krNText::ProfileFileName + krStr::s32ToStr(index));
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
  storedNumberBound("krCUserSavedData::storedNumbersBound", krNText::currency, 0, kCountTop);
}

s32 krCUserSavedData::countAdd(const krStr& key, s64 amount) {
  const s64 sum = static_cast<s64>(s32Get(key)) + amount;
  const s32 count = sum < 0 ? 0 : sum > kCountTop ? kCountTop : static_cast<s32>(sum);
  s32Set(key, count);
  return count;
}
