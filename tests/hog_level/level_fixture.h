// A level's world on the in-process runtime: the scene fixture (headless
// window, input, display, "AppDisplay"), the renderer and brush manager, the
// game's saved data, dispatcher, factories, screen fade and collection-effect
// factory, and an application object that only lends its display root.
// Scene changes the level asks for are recorded. Level folders are written
// into rom:// by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/kv_mem_bucket.h"
#include "graphics/font/kv_zr_font.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/gui/krCScreenFade.h"
#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krIRenderer.h"
#include "krappcore/src/krCAppCoreMain.h"
#include "krcore/krCEntityFactory.h"
#include "krcore/krCLocalisedStrings.h"
#include "krhogcore/components/krCCollectionEffectFactory.h"
#include "krhogcore/src/krCHogComponentFactory.h"
#include "krhogcore/src/krCHogEntityFactory.h"
#include "krhogcore/src/krCHogMessageDispatcher.h"
#include "krhogcore/src/krCHogSavedData.h"
#include "krhogcore/src/krIHogLevel.h"
#include "scene_fixture.h"
#include "tests/engine_image/image_file_writers.h"

namespace leveltest {

// The application object's display root, nothing more.
class DisplayOnlyApp : public krCAppCoreMain {
 public:
  explicit DisplayOnlyApp(krINode* display) { mAppDisplay = display; }
};

inline std::vector<std::string>& ScenesAsked() {
  static std::vector<std::string> scenes;
  return scenes;
}
inline std::vector<std::string>& CurrentLevelsStored() {
  static std::vector<std::string> scenes;
  return scenes;
}

class LevelWorld : public apptest::SceneFramework {
 protected:
  void SetUp() override {
    SceneFramework::SetUp();
    SettingsWrite("");
    // The engine's font library, which the HUD's texts open their faces in.
    KvUtilInit();
    KvZrFontInit();
    krCAnimationDataManager::destroy();  // the renderer makes its own
    krIRenderer::create(1024, 1024);
    krCBrushManager::create();
    krCHogUserSavedData::create();  // in place of the fixture's plain one
    krCHogUserSavedData::instanceGet()->reset();
    RomWrite("strings.txt", "tlev-note = \"A note\",\r\n");
    krCLocalisedStrings::create();
    krCHogMessageDispatcher::create();
    krCHogEntityFactory::create();
    krCScreenFade::create();
    krCCollectionEffectFactory::create();
    app = new DisplayOnlyApp(appDisplay);
    krCAppCoreMain::instanceSet(app);
    ScenesAsked().clear();
    CurrentLevelsStored().clear();
    krIHogLevel::sceneCallsSet({[](const krStr& s) { ScenesAsked().push_back(s); },
                                [](const krStr& s) { CurrentLevelsStored().push_back(s); }});
    OutputClear();
  }
  void TearDown() override {
    krIHogLevel::sceneCallsSet({});
    // The scene goes first: its listeners let go of the services below.
    if (krIDisplay::instanceGet()) krIDisplay::destroy();
    krINode::flaggedNodesDestroy();
    krCAppCoreMain::instanceSet(nullptr);
    delete app;
    krCCollectionEffectFactory::destroy();
    krCEntityFactory::destroy();
    krCHogMessageDispatcher::destroy();
    krCLocalisedStrings::destroy();
    krCBrushManager::destroy();
    krIRenderer::destroy();
    while (KvZrFontRefCount() > 0) KvZrFontTerminate();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    krCAnimationDataManager::create();  // the scene fixture ends one
    SceneFramework::TearDown();
  }
  void factoryCreate() override { krCHogComponentFactory::create(); }

  // appSettings.txt: the fixture's canvas plus the given lines.
  void SettingsWrite(const std::string& extra) {
    RomWrite("appSettings.txt", CanvasSettings() + extra);
    krCAppSettings::destroy();
    krCAppSettings::create();
  }
  void Png(const std::string& name, const Picture& picture) {
    const Bytes bytes = WritePngRgb(picture, true);
    RomWrite(name, std::string(bytes.begin(), bytes.end()));
  }
  // A built game folder as it ships, without its programs, into rom://, and
  // its strings read.
  void GameFolderCopy(const std::filesystem::path& game) {
    const std::filesystem::path rom(enginehost::RomFolder());
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(game)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("yulmarra", 0) == 0 || name == "vkt.kcf" || name == "app.kcf") continue;
      std::filesystem::copy(entry.path(), rom / name,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    krCLocalisedStrings::destroy();
    krCLocalisedStrings::create();
  }
  // Opaque in the left half of the columns, transparent in the right.
  void PngLeftHalf(const std::string& name, u32 width, u32 height, Rgba colour) {
    Picture p = MakeSolid(width, height, colour);
    for (u32 y = 0; y < height; ++y)
      for (u32 x = width / 2; x < width; ++x) p.texels[size_t(y) * width + x].a = 0;
    Png(name, p);
  }

  DisplayOnlyApp* app = nullptr;
};

// The game's own levels, on the canvas they are laid out on: a thing off it
// is out of a player's reach.
class GameLevelWorld : public LevelWorld {
 protected:
  std::string CanvasSettings() const override { return "appCanvasW = \"1024\",\r\nappCanvasH = \"768\",\r\n"; }
};

}  // namespace leveltest
