// Texture containers: PVR, the ATITC container and the engine's raw IRAW and
// IRP4 images. Level counts and sizes come from the file and are held to
// the data that is really there.
#include <cstdlib>
#include <cstring>

#include "kv_image_memory.h"
#include "kv_image_readers.h"

namespace {

// Four readers that fill an image record from a file held in memory. Each checks that its fixed
// header is present before reading fields and holds the sizes it finds against the bytes that
// follow. Most then set up the record and copy texels through CopyTexels. Compressed PVR data goes
// another way: its mip levels are located first and handed over together as one block. The readers
// return nothing, so a refused file shows only in the state of the image.
constexpr u32 kPvrHeaderSize = 52;

// Copies at most the texel bytes the image holds and the data has.
void CopyTexels(CKvImage& image, const u8* src, u64 available) {
  if (image.mTexels == nullptr) return;
  u64 bytes = image.GetTexelsSize();
  // With short data only the front of the texels is written; the tail keeps what it held.
  if (bytes > available) bytes = available;
  std::memcpy(image.mTexels, src, bytes);
}

// One row per compressed pixel type. The minimum width and height are the floor for a level's size
// when its bytes are counted.
struct PvrCompressedKind {
  u32 pixelType;
  u32 format;
  u32 glOpaque, glAlpha;
  u32 minWidth, minHeight;
};

const PvrCompressedKind kPvrCompressed[] = {
    {12, PVRTC_2, 0x8C01, 0x8C03, 4, 4}, {24, PVRTC_2, 0x8C01, 0x8C03, 16, 8},
    {13, PVRTC_4, 0x8C00, 0x8C02, 4, 4}, {25, PVRTC_4, 0x8C00, 0x8C02, 8, 8},
    {54, ETC, 0x8D64, 0x8D64, 4, 4},
};

// Pixel types such as 20 or 23 pass the reader's range check but have no format here, so they are
// refused afterwards.
u32 PvrDirectFormat(u32 pixelType) {
  switch (pixelType) {
    case 16: return RGBA_4444;
    case 17: return RGBA_5551;
    case 18: return ABGR_8888;
    case 19: return RGB_565;
    case 21: return BGR_565;
    case 22:
    case 27: return A_8;
    case 26: return RGBA_8888;
    default: return FORMAT_UNDEFINED;
  }
}

}  // namespace

void KvImageReadPvr(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, kPvrHeaderSize)) return;
  const u32 height = in.U32(4), width = in.U32(8), mipCount = in.U32(12), flags = in.U32(16);
  const u32 bitsPerPixel = in.U32(24), alphaMask = in.U32(40);
  const u32 pixelType = flags & 0xFF;
  if ((flags & 0x200) && pixelType != 24 && pixelType != 25) return;
  if (pixelType != 54 && (pixelType < 12 || pixelType > 27)) return;
  // With both sides within 16 bits, the 64-bit product of bits, width and height below cannot
  // overflow.
  if (width > 0xFFFF || height > 0xFFFF) return;
  const u8* texels = data + kPvrHeaderSize;
  const u64 available = size - kPvrHeaderSize;

  for (const PvrCompressedKind& kind : kPvrCompressed) {
    if (kind.pixelType != pixelType) continue;
    // Twelve levels at most, and only the levels whose data is all there.
    u64 wanted = (flags & 0x100) ? u64(mipCount) + 1 : 1;
    if (wanted > kKvImageMaxMipLevels) wanted = kKvImageMaxMipLevels;
    const u8* levels[kKvImageMaxMipLevels];
    u32 sizes[kKvImageMaxMipLevels];
    u32 levelCount = 0;
    u64 offset = 0;
    for (u32 level = 0; level < wanted; ++level) {
      // Small levels still take a full minimum block. For type 25 at 4 bits, a 64x64 image has
      // 2048 bytes at level 0; level 4 would be 4x4 but counts as 8x8, 32 bytes.
      u64 w = width >> level, h = height >> level;
      if (w < kind.minWidth) w = kind.minWidth;
      if (h < kind.minHeight) h = kind.minHeight;
      u64 bytes = u64(bitsPerPixel) * w * h / 8;
      // The offset grows only by levels that fit, so this subtraction cannot wrap.
      if (bytes > available - offset) break;
      levels[level] = texels + offset;
      sizes[level] = u32(bytes);
      offset += bytes;
      ++levelCount;
    }
    if (levelCount == 0) return;
    u8* block = KvImageBuildCompressedBlock(kind.format, alphaMask ? kind.glAlpha : kind.glOpaque, width, height,
                                            levelCount, levels, sizes);
    if (block != nullptr) image.AdoptCompressedBlock(block);
    return;
  }

  u32 format = PvrDirectFormat(pixelType);
  if (format == FORMAT_UNDEFINED) return;
  // The claimed size is tested before setup, so a tiny file with huge dimensions is turned away
  // first.
  if (!KvImageDataCanHold(KvImageClaimedBytes(format, width, height), available)) return;
  if (!KvImageSetup(image, format, width, height, options)) return;
  CopyTexels(image, texels, available);
}

void KvImageReadAtitc(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, 20)) return;
  const u32 width = in.U32(4), height = in.U32(8), dataOffset = in.U32(16);
  // Keeps the subtractions below from wrapping; an offset equal to the size passes with no texel
  // bytes.
  if (dataOffset > size) return;
  KvImageReadOptions withSize = options;
  withSize.texelsSize = size - dataOffset;
  if (!KvImageSetup(image, ATITC, width, height, withSize)) return;
  CopyTexels(image, data + dataOffset, size - dataOffset);
}

void KvImageReadIrp4(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, 12)) return;
  // The texels start at 44: a 12-byte header, then 32 bytes of palette.
  const u64 dataBytes = size > 44 ? size - 44 : 0;
  if (!KvImageDataCanHold(KvImageClaimedBytes(PALETTE4_RGB_565, in.U32(4), in.U32(8)), dataBytes)) return;
  if (!KvImageSetup(image, PALETTE4_RGB_565, in.U32(4), in.U32(8), options)) return;
  u8 palette[32] = {};
  // A palette cut short is copied as far as it goes, and its other entries stay zero.
  std::memcpy(palette, data + 12, in.Has(12, 32) ? 32 : size - 12);
  image.SetPalette(palette);
  if (in.Has(44, 0)) CopyTexels(image, data + 44, size - 44);
}

void KvImageReadIraw(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, 12)) return;
  // The raw image names no format: the record must already carry one.
  if (!KvImageDataCanHold(KvImageClaimedBytes(image.mFormat, in.U32(4), in.U32(8)), size - 12)) return;
  if (!KvImageSetup(image, image.mFormat, in.U32(4), in.U32(8), options)) return;
  // The header check above guarantees at least 12 bytes, so the remaining size cannot wrap.
  CopyTexels(image, data + 12, size - 12);
}
