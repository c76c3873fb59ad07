// The error dialog as a person at an X display sees it: the real host under its
// own Xvfb shows an SDL message box, the test captures it with xwd (the capture
// is kept as a PNG beside the test binary) and answers it with a key press.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/png_writer.h"
#include "tests/platform/xwd_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;
using vkt_test::FindOnPath;
using vkt_test::ProgramResult;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

const fs::path kBin = VKT_BIN_DIR;
constexpr char kCaption[] = "Velmorand v7.2.1 [374244]";

class ErrorBoxUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool", "xwd"})
      if (FindOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    server_ = std::make_unique<vkt_test::XvfbServer>("800x600x24");
    ASSERT_TRUE(server_->Ready()) << "Xvfb did not report its display";
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data_.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "host_probe.q86", data_.path / "probe.q86");
    data_.Write("vkt.kcf", "[vkt]\nWinWidth = 320\nWinHeight = 200\nWinTitle = Probe\n[probe]\naction = errorbox\n");
  }

  // A tool run against the test's display, bounded in time; its standard output.
  std::string Tool(std::vector<std::string> args, int* status = nullptr) {
    args[0] = FindOnPath(args[0]);
    ProgramResult r = RunProgram(args, tools_.path, {"DISPLAY=" + server_->Display()}, 15);
    if (status) *status = r.timedOut ? -1 : r.status;
    return r.out;
  }

  // The id of the top-level window with the dialog's caption, or "" after a bounded wait.
  std::string WaitForBox() {
    const std::regex line("^\\s*(0x[0-9a-f]+) \"" + std::regex_replace(kCaption, std::regex("[\\[\\].]"), "\\$&") +
                          "\"");
    for (int i = 0; i < 200; ++i) {
      std::istringstream tree(Tool({"xwininfo", "-root", "-tree"}));
      std::smatch found;
      for (std::string row; std::getline(tree, row);)
        if (std::regex_search(row, found, line)) return found[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  // What the box shows once it has drawn its text: more than a few colours.
  bool CaptureDrawn(const std::string& id, vkt::test::XwdImage* image, size_t* colours) {
    for (int i = 0; i < 50; ++i) {
      int status = -1;
      std::string dump = Tool({"xwd", "-id", id, "-silent"}, &status);
      if (status == 0 && vkt::test::XwdDecode(dump, image).empty()) {
        std::set<uint32_t> seen;
        for (int y = 0; y < image->height; ++y)
          for (int x = 0; x < image->width; ++x) {
            uint8_t rgb[3];
            image->Rgb(x, y, rgb);
            seen.insert(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
          }
        *colours = seen.size();
        if (*colours > 2) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static void KeepAsPng(const vkt::test::XwdImage& image, const fs::path& path) {
    std::vector<uint8_t> rgba(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        uint8_t* p = &rgba[(size_t(y) * image.width + x) * 4];
        image.Rgb(x, y, p);
        p[3] = 255;
      }
    std::string error;
    vkt::platform::PngWriteRgba(path.string(), image.width, image.height, rgba.data(), &error);
  }

  std::unique_ptr<vkt_test::XvfbServer> server_;
  TempFolder data_{"errorbox-data"};
  TempFolder work_{"errorbox-work"};
  TempFolder tools_{"errorbox-tools"};
};

}  // namespace

TEST_F(ErrorBoxUnderXvfb, TheBoxIsShownAndEscapeAnswersContinue) {
  ProgramResult host;
  std::thread runner([&] {
    host = RunProgram({(data_.path / "yulmarraGlenmorrow5").string()}, work_.path,
                      {"DISPLAY=" + server_->Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, 60);
  });
  std::string id = WaitForBox();
  vkt::test::XwdImage shown;
  size_t colours = 0;
  bool drawn = !id.empty() && CaptureDrawn(id, &shown, &colours);
  if (drawn) KeepAsPng(shown, fs::path(VKT_BINARY_DIR) / "error_box_under_xvfb.png");
  // Answer the box (or, when it never showed, leave the host to its time limit).
  if (!id.empty()) {
    Tool({"xdotool", "windowfocus", "--sync", id});
    Tool({"xdotool", "key", "Escape"});
  }
  runner.join();
  ASSERT_FALSE(id.empty()) << "no window with the dialog's caption appeared\n" << host.err;
  EXPECT_TRUE(drawn) << "the box showed " << colours << " colours";
  EXPECT_GT(shown.width, 100);
  EXPECT_GT(shown.height, 50);
  EXPECT_FALSE(host.timedOut) << host.err;
  EXPECT_EQ(vkt_test::ReadWholeFile(work_.path / "errorbox.txt"), "pressed=0\n") << host.err;
}
