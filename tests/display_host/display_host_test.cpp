// The real host under its own Xvfb: the main window takes its caption and
// client size from the settings, and keys and clicks made with xdotool reach
// the probe module's callbacks with the runtime's key codes and client
// coordinates. Skipped when Xvfb, xwininfo or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/platform/png_reader.h"
#include "tests/display/jpeg_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"

// Runs the real host binary as a child process and judges it by the files it leaves behind. Each
// test copies the host and the probe module into a data folder, writes the settings beside them,
// and starts the host in a separate work folder that receives its output. One test drives a
// visible window on a private X server with command-line tools; the other two run headless and
// decode the PNG written on exit.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;

using vkt_test::FindOnPath;

// A tool run with DISPLAY set; its standard output.
std::string Tool(std::vector<std::string> args, const std::string& display, int* status) {
  vkt_test::TempFolder here{"display-tool"};
  // The full path is looked up here; SetUp has already skipped the test if a tool is missing.
  args[0] = FindOnPath(args[0]);
  // The limit matters for calls with --sync, which otherwise wait as long as the window does not
  // appear.
  vkt_test::ProgramResult r = vkt_test::RunProgram(args, here.path, {"DISPLAY=" + display}, 20);
  *status = r.timedOut ? -1 : r.status;
  return r.out;
}

class HostUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check precedes the server's start, and GTEST_SKIP leaves SetUp at the first missing
    // tool.
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
      if (FindOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    server_ = std::make_unique<vkt_test::XvfbServer>();
    ASSERT_TRUE(server_->Ready()) << "Xvfb did not report its display";
    display_ = server_->Display();
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data_.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "display_probe.q86", data_.path / "probe.q86");
  }
  bool WaitFor(const fs::path& file) {
    // 300 tries 50 ms apart wait about 15 seconds before giving up.
    for (int i = 0; i < 300; ++i) {
      if (fs::exists(file)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Declared first, so it is destroyed last, after both folders.
  std::unique_ptr<vkt_test::XvfbServer> server_;
  std::string display_;
  vkt_test::TempFolder data_{"display-data"};
  vkt_test::TempFolder work_{"display-work"};
};

}  // namespace

TEST_F(HostUnderXvfb, WindowHasItsCaptionAndSizeAndInputReachesTheModule) {
  data_.Write("vkt.kcf", "[vkt]\nWinWidth = 640\nWinHeight = 360\nWinTitle = Probe\n");
  vkt_test::ProgramResult host;
  // RunProgram returns only when the host has ended, so it needs its own thread while the tools
  // send input. The result is written there and may be read only after the join.
  std::thread runner([&] {
    host = vkt_test::RunProgram({(data_.path / "yulmarraGlenmorrow5").string()}, work_.path,
                                {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, 60);
  });
  // The file appears in the work folder once the probe is running; input sent earlier could be
  // lost.
  bool ready = WaitFor(work_.path / "ready.txt");
  int status = -1;
  std::string info, id;
  if (ready) {
    info = Tool({"xwininfo", "-name", "Probe"}, display_, &status);
    // The anchors keep out windows whose title merely contains the word, and --sync waits until a
    // match exists.
    id = Tool({"xdotool", "search", "--sync", "--name", "^Probe$"}, display_, &status);
    // The search can print several ids, one per line; the first is used. Without a newline, find
    // gives npos and the text stays whole.
    id = id.substr(0, id.find('\n'));
    Tool({"xdotool", "windowfocus", "--sync", id}, display_, &status);
    Tool({"xdotool", "key", "a"}, display_, &status);
    // Coordinates relative to the window make the expected (100, 50) independent of where it was
    // placed.
    Tool({"xdotool", "mousemove", "--window", id, "100", "50"}, display_, &status);
    Tool({"xdotool", "click", "1"}, display_, &status);
    // Gives the click time to arrive before q, the last input.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Tool({"xdotool", "key", "q"}, display_, &status);
  }
  // Joined before the first ASSERT, because leaving the test with a joinable thread would end the
  // whole process.
  runner.join();
  ASSERT_TRUE(ready) << host.err;
  EXPECT_NE(info.find("Width: 640"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 360"), std::string::npos) << info;
  EXPECT_FALSE(host.timedOut);
  std::string events = vkt_test::ReadWholeFile(work_.path / "events.txt");
  // Key a is 23 and q, sixteen letters later, is 39. X button 1 arrives as button 0.
  EXPECT_NE(events.find("K23+\nK23-\n"), std::string::npos) << events;
  EXPECT_NE(events.find("B0+100,50\nB0-100,50\n"), std::string::npos) << events;
  EXPECT_NE(events.find("K39-"), std::string::npos) << events;
}

// Without a display the host runs headless: the frame the probe shows is the
// one the exit PNG holds.
TEST(HostHeadless, ShownSurfaceIsWrittenAsPngOnExit) {
  vkt_test::TempFolder data{"display-data"};
  vkt_test::TempFolder work{"display-work"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(kBin / "display_probe.q86", data.path / "probe.q86");
  data.Write("vkt.kcf", "[vkt]\nWinWidth = 48\nWinHeight = 40\nSurfacePngOnExit = \"ram://frame.png\"\n");
  data.Write("app.kcf", "[probe]\naction = surface\n");
  vkt_test::ProgramResult r = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                                   {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 60);
  ASSERT_FALSE(r.timedOut);
  std::string file = vkt_test::ReadWholeFile(work.path / "frame.png");
  ASSERT_FALSE(file.empty()) << r.err;
  vkt::test::PngImage image;
  // PngDecode returns an error text, which is empty on success.
  ASSERT_EQ(vkt::test::PngDecode(std::vector<uint8_t>(file.begin(), file.end()), &image), "");
  ASSERT_EQ(image.width, 48);
  ASSERT_EQ(image.height, 40);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      const uint8_t* p = &image.rgba[4 * (y * 48 + x)];
      // Five bits of red and blue and six of green are widened by a shift that leaves the low bits
      // zero. At x = 33, y = 10, red is 1 << 3 = 8, green 10 << 2 = 40 and blue (43 & 31) << 3 =
      // 88.
      ASSERT_EQ(p[0], (x & 31) << 3) << x << "," << y;
      ASSERT_EQ(p[1], (y & 63) << 2) << x << "," << y;
      ASSERT_EQ(p[2], ((x + y) & 31) << 3) << x << "," << y;
    }
}

// A splash screen setting puts the JPEG, letter-boxed and centred over the
// background colour, on screen while the host starts.
TEST(HostHeadless, SplashScreenIsShownAtStartUp) {
  vkt_test::TempFolder data{"display-data"};
  vkt_test::TempFolder work{"display-work"};
  fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
  fs::copy_file(kBin / "display_probe.q86", data.path / "probe.q86");
  std::vector<uint8_t> jpeg = vkt_test::MakeJpeg(16, 8, 250, 250, 250);
  data.Write("splash.jpg", std::string(jpeg.begin(), jpeg.end()));
  data.Write("vkt.kcf",
             "[vkt]\nWinWidth = 32\nWinHeight = 32\nSurfacePngOnExit = \"ram://frame.png\"\n"
             "SplashScreenFile = splash.jpg\nSplashScreenWidth = 16\nSplashScreenHeight = 8\n"
             "SplashScreenScale = letterBox\nSplashScreenBkB = 255\n");
  // The probe draws nothing of its own, so the frame saved at exit is still the splash.
  data.Write("app.kcf", "[probe]\naction = none\n");
  vkt_test::ProgramResult r = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path,
                                                   {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, 60);
  ASSERT_FALSE(r.timedOut);
  std::string file = vkt_test::ReadWholeFile(work.path / "frame.png");
  ASSERT_FALSE(file.empty()) << r.err;
  vkt::test::PngImage image;
  ASSERT_EQ(vkt::test::PngDecode(std::vector<uint8_t>(file.begin(), file.end()), &image), "");
  ASSERT_EQ(image.width, 32);
  // 16 x 8 letter-boxed into 32 x 32: 32 x 16 at y = 8, blue above and below.
  const uint8_t* top = image.Pixel(16, 2);
  const uint8_t* middle = image.Pixel(16, 16);
  // Blue 255 keeps its top five bits in the surface: 31 << 3 = 248.
  EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{0, 0, 248}));
  // The bound sits below 250 because JPEG is lossy and the surface drops low bits; 250 alone would
  // already become 248.
  EXPECT_GT(middle[0], 230);
  EXPECT_GT(middle[1], 230);
  EXPECT_GT(middle[2], 230);
}
