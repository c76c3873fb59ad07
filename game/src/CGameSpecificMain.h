// The game's application object: the hidden-object application with the
// game's own component types. It never asks the frame loop to stop by itself;
// the quit flag, the window and the quit keys end the game.
#pragma once

#include "krhogcore/src/krCHogCoreMain.h"

class CGameSpecificMain : public krCHogCoreMain {
 public:
  // Makes the application, stores it as the instance and starts it; the
  // instance is null afterwards when the start was refused. A second create
  // reports and shuts the running application down first.
  static void create();

  // The saved-data key of the game's achievements.
  static constexpr const char* achievementCategory = "achievement";

  // The game's seven component types (its achievements, collection listener
  // and pop-up, the shop's two screens, the achievements and collection
  // screens) join the running component factory; a type already there keeps
  // its creator.
  static void gameCreatorsAdd();
  // A scene level ("HogLevel" below "AppDisplay" that is a krCHogLevel) gets
  // the achievements component, then the collection listener; anything else
  // gets nothing.
  static void sceneLevelEquip(krINode* appDisplay);

 protected:
  bool keepRunningGet() override { return true; }

 public:
  ~CGameSpecificMain() override = default;

 protected:
  void gameComponentCreatorsRegister() override { gameCreatorsAdd(); }
  void sceneReload() override;
  // The saved data, told the counts that the shop's goods keep in it.
  void savedDataCreate() override;

  // The steps of create for an application object made by a game module.
  static void start(CGameSpecificMain* app);
};
