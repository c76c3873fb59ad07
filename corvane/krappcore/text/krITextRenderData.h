// One block of text ready for drawing: the UTF-8 text, the font, a formatting
// rectangle, an alignment and a colour. The base keeps what every text user
// sets; krCTextRenderData lays the text out and keeps one quad per character.
// It counts as not initialised until textFontSet gives it a font: until then
// text, size and alignment are only stored, and the first textFontSet lays
// out with all of them.
#pragma once

#include "krcore/krStr.h"
#include "krcore/krValueTypes.h"

class krIFont;

class krITextRenderData {
 public:
  // Horizontal: 0 left, 1 centre, 2 right. Vertical: 0 top, 1 middle, 2 bottom.
  static constexpr s32 kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2;
  static constexpr s32 kAlignTop = 0, kAlignMiddle = 1, kAlignBottom = 2;

  krITextRenderData();
  krITextRenderData(const krITextRenderData&) = delete;
  krITextRenderData& operator=(const krITextRenderData&) = delete;
  virtual ~krITextRenderData() = default;

  virtual void matrixApply(const krAffineMtx2d& matrix) = 0;
  // Width in pixels of the widest line of the last layout.
  virtual s32 textWidthGet() = 0;

  // Stores both, goes back to centre/middle and white, and lays out.
  void textFontSet(const krStr& text, krIFont* font);
  void textSet(const krStr& text);
  // Another font (the same face at another size): the alignment and colour
  // stay, and the text is laid out with it.
  void fontChange(krIFont* font);
  krStr textGet() const { return mText; }
  void formattingRectSizeSet(s32 width, s32 height);
  // A value outside 0..2 is reported and stored as 2.
  void alignmentSet(s32 horizontal, s32 vertical);
  // Applies when drawing: no new layout.
  void colourSet(const krCColour& colour);

  const krPoint& formattingSizeGet() const { return mFormattingSize; }
  // The font that breaks the renderer's text runs (compared by identity).
  krIFont* fontGet() const { return mFont; }
  bool isInitialised() const { return mFont != nullptr; }

 protected:
  virtual void layoutUpdate() = 0;
  virtual void alignmentSetDo(s32 horizontal, s32 vertical) = 0;
  virtual void colourSetDo(const krCColour& colour) = 0;

  krStr mText;
  krPoint mFormattingSize;
  krIFont* mFont = nullptr;  // the font manager's
};
