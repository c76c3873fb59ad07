#include "krappcore/text/krCFont.h"

#include "graphics/font/kv_zr_font.h"
#include "krcore/debug/krDebugReport.h"

krIFont* krIFont::create(const krCResourceName& name, s32 size) {
  auto* font = new krCFont();
  font->load(name, size);
  return font;
}

krCFont::~krCFont() { delete mEngineFont; }

bool krCFont::load(const krCResourceName& name, s32 size) {
  delete mEngineFont;
  mEngineFont = KvZrFontCreateTTF(name.pathGet().c_str(), size, -1);
  // The font manager keeps this font all the same, so the file is tried and
  // reported once, not once a text.
  if (!mEngineFont)
    krError("krCFont::load", "Font %s at size %d could not be loaded; its texts show nothing.\n",
            name.pathGet().c_str(), size);
  return mEngineFont != nullptr;
}
