// Mip levels: each texel of the level averages a block of the source. The
// common texture formats have a loop of their own that reads and writes
// their bits directly; every other pair goes through the pixel-format table.
#include "kv_image_mip.h"

namespace {

// fromBits gives the widths the averaged channels are in, and each is rescaled to the width
// dstFormat stores.
void PackScaled(u8* dst, u32 dstFormat, const u32 channels[4], const u8 fromBits[4]) {
  const KvPixelFormatInfo& to = KvPixelFormatGet(dstFormat);
  u32 scaled[4];
  for (int c = 0; c < 4; ++c) scaled[c] = KvImageScaleChannel(fromBits[c], to.bits[c], channels[c]);
  KvPixelPack(dst, dstFormat, scaled);
}

// One format's layout as stored (the ARGB rotation already applied): bytes
// per texel and each channel's shift and width. No alpha bits reads as 255.
template <u32 Bytes, u32 RS, u32 RB, u32 GS, u32 GB, u32 BS, u32 BB, u32 AS, u32 AB>
struct Layout {
  // Bytes are joined low byte first, so the result does not depend on the host's byte order, and
  // three-byte texels need no aligned read.
  static u32 Load(const u8* p) {
    u32 value = p[0];
    if constexpr (Bytes >= 2) value |= u32(p[1]) << 8;
    if constexpr (Bytes >= 3) value |= u32(p[2]) << 16;
    if constexpr (Bytes >= 4) value |= u32(p[3]) << 24;
    return value;
  }
  static void Store(u8* p, u32 value) {
    p[0] = u8(value);
    if constexpr (Bytes >= 2) p[1] = u8(value >> 8);
    if constexpr (Bytes >= 3) p[2] = u8(value >> 16);
    if constexpr (Bytes >= 4) p[3] = u8(value >> 24);
  }
  static constexpr u32 Mask(u32 bits) { return (1u << bits) - 1; }
  static constexpr u32 kBytes = Bytes;
  static u32 Red(u32 v) { return (v >> RS) & Mask(RB); }
  static u32 Green(u32 v) { return (v >> GS) & Mask(GB); }
  static u32 Blue(u32 v) { return (v >> BS) & Mask(BB); }
  static u32 Alpha(u32 v) {
    // With a constant 255 the transparency test in AverageBlocks can never skip a texel of these
    // layouts.
    if constexpr (AB == 0) return 255;
    else return (v >> AS) & Mask(AB);
  }
  // Nothing is masked here, so each channel must already fit its width. An average does, as it
  // cannot exceed the largest value averaged.
  static u32 Pack(u32 r, u32 g, u32 b, u32 a) {
    u32 value = (r << RS) | (g << GS) | (b << BS);
    if constexpr (AB != 0) value |= a << AS;
    return value;
  }
};

using LayoutRgba8888 = Layout<4, 24, 8, 16, 8, 8, 8, 0, 8>;
using LayoutAbgr8888 = Layout<4, 0, 8, 8, 8, 16, 8, 24, 8>;
using LayoutArgb8888 = Layout<4, 16, 8, 8, 8, 0, 8, 24, 8>;
using LayoutRgb888 = Layout<3, 16, 8, 8, 8, 0, 8, 0, 0>;
using LayoutBgr888 = Layout<3, 0, 8, 8, 8, 16, 8, 0, 0>;
using LayoutRgb565 = Layout<2, 11, 5, 5, 6, 0, 5, 0, 0>;
using LayoutBgr565 = Layout<2, 0, 5, 5, 6, 11, 5, 0, 0>;
using LayoutRgba4444 = Layout<2, 12, 4, 8, 4, 4, 4, 0, 4>;
using LayoutAbgr4444 = Layout<2, 0, 4, 4, 4, 8, 4, 12, 4>;
using LayoutRgba5551 = Layout<2, 11, 5, 6, 5, 1, 5, 0, 1>;
using LayoutAbgr1555 = Layout<2, 0, 5, 5, 5, 10, 5, 15, 1>;

// Channel sums stay within 32 bits for blocks of up to 2^16 texels of 8-bit
// channels (255 x 65536 < 2^24).
constexpr u32 kLargestFastBlock = 1u << 16;

// FixedBlock 2 is the common 2x2 case, with the block loops known to the compiler.
template <class L, u32 FixedBlock, bool SkipTransparent>
void AverageBlocks(const CKvImage& src, CKvImage& dst, u32 runtimeWidth, u32 runtimeHeight) {
  // A FixedBlock of 0 means that the size is known only at run time; otherwise the runtime
  // arguments are ignored.
  const u32 blockWidth = FixedBlock ? FixedBlock : runtimeWidth;
  const u32 blockHeight = FixedBlock ? FixedBlock : runtimeHeight;
  const u32 area = blockWidth * blockHeight;
  const u32 pitch = src.mPitch;
  for (u32 y = 0; y < dst.mHeight; ++y) {
    // The row offset is computed in 64 bits, because rows times pitch can outgrow 32 bits in a
    // large image.
    const u8* blockRow = src.mTexels + u64(y) * blockHeight * pitch;
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < dst.mWidth; ++x, out += L::kBytes) {
      const u8* block = blockRow + u64(x) * blockWidth * L::kBytes;
      u32 red = 0, green = 0, blue = 0, alpha = 0, counted = 0;
      for (u32 by = 0; by < blockHeight; ++by) {
        const u8* p = block + u64(by) * pitch;
        for (u32 bx = 0; bx < blockWidth; ++bx, p += L::kBytes) {
          const u32 v = L::Load(p);
          const u32 a = L::Alpha(v);
          // Alpha is summed before the skip, so clear texels still lower the alpha of the level
          // but do not darken its colour. One texel with red 200 and alpha 255 among three clear
          // ones gives red 200 and alpha 255 / 4 = 63.
          alpha += a;
          if (SkipTransparent && a == 0) continue;
          red += L::Red(v);
          green += L::Green(v);
          blue += L::Blue(v);
          ++counted;
        }
      }
      // Without skipping, every texel of the block counts, so the divisor is simply the area.
      if (!SkipTransparent) counted = area;
      // A block of nothing but transparent texels has no colour to average. Zero is stored, and
      // the division by zero is avoided.
      if (counted == 0) red = green = blue = 0;
      else if (counted == 4) red >>= 2, green >>= 2, blue >>= 2;
      else red /= counted, green /= counted, blue /= counted;
      // Alpha is always divided by the full area, unlike colour. The shift gives the same result
      // as dividing by 4.
      alpha = area == 4 ? alpha >> 2 : alpha / area;
      L::Store(out, L::Pack(red, green, blue, alpha));
    }
  }
}

// Turns the two runtime choices, a 2 x 2 block and skipping, into template arguments, so neither
// is tested again for each texel.
template <class L>
void AverageFormat(const CKvImage& src, CKvImage& dst, u32 blockWidth, u32 blockHeight, bool skipTransparent) {
  const bool twoByTwo = blockWidth == 2 && blockHeight == 2;
  if (twoByTwo && skipTransparent) AverageBlocks<L, 2, true>(src, dst, 2, 2);
  else if (twoByTwo) AverageBlocks<L, 2, false>(src, dst, 2, 2);
  else if (skipTransparent) AverageBlocks<L, 0, true>(src, dst, blockWidth, blockHeight);
  else AverageBlocks<L, 0, false>(src, dst, blockWidth, blockHeight);
}

}  // namespace

// Works for different source and destination formats: channels are averaged in the source's widths
// and rescaled only when the result is packed. The caller sets up dst completely, texel buffer
// included.
void KvMipAverageGeneral(const CKvImage& src, CKvImage& dst, u32 blockWidth, u32 blockHeight,
                         bool skipTransparent) {
  const KvPixelFormatInfo& from = KvPixelFormatGet(src.mFormat);
  const u32 srcBytes = from.colourBytes, dstBytes = dst.BytesPerColour();
  // A source without alpha bits has its alpha treated as 8 bits wide, so that PackScaled has a
  // real width to scale from.
  const u8 fromBits[4] = {from.bits[0], from.bits[1], from.bits[2], u8(from.bits[3] ? from.bits[3] : 8)};
  for (u32 y = 0; y < dst.mHeight; ++y)
    for (u32 x = 0; x < dst.mWidth; ++x) {
      u64 sum[4] = {0, 0, 0, 0};
      // Kept apart from the block area because skipped texels and texels beyond the edge do not
      // contribute colour.
      u64 counted = 0;
      for (u32 by = 0; by < blockHeight; ++by) {
        const u32 sy = y * blockHeight + by;
        // A block may reach past the last row or column; what lies outside is left out instead of
        // read.
        if (sy >= src.mHeight) break;
        for (u32 bx = 0; bx < blockWidth; ++bx) {
          const u32 sx = x * blockWidth + bx;
          if (sx >= src.mWidth) break;
          u32 channels[4];
          KvPixelUnpack(src.mTexels + u64(sy) * src.mPitch + u64(sx) * srcBytes, src.mFormat, channels);
          sum[3] += channels[3];
          if (skipTransparent && channels[3] == 0) continue;
          for (int c = 0; c < 3; ++c) sum[c] += channels[c];
          ++counted;
        }
      }
      u32 average[4];
      for (int c = 0; c < 3; ++c) average[c] = counted ? u32(sum[c] / counted) : 0;
      // The divisor is the whole block, so skipped texels pull alpha down just as they do in the
      // fast loop.
      average[3] = u32(sum[3] / (u64(blockWidth) * blockHeight));
      PackScaled(dst.mTexels + u64(y) * dst.mPitch + u64(x) * dstBytes, dst.mFormat, average, fromBits);
    }
}

// False comes back before anything is written, so the caller can pass the same arguments on to
// KvMipAverageGeneral.
bool KvMipAverageFast(const CKvImage& src, CKvImage& dst, u32 blockWidth, u32 blockHeight, bool skipTransparent) {
  // Equal formats let the averages be stored without rescaling. The area limit keeps the 32-bit
  // sums from overflowing and is checked in 64 bits, so that the product itself cannot wrap.
  if (src.mFormat != dst.mFormat || u64(blockWidth) * blockHeight > kLargestFastBlock) return false;
  // Every block must lie inside the source, as the level sizes guarantee.
  if (u64(dst.mWidth) * blockWidth > src.mWidth || u64(dst.mHeight) * blockHeight > src.mHeight) return false;
  switch (src.mFormat) {
// Each use expands to one case that binds a format to its layout and returns. A new fast format
// needs a Layout whose shifts match the stored bits and a line in this list.
#define KV_MIP_FAST(format, layout)                 \
  case format:                                      \
    AverageFormat<layout>(src, dst, blockWidth, blockHeight, skipTransparent); \
    return true;
    KV_MIP_FAST(RGBA_8888, LayoutRgba8888)
    KV_MIP_FAST(ABGR_8888, LayoutAbgr8888)
    KV_MIP_FAST(ARGB_8888, LayoutArgb8888)
    KV_MIP_FAST(RGB_888, LayoutRgb888)
    KV_MIP_FAST(BGR_888, LayoutBgr888)
    KV_MIP_FAST(RGB_565, LayoutRgb565)
    KV_MIP_FAST(BGR_565, LayoutBgr565)
    KV_MIP_FAST(RGBA_4444, LayoutRgba4444)
    KV_MIP_FAST(ABGR_4444, LayoutAbgr4444)
    KV_MIP_FAST(RGBA_5551, LayoutRgba5551)
    KV_MIP_FAST(ABGR_1555, LayoutAbgr1555)
#undef KV_MIP_FAST
    default:
      return false;
  }
}

// Fills dst with the given level, using the caller's buffer for its texels; nothing is allocated.
// Only an uncompressed image without a palette can be the source. A failure may leave dst with a
// changed format, size or pitch.
bool CKvImage::MakeMipLevel(CKvImage& dst, u32 level, u8* buffer, u32 bufferSize, bool skipTransparent) const {
  if (!IsUncompressedDirect()) return false;
  // An unset destination format follows the source, which also makes the fast loop possible.
  if (dst.mFormat == FORMAT_UNDEFINED) dst.mFormat = mFormat;
  if (!KvPixelFormatValid(dst.mFormat) || FormatPaletteSize(dst.mFormat) != 0 || IsCompressedFormat(dst.mFormat))
    return false;
  u32 width, height;
  GetMipLevelDims(level, &width, &height);
  const u64 pitch = u64(width) * dst.BytesPerColour();
  // The pitch field has 16 bits, so this test must come before the cast below. A level 16384
  // texels wide at 4 bytes needs 65536 and is refused.
  if (pitch > 0xFFFF) return false;
  dst.mWidth = u16(width);
  dst.mHeight = u16(height);
  dst.mPitch = u16(pitch);
  // The size check relies on the format, height and pitch just stored in dst, so those assignments
  // have to stay above it.
  if (dst.GetTexelsSize() > bufferSize || buffer == nullptr) return false;
  dst.mTexels = buffer;

  // A block is 2^level texels wide but never wider than the image: width 16 gives 4 at level 2 and
  // 16 at level 5. Testing the level first keeps the shift within 32 bits.
  const u32 blockWidth = level < 31 && (1u << level) < mWidth ? 1u << level : mWidth;
  const u32 blockHeight = level < 31 && (1u << level) < mHeight ? 1u << level : mHeight;
  // The general loop runs only if the fast one declined, so each level is written once.
  if (!KvMipAverageFast(*this, dst, blockWidth, blockHeight, skipTransparent))
    KvMipAverageGeneral(*this, dst, blockWidth, blockHeight, skipTransparent);
  return true;
}
