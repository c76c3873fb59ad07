// The application object: one per game, of a class derived from this one. It
// fixes the order in which the framework's services start and end and the
// steps of a frame; derived classes plug in their own singletons through the
// hooks, which keep this order (later classes add theirs after them).
#pragma once

#include "krcore/krStr.h"

class krINode;

class krCAppCoreMain {
 public:
  krCAppCoreMain() = default;

  static krCAppCoreMain* instanceGet() { return sInstance; }
  // Set by the game's create before it calls initialise.
  static void instanceSet(krCAppCoreMain* app) { sInstance = app; }

  // The start sequence; the instance is null afterwards when the hardware
  // service refused the start.
  void initialise();
  // One frame of dt milliseconds; true when the application should quit:
  // the quit flag is set or keepRunningGet answers false.
  bool update(s32 dtMs);
  void quitSet(bool quit) { mQuit = quit; }
  // Ends every service in order and deletes the application.
  static void destroy();

  void appDisplayChildAdd(krINode* node);
  krINode* appDisplayNodeFind(const krStr& name);
  krINode* appDisplayGet() const { return mAppDisplay; }

  // What the automatic level tests need of the game layer above; the
  // framework alone has no levels, so these do nothing here.
  // The dispatcher the game's level messages travel on (null: none).
  virtual class krIMessageDispatcher* gameDispatcherGet() { return nullptr; }
  // The name of the level shown, empty when none is.
  virtual krStr autoTestLevelNameGet() { return krStr(); }
  // Opens every lock of the level and drops every dragged key.
  virtual void autoTestLocksAndKeysForce() {}

  // Puts what the scene on screen has changed (a level's finds and what it
  // paid) into the player's saved data, so that a write of the file holds it
  // with the coins and goods it goes with; the framework alone has no scenes
  // that keep state.
  virtual void shownSceneStore() {}

  // Steps longer than this replay as kLongStepReplacementMs.
  static constexpr s32 kLongStepMs = 200;
  static constexpr s32 kLongStepReplacementMs = 16;
  static constexpr s32 kRendererMaxSprites = 1024;
  static constexpr s32 kRendererMaxMaterialChanges = 1024;

 protected:
  // Asked every frame; the framework's own application always keeps running.
  virtual bool keepRunningGet() { return true; }
  virtual void appDisplayCreate();
  virtual void notificationsGuiCreate();
  virtual void screenFadeCreate();
  virtual void softwareCursorCreate();
  virtual void extraSingletonsCreate() {}
  virtual void savedDataCreate();
  virtual void messageDispatchersDestroy();
  virtual void extraServicesCreate() {}
  virtual void messageDispatchersCreate() {}
  virtual void firstGuiCreate();
  // The first step of the shut-down, while every service still exists.
  virtual void shutdownPrepare() {}
  virtual void extraFactoriesDestroy() {}
  virtual void extraServicesDestroy() {}

 public:
  virtual ~krCAppCoreMain() = default;

 protected:
  // Once a frame, after the scene graph's update and before drawing.
  virtual void frameUpdate(s32) {}
  virtual void factoriesCreate();

  krINode* mAppDisplay = nullptr;  // owned by the scene graph
  bool mQuit = false;

 private:
  static krCAppCoreMain* sInstance;
};
