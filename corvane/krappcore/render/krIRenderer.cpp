#include "krappcore/render/krIRenderer.h"

#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "krappcore/animation/krCAnimationDataManager.h"
#include "krappcore/text/krCFontManager.h"
#include "krcore/debug/krDebugReport.h"

namespace {
krIRenderer* g_renderer = nullptr;
}

void krIRenderer::create(s32 maxSprites, s32 maxMaterialChanges) {
  if (g_renderer) {
    krReport("krIRenderer::create", "Already created krIRenderer.\n");
    delete g_renderer;
  }
  g_renderer = new krIRenderer(maxSprites, maxMaterialChanges);
  krCFontManager::create();
  krCAnimationDataManager::create();
}

krIRenderer* krIRenderer::instanceGet() {
  if (!g_renderer) krReport("krIRenderer::instanceGet", "Not created.\n");
  return g_renderer;
}

void krIRenderer::destroy() {
  if (!g_renderer) {
    krReport("krIRenderer::destroy", "Not created.\n");
    return;
  }
  krCAnimationDataManager::destroy();
  krCFontManager::destroy();
  delete g_renderer;
  g_renderer = nullptr;
}

krIRenderer::krIRenderer(s32 maxSprites, s32 maxMaterialChanges)
    : mMaxSprites(maxSprites), mMaxMaterialChanges(maxMaterialChanges) {}

krIRenderer::~krIRenderer() = default;

void krIRenderer::screenClear() {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
}

void krIRenderer::batchBegin() { mBatchOpen = true; }

// No job kinds queue into the batch yet: the clear is flushed and the frame
// presented.
void krIRenderer::batchEnd() {
  mBatchOpen = false;
  KvZrFlush();
  KvZrSwapBuffers();
}
