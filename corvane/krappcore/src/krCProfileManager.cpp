#include "krappcore/src/krCProfileManager.h"

#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "krcore/krIFile.h"
#include "kvcrt/kv_stdio.h"

namespace {

krCProfileManager* g_manager = nullptr;

constexpr u32 kWritableKind = 1;
// The profile name that turns the developer's cheat keys on; a setting so
// that a release can change or clear it.
constexpr char kCheatNameSetting[] = "cheatProfileName";
constexpr char kCheatNameDefault[] = "4mvhzdk4";

krStr ProfileNameKey(s32 index) { return krNText::ProfileName + krStr::s32ToStr(index); }
krStr ProfileFileKey(s32 index) { return krNText::ProfileFileName + krStr::s32ToStr(index); }

// Exactly "user", decimal digits, ".txt": the stored name is read, written and
// deleted, so nothing else (a path, another folder's file) may pass.
bool IsUserFileName(const krStr& name) {
  if (name.size() < 9 || name.compare(0, 4, "user") != 0 || name.compare(name.size() - 4, 4, ".txt") != 0)
    return false;
  for (size_t i = 4; i < name.size() - 4; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Control characters have no place in a name shown on screen (and a line
// end none in a line of global.txt). A quote is kept: the table's writer
// marks one that its reader would take for the end of the value.
bool IsStorableName(const krStr& name) {
  for (unsigned char byte : name)
    if (byte < 0x20 || byte == 0x7f) return false;
  return true;
}

// The name beside a file that the tables' interrupted saves leave behind,
// and that the next save of the file completes over it.
krCResourceName Sibling(const krCResourceName& name, const char* suffix) {
  return krCResourceName(name.pathGet() + suffix, 0);
}

// A file of that name, or an interrupted save that would become one.
bool OnDisk(const krCResourceName& name) {
  return krIFile::exists(name) || krIFile::exists(Sibling(name, ".tmp"));
}

// Where an unreadable global.txt is kept: the first of global-unreadable.txt,
// global-unreadable2.txt ... that is free.
krStr UnreadableGlobalNameGet() {
  for (s32 n = 1;; ++n) {
    const krStr name = krStr("global-unreadable") + (n > 1 ? krStr::s32ToStr(n) : krStr()) + ".txt";
    if (!OnDisk(krCResourceName(name, kWritableKind))) return name;
  }
}

krCGlobalSavedData* Global() { return krCGlobalSavedData::instanceGet(); }
krCUserSavedData* User() { return krCUserSavedData::instanceGet(); }

// The player screens rebuild their slots on these; they carry nothing. Quiet
// when no GUI is up (tools and tests that run the saved data alone).
void GuiMessageSend(const krCUniqueId& type) {
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceFind())
    gui->messageDispatch(type, krIMessageDispatcher::emptyPayloadGet());
}

// What the player reads when the game cannot save; %FOLDER is where it tried.
constexpr char kSaveFailedKey[] = "saveFailed";
constexpr char kSaveFailedDefault[] = "Your progress cannot be saved in %FOLDER.";
constexpr char kFolderMark[] = "%FOLDER";

}  // namespace

void krCProfileManager::create() {
  if (g_manager) {
    krReport("krCProfileManager::create", "Already created krCProfileManager.\n");
    // Replaced, not shut down: the saved data stays for the new manager.
    delete g_manager;
  }
  g_manager = new krCProfileManager();
}

krCProfileManager* krCProfileManager::instanceGet() {
  if (!g_manager) krReport("krCProfileManager::instanceGet", "Not created.\n");
  return g_manager;
}

krCProfileManager* krCProfileManager::instanceFind() { return g_manager; }

void krCProfileManager::destroy() {
  if (!g_manager) {
    krReport("krCProfileManager::destroy", "Not created.\n");
    return;
  }
  g_manager->dataSave();
  delete g_manager;
  g_manager = nullptr;
  // The saved data lives as long as the manager that reads and writes it.
  krCGlobalSavedData::destroy();
  krCUserSavedData::destroy();
}

krCProfileManager::krCProfileManager() : mGlobalFile("global.txt", kWritableKind) {
  krCGlobalSavedData* global = Global();
  if (!global || !User()) return;
  globalLoad();
  profileListRepair();
  global->storedNumbersBound();
  const s32 current = global->currentProfileGet();
  if (current == -1) {
    optionsApply();
    return;
  }
  // Not current while it is selected, so nothing is saved over its file.
  global->currentProfileSet(-1);
  profileSelect(current);
}

krCProfileManager::~krCProfileManager() = default;

// global.txt as the game writes it always holds the number of profiles. One
// without it (empty, or text of another kind) holds no list to go by: the
// players' files beside it are kept, and so is the file itself, under a name
// of its own, rather than saved over with a new list.
void krCProfileManager::globalLoad() {
  krCVariableTable read;
  const s32 status = read.fileLoad(mGlobalFile);
  if (status == krCVariableTable::kStatusLoaded && read.exists(krNText::NumProfiles)) {
    Global()->entriesCopyFrom(read);
    return;
  }
  if (!krIFile::exists(mGlobalFile)) return;  // a first start
  const char* why = status == krCVariableTable::kStatusLoaded ? "no numprofiles"
                    : krIFile::sizeGet(mGlobalFile) == 0          ? "empty"
                                                                  : "unreadable";
  const krStr aside = UnreadableGlobalNameGet();
  if (kvcrt::rename(mGlobalFile.pathGet().c_str(), krCResourceName(aside, kWritableKind).pathGet().c_str()) == 0)
    krError("krCProfileManager::create",
            "global.txt holds no list of players (%s); it is kept as %s and a new list begins.\n", why,
            aside.c_str());
  else
    krError("krCProfileManager::create",
            "global.txt holds no list of players (%s) and cannot be set aside; a new list begins.\n", why);
}

void krCProfileManager::profileListRepair() {
  krCGlobalSavedData* global = Global();
  s32 count = global->numProfilesGet();
  // Each profile has two entries, so more profiles than entries is damage;
  // the list then ends at the first profile without a name.
  if (count < 0 || static_cast<size_t>(count) > global->entryCountGet()) {
    s32 named = 0;
    while (global->exists(ProfileNameKey(named))) ++named;
    krError("krCProfileManager::profileListRepair", "NumProfiles %d is impossible; %d profiles kept.\n", count,
            named);
    count = named;
    global->numProfilesSet(count);
  }
  for (s32 i = 0; i < count; ++i) {
    const krStr stored = global->strGet(ProfileFileKey(i));
    const bool named = IsUserFileName(stored);
    // One file holds one player's progress: the first profile that names it
    // keeps it, a later one gets a file of its own.
    const s32 owner = named ? profileNamingFileFind(stored, i) : -1;
    if (named && (owner < 0 || owner > i)) continue;
    // Free among the names checked so far and the ones still to come.
    global->strSet(ProfileFileKey(i), krStr());
    const krStr replacement = userFileNameFreeGet();
    if (named)
      krError("krCProfileManager::profileListRepair", "Profile %d names the user file of profile %d (%s); it uses %s.\n",
              i, owner, stored.c_str(), replacement.c_str());
    else
      krError("krCProfileManager::profileListRepair", "Profile %d names no user file (%s); it uses %s.\n", i,
              stored.c_str(), replacement.c_str());
    global->strSet(ProfileFileKey(i), replacement);
  }
  const s32 current = global->currentProfileGet();
  if (current != -1 && !indexValid(current)) {
    krError("krCProfileManager::profileListRepair", "CurrProfile %d is not a profile.\n", current);
    global->currentProfileSet(-1);
  }
}

void krCProfileManager::tableSave(const krCVariableTable& table, const krCResourceName& file) {
  // fileSave has reported the failure to the log, which may well sit on the
  // same full or read-only disk: the player is told on screen, once.
  if (table.fileSave(file) || mSaveFailureShown) return;
  krCNotificationsGui* notifications = krCNotificationsGui::instanceFind();
  if (!notifications) return;
  krStr text;
  if (!krCLocalisedStrings::localisedStringGetIfExists(krStr(kSaveFailedKey), text)) text = kSaveFailedDefault;
  krStr folder = krIFile::hostFolderGet(file);
  if (folder.empty()) folder = file.pathGet();
  const size_t mark = text.find(kFolderMark);
  if (mark != krStr::npos) text.replace(mark, sizeof kFolderMark - 1, folder);
  notifications->notificationAdd(text);
  mSaveFailureShown = true;
}

bool krCProfileManager::indexValid(s32 index) const { return index >= 0 && index < Global()->numProfilesGet(); }

void krCProfileManager::dataSave() {
  krCGlobalSavedData* global = Global();
  if (!global) return;
  tableSave(*global, mGlobalFile);
  const s32 current = global->currentProfileGet();
  if (current != -1 && User()) tableSave(*User(), global->profileFileNameGet(current));
}

void krCProfileManager::progressSave() {
  if (krCAppCoreMain* app = krCAppCoreMain::instanceGet()) app->shownSceneStore();
  dataSave();
}

void krCProfileManager::profileSelect(s32 index) {
  krCGlobalSavedData* global = Global();
  if (!indexValid(index)) {
    krReport("krCProfileManager::profileSelect", "No profile %d to select.\n", index);
    return;
  }
  const s32 current = global->currentProfileGet();
  if (current != -1) tableSave(*User(), global->profileFileNameGet(current));
  global->currentProfileSet(index);
  // Exactly the file: a missing file leaves the table empty, not defaulted.
  User()->entriesClear();
  User()->fileLoad(global->profileFileNameGet(index));
  User()->storedNumbersBound();
  tableSave(*global, mGlobalFile);
  optionsApply();
}

void krCProfileManager::profileCreate(const krStr& name) {
  if (!IsStorableName(name)) {
    krReport("krCProfileManager::profileCreate", "A profile name may not hold a control character.\n");
    return;
  }
  krCGlobalSavedData* global = Global();
  const s32 current = global->currentProfileGet();
  if (current != -1) tableSave(*User(), global->profileFileNameGet(current));
  optionsRemember();

  const s32 index = global->numProfilesGet();
  global->strSet(ProfileNameKey(index), name);
  global->strSet(ProfileFileKey(index), userFileNameFreeGet());
  newProfileDataInitialise();
  global->currentProfileSet(index);
  global->numProfilesSet(index + 1);

  const krCAppSettings* settings = krCAppSettings::instanceGet();
  const krStr cheatName =
      settings ? settings->strGetOrDefault(kCheatNameSetting, kCheatNameDefault) : krStr(kCheatNameDefault);
  if (!cheatName.empty() && name == cheatName) User()->boolSet(krNText::cheat, true);

  tableSave(*User(), global->profileFileNameGet(index));
  tableSave(*global, mGlobalFile);
  optionsRemember();
  // Not applied: the new profile's options are the ones in force already.
  GuiMessageSend(krNIds::ProfileCreationComplete);
  GuiMessageSend(krNIds::ProfileSlotsHaveChanged);
}

void krCProfileManager::profileDelete(s32 index) {
  krCGlobalSavedData* global = Global();
  if (!indexValid(index)) {
    krReport("krCProfileManager::profileDelete", "No profile %d to delete.\n", index);
    return;
  }
  optionsRemember();
  global->profileForget(global->profileNameGet(index));
  // A file another profile names holds that player's progress.
  if (profileNamingFileFind(global->strGet(ProfileFileKey(index)), index) < 0)
    krIFile::deleteFile(global->profileFileNameGet(index));

  const s32 current = global->currentProfileGet();
  if (index == current) {
    global->currentProfileSet(-1);
    User()->reset();
  } else if (index < current) {
    global->currentProfileSet(current - 1);
  }
  const s32 count = global->numProfilesGet() - 1;
  global->numProfilesSet(count);
  for (s32 i = index; i < count; ++i) {
    global->strSet(ProfileNameKey(i), global->strGet(ProfileNameKey(i + 1)));
    global->strSet(ProfileFileKey(i), global->strGet(ProfileFileKey(i + 1)));
  }
  // The last entry moved down; left behind, a later profile would find it.
  global->entryErase(ProfileNameKey(count));
  global->entryErase(ProfileFileKey(count));
  tableSave(*global, mGlobalFile);
  GuiMessageSend(krNIds::ProfileSlotsHaveChanged);
}

s32 krCProfileManager::profileNamingFileFind(const krStr& file, s32 other) const {
  krCGlobalSavedData* global = Global();
  for (s32 i = 0; i < global->numProfilesGet(); ++i)
    if (i != other && global->strGet(ProfileFileKey(i)) == file) return i;
  return -1;
}

// "Ann" beside "ann" would read as the same player in the list.
krStr krCProfileManager::profileNameHolding(const krStr& name) const {
  krCGlobalSavedData* global = Global();
  const krStr folded = name.caseFoldedGet();
  for (s32 i = 0; i < global->numProfilesGet(); ++i) {
    const krStr stored = global->strGet(ProfileNameKey(i));
    if (stored.caseFoldedGet() == folded) return stored;
  }
  return krStr();
}

void krCProfileManager::optionsRemember() {
  if (Global()->numProfilesGet() <= 0) return;
  krCUserSavedData* user = User();
  mMusicVolume = user->floatGet(krNText::MusicVolume);
  mEffectsVolume = user->floatGet(krNText::EffectsVolume);
  mMuteAll = user->boolGet(krNText::MuteAll);
  mCustomCursors = user->boolGet(krNText::CustomCursors);
  mFullScreen = user->boolGet(krNText::FullScreen);
}

void krCProfileManager::newProfileDataInitialise() {
  krCUserSavedData* user = User();
  user->resetAllDo();
  if (mMusicVolume == 0.0f) return;
  user->floatSet(krNText::MusicVolume, mMusicVolume);
  user->floatSet(krNText::EffectsVolume, mEffectsVolume);
  user->boolSet(krNText::MuteAll, mMuteAll);
  user->boolSet(krNText::CustomCursors, mCustomCursors);
  user->boolSet(krNText::FullScreen, mFullScreen);
}

// The current player's options go to the services that use them; keys the
// user table lacks (a missing user file) read as 0 / false.
void krCProfileManager::optionsApply() {
  krCUserSavedData* user = User();
  if (krIAudioManager* audio = krIAudioManager::instanceFind()) {
    audio->musicVolumeSet(user->floatGet(krNText::MusicVolume));
    audio->effectsVolumeSet(user->floatGet(krNText::EffectsVolume));
    audio->masterVolumeSet(user->boolGet(krNText::MuteAll) ? 0.0f : 1.0f);
  }
  krCSoftwareCursor::customCursorsEnabledSet(user->boolGet(krNText::CustomCursors));
  const bool fullScreen = user->boolGet(krNText::FullScreen);
  // Switching the mode rebuilds the window, so only when it differs.
  krIDisplay* display = krIDisplay::instanceGet();
  if (display && display->isFullScreen() != fullScreen) display->screenModeSet(fullScreen);
}

// Free in the list and on disk: a file no profile names (its list lost or
// damaged) is still a player's.
krStr krCProfileManager::userFileNameFreeGet() const {
  krCGlobalSavedData* global = Global();
  const s32 count = global->numProfilesGet();
  for (s32 n = 0;; ++n) {
    const krStr candidate = "user" + krStr::s32ToStr(n) + ".txt";
    bool used = OnDisk(krCResourceName(candidate, kWritableKind));
    for (s32 i = 0; i < count && !used; ++i) used = global->strGet(ProfileFileKey(i)) == candidate;
    if (!used) return candidate;
  }
}
