// Textures and their hit maps, brushes with parents, the brush cache and
// texture pages.
#include <vector>

#include "krappcore/impl/velmorand/krCTexture.h"
#include "krappcore/render/krCBrush.h"
#include "krcore/krCResourceName.h"
#include "sprite_fixture.h"

using spritetest::SpriteFramework;

namespace {

using Textures = SpriteFramework;

// Copies the packed map out of the texture so it can be compared as a whole. The bit count is
// rounded up to whole bytes: 3 x 3 texels are 9 bits, (9 + 7) / 8 = 2 bytes. The texture must have
// a hit map, since the pointer is read without a check.
std::vector<u8> HitMapBytes(const krCTexture& texture) {
  const size_t bytes = (size_t(texture.widthGet()) * size_t(texture.heightGet()) + 7) / 8;
  return std::vector<u8>(texture.hitMapGet(), texture.hitMapGet() + bytes);
}

std::shared_ptr<krCTexture> Load(const char* name, bool hitMap = true) {
  return krCTexture::createFromFile(krCResourceName(name, 0), hitMap);
}

// Bits run lowest first, and a row starts right after the one before, without padding. In the 3 x
// 3 picture texel (1, 1) is bit 1 * 3 + 1 = 4, so byte 0 is 0x10. Nine solid texels spill one bit
// into a second byte (0xFF, 0x01), and 5 x 3 solid ones fill 15 bits (0xFF, 0x7F), the spare top
// bit staying clear.
TEST_F(Textures, HitMapsPackOneBitPerTexelRowByRow) {
  PngOpaqueAt("centre.png", 3, 3, {{1, 1}});
  Png("row.png", MakeSolid(9, 1, {0, 0, 255, 255}));
  Png("opaque.png", MakeSolid(5, 3, {9, 9, 9, 255}), false);  // no alpha channel: solid everywhere
  const struct {
    const char* file;
    std::vector<u8> bytes;
  } cases[] = {{"centre.png", {0x10, 0x00}}, {"row.png", {0xFF, 0x01}}, {"opaque.png", {0xFF, 0x7F}}};
  for (const auto& c : cases) {
    std::shared_ptr<krCTexture> texture = Load(c.file);
    // Stops the test here when there is no map, because HitMapBytes would read through the pointer
    // next.
    ASSERT_TRUE(texture->hitMapExists()) << c.file;
    EXPECT_EQ(HitMapBytes(*texture), c.bytes) << c.file;
  }
  std::shared_ptr<krCTexture> centre = Load("centre.png");
  EXPECT_TRUE(centre->hitTest(krPoint(1, 1)));
  EXPECT_FALSE(centre->hitTest(krPoint(0, 1)));
  EXPECT_TRUE(centre->hasAlpha());
  EXPECT_FALSE(Load("opaque.png")->hasAlpha());
  // Has to come before the queries below, which add reports of their own.
  EXPECT_EQ(Output(), "");
  // Outside the texture: reported, and no read past the map.
  EXPECT_FALSE(centre->hitTest(krPoint(3, 0)));
  EXPECT_FALSE(centre->hitTest(krPoint(0, -1)));
  EXPECT_EQ(OutputCount("Attempting to test a hit point outside the bounds of the texture."), 2);
  // No hit map: reported, false.
  EXPECT_FALSE(Load("centre.png", false)->hitTest(krPoint(1, 1)));
  EXPECT_EQ(OutputCount("does not have a hit map."), 1);
}

TEST_F(Textures, AlphaReadsAfterUploadAndUnhandledFormatsReportOnce) {
  // This test writes no such file, so the texture comes back with no size but can still be asked
  // for alpha.
  std::shared_ptr<krCTexture> texture = Load("missing.png", false);
  EXPECT_EQ(texture->widthGet(), 0);
  EXPECT_EQ(texture->alphaValueGet(0, 0), 255);  // the image went with the upload
  EXPECT_EQ(OutputCount("Trying to read image data after it has been uploaded to VRAM."), 1);
  // Formats without a texel alpha rule here (a 32-bit BMP, a palette PNG):
  // one report for the texture, not one per texel, and solid everywhere.
  const Bytes bmp = WriteBmp(MakeSolid(8, 8, {7, 7, 7, 0}), 32, false);
  RomWrite("deep.bmp", std::string(bmp.begin(), bmp.end()));
  const Bytes palette = WritePngPalette(std::vector<u8>(64, 1), 8, 8, 8, MakePalette(4), true);
  RomWrite("palette.png", std::string(palette.begin(), palette.end()));
  for (const char* file : {"deep.bmp", "palette.png"}) {
    // Emptied for each file, so that the count of one belongs to this texture alone.
    OutputClear();
    std::shared_ptr<krCTexture> unhandled = Load(file);
    EXPECT_EQ(OutputCount("Unhandled image format ("), 1) << file << Output();
    EXPECT_EQ(HitMapBytes(*unhandled), std::vector<u8>(8, 0xFF)) << file;
  }
}

// A failed load still gives a texture object, 0 wide, that answers hit tests with false. The same
// path is loaded twice to show that the second failure is silent, while another path gets its own
// report.
TEST_F(Textures, AnUnreadableImageIsReportedOncePerPath) {
  std::shared_ptr<krCTexture> a = Load("gone/a.png"), again = Load("gone/a.png"), b = Load("gone/b.png");
  EXPECT_EQ(OutputCount("Could not load the image gone/a.png"), 1) << Output();
  EXPECT_EQ(OutputCount("Could not load the image gone/b.png"), 1);
  EXPECT_EQ(a->widthGet(), 0);
  EXPECT_FALSE(a->hitTest(krPoint(0, 0)));
}

TEST_F(Textures, AlphaBuffersFromHitMapsRoundUpToPowersOfTwoFrom16) {
  PngOpaqueAt("shape.png", 20, 6, {{2, 1}, {18, 5}});
  std::shared_ptr<krCTexture> shape = Load("shape.png");
  // Each side is rounded on its own: 17 goes up to 32, 16 stays, and 3 or 5 is lifted to the
  // minimum of 16.
  const struct {
    s32 w, h, tw, th;
  } sizes[] = {{17, 5, 32, 16}, {16, 5, 16, 16}, {3, 3, 16, 16}, {20, 6, 32, 16}};
  for (const auto& s : sizes) {
    s32 tw = 0, th = 0;
    // The size of the padded buffer comes back through tw and th. The buffer belongs to the
    // caller, who frees it with delete[].
    u8* bytes = krITexture::alpha8TexDataGet(shape, 0, 0, s.w, s.h, tw, th);
    EXPECT_EQ(tw, s.tw);
    EXPECT_EQ(th, s.th);
    delete[] bytes;
  }
  // From (1, 1): the opaque texel (2, 1) lands at (1, 0); (18, 5) at (17, 4).
  s32 tw = 0, th = 0;
  // The area ends at (1 + 19, 1 + 5) = (20, 6), exactly the corner of the picture.
  u8* bytes = krITexture::alpha8TexDataGet(shape, 1, 1, 19, 5, tw, th);
  // The index below counts on rows of 32 bytes, so another width must end the test.
  ASSERT_EQ(tw, 32);
  int set = 0;
  // Counts over the whole buffer, padding included, so a stray solid byte beyond the 19 x 5 area
  // would show too.
  for (s32 i = 0; i < tw * th; ++i) set += bytes[i] == 0xFF;
  EXPECT_EQ(set, 2);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[4 * 32 + 17], 0xFF);
  delete[] bytes;
  // The texture keeps both sizes: 17 x 5 as the area asked for, 32 x 16 as the padded storage.
  std::shared_ptr<krCTexture> alpha = krITexture::alpha8TextureFromHitMapCreate(shape, 0, 0, 17, 5);
  EXPECT_EQ(alpha->widthGet(), 17);
  EXPECT_EQ(alpha->heightGet(), 5);
  EXPECT_EQ(alpha->textureWidthGet(), 32);
  EXPECT_EQ(alpha->textureHeightGet(), 16);
  EXPECT_FALSE(alpha->hitMapExists());
  EXPECT_EQ(Output(), "");
  // A source without a hit map: reported, all transparent.
  u8* none = krITexture::alpha8TexDataGet(Load("shape.png", false), 0, 0, 4, 4, tw, th);
  EXPECT_EQ(OutputCount("Source texture does not have a hitmap."), 1);
  EXPECT_EQ(none[0], 0);
  delete[] none;
}

using Brushes = SpriteFramework;

// A page is the image's path on its first line, then one name,x,y,width,height line for each area.
// Both line endings are read, the last line needs none, and "Down" is found again as "down".
TEST_F(Brushes, PagesCutNamedAreasFromTheRunningText) {
  Png("levels/one/atlas.png", MakeSolid(128, 64, {255, 0, 0, 255}));
  const struct {
    const char* page;
    const char* text;
  } pages[] = {
      {"levels/one/texturepage0.txt", "levels/one/atlas.png\r\nleft,0,0,64,64\r\nright,64,0,64,64\r\n"},
      // Bare line feeds: the image name keeps its last letter.
      {"levels/one/texturepage1.txt", "levels/one/atlas.png\nup,0,0,128,32\nDown,0,32,128,32"},
  };
  for (const auto& p : pages) {
    RomWrite(p.page, p.text);
    krCBrushManager::instanceGet()->texturePageLoad(krCResourceName(p.page, 0), true);
  }
  // Two areas from each page and nothing more: the page image does not take a cache entry of its
  // own.
  EXPECT_EQ(krCBrushManager::instanceGet()->cacheSizeGet(), 4u);
  EXPECT_EQ(OutputCount("Could not load"), 0) << Output();
  const struct {
    const char* name;
    s32 x, y, w, h;
  } brushes[] = {{"left", 0, 0, 64, 64}, {"right", 64, 0, 64, 64}, {"up", 0, 0, 128, 32}, {"down", 0, 32, 128, 32}};
  std::shared_ptr<krCTexture> shared;
  for (const auto& b : brushes) {
    // The hit map is not asked for here. The one found below comes from the flag given to
    // texturePageLoad.
    std::shared_ptr<krCBrush> brush = krCBrushManager::instanceGet()->brushGet(krCResourceName(b.name, 0), false);
    EXPECT_EQ(brush->xGet(), b.x) << b.name;
    EXPECT_EQ(brush->yGet(), b.y) << b.name;
    EXPECT_EQ(brush->widthGet(), b.w) << b.name;
    EXPECT_EQ(brush->heightGet(), b.h) << b.name;
    EXPECT_TRUE(brush->hitMapExistsGet()) << b.name;
  }
  EXPECT_EQ(krCBrushManager::instanceGet()->brushGet(krCResourceName("left", 0), false)->textureGet(),
            krCBrushManager::instanceGet()->brushGet(krCResourceName("right", 0), false)->textureGet());
  EXPECT_EQ(Output(), "");
}

TEST_F(Brushes, TheFirstBrushCachedUnderANameStays) {
  Png("pics/whole.png", MakeSolid(32, 16, {0, 255, 0, 255}));
  Png("atlas.png", MakeSolid(64, 64, {255, 0, 0, 255}));
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  // Loaded whole on demand first: a page naming it later leaves it.
  std::shared_ptr<krCBrush> whole = brushes->brushGet(krCResourceName("pics/whole.png", 0), false);
  EXPECT_EQ(whole->widthGet(), 32);
  EXPECT_FALSE(whole->hitMapExistsGet());
  // Names an area like the brush already cached, and another area twice with different positions,
  // so the x read below tells which entry was kept.
  RomWrite("page.txt", "atlas.png\r\npics/whole.png,0,0,8,8\r\ntwice,0,0,2,2\r\ntwice,4,4,6,6\r\n");
  brushes->texturePageLoad(krCResourceName("page.txt", 0), true);
  // Asking with a hit map this time still returns the cached brush, which was loaded without one.
  EXPECT_EQ(brushes->brushGet(krCResourceName("pics/whole.png", 0), true), whole);
  EXPECT_EQ(brushes->brushGet(krCResourceName("twice", 0), false)->xGet(), 0);
  // Emptied: a holder keeps its brush, the next ask loads anew.
  brushes->cacheClear();
  EXPECT_EQ(brushes->cacheSizeGet(), 0u);
  EXPECT_EQ(whole->widthGet(), 32);
  // The old brush is still held by whole, so its address cannot be reused and a different pointer
  // does mean a new object.
  EXPECT_NE(brushes->brushGet(krCResourceName("pics/whole.png", 0), false), whole);
  EXPECT_EQ(Output(), "");
}

TEST_F(Brushes, EmptyPagesGiveNoBrushesAndOddSizesAreReportedPlainly) {
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  // No text at all, a blank image line followed by an area, and a lone line feed. Without an image
  // name the area line is not used, and no load is tried that could fail.
  for (const char* text : {"", "\r\nname,0,0,2,2\r\n", "\n"}) {
    RomWrite("empty.txt", text);
    brushes->texturePageLoad(krCResourceName("empty.txt", 0), false);
    EXPECT_EQ(brushes->cacheSizeGet(), 0u) << text;
  }
  EXPECT_EQ(OutputCount("Could not load"), 0) << Output();
  Png("atlas.png", MakeSolid(16, 16, {255, 0, 0, 255}));
  RomWrite("odd.txt", "atlas.png\r\nodd,0,0,5,4\r\n");
  brushes->texturePageLoad(krCResourceName("odd.txt", 0), false);
  // The area lies inside the 16 x 16 page, so nothing is cut. Only the odd width 5 draws the
  // report, and the text is compared whole, line ends included.
  EXPECT_EQ(Output(), "ERROR(krCBrush::init) odd width or height is not a multiple of 2 (5,4).\n\r\n");
  EXPECT_EQ(brushes->brushGet(krCResourceName("odd", 0), false)->widthGet(), 5);  // kept as given
}

// An area is held to its page: what reaches past the page is cut (to an even
// size) and told once; an area wholly off it is empty. A page image that
// cannot be read (told by its load) leaves every area empty, untold. Only an
// area with a solid texel on the page can be hit.
TEST_F(Brushes, AreasAreHeldToTheirPage) {
  // (40, 20) falls in "inside" (32 to 47, 16 to 23) and (63, 31) in the part of "right" left after
  // cutting. "before" and "clear" cover no solid texel.
  PngOpaqueAt("atlas.png", 64, 32, {{40, 20}, {63, 31}});
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  RomWrite("page.txt", "atlas.png\r\ninside,32,16,16,8\r\nright,60,28,10,10\r\nfar,65536,0,128,80\r\n"
                       "before,-8,-8,16,16\r\nclear,0,0,16,16\r\n");
  brushes->texturePageLoad(krCResourceName("page.txt", 0), true);
  // The expected areas are the overlaps with the 64 x 32 page. "right" reaches from 60 to 70 and
  // is cut at 64, leaving 4, and from 28 to 38, cut at 32, leaving 4. "before" runs from -8 to 8
  // and keeps 0 to 8. "far" starts beyond the right edge, so x is held at 64 with width 0, while
  // its height is cut from 80 to 32.
  const struct {
    const char* name;
    s32 x, y, w, h;
    bool hit;
    const char* told;  // the report's tail, or none
  } areas[] = {
      {"inside", 32, 16, 16, 8, true, nullptr},
      {"right", 60, 28, 4, 4, true, "right area 60,28 10x10 lies outside its page of 64x32; 60,28 4x4 is used."},
      {"far", 64, 0, 0, 32, false, "far area 65536,0 128x80 lies outside its page of 64x32; 64,0 0x32 is used."},
      {"before", 0, 0, 8, 8, false, "before area -8,-8 16x16 lies outside its page of 64x32; 0,0 8x8 is used."},
      {"clear", 0, 0, 16, 16, false, nullptr},
  };
  for (const auto& a : areas) {
    std::shared_ptr<krCBrush> brush = brushes->brushGet(krCResourceName(a.name, 0), false);
    EXPECT_EQ(brush->xGet(), a.x) << a.name;
    EXPECT_EQ(brush->yGet(), a.y) << a.name;
    EXPECT_EQ(brush->widthGet(), a.w) << a.name;
    EXPECT_EQ(brush->heightGet(), a.h) << a.name;
    EXPECT_EQ(brush->hitAnyGet(), a.hit) << a.name;
    if (a.told) {
      EXPECT_EQ(OutputCount(std::string("ERROR(krCBrushManager::texturePageLoad) page.txt: ") + a.told), 1) << Output();
    }
  }
  EXPECT_EQ(OutputCount("ERROR("), 3) << Output();  // nothing else: no hit outside a texture
  // Drops the three area reports, so the counts at the end concern the unreadable page only.
  OutputClear();
  RomWrite("lost.txt", "missing.png\r\none,0,0,16,16\r\ntwo,16,0,16,16\r\n");
  brushes->texturePageLoad(krCResourceName("lost.txt", 0), true);
  for (const char* name : {"one", "two"}) {
    std::shared_ptr<krCBrush> brush = brushes->brushGet(krCResourceName(name, 0), false);
    EXPECT_EQ(brush->widthGet(), 0) << name;
    EXPECT_EQ(brush->heightGet(), 0) << name;
    EXPECT_FALSE(brush->hitAnyGet()) << name;
  }
  // Both areas rest on one load of the page image, so its failure is told once and not for each
  // area.
  EXPECT_EQ(OutputCount("Could not load the image missing.png."), 1) << Output();
  EXPECT_EQ(OutputCount("lies outside its page"), 0) << Output();
}

TEST_F(Brushes, ParentsAnswerHitQueriesAndAreasShareTheTexture) {
  PngOpaqueAt("hit.png", 8, 4, {{6, 3}});
  Png("pic.png", MakeSolid(4, 2, {0, 0, 255, 255}), false);
  krCBrushManager* brushes = krCBrushManager::instanceGet();
  std::shared_ptr<krCBrush> hit = brushes->brushGet(krCResourceName("hit.png", 0), true);
  // Area positions count from the brush it is cut from: 6 x 2 at (2, 2) reaches the far corner (8,
  // 4) of the picture and so takes in its solid texel (6, 3).
  std::shared_ptr<krCBrush> middle = krCBrushManager::areaBrushCreate(hit, 2, 2, 6, 2);
  std::shared_ptr<krCBrush> picture = brushes->brushGet(krCResourceName("pic.png", 0), false);
  EXPECT_EQ(middle->textureGet(), hit->textureGet());
  EXPECT_TRUE(middle->hitTest(krPoint(4, 1)));  // (2 + 4, 2 + 1)
  EXPECT_FALSE(picture->hitMapExistsGet());
  EXPECT_FALSE(picture->alphaExistsGet());
  // Builds the chain picture, middle, hit. The two checks just above must come first, as they show
  // the picture's own answers without a parent.
  picture->parentBrushSet(middle);
  middle->parentBrushSet(hit);
  // Hit queries answer from the end of the chain, at its own position...
  EXPECT_TRUE(picture->hitMapExistsGet());
  EXPECT_TRUE(picture->alphaExistsGet());
  // (6, 3) lies outside the 4 x 2 picture itself but is the solid texel of hit. (4, 1), which
  // middle answered with true on its own, is now looked up in hit, where that texel is clear.
  EXPECT_TRUE(picture->hitTest(krPoint(6, 3)));
  EXPECT_FALSE(picture->hitTest(krPoint(4, 1)));
  // ...the hit size from the direct parent only.
  EXPECT_EQ(picture->hitWidthGet(), 6);
  EXPECT_EQ(picture->hitHeightGet(), 2);
  EXPECT_EQ(middle->hitWidthGet(), 8);
  std::shared_ptr<krCBrush> alpha = krCBrush::alpha8BrushFromHitMapCreate(hit);
  EXPECT_EQ(alpha->widthGet(), 8);
  EXPECT_EQ(alpha->heightGet(), 4);
  // The brush keeps the 8 x 4 size of its source, while the texture beneath is padded to the
  // minimum width of 16.
  EXPECT_EQ(alpha->textureGet()->textureWidthGet(), 16);
  EXPECT_EQ(Output(), "");
}

}  // namespace
