// GUI scenes in the real host: the test harness module (app_probe) opens a
// layout file, a confirm box, notifications or the splash screen on a 320x240
// canvas in a 320x240 window (the player's choice in the saved data); the
// input script presses and releases; chosen frames are read back and the
// scene's nodes and answers recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine_image/image_file_writers.h"
#include "tests/support/run_program.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGameFolder = fs::path(VKT_BINARY_DIR) / "yulmarra";
const fs::path kGuiTests = fs::path(GUI_TEST_DATA_DIR) / "gui" / "test";
const fs::path kDemoData = DEMO_DATA_DIR;

constexpr int kScreenW = 320, kScreenH = 240;
// Each font reads its file into the runtime's heap: room for the three the
// dialogs use, as the game has.
constexpr const char* kHeapSettings = "MemSize = 67108864\n";

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The test pictures' colours, one each so that a pixel says which is shown;
// channels of 0 or 255 come through the 16-bit surface unchanged.
constexpr Rgb kFirst{0, 0, 255}, kSecond{0, 255, 0}, kButton{255, 0, 0}, kButtonDown{255, 255, 0},
    kPanel{255, 255, 255}, kNotice{0, 255, 255}, kScreen0{255, 0, 0}, kScreen1{0, 0, 255}, kSquare{255, 255, 255},
    kBlack{0, 0, 0};

std::string Png(u32 width, u32 height, Rgb colour) {
  const Bytes bytes =
      WritePngRgb(MakeSolid(width, height, Rgba{u8(colour.r), u8(colour.g), u8(colour.b), 255}), true);
  return std::string(bytes.begin(), bytes.end());
}

// A frame read back by the harness: rows bottom-up, 4 bytes a pixel.
struct Frame {
  std::string pixels;
  bool Valid() const { return pixels.size() == size_t(kScreenW) * kScreenH * 4; }
  Rgb Screen(int x, int y) const {
    if (!Valid() || x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return {-1, -1, -1};
    const size_t at = (size_t(kScreenH - 1 - y) * kScreenW + x) * 4;
    return {u8(pixels[at]), u8(pixels[at + 1]), u8(pixels[at + 2])};
  }
  // The canvas's origin is its centre; y grows downwards.
  Rgb Canvas(int x, int y) const { return Screen(x + 160, y + 120); }
};

class GuiProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    vkt_test::HostAndModuleCopy(data, "app_probe");
    data.Write("appSettings.txt", "appCanvasW = \"320\",\r\nappCanvasH = \"240\",\r\n");
    for (const char* name : {"common.txt", "first.txt", "second.txt"})
      Copy(kGuiTests / name, std::string("gui/test/") + name);
    for (const char* name : {"gui/common/dialogbutton.txt", "gui/confirmbox/confirmbox.txt",
                             "gui/notificationsgui/notificationsgui.txt"})
      Copy(kDemoData / name, name);
    for (const char* name : {"fonts/dejavusans.ttf", "fonts/dejavusans-bold.ttf", "audio/sfx/click.wav"})
      Copy(kGameFolder / name, name);
    // The start's software cursor, as the game ships it.
    fs::copy(kGameFolder / "cursors", data.path / "cursors", fs::copy_options::recursive);
    data.Write("strings.txt", "Yes = \"Yes\",\r\nNo = \"No\",\r\nOK = \"OK\",\r\n");
    // The first GUI covers the canvas, its button (64x32) sits at (0, 40).
    data.Write("gui/test/first.png", Png(320, 240, kFirst));
    data.Write("gui/test/second.png", Png(320, 240, kSecond));
    data.Write("gui/test/button.png", Png(64, 32, kButton));
    data.Write("gui/test/buttondown.png", Png(64, 32, kButtonDown));
    data.Write("gui/common/dialogpanel.png", Png(200, 100, kPanel));
    // The boxes' shade, a stand-in too small to reach a pixel the tests read.
    data.Write("gui/common/shade.png", Png(2, 2, kPanel));
    data.Write("gui/common/button.png", Png(60, 30, kButton));
    data.Write("gui/common/buttondown.png", Png(60, 30, kButtonDown));
    data.Write("gui/notificationsgui/notificationbackground.png", Png(600, 40, kNotice));
    data.Write("gui/test/screen0.png", Png(320, 240, kScreen0));
    data.Write("gui/test/screen1.png", Png(320, 240, kScreen1));
    data.Write("gui/test/square.png", Png(20, 20, kSquare));
  }
  // A player who chose a window (the canvas is drawn one to one) and full
  // sound.
  void PlayerWrite() const {
    work.Write("global.txt",
               "NumProfiles = \"1\",\r\nCurrProfile = \"0\",\r\nProfileName0 = \"Probe\",\r\n"
               "ProfileFileName0 = \"user0.txt\",\r\n");
    work.Write("user0.txt", "FullScreen = \"0\",\r\nEffectsVolume = \"1\",\r\nMusicVolume = \"1\",\r\n");
  }
  void Copy(const fs::path& from, const std::string& to) {
    fs::create_directories((data.path / to).parent_path());
    fs::copy_file(from, data.path / to, fs::copy_options::overwrite_existing);
  }

  // Runs headless: the harness's own frames of 20 ms, an input script.
  vkt_test::ProgramResult RunProbe(const std::string& probe, int frames, const std::string& script = "",
                                   std::vector<std::string> environment = {}) {
    data.Write("script.txt", script);
    PlayerWrite();
    data.Write("vkt.kcf",
               std::string("[vkt]\nWinHeadless = 1\nWinWidth = 320\nWinHeight = 240\nInputScript = \"rom://script.txt\"\n") +
                   kHeapSettings);
    data.Write("app.kcf", "[probe]\nstepMs = 20\nframes = " + std::to_string(frames) + "\n" + probe);
    environment.insert(environment.end(), {"SDL_AUDIODRIVER=dummy", "DISPLAY="});
    vkt_test::ProgramResult r =
        vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
    records = vkt_test::ReadWholeFile(work.path / "app.txt");
    log = vkt_test::ReadWholeFile(work.path / "log.txt");
    return r;
  }
  std::vector<std::string> Values(const std::string& name) const {
    std::vector<std::string> values;
    std::istringstream in(records);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(name + "=", 0) == 0) values.push_back(line.substr(name.size() + 1));
    return values;
  }
  Frame Read(int n) const {
    Frame frame{vkt_test::ReadWholeFile(work.path / ("frame" + std::to_string(n) + ".rgba"))};
    EXPECT_TRUE(frame.Valid()) << "frame " << n << " was not read back\n" << records;
    return frame;
  }
  // The failed checks the log reports, each report's first line.
  std::vector<std::string> Reports() const {
    std::vector<std::string> reports;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ERROR(", 0) == 0) reports.push_back(line);
    return reports;
  }
  vkt_test::TempFolder data{"gui-data"};
  vkt_test::TempFolder work{"gui-work"};
  std::string records, log;
};

TEST_F(GuiProbe, AOneSpriteFileIsDrawnWhereItSaysModalOrNot) {
  data.Write("gui/test/bg.txt",
             "krCSpriteComponent {\n  name = bg\n  posX = 10\n  posY = -5\n  image = \"gui/test/square.png\"\n}\n");
  for (const char* modal : {"1", "0"}) {
    SCOPED_TRACE(std::string("guiModal = ") + modal);
    vkt_test::ProgramResult r =
        RunProbe(std::string("gui = \"gui/test/bg.txt\"\nguiModal = ") + modal + "\nwatch = bg\nreadFrames = 3\n", 5);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Values("node"), std::vector<std::string>{"bg@1:AppDisplay"}) << records;
    const Frame frame = Read(3);
    // The 20x20 square is centred on (10, -5): canvas x 0..19, y -15..4.
    EXPECT_EQ(frame.Canvas(1, -14), kSquare);
    EXPECT_EQ(frame.Canvas(19, 4), kSquare);
    EXPECT_EQ(frame.Canvas(-2, -5), kBlack);
    EXPECT_EQ(frame.Canvas(22, -5), kBlack);
    EXPECT_EQ(frame.Canvas(10, -18), kBlack);
    EXPECT_EQ(frame.Canvas(10, 7), kBlack);
  }
}

// The button's picture, away from its label.
Rgb ButtonPixel(const Frame& frame) { return frame.Canvas(-26, 30); }

TEST_F(GuiProbe, AButtonHoverShowsItsDownImageAndAPressReleasedOutsideDoesNothing) {
  const std::string wav = (work.path / "sound.wav").string();
  // The button is at window (160, 160); (20, 20) is off it.
  vkt_test::ProgramResult r = RunProbe("gui = \"gui/test/first.txt\"\nwatch = second\nreadFrames = \"4,8,12,16\"\n",
                                       40,
                                       "6 pointer-move 160 160\n"
                                       "10 pointer-move 20 20\n"
                                       "13 pointer-down 1 160 160\n"
                                       "14 pointer-up 1 20 20\n",
                                       {"VKT_AUDIO_NULL_WAV=" + wav});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Values("node"), std::vector<std::string>{}) << records;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
  const std::string sound = vkt_test::ReadWholeFile(wav);
  ASSERT_GT(sound.size(), 44u);
  EXPECT_EQ(sound.find_first_not_of('\0', 44), std::string::npos) << "something was played";
  EXPECT_EQ(ButtonPixel(Read(4)), kButton);
  EXPECT_EQ(ButtonPixel(Read(8)), kButtonDown);  // hovered
  EXPECT_EQ(ButtonPixel(Read(12)), kButton);
  EXPECT_EQ(ButtonPixel(Read(16)), kButton);
  EXPECT_EQ(Read(16).Canvas(-150, -110), kFirst);
}

TEST_F(GuiProbe, AButtonClickOpensTheSecondGuiByTheNextFrameWithTheClickSound) {
  const std::string wav = (work.path / "sound.wav").string();
  vkt_test::ProgramResult r =
      RunProbe("gui = \"gui/test/first.txt\"\nwatch = second\nreadFrames = \"9,10,11\"\n", 60,
               "8 pointer-move 160 160\n9 pointer-down 1\n10 pointer-up 1\n", {"VKT_AUDIO_NULL_WAV=" + wav});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // Released as frame 10 is presented: update 10 opens it, inside the first GUI.
  EXPECT_EQ(Values("node"), std::vector<std::string>{"second@10:first"}) << records;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
  const std::string sound = vkt_test::ReadWholeFile(wav);
  ASSERT_GT(sound.size(), 44u);
  EXPECT_NE(sound.find_first_not_of('\0', 44), std::string::npos) << "no click was played " << sound.size() << r.out << r.err;
  EXPECT_EQ(Read(9).Canvas(-150, -110), kFirst);
  EXPECT_EQ(Read(10).Canvas(-150, -110), kSecond);
  EXPECT_EQ(Read(11).Canvas(-150, -110), kSecond);
}

// The button beneath at window (160, 160), then the confirm box's "Yes"
// (60x30) at canvas (-90, 70): window (70, 190).
const char* const kConfirmScript =
    "8 pointer-move 160 160\n9 pointer-down 1\n10 pointer-up 1\n"
    "14 pointer-move 70 190\n15 pointer-down 1\n16 pointer-up 1\n";

TEST_F(GuiProbe, AConfirmBoxClaimsTheTapsBeneathAndAnswersOnceWithItself) {
  vkt_test::ProgramResult r =
      RunProbe("gui = \"gui/test/first.txt\"\nconfirmAt = 3\nwatch = \"ConfirmBox,second\"\nreadFrames = \"12,16\"\n", 30,
               kConfirmScript);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // The tap on the button beneath opens nothing; "Yes" answers once, with
  // the box as its payload, and the box is gone by the end of that frame.
  EXPECT_EQ(Values("node"), std::vector<std::string>{"ConfirmBox@3:first"}) << records;
  EXPECT_EQ(Values("answer"), std::vector<std::string>{"confirmGuiYesResponse@15:own"}) << records;
  EXPECT_EQ(Values("gone"), std::vector<std::string>{"ConfirmBox@16"}) << records;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
  EXPECT_EQ(Read(12).Canvas(60, -40), kPanel);
  EXPECT_EQ(Read(16).Canvas(60, -40), kFirst);
}

TEST_F(GuiProbe, ABoxWhoseFileSaysModalFalseClaimsNothing) {
  std::string box = vkt_test::ReadWholeFile(kDemoData / "gui/confirmbox/confirmbox.txt");
  const std::string name = "name = \"ConfirmBox\"\n";
  ASSERT_NE(box.find(name), std::string::npos);
  box.insert(box.find(name) + name.size(), "\tmodal = \"false\"\n");
  data.Write("gui/confirmbox/confirmbox.txt", box);
  vkt_test::ProgramResult r =
      RunProbe("gui = \"gui/test/first.txt\"\nconfirmAt = 3\nwatch = \"ConfirmBox,second\"\n", 30, kConfirmScript);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  // The tap beneath reaches the button, which opens the second GUI.
  EXPECT_EQ(Values("node"), (std::vector<std::string>{"ConfirmBox@3:first", "second@10:first"})) << records;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
}

// Rows of the screen (top first) in the notification panel's colour, at a
// column away from its text.
int PanelRows(const Frame& frame) {
  int rows = 0;
  while (rows < kScreenH && frame.Screen(10, rows) == kNotice) ++rows;
  return rows;
}

TEST_F(GuiProbe, ANotificationSlidesDownStaysAndSlidesBackOnce) {
  // The text comes in update 10 (twice, and again while it shows, in update
  // 40) and starts in update 11; each update is 20 ms.
  vkt_test::ProgramResult r =
      RunProbe("gui = \"gui/test/second.txt\"\nnotify = \"10:Find the key,10:Find the key,40:Find the key\"\n"
               "readFrames = \"11,16,21,100,170,181,215,230\"\n",
               240);
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
  // The panel is 40 high: hidden at y -140, half in at -120 (100 ms), shown
  // at -100 from 200 ms. Told again in update 40, it stays its whole time
  // from there (to update 190), and is hidden again from update 200.
  struct Step {
    int frame, rows;
  } steps[] = {{11, 0}, {16, 20}, {21, 40}, {100, 40}, {170, 40}, {181, 40}, {215, 0}, {230, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE("frame " + std::to_string(step.frame));
    const Frame frame = Read(step.frame);
    EXPECT_EQ(PanelRows(frame), step.rows);
    EXPECT_EQ(frame.Screen(10, step.rows), kSecond);
  }
  // The text is drawn on the shown panel.
  const Frame shown = Read(100);
  int textPixels = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < kScreenW; ++x)
      if (!(shown.Screen(x, y) == kNotice)) ++textPixels;
  EXPECT_GT(textPixels, 50);
}

TEST_F(GuiProbe, TheSplashFadesInSwallowsAnEarlyPressThenShowsItsScreensAndTheNextGui) {
  data.Write("gui/splashscreen/splashscreen.txt",
             "krCSplashScreenGui {\n name = splashScreen\n maxDurationMs = 2000\n"
             " screen0 = \"gui/test/screen0.png\"\n screen1 = \"gui/test/screen1.png\"\n"
             " nextGui = \"gui/test/second.txt\"\n}\n");
  // 20 ms an update from update 1: the press in update 26 comes 500 ms in,
  // the one in update 76 1,500 ms in; screen1 then stays its 2 s.
  vkt_test::ProgramResult r = RunProbe("watch = \"splashScreen,second\"\nreadFrames = \"1,13,30,70,90,200\"\n", 210,
                                       "26 pointer-down 1 160 120\n27 pointer-up 1\n"
                                       "76 pointer-down 1 160 120\n77 pointer-up 1\n");
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> seen = Values("node"), gone = Values("gone");
  ASSERT_EQ(seen.size(), 2u) << records;
  EXPECT_EQ(seen[0], "splashScreen@1:AppDisplay");
  EXPECT_EQ(seen[1].substr(0, 7), "second@") << records;
  EXPECT_EQ(seen[1].substr(seen[1].find(':')), ":AppDisplay") << records;
  ASSERT_EQ(gone.size(), 1u) << records;
  EXPECT_EQ(gone[0], "splashScreen" + seen[1].substr(6, seen[1].find(':') - 6)) << records;
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
  // From black: 20 ms of 500 is dark, about half way is half, then full.
  const Rgb start = Read(1).Canvas(0, 0), middle = Read(13).Canvas(0, 0);
  EXPECT_LT(start.r, 20) << start;
  EXPECT_GT(middle.r, 60) << middle;
  EXPECT_LT(middle.r, 160) << middle;
  EXPECT_EQ(Read(30).Canvas(0, 0), kScreen0);
  EXPECT_EQ(Read(70).Canvas(0, 0), kScreen0);  // the early press was swallowed
  EXPECT_EQ(Read(90).Canvas(0, 0), kScreen1);
  EXPECT_EQ(Read(200).Canvas(0, 0), kSecond);
}

// The button scene in a real window on a private X server: the X screen shows
// the first GUI's colours, xdotool moves the desktop's pointer onto the button
// and clicks, and the second GUI opens inside the first and is what the
// screen then shows.
TEST_F(GuiProbe, UnderXvfbAnXdotoolClickOnTheButtonOpensTheSecondGui) {
  if (!vkt_test::OnPath("Xvfb") || !vkt_test::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  vkt_test::XvfbServer server("640x480x24");
  ASSERT_TRUE(server.Ready()) << "Xvfb did not report its display";
  vkt_test::X11Screen x11(server.Display());
  ASSERT_TRUE(x11.Open());
  data.Write("vkt.kcf", std::string("[vkt]\nWinWidth = 320\nWinHeight = 240\nWinTitle = GuiProbe\n") + kHeapSettings);
  data.Write("app.kcf", "[probe]\ngui = \"gui/test/first.txt\"\nwatch = second\n");
  PlayerWrite();
  vkt_test::ProgramResult host;
  std::thread runner([&] {
    host = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                 "EGL_PLATFORM"},
                                90);
  });
  auto xdotool = [&](const std::vector<std::string>& arguments) { server.Xdotool(arguments, work.path); };
  auto screenAt = [&](int x, int y) {
    uint8_t rgb[3] = {0, 0, 0};
    if (!x11.ScreenPixel(x, y, rgb)) return Rgb{-1, -1, -1};
    return Rgb{rgb[0], rgb[1], rgb[2]};
  };
  // The 320x240 window, wherever the desktop puts it; the button at (160, 160) of it.
  unsigned long window = 0;
  vkt_test::X11Geometry seen;
  const bool mapped = vkt_test::X11Screen::Eventually(
      [&] {
        window = x11.FindTopLevel("GuiProbe");
        return window != 0 && x11.Geometry(window, &seen) && seen.viewable && seen.width == 320 && seen.height == 240;
      },
      20s);
  // A corner of the first GUI's background and the button, as the X screen shows them.
  Rgb firstShown{-1, -1, -1}, buttonShown{-1, -1, -1}, secondShown{-1, -1, -1};
  if (mapped) {
    vkt_test::X11Screen::Eventually(
        [&] {
          firstShown = screenAt(seen.x + 10, seen.y + 10);
          buttonShown = screenAt(seen.x + 140, seen.y + 150);
          return firstShown == kFirst && buttonShown == kButton;
        },
        20s);
    xdotool({"mousemove", "--sync", std::to_string(seen.x + 160), std::to_string(seen.y + 160)});
    xdotool({"click", "1"});  // press and release a millisecond apart
    vkt_test::X11Screen::Eventually(
        [&] {
          secondShown = screenAt(seen.x + 10, seen.y + 10);
          return secondShown == kSecond;
        },
        20s);
  }
  if (window != 0) {
    xdotool({"windowfocus", "--sync", std::to_string(window)});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
  }
  runner.join();
  ASSERT_FALSE(host.timedOut);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_TRUE(mapped) << seen.width << "x" << seen.height;
  EXPECT_EQ(firstShown, kFirst);
  EXPECT_EQ(buttonShown, kButton);
  EXPECT_EQ(secondShown, kSecond);
  records = vkt_test::ReadWholeFile(work.path / "app.txt");
  log = vkt_test::ReadWholeFile(work.path / "log.txt");
  const std::vector<std::string> nodes = Values("node");
  ASSERT_EQ(nodes.size(), 1u) << records;
  EXPECT_EQ(nodes[0].substr(0, 7), "second@");
  EXPECT_EQ(nodes[0].substr(nodes[0].find(':')), ":first");
  EXPECT_EQ(Reports(), std::vector<std::string>{}) << log;
}

}  // namespace
