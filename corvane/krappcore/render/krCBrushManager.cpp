#include "krappcore/render/krCBrushManager.h"

#include <algorithm>

#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCBrush.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCResourceName.h"
#include "krcore/krNDataNumbers.h"
#include "krcore/src/krNCoreUtils.h"

namespace {
krCBrushManager* g_brushes = nullptr;
}

void krCBrushManager::create() {
  if (g_brushes) {
    krReport("krCBrushManager::create", "Already created krCBrushManager.\n");
    // Nothing else can reach the old manager; its brushes live on with their holders.
    delete g_brushes;
  }
  g_brushes = new krCBrushManager();
}

krCBrushManager* krCBrushManager::instanceGet() {
  if (!g_brushes) krReport("krCBrushManager::instanceGet", "Not created.\n");
  return g_brushes;
}

void krCBrushManager::destroy() {
  if (!g_brushes) {
    krReport("krCBrushManager::destroy", "Not created.\n");
    return;
  }
  delete g_brushes;
  g_brushes = nullptr;
  krCTexture::loadFailuresForget();
}

krCBrushManager::~krCBrushManager() = default;

std::shared_ptr<krCBrush> krCBrushManager::brushGet(const krCResourceName& name, bool hitMap) {
  auto found = mCache.find(name.pathGet());
  if (found != mCache.end()) return found->second;
  return brushLoad(name, hitMap);
}

std::shared_ptr<krCBrush> krCBrushManager::brushLoad(const krCResourceName& name, bool hitMap) {
  std::shared_ptr<krCTexture> texture = krCTexture::createFromFile(name, hitMap);
  auto brush = std::make_shared<krCBrush>();
  brush->init(name.pathGet(), texture, 0, 0, texture->widthGet(), texture->heightGet());
  mCache.emplace(name.pathGet(), brush);
  return brush;
}

void krCBrushManager::texturePageLoad(const krCResourceName& name, bool hitMap) {
  krCFileReports reports("krCBrushManager::texturePageLoad", name.pathGet());
  krStr text = krNCoreUtils::strGetFromFile(name);
  krStr imageName = text.tokenGet("\n");
  // Lines end in CR LF; a page saved with bare line feeds keeps its last letter.
  if (!imageName.empty() && imageName.back() == '\r') imageName.pop_back();
  if (imageName.empty()) return;  // no page image: nothing to cut
  std::shared_ptr<krCTexture> texture = krCTexture::createFromFile(krCResourceName(imageName, name.kindGet()), hitMap);
  // An area's edges and size in texels, within bounds far past any texture,
  // so that its far edges and halves stay exact wherever it is drawn.
  using krNDataNumbers::kPixelLimit;
  const auto texelRead = [&](const char* separator, const krStr& brushName, const char* field) {
    return krNDataNumbers::boundedGet("krCBrushManager::texturePageLoad", text.tokenGet(separator), -kPixelLimit,
                                      kPixelLimit, name.pathGet(), brushName + " " + field);
  };
  const s32 pageW = texture->widthGet(), pageH = texture->heightGet();
  while (!text.empty()) {
    krStr brushName = text.tokenGet(",");
    s32 x = texelRead(",", brushName, "x");
    s32 y = texelRead(",", brushName, "y");
    s32 w = texelRead(",", brushName, "w");
    s32 h = texelRead("\n", brushName, "h");
    // An area is held to its page: nothing is drawn or hit-tested from
    // outside the page's picture. A page image that could not be read (told
    // by its load) has no texels, and every area of it is empty.
    const s32 left = std::clamp(x, 0, pageW), top = std::clamp(y, 0, pageH);
    const s32 right = std::clamp(x + std::max(w, 0), left, pageW), bottom = std::clamp(y + std::max(h, 0), top, pageH);
    if (left != x || top != y || right - left != w || bottom - top != h) {
      // Cut to an even size, as every area is.
      const s32 cutW = (right - left) & ~1, cutH = (bottom - top) & ~1;
      if (pageW > 0 && pageH > 0)
        krError("krCBrushManager::texturePageLoad",
                "%s: %s area %d,%d %dx%d lies outside its page of %dx%d; %d,%d %dx%d is used.\n",
                name.pathGet().c_str(), brushName.c_str(), x, y, w, h, pageW, pageH, left, top, cutW, cutH);
      x = left;
      y = top;
      w = cutW;
      h = cutH;
    }
    auto brush = std::make_shared<krCBrush>();
    brush->init(brushName, texture, x, y, w, h);
    mCache.emplace(krCResourceName(brushName, 0).pathGet(), brush);
  }
}

std::shared_ptr<krCBrush> krCBrushManager::areaBrushCreate(const std::shared_ptr<krCBrush>& brush, s32 x, s32 y,
                                                           s32 width, s32 height) {
  auto made = std::make_shared<krCBrush>();
  made->init("Area created from other brush.", brush ? brush->textureGet() : nullptr, x, y, width, height);
  return made;
}
