// Colour keys and alpha tests: whether an image needs blending, key-coloured
// texels and palette entries made transparent, and transparent texels given
// the colour of their opaque neighbours so filtering does not bleed dark edges.
#include <cstring>

#include "kv_image.h"

namespace {

u32 IndexAt(const u8* row, u32 x, u32 texelBits) {
  return texelBits == 4 ? (row[x / 2] >> ((x & 1) ? 4 : 0)) & 15 : row[x];
}

// Only the addressed half of a 4-bit byte may change, since the other half is the neighbouring
// texel. Writing 9 at x = 1 into 0x52 gives 0x92.
void SetIndex(u8* row, u32 x, u32 texelBits, u32 index) {
  if (texelBits == 4) {
    const u32 shift = (x & 1) ? 4 : 0;
    row[x / 2] = u8((row[x / 2] & ~(15u << shift)) | (index & 15) << shift);
  } else {
    row[x] = u8(index);
  }
}

// An 8-bit colour packed into a format: each channel scaled to its width.
void PackColour(u8* out, u32 format, u32 r, u32 g, u32 b, u32 a) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  const u32 channels[4] = {KvImageScaleChannel(8, info.bits[0], r), KvImageScaleChannel(8, info.bits[1], g),
                           KvImageScaleChannel(8, info.bits[2], b), KvImageScaleChannel(8, info.bits[3], a)};
  // Four bytes are cleared whatever the format, so out must have room for four. Bytes that a
  // narrower format does not write are then zero.
  std::memset(out, 0, 4);
  KvPixelPack(out, format, channels);
}

// The alpha comes back in the format's own width, so a limit compared with it has to be scaled to
// that width first.
u32 RawAlpha(const u8* colour, u32 format) {
  u32 channels[4];
  KvPixelUnpack(colour, format, channels);
  return channels[3];
}

// Whether any texel's index refers to a marked palette entry.
bool AnyTexelUses(const CKvImage& image, const bool* marked) {
  // An 8-bit index can be any byte, so marked needs 256 entries even for a shorter palette. The
  // callers size and clear their arrays that way.
  const u32 texelBits = CKvImage::FormatTexelBits(image.mFormat);
  for (u32 y = 0; y < image.mHeight; ++y) {
    const u8* row = image.mTexels + u64(y) * image.mPitch;
    for (u32 x = 0; x < image.mWidth; ++x)
      if (marked[IndexAt(row, x, texelBits)]) return true;
  }
  return false;
}

// Whether any of a row's texels of `Bytes` bytes equals the key. The size
// is fixed so that each compare is a few instructions, not a memcmp call: a
// picture without the key (most) is scanned whole on every upload.
template <u32 Bytes>
bool RowHoldsKey(const u8* row, u32 count, const u8* key) {
  for (u32 i = 0; i < count; ++i, row += Bytes)
    if (std::memcmp(row, key, Bytes) == 0) return true;
  return false;
}

bool RowHoldsKey(const u8* row, u32 count, const u8* key, u32 bytes) {
  switch (bytes) {
    case 1: return std::memchr(row, key[0], count) != nullptr;
    case 2: return RowHoldsKey<2>(row, count, key);
    case 3: return RowHoldsKey<3>(row, count, key);
    case 4: return RowHoldsKey<4>(row, count, key);
    default:
      for (u32 i = 0; i < count; ++i, row += bytes)
        if (std::memcmp(row, key, bytes) == 0) return true;
      return false;
  }
}

}  // namespace

// True means that some texel in use has alpha below the limit. A palette entry that no texel
// refers to does not count.
bool CKvImage::HasAlphaBelow(u32 threshold) const {
  const KvPixelFormatInfo& info = KvPixelFormatGet(mFormat);
  // This check must come before the limit, because a width of zero would make the shift count
  // below wrap round.
  if (!(info.flags & KV_PF_ALPHA) || info.bits[3] == 0) return false;
  // The limit reaches only half the channel's range: with 8 alpha bits, threshold 255 gives 128
  // and threshold 128 gives 64. With 1 bit, 255 gives 1, while 254 rounds down to 0 and nothing is
  // below it.
  const u32 limit = u8(((1u << (info.bits[3] - 1)) * threshold) / 255);
  if (info.paletteEntries == 0) {
    if (mTexels == nullptr) return false;
    for (u32 y = 0; y < mHeight; ++y)
      for (u32 x = 0; x < mWidth; ++x)
        if (RawAlpha(mTexels + u64(y) * mPitch + u64(x) * info.colourBytes, mFormat) < limit) return true;
    return false;
  }
  if (mPalette == nullptr) return false;
  bool marked[256] = {}, any = false;
  for (u32 i = 0; i < info.paletteEntries; ++i)
    if (RawAlpha(mPalette + i * info.colourBytes, mFormat) < limit) marked[i] = any = true;
  // The texels are scanned only if the palette has a candidate at all. Without texels the palette
  // alone decides.
  if (!any) return false;
  return mTexels == nullptr || AnyTexelUses(*this, marked);
}

bool CKvImage::HasKeyColour() const {
  if (!UsesColourKey()) return false;
  const KvPixelFormatInfo& info = KvPixelFormatGet(mFormat);
  u8 key[4];
  // The key is full red and blue with no green, opaque, packed once so that texels can be compared
  // as stored bytes.
  PackColour(key, mFormat, 255, 0, 255, 255);
  if (info.paletteEntries == 0) {
    if (mTexels == nullptr) return false;
    // Direct texels are compared whole, so any alpha bits must match those of the opaque key as
    // well.
    for (u32 y = 0; y < mHeight; ++y)
      if (RowHoldsKey(mTexels + u64(y) * mPitch, mWidth, key, info.colourBytes)) return true;
    return false;
  }
  if (mPalette == nullptr) return false;
  // For palettes only red, green and blue are compared, so an entry with the key's colour counts
  // whatever its alpha.
  u32 keyChannels[4];
  KvPixelUnpack(key, mFormat, keyChannels);
  bool marked[256] = {}, any = false;
  for (u32 i = 0; i < info.paletteEntries; ++i) {
    u32 c[4];
    KvPixelUnpack(mPalette + i * info.colourBytes, mFormat, c);
    if (c[0] == keyChannels[0] && c[1] == keyChannels[1] && c[2] == keyChannels[2]) marked[i] = any = true;
  }
  if (!any) return false;
  return mTexels == nullptr || AnyTexelUses(*this, marked);
}

// Both colours are given in 8 bits a channel and matched after packing, so colours that pack to
// the same bits are replaced alike. The result counts changed palette entries for an indexed image
// and changed texels for a direct one.
u32 CKvImage::ReplaceColour(u32 r1, u32 g1, u32 b1, u32 a1, u32 r2, u32 g2, u32 b2, u32 a2) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(mFormat);
  if (!KvPixelFormatValid(mFormat) || IsCompressedFormat(mFormat)) return 0;
  u8 from[4], to[4];
  PackColour(from, mFormat, r1, g1, b1, a1);
  PackColour(to, mFormat, r2, g2, b2, a2);
  const u32 bytes = info.colourBytes;
  u32 replaced = 0;
  auto replaceRow = [&](u8* row, u32 count) {
    for (u32 i = 0; i < count; ++i, row += bytes)
      if (std::memcmp(row, from, bytes) == 0) {
        std::memcpy(row, to, bytes);
        ++replaced;
      }
  };
  // Changing the palette recolours every texel that uses the entry, so the indices are left alone.
  if (mPalette != nullptr) {
    replaceRow(mPalette, info.paletteEntries);
  } else if (mTexels != nullptr && info.paletteEntries == 0) {
    for (u32 y = 0; y < mHeight; ++y) replaceRow(mTexels + u64(y) * mPitch, mWidth);
  }
  return replaced;
}

// Gives each texel below the alpha limit the mean colour of the neighbours at or above it, and
// returns how many were changed. Indexed images are refused, since one entry may serve texels with
// different neighbours.
u32 CKvImage::FillTransparentColours(u32 threshold, u32 radius) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(mFormat);
  if (mPalette != nullptr || info.paletteEntries != 0 || mTexels == nullptr || mHeight == 0 ||
      !KvPixelFormatValid(mFormat) || IsCompressedFormat(mFormat))
    return 0;
  const u32 limit = KvImageScaleChannel(8, info.bits[3], threshold);
  const u32 bytes = info.colourBytes;
  auto texel = [&](u32 x, u32 y) { return mTexels + u64(y) * mPitch + u64(x) * bytes; };
  // Signed 64-bit offsets let the positions left of and above the image go negative, so the range
  // checks can reject them.
  const s64 reach = radius;
  u32 changed = 0;
  for (u32 y = 0; y < mHeight; ++y)
    for (u32 x = 0; x < mWidth; ++x) {
      u32 own[4];
      KvPixelUnpack(texel(x, y), mFormat, own);
      if (own[3] >= limit) continue;
      u64 sum[3] = {0, 0, 0}, count = 0;
      for (s64 dy = -reach; dy <= reach; ++dy) {
        const s64 ny = s64(y) + dy;
        if (ny < 0 || ny >= mHeight) continue;
        // The reach narrows as dy grows, which makes the neighbourhood a diamond: radius 1 covers
        // 4 neighbours and radius 2 covers 12.
        const s64 across = reach - (dy < 0 ? -dy : dy);
        for (s64 dx = -across; dx <= across; ++dx) {
          const s64 nx = s64(x) + dx;
          if (nx < 0 || nx >= mWidth || (dx == 0 && dy == 0)) continue;
          u32 c[4];
          KvPixelUnpack(texel(u32(nx), u32(ny)), mFormat, c);
          if (c[3] < limit) continue;
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
          ++count;
        }
      }
      // With no opaque texel in reach there is nothing to average, and the texel keeps its colour.
      if (count == 0) continue;
      // The texel's own alpha is kept, so it stays below the limit and later texels do not sample
      // it. That makes it sound to work in place, in any scan order.
      const u32 filled[4] = {u32(sum[0] / count), u32(sum[1] / count), u32(sum[2] / count), own[3]};
      KvPixelPack(texel(x, y), mFormat, filled);
      ++changed;
    }
  return changed;
}

// Gathers all transparent palette entries into index 0 and sets KV_IMAGE_KEY_APPLIED, which tells
// ConvertTo to read index 0 as clear. A second call returns 1 at once; otherwise 0 means that the
// flag was not set.
u32 CKvImage::ApplyPaletteColourKey(u32 threshold, u32 r, u32 g, u32 b) {
  if (mFlags & KV_IMAGE_KEY_APPLIED) return 1;
  const KvPixelFormatInfo& info = KvPixelFormatGet(mFormat);
  if (mPalette == nullptr || info.paletteEntries == 0) return 0;
  const u32 bytes = info.colourBytes;
  u8 key[4];
  PackColour(key, mFormat, r, g, b, 255);
  const u32 limit = KvImageScaleChannel(8, info.bits[3], threshold);
  const bool keying = UsesColourKey();
  bool marked[256] = {};
  u32 transparent = 0, firstAbove = 0;
  for (u32 i = 0; i < info.paletteEntries; ++i) {
    u8* entry = mPalette + i * bytes;
    // The whole entry is compared, alpha bits included, and only if the image uses a colour key.
    // Low alpha marks an entry even without one.
    const bool isKey = keying && std::memcmp(entry, key, bytes) == 0;
    if (!isKey && !(info.bits[3] != 0 && RawAlpha(entry, mFormat) < limit)) continue;
    marked[i] = true;
    ++transparent;
    std::memset(entry, i == 0 ? 0x00 : 0xFF, bytes);
    // Zero stands for none found, which is unambiguous because entry 0 is excluded here.
    if (i != 0 && firstAbove == 0) firstAbove = i;
  }
  if (transparent == 0) return 0;
  // If entry 0 is the only transparent one, the indices are already right and no texel has to be
  // rewritten. The 1 returned is not a texel count.
  if (transparent == 1 && marked[0]) {
    if (mTexels == nullptr) return 0;
    mFlags |= KV_IMAGE_KEY_APPLIED;
    return 1;
  }
  // An opaque colour in entry 0 has to make room. It moves to the first marked slot, which is free
  // because the texels using that slot go to index 0.
  const bool movedZero = !marked[0] && firstAbove != 0;
  if (movedZero) {
    // Copy before clearing, or the colour in entry 0 would be lost.
    std::memcpy(mPalette + firstAbove * bytes, mPalette, bytes);
    std::memset(mPalette, 0, bytes);
  }
  if (mTexels == nullptr) return 0;
  const u32 texelBits = FormatTexelBits(mFormat);
  u32 counted = 0;
  for (u32 y = 0; y < mHeight; ++y) {
    u8* row = mTexels + u64(y) * mPitch;
    for (u32 x = 0; x < mWidth; ++x) {
      const u32 index = IndexAt(row, x, texelBits);
      // Each texel is read once and written at most once, so the exchange cannot undo itself. With
      // the key in entry 5 and an opaque entry 0, texels of 5 become 0 and texels of 0 become 5.
      if (marked[index]) {
        SetIndex(row, x, texelBits, 0);
        ++counted;
      } else if (index == 0 && movedZero) {
        SetIndex(row, x, texelBits, firstAbove);
      }
    }
  }
  if (counted != 0) mFlags |= KV_IMAGE_KEY_APPLIED;
  return counted;
}
