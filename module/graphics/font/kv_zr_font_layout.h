// Text layout: a string becomes one entry per character (glyph, width and
// position in pixels of the font), split into lines by wrapping inside a box
// and aligned. The caller fills the global font state before each layout.
#pragma once

#include "engine/util/kv_array.h"
#include "vkt/vkt_types.h"

class CKvZrFont;

struct KvZrFontLayoutChar {
  u16 glyph;
  u16 width;
  s16 x;
  s16 y;
};

struct KvZrFontRect {
  s16 x, y, width, height;
};

struct KvZrFontLayout {
  CKvArray<KvZrFontLayoutChar> characters;
  CKvArray<u32> lineStarts;  // the first character of each line after the first
  s32 textWidth = 0;
  s32 textHeight = 0;
  CKvZrFont* font = nullptr;
  s16 lastLineWidth = 0;  // 0 when the text ends with a line break
  s16 lastLineY = 0;

  // n line starts make n + 1 lines; no characters make none.
  u32 GetNumLines() const { return characters.Count() ? lineStarts.Count() + 1 : 0; }
  u32 GetLineStart(u32 line) const { return line == 0 ? 0 : lineStarts[line - 1]; }
  // The line's last character, inclusive.
  u32 GetLineEnd(u32 line) const {
    return line + 1 < GetNumLines() ? lineStarts[line] - 1 : characters.Count() - 1;
  }
  void GetCharRect(KvZrFontRect* out, u32 index) const;
};

// Markup: the bytes between '{' and '}' (not NUL-terminated), their count and
// a null user pointer; returns replacement text in the layout's encoding, or null.
using KvZrFontMarkupFn = const char* (*)(const char* markup, u32 count, void* user);

// Layout flags.
constexpr u32 kKvZrLayoutClipLines = 0x2;
constexpr u32 kKvZrLayoutCharWrap = 0x4;
constexpr u32 kKvZrLayoutSingleLineClip = 0x8;
constexpr u32 kKvZrLayoutEvenDigits = 0x10;
constexpr u32 kKvZrLayoutRightToLeft = 0x80;
constexpr u32 kKvZrLayoutWholeWords = 0x100;

// Encodings.
constexpr u32 kKvZrEncodingSingleByte = 0;
constexpr u32 kKvZrEncodingUtf16 = 0xFFFFFFFFu;
constexpr u32 kKvZrEncodingUtf8 = 40;

struct KvZrFontState {
  u32 flags;
  u32 encoding;
  u32 alignX;  // 0 left, 1 centre, 2 right, 3 natural (right for right-to-left text)
  u32 alignY;  // 0 top, 1 centre, 2 bottom
  CKvZrFont* font;
  s32 boxX, boxY;
  s32 boxWidth, boxHeight;
  s32 scaleX, scaleY;  // 4096 = 1.0
  s32 originX, originY;
  s32 characterSpacing;
  s32 lineSpacing;
  KvZrFontMarkupFn markup;
};

// The global state; null while the library is stopped.
KvZrFontState* KvZrFontStateGet();
// Back to the start-up values (the box is the view's size).
void KvZrFontStateReset();

// Lays out `length` bytes of text (-1: up to its NUL) with the state's font.
// Does nothing while the library is stopped or without a font.
void KvZrFontLayoutText(KvZrFontLayout* layout, const char* text, s32 length);

// The texture coordinates of a line's characters (line -1: all of them) whose
// glyphs lie on the page: per character four (u, v) pairs in 1/4096 of the
// page texture, corners in the order top-left, bottom-left, bottom-right,
// top-right, into `pairs`, and its index in the layout into `indices`. Both
// must hold the whole selection. A font with a glyph cache has one page, the
// cache, and gives its glyphs cells as they are asked for. Returns how many
// characters were taken. KvZrFontDrawLayout hands these to the renderer.
u32 KvZrFontLayoutTexCoords(const KvZrFontLayout* layout, s32 line, u32 page, u16* pairs, u32* indices);
// How many characters a selection of KvZrFontLayoutTexCoords holds at most.
u32 KvZrFontLayoutSelectionSize(const KvZrFontLayout* layout, s32 line);

// The texture coordinates above for the renderer: pairs and then indices
// into its data cache, the pairs set as texture-coordinate stream 0 (through
// KvZrSetUVStreamFixed), *firstIndex at the indices (null when none). Returns
// how many characters were taken; the caller draws one quad for each, in the
// order of the indices, with the page's material (CKvZrFont::GetPageMaterial).
u32 KvZrFontDrawLayout(const KvZrFontLayout* layout, s32 line, u32 page, u32** firstIndex);

// The library's layout globals, made and freed by its start-up and shutdown.
bool KvZrFontLayoutGlobalsCreate();
void KvZrFontLayoutGlobalsDestroy();
