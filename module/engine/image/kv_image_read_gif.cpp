// GIF: the first image, LZW-decoded row by row, plain or interlaced.
#include <cstdlib>
#include <cstring>
#include <new>

#include "kv_image_memory.h"
#include "kv_image_readers.h"

namespace {

constexpr u32 kMaxCodes = 4096;

// The GIF variant of LZW over the image's data sub-blocks. Every code is
// checked against the table before it is used.
class GifLzwDecoder {
 public:
  GifLzwDecoder(KvByteView in, u64 at, u32 minimumCodeSize) : mIn(in), mAt(at), mMinimum(minimumCodeSize) {
    mClear = 1u << minimumCodeSize;
    Reset();
  }

  // Produces `count` indices; false when the data ends or a code is invalid first.
  bool Decode(u8* out, u32 count) {
    u32 produced = 0;
    while (produced < count) {
      if (mStackTop > 0) {
        out[produced++] = mStack[--mStackTop];
        continue;
      }
      if (mFailed) return false;
      s32 code = NextCode();
      if (code < 0) {
        mFailed = true;
        return false;
      }
      u32 c = u32(code);
      if (c == mClear) {
        Reset();
        continue;
      }
      if (c == mClear + 1 || c > mNext || (c == mNext && mPrevious < 0)) {
        mFailed = true;  // end code, or a code the table does not hold yet
        return false;
      }
      u32 walk = c;
      if (c == mNext) {  // the string not yet in the table: previous + its first byte
        mStack[mStackTop++] = mFirst;
        walk = u32(mPrevious);
      }
      while (walk > mClear) {
        if (mStackTop >= kMaxCodes) {
          mFailed = true;
          return false;
        }
        mStack[mStackTop++] = mSuffix[walk];
        walk = mPrefix[walk];
      }
      if (walk == mClear) {  // a chain can never lead to the clear code
        mFailed = true;
        return false;
      }
      mFirst = u8(walk);
      mStack[mStackTop++] = mFirst;
      if (mPrevious >= 0 && mNext < kMaxCodes) {
        mPrefix[mNext] = u16(mPrevious);
        mSuffix[mNext] = mFirst;
        ++mNext;
        if (mNext == (1u << mWidth) && mWidth < 12) ++mWidth;
      }
      mPrevious = s32(c);
    }
    return true;
  }

 private:
  void Reset() {
    mWidth = mMinimum + 1;
    mNext = mClear + 2;
    mPrevious = -1;
  }

  // Next byte of the sub-block chain; -1 at its end.
  s32 NextByte() {
    if (mBlockLeft == 0) {
      if (mEnded || !mIn.Has(mAt, 1)) return -1;
      mBlockLeft = mIn.U8(mAt++);
      if (mBlockLeft == 0) {
        mEnded = true;
        return -1;
      }
    }
    if (!mIn.Has(mAt, 1)) return -1;
    --mBlockLeft;
    return s32(mIn.U8(mAt++));
  }

  s32 NextCode() {
    while (mBitCount < mWidth) {
      s32 byte = NextByte();
      if (byte < 0) return -1;
      mBits |= u32(byte) << mBitCount;
      mBitCount += 8;
    }
    u32 code = mBits & ((1u << mWidth) - 1);
    mBits >>= mWidth;
    mBitCount -= mWidth;
    return s32(code);
  }

  KvByteView mIn;
  u64 mAt;
  u32 mMinimum, mClear, mWidth = 0, mNext = 0;
  s32 mPrevious = -1;
  u8 mFirst = 0;
  u32 mBits = 0, mBitCount = 0, mBlockLeft = 0;
  bool mEnded = false, mFailed = false;
  u16 mPrefix[kMaxCodes] = {};
  u8 mSuffix[kMaxCodes] = {};
  u8 mStack[kMaxCodes + 1] = {};
  u32 mStackTop = 0;
};

// Skips a chain of sub-blocks; the offset after its terminator, or past the end.
u64 SkipSubBlocks(KvByteView in, u64 at) {
  while (in.Has(at, 1)) {
    u32 length = in.U8(at);
    at += 1 + u64(length);
    if (length == 0) return at;
  }
  return in.size + 1;
}


void DecodeRows(CKvImage& image, GifLzwDecoder& decoder, u8* scratch, bool interlaced) {
  static const u32 kPasses[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  const u32 width = image.mWidth, height = image.mHeight;
  const bool packed = image.mFormat == PALETTE4_RGB_888;
  const u32 passCount = interlaced ? 4 : 1;
  for (u32 pass = 0; pass < passCount; ++pass) {
    u32 start = interlaced ? kPasses[pass][0] : 0, step = interlaced ? kPasses[pass][1] : 1;
    for (u32 y = start; y < height; y += step) {
      u8* row = image.mTexels + u64(y) * image.mPitch;
      if (!decoder.Decode(scratch, width)) continue;  // the row stays as it was
      if (packed) {
        for (u32 x = 0; x < width; x += 2) {
          u32 low = scratch[x] & 15, high = x + 1 < width ? scratch[x + 1] & 15 : 0;
          row[x / 2] = u8(low | high << 4);
        }
      } else {
        std::memcpy(row, scratch, width);
      }
    }
  }
}

}  // namespace

void KvImageReadGif(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  if (!in.Has(0, 13)) return;
  const u32 width = in.U16(6), height = in.U16(8), screenFlags = in.U8(10);
  u64 at = 13;
  u64 tableAt = 0;
  u32 tableEntries = 0;
  if (screenFlags & 0x80) {
    tableAt = at;
    tableEntries = 2u << (screenFlags & 7);
    at += 3 * u64(tableEntries);
  }
  // Extensions up to the first image descriptor.
  while (in.Has(at, 1) && in.U8(at) == '!') at = SkipSubBlocks(in, at + 2);
  if (!in.Has(at, 10) || in.U8(at) != ',') return;
  const u32 imageFlags = in.U8(at + 9);
  at += 10;
  if (imageFlags & 0x80) {
    // A local table must be stepped over; without a global table it is the palette.
    u32 localEntries = 2u << (imageFlags & 7);
    if (tableEntries == 0) {
      tableAt = at;
      tableEntries = localEntries;
    }
    at += 3 * u64(localEntries);
  }
  if (tableEntries == 0) return;
  const bool interlaced = (imageFlags & 0x40) != 0;

  const u32 format = tableEntries <= 16 ? PALETTE4_RGB_888 : PALETTE8_RGB_888;
  const u64 dataBytes = at < size ? size - at : 0;
  if (!KvImageDataCanHold(u64(width) * height, dataBytes, kKvImageLzwExpansion)) return;
  if (!KvImageSetup(image, format, width, height, options)) return;
  const u32 entries = CKvImage::FormatPaletteSize(format);
  std::memset(image.mPalette, 255, CKvImage::FormatPaletteBytes(format));
  for (u32 i = 0; i < tableEntries && i < entries; ++i) {
    image.mPalette[3 * i] = u8(in.U8(tableAt + 3 * u64(i) + 2));
    image.mPalette[3 * i + 1] = u8(in.U8(tableAt + 3 * u64(i) + 1));
    image.mPalette[3 * i + 2] = u8(in.U8(tableAt + 3 * u64(i)));
  }

  if (!in.Has(at, 1)) return;
  const u32 minimumCodeSize = in.U8(at++);
  if (minimumCodeSize < 1 || minimumCodeSize > 8) return;
  // The decoder's tables and the scratch row live on the heap: module code
  // runs on a small stack of its own.
  GifLzwDecoder* decoder = new (std::nothrow) GifLzwDecoder(in, at, minimumCodeSize);
  u8* scratch = static_cast<u8*>(KvImageMalloc(u64(width) + 1));
  if (decoder != nullptr && scratch != nullptr) DecodeRows(image, *decoder, scratch, interlaced);
  KvImageFree(scratch);
  delete decoder;
}
