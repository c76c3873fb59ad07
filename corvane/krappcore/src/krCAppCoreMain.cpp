/*
 * Brings the application's services up in a fixed order, runs one frame per update call and takes
 * the services down again. The create hooks called from initialise put the application's own parts
 * between the framework's, and nodes are hung under mAppDisplay, a child of the display. In a
 * frame, updates and node housekeeping come first and drawing last. The order of creation and
 * destruction matters: the teardown is not a plain reverse of the start.
 */
#include "krappcore/src/krCAppCoreMain.h"

#include "krappcore/gui/krCNotificationsGui.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krCSoftwareCursor.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/krIDisplay.h"
#include "krappcore/krIGuiComponent.h"
#include "krappcore/krIHardware.h"
#include "krappcore/krIInputManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAutoTestManager.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCComponentFactory.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krINode.h"
#include "krcore/xml/krIXmlParser.h"

krCAppCoreMain* krCAppCoreMain::sInstance = nullptr;

void krCAppCoreMain::initialise() {
  krIDebug::create();
  krIHardware::create();
  // Asked before the other services exist, so a refusal has only the hardware and debug objects to
  // undo.
  if (krIHardware::instanceGet()->startUpRefused()) {
    // Another copy is running, or the host said no: nothing else was made.
    krIHardware::destroy();
    krIDebug::destroy();
    sInstance = nullptr;
    // The object is gone after this line: no member may be touched, and a caller must check
    // sInstance before using the app again.
    delete this;
    return;
  }
  krCAppSettings::create();
  krCLocalisedStrings::create();
  krINode::staticVectorsCreate();
  krIAudioManager::create();
  savedDataCreate();
  krCProfileManager::create();
  krCGuiMessageDispatcher::create();
  krIDisplay::create();
  appDisplayCreate();
  extraServicesCreate();
  // Made before the brush manager and destroyed after it.
  krIRenderer::create(kRendererMaxSprites, kRendererMaxMaterialChanges);
  krCBrushManager::create();
  krIInputManager::create();
  factoriesCreate();
  messageDispatchersCreate();
  notificationsGuiCreate();
  screenFadeCreate();
  extraSingletonsCreate();
  softwareCursorCreate();
  krCAutoTestManager::create(mAppDisplay);
  firstGuiCreate();
}

bool krCAppCoreMain::update(s32 dtMs) {
  // A stall (loading, a dragged window) is not replayed as one huge step.
  if (dtMs > kLongStepMs) dtMs = kLongStepReplacementMs;
  krIInputManager::instanceGet()->update();
  krIDisplay* display = krIDisplay::instanceGet();
  display->update(dtMs);
  // Nodes flagged or added during the updates are settled before anything
  // hears or draws them.
  krINode::flaggedNodesDestroy();
  // New nodes are parented only after the flagged ones are destroyed, and both steps come before
  // the audio update and frameUpdate.
  krINode::newNodesParent();
  krIAudioManager::instanceGet()->update(dtMs);
  frameUpdate(dtMs);
  krIRenderer* renderer = krIRenderer::instanceGet();
  renderer->screenClear();
  // display->render fills the batch with references to sprites, so no node drawn by it may be
  // destroyed before batchEnd. Flagged nodes are therefore removed earlier in the frame.
  renderer->batchBegin();
  display->render();
  renderer->batchEnd();
  // True tells the caller to stop: either mQuit is set or keepRunningGet says no.
  return mQuit || !keepRunningGet();
}

void krCAppCoreMain::destroy() {
  krCAppCoreMain* app = sInstance;
  if (!app) {
    krReport("krCAppCoreMain::destroy", "Not created.\n");
    return;
  }
  // Runs while every service is still up, so an application's override can use them. sInstance
  // also stays set until the app has been deleted.
  app->shutdownPrepare();
  krCBrushManager::destroy();
  krIRenderer::destroy();
  // Components of the scene graph below are destroyed without their factory.
  krCEntityFactory::destroy();
  krCComponentFactory::destroy();
  app->extraFactoriesDestroy();
  app->extraServicesDestroy();
  krIXmlParser::poolsRelease();
  krCAutoTestManager::destroy();
  krIDisplay::destroy();
  krCProfileManager::destroy();
  krIAudioManager::destroy();
  krINode::staticVectorsDestroy();
  krIInputManager::destroy();
  krCLocalisedStrings::destroy();
  krIHardware::destroy();
  krCAppSettings::destroy();
  // Reports after this go to the runtime's debug output.
  krIDebug::destroy();
  // Goes after the display, so the dispatcher still exists while the scene graph is taken down.
  app->messageDispatchersDestroy();
  delete app;
  sInstance = nullptr;
}

// Like appDisplayNodeFind, needs appDisplayCreate to have run: mAppDisplay is used without a null
// check.
void krCAppCoreMain::appDisplayChildAdd(krINode* node) { mAppDisplay->childAdd(node); }

krINode* krCAppCoreMain::appDisplayNodeFind(const krStr& name) { return mAppDisplay->descendantFind(name); }

void krCAppCoreMain::appDisplayCreate() {
  // The display must already exist, as the node is added to it at once. mAppDisplay is kept as the
  // parent for the first GUI and for nodes added later, and as the root of name searches.
  mAppDisplay = new krINode(krStr("AppDisplay"));
  krIDisplay::instanceGet()->childAdd(mAppDisplay);
}

void krCAppCoreMain::notificationsGuiCreate() { krCNotificationsGui::create(); }

void krCAppCoreMain::screenFadeCreate() { krCScreenFade::create(); }

void krCAppCoreMain::softwareCursorCreate() { krCSoftwareCursor::create(); }

void krCAppCoreMain::savedDataCreate() {
  krCGlobalSavedData::create();
  krCUserSavedData::create();
}

void krCAppCoreMain::messageDispatchersDestroy() { krCGuiMessageDispatcher::destroy(); }

void krCAppCoreMain::firstGuiCreate() {
  krINode* splash =
      krIGuiComponent::guiCreateFromFile(krCResourceName(krStr("gui/splashScreen/splashScreen.txt"), 0), nullptr, true);
  // The layout reader can build nothing; a null node is never added.
  if (splash) mAppDisplay->childAdd(splash);
}

void krCAppCoreMain::factoriesCreate() {
  krCComponentFactory::create();
  krCEntityFactory::create();
}
