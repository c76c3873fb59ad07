// The renderer's own overlays drawn in the real host and read back from the
// window: print strings in the debug font (read back as text by matching each
// 6-pixel cell against the font's glyph table), their escapes, the frame-rate
// string and the cursor cross.
#include <cstdio>
#include <cstring>

#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_overlay.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"
#include "../graphics_probe/probe_report.h"
#include "renderer_probe.h"

using namespace kvgl;
using probe::g_report;
using probe::Setting;

namespace {

// A part of the window (all of it by default) read back; coordinates are the
// window's, counted from the top.
struct Window {
  u8* pixels = nullptr;
  s32 left = 0, top = 0, width = 0, height = 0;
  s32 threshold = 64;  // a channel above it is lit
  Window(s32 x = 0, s32 y = 0, s32 w = 0, s32 h = 0) : left(x), top(y), width(w), height(h) {
    if (width == 0) width = s32(g_kvZr->deviceWidth);
    if (height == 0) height = s32(g_kvZr->deviceHeight);
    pixels = static_cast<u8*>(kvcrt::malloc(size_t(width) * height * 4));
    u8* bottomUp = static_cast<u8*>(kvcrt::malloc(size_t(width) * height * 4));
    ::glReadPixels(left, s32(g_kvZr->deviceHeight) - top - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp);
    for (s32 row = 0; row < height; ++row)
      std::memcpy(pixels + size_t(row) * width * 4, bottomUp + size_t(height - 1 - row) * width * 4, size_t(width) * 4);
    kvcrt::free(bottomUp);
  }
  ~Window() { kvcrt::free(pixels); }
  const u8* At(s32 x, s32 y) const { return pixels + (size_t(y - top) * width + (x - left)) * 4; }
  bool Lit(s32 x, s32 y) const {
    if (x < left || y < top || x >= left + width || y >= top + height) return false;
    const u8* p = At(x, y);
    return p[0] > threshold || p[1] > threshold || p[2] > threshold;
  }
};

// The text of one line of glyphs starting at (x, y): each 6-pixel cell's
// lit pixels matched against the glyph rows; '?' for a cell that matches none.
void ReportText(const char* key, const Window& w, s32 x, s32 y, s32 cells) {
  char text[256];
  s32 n = 0;
  for (s32 cell = 0; cell < cells && n < 255; ++cell) {
    u8 rows[7];
    for (s32 r = 0; r < 7; ++r) {
      rows[r] = 0;
      for (s32 bit = 0; bit < 8; ++bit)
        if (w.Lit(x + cell * 6 + bit, y + r) && bit < 6) rows[r] = u8(rows[r] | (1u << bit));
    }
    char found = '?';
    for (s32 c = 32; c < 127 && found == '?'; ++c) {
      bool same = true;
      for (s32 r = 0; r < 7; ++r) same &= (kKvZrDebugFontGlyphs[c][r] & 0x3F) == rows[r];
      if (same) found = char(c);
    }
    text[n++] = found;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = 0;
  g_report.Add("%s=%s\n", key, text);
}

void ReportColour(const char* key, const Window& w, s32 x, s32 y) {
  const u8* p = w.At(x, y);
  g_report.Add("%s=%d,%d,%d\n", key, p[0], p[1], p[2]);
}

void Clear() {
  KvZrSetClearColour(0, 0, 0, 255);
  KvZrClear(3);
}

// Lit runs along a row or column through the pointer, as "from-to" pairs.
void ReportRuns(const char* key, const Window& w, s32 x, s32 y, bool horizontal, s32 from, s32 to) {
  g_report.Add("%s=", key);
  bool inRun = false, first = true;
  for (s32 i = from; i <= to + 1; ++i) {
    const bool lit = i <= to && (horizontal ? w.Lit(i, y) : w.Lit(x, i));
    if (lit && !inRun) {
      g_report.Add(first ? "%d" : ",%d", i);
      first = false;
    }
    if (!lit && inRun) g_report.Add("-%d", i - 1);
    inRun = lit;
  }
  g_report.Add("\n");
}

}  // namespace

void Overlay() {
  char name[64];
  Setting("case", name);
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  g_report.Add("apimode=%u\n", s.apiMode);
  Clear();

  if (!std::strcmp(name, "glyphs")) {
    KvZrPrintString(0, 0, "A0", 0);
    KvZrPrintString(0, 8, "a``b`zc", 0);  // a doubled backquote, an unknown escape
    KvZrPrintString(1, 16, "\tT", 0);      // a tab moves to x = 32
    KvZrFlush();
    Window w;
    ReportText("line0", w, 0, 0, 4);
    ReportText("line1", w, 0, 8, 8);
    ReportText("tab", w, 32, 16, 2);
    // 'A' row 0 is 0x08: only x = 3 lit.
    g_report.Add("arow0=%d%d%d%d%d%d\n", w.Lit(0, 0), w.Lit(1, 0), w.Lit(2, 0), w.Lit(3, 0), w.Lit(4, 0), w.Lit(5, 0));
    ReportColour("awhite", w, 3, 0);
    g_report.Add("zeroleft=%d,%d\n", w.Lit(6 + 1, 1), w.Lit(6 + 5, 1));
  } else if (!std::strcmp(name, "colours")) {
    KvZrPrintString(0, 0, "P`xff0000Q", 0);
    KvZrPrintString(0, 8, "`x00ff00G`x0000ffR`1W", 0);
    KvZrFlush();
    Window w;
    ReportText("line0", w, 0, 0, 3);
    ReportColour("p", w, 1, 0);  // 'P' row 0 "####." starts at x = 1
    ReportColour("q", w, 8, 0);  // 'Q' row 0 ".###." at x = 6 + 2
    ReportColour("green", w, 1, 9);   // 'G' row 1 "#...."
    ReportColour("red", w, 6 + 1, 8);  // 'R' row 0 "####."
    ReportColour("white", w, 12 + 1, 8);  // 'W' row 0 "#...#"
  } else if (!std::strcmp(name, "inverse")) {
    KvZrPrintString(0, 0, "`iT", 0);
    KvZrPrintString(0, 16, "T", 0);  // the next string is normal again
    KvZrFlush();
    Window w;
    ReportColour("box", w, 1, 1);    // 'T' row 1 "..#.." : x = 1 is not glyph
    ReportColour("glyph", w, 3, 1);  // x = 3 is glyph: black on the box
    ReportColour("next", w, 3, 17);
    ReportColour("nextbox", w, 1, 17);
  } else if (!std::strcmp(name, "wrap")) {
    char line[31];
    std::memset(line, 'A', 30);
    line[30] = 0;
    KvZrPrintString(0, 0, line, 0);
    KvZrPrintString(0, 24, line, 1);
    KvZrFlush();
    Window w;
    ReportText("cut", w, 0, 0, 30);
    ReportText("cutnext", w, 0, 8, 30);
    ReportText("wrap", w, 0, 24, 30);
    ReportText("wrapnext", w, 2, 32, 30);
    // The wrapped line starts at x = 2: its first 'A' lights x = 5, not 3.
    g_report.Add("wrapat=%d,%d\n", w.Lit(3, 32), w.Lit(5, 32));
  } else if (!std::strcmp(name, "long")) {
    char* text = static_cast<char*>(kvcrt::malloc(3001));
    std::memset(text, 'B', 3000);
    text[3000] = 0;
    KvZrPrintString(0, 0, "A", 0);
    KvZrPrintString(0, 8, text, 1);
    KvZrPrintString(0, 16, "C", 0);
    kvcrt::free(text);
    KvZrFlush();
    Window w;
    ReportText("line0", w, 0, 0, 4);
    ReportText("line1", w, 0, 8, 4);
    ReportText("line2", w, 0, 16, 4);
  } else if (!std::strcmp(name, "fps")) {
    const u32 times[2] = {1000 * 4096 / 60, 16 * 4096};
    for (u32 i = 0; i < 2; ++i) {
      char text[32];
      KvZrFrameRateFormat(times[i], text);
      g_report.Add("format%u=%s\n", i, text + 2);
      g_report.Add("boxed%u=%d\n", i, text[0] == '`' && text[1] == 'a');
      Clear();
      s.frameTime = times[i];
      s.renderFlags |= KVZR_RF_FRAME_RATE;
      KvZrOverlaysBeforeSwap();
      KvZrFlush();  // the pending clear of the next case
      Window w;
      char key[16];
      std::snprintf(key, sizeof key, "shown%u", i);
      ReportText(key, w, 0, 0, 12);
    }
  } else if (!std::strcmp(name, "cursor")) {
    KvZrFlush();
    KvZrCursorDraw();
    const s32 px = vktPointerGetX(), py = vktPointerGetY();
    Window w(px - 48, py - 48, 97, 97);
    w.threshold = 16;  // blue at a fifth of full strength over black
    g_report.Add("pointer=%d,%d\n", px, py);
    ReportRuns("row", w, px, py, true, px - 40, px + 40);
    ReportRuns("column", w, px, py, false, py - 40, py + 40);
    ReportRuns("thickness", w, px - 20, py, false, py - 5, py + 5);
    ReportColour("colour", w, px - 20, py);
    ReportColour("centre", w, px, py);
  }
  KvZrTerminate();
}
