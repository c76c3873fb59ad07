#include "krappcore/text/krCTextRenderData.h"

#include <cstring>

#include "graphics/font/kv_zr_font.h"
#include "krappcore/text/krCFont.h"
#include "krcore/debug/krDebugReport.h"

CKvZrFont* krCTextRenderData::engineFontGet() const {
  const auto* font = dynamic_cast<const krCFont*>(mFont);
  return font ? font->engineFontGet() : nullptr;
}

u32 krCTextRenderData::colourWordMake(const krCColour& colour) {
  auto channel = [](float value) -> u32 {
    // Truncated toward zero; a channel outside 0..1 is held at its end.
    const float scaled = value * 255.0f;
    return scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<u32>(scaled);
  };
  return channel(colour.alphaGet()) << 24 | channel(colour.blueGet()) << 16 | channel(colour.greenGet()) << 8 |
         channel(colour.redGet());
}

void krCTextRenderData::matrixApply(const krAffineMtx2d& matrix) {
  mMatrix = matrix;
  if (mCharacterCount > 0) mMatrix.pointsTransform(mLocalCorners.get(), mWorldCorners.get(), 4 * mCharacterCount);
}

u32 krCTextRenderData::worldCornersCopy(float* out, const u32* indices, u32 count) const {
  u32 copied = 0;
  for (u32 i = 0; i < count; ++i) {
    if (indices[i] >= static_cast<u32>(mCharacterCount)) continue;
    std::memcpy(out + 8 * copied, mWorldCorners.get() + 8 * static_cast<size_t>(indices[i]), 8 * sizeof(float));
    ++copied;
  }
  return copied;
}

s32 krCTextRenderData::textWidthGet() { return mCharacterCount > 0 ? mLayout.textWidth : 0; }

void krCTextRenderData::alignmentSetDo(s32 horizontal, s32 vertical) {
  if (horizontal < kAlignLeft || horizontal > kAlignRight) {
    krReport("krCTextRenderData::alignmentSetDo", "Unhandled horizontal text alignment.\n");
    horizontal = kAlignRight;
  }
  if (vertical < kAlignTop || vertical > kAlignBottom) {
    krReport("krCTextRenderData::alignmentSetDo", "Unhandled vertical text alignment.\n");
    vertical = kAlignBottom;
  }
  mAlignmentH = horizontal;
  mAlignmentV = vertical;
}

void krCTextRenderData::colourSetDo(const krCColour& colour) { mColourWord = colourWordMake(colour); }

// The engine's layout call leaves the record alone without a font, so a font
// whose file could not be loaded (or a stopped font library) clears it here:
// such a text has no characters and draws nothing.
void krCTextRenderData::layoutClear() {
  mLayout.characters.Resize(0);
  mLayout.lineStarts.Resize(0);
  mLayout.textWidth = mLayout.textHeight = 0;
  mLayout.font = nullptr;
  mCharacterCount = 0;
}

void krCTextRenderData::layoutUpdate() {
  CKvZrFont* font = engineFontGet();
  KvZrFontState* state = KvZrFontStateGet();
  if (!font || !state) {
    layoutClear();
    return;
  }
  state->font = font;
  state->characterSpacing = font->characterSpacing;
  state->lineSpacing = font->lineSpacing;
  state->boxX = 0;
  state->boxY = 0;
  // The engine's boxes are 16-bit: a larger rectangle is cut as it would be there.
  state->boxWidth = static_cast<s16>(mFormattingSize.x);
  state->boxHeight = static_cast<s16>(mFormattingSize.y);
  state->alignX = static_cast<u32>(mAlignmentH);
  state->alignY = static_cast<u32>(mAlignmentV);
  KvZrFontLayoutText(&mLayout, mText.c_str(), -1);
  rawVertBufferStore();
  matrixApply(mMatrix);
}

// The renderer draws every glyph page of the font, so a font of several
// pages needs nothing special here.
void krCTextRenderData::rawVertBufferStore() {
  mCharacterCount = static_cast<s32>(mLayout.characters.Count());
  const s32 corners = 4 * mCharacterCount;
  if (mCornerCapacity < corners) {
    mLocalCorners.reset(new float[2 * static_cast<size_t>(corners)]);
    mWorldCorners.reset(new float[2 * static_cast<size_t>(corners)]);
    mCornerCapacity = corners;
  }
  // The rectangle's truncated half: an odd size sits half a pixel off centre.
  const s32 halfWidth = mFormattingSize.x / 2, halfHeight = mFormattingSize.y / 2;
  float* out = mLocalCorners.get();
  for (s32 i = 0; i < mCharacterCount; ++i) {
    KvZrFontRect rect;
    mLayout.GetCharRect(&rect, static_cast<u32>(i));
    const float left = static_cast<float>(rect.x - halfWidth), top = static_cast<float>(rect.y - halfHeight);
    const float right = left + static_cast<float>(rect.width), bottom = top + static_cast<float>(rect.height);
    const float quad[8] = {left, top, left, bottom, right, bottom, right, top};
    for (float value : quad) *out++ = value;
  }
}
