/*
 * Keeps an image's format, size, pitch and buffers consistent, and fills images from files. Two
 * flag bits record separately whether the texels and the palette belong to the image, and Release
 * frees only what they mark, so each method that replaces a pointer must keep its bit true. Sizes
 * derive from format, width and pitch, so these are set before buffers are allocated. Loading goes
 * from a path to an open file, then by its first bytes to one reader, which gets the contents in
 * memory.
 */
#include "kv_image.h"

#include <cstdlib>
#include <cstring>

#include "kv_image_memory.h"
#include "kv_image_readers.h"
#include "kvcrt/api/kv_api.h"

// For an indexed format this measures a palette entry; FormatTexelBits gives the size of an index.
u32 CKvImage::FormatBitDepth(u32 format) { return KvPixelFormatGet(format).colourBytes * 8u; }

u32 CKvImage::FormatPaletteSize(u32 format) { return KvPixelFormatGet(format).paletteEntries; }

u32 CKvImage::FormatTexelBits(u32 format) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  if (!KvPixelFormatValid(format)) return 0;
  // Tested before the palette size, because such an index takes a whole byte however few entries
  // the palette has.
  if (info.flags & KV_PF_ALPHA_IN_INDEX) return 8;
  if (info.paletteEntries == 0) return info.colourBytes * 8u;
  return info.paletteEntries == 16 ? 4 : 8;
}

u32 CKvImage::FormatPaletteBytes(u32 format) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  return u32(info.colourBytes) * info.paletteEntries;
}

bool CKvImage::IsCompressedFormat(u32 format) { return (KvPixelFormatGet(format).flags & KV_PF_COMPRESSED) != 0; }

// Four-bit rows round up to whole bytes, then every pitch to an even number: width 5 gives 3 and
// then 4 bytes at 4 bits, and 6 bytes at 8 bits.
u64 CKvImage::PitchFor(u32 format, u64 width) {
  u64 bits = FormatTexelBits(format);
  u64 pitch = bits <= 4 ? ((width + 1) * bits) / 8 : (width * bits) / 8;
  return (pitch + 1) & ~u64(1);
}

// Takes 64-bit values so that an oversized width is refused here instead of being cut to 16 bits
// by the setters.
bool CKvImage::DimensionsFit(u32 format, u64 width, u64 height) {
  return KvPixelFormatValid(format) && width <= 0xFFFF && height <= 0xFFFF && PitchFor(format, width) <= 0xFFFF;
}

// Clearing the bits and pointers makes a second call harmless. Format, size and pitch stay as they
// were.
void CKvImage::Release() {
  if (mFlags & KV_IMAGE_OWNS_TEXELS) KvImageFree(mTexels);
  if (mFlags & KV_IMAGE_OWNS_PALETTE) KvImageFree(mPalette);
  mFlags &= u16(~(KV_IMAGE_OWNS_TEXELS | KV_IMAGE_OWNS_PALETTE));
  mTexels = nullptr;
  mPalette = nullptr;
}

void CKvImage::SetFormat(u32 format) {
  mFormat = format;
  // A pitch that is already set is kept, so a caller's own row spacing survives a change of
  // format.
  if (mWidth != 0 && mPitch == 0) RecomputePitch();
  if (KvPixelFormatGet(format).bits[3] > 1) mFlags |= KV_IMAGE_MULTI_BIT_ALPHA;
}

void CKvImage::RecomputePitch() {
  // A pitch past 16 bits cannot be held; callers check DimensionsFit first.
  u64 pitch = PitchFor(mFormat, mWidth);
  mPitch = pitch <= 0xFFFF ? u16(pitch) : 0;
}

void CKvImage::SetWidth(u16 width) {
  // Without a valid format there is no texel size to derive a pitch from, so the width is ignored;
  // the format has to be set first.
  if (!KvPixelFormatValid(mFormat)) return;
  mWidth = width;
  if (mPitch == 0) RecomputePitch();
}

void CKvImage::SetHeight(u16 height) {
  if (KvPixelFormatValid(mFormat)) mHeight = height;
}

// Overwrites the old pointers without freeing them, so an image that owns buffers must be released
// first. If the palette allocation fails, texels allocated here stay owned and go with the next
// Release.
bool CKvImage::SetBuffers(void* texels, u32 size, void* palette) {
  if (!KvPixelFormatValid(mFormat)) return false;
  if (texels != nullptr) {
    mTexels = static_cast<u8*>(texels);
    if (IsCompressedFormat(mFormat)) mCompressedSize = size;
  } else {
    // Format, width, height and pitch (or the compressed size) must be final by now, since they
    // decide the allocation. An empty image still asks for one byte, so null can only mean
    // failure.
    u32 bytes = GetTexelsSize();
    mTexels = static_cast<u8*>(KvImageMalloc(bytes ? bytes : 1));
    if (mTexels == nullptr) return false;
    mFlags |= KV_IMAGE_OWNS_TEXELS;
  }
  if (palette != nullptr) {
    mPalette = static_cast<u8*>(palette);
  } else if (FormatPaletteBytes(mFormat) != 0) {
    mPalette = static_cast<u8*>(KvImageMalloc(FormatPaletteBytes(mFormat)));
    if (mPalette == nullptr) return false;
    mFlags |= KV_IMAGE_OWNS_PALETTE;
  }
  return true;
}

// Takes over the texels but only borrows the palette, which must outlive its use here. Do not pass
// a buffer this image already owns: Release would free it first.
void CKvImage::AttachOwnedTexels(void* texels, void* palette) {
  Release();
  mTexels = static_cast<u8*>(texels);
  mPalette = static_cast<u8*>(palette);
  if (texels != nullptr) mFlags |= KV_IMAGE_OWNS_TEXELS;
}

// The source must use this image's pitch, as the rows are copied in one block with their padding;
// SetTexelRows handles other pitches.
void CKvImage::SetTexels(const void* src) {
  if (mTexels != nullptr && src != nullptr) std::memcpy(mTexels, src, GetTexelsSize());
}

void CKvImage::SetPalette(const void* src) {
  if (mPalette != nullptr && src != nullptr) std::memcpy(mPalette, src, FormatPaletteBytes(mFormat));
}

void CKvImage::SetTexelRows(u32 srcPitch, const void* src, const void* palette) {
  if (mTexels != nullptr && src != nullptr) {
    // Copies the shorter of the two pitches, to stay inside both rows. With a source pitch of 5
    // and a pitch of 6, the sixth byte of each row is not written.
    u32 row = srcPitch < mPitch ? srcPitch : mPitch;
    for (u32 y = 0; y < mHeight; ++y)
      std::memcpy(mTexels + u64(y) * mPitch, static_cast<const u8*>(src) + u64(y) * srcPitch, row);
  }
  if (palette != nullptr) SetPalette(palette);
}

// Replaces borrowed buffers with private copies and leaves the lender's memory alone. When an
// allocation fails, that buffer simply stays borrowed.
void CKvImage::MakeDataOwned(u32 which) {
  if (!KvPixelFormatValid(mFormat)) return;
  if ((which & 2) && mPalette != nullptr && !(mFlags & KV_IMAGE_OWNS_PALETTE)) {
    u32 bytes = FormatPaletteBytes(mFormat);
    u8* copy = static_cast<u8*>(KvImageMalloc(bytes ? bytes : 1));
    if (copy != nullptr) {
      std::memcpy(copy, mPalette, bytes);
      mPalette = copy;
      mFlags |= KV_IMAGE_OWNS_PALETTE;
    }
  }
  if ((which & 1) && mTexels != nullptr && !(mFlags & KV_IMAGE_OWNS_TEXELS)) {
    if (IsCompressedFormat(mFormat)) {
      u8* copy = static_cast<u8*>(KvImageMalloc(mCompressedSize ? mCompressedSize : 1));
      if (copy == nullptr) return;
      std::memcpy(copy, mTexels, mCompressedSize);
      mTexels = copy;
    } else {
      u16 oldPitch = mPitch;
      // A borrowed buffer may have any row spacing, while the copy uses the standard pitch, so the
      // rows are moved one at a time.
      RecomputePitch();
      u8* copy = static_cast<u8*>(KvImageMalloc(GetTexelsSize() ? GetTexelsSize() : 1));
      if (copy == nullptr) {
        // The image still points at the borrowed rows, so their pitch has to come back with them.
        mPitch = oldPitch;
        return;
      }
      u32 row = oldPitch < mPitch ? oldPitch : mPitch;
      for (u32 y = 0; y < mHeight; ++y) std::memcpy(copy + u64(y) * mPitch, mTexels + u64(y) * oldPitch, row);
      mTexels = copy;
    }
    mFlags |= KV_IMAGE_OWNS_TEXELS;
  }
}

// Duplicates the buffers the other image owns and shares those it borrows, so a copy of a
// borrowing image depends on the same lender. A failed allocation leaves that pointer null with
// the format and size already copied.
void CKvImage::CopyFrom(const CKvImage& other) {
  if (this == &other) return;
  Release();
  mFormat = other.mFormat;
  mFlags = other.mFlags;
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mPitch = other.mPitch;
  mCompressedSize = other.mCompressedSize;
  // Ownership is granted again only after a successful duplicate; keeping the copied bits would
  // make both images free the same memory.
  mFlags &= u16(~(KV_IMAGE_OWNS_TEXELS | KV_IMAGE_OWNS_PALETTE));
  if (other.mTexels != nullptr) {
    if (other.mFlags & KV_IMAGE_OWNS_TEXELS) {
      u32 bytes = other.GetTexelsSize();
      mTexels = static_cast<u8*>(KvImageMalloc(bytes ? bytes : 1));
      if (mTexels != nullptr) {
        std::memcpy(mTexels, other.mTexels, bytes);
        mFlags |= KV_IMAGE_OWNS_TEXELS;
      }
    } else {
      mTexels = other.mTexels;
    }
  }
  if (other.mPalette != nullptr) {
    if (other.mFlags & KV_IMAGE_OWNS_PALETTE) {
      u32 bytes = FormatPaletteBytes(mFormat);
      if (bytes != 0) {
        mPalette = static_cast<u8*>(KvImageMalloc(bytes));
        if (mPalette != nullptr) {
          std::memcpy(mPalette, other.mPalette, bytes);
          mFlags |= KV_IMAGE_OWNS_PALETTE;
        }
      }
    } else {
      mPalette = other.mPalette;
    }
  }
}

// Moves ownership without copying texels. The other image keeps its pointers as a borrower, so
// they are valid only until this image releases them.
void CKvImage::TakeFrom(CKvImage& other) {
  if (this == &other) return;
  ShareFrom(other);
  mFlags = other.mFlags;
  other.mFlags &= u16(~(KV_IMAGE_OWNS_TEXELS | KV_IMAGE_OWNS_PALETTE));
}

// Both images then see the same memory, which must not be freed while this one still uses it.
void CKvImage::ShareFrom(const CKvImage& other) {
  if (this == &other) return;
  Release();
  mFlags = u16(other.mFlags & ~(KV_IMAGE_OWNS_TEXELS | KV_IMAGE_OWNS_PALETTE));
  mFormat = other.mFormat;
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mPitch = other.mPitch;
  mCompressedSize = other.mCompressedSize;
  mTexels = other.mTexels;
  mPalette = other.mPalette;
}

// Takes over a block laid out by KvImageBuildCompressedBlock. It must come from the image
// allocator, because Release hands it to KvImageFree.
void CKvImage::AdoptCompressedBlock(u8* block) {
  Release();
  KvByteView view{block, kKvCompressedBlockHeader};
  mFormat = COMPRESSED;
  mWidth = u16(view.U32(16));
  mHeight = u16(view.U32(20));
  mPitch = 0;
  mTexels = block;
  // The stored total includes the header, so copying GetTexelsSize() bytes copies the complete
  // block.
  mCompressedSize = view.U32(4);
  mFlags |= KV_IMAGE_OWNS_TEXELS;
}

u32 CKvImage::GetTexelsSize() const {
  if (IsCompressedFormat(mFormat)) return mCompressedSize;
  return u32(mPitch) * mHeight;
}

// Counts halvings of the longer side down to 1: 256 gives 9 levels. An empty image counts as one
// level.
u32 CKvImage::MipLevelCount() const {
  u32 largest = mWidth > mHeight ? mWidth : mHeight;
  u32 levels = 0;
  while (largest != 0) {
    ++levels;
    largest >>= 1;
  }
  return levels ? levels : 1;
}

void CKvImage::GetMipLevelDims(u32 level, u32* width, u32* height) const {
  // Sides have 16 bits, so level 16 and above would be 0 anyway, and the test avoids an undefined
  // shift by 32 or more. A 100 by 10 image at level 4 is 6 by 1.
  u32 w = level < 16 ? mWidth >> level : 0;
  u32 h = level < 16 ? mHeight >> level : 0;
  *width = w ? w : 1;
  *height = h ? h : 1;
}

// Counts tightly packed colours without row padding, so level 0 can be smaller than
// GetTexelsSize().
u32 CKvImage::GetMipLevelSize(u32 level) const {
  u32 w, h;
  GetMipLevelDims(level, &w, &h);
  return BytesPerColour() * w * h;
}

bool CKvImage::IsUncompressedDirect() const {
  return mTexels != nullptr && mPalette == nullptr && KvPixelFormatValid(mFormat) && !IsCompressedFormat(mFormat);
}

u8* KvImageBuildCompressedBlock(u32 formatCode, u32 internalFormat, u32 width, u32 height, u32 levelCount,
                                const u8* const* levels, const u32* levelSizes) {
  // The size table starts at byte 24 with four bytes a level, so 12 levels end exactly at the
  // 72-byte header; one more would run into the level data.
  if (levelCount > kKvImageMaxMipLevels) return nullptr;
  u64 total = kKvCompressedBlockHeader;
  for (u32 i = 0; i < levelCount; ++i) total += levelSizes[i];
  if (total > 0xFFFFFFFFu) return nullptr;
  u8* block = static_cast<u8*>(KvImageCalloc(1, total));
  if (block == nullptr) return nullptr;
  // Writes the low byte first, so the layout does not depend on the machine's byte order.
  auto put16 = [&](u32 at, u32 v) {
    block[at] = u8(v);
    block[at + 1] = u8(v >> 8);
  };
  auto put32 = [&](u32 at, u32 v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put16(0, formatCode);
  put16(2, 2);
  put32(4, u32(total));
  put32(8, internalFormat);
  put32(12, levelCount);
  put32(16, width);
  put32(20, height);
  u64 at = kKvCompressedBlockHeader;
  for (u32 i = 0; i < levelCount; ++i) {
    put32(24 + 4 * i, levelSizes[i]);
    // An empty level keeps its table entry, and its pointer is not touched.
    if (levelSizes[i] != 0) std::memcpy(block + at, levels[i], levelSizes[i]);
    at += levelSizes[i];
  }
  return block;
}

bool KvImageSetup(CKvImage& image, u32 format, u64 width, u64 height, const KvImageReadOptions& options,
                  bool zeroTexels) {
  if (!CKvImage::DimensionsFit(format, width, height)) return false;
  // A reused record: its own buffers go, and the new size brings its own pitch.
  image.Release();
  image.SetPitch(0);
  image.SetFormat(format);
  // GetTexelsSize returns this value for a compressed format, so it must be set before any texels
  // are allocated.
  if (CKvImage::IsCompressedFormat(format)) image.mCompressedSize = options.texelsSize;
  image.SetWidth(u16(width));
  image.SetHeight(u16(height));
  // Buffers from the options are borrowed. With neither texels nor zeroTexels, the new texels hold
  // undefined contents.
  if (options.texels != nullptr || !zeroTexels)
    return image.SetBuffers(options.texels, options.texelsSize, options.palette);
  // Zeroed by the allocator: fresh pages cost nothing until a texel lands there.
  void* texels = KvImageCalloc(1, u64(image.GetTexelsSize()) + 1);
  if (texels == nullptr) return false;
  bool ok = image.SetBuffers(texels, options.texelsSize, options.palette);
  // SetBuffers treats a non-null pointer as borrowed, so ownership is marked by hand, even after a
  // palette failure, or the texels would leak.
  image.mFlags |= KV_IMAGE_OWNS_TEXELS;
  return ok;
}

u16 KvImageColour555To565(u32 value) {
  u32 red = (value >> 10) & 31, green = (value >> 5) & 31, blue = value & 31;
  // Rescales 0..31 to 0..63 with rounding, 15 being half the divisor: 16 becomes 1023 / 31 = 33,
  // and 31 becomes 63.
  u32 green6 = (green * 63 + 15) / 31;
  return u16(red << 11 | green6 << 5 | blue);
}

// Gives 0 when the file cannot be opened, otherwise the result of closing it, which says nothing
// about whether an image was decoded.
s32 CKvImage::LoadFromFile(const char* path) {
  vktFile* file = vktFileOpen(path, "rb");
  if (file == nullptr) return 0;
  LoadFromHandle(file);
  return vktFileClose(file);
}

void CKvImage::ReadFile(vktFile* file, void* o1, u32 o2, void* o3, u32 o4) {
  u8 magicBytes[4];
  if (file == nullptr || vktFileRead(magicBytes, 1, 4, file) != 4) return;
  u32 magic = KvByteView{magicBytes, 4}.U32(0);
  s64 fileSize = vktFileGetSize(file);
  if (fileSize < 0) return;
  const bool png = magic == 0x474E5089u;
  if (png) {
    // The PNG reader gets the data after the 8-byte signature; the other readers get the file from
    // its first byte.
    vktFileSeek(file, 8, 0);
    fileSize -= 8;
  } else {
    vktFileSeek(file, -4, 1);
  }
  // The whole file comes into memory; a file past 4 GB is no image of ours.
  if (fileSize < 0 || u64(fileSize) > 0xFFFFFFFFu) return;
  KvImageReadOptions options{o1, o2, o3, o4};

  // A BMP is known by its first two bytes alone, as the next two belong to its file size. Its 54
  // header bytes go to the reader apart from the rest, zero-filled if the file is shorter.
  if ((magic & 0xFFFF) == 0x4D42) {
    u8 header[54] = {};
    vktFileRead(header, 1, sizeof header, file);
    u32 restSize = fileSize > 54 ? u32(fileSize - 54) : 0;
    u8* rest = static_cast<u8*>(KvImageMalloc(restSize ? restSize : 1));
    if (rest == nullptr) return;
    vktFileSeek(file, 54, 0);
    // The count really read replaces the expected one, so the reader is not told of bytes a short
    // file lacks.
    restSize = u32(vktFileRead(rest, 1, restSize, file));
    KvImageReadBmp(*this, header, rest, restSize, options);
    KvImageFree(rest);
    return;
  }

  using Reader = void (*)(CKvImage&, const u8*, u32, const KvImageReadOptions&);
  Reader reader = nullptr;
  // TGA has no signature, so its leading fields are matched: image type 2, 10 or 1 with the
  // fitting colour map type. Dropping the lowest bit accepts an ID length of 0 or 1.
  const u32 tgaKind = magic & ~1u;
  if (magic == 0x38464947u) {
    reader = KvImageReadGif;
  } else if (tgaKind == 0x00020000u || tgaKind == 0x000A0000u || tgaKind == 0x00010100u) {
    reader = KvImageReadTga;
  } else if (png) {
    reader = KvImageReadPng;
  } else if (magic == 0xE0FFD8FFu || magic == 0xE1FFD8FFu) {
    // Reached only when the first segment after the start marker is APP0 or APP1, as in JFIF and
    // Exif files.
    reader = KvImageReadJpeg;
  } else if (magic == 0x57415249u) {
    reader = KvImageReadIraw;
  } else if (magic == 0x34505249u) {
    reader = KvImageReadIrp4;
  } else if (magic == 52) {
    reader = KvImageReadPvr;
  } else if (magic == 0xCCC40002u) {
    reader = KvImageReadAtitc;
  }
  // An unknown type leaves the image as it was.
  if (reader == nullptr) return;
  u32 size = u32(fileSize);
  u8* data = static_cast<u8*>(KvImageMalloc(size ? size : 1));
  if (data == nullptr) return;
  size = u32(vktFileRead(data, 1, size, file));
  // The file data is freed right after this call, so a reader must copy whatever the image keeps.
  reader(*this, data, size, options);
  KvImageFree(data);
}
