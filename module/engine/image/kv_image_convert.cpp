// Conversions between pixel formats, resampling and power-of-two padding,
// all built on the one-value rule of the pixel-format table.
#include <cstring>

#include "kv_image.h"
#include "kv_image_memory.h"
#include "engine/geom/kv_image_scaler.h"
#include "graphics/kv_colour_reduction.h"

namespace {

// Two 4-bit texels share a byte, the even x in the low half. From byte 0x52, x = 0 reads 2 and x =
// 1 reads 5.
u32 IndexAt(const u8* row, u32 x, u32 texelBits) {
  return texelBits == 4 ? (row[x / 2] >> ((x & 1) ? 4 : 0)) & 15 : row[x];
}

// 8-bit channels of one texel of an alpha-in-index image.
void ExpandAlphaInIndex(const CKvImage& image, u8 texel, u32 channels[4]) {
  // One byte carries both parts of the texel: A5_PALETTE3 keeps the index in the low 3 bits and
  // alpha in the top 5, the other layout has 5 index bits and 3 alpha bits.
  const bool threeBitIndex = image.mFormat == A5_PALETTE3_BGR_555;
  const u32 index = threeBitIndex ? texel & 7 : texel & 31;
  u32 raw[4];
  KvPixelUnpack(image.mPalette + index * 2, image.mFormat, raw);
  // The top bits are repeated in the freed low bits so that full scale stays full scale: 31
  // becomes 248 | 7 = 255, where a plain shift would stop at 248.
  for (int c = 0; c < 3; ++c) channels[c] = (raw[c] << 3) | (raw[c] >> 2);
  if (threeBitIndex) {
    u32 t = texel & 0xF8u;
    channels[3] = t | (t >> 5);
  } else {
    // Three alpha bits have to be repeated twice to fill eight: 0x40 gives 0x40 | 0x08 | 0x01 =
    // 0x49, and 0xE0 gives 0xFF.
    u32 t = texel & 0xE0u;
    channels[3] = t | (t >> 3) | (t >> 6);
  }
}

// fromBits holds the width each channel has now, which need not be that of any stored format. The
// channels are rescaled to the widths of dstFormat before packing.
void PackScaled(u8* dst, u32 dstFormat, const u32 channels[4], const u8 fromBits[4]) {
  const KvPixelFormatInfo& to = KvPixelFormatGet(dstFormat);
  u32 scaled[4];
  for (int c = 0; c < 4; ++c) scaled[c] = KvImageScaleChannel(fromBits[c], to.bits[c], channels[c]);
  KvPixelPack(dst, dstFormat, scaled);
}

// ConvertTo comes here only once both sizes and formats agree, so the heights and row lengths of
// src hold for dst too.
bool CopySameFormat(const CKvImage& src, CKvImage& dst) {
  if (!dst.SetBuffers(nullptr, 0, nullptr)) return false;
  if (src.mPalette != nullptr && dst.mPalette != nullptr)
    std::memcpy(dst.mPalette, src.mPalette, CKvImage::FormatPaletteBytes(src.mFormat));
  if (src.mTexels == nullptr) return true;
  if (CKvImage::IsCompressedFormat(src.mFormat)) {
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun if the recorded
    // compressed size differs from the one computed for dst.
    std::memcpy(dst.mTexels, src.mTexels, src.mCompressedSize < dst.GetTexelsSize() ? src.mCompressedSize : dst.GetTexelsSize());
    return true;
  }
  if (src.mPitch == dst.mPitch) {
    std::memcpy(dst.mTexels, src.mTexels, dst.GetTexelsSize());
    return true;
  }
  // Rows are copied without their padding when the pitches differ. The + 7 rounds a half-used byte
  // up: five 4-bit texels are 20 bits, hence 3 bytes.
  u64 row = (u64(CKvImage::FormatTexelBits(src.mFormat)) * src.mWidth + 7) / 8;
  for (u32 y = 0; y < src.mHeight; ++y)
    std::memcpy(dst.mTexels + u64(y) * dst.mPitch, src.mTexels + u64(y) * src.mPitch, row);
  return true;
}

// Table-free expansion of the ABGR_1555 palettes into 16-bit textures, 16
// texels a step. Into RGB_565 the 5-bit green is widened by a plain shift.
u16 Abgr1555To4444(u32 e) {
  // Each 5-bit channel loses its lowest bit and the single alpha bit becomes 0 or 15. Opaque red
  // 0x801F turns into 0xF00F.
  return u16(((e & 0x1E) << 11) | ((e & 0x3C0) << 2) | ((e & 0x7800) >> 7) | ((e & 0x8000) ? 0xF : 0));
}
// Alpha is dropped, and the lowest green bit stays 0: full green 0x03E0 becomes 0x07C0, which is
// 62 of 63.
u16 Abgr1555To565(u32 e) { return u16(((e & 0x1F) << 11) | ((e & 0x3E0) << 1) | ((e >> 10) & 0x1F)); }

template <u32 TexelBits, u16 (*Convert)(u32)>
void ExpandRows(const CKvImage& src, CKvImage& dst) {
  const bool keyApplied = (src.mFlags & KV_IMAGE_KEY_APPLIED) != 0;
  const u8* palette = src.mPalette;
  auto texel = [&](const u8* row, u32 x) -> u16 {
    const u32 index = TexelBits == 4 ? (row[x >> 1] >> ((x & 1) * 4)) & 15 : row[x];
    // Once a key has been applied, index 0 means transparent whatever its palette entry holds, so
    // the entry is not looked up.
    if (keyApplied && index == 0) return 0;
    return Convert(palette[2 * index] | (u32(palette[2 * index + 1]) << 8));
  };
  for (u32 y = 0; y < src.mHeight; ++y) {
    const u8* in = src.mTexels + u64(y) * src.mPitch;
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    u32 x = 0;
    // Only whole groups of 16 are taken here, and the loop after it finishes the row. A width of
    // 20 makes one group and four single texels.
    for (; x + 16 <= src.mWidth; x += 16) {
      u16 values[16];
      for (u32 k = 0; k < 16; ++k) values[k] = texel(in, x + k);
      for (u32 k = 0; k < 16; ++k) {
        // Writing byte by byte, low byte first, fixes the stored order on any host and asks for no
        // alignment of the row.
        out[2 * (x + k)] = u8(values[k]);
        out[2 * (x + k) + 1] = u8(values[k] >> 8);
      }
    }
    for (; x < src.mWidth; ++x) {
      const u16 value = texel(in, x);
      out[2 * x] = u8(value);
      out[2 * x + 1] = u8(value >> 8);
    }
  }
}

// False means that nothing was written and the general loop in ConvertTo must do the work. The
// buffers of dst have to exist before the call.
bool ExpandAbgr1555Fast(const CKvImage& src, CKvImage& dst) {
  if (src.mWidth != dst.mWidth || src.mHeight != dst.mHeight) return false;
  const bool four = src.mFormat == PALETTE4_ABGR_1555, eight = src.mFormat == PALETTE8_ABGR_1555;
  if (!four && !eight) return false;
  if (dst.mFormat == RGBA_4444) {
    four ? ExpandRows<4, Abgr1555To4444>(src, dst) : ExpandRows<8, Abgr1555To4444>(src, dst);
    return true;
  }
  if (dst.mFormat == RGB_565) {
    four ? ExpandRows<4, Abgr1555To565>(src, dst) : ExpandRows<8, Abgr1555To565>(src, dst);
    return true;
  }
  return false;
}

}  // namespace

// Both buffers are taken to have the pitch PitchFor gives for their format. Indexed texels are
// copied as they are, since a change of palette format leaves the indices alone; the length is
// that of the destination rows, so both formats need the same index width.
void CKvImage::ConvertRawTexels(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat, u32 width, u32 height) {
  const u64 srcPitch = PitchFor(srcFormat, width), dstPitch = PitchFor(dstFormat, width);
  if (srcFormat != dstFormat && FormatPaletteSize(srcFormat) == 0) {
    const u32 srcBytes = FormatBitDepth(srcFormat) / 8, dstBytes = FormatBitDepth(dstFormat) / 8;
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x)
        KvPixelConvert(src + y * srcPitch + x * srcBytes, dst + y * dstPitch + x * dstBytes, srcFormat, dstFormat);
    return;
  }
  std::memcpy(dst, src, dstPitch * height);
}

// The count comes from the destination format, so the source palette must have at least as many
// entries. ConvertTo calls this only for equal counts.
void CKvImage::ConvertRawPalette(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat) {
  if (srcFormat == dstFormat) {
    std::memcpy(dst, src, FormatPaletteBytes(srcFormat));
    return;
  }
  const u32 srcBytes = FormatBitDepth(srcFormat) / 8, dstBytes = FormatBitDepth(dstFormat) / 8;
  for (u32 i = 0; i < FormatPaletteSize(dstFormat); ++i)
    KvPixelConvert(src + i * srcBytes, dst + i * dstBytes, srcFormat, dstFormat);
}

// Sizes are settled first, then the pair of formats picks the route: plain copy, quantising,
// palette work, or expansion texel by texel. Several routes call ConvertTo again through an
// intermediate image. On a false return the flags and size of dst may already have changed.
bool CKvImage::ConvertTo(CKvImage& dst, bool reduce) const {
  const u16 carried = KV_IMAGE_MULTI_BIT_ALPHA | KV_IMAGE_NO_COLOUR_KEY;
  // The carried flags are replaced, not merged: one that is set in dst but clear in the source
  // ends up clear.
  dst.mFlags = u16((dst.mFlags & ~carried) | (mFlags & carried));
  // If either side is zero, both are taken from the source, so a lone width or height set by the
  // caller is lost.
  if (dst.mWidth == 0 || dst.mHeight == 0) {
    dst.SetWidth(mWidth);
    dst.SetHeight(mHeight);
  }
  if (!KvPixelFormatValid(dst.mFormat) || !KvPixelFormatValid(mFormat) || mTexels == nullptr) return false;
  if (dst.mWidth != mWidth || dst.mHeight != mHeight) {
    // Resizing happens in the source format first. The second ConvertTo then sees equal sizes, so
    // it cannot come back into this branch.
    CKvImage resized;
    resized.SetFormat(mFormat);
    resized.SetWidth(dst.mWidth);
    resized.SetHeight(dst.mHeight);
    return Resample(resized) && resized.ConvertTo(dst, reduce);
  }
  // With reduce set, equal formats do not take the shortcut, because the palette may still have to
  // shrink. Compressed images convert only through this copy.
  if (dst.mFormat == mFormat && !reduce) return CopySameFormat(*this, dst);
  if (IsCompressedFormat(mFormat) || IsCompressedFormat(dst.mFormat)) return false;

  const KvPixelFormatInfo& from = KvPixelFormatGet(mFormat);
  const KvPixelFormatInfo& to = KvPixelFormatGet(dst.mFormat);
  const bool srcIndexed = from.paletteEntries != 0, dstIndexed = to.paletteEntries != 0;
  if (!srcIndexed && dstIndexed) {
    // The result may have another format than the caller asked for, as either alpha-in-index
    // layout can be chosen here. Read dst.mFormat afterwards.
    if (reduce && (to.flags & KV_PF_ALPHA_IN_INDEX)) {
      // Eight colours fit the 3-bit index; more take the 5-bit one. The
      // palette is allocated for 32 entries either way.
      dst.mFormat = A3_PALETTE5_BGR_555;
      if (!dst.SetBuffers(nullptr, 0, nullptr)) return false;
      dst.mFormat = A5_PALETTE3_BGR_555;
      if (BuildExactPalette(dst)) return true;
      dst.mFormat = A3_PALETTE5_BGR_555;
    } else if (!dst.SetBuffers(nullptr, 0, nullptr)) {
      return false;
    }
    Quantise(dst);
    return true;
  }

  if (srcIndexed && dstIndexed) {
    const bool alphaInIndex = ((from.flags | to.flags) & KV_PF_ALPHA_IN_INDEX) != 0;
    const bool byteIndices = FormatTexelBits(mFormat) == 8 && FormatTexelBits(dst.mFormat) == 8;
    if (!alphaInIndex && byteIndices &&
        (to.paletteEntries < from.paletteEntries || (reduce && KvColourReductionGet().enabled)))
      return ReducePalette(dst, reduce);
    if (from.paletteEntries != to.paletteEntries || alphaInIndex) {
      // Through a direct image. Index bytes that carry alpha cannot be copied
      // into a plain palette's indices, so those go this way at any size too.
      // The alpha is kept wherever dst can hold it and the source has any.
      const bool sourceAlpha = from.bits[3] != 0 || (from.flags & KV_PF_ALPHA_IN_INDEX) ||
                               (mFlags & KV_IMAGE_KEY_APPLIED);
      // Four-byte colours (32 >= 25) keep alpha in any case. Narrower ones keep it only if they
      // have alpha bits and the source has transparency to give.
      const bool keepAlpha = (to.flags & KV_PF_ALPHA_IN_INDEX) || to.colourBytes * 8 >= 25 ||
                             (to.bits[3] != 0 && sourceAlpha);
      CKvImage direct;
      direct.SetFormat(keepAlpha ? RGBA_8888 : RGB_888);
      // The first step expands to direct colour and the second builds the new palette, so reduce
      // matters only to the second. Neither call has two indexed formats, so this branch is not
      // entered again.
      return ConvertTo(direct, false) && direct.ConvertTo(dst, reduce);
    }
    if (!dst.SetBuffers(nullptr, 0, nullptr)) return false;
    // With equal entry counts and plain indices, only the palette needs converting; the texel rows
    // are copied unchanged below.
    ConvertRawPalette(mPalette, dst.mPalette, mFormat, dst.mFormat);
    if (mFlags & KV_IMAGE_KEY_APPLIED) {
      dst.mFlags |= KV_IMAGE_KEY_APPLIED;
      // Entry 0 is cleared after the conversion, so it stays all zero whatever the conversion made
      // of it.
      std::memset(dst.mPalette, 0, to.colourBytes);
    }
    const u64 row = (u64(FormatTexelBits(mFormat)) * mWidth + 7) / 8;
    for (u32 y = 0; y < mHeight; ++y)
      std::memcpy(dst.mTexels + u64(y) * dst.mPitch, mTexels + u64(y) * mPitch, row);
    return true;
  }

  if (!dst.SetBuffers(nullptr, 0, nullptr)) return false;
  // The fast path needs the buffers allocated just above, and every pair it declines falls through
  // to the loop below.
  if (ExpandAbgr1555Fast(*this, dst)) return true;
  const u32 srcBytes = from.colourBytes, dstBytes = to.colourBytes, texelBits = FormatTexelBits(mFormat);
  const bool keyApplied = (mFlags & KV_IMAGE_KEY_APPLIED) != 0;
  static const u8 kEightBits[4] = {8, 8, 8, 8};
  for (u32 y = 0; y < mHeight; ++y) {
    const u8* in = mTexels + u64(y) * mPitch;
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < mWidth; ++x, out += dstBytes) {
      if (!srcIndexed) {
        KvPixelConvert(in + x * srcBytes, out, mFormat, dst.mFormat);
        continue;
      }
      // These texels must be split before any lookup: the whole byte is not an index, and its
      // alpha is not in the palette entry.
      if (from.flags & KV_PF_ALPHA_IN_INDEX) {
        u32 channels[4];
        ExpandAlphaInIndex(*this, in[x], channels);
        PackScaled(out, dst.mFormat, channels, kEightBits);
        continue;
      }
      const u32 index = IndexAt(in, x, texelBits);
      // An index past the palette (bad data) reads as clear, not past the buffer.
      if ((keyApplied && index == 0) || index >= from.paletteEntries) {
        const u32 clear[4] = {0, 0, 0, 0};
        KvPixelPack(out, dst.mFormat, clear);
        continue;
      }
      KvPixelConvert(mPalette + index * srcBytes, out, mFormat, dst.mFormat);
    }
  }
  return true;
}

// All scaling is done on ARGB_8888 pixels. Another source format is converted first and the method
// runs again on that copy; the scaled pixels are then converted to the format of dst.
bool CKvImage::Resample(CKvImage& dst) const {
  if (!KvPixelFormatValid(dst.mFormat) || mTexels == nullptr || dst.mWidth == 0 || dst.mHeight == 0) return false;
  if (mFormat != ARGB_8888 || mPalette != nullptr) {
    CKvImage wide;
    wide.SetFormat(ARGB_8888);
    return ConvertTo(wide, false) && wide.Resample(dst);
  }
  // ARGB_8888 rows are exactly width * 4 bytes: the texels are the scaler's pixels.
  const KvScalerImage source{mWidth, mHeight, reinterpret_cast<u32*>(mTexels)};
  // The product is formed in 64 bits because two 16-bit sides times 4 can pass 32 bits.
  u32* pixels = static_cast<u32*>(KvImageMalloc(u64(dst.mWidth) * dst.mHeight * 4));
  if (pixels == nullptr) return false;
  KvScalerImage scaled{dst.mWidth, dst.mHeight, pixels};
  // Shrinking averages whole blocks first so that no source texels are skipped, then resizes by
  // what is left. From 100 to 30 the block is 100 / 30 = 3 wide. If either side grows, the
  // averaging is left out.
  if (dst.mWidth <= mWidth && dst.mHeight <= mHeight) {
    KvScalerImage averaged{};
    if (!KvImageBoxAverage(source, mWidth / dst.mWidth, mHeight / dst.mHeight, averaged)) {
      KvImageFree(pixels);
      return false;
    }
    KvImageResize(averaged, scaled);
    KvImageFree(averaged.pixels);
  } else {
    KvImageResize(source, scaled);
  }
  CKvImage result;
  result.SetFormat(ARGB_8888);
  result.SetWidth(dst.mWidth);
  result.SetHeight(dst.mHeight);
  // From here result owns the pixels, so this method must not free them.
  result.AttachOwnedTexels(pixels, nullptr);
  // The sizes already agree, so this ConvertTo does not resample again.
  return result.ConvertTo(dst, false);
}

// Returns a new buffer that the caller must release with KvImageFree, or null. Null also means
// that the image already has the padded size, so compare the returned sizes with the image's own
// to tell the cases apart.
u8* CKvImage::PadToPowerOfTwo(u32* outWidth, u32* outHeight, u32 minWidth, u32 minHeight, u32 maxWidth,
                              u32 maxHeight) const {
  // Doubles from 1 until the size is reached: 100 gives 128. The minimum is met even if it lies
  // above the maximum, so size 20 with minimum 64 gives 64.
  auto pad = [](u64 size, u64 minimum, u64 maximum) {
    u64 value = 1;
    while ((value < size && value <= maximum) || value < minimum) value *= 2;
    return value;
  };
  const u64 width = pad(mWidth, minWidth, maxWidth), height = pad(mHeight, minHeight, maxHeight);
  // The sizes are stored before any return, so they are valid even when the result is null.
  if (outWidth) *outWidth = u32(width);
  if (outHeight) *outHeight = u32(height);
  if (width == mWidth && height == mHeight) return nullptr;
  // A bound below the image's own size would make the copy overrun the buffer.
  if (width < mWidth || height < mHeight || mTexels == nullptr || mWidth == 0 || mHeight == 0) return nullptr;
  const u64 bytes = FormatTexelBits(mFormat) / 8;
  const u64 rowBytes = width * bytes;
  u8* out = static_cast<u8*>(KvImageMalloc(rowBytes * height + 1));
  if (out == nullptr || bytes == 0) return out;

  // The padding repeats the image instead of leaving it blank. A width of 5 padded to 8 gives one
  // whole copy and 3 further texels.
  const u64 copies = width / mWidth, rest = width % mWidth;
  for (u32 y = 0; y < mHeight; ++y) {
    const u8* src = mTexels + u64(y) * mPitch;
    u8* row = out + y * rowBytes;
    for (u64 q = 0; q < copies; ++q) std::memcpy(row + q * mWidth * bytes, src, mWidth * bytes);
    u8* tail = row + copies * mWidth * bytes;
    std::memcpy(tail, src, rest * bytes);
    // The last padded column takes the image's own last column, so wrapping round to column 0
    // meets the same neighbour as in the unpadded image. Width 5 to 8 gives columns 0 1 2 3 4 0 1
    // 4.
    if (rest > 1) std::memcpy(tail + (rest - 1) * bytes, src + (mWidth - 1) * bytes, bytes);
  }
  const u64 block = u64(mHeight) * rowBytes;
  const u64 rowCopies = height / mHeight, rowRest = height % mHeight;
  // The first block is already in place and complete across its width, so the copies start at 1
  // and take whole padded rows.
  for (u64 q = 1; q < rowCopies; ++q) std::memcpy(out + q * block, out, block);
  u8* tail = out + rowCopies * block;
  std::memcpy(tail, out, rowRest * rowBytes);
  if (rowRest > 1) std::memcpy(tail + (rowRest - 1) * rowBytes, out, rowBytes);
  return out;
}

u8* CKvImage::PadToSquarePowerOfTwo(u32* outWidth, u32* outHeight) const {
  u32 side = 1;
  const u32 largest = mWidth > mHeight ? mWidth : mHeight;
  while (side < largest) side *= 2;
  // Passing side as both minimums forces a square: a 100 x 30 image gives 128 x 128, with the
  // height filled by four copies and 8 more rows.
  return PadToPowerOfTwo(outWidth, outHeight, side, side, 0xFFFFFFFFu, 0xFFFFFFFFu);
}
