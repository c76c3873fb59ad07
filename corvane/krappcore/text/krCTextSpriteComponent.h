// One block of text on an entity: a localised text in a font, size,
// formatting rectangle, alignment and colour, centred on the entity's origin
// and turned and moved with it. Layout files give it its settings; screens
// write texts into it at run time.
#pragma once

#include "krappcore/text/krCTextRenderData.h"
#include "krcore/krCResourceName.h"
#include "krcore/krIComponent.h"

class krCEntity;
class krIFont;

class krCTextSpriteComponent : public krIComponent {
 public:
  explicit krCTextSpriteComponent(krCEntity* owner) : krIComponent(owner) {}
  static krIComponent* create(krCEntity* owner) { return new krCTextSpriteComponent(owner); }

  void render() override;
  void matrixApply() override;

  // Lays the text out again; with "shrinkToFit", at the size at which it
  // stands on one line of the box.
  virtual void textSet(const krStr& text);
  // The text shown.
  virtual krStr textGet() const { return mRenderData.textGet(); }

  // The entity's component made under the text sprite's own identifier (a
  // derived component made under its own does not count); reported when
  // there is none, and nothing changes.
  static void textSet(krCEntity* entity, const krStr& text);

  // The colour goes back to white and the alignment to centre and middle.
  void textFontSet(const krStr& text, krIFont* font);
  void colourSet(const krCColour& colour) { mRenderData.colourSet(colour); }
  s32 textWidthGet() { return mRenderData.textWidthGet(); }

  krCTextRenderData& renderDataGet() { return mRenderData; }

  // The render data's text laid out in the font at the size; when it would
  // not stand on one line of the box's width there, at the largest smaller
  // size at which it does, down to half the size (where a longer text stays
  // as it falls). The size used. A count whose digits outgrow its box shrinks
  // rather than breaking into lines over what lies below it.
  static s32 shrinkToFit(krCTextRenderData& data, const krCResourceName& font, s32 size);

 protected:
  // "textKey", "font", "fontSize", "width", "height", "alignmentH",
  // "alignmentV", "colourRGBA", "shrinkToFit"; "name" names the element in
  // reports.
  void initialiseFromVariableTableDo(const krCVariableTable& table) override;

  // The text sprite's own text setter, which a derived component's textSet
  // may replace for its callers.
  void shownTextSet(const krStr& text) { krCTextSpriteComponent::textSet(text); }

 private:
  void textAndFontInitFromVarTable(const krCVariableTable& table, const krStr& name);
  void formattingRectInitFromVarTable(const krCVariableTable& table);
  void alignmentInitFromVarTable(const krCVariableTable& table, const krStr& name);
  void colourInitFromVarTable(const krCVariableTable& table);

  krCTextRenderData mRenderData;
  krCResourceName mFontName{krStr(), 0};
  s32 mFontSize = 0;
  bool mShrinkToFit = false;
};
