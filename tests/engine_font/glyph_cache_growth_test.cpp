// A glyph cache sized by its edge that meets a frame with more distinct glyphs
// than it has cells: DejaVu Sans Bold at 10 points has cells of 68 x 35 from
// the face's bounding box, so a 256 edge holds 20 glyphs, fewer than the
// labels of the scene jump window use. Drawn every frame, the same labels
// lost the same letters in every frame; the cache now grows once and draws
// them all from the next frame on.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/zr/kv_texture.h"

namespace {

const char* const kLabels[] = {"attic",     "benchhog",  "dif_portraits", "end",      "flp_window",
                               "ins_cellar", "jig_harbour", "jtd_stars",   "library",  "map",
                               "prs_cards", "rot_gears", "sld_tiles"};

// The cell FreeType's own bitmap gives in RGBA_4444, placed by bearing and ascender.
std::vector<u16> ReferenceCell(u32 c, int cellWidth, int cellHeight) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FT_New_Face(library, (std::string(FontLibTest::kDejaVuFolder) + "/DejaVuSans-Bold.ttf").c_str(), 0, &face);
  FT_Set_Char_Size(face, 0, 10 * 64, 160, 160);
  FT_Load_Char(face, c, FT_LOAD_DEFAULT);
  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
  const FT_Bitmap& b = face->glyph->bitmap;
  std::vector<u16> cell(size_t(cellWidth * cellHeight), 0);
  int dx = std::max(0, std::min<int>(face->glyph->bitmap_left, cellWidth - int(b.width)));
  int dy = std::max(0, int(face->size->metrics.ascender >> 6) - face->glyph->bitmap_top);
  for (int r = 0; r < int(b.rows) && dy + r < cellHeight; ++r)
    for (int x = 0; x < int(b.width) && dx + x < cellWidth; ++x)
      cell[size_t((dy + r) * cellWidth + dx + x)] = u16(0xFFF0 | (b.buffer[r * b.pitch + x] >> 4));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return cell;
}

// The cell a lookup result points at, read from the cache's image through
// the result's texture position (1/4096 of the texture).
std::vector<u16> CellAt(const KvZrFontGlyphCache* cache, const KvZrFontGlyphResult& r) {
  const CKvImage& image = cache->image;
  const u32 x = u32(r.u) * image.mWidth / 4096, y = (u32(r.v) * image.mHeight + 4095) / 4096;
  std::vector<u16> cell;
  for (u32 row = 0; row < cache->cellHeight; ++row)
    for (u32 c = 0; c < cache->cellWidth; ++c) {
      u16 t;
      std::memcpy(&t, image.mTexels + (y + row) * image.mPitch + (x + c) * 2, 2);
      cell.push_back(t);
    }
  return cell;
}

struct GlyphCacheGrowthTest : FontLibTest {
  void SetUp() override {
    FontLibTest::SetUp();
    if (HasFatalFailure()) return;
    enginehost::WriteFile(enginehost::RomFolder() + "/DejaVuSans-Bold.ttf",
                          enginehost::ReadFile(std::string(kDejaVuFolder) + "/DejaVuSans-Bold.ttf"));
  }
  // One frame of the labels: every character looked up in drawing order, then
  // the flush's update. Returns the characters that came back blank.
  std::string Frame(CKvZrFont* font) {
    std::string blank;
    for (const char* label : kLabels)
      for (const char* c = label; *c; ++c)
        if (KvZrFontGlyphCacheLookup(font->glyphCache, font->GlyphFor(u8(*c))).width == 0 &&
            blank.find(*c) == std::string::npos)
          blank += *c;
    KvZrFontGlyphCacheUpdate();
    return blank;
  }
};

TEST_F(GlyphCacheGrowthTest, LabelsWithMoreLettersThanCellsAreWholeFromTheSecondFrameOn) {
  // As the framework makes its fonts: the slot request -1 takes the whole edge.
  std::unique_ptr<CKvZrFont> font(KvZrFontCreateTTF("rom://DejaVuSans-Bold.ttf", 10, -1));
  ASSERT_TRUE(font);
  KvZrFontGlyphCache* cache = font->glyphCache;
  ASSERT_EQ(cache->cellWidth, 68u);
  ASSERT_EQ(cache->image.mHeight, 256u);
  ASSERT_EQ(cache->slotCount, 21);

  // The first frame has 22 distinct letters for 20 cells: some wait.
  EXPECT_FALSE(Frame(font.get()).empty());
  // From the next frame on every letter has a cell, and it stays so.
  for (int frame = 2; frame <= 4; ++frame) EXPECT_EQ(Frame(font.get()), "") << "frame " << frame;
  EXPECT_EQ(cache->image.mHeight, 512u);
  EXPECT_EQ(cache->image.mWidth, 256u);
  EXPECT_EQ(cache->slotCount, 42);
  EXPECT_EQ(cache->texture->mImage.mHeight, 512u);
  EXPECT_EQ(cache->texture->mImage.mTexels, cache->image.mTexels);

  // Cells drawn before the growth ("a", the first letter) and after it ("j",
  // "m", "y", which the window used to lose) hold their glyphs where the
  // lookups point.
  for (char c : std::string("atjmy_")) {
    SCOPED_TRACE(std::string(1, c));
    const KvZrFontGlyphResult r = KvZrFontGlyphCacheLookup(cache, font->GlyphFor(u8(c)));
    ASSERT_GT(r.width, 0);
    EXPECT_EQ(r.v, (font->glyphs[font->GlyphFor(u8(c))].Slot() / cache->cellsPerRow) * (35u * 4096 / 512));
    EXPECT_EQ(CellAt(cache, r), ReferenceCell(u8(c), cache->cellWidth, cache->cellHeight));
  }
}

TEST_F(GlyphCacheGrowthTest, GrowthStopsAtTheLimitAndTheSurplusWaitsAsBefore) {
  std::unique_ptr<CKvZrFont> font(KvZrFontCreateTTF("rom://DejaVuSans-Bold.ttf", 10, -1));
  ASSERT_TRUE(font);
  KvZrFontGlyphCache* cache = font->glyphCache;
  // Every frame asks for more glyphs than any cache up to 2048 rows holds.
  std::vector<u16> glyphs;
  for (u32 c = 0x21; glyphs.size() < 200 && c < 0x250; ++c)
    if (font->GlyphFor(c) != font->blankGlyph) glyphs.push_back(font->GlyphFor(c));
  ASSERT_EQ(glyphs.size(), 200u);
  for (int frame = 0; frame < 6; ++frame) {
    for (u16 g : glyphs) KvZrFontGlyphCacheLookup(cache, g);
    KvZrFontGlyphCacheUpdate();
  }
  EXPECT_EQ(cache->image.mHeight, 2048u);
  EXPECT_EQ(cache->slotCount, 3 * (2048 / 35));
  u32 drawn = 0;
  for (u16 g : glyphs) drawn += KvZrFontGlyphCacheLookup(cache, g).width > 0;
  EXPECT_EQ(drawn, u32(cache->slotCount) - 1);
}

}  // namespace
