/*
 * Carries one entity's text from its layout settings to the renderer, with mRenderData holding the
 * laid-out result. Set-up runs through text and font, rectangle, alignment and colour, then
 * shrinking, which measures against the finished box. mFontName and mFontSize keep the configured
 * size, not the shrunk one, so a later textSet starts from it again. matrixApply brings the
 * corners into world space, and render puts the item into the renderer's batch.
 */
#include "krappcore/text/krCTextSpriteComponent.h"

#include <algorithm>

#include "krappcore/render/krIRenderer.h"
#include "krappcore/text/krCFontManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCEntity.h"
#include "krcore/krCLocalisedStrings.h"
#include "krcore/krCVariableTable.h"
#include "krcore/krFrameworkConstants.h"

// Runs break on the font object, so the item goes in with its own.
void krCTextSpriteComponent::render() {
  if (krIRenderer* renderer = krIRenderer::instanceGet()) renderer->textAddToBatch(mRenderData, mRenderData.fontGet());
}

void krCTextSpriteComponent::matrixApply() {
  if (krCEntity* entity = entityGet()) mRenderData.matrixApply(entity->matrixGet());
}

void krCTextSpriteComponent::textSet(const krStr& text) {
  if (!mShrinkToFit) {
    mRenderData.textSet(text);
    return;
  }
  // A text that fits again (a count gone down) goes back to the element's size.
  if (krCFontManager* fonts = krCFontManager::instanceGet())
    mRenderData.fontChange(fonts->fontGet(mFontName, mFontSize));
  // The font change above still lays out the old text; this call lays out the new one, which is
  // the state shrinkToFit measures.
  mRenderData.textSet(text);
  shrinkToFit(mRenderData, mFontName, mFontSize);
}

namespace {
// The width is checked as well as the line count, so a single line wider than the box does not
// pass.
bool StandsOnOneLine(krCTextRenderData& data) {
  return data.layoutGet().GetNumLines() <= 1 && data.textWidthGet() <= data.formattingSizeGet().x;
}
}  // namespace

// Expects the data to be laid out in this font at this size already: when the text fits, it
// returns without touching the font.
s32 krCTextSpriteComponent::shrinkToFit(krCTextRenderData& data, const krCResourceName& font, s32 size) {
  krCFontManager* fonts = krCFontManager::instanceGet();
  if (!fonts || !data.isInitialised() || size <= 1 || StandsOnOneLine(data)) return size;
  // Half the size, rounded up: 25 gives 13. As size is at least 2 here, least never exceeds size -
  // 1, which the clamp below needs of its bounds.
  const s32 least = (size + 1) / 2;
  // The widths follow the size: the first guess is the size at which the
  // broken lines put end to end would just fill the box, then a size at a
  // time, so that few sizes are made. Lines broken unevenly make the guess
  // fall short: then the sizes above it are tried.
  const s64 line = static_cast<s64>(data.textWidthGet()) * data.layoutGet().GetNumLines();
  // With size 40, a box 200 wide and two lines, the wider 180, line is 360 and the guess 40 * 200
  // / 360 = 22, within the clamp's 20 to 39. A zero line cannot be divided by, so it takes size,
  // which the clamp lowers to 39.
  const s64 filling = line > 0 ? size * static_cast<s64>(data.formattingSizeGet().x) / line : size;
  s32 used = static_cast<s32>(std::clamp<s64>(filling, least, size - 1));
  data.fontChange(fonts->fontGet(font, used));
  if (!StandsOnOneLine(data)) {
    while (used > least && !StandsOnOneLine(data)) data.fontChange(fonts->fontGet(font, --used));
    return used;
  }
  // The full size did not fit at the start, so the climb stops at size - 1.
  while (used + 1 < size) {
    data.fontChange(fonts->fontGet(font, used + 1));
    if (!StandsOnOneLine(data)) break;
    ++used;
  }
  // After a break the data still holds the size that failed, so the last one that fitted is put
  // back.
  data.fontChange(fonts->fontGet(font, used));
  return used;
}

void krCTextSpriteComponent::textSet(krCEntity* entity, const krStr& text) {
  if (!entity) return;
  auto* component = static_cast<krCTextSpriteComponent*>(entity->componentGet(krNIds::krCTextSpriteComponent));
  if (!component) {
    krReport("krCTextSpriteComponent::textSet", "Entity %s does not have a TextSpriteComponent.\n",
             entity->nameGet().c_str());
    return;
  }
  component->textSet(text);
}

void krCTextSpriteComponent::textFontSet(const krStr& text, krIFont* font) { mRenderData.textFontSet(text, font); }

void krCTextSpriteComponent::initialiseFromVariableTableDo(const krCVariableTable& table) {
  const krStr name = table.strGet(krStr("name"));
  // Must come first: textFontSet puts alignment and colour back to their defaults, and the
  // rectangle and alignment setters report a missing font.
  textAndFontInitFromVarTable(table, name);
  formattingRectInitFromVarTable(table);
  alignmentInitFromVarTable(table, name);
  colourInitFromVarTable(table);
  mShrinkToFit = table.boolGetOrDefault(krStr("shrinkToFit"), false);
  if (mShrinkToFit) shrinkToFit(mRenderData, mFontName, mFontSize);
}

void krCTextSpriteComponent::textAndFontInitFromVarTable(const krCVariableTable& table, const krStr& name) {
  const krStr key = table.strGet(krStr("textKey"));
  const krStr text = key.empty() ? krStr() : krCLocalisedStrings::localisedStringGet(key);
  const krStr fontPath = table.strGet(krStr("font"));
  if (fontPath.empty())
    krError("krCTextSpriteComponent::textAndFontInitFromVarTable", "No font set for text sprite %s.\n",
            name.c_str());
  const s32 size = table.s32Get(krStr("fontSize"));
  if (size <= 0)
    krError("krCTextSpriteComponent::textAndFontInitFromVarTable", "Invalid font size for text sprite %s (%d).\n",
            name.c_str(), size);
  krIFont* font = nullptr;
  mFontName = krCResourceName(fontPath, 0);
  mFontSize = size;
  if (krCFontManager* fonts = krCFontManager::instanceGet()) font = fonts->fontGet(mFontName, size);
  mRenderData.textFontSet(text, font);
}

void krCTextSpriteComponent::formattingRectInitFromVarTable(const krCVariableTable& table) {
  const krPoint current = mRenderData.formattingSizeGet();
  s32 width = table.s32Get(krStr("width"));
  s32 height = table.s32Get(krStr("height"));
  // A width or height of zero or less keeps the current one, which starts as the application
  // canvas.
  if (width <= 0) width = current.x;
  if (height <= 0) height = current.y;
  mRenderData.formattingRectSizeSet(width, height);
}

void krCTextSpriteComponent::alignmentInitFromVarTable(const krCVariableTable& table, const krStr& name) {
  // Stays for an empty setting and, after the report, for an unknown word.
  s32 horizontal = krITextRenderData::kAlignCentre;
  const krStr h = table.strGet(krStr("alignmentH"));
  if (h == "left")
    horizontal = krITextRenderData::kAlignLeft;
  else if (h == "right")
    horizontal = krITextRenderData::kAlignRight;
  else if (!h.empty() && h != "centre")
    krError("krCTextSpriteComponent::alignmentInitFromVarTable",
            "Unknown alignmentH for TextSprite %s (%s). Use 'left', 'centre' or 'right'.\n", name.c_str(),
            h.c_str());
  s32 vertical = krITextRenderData::kAlignMiddle;
  const krStr v = table.strGet(krStr("alignmentV"));
  if (v == "top")
    vertical = krITextRenderData::kAlignTop;
  else if (v == "bottom")
    vertical = krITextRenderData::kAlignBottom;
  else if (!v.empty() && v != "middle")
    krError("krCTextSpriteComponent::alignmentInitFromVarTable",
            "Unknown alignmentV for TextSprite %s (%s). Use 'top', 'middle' or 'bottom'.\n", name.c_str(),
            v.c_str());
  mRenderData.alignmentSet(horizontal, vertical);
}

void krCTextSpriteComponent::colourInitFromVarTable(const krCVariableTable& table) {
  const krStr colour = table.strGet(krStr("colourRGBA"));
  if (!colour.empty()) mRenderData.colourSet(krCColour(colour));
}
