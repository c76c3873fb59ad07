// Palette building for indexed destinations: the exact palette when the
// colours fit, else an octree palette, with the key colour kept at entry 0.
#include <cstring>

#include "kv_colour_octree.h"
#include "kv_image.h"
#include "kv_image_memory.h"

namespace {

u32 ReadValue(const u8* colour, u32 bytes) {
  u32 value = 0;
  for (u32 i = 0; i < bytes; ++i) value |= u32(colour[i]) << (8 * i);
  return value;
}

void WriteIndex(u8* row, u32 x, u32 texelBits, u32 index) {
  if (texelBits == 4) {
    const u32 shift = (x & 1) ? 4 : 0;
    row[x / 2] = u8((row[x / 2] & ~(15u << shift)) | (index & 15) << shift);
  } else {
    row[x] = u8(index);
  }
}

// The alpha bits an alpha-in-index destination keeps beside the index.
u32 IndexAlpha(u32 dstFormat, u32 rawAlpha) {
  if (dstFormat == A5_PALETTE3_BGR_555) return rawAlpha & 0xF8;
  if (dstFormat == A3_PALETTE5_BGR_555) return rawAlpha & 0xE0;
  return 0;
}

bool IsKey(const u32 c[4]) { return c[0] == 255 && c[1] == 0 && c[2] == 255; }

}  // namespace

s32 CKvImage::FindPaletteValue(u32 value, const u8* palette, const CKvImage& dst, s32 count) {
  const u32 bytes = dst.BytesPerColour();
  const u32 entries = count < 0 ? FormatPaletteSize(dst.mFormat) : u32(count);
  const u32 mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
  for (u32 i = 0; i < entries; ++i)
    if (ReadValue(palette + i * bytes, bytes) == (value & mask)) return s32(i);
  return -1;
}

u32 CKvImage::FindNearestPaletteIndex(const u8* texel, const u8* palette, const CKvImage& dst) const {
  u8 converted[4] = {};
  KvPixelConvert(texel, converted, mFormat, dst.mFormat);
  u32 want[4];
  KvPixelUnpack(converted, dst.mFormat, want);
  const u32 bytes = dst.BytesPerColour();
  u32 best = 0;
  u64 bestDistance = ~u64(0);
  for (u32 i = 0; i < FormatPaletteSize(dst.mFormat); ++i) {
    u32 c[4];
    KvPixelUnpack(palette + i * bytes, dst.mFormat, c);
    u64 distance = 0;
    for (int k = 0; k < 4; ++k) {
      const s64 d = s64(c[k]) - s64(want[k]);
      distance += u64(d * d);
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

bool CKvImage::BuildExactPalette(CKvImage& dst) const {
  if (dst.mPalette == nullptr || dst.mTexels == nullptr || mTexels == nullptr) return false;
  const u32 entries = FormatPaletteSize(dst.mFormat), bytes = dst.BytesPerColour();
  const u32 srcBytes = BytesPerColour(), texelBits = FormatTexelBits(dst.mFormat);
  std::memset(dst.mPalette, 0, FormatPaletteBytes(dst.mFormat));
  u32 used = 0;
  for (u32 y = 0; y < mHeight && y < dst.mHeight; ++y) {
    const u8* in = mTexels + u64(y) * mPitch;
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < mWidth && x < dst.mWidth; ++x) {
      u8 value[4] = {};
      KvPixelConvert(in + x * srcBytes, value, mFormat, dst.mFormat);
      s32 index = FindPaletteValue(ReadValue(value, bytes), dst.mPalette, dst, s32(used));
      if (index < 0) {
        if (used == entries) return false;
        std::memcpy(dst.mPalette + used * bytes, value, bytes);
        index = s32(used++);
      }
      u32 raw[4];
      KvPixelUnpack(in + x * srcBytes, mFormat, raw);
      WriteIndex(out, x, texelBits, u32(index) | IndexAlpha(dst.mFormat, raw[3]));
    }
  }
  return true;
}

void CKvImage::Quantise(CKvImage& dst) const {
  if (BuildExactPalette(dst)) return;
  if (dst.mPalette == nullptr || dst.mTexels == nullptr || mTexels == nullptr) return;
  const KvPixelFormatInfo& from = KvPixelFormatGet(mFormat);
  const KvPixelFormatInfo& to = KvPixelFormatGet(dst.mFormat);
  const bool keying = UsesColourKey();
  bool hasAlpha = from.bits[3] != 0 || (from.flags & KV_PF_ALPHA_IN_INDEX);
  const bool reserveKey = !(to.flags & KV_PF_ALPHA_IN_INDEX);
  bool keyFound = false;
  const u32 srcBytes = from.colourBytes;
  auto channels = [&](u32 x, u32 y, u32 c[4]) { KvPixelUnpack(mTexels + u64(y) * mPitch + u64(x) * srcBytes, mFormat, c); };
  if (from.bits[3] == 0) {
    for (u32 y = 0; y < mHeight && !hasAlpha; ++y)
      for (u32 x = 0; x < mWidth; ++x) {
        u32 c[4];
        channels(x, y, c);
        if (keying && IsKey(c)) {
          keyFound = hasAlpha = true;
          break;
        }
        if (c[3] != 255) {
          hasAlpha = true;
          break;
        }
      }
  }
  // Translucent images keep to the octree as well: it places no alpha, so
  // transparent texels are left out of it and take entry 0.
  const u32 entries = to.paletteEntries;
  const bool keyEntry = keying && reserveKey;
  CKvColourOctree octree(entries - (reserveKey ? 1 : 0), 6);
  for (u32 y = 0; y < mHeight; ++y)
    for (u32 x = 0; x < mWidth; ++x) {
      u32 c[4];
      channels(x, y, c);
      if (hasAlpha && (keyFound ? (keying && IsKey(c)) : c[3] == 0)) continue;
      octree.AddColour(KvImageScaleChannel(from.bits[0], 8, c[0]), KvImageScaleChannel(from.bits[1], 8, c[1]),
                       KvImageScaleChannel(from.bits[2], 8, c[2]));
    }
  u8* colours = static_cast<u8*>(KvImageMalloc(4 * 256 + 4));
  if (colours == nullptr) return;
  octree.WritePalette(colours);
  const u32 bytes = to.colourBytes;
  u32 entry = 0;
  auto put = [&](u32 r, u32 g, u32 b) {
    const u32 c[4] = {KvImageScaleChannel(8, to.bits[0], r), KvImageScaleChannel(8, to.bits[1], g),
                      KvImageScaleChannel(8, to.bits[2], b), KvImageScaleChannel(8, to.bits[3], 255)};
    KvPixelPack(dst.mPalette + entry * bytes, dst.mFormat, c);
    ++entry;
  };
  if (keyEntry) put(255, 0, 255);
  for (u32 i = 0; i < octree.LeafCount() && entry < entries; ++i)
    put(colours[4 * i], colours[4 * i + 2], colours[4 * i + 1]);  // stored red, blue, green
  while (entry < entries) put(0, 0, 0);
  KvImageFree(colours);

  const u32 texelBits = FormatTexelBits(dst.mFormat);
  for (u32 y = 0; y < mHeight && y < dst.mHeight; ++y) {
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < mWidth && x < dst.mWidth; ++x) {
      const u8* texel = mTexels + u64(y) * mPitch + u64(x) * srcBytes;
      u32 c[4];
      KvPixelUnpack(texel, mFormat, c);
      u32 index;
      if (hasAlpha && !keyFound && c[3] == 0) index = 0;
      else index = FindNearestPaletteIndex(texel, dst.mPalette, dst);
      WriteIndex(out, x, texelBits, index | (texelBits == 8 ? IndexAlpha(dst.mFormat, c[3]) : 0));
    }
  }
}
