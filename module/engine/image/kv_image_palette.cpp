// Palette building for indexed destinations: the exact palette when the
// colours fit, else an octree palette with the key colour kept at entry 0 or,
// for translucent images, a NeuQuant palette; and the reduction of one
// palette onto a smaller one.
#include <cstring>

#include "graphics/kv_colour_reduction.h"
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

namespace {

// The 8-bit colour of one palette entry.
void EntryColour8(const u8* entry, u32 format, u32 colour[3]) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  u32 c[4];
  KvPixelUnpack(entry, format, c);
  for (int k = 0; k < 3; ++k) colour[k] = KvImageScaleChannel(info.bits[k], 8, c[k]);
}

void PutEntry(CKvImage& dst, u32 entry, u32 r, u32 g, u32 b, u32 a) {
  const KvPixelFormatInfo& to = KvPixelFormatGet(dst.mFormat);
  const u32 c[4] = {KvImageScaleChannel(8, to.bits[0], r), KvImageScaleChannel(8, to.bits[1], g),
                    KvImageScaleChannel(8, to.bits[2], b), KvImageScaleChannel(8, to.bits[3], a)};
  KvPixelPack(dst.mPalette + entry * to.colourBytes, dst.mFormat, c);
}

// The octree palette: the key colour first when one is kept, then the tree's
// colours, then black. Colours are the texels' own except the transparent ones.
bool OctreePalette(const CKvImage& src, CKvImage& dst, bool hasAlpha, bool keyFound, bool keyEntry) {
  const KvPixelFormatInfo& from = KvPixelFormatGet(src.mFormat);
  const KvPixelFormatInfo& to = KvPixelFormatGet(dst.mFormat);
  const bool keying = src.UsesColourKey();
  const u32 entries = to.paletteEntries;
  const bool reserveKey = !(to.flags & KV_PF_ALPHA_IN_INDEX);
  CKvColourOctree octree(entries - (reserveKey ? 1 : 0), 6);
  for (u32 y = 0; y < src.mHeight; ++y)
    for (u32 x = 0; x < src.mWidth; ++x) {
      u32 c[4];
      KvPixelUnpack(src.mTexels + u64(y) * src.mPitch + u64(x) * from.colourBytes, src.mFormat, c);
      if (hasAlpha && (keyFound ? (keying && IsKey(c)) : c[3] == 0)) continue;
      octree.AddColour(KvImageScaleChannel(from.bits[0], 8, c[0]), KvImageScaleChannel(from.bits[1], 8, c[1]),
                       KvImageScaleChannel(from.bits[2], 8, c[2]));
    }
  const u32 leaves = octree.LeafCount();
  u8* colours = static_cast<u8*>(KvImageMalloc(4 * u64(leaves > entries ? leaves : entries) + 4));
  if (colours == nullptr) return false;
  octree.WritePalette(colours);
  u32 entry = 0;
  if (keyEntry) PutEntry(dst, entry++, 255, 0, 255, 255);
  for (u32 i = 0; i < leaves && entry < entries; ++i)
    PutEntry(dst, entry++, colours[4 * i], colours[4 * i + 2], colours[4 * i + 1], 255);  // stored red, blue, green
  while (entry < entries) PutEntry(dst, entry++, 0, 0, 0, 255);
  KvImageFree(colours);
  return true;
}

// The NeuQuant palette: the network's transparent colours from entry 0
// upwards, the others from the last entry downwards. The network reads
// ARGB_8888 memory order; other sources, and key-coloured texels standing
// for transparency, go through a copy.
bool NeuQuantPalette(const CKvImage& src, CKvImage& dst, bool keyTexelsTransparent) {
  const KvPixelFormatInfo& from = KvPixelFormatGet(src.mFormat);
  const u64 count = u64(src.mWidth) * src.mHeight;
  const u8* pixels = src.mTexels;
  u8* copy = nullptr;
  if (src.mFormat != ARGB_8888 || src.mPitch != src.mWidth * 4u || keyTexelsTransparent) {
    copy = static_cast<u8*>(KvImageMalloc(count * 4 + 4));
    if (copy == nullptr) return false;
    for (u32 y = 0; y < src.mHeight; ++y)
      for (u32 x = 0; x < src.mWidth; ++x) {
        const u8* texel = src.mTexels + u64(y) * src.mPitch + u64(x) * from.colourBytes;
        u8* out = copy + (u64(y) * src.mWidth + x) * 4;
        u32 c[4];
        KvPixelUnpack(texel, src.mFormat, c);
        if (keyTexelsTransparent && IsKey(c)) {
          std::memset(out, 0, 4);
          continue;
        }
        KvPixelConvert(texel, out, src.mFormat, ARGB_8888);
      }
    pixels = copy;
  }
  const u32 entries = CKvImage::FormatPaletteSize(dst.mFormat) > 256 ? 256 : CKvImage::FormatPaletteSize(dst.mFormat);
  u8 map[256 * 4];
  const bool trained = CKvImage::QuantiseNeuQuant(pixels, count * 4, entries, map);
  if (!trained) {
    KvImageFree(copy);
    return false;
  }
  u32 low = 0, high = entries - 1;
  for (u32 i = 0; i < entries; ++i) {
    const u8* c = map + 4 * i;
    PutEntry(dst, c[3] == 0 ? low++ : high--, c[0], c[1], c[2], c[3]);
  }
  // Transparent texels take entry 0. A network that kept no transparent
  // colour (too few such texels to win a neuron) would show them opaque, so
  // entry 0 becomes transparent in place of the colour it got last.
  if (low == 0)
    for (u64 i = 0; i < count; ++i)
      if (pixels[4 * i + 3] == 0) {
        PutEntry(dst, 0, 0, 0, 0, 0);
        break;
      }
  KvImageFree(copy);
  return true;
}

}  // namespace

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
  if (from.bits[3] == 0) {
    for (u32 y = 0; y < mHeight && !hasAlpha; ++y)
      for (u32 x = 0; x < mWidth; ++x) {
        u32 c[4];
        KvPixelUnpack(mTexels + u64(y) * mPitch + u64(x) * srcBytes, mFormat, c);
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
  // Translucency goes to a palette that can carry it: the network learns
  // alpha, the octree does not. Key-coloured texels then stand for the
  // transparent entry, as the key entry stands for them in an octree palette.
  const bool neuQuant = hasAlpha && to.bits[3] > 1;
  const bool built = neuQuant ? NeuQuantPalette(*this, dst, keyFound)
                              : OctreePalette(*this, dst, hasAlpha, keyFound, keying && reserveKey);
  if (!built) return;

  const u32 texelBits = FormatTexelBits(dst.mFormat);
  for (u32 y = 0; y < mHeight && y < dst.mHeight; ++y) {
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < mWidth && x < dst.mWidth; ++x) {
      const u8* texel = mTexels + u64(y) * mPitch + u64(x) * srcBytes;
      u32 c[4];
      KvPixelUnpack(texel, mFormat, c);
      const bool transparent = hasAlpha && (keyFound ? neuQuant && IsKey(c) : c[3] == 0);
      const u32 index = transparent ? 0 : FindNearestPaletteIndex(texel, dst.mPalette, dst);
      WriteIndex(out, x, texelBits, index | (texelBits == 8 ? IndexAlpha(dst.mFormat, c[3]) : 0));
    }
  }
}

bool CKvImage::ReducePalette(CKvImage& dst, bool reduce) const {
  if (mPalette == nullptr || mTexels == nullptr) return false;
  const u32 srcEntries = FormatPaletteSize(mFormat) > 256 ? 256 : FormatPaletteSize(mFormat);
  const u32 srcBytes = BytesPerColour();
  const bool keying = UsesColourKey();
  // Entry 0 of a palette whose key was applied is the transparent entry, not
  // a colour: it stays transparent at entry 0 like a key-coloured entry.
  const bool keyApplied = (mFlags & KV_IMAGE_KEY_APPLIED) != 0;
  u32 colours[256][3];
  bool keyed[256] = {};
  bool keyReserved = false;
  for (u32 i = 0; i < srcEntries; ++i) {
    u32 raw[4];
    KvPixelUnpack(mPalette + i * srcBytes, mFormat, raw);
    keyed[i] = (keying && IsKey(raw)) || (keyApplied && i == 0);
    keyReserved = keyReserved || keyed[i];
    EntryColour8(mPalette + i * srcBytes, mFormat, colours[i]);
  }
  const u32 entries = FormatPaletteSize(dst.mFormat);
  if (entries < 2) return false;
  CKvColourOctree octree(entries - (keyReserved ? 1 : 0), 6);
  u32 colourCount = 0;
  for (u32 i = 0; i < srcEntries; ++i)
    if (!keyed[i]) {
      octree.AddColour(colours[i][0], colours[i][1], colours[i][2]);
      ++colourCount;
    }

  if (reduce && entries >= 32) {
    // Halve the palette while the colours it loses stay below the configured
    // error; the search ends at the size where the error reaches it, or at 32.
    const u64 threshold = KvColourReductionGet().threshold;
    u32 size = entries;
    for (;;) {
      octree.SetMaxColours(keyReserved ? size - 1 : size);
      u64 error = 0;
      for (u32 i = 0; i < srcEntries; ++i) {
        if (keyed[i]) continue;
        u32 r = colours[i][0], g = colours[i][1], b = colours[i][2];
        octree.FindColour(r, g, b);
        const s64 dr = s64(r) - colours[i][0], dg = s64(g) - colours[i][1], db = s64(b) - colours[i][2];
        error += u64(dr * dr + dg * dg + db * db);
      }
      error = colourCount ? error / colourCount : 0;
      if (error >= threshold || size <= 32) break;
      size /= 2;
    }
    dst.SetFormat(size <= 32 ? PALETTE5_ABGR_1555
                  : size == 64 ? PALETTE6_ABGR_1555
                  : size == 128 ? PALETTE7_ABGR_1555
                                : PALETTE8_ABGR_1555);
  }

  if (!dst.SetBuffers(nullptr, 0, nullptr)) return false;
  const u32 dstEntries = FormatPaletteSize(dst.mFormat);
  const u32 leaves = octree.LeafCount();
  const u64 scratchEntries = leaves > dstEntries ? leaves : dstEntries;
  u8* scratch = static_cast<u8*>(KvImageMalloc(scratchEntries * 4));
  if (scratch == nullptr) return false;
  std::memset(scratch, 255, scratchEntries * 4);
  octree.WritePalette(scratch);
  u32 entry = 0;
  if (keyReserved) {
    const u32 clear[4] = {0, 0, 0, 0};
    KvPixelPack(dst.mPalette, dst.mFormat, clear);
    entry = 1;
  }
  for (u32 i = 0; entry < dstEntries; ++i)
    PutEntry(dst, entry++, scratch[4 * i], scratch[4 * i + 2], scratch[4 * i + 1], 255);  // stored red, blue, green
  KvImageFree(scratch);
  if (keyApplied) dst.mFlags |= KV_IMAGE_KEY_APPLIED;

  // Each source index is mapped once; indices past the source palette (bad
  // data) take entry 0 rather than reading beyond the palette.
  u8 map[256] = {};
  for (u32 i = 0; i < srcEntries; ++i)
    map[i] = keyed[i] ? 0 : u8(octree.FindIndex(colours[i][0], colours[i][1], colours[i][2]) + (keyReserved ? 1 : 0));
  const u32 rowBytes = mPitch < dst.mPitch ? mPitch : dst.mPitch;
  for (u32 y = 0; y < mHeight && y < dst.mHeight; ++y) {
    const u8* in = mTexels + u64(y) * mPitch;
    u8* out = dst.mTexels + u64(y) * dst.mPitch;
    for (u32 x = 0; x < rowBytes; ++x) out[x] = map[in[x]];
  }
  return true;
}
