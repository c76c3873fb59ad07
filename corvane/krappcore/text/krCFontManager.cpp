#include "krappcore/text/krCFontManager.h"

#include "krcore/debug/krDebugReport.h"
#include "krcore/krIFile.h"

namespace {
krCFontManager* g_fonts = nullptr;
}

void krCFontManager::create() {
  if (g_fonts) krReport("krCFontManager::create", "Already created krCFontManager.\n");
  g_fonts = new krCFontManager();
}

krCFontManager* krCFontManager::instanceGet() {
  if (!g_fonts) krReport("krCFontManager::instanceGet", "Not created.\n");
  return g_fonts;
}

void krCFontManager::destroy() {
  if (!g_fonts) {
    krReport("krCFontManager::destroy", "Not created.\n");
    return;
  }
  delete g_fonts;
  g_fonts = nullptr;
}

krCFontManager::~krCFontManager() {
  for (auto& entry : mFonts) delete entry.second;
}

// The extension is cut at the last "." of the whole path before the folders
// go, so a folder name with a "." in a path without an extension takes the
// file name with it. Keys in use depend on this.
krStr krCFontManager::keyMake(const krCResourceName& name, s32 size) {
  krStr key(name.pathGet());
  key.fromLastRemove(".");
  key.upToLastRemove("/");
  key += krStr::s32ToStr(size);
  return key;
}

krIFont* krCFontManager::fontGet(const krCResourceName& name, s32 size) {
  const krStr key = keyMake(name, size);
  auto found = mFonts.find(key);
  if (found != mFonts.end()) return found->second;
  krIFont* font = krIFont::create(name, size);
  mFonts.emplace(key, font);
  return font;
}
