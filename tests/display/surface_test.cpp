// The software surface on the headless window: what the application draws is
// what is presented, an invalidated rectangle updates only itself, and a
// resize rebuilds the back buffer (callback 1) with nothing drawn that time.
#include <string>
#include <vector>

#include "device_fixture.h"
#include "core/switchboard/module_hooks.h"
#include "display/surface/surface.h"

namespace {

// Draws patterns that depend on position into the software surface, shows them, and compares the
// last presented RGBA frame with what was drawn. The fixture brings the window to 64 x 48 before
// it starts the surface. Work on the application side runs inside RunApp, while the callbacks and
// frame copies leave results that are checked after it returns.
struct Resized {
  s32 calls = 0, width = 0, height = 0, pitch = 0;
};
Resized g_resized;
s32 g_showCalls = 0;

// The data is an s32 array: width at 1, height at 2 and the pitch in bytes at 4.
s32 OnResize(void* data, void*) {
  const s32* d = static_cast<const s32*>(data);
  ++g_resized.calls;
  g_resized.width = d[1];
  g_resized.height = d[2];
  g_resized.pitch = d[4];
  return 0;
}
s32 OnShow(void*, void*) { return ++g_showCalls, 0; }

// The u8 casts wrap: at x = 40, red is 280 - 256 = 24 with salt 0 and 124 with salt 100. Salt 100
// moves red by far more than one 5-bit step, so old and new pixels differ everywhere.
u16 Pattern(s32 x, s32 y, s32 salt) { return u16(PixelPack(kPixel565, u8(x * 7 + salt), u8(y * 5), u8((x ^ y) + salt))); }

void Fill(s32 salt) {
  u16* pixels = static_cast<u16*>(vktSurfacePtr());
  // The pitch is in bytes, so halving it gives u16 steps per row. Pointer and sizes are read on
  // each call because a resize replaces the buffer.
  s32 w = vktSurfaceGetInt(0), h = vktSurfaceGetInt(1), pitch = vktSurfaceGetInt(2) / 2;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) pixels[y * pitch + x] = Pattern(x, y, salt);
}

// The presented pixel (x, y) as the 565 value it was drawn from.
u16 Presented(const std::vector<u8>& rgba, s32 width, s32 x, s32 y) {
  const u8* p = &rgba[size_t(4 * (y * width + x))];
  // Packing back to 565 compares only the bits the surface could hold.
  return u16(PixelPack(kPixel565, p[0], p[1], p[2]));
}

class SurfaceTest : public DeviceTest {
 protected:
  static void SetUpTestSuite() { vktOSThreadStart(); }
  void SetUp() override {
    DeviceTest::SetUp();
    const char settings[] = "[VKT]\nWinHeadless=1\nWinWidth=64\nWinHeight=48\n";
    ASSERT_EQ(ConfigParseText(settings, sizeof settings - 1), 0);
    // The main window lives as long as the process: every test starts it at 64 x 48.
    if (!WindowMainExists()) {
      ASSERT_EQ(vktWindowOpenMain(), 0);
    }
    // An earlier test may have left the window at 40 x 30. Resize and pump come before
    // vktSurfaceInit so that the surface starts at 64 x 48.
    ASSERT_EQ(vktWindowOSSetClientSize(64, 48), 0);
    WindowTestPump();
    ASSERT_EQ(vktSurfaceInit(), 0);
  }
  void TearDown() override {
    vktSurfaceTerminate();
    DeviceTest::TearDown();
  }
};

TEST_F(SurfaceTest, ShownPixelsInvalidatedRectanglesAndResize) {
  s32 width = 0, height = 0;
  std::vector<u8> first, second, afterResize, resizedFrame;
  s32 w1 = 0, h1 = 0;
  RunApp([&] {
    ASSERT_EQ(Api(&vktSurfaceRegister)(0, &OnShow, nullptr), 0);
    ASSERT_EQ(Api(&vktSurfaceRegister)(1, &OnResize, nullptr), 0);
    width = Api(&vktSurfaceGetInt)(0);
    height = Api(&vktSurfaceGetInt)(1);
    Fill(0);
    Api(&vktSurfaceShow)();
    SurfaceLastFrame(&w1, &h1, &first);
    // The whole buffer changes but only 5 x 6 pixels are invalidated, so an update that copies too
    // much shows up outside the rectangle.
    Fill(100);
    Api(&vktSurfaceInvalidate)(10, 20, 5, 6);
    Api(&vktSurfaceShow)();
    SurfaceLastFrame(&w1, &h1, &second);
    ASSERT_EQ(vktWindowOSSetClientSize(40, 30), 0);
    WindowTestPump();
    Api(&vktSurfaceShow)();  // rebuilds, draws nothing
    SurfaceLastFrame(&w1, &h1, &afterResize);
    Fill(3);
    Api(&vktSurfaceShow)();
    SurfaceLastFrame(&w1, &h1, &resizedFrame);
  });
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  ASSERT_EQ(first.size(), size_t(64 * 48 * 4));
  for (s32 y = 0; y < 48; ++y)
    for (s32 x = 0; x < 64; ++x) ASSERT_EQ(Presented(first, 64, x, y), Pattern(x, y, 0)) << x << "," << y;
  for (s32 y = 0; y < 48; ++y)
    for (s32 x = 0; x < 64; ++x) {
      // The far edges are exclusive: columns 10 to 14 and rows 20 to 25.
      bool inside = x >= 10 && x < 15 && y >= 20 && y < 26;
      ASSERT_EQ(Presented(second, 64, x, y), Pattern(x, y, inside ? 100 : 0)) << x << "," << y;
    }
  EXPECT_EQ(g_showCalls, 3);  // not on the show that rebuilt
  EXPECT_EQ(g_resized.width, 40);
  EXPECT_EQ(g_resized.height, 30);
  EXPECT_EQ(g_resized.pitch, 80);
  // The show that rebuilt presented nothing, so the last frame is still the 64 x 48 one.
  EXPECT_EQ(afterResize, second);
  ASSERT_EQ(resizedFrame.size(), size_t(40 * 30 * 4));
  EXPECT_EQ(Presented(resizedFrame, 40, 39, 29), Pattern(39, 29, 3));
}

TEST_F(SurfaceTest, PropertiesSetupAndDirtyRectangle) {
  EXPECT_EQ(vktSurfaceSetup(0x422, 1, 0, 0), 1);
  EXPECT_EQ(vktSurfaceSetup(0x422, 0, 0, 2), 1);
  // An accepted setup changes property 8 but not the running surface's property 3, which stays
  // 0x422.
  EXPECT_EQ(vktSurfaceSetup(0x445, 0, 0, 4), 0);
  EXPECT_EQ(vktSurfaceGetInt(8), 4);
  EXPECT_EQ(vktSurfaceGetInt(3), 0x422);
  EXPECT_EQ(vktSurfaceGetInt(16), -1);
  EXPECT_EQ(vktSurfaceSetDisplayID(1), 1);
  std::string text = vktSurfaceGetErrorString();
  EXPECT_EQ(text.substr(0, 22), "VKT_SURFACE_ERR_PARAM ");
  EXPECT_EQ(text.substr(text.size() - 23), " - Invalid display ID 1");
  EXPECT_EQ(vktSurfaceWidthRound(500), 512);
  EXPECT_EQ(vktSurfaceWidthRound(5000), 5000);
  EXPECT_EQ(vktSurfaceConvertRGB(255, 0, 0), 0xF800u);
  vktSurfaceClear(0x5A);
  // Byte 6143 is the last of 48 rows of 128 bytes, so the clear must reach the end.
  EXPECT_EQ(static_cast<u8*>(vktSurfacePtr())[64 * 2 * 48 - 1], 0x5A);
  SurfaceStartupReset();
  EXPECT_EQ(vktSurfaceGetInt(8), 0);
}

}  // namespace
