// Text on the running scene: DejaVu Sans copied into the data folder as
// fonts/dejavusans.ttf, a strings file with the test keys, the engine font
// library started, and the font manager the renderer would make.
#pragma once

#include "engine/util/kv_mem_bucket.h"
#include "graphics/font/kv_zr_font.h"
#include "krappcore/text/krCFont.h"
#include "krappcore/text/krCFontManager.h"
#include "krappcore/text/krCRevealingTextSpriteComponent.h"
#include "krappcore/text/krCTextSpriteComponent.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCVariableTable.h"
#include "scene_fixture.h"

namespace apptest {

class TextFramework : public SceneFramework {
 protected:
  static constexpr const char* kSystemSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  void SetUp() override {
    SceneFramework::SetUp();
    if (HasFatalFailure()) return;
    KvUtilInit();
    RomWrite("fonts/dejavusans.ttf", enginehost::ReadFile(kSystemSans));
    ASSERT_GT(enginehost::ReadFile(Rom("fonts/dejavusans.ttf")).size(), 100000u) << "fonts-dejavu-core is missing";
    RomWrite("strings.txt",
             "hello = \"Hello\",\r\n"
             "twelve = \"abcdefghijkl\",\r\n");
    krCLocalisedStrings::create();
    KvZrFontInit();
    krCFontManager::create();
    OutputClear();
    enginehost::ClearShown();
  }
  void TearDown() override {
    if (krCFontManager::instanceGet()) krCFontManager::destroy();
    while (KvZrFontRefCount() > 0) KvZrFontTerminate();
    krCLocalisedStrings::destroy();
    while (KvUtilRefCount() > 0) KvUtilTerminate();
    SceneFramework::TearDown();
  }

  static krCVariableTable Settings(const std::string& text) {
    krCVariableTable table;
    table.textParse(text.c_str(), text.size());
    return table;
  }
  // An entity under AppDisplay with a component of the type, set up from the settings text.
  template <typename Component>
  Component* TextEntity(const char* name, const krCUniqueId& type, const std::string& settings) {
    auto* entity = new krCEntity(krStr(name));
    appDisplay->childAdd(entity);
    auto* component = static_cast<Component*>(entity->componentAdd(type));
    component->initialiseFromVariableTable(Settings(settings));
    return component;
  }
  static krIFont* Sans(s32 size) {
    return krCFontManager::instanceGet()->fontGet(krCResourceName("fonts/dejavusans.ttf", 0), size);
  }
};

}  // namespace apptest
