// The scene fixture with the presentation services the sprites need (the
// renderer, the brush manager) and PNG pictures written into rom://.
#pragma once

#include <initializer_list>
#include <string>

#include "krappcore/render/krCBrushManager.h"
#include "krappcore/render/krIRenderer.h"
#include "scene_fixture.h"
#include "tests/engine_image/image_file_writers.h"

namespace spritetest {

class SpriteFramework : public apptest::SceneFramework {
 protected:
  void SetUp() override {
    SceneFramework::SetUp();
    krCAnimationDataManager::destroy();  // the renderer makes its own
    krIRenderer::create(1024, 1024);
    krCBrushManager::create();
    OutputClear();
  }
  void TearDown() override {
    krCBrushManager::destroy();
    krIRenderer::destroy();
    krCAnimationDataManager::create();  // the scene fixture ends one
    SceneFramework::TearDown();
  }
  void Png(const std::string& name, const Picture& picture, bool alpha = true) {
    const Bytes bytes = WritePngRgb(picture, alpha);
    RomWrite(name, std::string(bytes.begin(), bytes.end()));
  }
  // Only the texels listed (x, y) opaque, the rest transparent.
  void PngOpaqueAt(const std::string& name, u32 width, u32 height, std::initializer_list<std::pair<u32, u32>> solid) {
    Picture p = MakeSolid(width, height, {255, 255, 255, 0});
    for (auto [x, y] : solid) p.texels[size_t(y) * width + x].a = 255;
    Png(name, p);
  }
};

}  // namespace spritetest
