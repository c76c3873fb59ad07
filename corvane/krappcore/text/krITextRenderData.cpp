/*
 * Stores what a text user sets and decides when the derived class lays out again: after a change
 * of text, font, rectangle or alignment, provided there is a font, but not after a change of
 * colour.
 */
#include "krappcore/text/krITextRenderData.h"

#include "krappcore/krIDisplay.h"
#include "krcore/debug/krDebugReport.h"

// The formatting rectangle starts as the whole application canvas.
krITextRenderData::krITextRenderData() : mFormattingSize(0, 0) {
  if (const krIDisplay* display = krIDisplay::instanceGet())
    mFormattingSize = krPoint(display->appCanvasWidthGet(), display->appCanvasHeightGet());
}

void krITextRenderData::textFontSet(const krStr& text, krIFont* font) {
  if (&text != &mText) mText = text;
  mFont = font;
  // The hooks are called directly because alignmentSet would cost a second layout, and would
  // report when the font is null.
  alignmentSetDo(kAlignCentre, kAlignMiddle);
  colourSetDo(krCColour(1.0f, 1.0f, 1.0f, 1.0f));
  if (mFont) layoutUpdate();
}

void krITextRenderData::textSet(const krStr& text) {
  if (&text != &mText) mText = text;
  if (mFont) layoutUpdate();
}

void krITextRenderData::fontChange(krIFont* font) {
  mFont = font;
  if (mFont) layoutUpdate();
}

void krITextRenderData::formattingRectSizeSet(s32 width, s32 height) {
  if (!mFont) krReport("krITextRenderData::formattingRectSizeSet", "Not initialised.\n");
  mFormattingSize = krPoint(width, height);
  if (mFont) layoutUpdate();
}

void krITextRenderData::alignmentSet(s32 horizontal, s32 vertical) {
  if (!mFont) krReport("krITextRenderData::alignmentSet", "Not initialised.\n");
  alignmentSetDo(horizontal, vertical);
  if (mFont) layoutUpdate();
}

void krITextRenderData::colourSet(const krCColour& colour) { colourSetDo(colour); }
