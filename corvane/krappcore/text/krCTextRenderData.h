// Text laid out by the engine font library: four corners per character in
// the owner's space, with the formatting rectangle centred on its origin, and
// the same corners after the owner's world matrix. The corner arrays grow
// only when a longer text needs more, so an unchanged text costs nothing but
// the matrix application when its entity moves.
//
// What the renderer draws one item from: the font (its engine font's page
// materials; runs break where the font object changes), the layout (its
// texture coordinates come from KvZrFontDrawLayout), the character count,
// the world corners (four per character: top-left, bottom-left, bottom-right,
// top-right, the corner order of the layout's texture coordinates) and the
// colour word, which becomes the page material's ambient colour.
#pragma once

#include <memory>

#include "graphics/font/kv_zr_font_layout.h"
#include "krappcore/text/krITextRenderData.h"

class CKvZrFont;

class krCTextRenderData : public krITextRenderData {
 public:
  krCTextRenderData() = default;
  ~krCTextRenderData() override = default;

  void matrixApply(const krAffineMtx2d& matrix) override;
  s32 textWidthGet() override;

  // For the renderer's text runs.
  const KvZrFontLayout& layoutGet() const { return mLayout; }
  s32 characterCountGet() const { return mCharacterCount; }
  // 8 floats (four x, y corners) per character; valid for characterCountGet().
  const float* worldCornersGet() const { return mWorldCorners.get(); }
  const float* localCornersGet() const { return mLocalCorners.get(); }
  // The world corners of the characters the indices name, in the indices'
  // order: KvZrFontDrawLayout hands out texture coordinates only for the
  // characters it takes, with their layout indices, and a character it skips
  // (a glyph not on the page) must not shift every later quad. An index past
  // the layout is skipped. Returns the characters copied (8 floats each).
  u32 worldCornersCopy(float* out, const u32* indices, u32 count) const;
  // Alpha in bits 24-31, blue 16-23, green 8-15, red 0-7.
  u32 colourWordGet() const { return mColourWord; }
  // The font's engine font; null without a font or when its file could not
  // be loaded, and then the item draws nothing.
  CKvZrFont* engineFontGet() const;

  s32 alignmentHGet() const { return mAlignmentH; }
  s32 alignmentVGet() const { return mAlignmentV; }
  s32 cornerCapacityGet() const { return mCornerCapacity; }

  static u32 colourWordMake(const krCColour& colour);

 protected:
  void layoutUpdate() override;
  void alignmentSetDo(s32 horizontal, s32 vertical) override;
  void colourSetDo(const krCColour& colour) override;

 private:
  void rawVertBufferStore();
  void layoutClear();

  KvZrFontLayout mLayout;
  krAffineMtx2d mMatrix;
  std::unique_ptr<float[]> mLocalCorners;
  std::unique_ptr<float[]> mWorldCorners;
  s32 mAlignmentH = kAlignCentre;
  s32 mAlignmentV = kAlignMiddle;
  u32 mColourWord = 0xFFFFFFFFu;
  s32 mCornerCapacity = 0;
  s32 mCharacterCount = 0;
};
