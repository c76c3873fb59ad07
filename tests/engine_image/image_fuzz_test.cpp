// Bounded random damage to every image kind the engine reads: flipped bytes,
// extreme header values and cut-off files must never crash, hang or write
// outside a buffer (the sanitizer build checks the last part).
#include <cctype>
#include <random>
#include <string>

#include "core/file/file.h"
#include "image_test_support.h"

namespace {

std::vector<std::pair<const char*, Bytes>> SeedFiles() {
  Picture picture = MakeGradient(17, 9, true);
  std::vector<u8> indices16 = MakeIndices(17, 9, 16), indices200 = MakeIndices(17, 9, 200);
  std::vector<Rgba> palette16 = MakePalette(16), palette200 = MakePalette(200);
  u16 raw565[16] = {};
  Bytes pvrData(64 * 64, 0x5A);
  const u32 argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  return {
      {"png rgba", WritePngRgb(picture, true)},
      {"png palette4", WritePngPalette(indices16, 17, 9, 4, palette16, true)},
      {"png palette8", WritePngPalette(indices200, 17, 9, 8, palette200, false)},
      {"png grey", WritePngGrey(picture)},
      {"png rgb interlaced", WritePngRgb(picture, false, true)},
      {"png palette2 interlaced", WritePngPalette(MakeIndices(17, 9, 4), 17, 9, 2, MakePalette(4), false, true)},
      {"jpeg", WriteJpeg(picture, 80, false)},
      {"bmp 24", WriteBmp(picture, 24, false)},
      {"bmp 32 top-down", WriteBmp(picture, 32, true)},
      {"bmp 32 bit fields", WriteBmpBitFields(picture, 32, argb, 124, true)},
      {"bmp 4", WriteBmpIndexed(indices16, 17, 9, 4, palette16, 0, {})},
      {"bmp 8, 124-byte header", WriteBmpIndexed(indices200, 17, 9, 8, palette200, 0, {}, 124)},
      {"bmp rle8", WriteBmpIndexed({}, 17, 9, 8, palette16, 1, {3, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 2, 4, 0, 1})},
      {"bmp rle4", WriteBmpIndexed({}, 17, 9, 4, palette16, 2, {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 9, 0x77, 0, 1})},
      {"tga rle 32", WriteTga(picture, 32, true, false)},
      {"tga 24", WriteTga(picture, 24, false, true)},
      {"tga mapped", WriteTgaMapped(indices200, 17, 9, palette200)},
      {"gif interlaced", WriteGif(indices200, 17, 9, palette200, true, true)},
      {"gif local", WriteGif(indices16, 17, 9, palette16, false, false)},
      {"pvr", WritePvr(32, 32, 25, 5, 4, 0, pvrData)},
      {"pvr direct", WritePvr(8, 8, 26, 0, 32, 0, Bytes(256, 7))},
      {"atitc", WriteAtitc(8, 8, Bytes(64, 3))},
      {"irp4", WriteIrp4(8, 8, raw565, Bytes(32, 0x12))},
  };
}

void Mutate(Bytes& file, std::mt19937& random) {
  if (file.empty()) return;
  std::uniform_int_distribution<size_t> anywhere(0, file.size() - 1);
  switch (random() % 6) {
    case 0:  // a few random bytes, keeping the first four so the same reader is chosen
    case 1:
      for (u32 n = 1 + random() % 8; n > 0; --n) {
        size_t at = anywhere(random);
        if (at >= 4) file[at] = u8(random());
      }
      break;
    case 2: {  // an extreme value in the header area
      size_t at = 4 + random() % 60;
      static const u8 extremes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
      for (u32 k = 0; k < 1 + random() % 4 && at + k < file.size(); ++k) file[at + k] = extremes[random() % 6];
      break;
    }
    case 3:  // cut off
      file.resize(4 + random() % (file.size() - 3));
      break;
    case 4: {  // a run of one value in the data
      size_t at = anywhere(random), length = 1 + random() % 64;
      u8 value = u8(random());
      for (size_t k = at; k < at + length && k < file.size(); ++k)
        if (k >= 4) file[k] = value;
      break;
    }
    default: {  // bits flipped anywhere past the magic
      size_t at = anywhere(random);
      if (at >= 4) file[at] ^= u8(1u << (random() % 8));
      break;
    }
  }
}

// One test per kind of file, so the kinds run side by side and each stays
// well inside the time limit in the slow sanitizer builds.
class ImageFuzzTest : public ImageRuntimeTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ImageFuzzTest, DamagedFilesNeverCrash) {
#if defined(__SANITIZE_THREAD__)
  // Single-threaded decoding gains nothing from the thread checker, whose
  // slowdown would take the full count past the test timeout.
  const int kRounds = 1000;
#else
  const int kRounds = 6000;
#endif
  const auto seeds = SeedFiles();
  ASSERT_LT(GetParam(), seeds.size());
  const auto& [name, seed] = seeds[GetParam()];
  SCOPED_TRACE(name);
  // Each kind has a random sequence of its own, the same in every run.
  std::mt19937 random(20261214 + u32(GetParam()));
  int decoded = 0;
  for (int round = 0; round < kRounds; ++round) {
    Bytes file = seed;
    for (u32 steps = 1 + random() % 3; steps > 0; --steps) Mutate(file, random);
    vktFile* handle = vktFileOpenFromMemory(file.data(), s32(file.size()));
    ASSERT_NE(handle, nullptr);
    CKvImage image;
    image.ReadFile(handle, nullptr, 0, nullptr, 0);
    vktFileClose(handle);
    // Whatever was read is consistent with the record's own fields.
    if (image.mTexels != nullptr) ++decoded;
    if (image.mTexels != nullptr && !CKvImage::IsCompressedFormat(image.mFormat)) {
      EXPECT_LE(u64(image.mPitch) * image.mHeight, u64(image.GetTexelsSize()));
    }
  }
  // Most damage still leaves a readable header: the readers were really exercised.
  EXPECT_GT(decoded, kRounds / 4);
}

// Test names from the kinds: "bmp 32 top-down" becomes bmp_32_top_down.
std::string KindName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name = SeedFiles()[info.param].first;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ImageFuzzTest, ::testing::Range<size_t>(0, SeedFiles().size()), KindName);

}  // namespace
