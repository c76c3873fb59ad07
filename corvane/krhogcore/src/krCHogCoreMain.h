// The hidden-object layer of the application object: it brings up the game's
// saved data, factories and game-play dispatcher in the framework's start
// sequence, and owns the change of scene. A scene is a GUI layout file (a
// name holding ".txt") or a level name ("map" is the map). A change is only
// recorded by sceneSet; the scene being left removes itself (a level or the
// main menu fades out and goes), and the first frame in which neither
// "MainMenuGui" nor "HogLevel" is below "AppDisplay" builds the new one.
#pragma once

#include "krappcore/src/krCAppCoreMain.h"

class krCHogCoreMain : public krCAppCoreMain {
 public:
  // The application object when it is a hidden-object one, else null.
  static krCHogCoreMain* instanceGet();

  // Records the next scene; "map->level" goes to the map pointing at level.
  // A level becomes the user's "CurrLev" at once.
  void sceneSet(const krStr& name);
  // sceneSet, then remembers the resulting scene as the user's "CurrLev".
  void currentLevelSceneSet(const krStr& name);
  // Remembers the scene a name leads to as the user's "CurrLev", with the
  // map's pointer as sceneSet leaves it, and changes no scene: a finished
  // level is continued past while it still shows.
  void currentLevelStore(const krStr& name);
  // Forgets the user's progress and goes to the setting "firstScene" (no
  // change when the setting is absent).
  void newGameStart();
  const krStr& pendingSceneGet() const { return mPendingScene; }

  krIMessageDispatcher* gameDispatcherGet() override;
  krStr autoTestLevelNameGet() override;
  // The play robot at each fade-in: every lock of the level takes all its
  // keys and every draggable key lets go of its drag.
  void autoTestLocksAndKeysForce() override;
  // The level shown stores its state.
  void shownSceneStore() override;

  static constexpr s32 kSceneFadeInMs = 500;

 protected:
  void savedDataCreate() override;
  void messageDispatchersDestroy() override;
  void messageDispatchersCreate() override;

 public:
  ~krCHogCoreMain() override = default;

 protected:
  void frameUpdate(s32 dtMs) override;
  void factoriesCreate() override;
  void extraFactoriesDestroy() override;
  // A level shown when the application shuts down stores its state first.
  void shutdownPrepare() override;
  // The game's own component creators; none at this level.
  virtual void gameComponentCreatorsRegister() {}
  // Builds the pending scene once the old one is gone.
  virtual void sceneReload();

 private:
  // The scene a name leads to; a "map->level" name points the map at level.
  static krStr mapLevelRuleApply(const krStr& name);
  // The pending scene cannot be shown (reported by the caller): the main menu
  // comes instead, and a saved game that would lead back to it loses its
  // Continue.
  void sceneRefuse();

  krStr mPendingScene;
};
