// The one cache of fonts: every text that asks for the same face at the same
// size shares one font. The key is the file's base name (no folders, no
// extension) directly followed by the size digits, so "fonts/dejavusans.ttf"
// at 12 is "dejavusans12" wherever the file lies. Fonts are never removed one
// by one: the manager owns them all, and a pointer it hands out stays valid
// until the manager is destroyed (with the renderer).
#pragma once

#include <map>

#include "krcore/krCResourceName.h"

class krIFont;

class krCFontManager {
 public:
  // A second create reports and makes a new manager, which becomes the
  // instance; the old one (and its fonts) is left alone.
  static void create();
  static krCFontManager* instanceGet();
  static void destroy();

  krCFontManager(const krCFontManager&) = delete;
  krCFontManager& operator=(const krCFontManager&) = delete;
  virtual ~krCFontManager();

  // The cached font of the key, else a new one loaded once and kept. A file
  // that cannot be opened still gives a font (one that draws nothing), kept
  // like any other so that the file is tried, and reported, only once.
  krIFont* fontGet(const krCResourceName& name, s32 size);

  static krStr keyMake(const krCResourceName& name, s32 size);
  size_t fontCountGet() const { return mFonts.size(); }

 private:
  krCFontManager() = default;

  std::map<krStr, krIFont*> mFonts;  // byte order of the keys
};
