// A game module that starts the font library, makes a TrueType font from
// [probe] font at [probe] size points, lays out [probe] text in a box
// [probe] box pixels wide and writes what it got to ram://report.txt:
//   lines=<n>, line<k>=<first>,<last>, char<k>=<glyph>,<width>,<x>,<y>
//   lineheight=, cellwidth=, cellsperrow=
//   cell<c>=<slot>:<texels of the character's cache cell, 4 hex digits each>
//   for each character of [probe] cells, after one glyph-cache update
//   kern=<x of the second character of [probe] pair laid out alone>
// or font=none when no font could be made.
// With [probe] draw = 1 the renderer is started first and the laid-out text is
// drawn at (4, 4) through KvZrFontDrawLayout with the font's page material,
// white on black; the cells are then drawn by the flush, not by hand, and the
// report adds drawn=<characters taken> and, from the pixels read back,
//   secondline=<the layout indices KvZrFontDrawLayout gives for line 1>
//   ink<k>=<pixels with ink inside character k's rectangle>
//   inkoutside=<pixels with ink outside every character's rectangle>
// [probe] frames = N draws the text in N frames and reports the last.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "tests/support/probe_support.h"

namespace {

using probe::IntSetting;
using probe::Setting;

void Append(std::string& report, const char* format, long a, long b = 0, long c = 0, long d = 0) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  report += line;
}

void Write(const std::string& report) { probe::WriteFile("ram://report.txt", report.data(), report.size()); }

constexpr s16 kTextX = 4, kTextY = 4;
constexpr u32 kMostDrawn = 64;

// One quad per character the font library took, its corners in the order of
// its texture coordinates; flushed, so the glyph cache update runs first.
void Draw(CKvZrFont* font, const KvZrFontLayout& layout, std::string& report) {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
  KvZrSetMaterial(font->GetPageMaterial(0));
  u32* indices = nullptr;
  u32 taken = KvZrFontDrawLayout(&layout, -1, 0, &indices);
  Append(report, "drawn=%ld\n", taken);
  // The second line alone, queued nowhere: its indices only.
  u32* secondLine = nullptr;
  const u32 second = KvZrFontDrawLayout(&layout, 1, 0, &secondLine);
  report += "secondline=";
  for (u32 i = 0; i < second; ++i) Append(report, i ? ",%ld" : "%ld", secondLine[i]);
  report += "\n";
  KvZrFontDrawLayout(&layout, -1, 0, &indices);  // the whole text's streams again
  static s16 positions[kMostDrawn * 8];
  static u8 colours[kMostDrawn * 16];
  if (taken > kMostDrawn) taken = kMostDrawn;
  for (u32 i = 0; i < taken; ++i) {
    KvZrFontRect r;
    layout.GetCharRect(&r, indices[i]);
    const s16 x = s16(kTextX + r.x), y = s16(kTextY + r.y), w = r.width, h = r.height;
    const s16 corners[8] = {x, y, x, s16(y + h), s16(x + w), s16(y + h), s16(x + w), y};
    std::memcpy(positions + i * 8, corners, sizeof corners);
  }
  std::memset(colours, 255, sizeof colours);
  KvZrSetVertStreamScreenSpace(positions, s32(taken * 4), 3);
  KvZrSetColourStream(colours, s32(taken * 4));
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, s32(taken * 4));
  KvZrFlush();

  const s32 width = s32(g_kvZr->deviceWidth), height = s32(g_kvZr->deviceHeight);
  static u8 pixels[256 * 256 * 4];
  if (width * height > 256 * 256) return;
  ::glReadPixels(0, 0, width, height, kvgl::GL_RGBA, kvgl::GL_UNSIGNED_BYTE, pixels);
  long outside = 0;
  std::vector<long> ink(layout.characters.Count(), 0);
  for (s32 y = 0; y < height; ++y)
    for (s32 x = 0; x < width; ++x) {
      const u8* p = pixels + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
      if (p[0] < 64) continue;
      bool found = false;
      for (u32 k = 0; k < layout.characters.Count() && !found; ++k) {
        KvZrFontRect r;
        layout.GetCharRect(&r, k);
        if (x >= kTextX + r.x && x < kTextX + r.x + r.width && y >= kTextY + r.y && y < kTextY + r.y + r.height) {
          ++ink[k];
          found = true;
        }
      }
      if (!found) ++outside;
    }
  for (u32 k = 0; k < ink.size(); ++k) Append(report, "ink%ld=%ld\n", k, ink[k]);
  Append(report, "inkoutside=%ld\n", outside);
  KvZrSwapBuffers();
}

}  // namespace

int main(int, char**) {
  const bool draw = IntSetting("draw", 0) != 0;
  if (draw && !KvZrInit()) {
    Write("renderer=none\n");
    return 0;
  }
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
  if (draw) {
    const int frames = IntSetting("frames", 1);
    for (int frame = 1; frame <= frames; ++frame) {
      std::string drawn;
      Draw(font, layout, drawn);
      if (frame == frames) report += drawn;
    }
  }
  KvZrFontGlyphCache* cache = font->glyphCache;
  Append(report, "lineheight=%ld\ncellwidth=%ld\ncellsperrow=%ld\n", font->lineHeight, cache->cellWidth,
         cache->cellsPerRow);
  std::string cells = Setting("cells");
  for (char c : cells) KvZrFontGlyphCacheLookup(cache, font->GlyphFor(static_cast<u8>(c)));
  if (!draw) KvZrFontGlyphCacheUpdate();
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
  if (draw) KvZrTerminate();
  Write(report);
  return 0;
}
