// BMP: 4, 8, 16, 24 and 32 bits per pixel, uncompressed, RLE8, RLE4 and bit
// fields. Run lengths, deltas and absolute runs from the file are held to
// the image: nothing is written outside it.
#include <cstring>

#include "kv_image_memory.h"
#include "kv_image_readers.h"

namespace {

struct BmpTarget {
  CKvImage& image;
  u8* Row(u32 y) const { return image.mTexels + u64(image.mHeight - 1 - y) * image.mPitch; }
};

// RLE8 and RLE4, decoded from the bottom row upwards.
void DecodeRle(BmpTarget target, KvByteView in, u64 at, bool fourBit) {
  const u32 width = target.image.mWidth, height = target.image.mHeight, pitch = target.image.mPitch;
  u32 x = 0, y = 0;
  auto put = [&](u32 byteIndex, u8 value) {
    if (y < height && byteIndex < pitch) target.Row(y)[byteIndex] = value;
  };
  while (in.Has(at, 2) && y < height) {
    u32 count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count != 0) {
      if (fourBit) {
        u8 swapped = u8((value >> 4) | (value << 4));
        for (u32 i = 0, start = (x + 1) / 2; i < (count + 1) / 2; ++i) put(start + i, swapped);
      } else {
        for (u32 i = 0; i < count && x + i < width; ++i) put(x + i, u8(value));
      }
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: right and up
      if (!in.Has(at, 2)) return;
      x += in.U8(at);
      y += in.U8(at + 1);
      at += 2;
    } else {  // absolute run of `value` texels, padded to 16 bits
      u32 bytes = fourBit ? (value + 1) / 2 : value;
      if (fourBit) {
        for (u32 i = 0, start = (x + 1) / 2; i < bytes && in.Has(at + i, 1); ++i) {
          u8 packed = u8(in.U8(at + i));
          put(start + i, u8((packed >> 4) | (packed << 4)));
        }
      } else {
        for (u32 i = 0; i < bytes && in.Has(at + i, 1); ++i)
          if (x + i < width) put(x + i, u8(in.U8(at + i)));
      }
      at += (bytes + 1) & ~1u;
      x += value;
    }
  }
}

void CopyRow(u8* out, const u8* src, u32 bytes, u32 bitsPerPixel) {
  switch (bitsPerPixel) {
    case 4:
      for (u32 i = 0; i < bytes; ++i) out[i] = u8((src[i] >> 4) | (src[i] << 4));
      break;
    case 16:
      for (u32 i = 0; i + 1 < bytes; i += 2) {
        u16 value = KvImageColour555To565(u32(src[i]) | u32(src[i + 1]) << 8);
        out[i] = u8(value);
        out[i + 1] = u8(value >> 8);
      }
      break;
    case 32:  // blue, green, red, alpha -> alpha, blue, green, red
      for (u32 i = 0; i + 3 < bytes; i += 4) {
        out[i] = src[i + 3];
        out[i + 1] = src[i];
        out[i + 2] = src[i + 1];
        out[i + 3] = src[i + 2];
      }
      break;
    default:
      std::memcpy(out, src, bytes);
      break;
  }
}

}  // namespace

void KvImageReadBmp(CKvImage& image, const u8* header, const u8* rest, u32 restSize,
                    const KvImageReadOptions& options) {
  KvByteView head{header, 54};
  const u32 bitsPerPixel = head.U16(28), dataOffset = head.U32(10), compression = head.U32(30);
  const u32 width = head.U32(18), coloursUsed = head.U32(46);
  const s32 signedHeight = s32(head.U32(22));
  const bool topDown = signedHeight < 0;
  const u64 height = topDown ? u64(-s64(signedHeight)) : u64(signedHeight);

  u32 format = FORMAT_UNDEFINED;
  switch (bitsPerPixel) {
    case 32: format = RGBA_8888; break;
    case 24: format = RGB_888; break;
    case 16: format = RGB_565; break;
    case 8: format = PALETTE8_RGB_888; break;
    case 4: format = PALETTE4_RGB_888; break;
    default: return;
  }
  // Run-length images may skip texels, which read as index 0.
  const bool runLength = compression == 1 || compression == 2;
  if (!KvImageSetup(image, format, width, height, options, runLength)) return;
  KvByteView in{rest, restSize};

  if (image.mPalette != nullptr) {
    const u32 entries = CKvImage::FormatPaletteSize(format);
    const u32 entryBytes = image.BytesPerColour();
    std::memset(image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
    u32 count = coloursUsed == 0 || coloursUsed > entries ? entries : coloursUsed;
    for (u32 i = 0; i < count && in.Has(4 * u64(i), 4); ++i) std::memcpy(image.mPalette + i * entryBytes, rest + 4 * i, entryBytes);
  }

  if (dataOffset < 54) return;
  const u64 at = dataOffset - 54;
  BmpTarget target{image};
  if (runLength) {
    DecodeRle(target, in, at, compression == 2);
    return;
  }
  if (compression != 0 && compression != 3) return;
  const u32 pitch = image.mPitch;
  const u64 fileRow = (u64(pitch) + 3) & ~u64(3);
  for (u32 row = 0; row < height; ++row) {
    u64 from = at + row * fileRow;
    if (!in.Has(from, 1)) return;
    u64 bytes = in.size - from < pitch ? in.size - from : pitch;
    u8* out = (topDown && compression == 0) ? image.mTexels + u64(row) * pitch : target.Row(row);
    if (compression == 3) std::memcpy(out, rest + from, bytes);
    else CopyRow(out, rest + from, u32(bytes), bitsPerPixel);
  }
}
