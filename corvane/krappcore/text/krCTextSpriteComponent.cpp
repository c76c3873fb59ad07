#include "krappcore/text/krCTextSpriteComponent.h"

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

void krCTextSpriteComponent::textSet(const krStr& text) { mRenderData.textSet(text); }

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
  textAndFontInitFromVarTable(table, name);
  formattingRectInitFromVarTable(table);
  alignmentInitFromVarTable(table, name);
  colourInitFromVarTable(table);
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
  if (krCFontManager* fonts = krCFontManager::instanceGet()) font = fonts->fontGet(krCResourceName(fontPath, 0), size);
  mRenderData.textFontSet(text, font);
}

void krCTextSpriteComponent::formattingRectInitFromVarTable(const krCVariableTable& table) {
  const krPoint current = mRenderData.formattingSizeGet();
  s32 width = table.s32Get(krStr("width"));
  s32 height = table.s32Get(krStr("height"));
  if (width <= 0) width = current.x;
  if (height <= 0) height = current.y;
  mRenderData.formattingRectSizeSet(width, height);
}

void krCTextSpriteComponent::alignmentInitFromVarTable(const krCVariableTable& table, const krStr& name) {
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
