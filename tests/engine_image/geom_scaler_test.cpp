// Geometry helpers (fixed-point normalise, planes, constants) and the 32-bit
// image scaler, and resampling through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/geom/kv_geom.h"
#include "engine/geom/kv_image_scaler.h"
#include "engine/image/kv_image.h"
#include "engine/image/kv_image_memory.h"

namespace {

// Results are in units where 4096 is one, and the expected integers pin the rounding as well as
// the direction. 3 over a length of 5 is exactly 2457.6, which comes out as 2457 for +3 and -2458
// for -3. A zero vector has no direction and must stay zero.
TEST(Geometry, FixedNormalise) {
  struct Case {
    KvVec3Fixed in, out;
  } cases[] = {{{3, 4, 0}, {2457, 3277, 0}},
               // k rounds to 1514 here, so the result is one above the truncated true length.
               {{100, 100, 100}, {2365, 2365, 2365}},
               {{1, 0, 0}, {4096, 0, 0}},
               {{32767, 0, 0}, {4095, 0, 0}},
               {{0, 0, 0}, {0, 0, 0}},
               {{-3, 0, 4}, {-2458, 0, 3277}}};
  for (const Case& c : cases) {
    KvVec3Fixed v = c.in;
    KvVec3FixedNormalise(v);
    EXPECT_EQ(v.x, c.out.x) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_EQ(v.y, c.out.y) << c.in.x << "," << c.in.y << "," << c.in.z;
    EXPECT_EQ(v.z, c.out.z) << c.in.x << "," << c.in.y << "," << c.in.z;
  }
  // The root is cut to a whole number before scaling: the root of 15 is about 3.87 but gives 3 *
  // 4096.
  EXPECT_EQ(KvFixedSqrt(16), 4u * 4096u);
  EXPECT_EQ(KvFixedSqrt(15), 3u * 4096u);
}

TEST(Geometry, FloatVectorsPlanesAndConstants) {
  KvVec3 zero{0, 0, 0};
  KvVec3Normalise(zero);
  EXPECT_EQ(zero.x, 0.0f);
  KvVec3 v = KvVec3Normalised(KvVec3{3, 0, 4});
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(KvVec3Length(KvVec3{2, 3, 6}), 7.0f);

  KvPlaneFixed plane;
  // The point lies three units along z, in 4096ths. The normal of length 7 must be normalised
  // first, or the distance would not come out as 3 * 4096.
  const s32 point[3] = {0, 0, 4096 * 3};
  KvPlaneFixedSetup(plane, KvVec3Fixed{0, 0, 7}, point);
  EXPECT_EQ(plane.normal.z, 4096);
  EXPECT_EQ(plane.distance, 4096 * 3);

  // The axis planes exist before the start; the first start sets the rest, a second resets nothing.
  EXPECT_EQ(g_kvGeom.axisPlanes[1].normal.y, 4096);
  KvGeomInit();
  EXPECT_EQ(g_kvGeom.identityFixed.rotation[4], 4096);
  EXPECT_EQ(g_kvGeom.two, 2.0f);
  g_kvGeom.two = 5.0f;
  KvGeomInit();
  EXPECT_EQ(g_kvGeom.two, 5.0f);
  // Two stops balance the two starts above, which brings the count back to 0.
  KvGeomTerminate();
  KvGeomTerminate();
  EXPECT_EQ(KvGeomStartCount(), 0);
}

TEST(ImageScaler, BoxAverageAndResize) {
  std::vector<u32> pixels(5 * 3);
  // Red is 10 * i, green 3 * i and blue i, so an average shows which texels went into it. The
  // largest i is 14, giving 140, so no channel overflows.
  for (u32 i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | (i * 10) << 16 | (i * 3) << 8 | i;
  KvScalerImage source{5, 3, pixels.data()}, averaged{};
  // The result's pixel buffer is made by the call and has to be released with KvImageFree.
  ASSERT_TRUE(KvImageBoxAverage(source, 2, 2, averaged));
  EXPECT_EQ(averaged.width, 3u);
  EXPECT_EQ(averaged.height, 2u);
  EXPECT_EQ(averaged.pixels[2], ((40 + 90) / 2) << 16 | ((12 + 27) / 2) << 8 | (4 + 9) / 2);  // right column: 2 texels
  EXPECT_EQ(averaged.pixels[5], 140u << 16 | 42u << 8 | 14u);                               // bottom right: 1 texel
  KvImageFree(averaged.pixels);

  u32 corners[4] = {0x10FF0000u, 0x2000FF00u, 0x300000FFu, 0x40FFFFFFu};
  u32 out[9];
  KvScalerImage small{2, 2, corners}, big{3, 3, out};
  KvImageResize(small, big);
  EXPECT_EQ(out[0], 0x00FF0000u);
  EXPECT_EQ(out[2], 0x0000FF00u);
  EXPECT_EQ(out[6], 0x000000FFu);
  EXPECT_EQ(out[8], 0x00FFFFFFu);
  // The centre takes a quarter of each corner. Each channel is 255 in two corners, so it gets 510
  // / 4 = 127.
  EXPECT_EQ(out[4], u32((255 + 255) / 4) << 16 | u32((255 + 255) / 4) << 8 | u32((255 + 255) / 4));
}

TEST(ImageScaler, ConvertToAnotherSizeResamples) {
  CKvImage src;
  src.SetFormat(RGB_888);
  src.SetWidth(100);
  src.SetHeight(60);
  ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
  std::memset(src.mTexels, 0x40, src.GetTexelsSize());
  CKvImage dst;
  dst.SetFormat(RGBA_8888);
  // A size set beforehand is kept, so the 100 x 60 source is resampled to 64 x 64.
  dst.SetWidth(64);
  dst.SetHeight(64);
  ASSERT_TRUE(src.ConvertTo(dst, false));
  EXPECT_EQ(dst.mWidth, 64);
  u32 c[4];
  // The last texel of the last row shows that the resampling reaches the far corner.
  CKvImage::UnpackColour(dst.mTexels + 63 * dst.mPitch + 63 * 4, RGBA_8888, c);
  EXPECT_EQ(c[0], 0x40u);
  EXPECT_EQ(c[3], 255u);  // scaled in the source's own format, which has no alpha

  CKvImage argb;
  argb.SetFormat(ARGB_8888);
  argb.SetWidth(10);
  argb.SetHeight(10);
  ASSERT_TRUE(argb.SetBuffers(nullptr, 0, nullptr));
  std::memset(argb.mTexels, 0xFF, argb.GetTexelsSize());
  CKvImage smaller;
  smaller.SetFormat(RGBA_8888);
  smaller.SetWidth(3);
  smaller.SetHeight(4);
  ASSERT_TRUE(argb.ConvertTo(smaller, false));
  CKvImage::UnpackColour(smaller.mTexels, RGBA_8888, c);
  EXPECT_EQ(c[0], 255u);
  EXPECT_EQ(c[3], 0u);  // the scaler writes alpha 0
}

}  // namespace
