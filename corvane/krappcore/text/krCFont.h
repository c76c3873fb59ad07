// The framework's font: one engine TrueType font made for one file at one
// size. The font manager makes, keeps and ends every font; text render data
// lays out and draws through the engine font it holds.
#pragma once

#include "krcore/krIFile.h"

class CKvZrFont;

class krCFont : public krIFont {
 public:
  krCFont() = default;
  // A font around an engine font made elsewhere (a bitmap font of its own
  // pages), owned from now on like a loaded one.
  explicit krCFont(CKvZrFont* engineFont) : mEngineFont(engineFont) {}
  krCFont(const krCFont&) = delete;
  krCFont& operator=(const krCFont&) = delete;
  ~krCFont() override;

  // Makes the engine font; false when the file could not be opened or read
  // as a font (the engine reports that). Such a font stays empty: its texts
  // are laid out with no characters and draw nothing.
  bool load(const krCResourceName& name, s32 size) override;

  // Null when the font could not be made.
  CKvZrFont* engineFontGet() const { return mEngineFont; }

 private:
  CKvZrFont* mEngineFont = nullptr;
};
