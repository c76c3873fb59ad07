// Headless presentation keeps the last frame; the PNG of it decodes back to the
// presented pixels for both frame formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/png_writer.h"
#include "platform/present.h"
#include "platform/window.h"
#include "png_reader.h"

using namespace vkt::platform;

namespace {

// Sends frames through a headless presenter and compares what it kept with what went in. The
// fixture makes the window system, its main window and the presenter in that order, plus a
// temporary folder for the picture. RoundTrip carries a frame through Present, LastFrame, the PNG
// writer and the test's own reader, so a wrong pixel may come from any of these. The refusal test
// looks at LastFrame directly, and the writer's test needs no window at all.
class HeadlessPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    windows = WindowSystemCreate(WindowBackend::Headless, &error);
    ASSERT_NE(windows, nullptr) << error;
    WindowCreateInfo info;
    info.clientWidth = 64;
    info.clientHeight = 32;
    ASSERT_TRUE(windows->CreateMain(info));
    presenter = PresenterCreate(*windows, &error);
    ASSERT_NE(presenter, nullptr) << error;
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char folder[] = "/tmp/vkt-present-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
  }
  void TearDown() override {
    // rmdir removes empty folders only, so the picture goes first. In a test that wrote none,
    // unlink just fails.
    unlink((dir + "/frame.png").c_str());
    rmdir(dir.c_str());
  }

  // Presents, writes the PNG and reads it back.
  vkt::test::PngImage RoundTrip(const Frame& frame) {
    vkt::test::PngImage image;
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used here. If
    // reading fails early the image stays 0 x 0, and the callers' size checks stop them before
    // they touch a pixel.
    EXPECT_TRUE(presenter->Present(frame)) << presenter->Error();
    CapturedFrame captured;
    EXPECT_TRUE(presenter->LastFrame(&captured));
    std::string error;
    EXPECT_TRUE(PngWriteRgba(dir + "/frame.png", captured.width, captured.height, captured.rgba.data(), &error))
        << error;
    EXPECT_EQ(vkt::test::PngReadFile(dir + "/frame.png", &image), "");
    return image;
  }

  // Members are destroyed in reverse order, so the presenter goes before the window system it was
  // made from.
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<Presenter> presenter;
  std::string dir;
};

// Alpha must be 255 whatever the frame's top byte held, as 565 has no alpha and the X byte of
// Xrgb8888 means nothing.
void ExpectRgb(const uint8_t* pixel, int r, int g, int b, const char* where) {
  EXPECT_EQ(pixel[0], r) << where;
  EXPECT_EQ(pixel[1], g) << where;
  EXPECT_EQ(pixel[2], b) << where;
  EXPECT_EQ(pixel[3], 255) << where;
}

}  // namespace

TEST_F(HeadlessPresent, Rgb565FrameWidensEachChannelToFullRange) {
  // 3 x 2 pixels with a padded pitch; the padding must not reach the picture.
  const int pitch = 8;
  // The pitch is in bytes: 8 bytes are four 16-bit pixels, of which the last in each row is
  // padding.
  uint16_t pixels[2][4] = {{0xF800, 0x07E0, 0x001F, 0xDEAD}, {0xFFFF, 0x0000, 0x8410, 0xBEEF}};
  Frame frame{3, 2, pitch, FramePixels::Rgb565, pixels};
  vkt::test::PngImage image = RoundTrip(frame);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  ExpectRgb(image.Pixel(0, 0), 255, 0, 0, "red");
  ExpectRgb(image.Pixel(1, 0), 0, 255, 0, "green");
  ExpectRgb(image.Pixel(2, 0), 0, 0, 255, "blue");
  ExpectRgb(image.Pixel(0, 1), 255, 255, 255, "white");
  ExpectRgb(image.Pixel(1, 1), 0, 0, 0, "black");
  // 0x8410: r=16/31, g=32/63, b=16/31 -> top bits repeated into the low ones.
  ExpectRgb(image.Pixel(2, 1), 0x84, 0x82, 0x84, "grey");
}

TEST_F(HeadlessPresent, Xrgb8888FrameKeepsItsBytesAndTheLastFrameWins) {
  std::vector<uint32_t> first(64 * 32, 0x00112233);
  presenter->Present({64, 32, 64 * 4, FramePixels::Xrgb8888, first.data()});
  std::vector<uint32_t> pixels(64 * 32);
  // Each pixel holds its own position, x in red and y in green, so swapped axes or a shifted row
  // show up: (17, 5) is 0xFF11055A.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) pixels[size_t(y) * 64 + size_t(x)] = 0xFF000000u | uint32_t(x << 16 | y << 8 | 0x5A);
  vkt::test::PngImage image = RoundTrip({64, 32, 64 * 4, FramePixels::Xrgb8888, pixels.data()});
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 32);
  ExpectRgb(image.Pixel(0, 0), 0, 0, 0x5A, "origin");
  ExpectRgb(image.Pixel(63, 31), 63, 31, 0x5A, "far corner");
  ExpectRgb(image.Pixel(17, 5), 17, 5, 0x5A, "inside");
}

TEST_F(HeadlessPresent, MalformedFramesAreRefusedAndKeepThePreviousOne) {
  uint32_t pixel = 0x00FF0000;
  ASSERT_TRUE(presenter->Present({1, 1, 4, FramePixels::Xrgb8888, &pixel}));
  uint16_t row[4] = {};
  struct Case {
    Frame frame;
    const char* why;
  };
  // Each case spoils one thing. Four 565 pixels need 8 bytes, so 7 is one short; two 8888 pixels
  // need 8 too, and 4 would do only for 565.
  const Case cases[] = {
      {{0, 1, 8, FramePixels::Rgb565, row}, "zero width"},
      {{4, -1, 8, FramePixels::Rgb565, row}, "negative height"},
      {{4, 1, 7, FramePixels::Rgb565, row}, "pitch shorter than a row"},
      {{2, 1, 4, FramePixels::Xrgb8888, row}, "pitch of 565 used for 8888"},
      {{4, 1, 8, FramePixels::Rgb565, nullptr}, "no pixels"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(presenter->Present(c.frame)) << c.why;
    EXPECT_FALSE(presenter->Error().empty()) << c.why;
  }
  CapturedFrame captured;
  ASSERT_TRUE(presenter->LastFrame(&captured));
  // The refused frames have other widths, so a width of 1 already tells that none of them replaced
  // the red pixel.
  ASSERT_EQ(captured.width, 1);
  ExpectRgb(captured.rgba.data(), 255, 0, 0, "kept frame");
}

TEST(PngWriter, RefusesBadSizesAndUnwritablePaths) {
  uint8_t pixel[4] = {1, 2, 3, 4};
  std::vector<uint8_t> png;
  EXPECT_FALSE(PngEncodeRgba(0, 1, pixel, &png));
  EXPECT_FALSE(PngEncodeRgba(1, 1, nullptr, &png));
  ASSERT_TRUE(PngEncodeRgba(1, 1, pixel, &png));
  vkt::test::PngImage image;
  ASSERT_EQ(vkt::test::PngDecode(png, &image), "");
  EXPECT_EQ(image.rgba, std::vector<uint8_t>({1, 2, 3, 4}));  // alpha kept as given
  // IEND takes the last 12 bytes and the CRC of the chunk before it 4 more, so 20 from the end
  // falls in that chunk's last four data bytes.
  png[png.size() - 20] ^= 1;  // inside IDAT: the CRC check notices
  EXPECT_NE(vkt::test::PngDecode(png, &image), "");
  std::string error;
  EXPECT_FALSE(PngWriteRgba("/nonexistent-folder/x.png", 1, 1, pixel, &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}
