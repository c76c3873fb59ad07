// A level in the real host, headless on OpenGL ES 1.1 with a 320 x 240 window
// and canvas: its pictures on their pixels below their background, the ghost
// hint's silhouette over the activated item only, and a tap on the item's
// opaque pixels through the host's input that collects and hides it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/engine_image/image_file_writers.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Pixel {
  int r, g, b;
};

class LevelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    vkt_test::HostAndModuleCopy(data, "level_probe");
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
    // A grey main picture, a door whose left half is opaque red at (-40, 0)
    // and a green apple at (60, 0) that no pick list activates.
    Png("scenes/tlev/background.png", MakeSolid(kWidth, kHeight, {0x40, 0x40, 0x40, 255}));
    Picture door = MakeSolid(32, 32, {255, 0, 0, 255});
    for (u32 y = 0; y < 32; ++y)
      for (u32 x = 16; x < 32; ++x) door.texels[y * 32 + x].a = 0;
    Png("scenes/tlev/hot-door.png", door);
    Png("scenes/tlev/pck-apple.png", MakeSolid(16, 16, {0, 255, 0, 255}));
    data.Write("scenes/tlev/coords.txt", "Background.png,0,0\r\nHOT-door.png,-40,0\r\nPCK-apple.png,60,0\r\n");
    data.Write("scenes/tlev/tlev.txt", "GUI = \"gui/thud.txt\",\r\nACT1NextLev = \"tlev2\",\r\n");
    data.Write("gui/thud.txt", "krCMessageBoxGui {\n\tname = \"hogGui\"\n\tmodal = \"false\"\n}\n");
  }
  void Png(const std::string& name, const Picture& picture) {
    const Bytes bytes = WritePngRgb(picture, true);
    data.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  void Run(const std::string& probe, const std::string& input = "") {
    std::string vkt = "[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\nSysGlesVersion = 1\nMemSize6 = 16777216\n"
                      "LoaderFailureExitCode = 9\n";
    if (!input.empty()) {
      data.Write("input.txt", input);
      vkt += "InputScript = \"rom://input.txt\"\n";
    }
    data.Write("vkt.kcf", vkt);
    data.Write("app.kcf", "[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n[ZR]\nDataCacheSize = 1048576\n"
                          "[probe]\nlevel = tlev\nitem = HOT-door.png\n" + probe);
    vkt_test::ProgramResult r =
        vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                             {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 120);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(vkt_test::ReadWholeFile(work.path / "report.txt"));
    for (std::string line; std::getline(lines, line);) {
      size_t at = line.find('=');
      if (at != std::string::npos) report[line.substr(0, at)] = line.substr(at + 1);
    }
    ASSERT_EQ(report["level"], "built") << r.out << r.err << Log();
  }
  std::string Log() const { return vkt_test::ReadWholeFile(work.path / "log.txt"); }
  std::string Frame(int update) { return vkt_test::ReadWholeFile(work.path / ("frame" + std::to_string(update) + ".rgba")); }
  static Pixel At(const std::string& frame, int x, int y) {
    const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
    return {u8(frame[at]), u8(frame[at + 1]), u8(frame[at + 2])};
  }
  static std::string Text(const Pixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
  }

  vkt_test::TempFolder data{"level-data"};
  vkt_test::TempFolder work{"level-work"};
  std::map<std::string, std::string> report;
};

// The door covers window x 104..135, y 104..135 (opaque 104..119); the apple
// x 212..227, y 112..127.
TEST_F(LevelRun, ItemsShowTheirPicturesAndTheGhostHintTintsOnlyActivatedOnes) {
  Run("updates = 8\nhint = 6\nread = 5,8\n");
  const std::string before = Frame(5), after = Frame(8);
  ASSERT_EQ(before.size(), size_t(kWidth) * kHeight * 4);
  ASSERT_EQ(after.size(), before.size());
  const Pixel grey{0x40, 0x40, 0x40}, red{255, 0, 0}, green{0, 255, 0};
  struct Spot {
    int x, y;
    Pixel want;
  };
  for (const Spot& s : {Spot{20, 20, grey}, Spot{104, 104, red}, Spot{119, 135, red}, Spot{120, 120, grey},
                        Spot{135, 104, grey}, Spot{103, 120, grey}, Spot{212, 112, green}, Spot{227, 127, green},
                        Spot{228, 120, grey}}) {
    const Pixel p = At(before, s.x, s.y);
    EXPECT_EQ(Text(p), Text(s.want)) << s.x << "," << s.y;
  }
  // The hint: the door's opaque half carries a half-transparent green; its
  // clear half, the apple and the picture around stay as they were.
  for (int y : {104, 120, 135})
    for (int x : {104, 112, 119}) {
      const Pixel p = At(after, x, y);
      EXPECT_GT(p.r, 100) << x << "," << y << ": " << Text(p);
      EXPECT_LT(p.r, 160) << x << "," << y << ": " << Text(p);
      EXPECT_GT(p.g, 30) << x << "," << y << ": " << Text(p);
      EXPECT_LT(p.g, 100) << x << "," << y << ": " << Text(p);
      EXPECT_LT(p.b, 20) << x << "," << y << ": " << Text(p);
    }
  for (const Spot& s : {Spot{120, 120, grey}, Spot{135, 135, grey}, Spot{220, 120, green}, Spot{20, 20, grey}})
    EXPECT_EQ(Text(At(after, s.x, s.y)), Text(s.want)) << s.x << "," << s.y;
  EXPECT_EQ(report["collected"], "0");
  EXPECT_EQ(report["itemState"], "1");
}

// A tap on the clear half does nothing; down and up on the opaque half
// collects the door once, after its two-second fade, and takes it (and its
// ghost) off the screen.
TEST_F(LevelRun, ATapOnTheOpaqueHalfCollectsTheDoor) {
  Run("updates = 150\nhint = 4\nread = 8,150\n",
      "8 pointer-move 128 120\n9 pointer-down 1\n10 pointer-up 1 128 120\n"
      "14 pointer-move 110 120\n15 pointer-down 1\n16 pointer-up 1 110 120\n");
  EXPECT_EQ(report["collected"], "1") << Log();
  EXPECT_EQ(report["itemState"], "3");
  const std::string last = Frame(150);
  ASSERT_EQ(last.size(), size_t(kWidth) * kHeight * 4);
  for (int x : {104, 112, 119, 128})
    EXPECT_EQ(Text(At(last, x, 120)), "64,64,64") << x;
  EXPECT_EQ(Text(At(last, 220, 120)), "0,255,0");
}

// Two hot items under the hint: their silhouettes pulse (a brighter green
// near the pulse's start, 144 ms in at update 8, than near its middle, 512 ms
// at update 31), and the first collection hides every one of them. The box,
// the coordinates' last line, has no line feed: reported, and built. The box
// covers x 152..167, y 172..187.
TEST_F(LevelRun, GhostsPulseAndTheNextCollectionHidesThemAll) {
  data.Write("scenes/tlev/coords.txt", "Background.png,0,0\r\nHOT-door.png,-40,0\r\nPCK-apple.png,60,0\r\nHOT-box.png,0,60");
  Png("scenes/tlev/hot-box.png", MakeSolid(16, 16, {0, 0, 255, 255}));
  // The door is collected once its two-second fade has run (update 42 + 125).
  Run("updates = 180\nhint = 2\nread = 8,31,180\n", "40 pointer-move 110 120\n41 pointer-down 1\n42 pointer-up 1 110 120\n");
  EXPECT_NE(Log().find("Expecting coods file in the format"), std::string::npos) << Log();
  EXPECT_EQ(report["collected"], "1") << Log();
  const std::string early = Frame(8), middle = Frame(31), last = Frame(180);
  ASSERT_EQ(early.size(), size_t(kWidth) * kHeight * 4);
  ASSERT_EQ(middle.size(), early.size());
  ASSERT_EQ(last.size(), early.size());
  // Half-transparent green over blue, and over the door's red.
  for (const auto& [x, y] : {std::pair{160, 180}, std::pair{152, 187}}) {
    const Pixel a = At(early, x, y), b = At(middle, x, y);
    EXPECT_LT(a.r, 20) << Text(a);
    EXPECT_GT(a.b, 110) << Text(a);
    EXPECT_LT(a.b, 145) << Text(a);
    EXPECT_GT(a.g, 62) << Text(a);
    EXPECT_LT(a.g, 86) << Text(a);
    EXPECT_GT(b.g, 38) << Text(b);
    EXPECT_LT(b.g, 60) << Text(b);
  }
  const Pixel doorEarly = At(early, 110, 120), doorMiddle = At(middle, 110, 120);
  EXPECT_GT(doorEarly.g, doorMiddle.g + 15) << Text(doorEarly) << " " << Text(doorMiddle);
  EXPECT_GT(doorMiddle.r, 100) << Text(doorMiddle);
  // The door collected and gone; the box back to its own blue, no green left.
  EXPECT_EQ(Text(At(last, 110, 120)), "64,64,64");
  for (const auto& [x, y] : {std::pair{160, 180}, std::pair{152, 187}, std::pair{167, 172}})
    EXPECT_EQ(Text(At(last, x, y)), "0,0,255") << x << "," << y;
  EXPECT_EQ(Text(At(last, 220, 120)), "0,255,0");
}

}  // namespace
