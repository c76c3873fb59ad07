// TGA: true-colour (raw or run-length coded) and 8-bit colour-mapped images.
#include <cstring>

#include "kv_image_memory.h"
#include "kv_image_readers.h"

namespace {

// Writes one source texel (bytesIn bytes) as an image texel.
void StoreTexel(u8* dst, const u8* src, u32 bytesIn) {
  switch (bytesIn) {
    case 4:  // blue, green, red, alpha -> red, green, blue, alpha
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
      break;
    case 3:
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      break;
    case 2: {
      // The source bytes are joined low byte first and the converted colour is written back in the
      // same order.
      u16 value = KvImageColour555To565(u32(src[0]) | u32(src[1]) << 8);
      dst[0] = u8(value);
      dst[1] = u8(value >> 8);
      break;
    }
    default:
      // A palette index is kept as it is.
      dst[0] = src[0];
      break;
  }
}

}  // namespace

void KvImageReadTga(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, 18)) return;
  const u32 idLength = in.U8(0), mapType = in.U8(1), imageType = in.U8(2);
  const u32 mapFirst = in.U16(3), mapLength = in.U16(5), mapEntryBits = in.U8(7);
  const u32 width = in.U16(12), height = in.U16(14), depth = in.U8(16), descriptor = in.U8(17);

  u32 format = FORMAT_UNDEFINED;
  if (depth == 32) format = ABGR_8888;
  else if (depth == 24) format = BGR_888;
  else if (depth == 16) format = RGB_565;
  else if (depth == 8 && imageType == 1 && mapType == 1 && mapEntryBits == 24) format = PALETTE8_RGB_888;
  if (format == FORMAT_UNDEFINED) return;
  // For a mapped image with a 10-byte id and 256 entries, the texels start at 18 + 10 + 768 = 796.
  const u64 dataAt = 18 + u64(idLength) + (format == PALETTE8_RGB_888 ? 3 * u64(mapLength) : 0);
  const u64 dataBytes = dataAt < size ? size - dataAt : 0;
  // A run packet stores one texel for up to 128, so coded data may rightly be much smaller than
  // the image.
  const u64 expansion = imageType == 10 ? kKvImageTgaRunExpansion : 1;
  if (!KvImageDataCanHold(KvImageClaimedBytes(format, width, height), dataBytes, expansion)) return;
  if (!KvImageSetup(image, format, width, height, options)) return;
  // Rows are packed without padding: 100 texels of 24 bits give a pitch of 300.
  image.SetPitch(u16(width * depth / 8));

  u64 at = 18 + u64(idLength);
  const bool mapped = format == PALETTE8_RGB_888;
  if (mapped) {
    // Entries the file does not supply stay zero.
    std::memset(image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
    const u32 last = mapLength < 256 ? mapLength : 256;
    for (u32 index = mapFirst, k = 0; index < last; ++index, ++k) {
      if (!in.Has(at + 3 * u64(k), 3)) break;
      // No channel swap is needed: the file's blue, green, red order is also how the PNG reader
      // fills this palette format.
      std::memcpy(image.mPalette + 3 * index, data + at + 3 * u64(k), 3);
    }
    // Steps over the whole declared map, including entries that were not copied.
    at += 3 * u64(mapLength);
  }
  const u32 bytesIn = mapped ? 1 : CKvImage::FormatBitDepth(format) / 8;
  const u32 bytesOut = bytesIn;
  const bool topDown = (descriptor & 0x20) != 0;
  const bool runLength = imageType == 10;

  // The packet state lives outside the row loop, so a packet may run on into the next row.
  u32 run = 0;       // texels left in the current packet
  bool repeat = false;
  u64 repeatAt = 0;  // the source texel a run repeats
  for (u32 row = 0; row < height; ++row) {
    u8* out = image.mTexels + u64(topDown ? row : height - 1 - row) * image.mPitch;
    for (u32 x = 0; x < width; ++x) {
      u64 source;
      if (runLength) {
        if (run == 0) {
          if (!in.Has(at, 1)) return;
          u32 header = in.U8(at++);
          // A header of 0x83 repeats one texel 4 times; 0x02 announces 3 separate texels.
          run = (header & 127) + 1;
          repeat = header >= 128;
          repeatAt = at;
          // A repeated texel is stepped over once, here; separate texels advance the position one
          // by one below.
          if (repeat) at += bytesIn;
        }
        if (repeat) {
          source = repeatAt;
        } else {
          source = at;
          at += bytesIn;
        }
        --run;
      } else {
        source = at;
        at += bytesIn;
      }
      // Tested for each texel, since packets can point past the data. Texels not reached are left
      // unwritten, and the image stays set up.
      if (!in.Has(source, bytesIn)) return;
      StoreTexel(out + u64(x) * bytesOut, data + source, bytesIn);
    }
  }
}
