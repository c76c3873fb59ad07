// The glyph cache: one texture image divided into equal cells, each holding
// one glyph of a TrueType font (rasterised on first use) or of a cached bitmap
// font (copied from its one-bit atlas). Cells go back to the glyph not used for
// the longest time; new glyphs are drawn into their cells once per flush.
#pragma once

#include "engine/image/kv_image.h"
#include "vkt/vkt_types.h"

class CKvZrFont;
class CKvTexture;
class CKvMaterial;

struct KvZrFontGlyphSlot {
  u16 glyph;
  u16 age;  // 0 assigned, not drawn yet; 1 used since the last update; +1 per update
};

// What a lookup gives the layout: widths and positions in 1/4096 of the texture.
struct KvZrFontGlyphResult {
  u8 advance;
  u8 zero;
  u16 width;
  u16 u;
  u16 v;
};

// The one-bit glyph atlas of a cached bitmap font: bit px mod 32 (least
// significant first) of word py * wordsPerRow + px / 32.
struct KvZrFontAtlas {
  u32* words;
  u32 wordsPerRow;
  u32 rows;
};

struct KvZrFontGlyphCache {
  CKvZrFont* font;
  s32 slotCount;  // the font's request until built
  KvZrFontGlyphSlot* slots;
  u16 cellWidth;  // pixels, even
  u16 cellHeight;  // pixels: the font's line height
  u16 cellWidthFx;
  u16 cellHeightFx;
  u16 cellsPerRow;
  KvZrFontGlyphResult result;
  KvZrFontAtlas* atlas;
  u8 formatFlag;  // cached bitmap font: PALETTE4_ABGR_1555 instead of 4444
  u8 mipmap;
  u8 atlasOwned;
  u16 glyphColour;
  CKvMaterial* material;
  CKvTexture* texture;
  u8 dirty;
  // The cells' texels, kept for later changes; the texture is made from it.
  CKvImage image;
  // A TrueType cache sized by its edge (slot request -1 or 0) grows when one
  // frame's glyphs do not fit: the same text drawn every frame would
  // otherwise lose the same glyphs in every frame.
  u8 growable;
  u8 overflowed;  // a lookup found every cell used this frame
  u8 growDue;     // the update saw an overflow: the next lookup grows the cache
};

constexpr u16 kKvZrFontEmptySlot = 0x2FFF;

// A cache for the font, built with the cell width (rounded up to even) and
// slot request (-1 and 0: the whole edge; -2: 192); null when out of memory.
KvZrFontGlyphCache* KvZrFontGlyphCacheCreate(CKvZrFont* font, u32 cellWidth, s32 slotRequest);
// A cache of a cached bitmap font from its stored form; null when the record is bad.
KvZrFontGlyphCache* KvZrFontGlyphCacheSerialiseRead(CKvZrFont* font);
void KvZrFontGlyphCacheSerialiseWrite(KvZrFontGlyphCache* cache);
void KvZrFontGlyphCacheDestroy(KvZrFontGlyphCache* cache);
// The texture position of the glyph, giving it a cell when it has none.
const KvZrFontGlyphResult& KvZrFontGlyphCacheLookup(KvZrFontGlyphCache* cache, u16 glyph);
// Draws the newly assigned glyphs of every cache and ages every slot; runs
// at the start of each renderer flush.
void KvZrFontGlyphCacheUpdate();
u32 KvZrFontGlyphCacheCount();
