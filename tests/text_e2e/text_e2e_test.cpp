// A text sprite shown by a real game module in the real host, headless on the
// fixed-function path: where its ink falls for each alignment, its measured
// width against the ink, two sizes of one face, and a font file that is not
// there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using vkt_test::ProgramResult;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;
const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TextRun : ::testing::Test {
  TempFolder data{"text-data"};
  TempFolder work{"text-work"};
  std::map<std::string, long> report;
  std::string debugOutput;  // the host's standard error: the framework's reports without a debug log

  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "text_probe.q86", data.path / "probe.q86");
    fs::create_directories(data.path / "fonts");
    fs::copy_file(kSans, data.path / "fonts" / "dejavusans.ttf");
    data.Write("strings.txt", "hello = \"Hello\",\r\n");
    data.Write("vkt.kcf",
               "[vkt]\nLoaderFailureExitCode = 9\nWinWidth = 320\nWinHeight = 240\nSysGlesVersion = 1\n"
               "MemSize6 = 16777216\n");
  }
  // The sprite's settings, one "name = value" a line.
  void Run(const std::string& settings) {
    std::string table;
    std::istringstream lines(settings);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(" = ");
      table += line.substr(0, at) + " = \"" + line.substr(at + 3) + "\",\r\n";
    }
    data.Write("sprite.txt", table);
    fs::remove(work.path / "report.txt");
    report.clear();
    ProgramResult r =
        RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                   {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    debugOutput = r.err;
    std::istringstream out(ReadWholeFile(work.path / "report.txt"));
    for (std::string line; std::getline(out, line);) {
      const size_t at = line.find('=');
      if (at != std::string::npos) report[line.substr(0, at)] = std::stol(line.substr(at + 1));
    }
    ASSERT_TRUE(report.count("ink")) << r.out << r.err;
  }
  static std::string Hello(const std::string& alignment) {
    return "name = label\nfont = fonts/dejavusans.ttf\nfontSize = 12\ntextKey = hello\ncolourRGBA = ff0000ff\n"
           "width = 200\nheight = 50\n" +
           (alignment.empty() ? std::string() : "alignmentH = " + alignment + "\n");
  }
  void InkInsideTheRectangle() {
    EXPECT_GT(report["ink"], 100);
    EXPECT_EQ(report["inkother"], 0);  // red only
    EXPECT_GE(report["inkleft"], 60);
    EXPECT_LE(report["inkright"], 260);
    EXPECT_GE(report["inktop"], 95);
    EXPECT_LE(report["inkbottom"], 145);
    EXPECT_EQ(report["drawn"], 5);
    // The measured width is the ink's, give or take the glyphs' side bearings.
    EXPECT_NEAR(report["width"], report["inkright"] - report["inkleft"], 4);
  }
};

TEST_F(TextRun, AlignmentPlacesTheInkInTheFormattingRectangle) {
  Run(Hello("left"));
  InkInsideTheRectangle();
  EXPECT_NEAR(report["inkleft"], 60, 4);
  Run(Hello("right"));
  InkInsideTheRectangle();
  EXPECT_NEAR(report["inkright"], 260, 4);
  for (const char* centred : {"", "centre", "Left"}) {  // a word in the wrong case is reported and centres
    Run(Hello(centred));
    InkInsideTheRectangle();
    EXPECT_NEAR((report["inkleft"] + report["inkright"]) / 2.0, 160.0, 3.0) << centred;
  }
  EXPECT_NE(debugOutput.find("ERROR(krCTextSpriteComponent::alignmentInitFromVarTable) Unknown alignmentH for "
                             "TextSprite label (Left). Use 'left', 'centre' or 'right'."),
            std::string::npos)
      << debugOutput;
}

TEST_F(TextRun, TwoSizesOfOneFaceHaveInkOfTwoHeights) {
  Run(Hello("left"));
  const long small = report["inkbottom"] - report["inktop"];
  Run("font = fonts/dejavusans.ttf\nfontSize = 24\ntextKey = hello\ncolourRGBA = ff0000ff\nwidth = 300\n"
      "height = 100\n");
  const long big = report["inkbottom"] - report["inktop"];
  EXPECT_GT(big, small + small / 2);
}

TEST_F(TextRun, AFontSizeIsInPointsAt160Dpi) {
  // "fontSize" goes to the font library unchanged, which sizes faces in
  // points at 160 dpi: an em of 12 x 160 / 72 = 26.7 pixels, so "Hello"
  // (its "l" 0.76 em above the baseline, nothing below it) stands about 20
  // pixels high, not 12 x 0.76.
  Run(Hello("left"));
  EXPECT_NEAR(report["inkbottom"] - report["inktop"], 12 * 160 / 72.0 * 0.76, 2.0);
}

TEST_F(TextRun, AFontFileThatIsNotThereDrawsNothingAndTheGameGoesOn) {
  Run("font = fonts/none.ttf\nfontSize = 12\ntextKey = hello\n");
  EXPECT_EQ(report["characters"], 0);
  EXPECT_EQ(report["drawn"], 0);
  EXPECT_EQ(report["ink"], 0);
}

}  // namespace
