// A running scene for the pointer tests: the 320x240 windowed canvas (the
// display root at (160, 120)), "AppDisplay" under it, the hardware service,
// the input manager and the factories; a frame is the yield, the input step,
// the scene update and the flushes, as the game loop runs them.
#pragma once

#include "app_fixture.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/components/krCSpriteComponent.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntity.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"

namespace apptest {

class SceneFramework : public AppFramework {
 protected:
  void SetUp() override {
    AppFramework::SetUp();
    krINode::staticVectorsCreate();
    RomWrite("appSettings.txt", CanvasSettings());
    krCAppSettings::create();
    krCUserSavedData::create();
    krCUserSavedData::instanceGet()->boolSet(krNText::FullScreen, false);
    krIHardware::create();
    krCGuiMessageDispatcher::create();
    krIDisplay::create();
    appDisplay = new krINode(krStr("AppDisplay"));
    krIDisplay::instanceGet()->childAdd(appDisplay);
    krIInputManager::create();
    factoryCreate();
    krCAnimationDataManager::create();
    platformhost::PresentFrame();
  }
  void TearDown() override {
    krCSoftwareCursor::customCursorsEnabledSet(false);
    if (krIDisplay::instanceGet()) krIDisplay::destroy();
    krCAnimationDataManager::destroy();
    krCComponentFactory::destroy();
    krIInputManager::destroy();
    krCGuiMessageDispatcher::destroy();
    krIHardware::destroy();
    krCUserSavedData::destroy();
    krCAppSettings::destroy();
    krINode::staticVectorsDestroy();
    AppFramework::TearDown();
  }
  virtual void factoryCreate() { krCComponentFactory::create(); }
  // The application settings' canvas lines, read when the display is made.
  virtual std::string CanvasSettings() const { return "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n"; }

  // An entity under AppDisplay at the canvas point, with a sprite of the size
  // and a component of the type.
  krCEntity* Entity(const char* name, s32 x, s32 y, s32 width, s32 height, const krCUniqueId* type) {
    auto* entity = new krCEntity(krStr(name));
    auto* sprite = static_cast<krCSpriteComponent*>(entity->componentAdd(krNIds::krCSpriteComponent));
    sprite->widthSet(width);
    sprite->heightSet(height);
    if (type) entity->componentAdd(*type);
    entity->posXYSet(x, y);
    appDisplay->childAdd(entity);
    return entity;
  }

  static void Frame() {
    vktDeviceYield(0);
    vktKeyboardUpdate();
    vktPointerUpdate();
    krIInputManager::instanceGet()->update();
    krIDisplay::instanceGet()->update(16);
    krINode::flaggedNodesDestroy();
    krINode::newNodesParent();
  }
  // A click: press and release at the window point, a frame after each.
  static void Click(int x, int y) {
    platformhost::PointerMove(x, y);
    Frame();
    platformhost::PointerButton(0, true, x, y);
    Frame();
    platformhost::PointerButton(0, false, x, y);
    Frame();
  }

  krINode* appDisplay = nullptr;
};

}  // namespace apptest
