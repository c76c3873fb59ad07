// Splash screens: the file nearest the surface size, the layout under each
// scale and alignment, and JPEG decoding that survives damaged data.

#include <string>
#include <vector>

#include "device_fixture.h"
#include "jpeg_writer.h"
#include "display/surface/splash.h"
#include "platform/jpeg_decoder.h"

namespace {

// Checks how a splash file is chosen, where it is placed on the surface, and how the JPEG decoder
// reports good and broken data. The splash tests feed settings text through the configuration
// parser and then call the splash functions, which take their sizes, scale and alignment from it.
// The decoder test needs no device and works on a JPEG encoded in memory.
class SplashTest : public DeviceTest {
 protected:
  void Settings(const std::string& text) {
    std::string all = "[VKT]\nDialogHeadless=1\n" + text;
    ASSERT_EQ(ConfigParseText(all.c_str(), all.size()), 0);
  }
};

TEST_F(SplashTest, NearestFileWins) {
  // Widths and heights pair up with the file names by position: a.jpg is 320x480 and b.jpg is
  // 640x960.
  Settings("SplashScreenWidth=320;640\nSplashScreenHeight=480;960\n");
  std::string file;
  s32 w = -1, h = -1;
  vktSplashPickFile(600, 900, "a.jpg;b.jpg", &file, &w, &h);
  EXPECT_EQ(file, "b.jpg");
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 960);
  vktSplashPickFile(330, 470, "a.jpg;b.jpg;", &file, &w, &h);
  EXPECT_EQ(file, "a.jpg");
  vktSplashPickFile(330, 470, "a.jpg;b.jpg;c.jpg", &file, &w, &h);  // c has no size: skipped
  EXPECT_EQ(file, "a.jpg");
}

struct LayoutCase {
  const char* settings;
  s32 x, y, w, h;
};

TEST_F(SplashTest, LayoutByScaleAndAlignment) {
  // The 320x480 image already fits the 640x480 height, so it is centred at (640 - 320) / 2 = 160.
  // ZOOMEVEN doubles it to fill the width, which puts y at (480 - 960) / 2 = -240. Unknown words
  // such as East and Huge give the default layout.
  const LayoutCase cases[] = {
      {"", 160, 0, 320, 480},
      {"SplashScreenScale=letterBox\n", 160, 0, 320, 480},
      {"SplashScreenScale=ZOOMEVEN\n", 0, -240, 640, 960},
      {"SplashScreenScale=zoomStretch\n", 0, 0, 640, 480},
      {"SplashScreenAlignmentHor=RIGHT\nSplashScreenAlignmentVer=bottom\n", 320, 0, 320, 480},
      {"SplashScreenAlignmentHor=left\nSplashScreenAlignmentVer=Top\n", 0, 0, 320, 480},
      {"SplashScreenAlignmentHor=East\nSplashScreenScale=Huge\n", 160, 0, 320, 480},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.settings);
    // Restarts the device for each case so that none leans on keys set by the one before. The loop
    // ends in the set-up state, ready for the framework's own TearDown.
    TearDown();
    SetUp();
    Settings(c.settings);
    s32 x, y, w, h;
    vktSplashLayout(640, 480, 320, 480, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<s32>{x, y, w, h}), (std::vector<s32>{c.x, c.y, c.w, c.h}));
  }
}

TEST(JpegDecoder, SizePixelsAndDamagedDataReturnWithAnError) {
  std::vector<uint8_t> jpeg = vkt_test::MakeJpeg(24, 16, 200, 40, 10);
  int w = 0, h = 0;
  ASSERT_TRUE(vkt::platform::JpegGetSize(jpeg.data(), jpeg.size(), &w, &h));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 16);
  std::vector<uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(vkt::platform::JpegDecodeRgb(jpeg.data(), jpeg.size(), &rgb, &w, &h, &error)) << error;
  ASSERT_EQ(rgb.size(), size_t(24 * 16 * 3));
  // Pixel 100 is column 4 of row 4 in a 24-wide image; JPEG is lossy, hence the tolerance.
  EXPECT_NEAR(rgb[3 * 100], 200, 4);
  EXPECT_NEAR(rgb[3 * 100 + 1], 40, 4);
  EXPECT_NEAR(rgb[3 * 100 + 2], 10, 4);

  // Twenty bytes end before the image size and any pixel data.
  std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 20);
  EXPECT_FALSE(vkt::platform::JpegDecodeRgb(cut.data(), cut.size(), &rgb, &w, &h, &error));
  EXPECT_FALSE(error.empty());
  std::vector<uint8_t> noise(64, 0x5A);
  EXPECT_FALSE(vkt::platform::JpegGetSize(noise.data(), noise.size(), &w, &h));
  EXPECT_FALSE(vkt::platform::JpegDecodeRgb(nullptr, 0, &rgb, &w, &h, &error));
}

}  // namespace
