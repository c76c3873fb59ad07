// A running scene with what the GUI screens need of the application: the
// engine's utilities and font library, the renderer, the brush and audio
// managers, the application object holding "AppDisplay", DejaVu Sans as
// fonts/dejavusans.ttf, and the localised strings read from the data folder
// once the test has written its files. No frame is drawn.
#pragma once

#include <string>

#include "engine/util/kv_mem_bucket.h"
#include "graphics/font/kv_zr_font.h"
#include "krappcore/krIAudioManager.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCLocalisedStrings.h"
#include "scene_fixture.h"
#include "tests/support/gui_test_support.h"

namespace apptest {

class GuiScreenFramework : public SceneFramework {
 protected:
  // `withApp`: whether the application object is made (a screen finds
  // "AppDisplay" through it).
  explicit GuiScreenFramework(bool withApp = true) : withApp_(withApp) {}

  void SetUp() override {
    SceneFramework::SetUp();
    KvUtilInit();
    KvZrFontInit();
    krCAnimationDataManager::destroy();  // the renderer makes its own
    krIRenderer::create(1024, 1024);
    krCBrushManager::create();
    krIAudioManager::create();
    if (withApp_) {
      app = new App(appDisplay);
      krCAppCoreMain::instanceSet(app);
    }
    RomWrite("fonts/dejavusans.ttf", guitest::FileRead("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    DataWrite();
    krCLocalisedStrings::create();
    OutputClear();
  }
  void TearDown() override {
    if (app) {
      krCAppCoreMain::instanceSet(nullptr);
      delete app;
      app = nullptr;
    }
    ScreensEnd();
    krCLocalisedStrings::destroy();
    if (krIDisplay::instanceGet()) krIDisplay::destroy();
    krIAudioManager::destroy();
    krCBrushManager::destroy();
    krIRenderer::destroy();
    krCAnimationDataManager::create();  // the scene fixture ends one
    while (KvZrFontRefCount() > 0) KvZrFontTerminate();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    SceneFramework::TearDown();
  }
  // The test's own data files, strings.txt among them, written before the
  // strings are read; and what it starts that the strings do not need.
  virtual void DataWrite() {}
  // What the test started of its own, ended once the application is gone.
  virtual void ScreensEnd() {}

  krCAppCoreMain* app = nullptr;

 private:
  // The application object only as the holder of "AppDisplay".
  struct App : krCAppCoreMain {
    explicit App(krINode* appDisplay) { mAppDisplay = appDisplay; }
  };

  bool withApp_;
};

}  // namespace apptest
