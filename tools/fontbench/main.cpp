// fontbench: lays out a 2,000-character Latin paragraph in a box with a warm
// DejaVu Sans font (kerning on) through the font library, beside a plain loop
// over FreeType alone on the same text (glyph index, advance from a table
// filled once, kerning per pair, greedy wrap at blanks); prints both rates and
// the ratio of their times.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_host.h"
#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_layout.h"
#include "tool_args.h"

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPoints = 12;
constexpr int kBoxWidth = 600;

// The fixed starting state gives the same words in each run, so timings of different runs compare
// the same text.
std::string Paragraph() {
  static const char* const kWords[] = {"The",   "lantern", "in",      "attic", "was",  "hidden", "behind",
                                       "a",     "dusty",   "mirror,", "Vera",  "AVOW", "quietly", "noted.",
                                       "Clock", "keys",    "and",     "old",   "maps", "to",     "yellow"};
  std::string text;
  unsigned state = 7;
  while (text.size() < 2000) {
    state = state * 1103515245u + 12345u;
    // Uses the high bits because the low bits of such a generator repeat after a short cycle.
    text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
    text += ' ';
  }
  // Cuts to exactly 2000 characters, possibly inside the last word.
  text.resize(2000);
  return text;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// FreeType alone: the same measurements the layout makes, and nothing more.
struct FreeTypeLoop {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int advance[256] = {};
  bool ok = false;

  FreeTypeLoop() {
    // The size is in 1/64 point: 12 points at 160 dpi is about 26.7 pixels. A failure at any step
    // leaves ok false, and the destructor frees whatever was made.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kFontFile, 0, &face) ||
        FT_Set_Char_Size(face, 0, kPoints * 64, 160, 160))
      return;
    // Filled once so that Run does not load glyphs; a character that fails to load keeps an
    // advance of 0.
    for (int c = 0; c < 256; ++c)
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) == 0) advance[c] = int(face->glyph->advance.x >> 6);
    ok = true;
  }
  ~FreeTypeLoop() {
    // The face goes first, because closing the library also destroys the faces it still holds.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Returns the line count, so the work cannot be dropped.
  int Run(const std::string& text) {
    // x runs on through the whole text without a reset; the width of the current line is x -
    // lineStartX.
    int x = 0, lines = 1, lineStartX = 0;
    int blankX = -1;
    FT_UInt previous = 0;
    for (unsigned char c : text) {
      FT_UInt index = FT_Get_Char_Index(face, c);
      // Glyph index 0 means there is no previous character or no glyph, so there is no pair to
      // kern.
      if (previous && index) {
        FT_Vector kern;
        if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) x += int(kern.x >> 6);
      }
      // Marks the place just after the blank, so the blank stays on the old line and the next word
      // starts the new one.
      if (c == ' ') blankX = x + advance[c];
      x += advance[c];
      // Example: with blankX at 590 and x reaching 605, the next line starts at 590 and is already
      // 15 pixels wide. A word wider than the box has no blank to break at and simply runs over.
      if (c != ' ' && x - lineStartX > kBoxWidth && blankX > lineStartX) {
        lineStartX = blankX;
        blankX = -1;
        ++lines;
      }
      previous = index;
    }
    return lines;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: fontbench [rounds 1-1000000]   (default 2000)";
  tool_args::HelpCheck(argc, argv, usage);
  tool_args::AtMost(argc, argv, 1, usage);
  const int rounds = argc > 1 ? static_cast<int>(tool_args::Number(argv[1], 1, 1000000, usage)) : 2000;
  enginehost::Options options;
  // The plain loop kerns each pair, so kerning is turned on here to make the library do the same
  // work.
  options.config = "[ZrFont]\nEnableTTFKerning = 1\n";
  std::string why;
  if (!enginehost::Start(options, &why)) {
    std::fprintf(stderr, "fontbench: the host did not start (%s)\n", why.c_str());
    return 1;
  }
  std::string fontBytes = enginehost::ReadFile(kFontFile);
  if (fontBytes.empty()) {
    std::fprintf(stderr, "fontbench: %s is missing (fonts-dejavu-core)\n", kFontFile);
    return 1;
  }
  enginehost::WriteFile(enginehost::RomFolder() + "/dejavusans.ttf", fontBytes);
  KvZrFontInit();
  CKvZrFont* font = KvZrFontCreateTTF("rom://dejavusans.ttf", kPoints, -1);
  FreeTypeLoop plain;
  if (!font || !plain.ok) {
    std::fprintf(stderr, "fontbench: the font could not be made\n");
    return 1;
  }
  const std::string text = Paragraph();
  KvZrFontState* state = KvZrFontStateGet();
  state->font = font;
  // Must match the width the plain loop wraps at, or the two would not be doing comparable work.
  state->boxWidth = kBoxWidth;
  state->lineSpacing = font->lineSpacing;
  KvZrFontLayout layout;
  KvZrFontLayoutText(&layout, text.c_str(), -1);  // warm: every glyph and kerning pair made
  int plainLines = plain.Run(text);

  // The two take turns in blocks; each keeps its best block.
  const int block = rounds / 10 > 0 ? rounds / 10 : 1;
  double bestLayout = 1e9, bestPlain = 1e9;
  // Collects the line counts of both sides and is tested at the end, so the timed work has a
  // result that is used.
  long sink = 0;
  for (int done = 0; done < rounds; done += block) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < block; ++r) {
      KvZrFontLayoutText(&layout, text.c_str(), -1);
      sink += layout.GetNumLines();
    }
    // Time per layout; keeping the smallest drops blocks slowed down by other load on the machine.
    bestLayout = std::min(bestLayout, Seconds(start) / block);
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < block; ++r) sink += plain.Run(text);
    bestPlain = std::min(bestPlain, Seconds(start) / block);
  }
  std::printf("text: %zu characters in a %d px box, DejaVu Sans %d pt, kerning on (%u pairs cached)\n", text.size(),
              kBoxWidth, kPoints, font->kerningPairs.Count());
  std::printf("KvZrFontLayoutText: %10.0f layouts/s  %8.2f us each  (%u lines)\n", 1 / bestLayout, bestLayout * 1e6,
              layout.GetNumLines());
  std::printf("FreeType loop:      %10.0f layouts/s  %8.2f us each  (%d lines)\n", 1 / bestPlain, bestPlain * 1e6,
              plainLines);
  // Above 1 the library is slower than the plain loop; 2.00 means it takes twice as long.
  std::printf("ratio (layout time / FreeType time): %.2f  (target: at most 2.00)\n", bestLayout / bestPlain);
  if (sink == 42) std::printf("\n");
  // Undoes the setup in reverse: the font, then the font library, then the host.
  delete font;
  KvZrFontTerminate();
  enginehost::Stop();
  return 0;
}
