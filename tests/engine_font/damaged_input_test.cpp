// Outside data the font library reads, made random: text bytes in every
// encoding with markup on, and font records with random bytes flipped. Nothing
// may read outside its input (the sanitizer build checks that) and every
// layout stays inside its own arrays.
#include <memory>
#include <random>
#include <string>

#include "font_fixture.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"

namespace {

const char* EchoMarkup(const char* text, u32 count, void*) {
  static std::string replacement;
  replacement.assign(text, count);
  return count % 3 == 0 ? nullptr : replacement.c_str();
}

struct DamagedInputTest : FontLibTest {};

TEST_F(DamagedInputTest, RandomTextLaysOutInsideItsArraysInEveryEncoding) {
  std::unique_ptr<CKvZrFont> font(KvZrFontCreateTTF("rom://DejaVuSansMono.ttf", 9, 8));
  ASSERT_TRUE(font);
  KvZrFontState* state = KvZrFontStateGet();
  state->font = font.get();
  state->markup = EchoMarkup;
  std::mt19937 random(1234);
  const u32 encodings[] = {kKvZrEncodingUtf8, kKvZrEncodingUtf16, kKvZrEncodingSingleByte};
  const u32 flags[] = {0, 0x2, 0x4, 0x8, 0x10, 0x100};
  KvZrFontLayout layout;
  for (int round = 0; round < 600; ++round) {
    std::string text(random() % 64, '\0');
    for (char& c : text) {
      u32 pick = random() % 8;
      c = pick == 0 ? '{' : pick == 1 ? '}' : pick == 2 ? ' ' : pick == 3 ? '\n' : char(random());
    }
    // The text is its own heap block, so reading past it is caught.
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), exact.get());
    state->encoding = encodings[round % 3];
    state->flags = flags[(round / 3) % 6];
    state->boxWidth = s32(random() % 200);
    state->alignX = round % 4;
    state->alignY = round % 3;
    KvZrFontLayoutText(&layout, exact.get(), s32(text.size()));
    for (u32 line = 0; line < layout.GetNumLines(); ++line) {
      u32 end = layout.GetLineEnd(line);
      ASSERT_TRUE(end == 0xFFFFFFFFu || end < layout.characters.Count());
    }
    // The newest glyphs of the frame go into the cache, then age.
    for (const KvZrFontLayoutChar& c : layout.characters)
      if (c.glyph < font->glyphs.Count()) KvZrFontGlyphCacheLookup(font->glyphCache, c.glyph);
    KvZrFontGlyphCacheUpdate();
  }
  state->font = nullptr;
}

TEST_F(DamagedInputTest, FontRecordsWithRandomBytesFailOrReadWithinTheFile) {
  // A cached bitmap font at 3.4.5 with a paged map: every part of the record
  // has counts and sizes that a flipped byte can make absurd.
  Bytes b;
  b.u32v(1).u32v(0).u32v(0).u32v(0).u16v(12).u8v(4).u8v(1).u8v(0).u32v(0).u16v(0);
  b.u32v(0).u32v(1).u32v(1);  // paged map: 1 page, present
  for (int w = 0; w < 8; ++w) b.u32v(w == 3 ? 0x0000000Fu : 0u);  // 'a' to 'd'
  for (u32 g = 0; g < 4; ++g) b.u16v(g);
  b.u32v(4);
  for (u32 g = 0; g < 4; ++g) b.u8v(6).u16v(0).u16v(g * 6).u16v(0).u8v(0);
  b.u8v(1).u32v(u32(-1)).u16v(6).u16v(0xFFFF).u8v(0).u8v(0).u32v(1).u32v(12);
  for (int r = 0; r < 12; ++r) b.u32v(0xA5A5A5A5u);
  b.u32v(0);
  std::mt19937 random(99);
  KvZrFontLayout layout;
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = b;
    for (int flips = 1 + int(random() % 3); flips > 0; --flips) damaged.b[random() % damaged.b.size()] = u8(random());
    auto font = std::make_unique<CKvZrFont>();
    Read("damaged.bin", damaged.b, [&] { font->Serialise(); }, 0x030405);
    KvZrFontStateGet()->font = font.get();
    KvZrFontLayoutText(&layout, "abcd e", -1);
    if (font->glyphCache)
      for (const KvZrFontLayoutChar& c : layout.characters)
        if (c.glyph < font->glyphs.Count()) KvZrFontGlyphCacheLookup(font->glyphCache, c.glyph);
    KvZrFontGlyphCacheUpdate();
    KvZrFontStateGet()->font = nullptr;
  }
  enginehost::ClearShown();
}

}  // namespace
