// The image record on the serialisation stream. One sequence of calls serves
// both directions; when reading, every size that comes from the file is
// checked against the bytes the file still holds before anything is
// allocated, so a damaged record fails the stream instead of the heap.
#include <cstring>

#include "engine/image/kv_image.h"
#include "engine/image/kv_image_memory.h"
#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_serialise.h"

namespace {

// Files from this version on carry the compressed size; older PVRTC records
// carry a 12-byte texture header instead.
constexpr u32 kCompressedSizeVersion = 0x030401;
// Files before this version numbered two palette formats differently.
constexpr u32 kFormatRemapVersion = 0x030403;
constexpr u16 kStoredFlagsMask = 0xF7FC;  // ownership bits and the reserved bit stay in memory
constexpr u32 kOldPvrHeaderBytes = 12;

// Writes zeros in place of a buffer the image lacks, so the record keeps the
// length its header promises and stays readable.
void WriteZeros(u32 count) {
  u8 zeros[256] = {};
  while (count > 0) {
    u32 n = count < sizeof(zeros) ? count : u32(sizeof(zeros));
    KvSerialiseUInt8(zeros, n, 8, 1);
    count -= n;
  }
}

// Fails the stream over a record whose header cannot describe its texels.
void FailRecord(const char* why, u32 a, u32 b) {
  KvSerialiseStream& stream = KvSerialiseGet();
  if (stream.failed) return;
  stream.failed = true;
  KvErrorShow("File %s holds an image record %s (%u, %u)", stream.name, why, a, b);
  KvDebugBreakIfAttached();
}

}  // namespace

void CKvImage::RemapOldFormat() {
  if (KvSerialiseVersionGet() >= kFormatRemapVersion) return;
  if (mFormat == PALETTE4_RGBA_4444)
    mFormat = PALETTE4_ABGR_4444;
  else if (mFormat == PALETTE8_RGBA_4444)
    mFormat = PALETTE8_ABGR_4444;
}

namespace {

// Format, flags, width, height and pitch. False when the stream failed or the
// header read cannot be used.
bool SerialiseCommonHeader(CKvImage& image) {
  bool reading = KvSerialiseIsReading();
  u8 format = u8(image.mFormat);
  KvSerialiseUInt8(&format, 1, 8, 1);
  if (reading) {
    image.mFormat = format;
    // Only a record read from a file is renumbered: a record being written
    // keeps its format, and the byte is already in the file.
    image.RemapOldFormat();
  }
  u16 flags = image.mFlags & kStoredFlagsMask;
  KvSerialiseUInt16(&flags, 1, 16, 2);
  if (reading) image.mFlags = u16((image.mFlags & ~kStoredFlagsMask) | (flags & kStoredFlagsMask));
  KvSerialiseUInt16(&image.mWidth, 1, 16, 2);
  KvSerialiseUInt16(&image.mHeight, 1, 16, 2);
  KvSerialiseUInt16(&image.mPitch, 1, 16, 2);
  if (!reading) return true;
  if (KvSerialiseFailed()) return false;
  // Rows shorter than the width would let every reader of the texels run
  // past the end of the buffer.
  u32 texelBits = CKvImage::FormatTexelBits(image.mFormat);
  if (!CKvImage::IsCompressedFormat(image.mFormat) && texelBits != 0) {
    u64 rowBytes = (u64(image.mWidth) * texelBits + 7) / 8;
    if (image.mPitch < rowBytes) {
      FailRecord("whose pitch is too short for its width", image.mPitch, image.mWidth);
      return false;
    }
  }
  return true;
}

// The palette, when the format has one; reading replaces it with an owned one.
void SerialisePalette(CKvImage& image) {
  u32 bytes = CKvImage::FormatPaletteBytes(image.mFormat);
  if (bytes == 0) return;
  if (KvSerialiseIsReading()) {
    if (image.mFlags & KV_IMAGE_OWNS_PALETTE) KvImageFree(image.mPalette);
    image.mPalette = nullptr;
    image.mFlags &= u16(~KV_IMAGE_OWNS_PALETTE);
    if (KvSerialiseFailed() || !KvSerialiseCountFits(bytes, 1)) return;
    image.mPalette = static_cast<u8*>(KvImageMalloc(bytes));
    if (image.mPalette == nullptr) {
      FailRecord("whose palette cannot be allocated", bytes, 0);
      return;
    }
    image.mFlags |= KV_IMAGE_OWNS_PALETTE;
  } else if (image.mPalette == nullptr) {
    WriteZeros(bytes);
    return;
  }
  KvSerialiseUInt8(image.mPalette, bytes, 8, 1);
}

}  // namespace

void CKvImage::Serialise() {
  bool reading = KvSerialiseIsReading();
  bool headerOk = SerialiseCommonHeader(*this);
  if (reading && !headerOk) {
    Release();
    return;
  }
  u32 version = KvSerialiseVersionGet();
  if (version >= kCompressedSizeVersion) {
    KvSerialiseUInt32(&mCompressedSize, 1, 32, 4);
  } else if (reading) {
    mCompressedSize = 0;
    if (mFormat == PVRTC_2 || mFormat == PVRTC_4) {
      u8 header[kOldPvrHeaderBytes] = {};
      KvSerialiseUInt8(header, kOldPvrHeaderBytes, 8, 1);
      mCompressedSize = u32(header[4]) | u32(header[5]) << 8 | u32(header[6]) << 16 | u32(header[7]) << 24;
    }
  }

  if (reading) {
    // The texels read replace whatever the record held; a record flagged
    // without texels reads back with none.
    if (mFlags & KV_IMAGE_OWNS_TEXELS) KvImageFree(mTexels);
    mTexels = nullptr;
    mFlags &= u16(~KV_IMAGE_OWNS_TEXELS);
  }
  if (!(mFlags & KV_IMAGE_NO_TEXELS_STORED)) {
    u32 size = GetTexelsSize();
    if (reading) {
      if (KvSerialiseFailed() || !KvSerialiseCountFits(size, 1)) {
        Release();
        return;
      }
      mTexels = static_cast<u8*>(KvImageMalloc(size ? size : 1));
      if (mTexels == nullptr) {
        FailRecord("whose texels cannot be allocated", size, 0);
        Release();
        return;
      }
      mFlags |= KV_IMAGE_OWNS_TEXELS;
      KvSerialiseUInt8(mTexels, size, 8, 1);
    } else if (mTexels == nullptr) {
      WriteZeros(size);
    } else {
      KvSerialiseUInt8(mTexels, size, 8, 1);
    }
  }
  SerialisePalette(*this);
  if (reading && KvSerialiseFailed()) Release();
}

void CKvImage::SerialiseHeader() {
  bool reading = KvSerialiseIsReading();
  if (!SerialiseCommonHeader(*this) && reading) {
    if (mFlags & KV_IMAGE_OWNS_PALETTE) KvImageFree(mPalette);
    mPalette = nullptr;
    mFlags &= u16(~KV_IMAGE_OWNS_PALETTE);
    return;
  }
  SerialisePalette(*this);
}
