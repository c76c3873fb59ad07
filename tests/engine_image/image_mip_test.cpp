// Mip levels: the format-specific loops against the general path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/image/kv_image.h"
#include "engine/image/kv_image_mip.h"

namespace {

// Builds each level through MakeMipLevel and again with the general averaging, and requires equal
// bytes. The fast function is also called directly for its return value, which must be true for
// exactly the formats listed here; a format gaining or losing a fast loop needs this list changed
// too.
TEST(ImageMipFast, SameTexelsAsTheGeneralPathInEveryFormat) {
  const u32 fastFormats[] = {RGBA_8888, ABGR_8888, ARGB_8888, RGB_888,   BGR_888,  RGB_565,
                             BGR_565,   RGBA_4444, ABGR_4444, RGBA_5551, ABGR_1555};
  // Odd sizes leave blocks that do not divide the image evenly, and the thin ones are smaller than
  // a block in one direction.
  struct Size {
    u16 width, height;
  } sizes[] = {{37, 19}, {64, 64}, {1, 9}, {200, 3}};
  std::mt19937 random(11);
  for (u32 format = 1; format < KV_PIXEL_FORMAT_COUNT; ++format) {
    // Averaging works on texels that each hold a colour, so palette indices and compressed blocks
    // are left out.
    if (CKvImage::FormatPaletteSize(format) != 0 || CKvImage::IsCompressedFormat(format)) continue;
    const bool fast = std::find(std::begin(fastFormats), std::end(fastFormats), format) != std::end(fastFormats);
    for (const Size& size : sizes)
      for (u32 level : {1u, 2u, 3u, 6u})
        for (bool skip : {false, true}) {
          SCOPED_TRACE(std::string(KvPixelFormatGet(format).name) + " " + std::to_string(size.width) + "x" +
                       std::to_string(size.height) + " level " + std::to_string(level) + (skip ? " skip" : ""));
          CKvImage src;
          src.SetFormat(format);
          src.SetWidth(size.width);
          src.SetHeight(size.height);
          ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
          // Random texels, with whole zero texels now and then so that
          // skipping transparent texels has something to skip.
          const u32 bytes = src.BytesPerColour();
          for (u32 i = 0; i < src.GetTexelsSize(); i += bytes) {
            const bool clear = random() % 4 == 0;
            for (u32 b = 0; b < bytes && i + b < src.GetTexelsSize(); ++b) src.mTexels[i + b] = clear ? 0 : u8(random());
          }
          // All three start zeroed and at equal size, larger than the level needs. Comparing whole
          // vectors therefore also shows a stray write behind the level made by only one of the
          // two paths. Declared before the images that borrow them, they outlive those images.
          std::vector<u8> made(u32(size.width) * size.height * 4 + 8), general(made.size()), probed(made.size());
          CKvImage viaMake;
          ASSERT_TRUE(src.MakeMipLevel(viaMake, level, made.data(), u32(made.size()), skip));
          // Copies the layout MakeMipLevel chose, so it may only be called after that call has
          // succeeded.
          auto describe = [&](CKvImage& image, std::vector<u8>& buffer) {
            image.mFormat = viaMake.mFormat;
            image.mWidth = viaMake.mWidth;
            image.mHeight = viaMake.mHeight;
            image.mPitch = viaMake.mPitch;
            image.mTexels = buffer.data();  // borrowed
          };
          CKvImage reference, probe;
          describe(reference, general);
          describe(probe, probed);
          // A block never exceeds the image: level 6 asks for 64 x 64, which becomes 64 x 3 for
          // the 200 x 3 image and 37 x 19 for the first size.
          const u32 blockWidth = (1u << level) < size.width ? 1u << level : size.width;
          const u32 blockHeight = (1u << level) < size.height ? 1u << level : size.height;
          KvMipAverageGeneral(src, reference, blockWidth, blockHeight, skip);
          EXPECT_EQ(made, general);
          EXPECT_EQ(KvMipAverageFast(src, probe, blockWidth, blockHeight, skip), fast);
        }
  }
  // Another destination format takes the general path.
  CKvImage src;
  src.SetFormat(RGBA_8888);
  src.SetWidth(4);
  src.SetHeight(4);
  ASSERT_TRUE(src.SetBuffers(nullptr, 0, nullptr));
  CKvImage dst;
  dst.SetFormat(RGBA_4444);
  std::vector<u8> buffer(64);
  ASSERT_TRUE(src.MakeMipLevel(dst, 1, buffer.data(), 64, false));
  // The source format is on the fast list, so only the differing destination format can make this
  // false. MakeMipLevel above has already given dst its size and texels.
  EXPECT_FALSE(KvMipAverageFast(src, dst, 2, 2, false));
}

}  // namespace
