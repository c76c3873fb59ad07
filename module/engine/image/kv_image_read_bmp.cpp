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

// RLE8 and RLE4, decoded from the bottom row upwards. RLE4 texels are placed
// one nibble at a time, so a run may start at any pixel, odd ones included.
void DecodeRle(BmpTarget target, KvByteView in, u64 at, bool fourBit) {
  const u32 width = target.image.mWidth, height = target.image.mHeight, pitch = target.image.mPitch;
  u32 x = 0, y = 0;
  auto put = [&](u32 px, u32 index) {
    if (y >= height || px >= width) return;
    if (!fourBit) {
      if (px < pitch) target.Row(y)[px] = u8(index);
      return;
    }
    if (px / 2 >= pitch) return;
    u8& byte = target.Row(y)[px / 2];  // first texel of a byte in its low nibble
    byte = px & 1 ? u8((byte & 0x0F) | (index << 4)) : u8((byte & 0xF0) | (index & 0x0F));
  };
  while (in.Has(at, 2) && y < height) {
    u32 count = in.U8(at), value = in.U8(at + 1);
    at += 2;
    if (count != 0) {
      // RLE4 runs alternate the value's high and low nibbles.
      for (u32 i = 0; i < count && x + i < width; ++i)
        put(x + i, fourBit ? (i & 1 ? value & 0x0F : value >> 4) : value);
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
      for (u32 i = 0; i < value && x + i < width; ++i) {
        const u64 from = at + (fourBit ? i / 2 : i);
        if (!in.Has(from, 1)) break;
        const u32 packed = in.U8(from);
        put(x + i, fourBit ? (i & 1 ? packed & 0x0F : packed >> 4) : packed);
      }
      at += (bytes + 1) & ~1u;
      x += value;
    }
  }
}

// The channel masks of a bit-field image, which decide where each colour
// lies in a texel; a mask of 0 leaves its channel at 0 (alpha: opaque).
struct BitFields {
  u32 mask[4];  // red, green, blue, alpha
  u32 shift[4];
  u32 bits[4];
  static BitFields From(const u32 masks[4]) {
    BitFields f{};
    for (int c = 0; c < 4; ++c) {
      u32 m = masks[c];
      f.mask[c] = m;
      while (m != 0 && (m & 1) == 0) {
        m >>= 1;
        ++f.shift[c];
      }
      while (m & 1) {
        m >>= 1;
        ++f.bits[c];
      }
    }
    return f;
  }
  // Channel c of a texel value scaled to `to` bits.
  u32 Channel(u32 value, int c, u32 to, u32 absent) const {
    if (bits[c] == 0) return absent;
    const u32 v = (value & mask[c]) >> shift[c];
    const u32 max = bits[c] >= 32 ? 0xFFFFFFFFu : (1u << bits[c]) - 1;
    return u32((u64(v) * ((1u << to) - 1) + max / 2) / max);
  }
};

// One row of 16- or 32-bit bit-field texels into RGB_565 or RGBA_8888.
void CopyBitFieldRow(u8* out, const u8* src, u32 bytes, u32 bitsPerPixel, const BitFields& fields) {
  if (bitsPerPixel == 16) {
    for (u32 i = 0; i + 1 < bytes; i += 2) {
      const u32 value = u32(src[i]) | u32(src[i + 1]) << 8;
      const u32 colour =
          fields.Channel(value, 0, 5, 0) << 11 | fields.Channel(value, 1, 6, 0) << 5 | fields.Channel(value, 2, 5, 0);
      out[i] = u8(colour);
      out[i + 1] = u8(colour >> 8);
    }
    return;
  }
  for (u32 i = 0; i + 3 < bytes; i += 4) {  // alpha, blue, green, red
    const u32 value = u32(src[i]) | u32(src[i + 1]) << 8 | u32(src[i + 2]) << 16 | u32(src[i + 3]) << 24;
    out[i] = u8(fields.Channel(value, 3, 8, 255));
    out[i + 1] = u8(fields.Channel(value, 2, 8, 0));
    out[i + 2] = u8(fields.Channel(value, 1, 8, 0));
    out[i + 3] = u8(fields.Channel(value, 0, 8, 0));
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
  const u64 claimed = KvImageClaimedBytes(format, width, height);
  const u64 dataBytes = dataOffset >= 54 && dataOffset - 54 <= restSize ? restSize - (dataOffset - 54) : 0;
  if (runLength ? u64(width) * height > kKvImageMaxUnboundTexels : !KvImageDataCanHold(claimed, dataBytes)) return;
  if (!KvImageSetup(image, format, width, height, options, runLength)) return;
  KvByteView in{rest, restSize};

  // What lies between the headers and the pixel data starts right behind the
  // information header, whose own first field is its size (40, 108, 124...).
  const u32 infoSize = head.U32(14);
  const u64 behindHeaders = infoSize > 40 ? u64(infoSize) - 40 : 0;

  if (image.mPalette != nullptr) {
    const u32 entries = CKvImage::FormatPaletteSize(format);
    const u32 entryBytes = image.BytesPerColour();
    std::memset(image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
    u32 count = coloursUsed == 0 || coloursUsed > entries ? entries : coloursUsed;
    for (u32 i = 0; i < count && in.Has(behindHeaders + 4 * u64(i), 4); ++i)
      std::memcpy(image.mPalette + i * entryBytes, rest + behindHeaders + 4 * i, entryBytes);
  }

  if (dataOffset < 54) return;
  const u64 at = dataOffset - 54;
  BmpTarget target{image};
  if (runLength) {
    DecodeRle(target, in, at, compression == 2);
    return;
  }
  if (compression != 0 && compression != 3) return;
  if (compression == 3 && bitsPerPixel != 16 && bitsPerPixel != 32) return;
  // Bit-field masks follow a 40-byte header and sit at the same place inside
  // the larger ones; only those larger headers carry an alpha mask.
  u32 masks[4] = {in.U32(0), in.U32(4), in.U32(8), infoSize >= 56 ? in.U32(12) : 0};
  const BitFields fields = BitFields::From(masks);
  const u32 pitch = image.mPitch;
  const u64 fileRow = (u64(pitch) + 3) & ~u64(3);
  for (u32 row = 0; row < height; ++row) {
    u64 from = at + row * fileRow;
    if (!in.Has(from, 1)) return;
    u64 bytes = in.size - from < pitch ? in.size - from : pitch;
    u8* out = topDown ? image.mTexels + u64(row) * pitch : target.Row(row);
    if (compression == 3) CopyBitFieldRow(out, rest + from, u32(bytes), bitsPerPixel, fields);
    else CopyRow(out, rest + from, u32(bytes), bitsPerPixel);
  }
}
