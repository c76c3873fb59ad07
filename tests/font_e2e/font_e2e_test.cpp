// A TrueType font made, laid out and cached by a real game module in the real
// host: the module reports lines, positions and cache cells, which must match
// FreeType's own advances, kerning and bitmaps at the same size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

// Each test writes its settings to app.kcf, and Run starts the copied host and turns the
// report.txt it leaves into a map of keys and values. FreeTypeSans loads the same font file
// directly and works out the advances, kerning and cell bitmaps to expect, so the tests hold few
// fixed pixel values. Run replaces the map on each call, so it must come before the checks that
// read it.
const fs::path kBin = VKT_BIN_DIR;
const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Owns one FreeType library and one face at a fixed size. Glyph calls share the face's single
// glyph slot, so each method loads its character anew.
struct FreeTypeSans {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeSans(int points) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, kSans, 0, &face);
    // Sizes are in 1/64 point and a width of 0 means the same as the height. At 160 dpi 12 points
    // are 12 * 160 / 72, about 26.7 pixels.
    FT_Set_Char_Size(face, 0, points * 64, 160, 160);
  }
  ~FreeTypeSans() {
    // The face goes before the library, which would otherwise free the face itself and leave this
    // call with a dead pointer.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  int Advance(char c) {
    FT_Load_Char(face, u_char(c), FT_LOAD_DEFAULT);
    // Advances are in 1/64 pixel; the shift gives whole pixels, so 1088 becomes 17.
    return int(face->glyph->advance.x >> 6);
  }
  // Gives the change in distance between a and b in whole pixels; a negative value pulls them
  // together.
  int Kerning(char a, char b) {
    FT_Vector v;
    FT_Get_Kerning(face, FT_Get_Char_Index(face, u_char(a)), FT_Get_Char_Index(face, u_char(b)), FT_KERNING_DEFAULT, &v);
    return int(v.x >> 6);
  }
  // The cell in RGBA_4444 hex as the module prints it.
  std::string Cell(char c, int width, int height) {
    // Texels outside the glyph's bitmap stay 0, while those inside it get white even where their
    // coverage is 0.
    std::vector<unsigned> cell(size_t(width * height), 0);
    FT_Load_Char(face, u_char(c), FT_LOAD_DEFAULT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& b = face->glyph->bitmap;
    // The left bearing is kept within the cell: a negative one becomes 0, and a large one is
    // lowered until the bitmap's right edge fits. A bitmap wider than the cell starts at 0 and is
    // cut by the loop.
    int dx = std::max(0, std::min<int>(face->glyph->bitmap_left, width - int(b.width)));
    // The baseline lies at the ascender's height below the cell's top. With an ascender of 25 and
    // a bitmap reaching 20 above the baseline, the first row is 5.
    int dy = std::max(0, int(face->size->metrics.ascender >> 6) - face->glyph->bitmap_top);
    // Rows and columns beyond the cell are dropped. Coverage of 8 bits is cut to the 4 alpha bits
    // under white, so 0x80 gives 0xFFF8.
    for (int r = 0; r < int(b.rows) && dy + r < height; ++r)
      for (int x = 0; x < int(b.width) && dx + x < width; ++x)
        cell[size_t((dy + r) * width + dx + x)] = 0xFFF0u | (b.buffer[r * b.pitch + x] >> 4);
    std::string hex;
    char four[8];
    for (unsigned t : cell) {
      std::snprintf(four, sizeof four, "%04x", t);
      hex += four;
    }
    return hex;
  }
};

// GoogleTest builds a new fixture for each test, so the folders are not shared between tests, but
// several runs inside one test do share them.
struct FontRun : ::testing::Test {
  TempFolder data{"font-data"};
  TempFolder work{"font-work"};
  std::map<std::string, std::string> report;

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "font_probe.q86", data.path / "probe.q86");
    fs::create_directories(data.path / "fonts");
    fs::copy_file(kSans, data.path / "fonts" / "dejavusans.ttf");
    // With an exit code of 9 a loader failure cannot pass the check for status 0 in Run.
    data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\n");
  }
  // gles 0: the module starts no renderer; 1 or 2: it draws headless on that
  // OpenGL ES version (Mesa through EGL, no display).
  void Run(const std::string& kcf, int gles = 0) {
    data.Write("app.kcf", kcf);
    std::vector<std::string> env;
    if (gles) {
      data.Write("vkt.kcf", "[vkt]\nLoaderFailureExitCode = 9\nWinWidth = 160\nWinHeight = 96\nSysGlesVersion = " +
                                std::to_string(gles) + "\nMemSize6 = 16777216\n");
      env = {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    }
    // The old report goes first, so that a run which writes none cannot pass on the results of the
    // run before it.
    fs::remove(work.path / "report.txt");
    report.clear();
    ProgramResult r = RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, env, 120);
    // A failed ASSERT leaves Run but not the test that called it.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(ReadWholeFile(work.path / "report.txt"));
    for (std::string line; std::getline(lines, line);) {
      // The line is split at its first "=", so the value may contain more of them; lines without
      // one are skipped.
      size_t at = line.find('=');
      if (at != std::string::npos) report[line.substr(0, at)] = line.substr(at + 1);
    }
    ASSERT_FALSE(report.empty()) << r.out << r.err;
  }
  // Takes the third of the four numbers reported for character k, its x position.
  int CharX(int k) {
    int glyph, width, x, y;
    std::sscanf(report["char" + std::to_string(k)].c_str(), "%d,%d,%d,%d", &glyph, &width, &x, &y);
    return x;
  }
};

TEST_F(FontRun, TextWrapsAtTheBlankAndTheCachedCellsEqualFreeTypesBitmaps) {
  FreeTypeSans sans(12);
  // The box is exactly as wide as "AB C", so the D no longer fits and the line has to break at the
  // blank.
  int fits = sans.Advance('A') + sans.Advance('B') + sans.Advance(' ') + sans.Advance('C');
  Run("[probe]\nfont = fonts/dejavusans.ttf\nsize = 12\ntext = AB CD\nbox = " + std::to_string(fits) +
      "\ncells = AB\n");
  EXPECT_EQ(report["lines"], "2");
  // Lines are given as first and last character index: the blank, index 2, stays at the end of the
  // first line.
  EXPECT_EQ(report["line0"], "0,2");
  EXPECT_EQ(report["line1"], "3,4");
  // The C begins the second line, so its x starts again at 0 and the D follows by one advance.
  EXPECT_EQ(CharX(3), 0);
  EXPECT_EQ(CharX(4), sans.Advance('C'));
  int height = std::stoi(report["lineheight"]), width = std::stoi(report["cellwidth"]);
  EXPECT_EQ(report["cellA"], "1:" + sans.Cell('A', width, height));
  EXPECT_EQ(report["cellB"], "2:" + sans.Cell('B', width, height));
}

TEST_F(FontRun, DrawnLayoutPutsInkInBothLinesGlyphsAndNowhereElse) {
  FreeTypeSans sans(12);
  int fits = sans.Advance('A') + sans.Advance('B') + sans.Advance(' ') + sans.Advance('C');
  // The fixed-function path (OpenGL ES 1.1) and generated shaders (2.0).
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    Run("[probe]\nfont = fonts/dejavusans.ttf\nsize = 12\ntext = AB CD\nbox = " + std::to_string(fits) +
            "\ncells = AB\ndraw = 1\n",
        gles);
    ASSERT_EQ(report["lines"], "2");
    // The blank counts as drawn although it leaves no ink.
    EXPECT_EQ(report["drawn"], "5");
    EXPECT_EQ(report["secondline"], "3,4");
    for (int k : {0, 1, 3, 4}) EXPECT_GT(std::stoi(report["ink" + std::to_string(k)]), 10) << "character " << k;
    EXPECT_EQ(report["ink2"], "0");  // the blank
    EXPECT_EQ(report["inkoutside"], "0");
    // The flush drew the cells: the same as FreeType's bitmaps.
    int height = std::stoi(report["lineheight"]), width = std::stoi(report["cellwidth"]);
    EXPECT_EQ(report["cellA"], "1:" + sans.Cell('A', width, height));
    EXPECT_EQ(report["cellB"], "2:" + sans.Cell('B', width, height));
  }
}

// A cache edge of 64 leaves DejaVu Sans at 12 points (cells of 76 x 46) one
// usable cell: the first frame draws the "A" alone, and the cache, doubled
// in height and sent again at its new size, draws every letter from the next.
TEST_F(FontRun, ACacheTooSmallForAFramesGlyphsGrowsAndDrawsThemAllFromTheNextFrame) {
  FreeTypeSans sans(12);
  int fits = sans.Advance('A') + sans.Advance('B') + sans.Advance(' ') + sans.Advance('C');
  const std::string kcf = "[ZrFont]\nCacheTextureMaxSize = 64\n[probe]\nfont = fonts/dejavusans.ttf\nsize = 12\n"
                          "text = AB CD\nbox = " + std::to_string(fits) + "\ndraw = 1\ncells = AB\n";
  for (int gles : {1, 2}) {
    SCOPED_TRACE("GLES " + std::to_string(gles));
    // After one frame just the A, the glyph that got the one usable cell, has ink.
    Run(kcf + "frames = 1\n", gles);
    EXPECT_GT(std::stoi(report["ink0"]), 10);
    for (int k : {1, 3, 4}) EXPECT_EQ(report["ink" + std::to_string(k)], "0") << "character " << k;
    // Each Run is a new process, so this one starts with the small cache again and its second
    // frame shows the grown one.
    Run(kcf + "frames = 2\n", gles);
    for (int k : {0, 1, 3, 4}) EXPECT_GT(std::stoi(report["ink" + std::to_string(k)]), 10) << "character " << k;
    EXPECT_EQ(report["inkoutside"], "0");
    int height = std::stoi(report["lineheight"]), width = std::stoi(report["cellwidth"]);
    EXPECT_EQ(report["cellA"], "1:" + sans.Cell('A', width, height));
    EXPECT_EQ(report["cellB"], "2:" + sans.Cell('B', width, height));
  }
}

TEST_F(FontRun, KerningSwitchedOnShrinksTheAdvanceFromAToV) {
  FreeTypeSans sans(12);
  // A precondition on the font: without negative kerning for this pair both runs would report the
  // same number.
  ASSERT_LT(sans.Kerning('A', 'V'), 0);
  Run("[ZrFont]\nEnableTTFKerning = 1\n[probe]\nfont = fonts/dejavusans.ttf\ntext = AV\npair = AV\n");
  EXPECT_EQ(report["kern"], std::to_string(sans.Advance('A') + sans.Kerning('A', 'V')));
  // Without the setting kerning is off, and the pair is as far apart as the plain advance of the
  // A.
  Run("[probe]\nfont = fonts/dejavusans.ttf\ntext = AV\npair = AV\n");
  EXPECT_EQ(report["kern"], std::to_string(sans.Advance('A')));
}

TEST_F(FontRun, AMissingFontFileGivesNoFontAndTheGameGoesOn) {
  // Run itself checks for exit status 0 and a report, which shows that the module went on without
  // the font.
  Run("[probe]\nfont = fonts/none.ttf\ntext = x\n");
  EXPECT_EQ(report["font"], "none");
}

}  // namespace
