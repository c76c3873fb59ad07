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

class krCSubSceneComponent;

class krIHogLevel : public krIMessageListenerEntity {
 public:
  // Creates and loads the level of a scene name. A name that could leave
  // the scenes folder is refused (reported; the main menu is asked for).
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

  // Scene changes belong to the application object; it hands them over here.
  struct SceneCalls {
    void (*sceneSet)(const krStr& scene) = nullptr;
    void (*currentLevelSceneSet)(const krStr& scene) = nullptr;
  };
  static void sceneCallsSet(const SceneCalls& calls);
  // The level's scene change, also used by the map's pop-ups.
  static void sceneSet(const krStr& scene);

  void load(const krStr& name);
  const krStr& levelNameGet() const { return mLevelName; }
  krStr folderPathGet() const { return mFolderPath; }
  krCVariableTable& settingsGet() { return mSettings; }
  u32 playTimeGet() const { return mPlayTime; }
  bool minigameSkippedGet() const { return mMinigameSkipped; }
  const std::vector<krCSubSceneComponent*>& subScenesGet() const { return mSubScenes; }

  krCSubSceneComponent* currentSubSceneGet();
  void mainMenuReturn();
  void minigameSkip();
  // The hint's flight from the HUD's hint button to the target item, with
  // its particles, under the sub-scene on top; none when no sub-scene shows.
  void hintEffectCreate(krINode* target);
  // The level setting "ACT1NextLev"; empty when absent.
  krStr nextLevelGet() const;
  // The application shuts down while the level is shown.
  void appShutdownHandle();

  bool levelStateLoad();
  void levelStateStore();

  // Lines of the coordinates file the loader left out (not built, nothing
  // to tap, or before any background), by name: what points at one of them
  // has nothing to point at.
  void leftOutAdd(const krStr& name) { mLeftOut.push_back(name); }
  bool leftOutGet(const krStr& name) const {
    return std::find(mLeftOut.begin(), mLeftOut.end(), name) != mLeftOut.end();
  }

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

  static void currentLevelSceneSet(const krStr& scene);

  void settingsLoad();
  // Numbers of the settings file past what the level can use are told with
  // the file and brought to their bounds.
  void settingsBound(const krStr& file);
  void subScenesStore();
  void hudCreate();
  void guiInit();
  void miniGameHelpSet();

 private:
  std::vector<krCSubSceneComponent*> mSubScenes;
  krStr mLevelName;
  krStr mFolderPath;
  krCVariableTable mSettings;
  u32 mPlayTime = 0;
  // Play time already added to the player's "time".
  u32 mPlayTimeStored = 0;
  bool mMinigameSkipped = false;
  std::vector<krStr> mLeftOut;
  // The stored state was stored while the opening conversation was read.
  bool mOpeningConversationUnread = false;
};
