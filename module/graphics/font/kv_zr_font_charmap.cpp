/*
 * Three ways of finding the glyph index for a character, with their stored forms. The paged map
 * indexes tables of 256 entries, the range map searches runs of consecutive characters, and the
 * linear map finds a character by its position in a list. KvZrFontCharMapCreate picks one by its
 * stored kind, after which Add fills it or Serialise reads it. Lookup answers kKvZrNoGlyph for
 * characters a map knows nothing of.
 */
#include "graphics/font/kv_zr_font_charmap.h"

#include <cstring>
#include <new>

#include "engine/util/kv_serialise.h"
#include "kvcrt/kv_malloc.h"

namespace {

constexpr u32 kPageSize = 256;

u16* NewEmptyPage() {
  u16* page = static_cast<u16*>(kvcrt::malloc(kPageSize * sizeof(u16)));
  // Filling with 0xFF bytes makes each 16-bit entry 0xFFFF, the value for no glyph.
  if (page) std::memset(page, 0xFF, kPageSize * sizeof(u16));
  return page;
}

}  // namespace

// ---- Paged map ----

CKvZrFontCharMap::~CKvZrFontCharMap() { FreePages(); }

void CKvZrFontCharMap::FreePages() {
  for (u16* page : mPages) kvcrt::free(page);
  mPages.FreeStorage();
}

u16 CKvZrFontCharMap::Lookup(u32 character) {
  // The upper bits choose the page and the low eight the entry: 0x20AC is entry 0xAC of page 0x20.
  u32 page = character >> 8;
  if (page >= mPages.Count() || !mPages[page]) return kKvZrNoGlyph;
  return mPages[page][character & 255];
}

void CKvZrFontCharMap::Add(u32 character, u16 glyph) {
  u32 page = character >> 8;
  if (page >= mPages.Count()) {
    u32 old = mPages.Count();
    if (!mPages.Resize(page + 1)) return;
    // New slots are nulled because only the page being added to gets a table; the gaps stay
    // without one.
    for (u32 i = old; i <= page; ++i) mPages[i] = nullptr;
  }
  if (!mPages[page] && !(mPages[page] = NewEmptyPage())) return;
  mPages[page][character & 255] = glyph;
}

CKvZrFontCharMapBase* CKvZrFontCharMap::Clone() const {
  CKvZrFontCharMap* copy = new (std::nothrow) CKvZrFontCharMap();
  // If the page list cannot be sized, the copy is returned empty; if the object itself was not
  // made, the result is null.
  if (!copy || !copy->mPages.Resize(mPages.Count())) return copy;
  for (u32 i = 0; i < mPages.Count(); ++i) {
    copy->mPages[i] = nullptr;
    if (!mPages[i]) continue;
    copy->mPages[i] = static_cast<u16*>(kvcrt::malloc(kPageSize * sizeof(u16)));
    if (copy->mPages[i]) std::memcpy(copy->mPages[i], mPages[i], kPageSize * sizeof(u16));
  }
  return copy;
}

// Stored form: the page count; before every 32nd page a mask word of the pages
// present among the next 32; per present page a 256-bit mask of the entries
// in use followed by those entries' glyphs only.
void CKvZrFontCharMap::Serialise() {
  bool reading = KvSerialiseIsReading();
  u32 count = mPages.Count();
  KvSerialiseUInt32(&count, 1, 32, 4);
  if (reading) {
    FreePages();
    // Every 32 pages take at least their mask word in the file.
    if (KvSerialiseFailed() || !KvSerialiseCountFits(count / 32 + (count % 32 != 0), 4) || !mPages.Resize(count)) {
      mPages.FreeStorage();
      return;
    }
    for (u32 i = 0; i < count; ++i) mPages[i] = nullptr;
  }
  u32 present = 0;
  for (u32 i = 0; i < count && !KvSerialiseFailed(); ++i) {
    if (i % 32 == 0) {
      if (!reading) {
        // The mask is rebuilt for each group of 32 when writing, so bits of the previous group do
        // not carry over.
        present = 0;
        for (u32 j = 0; j < 32 && i + j < count; ++j)
          if (mPages[i + j]) present |= 1u << j;
      }
      KvSerialiseUInt32(&present, 1, 32, 4);
    }
    if (!(present & (1u << (i % 32)))) continue;
    u32 used[8] = {};
    if (reading) {
      if (!KvSerialiseCountFits(8, 4) || !(mPages[i] = NewEmptyPage())) {
        if (!KvSerialiseFailed()) KvSerialiseGet().failed = true;
        break;
      }
    } else {
      for (u32 k = 0; k < kPageSize; ++k)
        if (mPages[i][k] != kKvZrNoGlyph) used[k / 32] |= 1u << (k % 32);
    }
    KvSerialiseUInt32(used, 8, 32, 4);
    for (u32 k = 0; k < kPageSize && !KvSerialiseFailed(); ++k)
      if (used[k / 32] & (1u << (k % 32))) KvSerialiseUInt16(&mPages[i][k], 1, 16, 2);
  }
}

// ---- Range map ----

namespace {
// Comparing with the first character before subtracting keeps the unsigned difference from
// wrapping. A range from 32 with count 95 covers 32 to 126.
bool InRange(const KvZrFontCharRange& r, u32 c) { return c >= r.firstCharacter && c - r.firstCharacter < r.count; }
u16 GlyphIn(const KvZrFontCharRange& r, u32 c) { return static_cast<u16>(r.firstGlyph + (c - r.firstCharacter)); }
}  // namespace

u16 CKvZrFontRangeMap::Lookup(u32 c) {
  u32 n = mRanges.Count();
  if (n == 0) return kKvZrNoGlyph;
  // The remembered range may lie past the end of a changed list.
  if (mLast >= n) mLast = 0;
  const KvZrFontCharRange& last = mRanges[mLast];
  if (InRange(last, c)) return GlyphIn(last, c);
  // Range 0 usually holds the ASCII run that most text comes back to.
  if (mLast != 0 && InRange(mRanges[0], c)) return GlyphIn(mRanges[0], c);
  bool down = c < last.firstCharacter;
  // The signed 64-bit index lets the downward walk end at -1. Ranges must be in ascending order,
  // since the walk gives up on reaching a gap that holds the character.
  for (s64 i = static_cast<s64>(mLast) + (down ? -1 : 1); i >= 0 && i < static_cast<s64>(n); i += down ? -1 : 1) {
    const KvZrFontCharRange& r = mRanges[static_cast<u32>(i)];
    if (InRange(r, c)) {
      mLast = static_cast<u32>(i);
      return GlyphIn(r, c);
    }
    if (down && c >= r.firstCharacter + static_cast<u64>(r.count)) return kKvZrNoGlyph;
    if (!down && c < r.firstCharacter) return kKvZrNoGlyph;
  }
  return kKvZrNoGlyph;
}

void CKvZrFontRangeMap::Add(u32 c, u16 g) {
  if (mRanges.Count()) {
    KvZrFontCharRange& r = mRanges[mRanges.Count() - 1];
    // A run grows only if character and glyph both go on by one. With characters 65 to 67 on
    // glyphs 10 to 12, adding 68 as 13 extends it, but 68 as 20 starts a new range.
    if (c == r.firstCharacter + static_cast<u64>(r.count) && g == r.firstGlyph + r.count && r.count < 0xFFFF) {
      ++r.count;
      return;
    }
  }
  mRanges.Append({g, 1, c});
}

void CKvZrFontRangeMap::Serialise() {
  bool reading = KvSerialiseIsReading();
  u32 count = mRanges.Count();
  KvSerialiseUInt32(&count, 1, 32, 4);
  mLast = 0;
  if (reading) {
    if (KvSerialiseFailed() || !KvSerialiseCountFits(count, 8) || !mRanges.Resize(count)) {
      mRanges.Resize(0);
      return;
    }
  }
  for (u32 i = 0; i < count && !KvSerialiseFailed(); ++i) {
    KvSerialiseUInt16(&mRanges[i].firstGlyph, 1, 16, 2);
    KvSerialiseUInt16(&mRanges[i].count, 1, 16, 2);
    KvSerialiseUInt32(&mRanges[i].firstCharacter, 1, 32, 4);
  }
  // Partly read ranges are dropped so that Lookup does not search them.
  if (reading && KvSerialiseFailed()) mRanges.Resize(0);
}

CKvZrFontCharMapBase* CKvZrFontRangeMap::Clone() const {
  CKvZrFontRangeMap* copy = new (std::nothrow) CKvZrFontRangeMap();
  if (copy) copy->mRanges = mRanges;
  return copy;
}

// ---- Linear map ----

void CKvZrFontLinearMap::Add(u32 c, u16 g) {
  // The index itself is not stored, so glyphs must be added in order from 0, in step with the
  // font's list.
  if (g < kKvZrNoGlyph)
    mCharacters.Append(c);
  else
    mMissing.Append(c);
}

u16 CKvZrFontLinearMap::Lookup(u32 c) {
  for (u32 i = 0; i < mCharacters.Count(); ++i)
    if (mCharacters[i] == c) return static_cast<u16>(i);
  for (u32 m : mMissing)
    if (m == c) return 0;
  return kKvZrNoGlyph;
}

CKvZrFontCharMapBase* KvZrFontCharMapCreate(u32 kind) {
  switch (kind) {
    case KV_ZR_CHARMAP_RANGE:
      return new (std::nothrow) CKvZrFontRangeMap();
    case KV_ZR_CHARMAP_LINEAR:
      return new (std::nothrow) CKvZrFontLinearMap();
    // The paged kind and unknown values both end up here.
    default:
      return new (std::nothrow) CKvZrFontCharMap();
  }
}
