// Check boxes, the slider, drag and drop, the text entry, the delay button
// and the commodity button in the real host with the test harness module:
// layouts and pictures written by the test, a 320 x 240 canvas in a
// 320 x 240 window (the script leaves full screen first), pointer and character
// events from an input script, the harness's GUI script for what code does
// (values, fill restarts, saved counts, lifting a drag entity), and frames
// read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_image/image_file_writers.h"
#include "tests/support/gui_test_support.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDemoData = DEMO_DATA_DIR;
constexpr int kWidth = 320, kHeight = 240;

struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};
const Colour kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kGrey{100, 100, 100}, kOrange{255, 128, 0},
    kCyan{0, 255, 255}, kDarkRed{128, 0, 0}, kNavy{0, 0, 128}, kOlive{0, 128, 0}, kYellow{255, 255, 0},
    kFieldGrey{60, 60, 60}, kPurple{90, 0, 90};

// A canvas point's pixel column and row in the window.
int Wx(int canvasX) { return kWidth / 2 + canvasX; }
int Wy(int canvasY) { return kHeight / 2 + canvasY; }

class Frame {
 public:
  explicit Frame(std::string pixels) : mPixels(std::move(pixels)) {}
  bool Valid() const { return mPixels.size() == size_t(kWidth) * kHeight * 4; }
  // Rows are stored bottom-up.
  Colour At(int x, int y) const {
    const size_t i = (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
    return {static_cast<unsigned char>(mPixels[i]), static_cast<unsigned char>(mPixels[i + 1]),
            static_cast<unsigned char>(mPixels[i + 2])};
  }
  // The box around every pixel of the colour: left, top, right, bottom (inclusive); -1s when none.
  std::vector<int> Box(const Colour& c) const {
    std::vector<int> box{-1, -1, -1, -1};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (At(x, y) == c) {
          if (box[0] < 0) box = {x, y, x, y};
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
    return box;
  }
  // The rightmost column, inside the rows, with light ink (text drawn in white).
  int InkRight(int top, int bottom) const {
    int right = -1;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Colour c = At(x, y);
        if (c.r > 200 && c.g > 200 && c.b > 200) right = std::max(right, x);
      }
    return right;
  }

 private:
  std::string mPixels;
};

class GuiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    vkt_test::HostAndModuleCopy(data, "app_probe");
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
    data.Write("strings.txt", "enterNamePrompt = \"Your name\",\r\n");
    data.Write("audio/sfx/click.wav", guitest::ClickWav(12000));  // loud: the run listens for it
    fs::create_directories(data.path / "fonts");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", data.path / "fonts" / "dejavusans.ttf");
    fs::create_directories(data.path / "gui" / "misc");
    fs::copy_file(kDemoData / "gui" / "misc" / "caret.xml", data.path / "gui" / "misc" / "caret.xml");
    struct Image {
      const char* name;
      u32 width, height;
      Colour colour;
      u8 alpha;
    };
    for (const Image& i : std::initializer_list<Image>{{"gui/t/none.png", 2, 2, kRed, 0},
                                                       {"gui/t/knob.png", 10, 10, kRed, 255},
                                                       {"gui/t/off.png", 20, 20, kBlue, 255},
                                                       {"gui/t/offover.png", 20, 20, kNavy, 255},
                                                       {"gui/t/on.png", 20, 20, kGreen, 255},
                                                       {"gui/t/onover.png", 20, 20, kOlive, 255},
                                                       {"gui/t/field.png", 200, 40, kFieldGrey, 255},
                                                       {"gui/misc/caret.png", 8, 32, kYellow, 255},
                                                       {"gui/t/button.png", 40, 60, kPurple, 255},
                                                       {"gui/t/disabled.png", 40, 60, kGrey, 255},
                                                       {"gui/t/fill.png", 40, 60, kOrange, 255},
                                                       {"gui/t/hints.png", 40, 60, kCyan, 255},
                                                       {"gui/t/hintsoff.png", 40, 60, kDarkRed, 255}}) {
      const Bytes bytes = WritePngRgb(
          MakeSolid(i.width, i.height, {u8(i.colour.r), u8(i.colour.g), u8(i.colour.b), i.alpha}), true);
      data.Write(i.name, std::string(bytes.begin(), bytes.end()));
    }
  }

  // The harness's fixed 16 ms frames (or the given step), the layouts and
  // scripts given; the records of the run afterwards.
  vkt_test::ProgramResult Run(int frames, const std::string& guiScript, const std::string& inputScript,
                              const std::string& probe, const std::string& runtime = "", int stepMs = 16,
                              const std::string& standardInput = "") {
    data.Write("guiscript.txt", "1 windowed\n1 fadeIn 16\n" + guiScript);
    data.Write("input.txt", inputScript);
    data.Write("vkt.kcf", "[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\nSysGlesVersion = 1\n"
                          "InputScript = \"rom://input.txt\"\n" + runtime);
    data.Write("app.kcf", "[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n[probe]\nstepMs = " +
                              std::to_string(stepMs) + "\nframes = " + std::to_string(frames) +
                              "\nguiScript = \"guiscript.txt\"\n" + probe);
    vkt_test::ProgramResult r = vkt_test::RunProgram(
        {(data.path / "yulmarraGlenmorrow5").string()}, work.path,
        {"EGL_PLATFORM=surfaceless", "DISPLAY=", "SDL_VIDEODRIVER=dummy", audioDriver, "SDL_DISKAUDIOFILE=" + sound.string()},
        120, standardInput);
    records = vkt_test::ReadWholeFile(work.path / "app.txt");
    return r;
  }
  std::vector<std::string> Values(const std::string& name) const {
    std::vector<std::string> values;
    std::istringstream in(records);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
    return values;
  }
  // The element messages without the update they came in.
  std::vector<std::string> Elements(const std::string& message) const {
    std::vector<std::string> found;
    for (const std::string& v : Values("element"))
      if (v.rfind(message + ":", 0) == 0) found.push_back(v.substr(0, v.find('@')));
    return found;
  }
  Frame Read(int frame) const {
    return Frame(vkt_test::ReadWholeFile(work.path / ("frame" + std::to_string(frame) + ".rgba")));
  }
  std::string Log() const { return vkt_test::ReadWholeFile(work.path / "log.txt"); }
  void Layout(const std::string& name, const std::string& elements) {
    data.Write(name, "krCSpriteComponent {\n name = \"root\"\n image = \"gui/t/none.png\"\n" + elements + "}\n");
  }

  // The sound the host played, when the disk driver records it.
  bool SoundHeard() const {
    const std::string played = vkt_test::ReadWholeFile(sound);
    return std::any_of(played.begin(), played.end(), [](char byte) { return byte != 0; });
  }

  vkt_test::TempFolder data{"gui-data"};
  vkt_test::TempFolder work{"gui-work"};
  std::string audioDriver = "SDL_AUDIODRIVER=dummy";
  fs::path sound = work.path / "played.raw";
  std::string records;
};

std::string Box(const char* name, int x) {
  return std::string(" krCCheckBoxComponent {\n  name = \"") + name + "\"\n  posX = \"" + std::to_string(x) +
         "\"\n  posY = \"40\"\n  imageOff = \"gui/t/off.png\"\n  imageOffOver = \"gui/t/offover.png\"\n"
         "  imageOn = \"gui/t/on.png\"\n  imageOnOver = \"gui/t/onover.png\"\n }\n";
}

TEST_F(GuiRun, TheSliderFollowsTheDragAndTheCheckBoxGroupChecksTheTappedBox) {
  Layout("gui/t/controls.txt",
         " krCSliderComponent {\n  name = \"volume\"\n  posX = \"100\"\n  posY = \"-60\"\n"
         "  sliderImage = \"gui/t/knob.png\"\n  range = \"200\"\n }\n"
         " krCCheckBoxGroupComponent {\n  name = \"group\"\n" +
             Box("A", -100) + Box("B", -60) + Box("C", -20) + " }\n");
  // The knob starts at canvas (0, -60); 0.5 puts it at (100, -60), window (260, 60).
  const std::string input =
      "10 pointer-move 260 60\n11 pointer-down 1 260 60\n12 pointer-move 280 70\n13 pointer-move 300 50\n"
      "14 pointer-move 310 62\n15 pointer-up 1 310 62\n"
      "18 pointer-down 1 310 60\n19 pointer-up 1 310 60\n"
      // C at canvas (-20, 40): window (140, 160).
      "22 pointer-move 140 160\n23 pointer-down 1 140 160\n24 pointer-up 1 140 160\n"
      "26 pointer-down 1 140 160\n27 pointer-up 1 140 160\n";
  vkt_test::ProgramResult r = Run(34, "1 load gui/t/controls.txt\n3 show volume\n4 valueSet volume 0.5\n5 show volume\n",
                                  input, "readFrames = \"3,8,17,32\"\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), (std::vector<std::string>{"volume:0,-60:1:", "volume:100,-60:1:"})) << records;
  const Frame atStart = Read(3), set = Read(8), dragged = Read(17), checked = Read(32);
  ASSERT_TRUE(atStart.Valid() && set.Valid() && dragged.Valid() && checked.Valid()) << records;
  EXPECT_EQ(atStart.Box(kRed), (std::vector<int>{Wx(-5), Wy(-65), Wx(5) - 1, Wy(-55) - 1}));
  EXPECT_EQ(set.Box(kRed), (std::vector<int>{Wx(95), Wy(-65), Wx(105) - 1, Wy(-55) - 1}));
  // Fifty canvas units right, none up or down, whatever the pointer's wobble.
  EXPECT_EQ(dragged.Box(kRed), (std::vector<int>{Wx(145), Wy(-65), Wx(155) - 1, Wy(-55) - 1}));
  const std::vector<std::string> moved = Elements("SliderMoved"), released = Elements("SliderReleased");
  ASSERT_GE(moved.size(), 4u) << records;
  EXPECT_EQ(moved.front(), "SliderMoved:volume:0.5000");
  EXPECT_EQ(released, (std::vector<std::string>{"SliderReleased:volume:0.7500", "SliderReleased:volume:0.7500"}))
      << records;
  // The press and release in place: two moves, then the release, unchanged.
  const std::vector<std::string> all = Values("element");
  std::vector<std::string> inPlace;
  bool afterFirstRelease = false;
  for (const std::string& v : all) {
    if (afterFirstRelease && v.rfind("Slider", 0) == 0) inPlace.push_back(v.substr(0, v.find('@')));
    if (v.rfind("SliderReleased", 0) == 0) afterFirstRelease = true;
  }
  EXPECT_EQ(inPlace, (std::vector<std::string>{"SliderMoved:volume:0.7500", "SliderMoved:volume:0.7500",
                                               "SliderReleased:volume:0.7500"}))
      << records;
  // The first box of the group starts checked.
  EXPECT_EQ(set.At(Wx(-100), Wy(40)), kGreen);
  EXPECT_EQ(set.At(Wx(-60), Wy(40)), kBlue);
  EXPECT_EQ(set.At(Wx(-20), Wy(40)), kBlue);
  // C checked, A unchecked, one announcement naming C; the second tap is not taken.
  EXPECT_EQ(checked.At(Wx(-100), Wy(40)), kBlue);
  EXPECT_EQ(checked.At(Wx(-20), Wy(40)), kGreen);
  EXPECT_EQ(Elements("CheckBoxToggled"), std::vector<std::string>{"CheckBoxToggled:C:1"}) << records;
}

const char* const kFieldLayout =
    " krCSpriteComponent {\n  name = \"background\"\n  image = \"gui/t/field.png\"\n"
    "  krCTextEntryComponent {\n   name = \"entry\"\n   font = \"fonts/dejavusans.ttf\"\n   fontSize = \"16\"\n"
    "   width = \"200\"\n   height = \"40\"\n   alignmentH = \"left\"\n   colourRGBA = \"ffffffff\"\n"
    "   maxStringLength = \"3\"\n  }\n }\n";

TEST_F(GuiRun, TypedCharactersFillTheFieldAndTheCaretFollowsTheInk) {
  Layout("gui/t/field.txt", kFieldLayout);
  const std::string input =
      "6 char U+20\n7 char A\n8 char n\n9 char n\n10 char a\n11 char U+8\n";
  vkt_test::ProgramResult r =
      Run(20, "1 load gui/t/field.txt\n18 show entry\n", input, "readFrames = \"4,18\"\n", "KeyHasAlphaKeys = 1\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), std::vector<std::string>{"entry:0,0:1:An"}) << records << Log();
  const Frame empty = Read(4), typed = Read(18);
  ASSERT_TRUE(empty.Valid() && typed.Valid());
  // The empty field's caret at canvas x -100 (its 8 units centred there).
  EXPECT_EQ(empty.Box(kYellow), (std::vector<int>{Wx(-104), Wy(-16), Wx(-96) - 1, Wy(16) - 1}));
  EXPECT_EQ(empty.InkRight(Wy(-20), Wy(20) - 1), -1);
  // With "An" the caret stands just after the ink.
  const int inkRight = typed.InkRight(Wy(-20), Wy(20) - 1);
  const std::vector<int> caret = typed.Box(kYellow);
  ASSERT_GT(inkRight, Wx(-100)) << records;
  // The layout's width takes in the last letter's advance: the caret's
  // centre stands a little past the last ink, never over it.
  EXPECT_GE(caret[0] + 4, inkRight);
  EXPECT_LE(caret[0] + 4, inkRight + 8);
  EXPECT_EQ(caret[1], Wy(-16));
}

TEST_F(GuiRun, WithoutLetterKeysATapOnTheFieldAsksTheRuntimesDialog) {
  Layout("gui/t/field.txt", kFieldLayout);
  // Beside the background (canvas (0, 60)), then on it (canvas (0, 0)).
  const std::string input =
      "6 pointer-down 1 160 180\n7 pointer-up 1 160 180\n10 pointer-down 1 160 120\n11 pointer-up 1 160 120\n";
  vkt_test::ProgramResult r = Run(16, "1 load gui/t/field.txt\n8 show entry\n14 show entry\n", input,
                                  "readFrames = \"8,14\"\n",
                                  "KeyHasAlphaKeys = 0\nDialogHeadless = 1\nDialogReadString = stdin\n", 16,
                                  "Al\r\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), (std::vector<std::string>{"entry:0,0:1:", "entry:0,0:1:Al"})) << records << Log();
  // The answer's ink appears in the field; before it there was none.
  EXPECT_EQ(Read(8).InkRight(Wy(-20), Wy(20) - 1), -1);
  EXPECT_GT(Read(14).InkRight(Wy(-20), Wy(20) - 1), Wx(-100));
  // One dialog, with the localised prompt.
  const std::string said = r.err + Log();
  size_t prompts = 0;
  for (size_t at = said.find("Your name"); at != std::string::npos; at = said.find("Your name", at + 1)) ++prompts;
  EXPECT_GE(prompts, 1u) << said;
  EXPECT_EQ(r.err.find("Your name", r.err.find("Your name") + 1), std::string::npos) << r.err;
}

TEST_F(GuiRun, AnEntityLiftedOnAPressIsDroppedWhereThePointerIsLetGo) {
  Layout("gui/t/empty.txt", "");
  // Canvas (10, 20), (60, 20) and (80, 30).
  const std::string input =
      "8 pointer-move 170 140\n9 pointer-down 1 170 140\n11 pointer-move 220 140\n15 pointer-up 1 240 150\n";
  vkt_test::ProgramResult r =
      Run(22, "1 load gui/t/empty.txt\n2 lift key gui/t/knob.png\n13 show key\n20 show key\n", input,
          "readFrames = \"13,20\"\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), (std::vector<std::string>{"key:60,20:1:", "key:80,30:1:"})) << records;
  EXPECT_EQ(Read(13).Box(kRed), (std::vector<int>{Wx(55), Wy(15), Wx(65) - 1, Wy(25) - 1}));
  EXPECT_EQ(Read(20).Box(kRed), (std::vector<int>{Wx(75), Wy(25), Wx(85) - 1, Wy(35) - 1}));
  EXPECT_EQ(Elements("DragDropCompDragEnd").size(), 1u) << records;
}

TEST_F(GuiRun, TheDelayButtonFillsUpOverItsTimeAndKeepsPressesFromTheButtonUntilItIsDone) {
  Layout("gui/t/delay.txt",
         " krCButtonComponent {\n  name = \"beneath\"\n  buttonImage = \"gui/t/button.png\"\n"
         "  action = \"HintButtonPressed\"\n }\n"
         " krCButtonDelayComponent {\n  name = \"delay\"\n  disabledImage = \"gui/t/disabled.png\"\n"
         "  fillImage = \"gui/t/fill.png\"\n  fillDirection = \"up\"\n  fillDelayMs = \"4000\"\n }\n");
  data.Write("gui/t/timer.txt",
             "krCSpriteComponent {\n name = \"timerRoot\"\n posX = \"120\"\n image = \"gui/t/none.png\"\n"
             " krCTextSpriteComponent {\n  name = \"gameGuiTimer\"\n  font = \"fonts/dejavusans.ttf\"\n"
             "  fontSize = \"12\"\n }\n"
             " krCButtonDelayComponent {\n  name = \"timed\"\n  disabledImage = \"gui/t/disabled.png\"\n"
             "  fillImage = \"gui/t/fill.png\"\n  fillDirection = \"up\"\n  fillDelayMs = \"65000\"\n }\n}\n");
  // 50 ms steps: the restart in update 2, 1,000 ms at update 22, 2,000 at 42, 4,000 at 82.
  const std::string input = "30 pointer-down 1 160 120\n31 pointer-up 1 160 120\n"
                            "90 pointer-down 1 160 120\n91 pointer-up 1 160 120\n";
  vkt_test::ProgramResult r =
      Run(96, "1 load gui/t/delay.txt\n1 load gui/t/timer.txt\n2 fillRestart delay\n2 fillRestart timed\n"
              "2 show gameGuiTimer\n",
          input, "readFrames = \"22,42,84\"\nlisten = \"HintButtonPressed\"\n", "", 50);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), std::vector<std::string>{"gameGuiTimer:0,0:1:1:05"}) << records;
  const Frame second = Read(22), twoSeconds = Read(42), done = Read(84);
  ASSERT_TRUE(second.Valid() && twoSeconds.Valid() && done.Valid());
  // 14 canvas rows of fill resting on the picture's bottom edge (canvas 30),
  // the disabled picture above; then 30 rows; then the button beneath.
  EXPECT_EQ(second.Box(kOrange), (std::vector<int>{Wx(-20), Wy(16), Wx(20) - 1, Wy(30) - 1}));
  EXPECT_EQ(second.Box(kGrey), (std::vector<int>{Wx(-20), Wy(-30), Wx(20) - 1, Wy(16) - 1}));
  EXPECT_EQ(twoSeconds.Box(kOrange), (std::vector<int>{Wx(-20), Wy(0), Wx(20) - 1, Wy(30) - 1}));
  EXPECT_EQ(done.Box(kOrange)[0], -1);
  EXPECT_EQ(done.At(Wx(0), Wy(0)), kPurple);
  // The press during the run never reached the button; the one after did.
  const std::vector<std::string> presses = Values("message");
  ASSERT_EQ(presses.size(), 1u) << records;
  EXPECT_GE(std::stoi(presses[0].substr(presses[0].find('@') + 1)), 82) << records;
}

TEST_F(GuiRun, TheCommodityButtonSpendsItsHintsAndAtNoneWaitsForAPurchase) {
  Layout("gui/t/hints.txt",
         " krCCommodityButtonComponent {\n  name = \"hintButton\"\n  buttonImage = \"gui/t/hints.png\"\n"
         "  buttonDisabledImage = \"gui/t/hintsoff.png\"\n  commodity = \"hints\"\n  action = \"HintButtonPressed\"\n"
         "  krCTextSpriteComponent {\n   name = \"commodityCount\"\n   font = \"fonts/dejavusans.ttf\"\n"
         "   fontSize = \"12\"\n  }\n }\n");
  const std::string input =
      "6 pointer-down 1 160 120\n7 pointer-up 1 160 120\n"
      "12 pointer-down 1 160 120\n13 pointer-up 1 160 120\n14 pointer-down 1 160 120\n15 pointer-up 1 160 120\n"
      "20 pointer-down 1 160 120\n21 pointer-up 1 160 120\n";
  vkt_test::ProgramResult r =
      Run(32,
          "1 saved hints 3\n1 load gui/t/hints.txt\n10 show commodityCount\n10 savedShow hints\n"
          "18 show commodityCount\n24 show commodityCount\n24 savedShow hints\n26 saved hints 1\n26 send itemPurchased\n"
          "28 show commodityCount\n",
          input, "readFrames = \"4,24,29\"\nlisten = \"HintButtonPressed\"\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("shown"), (std::vector<std::string>{"commodityCount:0,0:1:2", "commodityCount:0,0:1:0",
                                                       "commodityCount:0,0:1:0", "commodityCount:0,0:1:1"}))
      << records;
  EXPECT_EQ(Values("saved"), (std::vector<std::string>{"hints:2", "hints:0"})) << records;
  // Three uses; the tap at none did nothing.
  EXPECT_EQ(Values("message").size(), 3u) << records;
  EXPECT_EQ(Read(4).At(Wx(-15), Wy(-25)), kCyan);
  EXPECT_EQ(Read(24).At(Wx(-15), Wy(-25)), kDarkRed);
  EXPECT_EQ(Read(29).At(Wx(-15), Wy(-25)), kCyan);
}

// The click of a use, recorded by SDL's disk driver: a tap at none plays
// nothing, a tap with one hint plays the click.
TEST_F(GuiRun, ATapAtNoneMakesNoClick) {
  Layout("gui/t/hints.txt",
         " krCCommodityButtonComponent {\n  name = \"hintButton\"\n  buttonImage = \"gui/t/hints.png\"\n"
         "  buttonDisabledImage = \"gui/t/hintsoff.png\"\n  commodity = \"hints\"\n  action = \"HintButtonPressed\"\n }\n");
  audioDriver = "SDL_AUDIODRIVER=disk";
  for (const int hints : {0, 1}) {
    fs::remove(sound);
    vkt_test::ProgramResult r =
        Run(120, "1 saved hints " + std::to_string(hints) + "\n1 load gui/t/hints.txt\n",
            "6 pointer-down 1 160 120\n7 pointer-up 1 160 120\n", "listen = \"HintButtonPressed\"\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Values("message").size(), size_t(hints)) << records;
    EXPECT_EQ(SoundHeard(), hints == 1) << hints;
  }
}

}  // namespace
