#include "graphics/font/kv_zr_font_glyph_cache.h"

#include <cstring>
#include <new>

#include "engine/image/kv_image_memory.h"
#include "engine/util/kv_array.h"
#include "engine/util/kv_serialise.h"
#include "graphics/font/kv_zr_font.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"

namespace {

// Every cache, so the per-flush update finds them; storage made with the
// first cache and freed with the last.
CKvArray<KvZrFontGlyphCache*>* g_caches = nullptr;

u32 PowerOfTwoAtLeast(u64 n) {
  u64 p = 1;
  while (p < n) p <<= 1;
  return p > 0x80000000u ? 0x80000000u : static_cast<u32>(p);
}

// The texture height a width needs for the request (0 when not one cell fits a row).
u32 NeededHeight(u32 width, u32 cellWidth, u32 cellHeight, u32 request) {
  u32 perRow = width / cellWidth;
  if (perRow == 0) return 0xFFFFFFFFu;
  u64 rows = (request + perRow - 1) / perRow;
  u64 needed = rows * cellHeight;
  return PowerOfTwoAtLeast(needed ? needed : 1);
}

void Register(KvZrFontGlyphCache* cache) {
  if (!g_caches) g_caches = new (std::nothrow) CKvArray<KvZrFontGlyphCache*>();
  if (g_caches) g_caches->Append(cache);
}

void Unregister(KvZrFontGlyphCache* cache) {
  if (!g_caches) return;
  for (u32 i = 0; i < g_caches->Count(); ++i)
    if ((*g_caches)[i] == cache) {
      g_caches->EraseRange(i, i + 1);
      break;
    }
  if (g_caches->Count() == 0) {
    delete g_caches;
    g_caches = nullptr;
  }
}

// Sizes the texture, makes its image and the slot table.
bool Build(KvZrFontGlyphCache* cache, u32 cellWidth, s32 request) {
  CKvZrFont* font = cache->font;
  u32 cellHeight = font->lineHeight ? font->lineHeight : 1;
  u32 edge = KvZrFontSettingsGet().cacheTextureMaxSize;
  // A cell larger than the edge would leave no cell in a row or column.
  u32 largest = cellWidth > cellHeight ? cellWidth : cellHeight;
  if (largest > edge) {
    u32 grown = PowerOfTwoAtLeast(static_cast<u64>(largest) + 1);
    KvErrorShow("Font glyph cells of %u x %u do not fit a %u glyph cache: its edge grows to %u", cellWidth, cellHeight,
                edge, grown);
    edge = grown;
  }
  if (edge > 32768) {
    KvErrorShow("Font glyph cells of %u x %u are too large for a glyph cache", cellWidth, cellHeight);
    return false;
  }
  u32 width = edge, height = edge;
  cache->growable = font->face && request <= 0 && request != -2;
  if (request == -2) request = 192;
  if (request > 0) {
    u32 r = static_cast<u32>(request);
    if (NeededHeight(edge, cellWidth, cellHeight, r) <= edge) {
      height = NeededHeight(edge, cellWidth, cellHeight, r);
      while (width >= 2 && NeededHeight(width / 2, cellWidth, cellHeight, r) < width / 2) {
        width /= 2;
        height = NeededHeight(width, cellWidth, cellHeight, r);
      }
    }
  }
  cache->cellWidth = static_cast<u16>(cellWidth);
  cache->cellHeight = static_cast<u16>(cellHeight);
  cache->cellsPerRow = static_cast<u16>(width / cellWidth);
  cache->slotCount = static_cast<s32>((height / cellHeight) * cache->cellsPerRow);
  cache->cellWidthFx = static_cast<u16>(cellWidth * 4096 / width);
  cache->cellHeightFx = static_cast<u16>(cellHeight * 4096 / height);

  u32 format = font->face ? RGBA_4444 : (cache->formatFlag ? PALETTE4_ABGR_1555 : PALETTE4_ABGR_4444);
  CKvImage& image = cache->image;
  image.SetFormat(format);
  image.SetWidth(static_cast<u16>(width));
  image.SetHeight(static_cast<u16>(height));
  image.RecomputePitch();
  if (!image.SetBuffers(nullptr, 0, nullptr)) return false;
  std::memset(image.mTexels, 0, image.GetTexelsSize());
  if (image.mPalette) {
    u32 entries = CKvImage::FormatPaletteSize(format);
    std::memset(image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
    u16* palette = reinterpret_cast<u16*>(image.mPalette);
    if (font->face) {
      for (u32 i = 0; i < entries; ++i) palette[i] = static_cast<u16>(i * 4096 + 0x0FFF);  // white, alpha i
    } else {
      palette[1] = cache->glyphColour;
    }
  }
  // The texture reads the cells in place: the cache keeps drawing into this
  // image and only asks the texture to send it again.
  CKvTexture* texture = new (std::nothrow) CKvTexture();
  if (!texture) return false;
  cache->texture = texture;
  texture->mImage.SetFormat(format);
  texture->mImage.SetWidth(static_cast<u16>(width));
  texture->mImage.SetHeight(static_cast<u16>(height));
  texture->mImage.RecomputePitch();
  texture->mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;  // glyph colours are never a key
  if (!texture->mImage.SetBuffers(image.mTexels, image.GetTexelsSize(), image.mPalette)) return false;
  texture->KeepImage(true);
  texture->SetMipmapping(cache->mipmap != 0);
  texture->Upload();
  // TrueType glyphs are smooth and blended; one-bit glyphs stay sharp.
  cache->material = KvZrFontPageMaterialNew(texture, font->face != nullptr);
  if (!cache->material) return false;

  u32 slots = cache->slotCount > 0 ? static_cast<u32>(cache->slotCount) : 1;
  cache->slots = static_cast<KvZrFontGlyphSlot*>(kvcrt::malloc(slots * sizeof(KvZrFontGlyphSlot)));
  if (!cache->slots) return false;
  for (u32 i = 0; i < slots; ++i) cache->slots[i] = {kKvZrFontEmptySlot, 0xFFFF};
  return true;
}

// The tallest a growing cache becomes: every OpenGL ES device takes this edge.
constexpr u32 kGrowLimit = 2048;

// Doubles the cache's height. The cells keep their places (the rows per
// texture row do not change), so every slot and every glyph record's slot
// stay valid and the drawn cells are copied; only the height in 1/4096 of
// the texture changes. Runs before the first lookup of a frame, when no
// texture coordinates of the old size wait to be drawn.
bool Grow(KvZrFontGlyphCache* cache) {
  CKvImage& image = cache->image;
  const u32 oldHeight = image.mHeight;
  const u32 height = oldHeight * 2;
  if (height > kGrowLimit || !cache->texture) return false;
  const u32 slots = (height / cache->cellHeight) * cache->cellsPerRow;
  auto* table = static_cast<KvZrFontGlyphSlot*>(kvcrt::malloc(slots * sizeof(KvZrFontGlyphSlot)));
  if (!table) return false;
  const u32 oldBytes = image.GetTexelsSize();
  u8* oldTexels = image.mTexels;
  const bool owned = (image.mFlags & KV_IMAGE_OWNS_TEXELS) != 0;
  image.mFlags &= static_cast<u16>(~KV_IMAGE_OWNS_TEXELS);
  image.SetHeight(static_cast<u16>(height));
  image.RecomputePitch();
  if (!image.SetBuffers(nullptr, 0, image.mPalette)) {
    image.SetHeight(static_cast<u16>(oldHeight));
    image.RecomputePitch();
    image.mTexels = oldTexels;
    if (owned) image.mFlags |= KV_IMAGE_OWNS_TEXELS;
    kvcrt::free(table);
    return false;
  }
  std::memcpy(image.mTexels, oldTexels, oldBytes);
  std::memset(image.mTexels + oldBytes, 0, image.GetTexelsSize() - oldBytes);
  if (owned) KvImageFree(oldTexels);

  const u32 oldSlots = static_cast<u32>(cache->slotCount);
  std::memcpy(table, cache->slots, oldSlots * sizeof(KvZrFontGlyphSlot));
  for (u32 i = oldSlots; i < slots; ++i) table[i] = {kKvZrFontEmptySlot, 0xFFFF};
  kvcrt::free(cache->slots);
  cache->slots = table;
  cache->slotCount = static_cast<s32>(slots);
  cache->cellHeightFx = static_cast<u16>(cache->cellHeight * 4096u / height);

  // The texture reads the new cells in place; the next update sends them all.
  CKvImage& shown = cache->texture->mImage;
  shown.SetHeight(static_cast<u16>(height));
  shown.RecomputePitch();
  shown.mTexels = image.mTexels;
  cache->dirty = 1;
  return true;
}

KvZrFontGlyphCache* NewCache(CKvZrFont* font) {
  KvZrFontGlyphCache* cache = new (std::nothrow) KvZrFontGlyphCache();
  if (!cache) return nullptr;
  cache->font = font;
  cache->glyphColour = 0xFFFF;
  return cache;
}

// A cached bitmap glyph: its advance columns and the line's rows from the
// atlas, the rest of each cell row cleared; 4-bit texels, even column low.
void CopyFromAtlas(KvZrFontGlyphCache* cache, const KvZrFontGlyph& glyph, u32 x, u32 y) {
  CKvImage& image = cache->image;
  const KvZrFontAtlas* atlas = cache->atlas;
  for (u32 r = 0; r < cache->cellHeight; ++r) {
    u8* row = image.mTexels + static_cast<u64>(y + r) * image.mPitch;
    for (u32 c = 0; c < cache->cellWidth; ++c) {
      u32 px = glyph.word1 + c, py = glyph.word2 + r;
      u32 bit = 0;
      // Atlas positions come from files: outside the atlas reads as clear.
      if (c < glyph.advance && atlas && px / 32 < atlas->wordsPerRow && py < atlas->rows)
        bit = (atlas->words[static_cast<u64>(py) * atlas->wordsPerRow + px / 32] >> (px % 32)) & 1;
      u32 at = x + c;
      u8& pair = row[at >> 1];
      pair = (at & 1) ? static_cast<u8>((pair & 0x0F) | (bit << 4)) : static_cast<u8>((pair & 0xF0) | bit);
    }
  }
}

void DrawNewGlyphs(KvZrFontGlyphCache* cache) {
  CKvZrFont* font = cache->font;
  CKvImage& image = cache->image;
  u32 cellHeight = cache->cellHeight;
  for (s32 s = 0; s < cache->slotCount; ++s) {
    KvZrFontGlyphSlot& slot = cache->slots[s];
    if (slot.age != 0) continue;
    slot.age = 1;
    if (slot.glyph >= font->glyphs.Count()) continue;
    u32 x = cache->cellWidth * (static_cast<u32>(s) % cache->cellsPerRow);
    u32 y = cellHeight * (static_cast<u32>(s) / cache->cellsPerRow);
    const KvZrFontGlyph& glyph = font->glyphs[slot.glyph];
    if (font->face) {
      if (CKvZrFontTTFontRenderer* renderer = KvZrFontRenderer())
        renderer->RenderGlyph(&glyph, font->face, image.mFormat, image.mTexels, static_cast<s32>(x),
                              static_cast<s32>(y), image.mPitch, cache->cellWidth, static_cast<s32>(cellHeight));
    } else {
      CopyFromAtlas(cache, glyph, x, y);
    }
  }
}

}  // namespace

KvZrFontGlyphCache* KvZrFontGlyphCacheCreate(CKvZrFont* font, u32 cellWidth, s32 slotRequest) {
  KvZrFontGlyphCache* cache = NewCache(font);
  if (!cache) return nullptr;
  cellWidth = (cellWidth + 1) & ~1u;
  if (cellWidth == 0) cellWidth = 2;
  if (!Build(cache, cellWidth, slotRequest)) {
    KvZrFontGlyphCacheDestroy(cache);
    return nullptr;
  }
  Register(cache);
  return cache;
}

void KvZrFontGlyphCacheDestroy(KvZrFontGlyphCache* cache) {
  if (!cache) return;
  Unregister(cache);
  if (cache->atlasOwned && cache->atlas) {
    kvcrt::free(cache->atlas->words);
    kvcrt::free(cache->atlas);
  }
  delete cache->material;
  delete cache->texture;
  kvcrt::free(cache->slots);
  delete cache;
}

const KvZrFontGlyphResult& KvZrFontGlyphCacheLookup(KvZrFontGlyphCache* cache, u16 g) {
  cache->result = {};
  if (cache->growDue) {
    cache->growDue = 0;
    Grow(cache);
  }
  CKvZrFont* font = cache->font;
  if (g == font->blankGlyph || g >= font->glyphs.Count() || cache->slotCount <= 0) return cache->result;
  KvZrFontGlyph& glyph = font->glyphs[g];
  s32 slot = glyph.Slot();
  if (!(slot < cache->slotCount && cache->slots[slot].glyph == g)) {
    // Slot 0 never holds a TrueType glyph: a fresh record's slot 0 always misses.
    s32 first = font->face ? 1 : 0;
    s32 oldest = -1;
    u16 oldestAge = 1;
    slot = -1;
    for (s32 s = first; s < cache->slotCount; ++s) {
      if (cache->slots[s].glyph == g) {
        slot = s;
        break;
      }
      if (cache->slots[s].age > oldestAge) {
        oldestAge = cache->slots[s].age;
        oldest = s;
      }
    }
    if (slot < 0) {
      // Every cell was used this frame: the glyph waits for a later one.
      if (oldest < 0) {
        cache->overflowed = cache->growable;
        return cache->result;
      }
      slot = oldest;
      cache->slots[slot] = {g, 0};
      cache->dirty = 1;
    }
  }
  if (cache->slots[slot].age != 0) cache->slots[slot].age = 1;
  glyph.SlotSet(static_cast<u16>(slot));
  cache->result.advance = glyph.advance;
  cache->result.width = static_cast<u16>(static_cast<u32>(glyph.advance) * cache->cellWidthFx / cache->cellWidth);
  cache->result.u = static_cast<u16>((static_cast<u32>(slot) % cache->cellsPerRow) * cache->cellWidthFx);
  cache->result.v = static_cast<u16>((static_cast<u32>(slot) / cache->cellsPerRow) * cache->cellHeightFx);
  return cache->result;
}

void KvZrFontGlyphCacheUpdate() {
  if (!g_caches) return;
  for (KvZrFontGlyphCache* cache : *g_caches) {
    if (!cache->image.mTexels) continue;
    if (cache->dirty) {
      DrawNewGlyphs(cache);
      if (CKvTexture* texture = cache->texture) {
        if (texture->mFlags & KV_TEX_UPLOADED)
          texture->ChangeTexels(texture->mImage.mTexels, texture->mImage.mFormat);
        else
          texture->Upload();  // made before the renderer ran
      }
      cache->dirty = 0;
    }
    for (s32 s = 0; s < cache->slotCount; ++s)
      if (cache->slots[s].age < 0xFFFF) ++cache->slots[s].age;
    // Not now: this flush still draws texture coordinates of the present size.
    if (cache->overflowed) cache->growDue = 1;
    cache->overflowed = 0;
  }
}

u32 KvZrFontGlyphCacheCount() { return g_caches ? g_caches->Count() : 0; }

// Stored form of a cached bitmap font's cache: slot request, cell width,
// glyph colour, format flag, mipmap flag (3.4.5 on), then the atlas.
KvZrFontGlyphCache* KvZrFontGlyphCacheSerialiseRead(CKvZrFont* font) {
  KvZrFontGlyphCache* cache = NewCache(font);
  if (!cache) return nullptr;
  s32 request = 0;
  s16 cellWidth = 0;
  bool formatFlag = false, mipmap = false;
  KvSerialiseInt32(&request, 1, 32, 4);
  KvSerialiseInt16(&cellWidth, 1, 16, 2);
  KvSerialiseUInt16(&cache->glyphColour, 1, 16, 2);
  KvSerialiseBool(&formatFlag, 1, 1, 1);
  if (KvSerialiseVersionGet() >= 0x030405) KvSerialiseBool(&mipmap, 1, 1, 1);
  cache->formatFlag = formatFlag;
  cache->mipmap = mipmap;
  s32 wordsPerRow = 0, rows = 0;
  KvSerialiseInt32(&wordsPerRow, 1, 32, 4);
  KvSerialiseInt32(&rows, 1, 32, 4);
  u64 words = wordsPerRow > 0 && rows > 0 ? static_cast<u64>(wordsPerRow) * static_cast<u64>(rows) : 0;
  bool ok = !KvSerialiseFailed() && wordsPerRow >= 0 && rows >= 0 && words <= 0xFFFFFFFFu &&
            KvSerialiseCountFits(static_cast<u32>(words), 4);
  if (ok) {
    cache->atlas = static_cast<KvZrFontAtlas*>(kvcrt::malloc(sizeof(KvZrFontAtlas)));
    u32* data = words ? static_cast<u32*>(kvcrt::malloc(words * 4)) : nullptr;
    ok = cache->atlas && (data || !words);
    if (cache->atlas) *cache->atlas = {data, static_cast<u32>(wordsPerRow), static_cast<u32>(rows)};
    cache->atlasOwned = 1;
    if (ok && words) KvSerialiseUInt32(data, static_cast<u32>(words), 32, 4);
  }
  if (!ok || KvSerialiseFailed() || cellWidth <= 0 ||
      !Build(cache, (static_cast<u32>(cellWidth) + 1) & ~1u, request)) {
    if (!KvSerialiseFailed()) KvErrorShow("A cached bitmap font's glyph cache record is not usable");
    KvZrFontGlyphCacheDestroy(cache);
    return nullptr;
  }
  Register(cache);
  return cache;
}

void KvZrFontGlyphCacheSerialiseWrite(KvZrFontGlyphCache* cache) {
  s32 request = cache->slotCount;
  s16 cellWidth = static_cast<s16>(cache->cellWidth);
  bool formatFlag = cache->formatFlag != 0, mipmap = cache->mipmap != 0;
  KvSerialiseInt32(&request, 1, 32, 4);
  KvSerialiseInt16(&cellWidth, 1, 16, 2);
  KvSerialiseUInt16(&cache->glyphColour, 1, 16, 2);
  KvSerialiseBool(&formatFlag, 1, 1, 1);
  if (KvSerialiseVersionGet() >= 0x030405) KvSerialiseBool(&mipmap, 1, 1, 1);
  s32 wordsPerRow = cache->atlas ? static_cast<s32>(cache->atlas->wordsPerRow) : 0;
  s32 rows = cache->atlas ? static_cast<s32>(cache->atlas->rows) : 0;
  KvSerialiseInt32(&wordsPerRow, 1, 32, 4);
  KvSerialiseInt32(&rows, 1, 32, 4);
  if (cache->atlas && wordsPerRow && rows)
    KvSerialiseUInt32(cache->atlas->words, static_cast<u32>(wordsPerRow * rows), 32, 4);
}
