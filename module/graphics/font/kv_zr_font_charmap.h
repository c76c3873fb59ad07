// A font's character map: character code (up to 32 bits) to the index of a
// glyph in the font's glyph array, 0xFFFF when the font has no glyph for it.
// Bitmap fonts carry a paged table or a list of ranges read from their file;
// TrueType fonts fill a linear list as glyphs are made on first use.
#pragma once

#include "engine/util/kv_array.h"
#include "vkt/vkt_types.h"

constexpr u16 kKvZrNoGlyph = 0xFFFF;

enum KvZrFontCharMapKind : u32 {
  KV_ZR_CHARMAP_PAGED = 0,
  KV_ZR_CHARMAP_RANGE = 1,
  KV_ZR_CHARMAP_LINEAR = 2,
};

class CKvZrFontCharMapBase {
 public:
  virtual ~CKvZrFontCharMapBase() = default;
  virtual void Add(u32 character, u16 glyph) = 0;
  virtual bool Has(u32 character) = 0;
  virtual u16 Lookup(u32 character) = 0;
  // The map's own stored form on the serialisation stream, in its direction.
  virtual void Serialise() = 0;
  virtual u32 GetKind() const = 0;
  virtual void Unused6(void*) {}
  // A new map with the same answers; null for kinds that are not copied.
  virtual CKvZrFontCharMapBase* Clone() const = 0;
};

// 256 characters a page; a missing page answers 0xFFFF for all of them.
class CKvZrFontCharMap : public CKvZrFontCharMapBase {
 public:
  CKvZrFontCharMap() = default;
  ~CKvZrFontCharMap() override;
  CKvZrFontCharMap(const CKvZrFontCharMap&) = delete;
  CKvZrFontCharMap& operator=(const CKvZrFontCharMap&) = delete;

  void Add(u32 character, u16 glyph) override;
  bool Has(u32 character) override { return Lookup(character) < kKvZrNoGlyph; }
  u16 Lookup(u32 character) override;
  void Serialise() override;
  u32 GetKind() const override { return KV_ZR_CHARMAP_PAGED; }
  CKvZrFontCharMapBase* Clone() const override;

  u32 PageCount() const { return mPages.Count(); }
  const u16* Page(u32 index) const { return index < mPages.Count() ? mPages[index] : nullptr; }

 private:
  void FreePages();
  CKvArray<u16*> mPages;
};

struct KvZrFontCharRange {
  u16 firstGlyph;
  u16 count;
  u32 firstCharacter;
};

// Runs of characters whose glyphs follow one another, in character order.
class CKvZrFontRangeMap : public CKvZrFontCharMapBase {
 public:
  void Add(u32 character, u16 glyph) override;
  bool Has(u32 character) override { return Lookup(character) < kKvZrNoGlyph; }
  u16 Lookup(u32 character) override;
  void Serialise() override;
  u32 GetKind() const override { return KV_ZR_CHARMAP_RANGE; }
  CKvZrFontCharMapBase* Clone() const override;

  const CKvArray<KvZrFontCharRange>& Ranges() const { return mRanges; }
  u32 LastAnswer() const { return mLast; }

 private:
  CKvArray<KvZrFontCharRange> mRanges;
  u32 mLast = 0;  // the range that answered last: text tends to stay in one run
};

// Characters in the order their glyphs were made (position = glyph index),
// and the characters the face turned out not to have.
class CKvZrFontLinearMap : public CKvZrFontCharMapBase {
 public:
  void Add(u32 character, u16 glyph) override;
  // Every character is answered: missing ones by the space glyph.
  bool Has(u32) override { return true; }
  u16 Lookup(u32 character) override;
  void Serialise() override {}
  u32 GetKind() const override { return KV_ZR_CHARMAP_LINEAR; }
  CKvZrFontCharMapBase* Clone() const override { return nullptr; }

  u32 CharacterCount() const { return mCharacters.Count(); }
  u32 MissingCount() const { return mMissing.Count(); }

 private:
  CKvArray<u32> mCharacters;
  CKvArray<u32> mMissing;
};

// A new, empty map of the kind; any kind but 1 and 2 gives a paged map.
CKvZrFontCharMapBase* KvZrFontCharMapCreate(u32 kind);
