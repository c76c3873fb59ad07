// Video and camera through the real host, headless: the video probe module
// plays clips made here by FFmpeg's encoders, draws JPEG stills and drives
// the camera extensions with the test-pattern source; what it saw comes back
// as key=value lines and as dumps of the surface.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/display/jpeg_writer.h"
#include "tests/support/run_program.h"
#include "video_media_writers.h"

namespace fs = std::filesystem;
using vkt_test::ReadWholeFile;
using vkt_test::RunProgram;
using vkt_test::TempFolder;

namespace {

// Starts the host program as a process of its own for each scenario and judges it by what it
// leaves behind. The fixture fills a data folder with the program and the probe module; Run writes
// two configuration files, waits for the program and turns video.txt into a map; ReadDump loads
// the surface from frame.raw. Clips and stills have to be in the data folder before Run is called.
// A key the probe did not write reads as an empty string, so a missing line shows up as a failed
// comparison.
const fs::path kBin = VKT_BIN_DIR;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Three 32-bit numbers followed by the surface's rows, each pitch bytes long.
struct Dump {
  int32_t width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> pixels;
  uint16_t At(int x, int y) const {
    uint16_t v;
    // The index is in bytes: with a pitch of 640, pixel (10, 10) starts at 10 * 640 + 10 * 2 =
    // 6420. Copying the two bytes avoids reading a 16-bit value through a byte pointer.
    std::memcpy(&v, &pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 2], 2);
    return v;
  }
};

Dump ReadDump(const fs::path& path) {
  Dump d;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A missing or short file yields a width of 0, which the tests assert on before they touch a
  // pixel.
  if (bytes.size() < 12) return d;
  std::memcpy(&d.width, &bytes[0], 4);
  std::memcpy(&d.height, &bytes[4], 4);
  std::memcpy(&d.pitch, &bytes[8], 4);
  d.pixels.assign(bytes.begin() + 12, bytes.end());
  return d;
}

// The shifts widen 5-6-5 channels to the 8-bit scale without filling the low bits, so full red or
// blue reads 248 and full green 252. The limits in the tests allow for that.
int Red(uint16_t p) { return (p >> 11) << 3; }
int Green(uint16_t p) { return ((p >> 5) & 0x3F) << 2; }
int Blue(uint16_t p) { return (p & 0x1F) << 3; }

class VideoHost : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data_.path / "yulmarraGlenmorrow5");
    fs::path module = kBin / "video_probe.q86";
    fs::copy_file(module, data_.path / "probe.q86");
    fs::create_directories(tmp_.path);
  }

  // Runs the probe with the action and extra [vkt] lines; its report as a map.
  std::map<std::string, std::string> Run(const std::string& action, const std::string& vkt = "") {
    // The extra lines go at the end, where they still belong to the [vkt] section.
    data_.Write("vkt.kcf", "[vkt]\nWinWidth = 320\nWinHeight = 240\n" + vkt);
    data_.Write("app.kcf", "[probe]\naction = " + action + "\n");
    // The program runs in the work folder, where its report and dumps are then looked for. The
    // dummy driver removes the need for a sound card, and TMPDIR steers temporary files into a
    // folder that a test can inspect.
    result_ = RunProgram({(data_.path / "yulmarraGlenmorrow5").string()}, work_.path,
                         {"SDL_AUDIODRIVER=dummy", "TMPDIR=" + tmp_.path.string()}, 90);
    EXPECT_FALSE(result_.timedOut) << action;
    std::map<std::string, std::string> report;
    std::istringstream lines(ReadWholeFile(work_.path / "video.txt"));
    std::string line;
    while (std::getline(lines, line)) {
      // Only the first equals sign splits the line, so "status_playing=1 playing=1" is stored
      // under status_playing as "1 playing=1". Lines without one are skipped.
      size_t eq = line.find('=');
      if (eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return report;
  }

  // Stores the clip in the data folder under the name the probe's action opens.
  void Clip(const std::string& name, ClipSpec clipSpec) {
    std::string error;
    std::vector<uint8_t> bytes = MakeClip(clipSpec, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    WriteBytes(data_.path / name, bytes);
  }

  // Three separate folders, so that the program's inputs, its results and its temporary files can
  // be told apart.
  TempFolder data_{"video-host-data"};
  TempFolder work_{"video-host-work"};
  TempFolder tmp_{"video-host-tmp"};
  vkt_test::ProgramResult result_;
};

TEST_F(VideoHost, Mp4PlaysIntoItsRectangleWithStatusPositionPauseAndOneStoppedCallback) {
  Clip("clip.mp4", ClipSpec{});
  auto r = Run("play");
  EXPECT_EQ(r["register"], "0") << result_.err;
  // Pausing with nothing playing must be refused, so this is reported before the first play.
  EXPECT_EQ(r["pause_idle"], "1 error=1001");
  EXPECT_EQ(r["play"], "0");
  EXPECT_EQ(r["status_playing"], "1 playing=1");
  EXPECT_EQ(r["pause"], "0");
  EXPECT_EQ(r["status_paused"], "2");
  EXPECT_EQ(r["resume"], "0");
  EXPECT_EQ(r["position_early_ok"], "1");
  EXPECT_EQ(r["position_still_while_paused"], "1");
  EXPECT_EQ(r["position_grows"], "1");
  // The pause and resume in between must not count as an end.
  EXPECT_EQ(r["stopped_callbacks"], "1");
  EXPECT_EQ(r["status_end"], "0 playing_end=0");
  EXPECT_EQ(r["volume_default"], "256");
  EXPECT_EQ(r["codecs"], "10100001110");
  EXPECT_EQ(r["param_width"], "1 error=1");
  EXPECT_EQ(r["off_surface"], "0");
  EXPECT_EQ(r["off_surface_callbacks"], "1");

  // The picture: green left half and blue right half inside (10, 10, 160, 120), black elsewhere.
  Dump d = ReadDump(work_.path / "frame.raw");
  ASSERT_EQ(d.width, 320);
  ASSERT_EQ(d.height, 240);
  for (int y = 0; y < d.height; y += 3)
    for (int x = 0; x < d.width; x += 3) {
      uint16_t p = d.At(x, y);
      // The clip's halves meet at x = 10 + 160 / 2 = 90. Pixels within 4 of that seam or of the
      // rectangle's edge go unchecked, because compression and half-resolution chroma smear the
      // colours there.
      bool inside = x >= 10 && x < 170 && y >= 10 && y < 130;
      if (!inside) {
        ASSERT_EQ(p, 0) << x << "," << y;
      } else if (x >= 14 && x < 86 && y >= 14 && y < 126) {
        EXPECT_TRUE(Green(p) > 160 && Red(p) < 48 && Blue(p) < 48) << x << "," << y << " " << std::hex << p;
      } else if (x >= 94 && x < 166 && y >= 14 && y < 126) {
        EXPECT_TRUE(Blue(p) > 160 && Red(p) < 48 && Green(p) < 48) << x << "," << y << " " << std::hex << p;
      }
    }
}

TEST_F(VideoHost, RepeatCountTwoPlaysTwiceThenStopsOnce) {
  Clip("clip.mp4", ClipSpec{});
  auto r = Run("repeat");
  EXPECT_EQ(r["play"], "0") << result_.err;
  EXPECT_EQ(r["two_passes"], "1");
  // The end is reported for the playback as a whole, not for each pass.
  EXPECT_EQ(r["stopped_callbacks"], "1");
}

TEST_F(VideoHost, PlayFromBufferFillsTheSurfaceAndLeavesNoTemporaryFile) {
  Clip("clip.mp4", ClipSpec{});
  auto r = Run("buffer");
  EXPECT_EQ(r["play"], "0") << result_.err;
  EXPECT_EQ(r["stopped_callbacks"], "1");
  // Run pointed TMPDIR at this folder, so a file left over from the buffer would be found here.
  EXPECT_TRUE(fs::is_empty(tmp_.path));
  Dump d = ReadDump(work_.path / "frame.raw");
  ASSERT_EQ(d.width, 320);
  // Both points lie outside the 160 x 120 area of the clip's own size, one low on the left and one
  // high on the right, so they show that the picture was scaled up to the surface.
  EXPECT_GT(Green(d.At(40, 200)), 160);
  EXPECT_GT(Blue(d.At(280, 20)), 160);
}

TEST_F(VideoHost, JpegStillsAreDrawnScaledAndAPlayFromAStoppedCallbackIsRefused) {
  Clip("clip.mp4", ClipSpec{});
  WriteBytes(data_.path / "still.jpg", vkt_test::MakeJpeg(40, 30, 255, 0, 0));
  auto r = Run("still");
  EXPECT_EQ(r["still"], "0") << result_.err;
  EXPECT_EQ(r["still_callbacks"], "1");
  EXPECT_EQ(r["narrow"], "0");
  // The count runs on from the first still, so the second one brings it to 2.
  EXPECT_EQ(r["narrow_callbacks"], "2");
  EXPECT_EQ(r["clip"], "0");
  EXPECT_EQ(r["still_over_clip"], "0");
  EXPECT_EQ(r["nested"], "1 error=1001");
  EXPECT_EQ(r["set_volume"], "0 volume=256");
  EXPECT_EQ(r["set_status"], "1 error=1");
  Dump d = ReadDump(work_.path / "frame.raw");
  ASSERT_EQ(d.width, 320);
  // The still covers 64 x 48 pixels from (20, 20), so its last pixel is (83, 67). The neighbours
  // at x = 84 and x = 19 must have stayed black.
  EXPECT_GT(Red(d.At(20, 20)), 230);
  EXPECT_GT(Red(d.At(83, 67)), 230);
  EXPECT_EQ(d.At(84, 67), 0);
  EXPECT_EQ(d.At(19, 20), 0);
  // The 1-pixel-wide still: one red column at x = 100.
  EXPECT_GT(Red(d.At(100, 40)), 230);
  EXPECT_EQ(d.At(101, 40), 0);
  EXPECT_EQ(d.At(99, 40), 0);
}

TEST_F(VideoHost, ThreeGppFailsWithFileFormatUnlessDefaultVideoFormatIsSet) {
  ClipSpec phone;
  phone.h264 = false;
  phone.muxer = "3gp";
  Clip("clip.3gp", phone);
  // Run rewrites both configuration files, so one test can compare two settings on the same clip.
  EXPECT_EQ(Run("format")["play"], "1 error=1000") << result_.err;
  // The probe's failure stays recorded; the play goes on as the configured format.
  EXPECT_EQ(Run("format", "DefaultVideoFormat = 1\n")["play"].substr(0, 2), "0 ") << result_.err;
}

TEST_F(VideoHost, CameraPatternStreamsConvertedFramesAndStopsOnce) {
  auto r = Run("camera", "CameraSource = pattern\n");
  EXPECT_EQ(r["ext"], "0") << result_.err;
  EXPECT_EQ(r["count"], "1");
  EXPECT_EQ(r["supported"], "110");
  EXPECT_EQ(r["start"], "0");
  EXPECT_EQ(r["running"], "1");
  // Starting twice and stopping twice are refused with the same number, 1002.
  EXPECT_EQ(r["start_again"], "1 error=1002");
  EXPECT_EQ(r["frames"], "1");
  // Hint 1: half of the 320 x 240 surface; 5-6-5 at two bytes a pixel.
  EXPECT_EQ(r["frame"], "160x120 pitch=320 format=43981");
  // The pattern's red, green, blue and white corners in 5-6-5, where FF0000 becomes f800 and
  // 00FF00 becomes 07e0.
  EXPECT_EQ(r["quadrants"], "f800 07e0 001f ffff");
  EXPECT_EQ(r["stop"], "0");
  EXPECT_EQ(r["stop_callbacks"], "1");
  EXPECT_EQ(r["stop_again"], "1 error=1002");
  EXPECT_EQ(r["set_int"], "1 error=7");
}

// Started in 1093 the frames stay as copied, three bytes a pixel in red,
// green, blue order, and their record says 1093.
TEST_F(VideoHost, CameraPatternInItsOwnFormatKeepsTheFormatItWasStartedIn) {
  auto r = Run("camera1093", "CameraSource = pattern\n");
  EXPECT_EQ(r["ext"], "0") << result_.err;
  EXPECT_EQ(r["start"], "0");
  EXPECT_EQ(r["frames"], "1");
  // Three bytes a pixel make a row of 160 * 3 = 480 bytes, against 320 in the 5-6-5 run.
  EXPECT_EQ(r["frame"], "160x120 pitch=480 format=1093");
  EXPECT_EQ(r["quadrants"], "ff0000 00ff00 0000ff ffffff");
  EXPECT_EQ(r["stop"], "0");
  EXPECT_EQ(r["stop_callbacks"], "1");
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
// Unpacks a whole JPEG into tightly packed RGB rows. The standard error handler ends the process
// on a fatal error, so the caller first makes sure that the file is not empty.
Decoded DecodeJpeg(const std::string& bytes) {
  Decoded d;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // The colour space must be chosen between reading the header and starting the decompression,
  // which fixes the output size used below.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  d.width = static_cast<int>(info.output_width);
  d.height = static_cast<int>(info.output_height);
  d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out again on each
    // pass and the loop ends by itself.
    JSAMPROW row = d.rgb.data() + static_cast<size_t>(info.output_scanline) * d.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return d;
}

TEST_F(VideoHost, CapturesWaitForAClickOnTheButtonAndStoreNumberedJpegs) {
  auto r = Run("capture", "CameraSource = pattern\n");
  EXPECT_EQ(r["ext"], "0") << result_.err;
  EXPECT_EQ(r["capture0"], "0");
  EXPECT_EQ(r["path0"], "ram://output_capture0.jpg");
  EXPECT_EQ(r["capture1"], "0");
  EXPECT_EQ(r["path1"], "ram://output_capture1.jpg");
  // The error number and the message are searched for separately, which leaves the rest of the
  // line open.
  EXPECT_EQ(r["format2"].substr(0, 8), "1 error=");
  EXPECT_NE(r["format2"].find("error=1 "), std::string::npos);
  EXPECT_NE(r["format2"].find("Capture format not supported"), std::string::npos);
  EXPECT_EQ(r["buffer"], "0 error=7");
  EXPECT_EQ(r["release_null"], "1 error=1");
  for (const char* name : {"output_capture0.jpg", "output_capture1.jpg"}) {
    std::string bytes = ReadWholeFile(work_.path / name);
    ASSERT_FALSE(bytes.empty()) << name;
    Decoded d = DecodeJpeg(bytes);
    ASSERT_EQ(d.width, 320);
    ASSERT_EQ(d.height, 240);
    // Allows a difference below 12 per channel for JPEG loss. The points used are the centres of
    // the four quadrants of a 320 x 240 picture, far from the colour edges.
    auto near = [&](int x, int y, int r0, int g0, int b0) {
      const uint8_t* p = &d.rgb[(static_cast<size_t>(y) * d.width + x) * 3];
      return std::abs(p[0] - r0) < 12 && std::abs(p[1] - g0) < 12 && std::abs(p[2] - b0) < 12;
    };
    EXPECT_TRUE(near(80, 60, 255, 0, 0)) << name;
    EXPECT_TRUE(near(240, 60, 0, 255, 0)) << name;
    EXPECT_TRUE(near(80, 180, 0, 0, 255)) << name;
    EXPECT_TRUE(near(240, 180, 255, 255, 255)) << name;
  }
  // The preview with the button drawn over it: its face at the top centre.
  Dump d = ReadDump(work_.path / "frame.raw");
  ASSERT_EQ(d.width, 320);
  // 0xC618 holds 24 of 31 in red and blue and 48 of 63 in green, an even light grey.
  EXPECT_EQ(d.At(112, 5), 0xC618);  // (320 - 100) / 2 + 2: the button's grey face
  EXPECT_EQ(d.At(110, 5), 0x0000);  // its black edge
}

TEST_F(VideoHost, WithoutACameraTheCountIsZeroAndStartAndCaptureAreNotFound) {
  bool anyDevice = false;
  for (int n = 0; n < 64; ++n) anyDevice |= fs::exists("/dev/video" + std::to_string(n));
  // With a real device present the count and the results would depend on the machine, so the test
  // is skipped there.
  if (anyDevice) GTEST_SKIP() << "this machine has video devices";
  auto r = Run("nocamera");
  EXPECT_EQ(r["ext"], "0") << result_.err;
  EXPECT_EQ(r["count"], "0");
  // Start and capture must agree on the error number when there is no camera.
  EXPECT_EQ(r["start"], "1 error=4");
  EXPECT_EQ(r["capture"], "1 error=4");
}

}  // namespace
