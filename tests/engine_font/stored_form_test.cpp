// Stored forms of fonts and TrueType file resources, by file version:
// bytes made here read into fonts, fonts written back, and damaged records.
#include <cstring>
#include <memory>

#include "engine/util/kv_resource.h"
#include "font_fixture.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"

namespace {

constexpr u32 k345 = 0x030405, k365 = 0x030605;

struct StoredFormTest : FontLibTest {
  CKvResourceManager* manager = nullptr;
  CKvResourceGroup* group = nullptr;
  void SetUp() override {
    FontLibTest::SetUp();
    manager = CKvResourceManager::Create();
    group = new CKvResourceGroup(KvNameHash("fonts"), kKvGroupShared);
    manager->AddGroup(group);
  }
  void TearDown() override {
    CKvResourceManager::Destroy();
    FontLibTest::TearDown();
  }
  template <typename T>
  T* Keep(const char* type, T* resource) {
    group->AddResource(type, resource);
    return resource;
  }
  std::vector<u8> WriteAt(u32 version, CKvManaged* object) {
    return Write("out.bin", [&] {
      KvSerialiseGet().version = version;
      object->Serialise();
    });
  }
  std::unique_ptr<CKvZrFont> ReadFont(const Bytes& bytes, u32 version, bool* ok = nullptr) {
    auto font = std::make_unique<CKvZrFont>();
    bool read = Read("font.bin", bytes.b, [&] { font->Serialise(); }, version);
    if (ok) *ok = read;
    return font;
  }
};

// A pageless bitmap font at 3.4.5: glyphs for 'a', 'b', 'c' in a range map,
// one kerning pair between 'a' and 'b'.
Bytes BitmapFont345(u32 hash, bool withCache = false) {
  Bytes b;
  b.u32v(hash).u32v(0).u32v(0);  // parent, tint
  b.u32v(0).u16v(16);            // no pages, line height
  b.u8v(kKvZrFontUtf8);          // flags, before 3.5.3 after the pages
  b.u8v(1).u8v(1).u32v(2);       // reserved, character spacing, line spacing
  b.u16v(0xFFFF);                // default glyph
  b.u32v(1).u32v(1).u16v(0).u16v(3).u32v('a');  // range map
  b.u32v(3);
  for (u32 g = 0; g < 3; ++g) b.u8v(8).u16v(8).u16v(g * 8).u16v(0).u8v(g == 0 ? 1 : 0);
  b.u8v(withCache ? 1 : 0);
  if (withCache) {
    b.u32v(4).u16v(8).u16v(0xF00F).u8v(0).u8v(0);  // request, cell width, colour, format, mipmap
    b.u32v(1).u32v(16);                            // the atlas: 1 word a row, 16 rows
    for (u32 r = 0; r < 16; ++r) b.u32v(0x00FF00FFu ^ (r * 0x01010101u));
  }
  b.u32v(1).u16v(0).u16v(1).u16v(u32(s16(-2)) & 0xFFFF);  // kerning pairs
  return b;
}

TEST_F(StoredFormTest, BitmapFontOf345HasNoTrueTypeBoolAndGainsTheBlankGlyph) {
  const Bytes stored = BitmapFont345(KvNameHash("small"));
  bool ok = false;
  auto font = ReadFont(stored, k345, &ok);
  ASSERT_TRUE(ok) << Shown();
  EXPECT_EQ(font->NameHash(), KvNameHash("small"));
  EXPECT_EQ(font->lineHeight, 16);
  EXPECT_EQ(font->flags, kKvZrFontUtf8);
  EXPECT_EQ(font->characterSpacing, 1);
  EXPECT_EQ(font->lineSpacing, 2);
  ASSERT_EQ(font->glyphs.Count(), 4u);
  EXPECT_EQ(font->blankGlyph, 3);
  EXPECT_EQ(font->charMap->GetKind(), u32(KV_ZR_CHARMAP_RANGE));
  EXPECT_EQ(font->GlyphFor('b'), 1);
  EXPECT_EQ(font->Kerning(0, 1), -2);
  EXPECT_EQ(font->Kerning(1, 0), 0);
  EXPECT_EQ(font->GetNumPages(), 0u);
  // Written back at the same version: the same bytes, without the blank glyph.
  EXPECT_EQ(WriteAt(k345, font.get()), stored.b);
  // At 3.6.5 a bitmap font starts with a false TrueType bool, and the flags
  // move before the pages.
  std::vector<u8> at365 = WriteAt(k365, font.get());
  ASSERT_GT(at365.size(), 18u);
  EXPECT_EQ(at365[4], 0);
  EXPECT_EQ(at365[13], kKvZrFontUtf8);
  auto again = ReadFont(Bytes{at365}, k365, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(again->glyphs.Count(), 4u);
  EXPECT_EQ(again->Kerning(0, 1), -2);
}

TEST_F(StoredFormTest, TrueTypeFontOf365HoldsOnlyTheShortFormAndMakesItsGlyphsWhenResolved) {
  auto* file = Keep("CKvZrFontTTFont", new CKvZrFontTTFont());
  file->NameHashSet(KvNameHash("sansfile"));
  const char* name = "rom://DejaVuSans.ttf";
  file->fileName = static_cast<char*>(kvcrt::malloc(std::strlen(name) + 1));
  std::strcpy(file->fileName, name);

  CKvZrFont source;
  source.NameHashSet(KvNameHash("sans"));
  source.trueType = file;
  source.size = 12;
  source.cacheSlotRequest = -1;
  source.characterSpacing = 2;
  source.lineSpacing = -3;
  source.kerningPairs.Append({1, 2, -4});
  Bytes expected;
  expected.u32v(KvNameHash("sans")).u8v(1).u32v(KvNameHash("sansfile")).u32v(12).u32v(0xFFFFFFFF);
  expected.u8v(1).u8v(2).u32v(u32(-3)).u32v(1).u16v(1).u16v(2).u16v(0xFFFC);
  EXPECT_EQ(WriteAt(k365, &source), expected.b);
  source.trueType = nullptr;

  bool ok = false;
  auto font = ReadFont(expected, k365, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(KvManagedPtrHash(reinterpret_cast<CKvManaged* const*>(&font->trueType)), KvNameHash("sansfile"));
  EXPECT_EQ(font->glyphs.Count(), 0u);  // made when resolved
  EXPECT_EQ(font->size, 12);
  font->Resolve();
  EXPECT_EQ(font->trueType, file);
  ASSERT_TRUE(font->face);
  EXPECT_EQ(font->glyphs.Count(), 2u);
  EXPECT_GT(font->lineHeight, 12);
  EXPECT_EQ(font->kerningPairs.Count(), 1u);
}

TEST_F(StoredFormTest, TrueTypeFileResourceStoresItsNameWithTheNulAndItsEmbeddedBytes) {
  std::string sans = enginehost::ReadFile(enginehost::RomFolder() + "/DejaVuSans.ttf");
  CKvZrFontTTFont file;
  file.NameHashSet(7);
  file.fileName = static_cast<char*>(kvcrt::malloc(6));
  std::strcpy(file.fileName, "a.ttf");
  file.length = u32(sans.size());
  file.data = static_cast<u8*>(kvcrt::malloc(sans.size()));
  std::memcpy(file.data, sans.data(), sans.size());
  std::vector<u8> bytes = WriteAt(k365, &file);
  Bytes head;
  head.u32v(7).u8v(1).u32v(6);
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 9), head.b);
  EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 15), std::string("a.ttf", 6));
  EXPECT_EQ(bytes.size(), 9 + 6 + 1 + 4 + sans.size());

  // An embedded file makes the face when the font is resolved.
  auto* embedded = Keep("CKvZrFontTTFont", new CKvZrFontTTFont());
  ASSERT_TRUE(Read("file.bin", bytes, [&] { embedded->Serialise(); }));
  EXPECT_STREQ(embedded->fileName, "a.ttf");
  ASSERT_EQ(embedded->length, sans.size());
  kvcrt::free(embedded->fileName);
  embedded->fileName = nullptr;
  CKvZrFont font;
  font.size = 10;
  font.trueType = reinterpret_cast<CKvZrFontTTFont*>(uintptr_t(7));
  font.Resolve();
  EXPECT_TRUE(font.face);
  EXPECT_EQ(font.glyphs.Count(), 2u);

  // A name longer than what is left of the file is not read.
  Bytes cut;
  cut.u32v(7).u8v(1).u32v(5000).u8v('a');
  CKvZrFontTTFont damaged;
  EXPECT_FALSE(Read("cut.bin", cut.b, [&] { damaged.Serialise(); }));
  EXPECT_EQ(damaged.fileName, nullptr);
  enginehost::ClearShown();
}

TEST_F(StoredFormTest, TrueTypeFontWithoutAFaceIsReportedAndKeepsNoGlyphs) {
  auto* empty = Keep("CKvZrFontTTFont", new CKvZrFontTTFont());
  empty->NameHashSet(9);
  enginehost::ClearShown();
  auto font = std::make_unique<CKvZrFont>();
  font->trueType = reinterpret_cast<CKvZrFontTTFont*>(uintptr_t(9));
  font->Resolve();
  EXPECT_EQ(font->face, nullptr);
  EXPECT_EQ(font->glyphs.Count(), 0u);
  EXPECT_NE(Shown().find("no face"), std::string::npos) << Shown();
  KvZrFontState* state = KvZrFontStateGet();
  state->font = font.get();
  KvZrFontLayout layout;
  KvZrFontLayoutText(&layout, "abc", -1);
  EXPECT_EQ(layout.textWidth, 0);
  font.reset();
  EXPECT_EQ(state->font, nullptr);  // the destructor forgets the current font
  enginehost::ClearShown();
}

TEST_F(StoredFormTest, DerivedFontsBorrowTheirParentsGlyphsOrReportAMissingParent) {
  auto parentFont = ReadFont(BitmapFont345(KvNameHash("parent")), k345);
  CKvZrFont* parent = Keep("CKvZrFont", parentFont.release());
  Bytes derived;
  derived.u32v(KvNameHash("red")).u32v(KvNameHash("parent")).u8v(255).u8v(0).u8v(0).u8v(255);
  derived.u8v(1).u8v(3).u32v(4);  // reserved, character spacing, line spacing
  bool ok = false;
  auto red = ReadFont(derived, k345, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(red->IsDerived());
  EXPECT_EQ(red->lineHeight, parent->lineHeight);
  EXPECT_EQ(red->blankGlyph, parent->blankGlyph);
  EXPECT_EQ(red->glyphs.Data(), parent->glyphs.Data());
  EXPECT_EQ(red->charMap, parent->charMap);
  EXPECT_EQ(red->characterSpacing, 3);
  EXPECT_EQ(WriteAt(k345, red.get()), derived.b);
  red.reset();  // the parent's map and glyphs stay
  EXPECT_EQ(parent->GlyphFor('c'), 2);

  enginehost::ClearShown();
  Bytes orphan;
  orphan.u32v(KvNameHash("blue")).u32v(KvNameHash("nobody")).u32v(0xFF0000FF).u8v(1).u8v(0).u32v(0);
  auto blue = ReadFont(orphan, k345, &ok);
  EXPECT_NE(Shown().find("not loaded"), std::string::npos) << Shown();
  EXPECT_EQ(blue->glyphs.Count(), 0u);
  KvZrFontStateGet()->font = blue.get();
  KvZrFontLayout layout;
  KvZrFontLayoutText(&layout, "ab", -1);
  EXPECT_EQ(layout.characters.Count(), 2u);
  EXPECT_EQ(layout.textWidth, 0);
  enginehost::ClearShown();
}

TEST_F(StoredFormTest, CachedBitmapFontBuildsItsCacheFromTheOneBitAtlas) {
  bool ok = false;
  const Bytes stored = BitmapFont345(KvNameHash("pixel"), true);
  auto font = ReadFont(stored, k345, &ok);
  ASSERT_TRUE(ok) << Shown();
  KvZrFontGlyphCache* cache = font->glyphCache;
  ASSERT_TRUE(cache);
  // Written back, the cache record and atlas come out as they went in.
  EXPECT_EQ(WriteAt(k345, font.get()), stored.b);
  EXPECT_EQ(font->GetNumPages(), 1u);
  EXPECT_EQ(cache->image.mWidth, 32);
  EXPECT_EQ(cache->image.mHeight, 16);
  EXPECT_EQ(cache->slotCount, 4);
  EXPECT_EQ(cache->image.mFormat, u32(PALETTE4_ABGR_4444));
  u16 entry1;
  std::memcpy(&entry1, cache->image.mPalette + 2, 2);
  EXPECT_EQ(entry1, 0xF00F);
  // Glyph 1 ('b') sits at atlas x 8: bits 8-15 of each row's word.
  KvZrFontGlyphResult r = KvZrFontGlyphCacheLookup(cache, 1);
  EXPECT_EQ(font->glyphs[1].Slot(), 0);  // bitmap fonts use slot 0 too
  EXPECT_EQ(r.width, 8 * cache->cellWidthFx / 8);
  KvZrFontGlyphCacheUpdate();
  for (u32 row = 0; row < 16; ++row) {
    u32 word = 0x00FF00FFu ^ (row * 0x01010101u);
    for (u32 col = 0; col < 8; ++col) {
      u8 pair = cache->image.mTexels[row * cache->image.mPitch + col / 2];
      u32 texel = (col & 1) ? pair >> 4 : pair & 15;
      ASSERT_EQ(texel, (word >> (8 + col)) & 1) << row << "," << col;
    }
  }
}

TEST_F(StoredFormTest, DamagedRecordsFailWithoutReadingPastTheFile) {
  const Bytes whole = BitmapFont345(KvNameHash("x"), true);
  // Every cut of the record fails the stream and leaves a font that lays
  // out without touching missing data.
  for (size_t cut = 1; cut < whole.b.size(); cut += 7) {
    SCOPED_TRACE(cut);
    Bytes part;
    part.b.assign(whole.b.begin(), whole.b.begin() + long(cut));
    bool ok = true;
    auto font = ReadFont(part, k345, &ok);
    EXPECT_FALSE(ok);
    KvZrFontStateGet()->font = font.get();
    KvZrFontLayout layout;
    KvZrFontLayoutText(&layout, "abc", -1);
    KvZrFontStateGet()->font = nullptr;
  }
  // A glyph count the file cannot hold.
  Bytes many = BitmapFont345(1);
  std::memset(&many.b[43], 0xEE, 4);
  bool ok = true;
  auto font = ReadFont(many, k345, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(font->glyphs.Count(), 0u);
  enginehost::ClearShown();
}

constexpr u32 k320 = 0x030200;

// An 8 x 4 sixteen-colour page: entry e is (10e, 20, 30, 255 - e), texel x
// holds colour x.
CKvTexture* PageTexture() {
  auto* texture = new CKvTexture();
  CKvImage& image = texture->mImage;
  image.SetFormat(PALETTE4_RGBA_8888);
  image.SetWidth(8);
  image.SetHeight(4);
  image.RecomputePitch();
  EXPECT_TRUE(image.SetBuffers(nullptr, 0, nullptr));
  for (u32 e = 0; e < 16; ++e) {
    const u8 entry[4] = {u8(10 * e), 20, 30, u8(255 - e)};
    std::memcpy(image.mPalette + e * 4, entry, 4);
  }
  for (u32 r = 0; r < 4; ++r)
    for (u32 x = 0; x < 8; x += 2) image.mTexels[r * image.mPitch + x / 2] = u8(x | ((x + 1) << 4));
  texture->KeepImage(true);
  return texture;
}

// A 3.2.0 bitmap font: one page (no page count, no end glyph), glyphs for
// 'a' and 'b' in a paged map without its kind word, 7-byte glyph records.
Bytes BitmapFont320(u32 hash, const std::vector<u8>& texture, const std::vector<u8>& map) {
  Bytes b;
  b.u32v(hash);
  b.add(Bytes{texture});
  b.u16v(16).u16v(0);     // line height, a dropped word
  b.u16v(1024);           // the page's glyph height
  b.u8v(0);               // flags, before 3.5.3 after the pages
  b.u8v(1).u8v(0);        // reserved, character spacing
  b.u16v(0xFFFF);         // default glyph
  b.add(Bytes{map});
  b.u32v(2);
  for (u32 g = 0; g < 2; ++g) b.u8v(8).u16v(2048).u16v(g * 2048).u16v(0);
  b.u32v(0);              // dropped words
  return b;
}

struct PagedFontTest : StoredFormTest {
  std::vector<u8> texture, map;
  void SetUp() override {
    StoredFormTest::SetUp();
    if (HasFatalFailure()) return;
    std::unique_ptr<CKvTexture> page(PageTexture());
    texture = WriteAt(k320, page.get());
    CKvZrFontCharMap paged;
    paged.Add('a', 0);
    paged.Add('b', 1);
    map = Write("map.bin", [&] { paged.Serialise(); });
  }
};

TEST_F(PagedFontTest, FontOf320HasOnePageEndingAfterTheStoredGlyphsAndTheBlank) {
  bool ok = false;
  auto font = ReadFont(BitmapFont320(KvNameHash("old"), texture, map), k320, &ok);
  ASSERT_TRUE(ok) << Shown();
  ASSERT_EQ(font->pages.Count(), 1u);
  EXPECT_EQ(font->glyphs.Count(), 3u);
  EXPECT_EQ(font->pages[0].endGlyph, 3);  // two stored glyphs and the blank
  EXPECT_EQ(font->pages[0].glyphHeight, 1024);
  EXPECT_EQ(font->GetNumPages(), 1u);
  CKvTexture* page = font->pages[0].texture;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mImage.mWidth, 8);
  EXPECT_EQ(page->mImage.mFormat, u32(PALETTE4_RGBA_8888));
  // Older than 3.4.5, a sixteen-colour RGBA page is drawn unfiltered.
  CKvMaterial* material = font->GetPageMaterial(0);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->mStages[0], page);
  EXPECT_EQ(material->AlphaMode(), u32(KV_ALPHA_DEFAULT));
  EXPECT_NE(page->mFlags & KV_TEX_NO_FILTERING, 0u);
  EXPECT_EQ(material->mEmissive[0], 255);
  EXPECT_EQ(material->mDiffuse[3], 0);
  EXPECT_NE(material->mFlags & KV_MAT_FLAT_F, 0u);
  EXPECT_EQ(material->mFlags & (KV_MAT_UNMODULATE_F | KV_MAT_INTENSITY_F), 0u);
  EXPECT_EQ(font->GlyphFor('b'), 1);
}

TEST_F(PagedFontTest, DerivedFontsShareWhitePagesAndTintOthersFromTheSourceTexels) {
  auto parentFont = ReadFont(BitmapFont320(KvNameHash("parent"), texture, map), k320);
  CKvZrFont* parent = Keep("CKvZrFont", parentFont.release());
  ASSERT_EQ(parent->pages.Count(), 1u);
  CKvTexture* source = parent->pages[0].texture;

  auto derived = [&](const char* name, u32 tint) {
    Bytes b;
    b.u32v(KvNameHash(name)).u32v(KvNameHash("parent")).u32v(tint).u8v(1).u8v(0).u32v(0);
    bool ok = false;
    auto font = ReadFont(b, k345, &ok);
    EXPECT_TRUE(ok) << Shown();
    return font;
  };
  auto white = derived("white", 0xFFFFFFFFu);
  ASSERT_EQ(white->pages.Count(), 1u);
  EXPECT_EQ(white->pages[0].texture, source);
  EXPECT_EQ(source->RefCount(), 1);
  EXPECT_EQ(white->pages[0].endGlyph, parent->pages[0].endGlyph);
  ASSERT_NE(white->GetPageMaterial(0), nullptr);
  EXPECT_NE(white->GetPageMaterial(0), parent->GetPageMaterial(0));
  EXPECT_EQ(white->GetPageMaterial(0)->mStages[0], source);
  EXPECT_EQ(white->GetPageMaterial(0)->AlphaMode(), parent->GetPageMaterial(0)->AlphaMode());
  white.reset();  // only lets the shared page go
  EXPECT_EQ(source->RefCount(), 0);
  EXPECT_EQ(parent->pages[0].texture->mImage.mWidth, 8);

  // The tinted page's texels come from its source through the shared-image
  // lookup while it uploads: an upload that only takes them stands in for GL.
  KvTextureHooks saved = KvTextureHooksGet();
  KvTextureHooksGet().upload = [](CKvTexture*, CKvImage*, CKvImage*) {};
  source->mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  auto red = derived("red", 0xFF0000FFu);  // bytes 255, 0, 0, 255 in memory
  KvTextureHooksGet().upload = saved.upload;
  ASSERT_EQ(red->pages.Count(), 1u);
  CKvTexture* tinted = red->pages[0].texture;
  ASSERT_NE(tinted, nullptr);
  EXPECT_NE(tinted, source);
  EXPECT_NE(tinted->mFlags & KV_TEX_SHARED_TEXELS, 0u);
  EXPECT_EQ(red->GetPageMaterial(0)->mStages[0], tinted);
  EXPECT_EQ(source->RefCount(), 0);
  red.reset();
  EXPECT_EQ(parent->pages[0].texture, source);
}

TEST_F(PagedFontTest, OldPageTextureTakesItsTexelsFromTheSamePageOfTheFontItNames) {
  auto parentFont = ReadFont(BitmapFont320(KvNameHash("parent"), texture, map), k320);
  CKvZrFont* parent = Keep("CKvZrFont", parentFont.release());
  // A page stored with only its image header and palette, naming the parent.
  std::unique_ptr<CKvTexture> borrowing(PageTexture());
  borrowing->mFlags |= KV_TEX_SHARED_TEXELS;
  borrowing->mSharedImageValue = KvNameHash("parent");
  borrowing->mImage.mPalette[0] = 99;
  borrowing->mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  std::vector<u8> borrowed = WriteAt(k320, borrowing.get());
  ASSERT_LT(borrowed.size(), texture.size());

  KvTextureHooks saved = KvTextureHooksGet();
  static CKvImage seen;
  KvTextureHooksGet().upload = [](CKvTexture* t, CKvImage*, CKvImage*) { seen.CopyFrom(t->mImage); seen.MakeDataOwned(3); };
  parent->pages[0].texture->mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  bool ok = false;
  auto font = ReadFont(BitmapFont320(KvNameHash("copy"), borrowed, map), k320, &ok);
  KvTextureHooksGet().upload = saved.upload;
  ASSERT_TRUE(ok) << Shown();
  ASSERT_EQ(font->pages.Count(), 1u);
  ASSERT_NE(seen.mTexels, nullptr);
  const CKvImage& lender = parent->pages[0].texture->mImage;
  EXPECT_EQ(0, std::memcmp(seen.mTexels, lender.mTexels, lender.GetTexelsSize()));
  EXPECT_EQ(seen.mPalette[0], 99);  // its own palette
  seen.Release();
}

TEST_F(PagedFontTest, TintedPageTakesItsTexelsFromTheSourceAndKeepsItsOwnPalette) {
  auto parentFont = ReadFont(BitmapFont320(KvNameHash("parent"), texture, map), k320);
  CKvZrFont* parent = Keep("CKvZrFont", parentFont.release());
  CKvTexture* source = parent->pages[0].texture;
  source->mImage.mFlags |= KV_IMAGE_NO_COLOUR_KEY;
  KvTextureHooks saved = KvTextureHooksGet();
  static CKvImage seen;
  KvTextureHooksGet().upload = [](CKvTexture* t, CKvImage*, CKvImage*) { seen.CopyFrom(t->mImage); seen.MakeDataOwned(3); };
  Bytes b;
  b.u32v(KvNameHash("half")).u32v(KvNameHash("parent")).u8v(255).u8v(255).u8v(255).u8v(128).u8v(1).u8v(0).u32v(0);
  bool ok = false;
  auto half = ReadFont(b, k345, &ok);
  KvTextureHooksGet().upload = saved.upload;
  ASSERT_TRUE(ok) << Shown();
  ASSERT_NE(seen.mTexels, nullptr);
  EXPECT_EQ(0, std::memcmp(seen.mTexels, source->mImage.mTexels, source->mImage.GetTexelsSize()));
  // Byte 0 (red, 10e) scaled by tint byte 3 (128), the rest by 255.
  ASSERT_NE(seen.mPalette, nullptr);
  EXPECT_EQ(seen.mPalette[5 * 4 + 0], 50 * 128 / 256);
  EXPECT_EQ(seen.mPalette[5 * 4 + 1], 20 * 255 / 256);
  seen.Release();
}

}  // namespace

namespace {

TEST_F(StoredFormTest, TintedPalettesScaleEachByteByTheTintsOppositeByte) {
  CKvImage page;
  page.SetFormat(PALETTE4_RGBA_8888);
  page.SetWidth(4);
  page.SetHeight(2);
  page.RecomputePitch();
  ASSERT_TRUE(page.SetBuffers(nullptr, 0, nullptr));
  for (u32 e = 0; e < 16; ++e) {
    const u8 entry[4] = {200, 100, 50, u8(255 - e)};
    std::memcpy(page.mPalette + e * 4, entry, 4);
  }
  const u8 tint[4] = {128, 64, 32, 255};
  u8 tinted[16 * 4];
  ASSERT_TRUE(KvZrFontTintPalette(page, tint, tinted));
  const u8 first[4] = {199, 12, 12, 127};
  EXPECT_EQ(0, std::memcmp(tinted, first, 4));
  EXPECT_EQ(tinted[15 * 4 + 3], (255 - 15) * 128 / 256);
  // A tint of white keeps the palette but for the truncation.
  const u8 white[4] = {255, 255, 255, 255};
  ASSERT_TRUE(KvZrFontTintPalette(page, white, tinted));
  EXPECT_EQ(tinted[0], 199);
  CKvImage direct;
  direct.SetFormat(RGBA_8888);
  EXPECT_FALSE(KvZrFontTintPalette(direct, tint, tinted));
}

}  // namespace
