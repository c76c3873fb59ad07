// The camera layer: the test pattern as a source, copies that must match the
// frame's size, and V4L2 on a machine whose devices the test cannot know.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/camera.h"

namespace plat = vkt::platform;

namespace {

TEST(CameraLayer, PatternFramesCopyWithTheirOrientationAndOnlyAtTheirSize) {
  ASSERT_EQ(plat::CameraCount(plat::CameraSourceKind::Pattern), 1);
  EXPECT_EQ(plat::CameraOpen(plat::CameraSourceKind::Pattern, 1, 8, 8), nullptr);
  EXPECT_EQ(plat::CameraOpen(plat::CameraSourceKind::Pattern, 0, 0, 8), nullptr);
  plat::CameraDevice* d = plat::CameraOpen(plat::CameraSourceKind::Pattern, 0, 8, 4);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(plat::CameraFrameBytes(d), 8u * 4 * 3);
  EXPECT_TRUE(plat::CameraFrameIsNew(d));
  EXPECT_FALSE(plat::CameraFrameIsNew(d));  // the next one comes a frame time later
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_TRUE(plat::CameraFrameIsNew(d));

  std::vector<uint8_t> plain(96), swapped(96), flipped(96), small(95);
  EXPECT_FALSE(plat::CameraFrameCopy(d, small.data(), small.size(), false, false));
  ASSERT_TRUE(plat::CameraFrameCopy(d, plain.data(), plain.size(), false, false));
  ASSERT_TRUE(plat::CameraFrameCopy(d, swapped.data(), swapped.size(), true, false));
  ASSERT_TRUE(plat::CameraFrameCopy(d, flipped.data(), flipped.size(), false, true));
  auto pixel = [](const std::vector<uint8_t>& f, int x, int y) {
    const uint8_t* p = &f[(static_cast<size_t>(y) * 8 + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(pixel(plain, 0, 0), 0xFF0000);  // red top left
  EXPECT_EQ(pixel(plain, 7, 0), 0x00FF00);  // green top right
  EXPECT_EQ(pixel(plain, 0, 3), 0x0000FF);  // blue bottom left
  EXPECT_EQ(pixel(plain, 7, 3), 0xFFFFFF);  // white bottom right
  EXPECT_EQ(pixel(swapped, 0, 0), 0x0000FF);
  EXPECT_EQ(pixel(flipped, 0, 0), 0x0000FF);
  EXPECT_EQ(pixel(flipped, 0, 3), 0xFF0000);
  plat::CameraClose(d);
}

TEST(CameraLayer, V4l2CountsOnlyCaptureDevicesAndOpensNothingElse) {
  bool anyDevice = false;
  for (int n = 0; n < 64; ++n) anyDevice |= std::filesystem::exists("/dev/video" + std::to_string(n));
  int count = plat::CameraCount(plat::CameraSourceKind::V4l2);
  if (!anyDevice) {
    EXPECT_EQ(count, 0);
  } else {
    EXPECT_GE(count, 0);
  }
  EXPECT_EQ(plat::CameraOpen(plat::CameraSourceKind::V4l2, count, 320, 240), nullptr);
}

}  // namespace
