// The player profiles: their list in the global saved data (global.txt), one
// user file per profile (user<N>.txt) loaded into the user saved data while
// the profile is current, and the sound, cursor and display options carried
// from the profile in use to a newly created one.
#pragma once

#include "krcore/krCResourceName.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krStr.h"

class krCProfileManager {
 public:
  // Loads global.txt and selects the profile it names as current.
  static void create();
  static krCProfileManager* instanceGet();
  // The manager, or null without a report (code that also runs without one).
  static krCProfileManager* instanceFind();
  // Saves, then deletes the manager and both saved-data singletons. A second
  // create replaces the manager (reported) and keeps the saved data.
  static void destroy();
  virtual ~krCProfileManager();

  // global.txt, and the current profile's user file when there is one.
  void dataSave();
  // The scene on screen stored into the saved data first, then dataSave:
  // the file never holds coins or goods without the level that paid or took
  // them, nor the reverse. What a player does outside the game's own way
  // out (a purchase, the options, the screen switched) is written so.
  void progressSave();
  // A new profile with that display name becomes current; a name holding a
  // control character is refused (reported, nothing changes).
  void profileCreate(const krStr& name);
  // Out-of-range indices are refused (reported).
  void profileSelect(s32 index);
  void profileDelete(s32 index);
  // No profile has the name, letter case aside.
  bool profileNameIsFree(const krStr& name) const { return profileNameHolding(name).empty(); }
  // The name as stored of the profile that has it, letter case aside; empty
  // when none has.
  krStr profileNameHolding(const krStr& name) const;

 private:
  krCProfileManager();
  // Loads global.txt; one without a list of players is told and set aside.
  void globalLoad();
  // Makes a damaged profile list safe to use: a count that cannot be true,
  // user file names that are not user<digits>.txt or that an earlier profile
  // names too, a current profile outside the list.
  void profileListRepair();
  // The first profile other than `other` whose user file is `file`; -1 when
  // none is.
  s32 profileNamingFileFind(const krStr& file, s32 other) const;
  void optionsRemember();
  void newProfileDataInitialise();
  void optionsApply();
  krStr userFileNameFreeGet() const;
  bool indexValid(s32 index) const;
  // Writes the table to the file. The first save of the session that fails
  // is told to the player on screen; the game goes on either way.
  void tableSave(const krCVariableTable& table, const krCResourceName& file);

  krCResourceName mGlobalFile;
  // The options of the last profile in use; a music volume of 0.0 means none.
  float mMusicVolume = 0.0f;
  float mEffectsVolume = 0.0f;
  bool mMuteAll = false;
  bool mCustomCursors = true;
  bool mFullScreen = true;
  bool mSaveFailureShown = false;
};
