// TrueType fonts on DejaVu: the face's metrics, glyphs made on first use,
// kerning, cells rendered into the glyph cache's image compared with
// FreeType's own bitmaps, and cache sizing, ageing and replacement.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/util/kv_class_factory.h"
#include "font_fixture.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"

namespace {

// FreeType on its own, on the same file and size, for what the font must equal.
struct Reference {
  // Both handles belong to this object: the constructor makes them for one font file and one point
  // size, and the destructor frees them. The helpers load into the face's single glyph slot, so
  // each call replaces the glyph loaded by the one before.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Reference(const char* name, int points) {
    FT_Init_FreeType(&library);
    std::string path = std::string(FontLibTest::kDejaVuFolder) + "/" + name;
    FT_New_Face(library, path.c_str(), 0, &face);
    // Sizes are given in 1/64 point, so 12 points is 768. At 160 dpi that makes 12 * 160 / 72 =
    // 26.67 pixels per em. The resolution has to match the one the font under test uses, or every
    // metric and bitmap compared here would differ.
    FT_Set_Char_Size(face, 0, points * 64, 160, 160);
  }
  ~Reference() {
    // The face goes first, because ending the library also destroys any face it still holds.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  int Advance(u32 c) {
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    // Advances are 26.6 fixed point; the shift drops the six fraction bits and leaves whole
    // pixels.
    return int(face->glyph->advance.x >> 6);
  }
  int Kerning(u32 a, u32 b) {
    FT_Vector v;
    // FreeType wants glyph indices here, not character codes. The result is in 26.6 units and
    // negative when the pair moves closer: -64 becomes -1 pixel.
    FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &v);
    return int(v.x >> 6);
  }
  // The cell as the cache must hold it in RGBA_4444: white, alpha from the
  // glyph's coverage quantised to 4 bits, placed by bearing and ascender.
  std::vector<u16> Cell(u32 c, int cellWidth, int cellHeight) {
    std::vector<u16> cell(size_t(cellWidth * cellHeight), 0);
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& b = face->glyph->bitmap;
    // A negative left bearing is clamped to column 0, and a glyph that would cross the right edge
    // is moved left: bearing 3 and width 10 in a cell of 12 give column 2. If the bitmap is wider
    // than the cell, the column is 0 and the loop below clips the rest.
    int dx = std::max(0, std::min<int>(face->glyph->bitmap_left, cellWidth - int(b.width)));
    // The baseline lies one ascender below the cell's top, so the first bitmap row starts at
    // ascender minus bitmap_top, or at row 0 for a glyph that rises above the ascender.
    int dy = std::max(0, int(face->size->metrics.ascender >> 6) - face->glyph->bitmap_top);
    // Coverage 200 becomes 200 >> 4 = 12, stored as 0xFFFC. Inside the bitmap's box an uncovered
    // pixel is 0xFFF0, while texels outside the box keep the 0 they were filled with, so an exact
    // comparison also checks where the box lies.
    for (int r = 0; r < int(b.rows) && dy + r < cellHeight; ++r)
      for (int x = 0; x < int(b.width) && dx + x < cellWidth; ++x)
        cell[size_t((dy + r) * cellWidth + dx + x)] = u16(0xFFF0 | (b.buffer[r * b.pitch + x] >> 4));
    return cell;
  }
};

std::vector<u16> CellOf(const KvZrFontGlyphCache* cache, u32 slot, u32 cellHeight) {
  const CKvImage& image = cache->image;
  // Slots run left to right, then down: with 8 cells per row, slot 10 is column 2 of row 1.
  u32 x = cache->cellWidth * (slot % cache->cellsPerRow), y = cellHeight * (slot / cache->cellsPerRow);
  std::vector<u16> cell;
  for (u32 r = 0; r < cellHeight; ++r)
    for (u32 c = 0; c < cache->cellWidth; ++c) {
      u16 t;
      // The pitch counts bytes and a texel takes two of them. Copying the bytes avoids reading a
      // byte buffer through a u16 pointer.
      std::memcpy(&t, image.mTexels + (y + r) * image.mPitch + (x + c) * 2, 2);
      cell.push_back(t);
    }
  return cell;
}

struct TrueTypeTest : FontLibTest {
  std::unique_ptr<CKvZrFont> Sans(int points = 12, s32 request = -1) {
    return std::unique_ptr<CKvZrFont>(KvZrFontCreateTTF("rom://DejaVuSans.ttf", points, request));
  }
};

TEST_F(TrueTypeTest, FontTakesItsMetricsFromTheFaceAndStartsWithSpaceAndNewline) {
  auto font = Sans();
  ASSERT_TRUE(font);
  Reference ref("DejaVuSans.ttf", 12);
  const FT_Size_Metrics& m = ref.face->size->metrics;
  // The face's bounding box is in font units; multiplying by pixels per em before dividing keeps
  // the precision. With 2048 units per em and 27 pixels, 3000 units give 39.
  long boxW = (ref.face->bbox.xMax - ref.face->bbox.xMin) * long(m.x_ppem) / ref.face->units_per_EM;
  long boxH = (ref.face->bbox.yMax - ref.face->bbox.yMin) * long(m.y_ppem) / ref.face->units_per_EM;
  long cellW = std::max(long(m.max_advance >> 6), boxW) + 1;
  long cellH = std::max(std::max(long(m.ascender - m.descender), long(m.height)) >> 6, boxH) + 1;
  EXPECT_EQ(font->lineHeight, cellH);
  // The cell height is at least one pixel more than the face's line height, so this spacing is
  // negative. Added to lineHeight it gives back the face's own distance between lines.
  EXPECT_EQ(font->lineSpacing, long(m.height >> 6) - cellH);
  EXPECT_EQ(font->flags, kKvZrFontUtf8);
  ASSERT_EQ(font->glyphs.Count(), 2u);
  // Index 0 is the space made at creation, so both fallbacks lead to it.
  EXPECT_EQ(font->defaultGlyph, 0);
  EXPECT_EQ(font->blankGlyph, 0);
  EXPECT_EQ(font->glyphs[0].Code(), u32(' '));
  EXPECT_EQ(font->glyphs[0].advance, ref.Advance(' '));
  EXPECT_EQ(font->glyphs[1].Code(), 10u);  // '\n' takes no room
  EXPECT_EQ(font->glyphs[1].advance, 0);
  ASSERT_TRUE(font->glyphCache);
  // The cell width is rounded up to an even number: 27 becomes 28, and 28 stays.
  EXPECT_EQ(font->glyphCache->cellWidth, (cellW + 1) & ~1L);
  EXPECT_EQ(font->glyphCache->image.mFormat, u32(RGBA_4444));
  EXPECT_EQ(font->GetNumPages(), 1u);
  EXPECT_EQ(font->charMap->GetKind(), u32(KV_ZR_CHARMAP_LINEAR));
}

TEST_F(TrueTypeTest, GlyphsAreMadeOnceOnFirstUseAndMissingOnesLayOutAsSpace) {
  auto font = Sans();
  ASSERT_TRUE(font);
  Reference ref("DejaVuSans.ttf", 12);
  u16 a = font->GlyphFor('A');
  // Indices 0 and 1 are taken by the space and the newline, so the first glyph made on demand is
  // 2.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(font->GlyphFor('A'), a);
  EXPECT_EQ(font->glyphs.Count(), 3u);
  EXPECT_EQ(font->Advance(a), ref.Advance('A'));
  EXPECT_EQ(font->GlyphFor(0xE000F), 0);  // no glyph in the face: the space, now and later
  EXPECT_EQ(font->GlyphFor(0xE000F), 0);
  EXPECT_EQ(font->glyphs.Count(), 3u);
  // Getting index 3 shows that the two failed requests used up no index.
  EXPECT_EQ(font->GlyphFor(0x416), 3);  // Cyrillic Zhe is in DejaVu Sans
}

// A game asks for its font in several sizes: a file that is missing or
// damaged gives no font in any of them, and a person is told once, by name.
TEST_F(TrueTypeTest, MissingOrDamagedFontFilesGiveNoFontAndAreToldOnceByName) {
  enginehost::WriteFile(enginehost::RomFolder() + "/junk.ttf", "not a font at all");
  enginehost::WriteFile(enginehost::RomFolder() + "/cut.ttf",
                        enginehost::ReadFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf").substr(0, 5000));
  for (const char* name : {"missing.ttf", "junk.ttf", "cut.ttf"}) {
    SCOPED_TRACE(name);
    // Messages are cleared for each name, so the count below covers this file's three attempts
    // alone.
    enginehost::ClearShown();
    const std::string path = std::string("rom://") + name;
    for (s32 size : {11, 12, 20}) EXPECT_EQ(KvZrFontCreateTTF(path.c_str(), size, -1), nullptr);
    ASSERT_EQ(enginehost::Shown().size(), 1u) << Shown();
    EXPECT_NE(Shown().find(name), std::string::npos) << Shown();
  }
  enginehost::ClearShown();
}

// Faces of several sizes share one reading of the file; it is read again only
// once every face of it is gone.
TEST_F(TrueTypeTest, FontsOfOneFileInSeveralSizesReadItOnce) {
  const std::string copy = enginehost::RomFolder() + "/shared.ttf";
  enginehost::WriteFile(copy, enginehost::ReadFile(std::string(kDejaVuFolder) + "/DejaVuSans.ttf"));
  std::unique_ptr<CKvZrFont> small(KvZrFontCreateTTF("rom://shared.ttf", 9, -1));
  ASSERT_NE(small, nullptr);
  // With the file gone from disk, the second size can only be built from the bytes the first font
  // loaded.
  std::remove(copy.c_str());
  std::unique_ptr<CKvZrFont> large(KvZrFontCreateTTF("rom://shared.ttf", 20, -1));
  ASSERT_NE(large, nullptr) << "the second size read the file again";
  Reference ref("DejaVuSans.ttf", 20);
  EXPECT_EQ(large->Advance(large->GlyphFor('W')), ref.Advance('W'));
  small.reset();
  EXPECT_EQ(large->Advance(large->GlyphFor('M')), ref.Advance('M'));  // still reading the shared bytes
  large.reset();
  enginehost::ClearShown();
  // The file no longer exists, so a null result shows that the shared bytes were released with the
  // last font; had they been kept, this would succeed.
  EXPECT_EQ(KvZrFontCreateTTF("rom://shared.ttf", 9, -1), nullptr);  // the last face let the file go
  enginehost::ClearShown();
}

TEST_F(TrueTypeTest, CachedCellsOfAandBEqualFreeTypesBitmapsQuantisedToFourBits) {
  auto font = Sans();
  ASSERT_TRUE(font);
  KvZrFontGlyphCache* cache = font->glyphCache;
  u16 a = font->GlyphFor('A'), b = font->GlyphFor('B');
  // The first lookup of a glyph gives it a cell, so looking up A before B is what puts them in
  // slots 1 and 2.
  const KvZrFontGlyphResult ra = KvZrFontGlyphCacheLookup(cache, a);
  const KvZrFontGlyphResult rb = KvZrFontGlyphCacheLookup(cache, b);
  EXPECT_EQ(font->glyphs[a].Slot(), 1);  // slot 0 is never used by a TrueType font
  EXPECT_EQ(font->glyphs[b].Slot(), 2);
  EXPECT_EQ(ra.advance, font->Advance(a));
  EXPECT_EQ(ra.u, cache->cellWidthFx);
  EXPECT_EQ(rb.u, 2 * cache->cellWidthFx);
  // The advance is converted to the units of u, where 4096 spans the whole texture. For a 30-pixel
  // cell in a 256-pixel texture cellWidthFx is 480, and an advance of 18 gives 18 * 480 / 30 =
  // 288.
  EXPECT_EQ(ra.width, font->Advance(a) * cache->cellWidthFx / cache->cellWidth);
  EXPECT_TRUE(cache->dirty);
  // The lookups leave the cache dirty; its pixels are compared only after this update.
  KvZrFontGlyphCacheUpdate();
  EXPECT_FALSE(cache->dirty);
  Reference ref("DejaVuSans.ttf", 12);
  EXPECT_EQ(CellOf(cache, 1, font->lineHeight), ref.Cell('A', cache->cellWidth, font->lineHeight));
  EXPECT_EQ(CellOf(cache, 2, font->lineHeight), ref.Cell('B', cache->cellWidth, font->lineHeight));
  // Something was drawn, and slot 0 stayed empty.
  std::vector<u16> a4 = CellOf(cache, 1, font->lineHeight);
  // Two empty cells would also compare equal, so at least one fully opaque texel is required.
  EXPECT_NE(std::count_if(a4.begin(), a4.end(), [](u16 t) { return (t & 15) == 15; }), 0);
  std::vector<u16> empty = CellOf(cache, 0, font->lineHeight);
  EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), long(empty.size()));
  // The blank glyph has no cell.
  const KvZrFontGlyphResult blank = KvZrFontGlyphCacheLookup(cache, font->blankGlyph);
  EXPECT_EQ(blank.width, 0);
  EXPECT_EQ(blank.u, 0);
}

TEST_F(TrueTypeTest, RenderGlyphIntoFourBitPaletteCellsAndRefusesOtherFormats) {
  auto font = Sans();
  ASSERT_TRUE(font);
  CKvZrFontTTFontRenderer* renderer = KvZrFontRenderer();
  const KvZrFontGlyph& a = font->glyphs[font->GlyphFor('A')];
  const int w = 40, h = font->lineHeight, pitch = w / 2;
  // The filler is not zero, so the comparison also fails if the renderer leaves the cell's
  // background unwritten.
  std::vector<u8> nibbles(size_t(pitch * h), 0xAB);
  ASSERT_TRUE(renderer->RenderGlyph(&a, font->face, PALETTE4_ABGR_4444, nibbles.data(), 0, 0, pitch, w, h));
  Reference ref("DejaVuSans.ttf", 12);
  std::vector<u16> expected = ref.Cell('A', w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Two texels share a byte, the even column in the low nibble: x = 5 is the high nibble of
      // byte 2.
      u8 pair = nibbles[size_t(y * pitch + x / 2)];
      int level = (x & 1) ? pair >> 4 : pair & 15;
      ASSERT_EQ(level, expected[size_t(y * w + x)] & 15) << x << "," << y;
    }
  std::vector<u8> other(size_t(w * h * 4));
  EXPECT_FALSE(renderer->RenderGlyph(&a, font->face, RGBA_8888, other.data(), 0, 0, w * 4, w, h));
  // A cell smaller than the glyph clips it and writes nothing outside.
  std::vector<u8> small(64 * 4 * 2, 0x5A);
  // The target is 64 x 4 texels of two bytes, a pitch of 128. The 4 x 2 cell at texel (8, 1)
  // covers bytes 16 to 23 of rows 1 and 2, which are the only ones the loop below exempts from
  // keeping the filler.
  ASSERT_TRUE(renderer->RenderGlyph(&a, font->face, RGBA_4444, small.data(), 8, 1, 64 * 2, 4, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64 * 2; ++x)
      if (!(y >= 1 && y < 3 && x >= 16 && x < 24)) {
        ASSERT_EQ(small[size_t(y * 128 + x)], 0x5A) << x << "," << y;
      }
}

struct KerningTest : TrueTypeTest {
  std::string Config() override { return "[ZrFont]\nEnableTTFKerning = 1\n"; }
};

TEST_F(KerningTest, AdvanceFromAToVShrinksByFreeTypesKerning) {
  auto font = Sans();
  ASSERT_TRUE(font);
  Reference ref("DejaVuSans.ttf", 12);
  int kern = ref.Kerning('A', 'V');
  // With a kerning of 0 the position checked below would be right even if kerning were ignored.
  ASSERT_LT(kern, 0) << "DejaVu Sans kerns A and V";
  KvZrFontState* state = KvZrFontStateGet();
  state->font = font.get();
  // The layout takes its font and box width from the shared state; 1000 leaves ample room for both
  // letters on one line.
  state->boxWidth = 1000;
  KvZrFontLayout layout;
  KvZrFontLayoutText(&layout, "AV", -1);
  ASSERT_EQ(layout.characters.Count(), 2u);
  EXPECT_EQ(layout.characters[1].x, ref.Advance('A') + kern);
  EXPECT_EQ(font->kerningPairs.Count(), 1u);  // fetched once, kept
  KvZrFontLayoutText(&layout, "AV", -1);
  EXPECT_EQ(font->kerningPairs.Count(), 1u);
  EXPECT_EQ(layout.characters[1].x, ref.Advance('A') + kern);
}

TEST_F(TrueTypeTest, KerningIsOffUnlessSwitchedOn) {
  auto font = Sans();
  ASSERT_TRUE(font);
  Reference ref("DejaVuSans.ttf", 12);
  // With the switch off the answer is 0 and no pair is stored, so FreeType's value for this pair
  // does not show.
  EXPECT_EQ(font->Kerning(font->GlyphFor('A'), font->GlyphFor('V')), 0);
  EXPECT_EQ(font->kerningPairs.Count(), 0u);
}

TEST_F(TrueTypeTest, MoreNewGlyphsInOneFrameThanSlotsLeavesTheSurplusBlankForThatFrameOnly) {
  auto font = Sans(12, 4);
  ASSERT_TRUE(font);
  KvZrFontGlyphCache* cache = font->glyphCache;
  // Slot 0 is kept empty, so one slot fewer than slotCount can hold glyphs.
  const u32 usable = u32(cache->slotCount) - 1;
  ASSERT_GE(usable, 2u);
  std::vector<u16> glyphs;
  // Two glyphs more than there are usable cells, each with its own code, so the last two lookups
  // find no cell to take.
  for (u32 k = 0; k < usable + 2; ++k) glyphs.push_back(font->GlyphFor('a' + k));
  for (u32 k = 0; k < glyphs.size(); ++k) {
    KvZrFontGlyphResult r = KvZrFontGlyphCacheLookup(cache, glyphs[k]);
    if (k < usable) {
      EXPECT_GT(r.width, 0) << k;
    } else {
      EXPECT_EQ(r.width, 0) << k;  // every cell was used this frame
    }
  }
  KvZrFontGlyphCacheUpdate();
  // Next frame: the oldest cell goes to the glyph that waited.
  KvZrFontGlyphResult later = KvZrFontGlyphCacheLookup(cache, glyphs[usable]);
  EXPECT_GT(later.width, 0);
  // Slot 1 was filled first in the previous frame, so it is the oldest and is replaced first.
  EXPECT_EQ(font->glyphs[glyphs[usable]].Slot(), 1);
  // The glyph that lost its cell comes back through a scan, in another cell.
  KvZrFontGlyphResult again = KvZrFontGlyphCacheLookup(cache, glyphs[0]);
  EXPECT_GT(again.width, 0);
  // Slot 1 has already been used in this frame, so the next oldest cell, slot 2, is taken.
  EXPECT_EQ(font->glyphs[glyphs[0]].Slot(), 2);
  KvZrFontGlyphCacheUpdate();
  Reference ref("DejaVuSans.ttf", 12);
  // Both cells held other glyphs before; an exact match also shows that nothing of the old pixels
  // remains.
  EXPECT_EQ(CellOf(cache, 1, font->lineHeight), ref.Cell('a' + usable, cache->cellWidth, font->lineHeight));
  EXPECT_EQ(CellOf(cache, 2, font->lineHeight), ref.Cell('a', cache->cellWidth, font->lineHeight));
}

// Caches sized for bitmap fonts of 16 x 16 cells, and one wider than the edge.
TEST_F(TrueTypeTest, CacheSizeIsTheNarrowestPowerOfTwoWhoseNeededHeightStaysBelowIt) {
  // For 20 cells of 16 x 16, a width of 64 holds 4 per row and needs 5 rows, 80 pixels, which is
  // too high. A width of 128 holds 8 per row and needs 3 rows, 48 pixels; the height becomes 64,
  // giving 8 * 4 = 32 slots. Requests of zero or below take the full 256 edge, and a cell 300 wide
  // pushes it to 512, with one cell per row and 512 / 20 = 25 rows.
  const struct {
    u32 cellWidth, cellHeight;
    s32 request;
    u32 width, height, slots;
  } cases[] = {
      {16, 16, 192, 256, 256, 256}, {16, 16, 20, 128, 64, 32}, {16, 16, -2, 256, 256, 256},
      {16, 16, -1, 256, 256, 256},  {16, 16, 0, 256, 256, 256}, {300, 20, -1, 512, 512, 25},
      {16, 300, 1, 512, 512, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cellWidth << "x" << c.cellHeight << " request " << c.request);
    CKvZrFont font;
    font.lineHeight = u16(c.cellHeight);
    KvZrFontGlyphCache* cache = KvZrFontGlyphCacheCreate(&font, c.cellWidth, c.request);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->image.mWidth, c.width);
    EXPECT_EQ(cache->image.mHeight, c.height);
    EXPECT_EQ(u32(cache->slotCount), c.slots);
    EXPECT_EQ(cache->image.mFormat, u32(PALETTE4_ABGR_4444));
    // The cell's share of the texture width in 4096ths: 16 of 256 gives 256, and 300 of 512 gives
    // 2400.
    EXPECT_EQ(cache->cellWidthFx, c.cellWidth * 4096 / c.width);
    EXPECT_EQ(KvZrFontGlyphCacheCount(), 1u);
    KvZrFontGlyphCacheDestroy(cache);
    EXPECT_EQ(KvZrFontGlyphCacheCount(), 0u);
  }
  // Cells no 16-bit texture can hold give no cache.
  CKvZrFont huge;
  huge.lineHeight = 16;
  // A cell 40000 wide would need a power of two of 65536, one more than 16 bits can hold.
  EXPECT_EQ(KvZrFontGlyphCacheCreate(&huge, 40000, -1), nullptr);
  EXPECT_EQ(KvZrFontGlyphCacheCount(), 0u);
  enginehost::ClearShown();
}

struct CacheEdgeTest : TrueTypeTest {
  std::string edge;
  std::string Config() override { return "[ZrFont]\nCacheTextureMaxSize = " + edge + "\nTextureMaxSize = 1000\n"; }
  // The fixture's own start and stop are emptied, because EdgeWith runs a whole cycle of its own
  // for each value it tries.
  void SetUp() override {}
  u32 EdgeWith(const std::string& value) {
    // Config() builds its text from this member, so it must be set before SetUp runs.
    edge = value;
    TrueTypeTest::SetUp();
    CKvZrFont font;
    font.lineHeight = 16;
    KvZrFontGlyphCache* cache = KvZrFontGlyphCacheCreate(&font, 16, -1);
    // The width is copied now because the cache is destroyed before the function returns; 0 stands
    // for no cache.
    u32 width = cache ? cache->image.mWidth : 0;
    // The configured 1000 is not a power of two, so this setting stays 0.
    EXPECT_EQ(KvZrFontSettingsGet().textureMaxSize, 0u);
    KvZrFontGlyphCacheDestroy(cache);
    TrueTypeTest::TearDown();
    return width;
  }
  void TearDown() override {}
};

TEST_F(CacheEdgeTest, OnlyPositivePowersOfTwoAreTaken) {
  // 300 and -512 are refused and leave the edge at 256, while 64 is taken although it is smaller
  // than that.
  EXPECT_EQ(EdgeWith("300"), 256u);
  EXPECT_EQ(EdgeWith("512"), 512u);
  EXPECT_EQ(EdgeWith("-512"), 256u);
  EXPECT_EQ(EdgeWith("64"), 64u);
}

TEST_F(TrueTypeTest, StartUpIsCountedAndRegistersBothClasses) {
  EXPECT_EQ(KvZrFontInit(), 1);
  // The fixture has already started the font system once, so this start only raises the count to
  // 2, and two stops are needed to end it.
  EXPECT_EQ(KvZrFontRefCount(), 2);
  EXPECT_NE(KvClassFactoryGetSize(KvNameHash("CKvZrFont")), 0u);
  std::unique_ptr<CKvManaged> made(KvClassFactoryCreate(KvNameHash("CKvZrFontTTFont")));
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->GetClassName(), "CKvZrFontTTFont");
  KvZrFontTerminate();
  EXPECT_TRUE(KvZrFontStarted());
  KvZrFontTerminate();
  EXPECT_FALSE(KvZrFontStarted());
  // The last stop drops the shared state and the class registrations, so the factory can no longer
  // make the font class.
  EXPECT_EQ(KvZrFontStateGet(), nullptr);
  EXPECT_EQ(KvClassFactoryCreate(KvNameHash("CKvZrFont")), nullptr);
}

}  // namespace
