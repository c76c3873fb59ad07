// A game module that starts the font library, makes a TrueType font from
// [probe] font at [probe] size points, lays out [probe] text in a box
// [probe] box pixels wide and writes what it got to ram://report.txt:
//   lines=<n>, line<k>=<first>,<last>, char<k>=<glyph>,<width>,<x>,<y>
//   lineheight=, cellwidth=, cellsperrow=
//   cell<c>=<slot>:<texels of the character's cache cell, 4 hex digits each>
//   for each character of [probe] cells, after one glyph-cache update
//   kern=<x of the second character of [probe] pair laid out alone>
// or font=none when no font could be made.
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "kvcrt/api/kv_api.h"

namespace {

std::string Setting(const char* key) {
  char value[512] = "";
  vktConfigGetString("probe", key, value);
  return value;
}

s32 IntSetting(const char* key, s32 fallback) {
  s32 value = fallback;
  if (vktConfigGetInt("probe", key, &value) != 0) value = fallback;
  return value;
}

void Append(std::string& report, const char* format, long a, long b = 0, long c = 0, long d = 0) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  report += line;
}

void Write(const std::string& report) {
  vktFile* file = vktFileOpen("ram://report.txt", "wb");
  if (!file) return;
  vktFileWrite(report.data(), 1, report.size(), file);
  vktFileClose(file);
}

}  // namespace

int main(int, char**) {
  KvZrFontInit();
  std::string report;
  CKvZrFont* font = KvZrFontCreateTTF(Setting("font").c_str(), IntSetting("size", 12), IntSetting("slots", -1));
  if (!font) {
    Write("font=none\n");
    KvZrFontTerminate();
    return 0;
  }
  KvZrFontState* state = KvZrFontStateGet();
  state->font = font;
  state->lineSpacing = font->lineSpacing;
  state->characterSpacing = font->characterSpacing;
  state->boxWidth = IntSetting("box", 1000);
  KvZrFontLayout layout;
  std::string text = Setting("text");
  KvZrFontLayoutText(&layout, text.c_str(), -1);
  Append(report, "lines=%ld\n", layout.GetNumLines());
  for (u32 l = 0; l < layout.GetNumLines(); ++l)
    Append(report, "line%ld=%ld,%ld\n", l, layout.GetLineStart(l), layout.GetLineEnd(l));
  for (u32 k = 0; k < layout.characters.Count(); ++k) {
    const KvZrFontLayoutChar& c = layout.characters[k];
    char line[96];
    std::snprintf(line, sizeof line, "char%u=%u,%u,%d,%d\n", k, c.glyph, c.width, c.x, c.y);
    report += line;
  }
  KvZrFontGlyphCache* cache = font->glyphCache;
  Append(report, "lineheight=%ld\ncellwidth=%ld\ncellsperrow=%ld\n", font->lineHeight, cache->cellWidth,
         cache->cellsPerRow);
  std::string cells = Setting("cells");
  for (char c : cells) KvZrFontGlyphCacheLookup(cache, font->GlyphFor(static_cast<u8>(c)));
  KvZrFontGlyphCacheUpdate();
  for (char c : cells) {
    u16 slot = font->glyphs[font->GlyphFor(static_cast<u8>(c))].Slot();
    Append(report, "cell%c=%ld:", c, slot);
    u32 x = cache->cellWidth * (slot % cache->cellsPerRow), y = font->lineHeight * (slot / cache->cellsPerRow);
    for (u32 r = 0; r < font->lineHeight; ++r)
      for (u32 k = 0; k < cache->cellWidth; ++k) {
        u16 texel;
        std::memcpy(&texel, cache->image.mTexels + (y + r) * cache->image.mPitch + (x + k) * 2, 2);
        Append(report, "%04lx", texel);
      }
    report += "\n";
  }
  std::string pair = Setting("pair");
  if (pair.size() == 2) {
    state->boxWidth = 1000;
    KvZrFontLayoutText(&layout, pair.c_str(), -1);
    Append(report, "kern=%ld\n", layout.characters[1].x);
  }
  delete font;
  KvZrFontTerminate();
  Write(report);
  return 0;
}
