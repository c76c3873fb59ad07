// PNG: 8-bit grey, RGB and RGBA, and palette images of 1 to 8 bits, plain or
// Adam7-interlaced, inflated through the runtime's decompression and
// unfiltered here.
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kv_image_memory.h"
#include "kv_image_readers.h"
#include "kvcrt/api/kv_api.h"

namespace {

constexpr s32 kZlibAlgorithm = 2;

u32 ChunkType(const char* name) {
  return u32(u8(name[0])) << 24 | u32(u8(name[1])) << 16 | u32(u8(name[2])) << 8 | u32(u8(name[3]));
}

// The Paeth predictor without branches on the data: the compiler keeps it in
// conditional moves, which matters on photographs where the choice is random.
inline u32 Paeth(u32 a, u32 b, u32 c) {
  const s32 pa0 = s32(b) - s32(c), pb0 = s32(a) - s32(c);
  const s32 pa = pa0 < 0 ? -pa0 : pa0, pb = pb0 < 0 ? -pb0 : pb0;
  const s32 pc = pa0 + pb0 < 0 ? -(pa0 + pb0) : pa0 + pb0;
  const u32 bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

#if defined(__SSE2__)
// Paeth for 3- and 4-byte pixels, one pixel a step in 16-bit lanes: the
// predictor's three distances and its choice for all channels at once. Real
// photographs are mostly Paeth-filtered, so this is where their rows go.
template <u32 Bpp>
void PaethRowSse2(u8* row, const u8* up, u64 whole) {
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
  auto absolute = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i a = zero, c = zero;  // left and upper left
  for (u64 i = 0; i < whole; i += Bpp) {
    u32 aboveBits = 0, rowBits = 0;
    std::memcpy(&aboveBits, up + i, Bpp);
    std::memcpy(&rowBits, row + i, Bpp);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(aboveBits)), zero);
    const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(rowBits)), zero);
    const __m128i pa0 = _mm_sub_epi16(b, c), pb0 = _mm_sub_epi16(a, c);
    const __m128i pa = absolute(pa0), pb = absolute(pb0), pc = absolute(_mm_add_epi16(pa0, pb0));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    __m128i nearest = select(_mm_cmpeq_epi16(smallest, pb), b, c);
    nearest = select(_mm_cmpeq_epi16(smallest, pa), a, nearest);
    a = _mm_and_si128(_mm_add_epi16(x, nearest), low);
    const u32 out = u32(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
    std::memcpy(row + i, &out, Bpp);
    c = b;
  }
}
#endif

// One row's filter undone in place. `up` is the previous unfiltered row (all
// zero for the first). With the pixel size a constant, the left and upper-left
// neighbours of a pixel are kept in locals (registers), so each byte depends
// on its neighbour through one add, not through a store and a reload.
template <u32 Bpp>
void UnfilterRow(u8* row, const u8* up, u64 length, u32 filter) {
  const u64 whole = length - length % Bpp;  // 8-bit samples: rows are whole pixels
  u8 left[Bpp] = {}, upLeft[Bpp] = {};
  switch (filter) {
    case 1:
      for (u64 i = 0; i < whole; i += Bpp)
        for (u32 c = 0; c < Bpp; ++c) row[i + c] = left[c] = u8(row[i + c] + left[c]);
      break;
    case 2:
      for (u64 i = 0; i < length; ++i) row[i] = u8(row[i] + up[i]);
      break;
    case 3:
      for (u64 i = 0; i < whole; i += Bpp)
        for (u32 c = 0; c < Bpp; ++c) row[i + c] = left[c] = u8(row[i + c] + ((u32(left[c]) + up[i + c]) >> 1));
      break;
    case 4:
#if defined(__SSE2__)
      if constexpr (Bpp == 3 || Bpp == 4) {
        PaethRowSse2<Bpp>(row, up, whole);
        break;
      }
#endif
      for (u64 i = 0; i < whole; i += Bpp)
        for (u32 c = 0; c < Bpp; ++c) {
          const u8 above = up[i + c];
          row[i + c] = left[c] = u8(row[i + c] + Paeth(left[c], above, upLeft[c]));
          upLeft[c] = above;
        }
      break;
    default:  // 0, and unknown filters, leave the bytes as they are
      break;
  }
}

// Undoes the filters of `rows` rows of `stride` bytes (filter byte first) in
// place, leaving each row's data right behind its filter byte. `zeros` holds
// stride - 1 zero bytes, the row above the first.
void Unfilter(u8* data, u64 rows, u64 stride, u32 bytesPerPixel, const u8* zeros) {
  const u64 length = stride - 1;
  const u8* previous = zeros;
  for (u64 y = 0; y < rows; ++y) {
    u8* row = data + y * stride + 1;
    const u32 filter = row[-1];
    switch (bytesPerPixel) {
      case 3: UnfilterRow<3>(row, previous, length, filter); break;
      case 4: UnfilterRow<4>(row, previous, length, filter); break;
      default: UnfilterRow<1>(row, previous, length, filter); break;
    }
    previous = row;
  }
}

struct PngState {
  CKvImage& image;
  const KvImageReadOptions& options;
  u32 bitDepth = 0, colourType = 0, interlace = 0;
  bool formatSet = false;
  u64 rest = 0;  // the file's bytes behind the header, where the image data must lie
  const u8* idat = nullptr;  // the image data: inside the file, or gathered into `gathered`
  u64 idatLength = 0;
  u8* gathered = nullptr;
};

// The seven passes of Adam7 interlacing: first column and row, column and row step.
struct Adam7Pass {
  u32 x0, y0, dx, dy;
};
constexpr Adam7Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The sizes that depend on the header: bytes of a row of n pixels as the
// rows are stored (and later copied), and pixel sizes.
struct PngLayout {
  u32 colourType, bitDepth, texelBits;
  u64 RowBytes(u64 pixels) const {
    if (colourType == 0) return pixels;
    if (texelBits > 4) return pixels * texelBits / 8;
    return (u64(bitDepth) * pixels + 7) / 8;
  }
  u32 FilterBytesPerPixel() const { return (bitDepth < 8 || colourType == 0) ? 1 : texelBits / 8; }
  // Bits of one stored pixel (grey and palette: one sample).
  u32 PixelBits() const { return (bitDepth < 8 || colourType == 0) ? bitDepth : texelBits; }
};

u64 PassSpan(u64 size, u32 start, u32 step) { return size > start ? (size - start + step - 1) / step : 0; }

// Copies pixel `from` of a packed row to pixel `to` of another (pixelBits of
// 1, 2 or 4: most significant bits first, as stored).
void MovePixel(const u8* src, u64 from, u8* dst, u64 to, u32 pixelBits) {
  if (pixelBits >= 8) {
    const u32 bytes = pixelBits / 8;
    for (u32 b = 0; b < bytes; ++b) dst[to * bytes + b] = src[from * bytes + b];
    return;
  }
  const u32 perByte = 8 / pixelBits, mask = (1u << pixelBits) - 1;
  const u32 value = (src[from / perByte] >> (8 - pixelBits * (1 + u32(from % perByte)))) & mask;
  const u32 shift = 8 - pixelBits * (1 + u32(to % perByte));
  u8& out = dst[to / perByte];
  out = u8((out & ~(mask << shift)) | value << shift);
}

// The inflated passes of an interlaced image, unfiltered pass by pass and
// spread over whole rows of rowData bytes; pixels of passes cut short stay 0.
// Null when out of memory.
u8* Deinterlace(u8* inflated, u64 produced, const PngLayout& layout, u64 width, u64 height, u64 rowData,
                const u8* zeros) {
  u8* rows = static_cast<u8*>(KvImageCalloc(1, rowData * height));
  if (rows == nullptr) return nullptr;
  const u32 pixelBits = layout.PixelBits();
  u64 at = 0;
  for (const Adam7Pass& pass : kAdam7) {
    const u64 passWidth = PassSpan(width, pass.x0, pass.dx), passHeight = PassSpan(height, pass.y0, pass.dy);
    if (passWidth == 0 || passHeight == 0) continue;  // an empty pass has no rows, not even filter bytes
    const u64 stride = layout.RowBytes(passWidth) + 1;
    const u64 whole = (produced - at) / stride;
    const u64 passRows = whole < passHeight ? whole : passHeight;
    Unfilter(inflated + at, passRows, stride, layout.FilterBytesPerPixel(), zeros);
    for (u64 r = 0; r < passRows; ++r) {
      const u8* src = inflated + at + r * stride + 1;
      u8* dst = rows + (pass.y0 + r * pass.dy) * rowData;
      for (u64 i = 0; i < passWidth; ++i) MovePixel(src, i, dst, pass.x0 + i * pass.dx, pixelBits);
    }
    if (passRows < passHeight) break;
    at += passRows * stride;
  }
  return rows;
}

// Writes unfiltered rows (rowData bytes each, `srcPitch` apart) into the image.
void StoreRows(PngState& png, u8* src, u64 srcPitch, u64 rows, u64 rowData) {
  CKvImage& image = png.image;
  const u64 width = image.mWidth, height = image.mHeight, pitch = image.mPitch;
  if (png.bitDepth < 8) {
    for (u64 y = 0; y < rows; ++y) {
      const u8* in = src + y * srcPitch;
      u8* out = image.mTexels + y * pitch;
      std::memset(out, 0, pitch);
      if (png.bitDepth == 4) {  // the first texel goes to the low nibble
        const u64 bytes = rowData < pitch ? rowData : pitch;
        for (u64 i = 0; i < bytes; ++i) out[i] = u8(in[i] >> 4 | in[i] << 4);
        if (width & 1 && (width - 1) / 2 < bytes) out[(width - 1) / 2] &= 0x0F;
        continue;
      }
      const u32 perByte = 8 / png.bitDepth, mask = (1u << png.bitDepth) - 1;
      for (u64 x = 0; x < width && x / 2 < pitch; ++x) {
        u32 shift = 8 - png.bitDepth * (1 + u32(x % perByte));
        u32 index = (in[x / perByte] >> shift) & mask;
        out[x / 2] |= u8(index << (x & 1 ? 4 : 0));
      }
    }
    return;
  }
  if (png.colourType == 0) {
    for (u64 y = 0; y < rows; ++y) {
      const u8* in = src + y * srcPitch;
      u8* out = image.mTexels + y * pitch;
      for (u64 x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    return;
  }
  u64 copy = rowData;
  if (png.colourType == 6) {
    bool opaque = true;
    for (u64 y = 0; y < rows && opaque; ++y) {
      const u8* in = src + y * srcPitch;
      u32 all = 255;
      for (u64 x = 0; x < width; ++x) all &= in[4 * x + 3];
      opaque = all == 255;
    }
    if (opaque && rows == height) {
      // Packed to three bytes a texel; the four-byte pitch stays.
      for (u64 y = 0; y < rows; ++y) {
        u8* row = src + y * srcPitch;
        for (u64 x = 0; x < width; ++x) {
          row[3 * x] = row[4 * x];
          row[3 * x + 1] = row[4 * x + 1];
          row[3 * x + 2] = row[4 * x + 2];
        }
      }
      image.mFormat = BGR_888;
      copy = width * 3;
    }
  }
  if (copy > pitch) copy = pitch;
  for (u64 y = 0; y < rows; ++y) std::memcpy(image.mTexels + y * pitch, src + y * srcPitch, copy);
}

// Inflates the gathered image data and stores it in the image.
void FinishImageData(PngState& png) {
  CKvImage& image = png.image;
  if (!png.formatSet || png.idat == nullptr || png.idatLength == 0 || png.idatLength > 0x7FFFFFFF) return;
  const PngLayout layout{png.colourType, png.bitDepth, CKvImage::FormatTexelBits(image.mFormat)};
  const u64 width = image.mWidth, height = image.mHeight;
  const u64 rowData = layout.RowBytes(width);
  const bool interlaced = png.interlace == 1;
  u64 total = 0;
  if (interlaced) {
    for (const Adam7Pass& pass : kAdam7) {
      const u64 passWidth = PassSpan(width, pass.x0, pass.dx);
      if (passWidth != 0) total += PassSpan(height, pass.y0, pass.dy) * (layout.RowBytes(passWidth) + 1);
    }
  } else {
    total = (rowData + 1) * height;
  }
  if (total == 0 || total > 0x7FFFFFFF) return;

  u8* inflated = static_cast<u8*>(KvImageMalloc(total));
  u8* zeros = static_cast<u8*>(KvImageCalloc(1, rowData + 1));
  if (inflated == nullptr || zeros == nullptr) {
    KvImageFree(inflated);
    KvImageFree(zeros);
    return;
  }
  void* output = inflated;
  s32 produced = s32(total);
  if (vktCompressionDecomp(png.idat, s32(png.idatLength), &output, &produced, kZlibAlgorithm) == 0 && produced > 0) {
    if (interlaced) {
      if (u8* rows = Deinterlace(inflated, u64(produced), layout, width, height, rowData, zeros)) {
        StoreRows(png, rows, rowData, height, rowData);
        KvImageFree(rows);
      }
    } else {
      // Only rows that arrived whole are used; a short stream leaves the rest.
      const u64 stride = rowData + 1;
      const u64 rows = u64(produced) / stride;
      Unfilter(inflated, rows, stride, layout.FilterBytesPerPixel(), zeros);
      StoreRows(png, inflated + 1, stride, rows, rowData);
    }
  }
  KvImageFree(zeros);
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
  png.interlace = chunk.U8(12);
  u32 format = FORMAT_UNDEFINED;
  if (png.bitDepth == 8 && (png.colourType == 0 || png.colourType == 2)) format = BGR_888;
  else if (png.bitDepth == 8 && png.colourType == 6) format = ABGR_8888;
  else if (png.colourType == 3 && (png.bitDepth == 1 || png.bitDepth == 2 || png.bitDepth == 4))
    format = transparency ? PALETTE4_RGBA_8888 : PALETTE4_RGB_888;
  else if (png.colourType == 3 && png.bitDepth == 8)
    format = transparency ? PALETTE8_RGBA_8888 : PALETTE8_RGB_888;
  if (format == FORMAT_UNDEFINED) return;
  // The filtered rows, a filter byte each, come inflated out of what follows the header.
  const u64 channels = png.colourType == 2 ? 3 : png.colourType == 6 ? 4 : 1;
  const u64 rowBytes = (u64(width > 0x10000 ? 0x10000 : width) * png.bitDepth * channels + 7) / 8;
  const u64 filtered = u64(height > 0x10000 ? 0x10000 : height) * (1 + rowBytes);
  if (!KvImageDataCanHold(filtered, png.rest, kKvImageDeflateExpansion)) return;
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

// The image data of a run of "IDAT" chunks starting at `at`: the one chunk's
// bytes where it stands, or all of them gathered in one buffer sized up front
// (files split the data into many small chunks; growing a buffer chunk by
// chunk would copy it over and over). Returns the offset behind the run.
u64 GatherImageData(PngState& png, KvByteView in, u64 at) {
  KvImageFree(png.gathered);
  png.gathered = nullptr;
  png.idat = nullptr;
  png.idatLength = 0;
  u64 total = 0, chunks = 0, end = at;
  for (; in.Has(end, 8) && in.U32BE(end + 4) == ChunkType("IDAT"); ++chunks) {
    u64 length = in.U32BE(end);
    if (length > in.size - (end + 8)) length = in.size - (end + 8);  // a cut-off chunk is read as far as it goes
    total += length;
    end += 12 + length;
  }
  if (chunks == 1) {
    png.idat = in.data + at + 8;
    png.idatLength = total;
    return end;
  }
  if (total == 0) return end;
  png.gathered = static_cast<u8*>(KvImageMalloc(total));
  if (png.gathered == nullptr) return end;
  for (u64 p = at, filled = 0; filled < total; p += 12 + in.U32BE(p)) {
    u64 length = in.U32BE(p);
    if (length > total - filled) length = total - filled;
    std::memcpy(png.gathered + filled, in.data + p + 8, length);
    filled += length;
  }
  png.idat = png.gathered;
  png.idatLength = total;
  return end;
}

}  // namespace

void KvImageReadPng(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options) {
  KvByteView in{data, size};
  PngState png{image, options};
  const bool transparency = HasChunk(in, ChunkType("tRNS"));
  for (u64 at = 0; in.Has(at, 8);) {
    const u32 type = in.U32BE(at + 4);
    if (type == ChunkType("IDAT")) {
      // The data is finished before the chunk that follows the run is handled.
      at = GatherImageData(png, in, at);
      FinishImageData(png);
      continue;
    }
    u64 length = in.U32BE(at);
    at += 8;
    if (length > in.size - at) length = in.size - at;  // a cut-off chunk is read as far as it goes
    KvByteView chunk{data + at, length};
    at += length + 4;
    png.rest = at < in.size ? in.size - at : 0;
    if (type == ChunkType("IHDR")) ReadHeader(png, chunk, transparency);
    else if (type == ChunkType("PLTE")) ReadPalette(png, chunk);
    else if (type == ChunkType("tRNS")) ReadTransparency(png, chunk);
    else if (type == ChunkType("IEND")) break;
  }
  KvImageFree(png.gathered);
}
