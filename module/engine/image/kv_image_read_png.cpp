// PNG: 8-bit grey, RGB and RGBA, and palette images of 1 to 8 bits, inflated
// through the runtime's decompression and unfiltered here.
#include <cstdlib>
#include <cstring>

#include "kv_image_memory.h"
#include "kv_image_readers.h"
#include "kvcrt/api/kv_api.h"

namespace {

constexpr s32 kZlibAlgorithm = 2;

u32 ChunkType(const char* name) {
  return u32(u8(name[0])) << 24 | u32(u8(name[1])) << 16 | u32(u8(name[2])) << 8 | u32(u8(name[3]));
}

u8 Paeth(s32 a, s32 b, s32 c) {
  s32 p = a + b - c;
  s32 pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return u8(a);
  return pb <= pc ? u8(b) : u8(c);
}

// Undoes the filters of `rows` rows of `stride` bytes (filter byte first) in
// place, leaving each row's data right behind its filter byte.
void Unfilter(u8* data, u64 rows, u64 stride, u32 bytesPerPixel) {
  const u64 length = stride - 1;
  const u8* previous = nullptr;
  for (u64 y = 0; y < rows; ++y) {
    u8* row = data + y * stride + 1;
    const u32 filter = row[-1];
    for (u64 i = 0; i < length; ++i) {
      u32 left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
      u32 up = previous ? previous[i] : 0;
      u32 upLeft = previous && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
      switch (filter) {
        case 1: row[i] = u8(row[i] + left); break;
        case 2: row[i] = u8(row[i] + up); break;
        case 3: row[i] = u8(row[i] + ((left + up) >> 1)); break;
        case 4: row[i] = u8(row[i] + Paeth(s32(left), s32(up), s32(upLeft))); break;
        default: break;
      }
    }
    previous = row;
  }
}

struct PngState {
  CKvImage& image;
  const KvImageReadOptions& options;
  u32 bitDepth = 0, colourType = 0;
  bool formatSet = false;
  u8* idat = nullptr;
  u64 idatLength = 0;
};

// Inflates the gathered image data and stores it in the image.
void FinishImageData(PngState& png) {
  CKvImage& image = png.image;
  if (!png.formatSet || png.idat == nullptr || png.idatLength == 0 || png.idatLength > 0x7FFFFFFF) return;
  const u32 texelBits = CKvImage::FormatTexelBits(image.mFormat);
  const u64 width = image.mWidth, height = image.mHeight;
  u64 rowData;
  if (png.colourType == 0) rowData = width;
  else if (texelBits > 4) rowData = width * texelBits / 8;
  else rowData = (u64(png.bitDepth) * width + 7) / 8;
  const u64 stride = rowData + 1;
  const u64 total = stride * height;
  if (total == 0 || total > 0x7FFFFFFF) return;

  u8* inflated = static_cast<u8*>(KvImageMalloc(total));
  if (inflated == nullptr) return;
  void* output = inflated;
  s32 produced = s32(total);
  if (vktCompressionDecomp(png.idat, s32(png.idatLength), &output, &produced, kZlibAlgorithm) != 0 || produced <= 0) {
    KvImageFree(inflated);
    return;
  }
  // Only rows that arrived whole are used; a short stream leaves the rest.
  const u64 rows = u64(produced) / stride;
  const u32 bytesPerPixel = (png.bitDepth < 8 || png.colourType == 0) ? 1 : texelBits / 8;
  Unfilter(inflated, rows, stride, bytesPerPixel);
  const u64 pitch = image.mPitch;

  if (png.bitDepth < 8) {
    const u32 perByte = 8 / png.bitDepth, mask = (1u << png.bitDepth) - 1;
    for (u64 y = 0; y < rows; ++y) {
      const u8* src = inflated + y * stride + 1;
      u8* out = image.mTexels + y * pitch;
      std::memset(out, 0, pitch);
      for (u64 x = 0; x < width && x / 2 < pitch; ++x) {
        u32 shift = 8 - png.bitDepth * (1 + u32(x % perByte));
        u32 index = (src[x / perByte] >> shift) & mask;
        out[x / 2] |= u8(index << (x & 1 ? 4 : 0));
      }
    }
  } else if (png.colourType == 0) {
    for (u64 y = 0; y < rows; ++y) {
      const u8* src = inflated + y * stride + 1;
      u8* out = image.mTexels + y * pitch;
      for (u64 x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = src[x];
    }
  } else {
    u64 copy = rowData;
    if (png.colourType == 6) {
      bool opaque = true;
      for (u64 y = 0; y < rows && opaque; ++y)
        for (u64 x = 0; x < width; ++x)
          if (inflated[y * stride + 1 + 4 * x + 3] != 255) {
            opaque = false;
            break;
          }
      if (opaque && rows == height) {
        // Packed to three bytes a texel; the four-byte pitch stays.
        for (u64 y = 0; y < rows; ++y) {
          u8* row = inflated + y * stride + 1;
          for (u64 x = 0; x < width; ++x) std::memmove(row + 3 * x, row + 4 * x, 3);
        }
        image.mFormat = BGR_888;
        copy = width * 3;
      }
    }
    if (copy > pitch) copy = pitch;
    for (u64 y = 0; y < rows; ++y) std::memcpy(image.mTexels + y * pitch, inflated + y * stride + 1, copy);
  }
  KvImageFree(inflated);
}

bool HasChunk(KvByteView in, u32 wanted) {
  for (u64 at = 0; in.Has(at, 8);) {
    u32 length = in.U32BE(at), type = in.U32BE(at + 4);
    if (type == wanted) return true;
    if (type == ChunkType("IEND")) return false;
    at += 12 + u64(length);
  }
  return false;
}

void ReadHeader(PngState& png, KvByteView chunk, bool transparency) {
  if (!chunk.Has(0, 13)) return;
  const u32 width = chunk.U32BE(0), height = chunk.U32BE(4);
  png.bitDepth = chunk.U8(8);
  png.colourType = chunk.U8(9);
  u32 format = FORMAT_UNDEFINED;
  if (png.bitDepth == 8 && (png.colourType == 0 || png.colourType == 2)) format = BGR_888;
  else if (png.bitDepth == 8 && png.colourType == 6) format = ABGR_8888;
  else if (png.colourType == 3 && (png.bitDepth == 1 || png.bitDepth == 2 || png.bitDepth == 4))
    format = transparency ? PALETTE4_RGBA_8888 : PALETTE4_RGB_888;
  else if (png.colourType == 3 && png.bitDepth == 8)
    format = transparency ? PALETTE8_RGBA_8888 : PALETTE8_RGB_888;
  if (format == FORMAT_UNDEFINED) return;
  png.formatSet = KvImageSetup(png.image, format, width, height, png.options);
  if (png.formatSet && png.image.mPalette != nullptr)
    std::memset(png.image.mPalette, 0, CKvImage::FormatPaletteBytes(format));
}

void ReadPalette(PngState& png, KvByteView chunk) {
  CKvImage& image = png.image;
  if (!png.formatSet || image.mPalette == nullptr) return;
  const u32 entries = CKvImage::FormatPaletteSize(image.mFormat);
  const u32 entryBytes = image.BytesPerColour();
  const bool alpha = entryBytes == 4;
  for (u64 i = 0; i < chunk.size / 3 && i < entries; ++i) {
    u8* entry = image.mPalette + i * entryBytes;
    if (alpha) *entry++ = 255;
    entry[0] = u8(chunk.U8(3 * i + 2));
    entry[1] = u8(chunk.U8(3 * i + 1));
    entry[2] = u8(chunk.U8(3 * i));
  }
}

void ReadTransparency(PngState& png, KvByteView chunk) {
  CKvImage& image = png.image;
  if (!png.formatSet || png.colourType != 3 || image.mPalette == nullptr || image.BytesPerColour() != 4) return;
  const u32 entries = CKvImage::FormatPaletteSize(image.mFormat);
  for (u64 i = 0; i < chunk.size && i < entries; ++i) image.mPalette[4 * i] = u8(chunk.U8(i));
}

}  // namespace

void KvImageReadPng(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  PngState png{image, options};
  const bool transparency = HasChunk(in, ChunkType("tRNS"));
  bool inImageData = false;
  for (u64 at = 0; in.Has(at, 8);) {
    const u32 type = in.U32BE(at + 4);
    u64 length = in.U32BE(at);
    at += 8;
    if (length > in.size - at) length = in.size - at;  // a cut-off chunk is read as far as it goes
    KvByteView chunk{data + at, length};
    at += length + 4;
    if (type == ChunkType("IDAT")) {
      if (!inImageData) {
        KvImageFree(png.idat);
        png.idat = nullptr;
        png.idatLength = 0;
        inImageData = true;
      }
      u64 grown = png.idatLength + length;
      u8* bigger = grown ? static_cast<u8*>(KvImageRealloc(png.idat, grown)) : png.idat;
      if (grown != 0 && bigger == nullptr) break;
      png.idat = bigger;
      if (length) std::memcpy(png.idat + png.idatLength, chunk.data, length);
      png.idatLength = grown;
      continue;
    }
    if (inImageData) {
      FinishImageData(png);
      inImageData = false;
    }
    if (type == ChunkType("IHDR")) ReadHeader(png, chunk, transparency);
    else if (type == ChunkType("PLTE")) ReadPalette(png, chunk);
    else if (type == ChunkType("tRNS")) ReadTransparency(png, chunk);
    else if (type == ChunkType("IEND")) break;
  }
  if (inImageData) FinishImageData(png);
  KvImageFree(png.idat);
}
