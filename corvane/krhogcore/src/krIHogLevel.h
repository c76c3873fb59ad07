// The level shown on screen: one entity "HogLevel" below "AppDisplay", built
// from the folder scenes/<name>/ (settings, entities, sub-scenes, HUD and the
// state it stored when it was last left). It plays the level's music, counts
// the play time, and when a screen fade-out completes it stores its state
// under the player's "LevDat:<name>" and goes.
#pragma once

#include <algorithm>
#include <vector>

#include "krcore/krCVariableTable.h"
#include "krcore/krIMessageListenerComponent.h"
#include "krcore/krStr.h"

class krCLevelReach;
class krCSubSceneComponent;

class krIHogLevel : public krIMessageListenerEntity {
 public:
  // Creates and loads the level of a scene name. A name that could leave
  // the scenes folder is refused (reported; the main menu is asked for). A
  // level that cannot be played is reported and freed: null.
  static krIHogLevel* create(const char* name);
  // The node "HogLevel" below "AppDisplay", or null.
  static krIHogLevel* instanceGet();
  // A level name is one folder name: no "/", "\", "..", ":" or control bytes.
  static bool levelNameSafe(const krStr& name);
  // Any scene name: a GUI file (".txt") holds no ".." and no drive prefix
  // (no ":"), a level name is safe as above. Scene names come from the
  // player's file and become paths.
  static bool sceneNameSafe(const krStr& scene);
  // The level has a folder to build it from: its coordinates file exists.
  // Without one a level would be built of nothing, end at once and pay its
  // round score.
  static bool levelFolderExists(const krStr& name);
  // The level ends the game: it has a folder, and its settings name no
  // level to follow it, so that the end menu it shows, not a next level,
  // leads on (and writes the finished-game marker).
  static bool levelEndsTheGame(const krStr& name);

  // Scene changes belong to the application object; it hands them over here.
  struct SceneCalls {
    void (*sceneSet)(const krStr& scene) = nullptr;
    void (*currentLevelStore)(const krStr& scene) = nullptr;
  };
  static void sceneCallsSet(const SceneCalls& calls);
  // The level's scene change, also used by the map's pop-ups.
  static void sceneSet(const krStr& scene);

  // False, with nothing stored, when the level cannot be played: its items
  // left out leave too few for its list.
  bool load(const krStr& name);
  const krStr& levelNameGet() const { return mLevelName; }
  krStr folderPathGet() const { return mFolderPath; }
  krCVariableTable& settingsGet() { return mSettings; }
  u64 playTimeGet() const { return mPlayTime; }
  bool minigameSkippedGet() const { return mMinigameSkipped; }
  const std::vector<krCSubSceneComponent*>& subScenesGet() const { return mSubScenes; }

  krCSubSceneComponent* currentSubSceneGet();
  void mainMenuReturn();
  void minigameSkip();
  // The hint's flight from the HUD's hint button to the target item, with
  // its particles, under the sub-scene on top. None, and false, when the
  // player could not see it: no sub-scene shows, or the target is hidden or
  // lies outside the sub-scene on top.
  bool hintEffectCreate(krINode* target);
  // The level setting "ACT1NextLev"; empty when absent.
  krStr nextLevelGet() const;
  // The application shuts down while the level is shown.
  void appShutdownHandle();

  // Loads the player's stored state of the level; false when there is none
  // or it is dropped (told once; the level is then built afresh).
  bool levelStateLoad();
  void levelStateStore();
  // levelStateStore, then the player's file written with it.
  void levelStateWrite();
  // The level is loading its stored state: what its nodes meet again as
  // they read it was met when it was stored, and is not news.
  bool stateLoadingGet() const { return mStateLoading; }
  // "levdat:<level> <entity>[ <what>]": the entry of the player's file that
  // holds the entity's stored state, as the file writes it, and the entity
  // in it (the level is the entity's nearest level ancestor; the level's own
  // key names no entity).
  static krStr storedKeyGet(const krCEntity* entity, const char* what);
  // A number of an entity's stored state within low to high: a value outside
  // (read wide, so one past 32 bits is seen) is told once with storedKeyGet,
  //   saved game: <key>="<value>" is outside <low> to <high>; <bound> is used.
  // and the nearer bound is used; told says whether it was.
  static s32 storedNumberLoad(krStr& text, const krCEntity* entity, const char* what, s32 low, s32 high,
                              bool* told = nullptr);
  // A file of the level the entity lies in (of the level being built, for
  // one not placed in it yet): the file of that name in its folder, or
  // without a name its settings file. A fault of a level's data is told
  // with the file that holds it.
  static krStr levelFileGet(const krCEntity* entity, const char* file = nullptr);

  // Lines of the coordinates file the loader left out (not built, nothing
  // to tap, or before any background), by name: what points at one of them
  // has nothing to point at.
  void leftOutAdd(const krStr& name) { mLeftOut.push_back(name); }
  bool leftOutGet(const krStr& name) const {
    return std::find(mLeftOut.begin(), mLeftOut.end(), name) != mLeftOut.end();
  }
  const std::vector<krStr>& leftOutNamesGet() const { return mLeftOut; }

  virtual void levelExitPrepare() {}
  virtual void minigamesSolve() {}
  virtual void levelLoadFinish() {}
  virtual void stateLoadFinish() {}

  void messagesRegister() override;
  void messagesDeregister() override;
  bool messageProcess(const krCUniqueId& type, void* payload) override;

  ~krIHogLevel() override = default;

  static constexpr s32 kFadeMs = 500;
  static const char* const kMainMenuScene;

 protected:
  krIHogLevel();
  void updateDo(s32 dtMs) override;

  // The player continues at the scene this name leads to.
  static void currentLevelStore(const krStr& scene);

  // Blocks stored below the level's own that no node of the level has (so
  // building the level from its state leaves them alone): what the level
  // keeps of the screens over it.
  virtual void stateMarksSave(krStr& marks);

  void settingsLoad();
  // Numbers of the settings file past what the level can use are told with
  // the file and brought to their bounds.
  void settingsBound(const krStr& file);
  void subScenesStore();
  void hudCreate();
  void guiInit();
  void miniGameHelpSet();

 private:
  // Creates, registers and loads the level of the name.
  static krIHogLevel* build(const krStr& name);
  // What keeps the level as its files built it from being played to its
  // end, or empty: too few items left for its list (whatever left lines of
  // its coordinates out), or something it waits for out of the player's
  // reach (what a list takes, a lock to open, a puzzle piece), or a puzzle
  // no moves can finish.
  krStr builtFault();
  // On an instant-inventory level, a lock still to open that cannot be
  // opened (krCLevelReach::lockFault), or empty.
  krStr locksToOpenFault(krCLevelReach& reach);
  // What keeps the level as loaded from being played to its end, or empty:
  // it, its picture or HUD hidden, a list hidden, done unplayed or that
  // cannot end, something it waits for out of reach, a puzzle no moves can
  // finish, an end celebrated that was not reached or reached without its
  // celebration.
  krStr storedStateFault();

  std::vector<krCSubSceneComponent*> mSubScenes;
  krStr mLevelName;
  krStr mFolderPath;
  krCVariableTable mSettings;
  u64 mPlayTime = 0;
  // Play time already added to the player's "time".
  u64 mPlayTimeStored = 0;
  bool mMinigameSkipped = false;
  std::vector<krStr> mLeftOut;
  // The stored state was stored while the opening conversation was read.
  bool mOpeningConversationUnread = false;
  // The HUD built over the level, when it was.
  krCEntity* mHud = nullptr;
  // The stored state loaded could not be played and was dropped: the level
  // is to be built again.
  bool mStateRefused = false;
  bool mStateLoading = false;
};
