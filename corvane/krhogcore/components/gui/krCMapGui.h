// The map's own HUD and the pop-up for the scene the player plays next.
// The HUD carries the options button, the panel that announces the next
// scene (with its close button) and the continue button; the first-visit
// pop-up shows the next scene and goes into it.
#pragma once

#include "krappcore/krIGuiComponent.h"

class krCMapGui : public krIGuiComponent {
 public:
  static constexpr const char* kThumbnailFolder = "gui/mapHUD/mapThumbs/";
  static constexpr const char* kPauseMenu = "gui/pauseMenu/pauseMenu.txt";
  // The "mapLev" value that says every scene has been played.
  static constexpr const char* kNoNewLevels = "thereAreNoMoreNewLevels";

  explicit krCMapGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCMapGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCMapGui(owner); }

  // Continue and the panel show only while a next scene is stored; the panel
  // takes the next scene's picture, name and description when it has a
  // picture.
  void sceneInfoPanelInit();
  // "mapLev" names no scene: empty, kNoNewLevels, or the finished game's
  // "noMoreLevels".
  static bool noNextSceneIs(const krStr& next);
  bool onButtonClicked(krCButtonComponent* button) override;
  // The map's stored state brings back how the HUD looked when the map was
  // last left; what Continue and the panel show follows the stored next
  // scene, so the rule is applied again over it.
  void stateLoadComplete() override { sceneInfoPanelInit(); }

 protected:
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;
};

class krCMapPopUpFVGui : public krIGuiComponent {
 public:
  explicit krCMapPopUpFVGui(krCEntity* owner) : krIGuiComponent(owner) {}
  ~krCMapPopUpFVGui() override;
  static krIComponent* create(krCEntity* owner) { return new krCMapPopUpFVGui(owner); }

  void sceneInfoSet(const krStr& scene);
  // Continue fades out and enters the map's next scene, which is then no
  // longer pending.
  bool onButtonClicked(krCButtonComponent* button) override;
};
