/*
 * Builds complete image files in memory from texels, palette indices or ready-made data, so that
 * the expected contents are known exactly. Writers append a header and then the encoded data to
 * one growing byte vector. PNG data passes through row filters, zlib and checksummed chunks, GIF
 * data through LZW and short sub-blocks, and JPEG is left to libjpeg. The picture, index and
 * palette makers are pure functions of their arguments, so the same call gives the same values
 * again. Arguments are not checked: texel and index vectors must match the width and height passed
 * with them.
 */
#include "tests/engine_image/image_file_writers.h"

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

// Low byte first, and bits above the sixteenth are dropped. Put32 builds on it, so 0x12345678 is
// written as 78 56 34 12.
void Put16(Bytes& out, u32 value) {
  out.push_back(u8(value));
  out.push_back(u8(value >> 8));
}
void Put32(Bytes& out, u32 value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// PNG stores its numbers high byte first, unlike the other formats written by hand here.
static void Put32BE(Bytes& out, u32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(value >> shift));
}

// Red rises from 0 to 255 across and green does so downwards: with width 4, x = 1 gives 255 / 3 =
// 85. The divisor falls back to 1 for a single column or row, which would otherwise divide by
// zero. Blue and translucent alpha wrap at 256, so neighbours differ sharply.
Picture MakeGradient(u32 width, u32 height, bool translucent) {
  Picture p;
  p.width = width;
  p.height = height;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      p.texels.push_back({u8(x * 255 / (width > 1 ? width - 1 : 1)), u8(y * 255 / (height > 1 ? height - 1 : 1)),
                          u8((x * 7 + y * 3) & 255), u8(translucent ? (x * 31 + y * 17) & 255 : 255)});
  return p;
}

// entries must be 1 to 256: zero would divide by zero, and a larger count would not fit the byte.
// With 16 entries, x = 2 and y = 3 give (6 + 15 + 0) % 16 = 5.
std::vector<u8> MakeIndices(u32 width, u32 height, u32 entries) {
  std::vector<u8> indices;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) indices.push_back(u8((x * 3 + y * 5 + (x * y) / 7) % entries));
  return indices;
}

// Channels wrap at 256. Because 37 is odd, red alone is different in each of up to 256 entries, so
// a wrong index shows up as a wrong colour.
std::vector<Rgba> MakePalette(u32 entries) {
  std::vector<Rgba> palette;
  for (u32 i = 0; i < entries; ++i) palette.push_back({u8(i * 37), u8(255 - i * 11), u8(i * 101), u8(255 - i * 13)});
  return palette;
}

// --- PNG ---------------------------------------------------------------------

static void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  // The length counts the data only, without the type or the checksum.
  Put32BE(out, u32(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  // The checksum covers type and data but not the length, which is why the two are joined first.
  Put32BE(out, u32(crc32(0, typed.data(), uInt(typed.size()))));
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b, as PNG requires of both
// sides. For a = 10, b = 20, c = 12 the estimate is 18 and the distances are 8, 2 and 6, so b is
// chosen. The sums need int, since they can leave the byte range.
static u8 PaethPredict(int a, int b, int c) {
  int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return u8(a);
  return pb <= pc ? u8(b) : u8(c);
}

// Filters raw rows with filter (row % 5).
static Bytes FilterRows(const u8* raw, u32 rowBytes, u32 rows, u32 bytesPerPixel) {
  Bytes filtered;
  for (u32 y = 0; y < rows; ++y) {
    // Five rows or more exercise each of the PNG filter types 0 to 4.
    u32 filter = y % 5;
    filtered.push_back(u8(filter));
    const u8* row = raw + size_t(y) * rowBytes;
    const u8* up = y ? row - rowBytes : nullptr;
    for (u32 i = 0; i < rowBytes; ++i) {
      // Neighbours are read from the raw rows, never from filtered output, because a decoder
      // predicts from bytes it has already restored. Left means one whole pixel back, and anything
      // outside the image counts as 0.
      int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
      int above = up ? up[i] : 0;
      int upLeft = up && i >= bytesPerPixel ? up[i - bytesPerPixel] : 0;
      int predictor = filter == 1 ? left : filter == 2 ? above : filter == 3 ? (left + above) / 2
                    : filter == 4 ? PaethPredict(left, above, upLeft) : 0;
      // The difference wraps modulo 256: 5 minus a predictor of 10 is stored as 251, and adding 10
      // back gives 5.
      filtered.push_back(u8(row[i] - predictor));
    }
  }
  return filtered;
}

static Bytes Deflate(const Bytes& data) {
  // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
  // replaces size with the real length, to which the buffer is cut.
  uLongf size = compressBound(uLong(data.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, data.data(), uLong(data.size()), 9);
  packed.resize(size);
  return packed;
}

// The image's rows (pixelBits a pixel, rows packed to whole bytes) as PNG
// image data: filtered rows, or with `interlaced` the seven Adam7 passes one
// after the other, each a small image of its own filtered on its own.
static Bytes FilterAndDeflate(const Bytes& raw, u32 width, u32 height, u32 pixelBits, bool interlaced) {
  // Rows round up to whole bytes: five 4-bit pixels take 20 bits, so 3 bytes. Below 8 bits a pixel
  // the filters look back one byte, as PNG lays down.
  const u32 rowBytes = (width * pixelBits + 7) / 8, bytesPerPixel = pixelBits < 8 ? 1 : pixelBits / 8;
  if (!interlaced) return Deflate(FilterRows(raw.data(), rowBytes, height, bytesPerPixel));
  // Each pass is first column, first row, column step, row step.
  static const u32 kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // Reads one sample narrower than a byte, the leftmost pixel being in the high bits. At 4 bits, x
  // = 1 shifts by 8 - 4 - 4 = 0 and yields the low nibble. Whole-byte pixels are copied with
  // memcpy instead.
  auto sample = [&](const u8* row, u32 x) -> u32 {
    if (pixelBits >= 8) return 0;
    return (row[x * pixelBits / 8] >> (8 - pixelBits - x * pixelBits % 8)) & ((1u << pixelBits) - 1);
  };
  Bytes all;
  for (const auto& pass : kPasses) {
    // Counts the columns from the pass's start, rounding up: width 5 in the second pass gives (5 -
    // 4 + 7) / 8 = 1. The comparison keeps the unsigned subtraction from wrapping when the image
    // is narrower than the start.
    const u32 passWidth = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
    const u32 passHeight = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
    // An empty pass adds nothing to the data, not even filter bytes.
    if (passWidth == 0 || passHeight == 0) continue;
    const u32 passRowBytes = (passWidth * pixelBits + 7) / 8;
    // The zero fill matters because narrow samples are merged in with OR.
    Bytes passRaw(size_t(passRowBytes) * passHeight, 0);
    for (u32 r = 0; r < passHeight; ++r) {
      const u8* src = raw.data() + size_t(pass[1] + r * pass[3]) * rowBytes;
      u8* dst = passRaw.data() + size_t(r) * passRowBytes;
      for (u32 i = 0; i < passWidth; ++i) {
        const u32 x = pass[0] + i * pass[2];
        if (pixelBits >= 8) std::memcpy(dst + i * pixelBits / 8, src + x * pixelBits / 8, pixelBits / 8);
        else dst[i * pixelBits / 8] |= u8(sample(src, x) << (8 - pixelBits - i * pixelBits % 8));
      }
    }
    // Filtering each pass separately restarts the filter cycle and leaves its first row without a
    // row above.
    Bytes filtered = FilterRows(passRaw.data(), passRowBytes, passHeight, bytesPerPixel);
    all.insert(all.end(), filtered.begin(), filtered.end());
  }
  // The passes share a single zlib stream.
  return Deflate(all);
}

// Writes the signature and the header chunk, 8 + 25 bytes in total. InsertPngChunk depends on that
// length.
static Bytes PngStart(u32 width, u32 height, u32 bitDepth, u32 colourType, u32 interlace = 0) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  Put32BE(header, width);
  Put32BE(header, height);
  header.insert(header.end(), {u8(bitDepth), u8(colourType), 0, 0, u8(interlace)});
  PngChunk(out, "IHDR", header);
  return out;
}

// Takes rows that already carry their filter bytes and does not compare them with the header, so
// the caller decides both independently.
Bytes WritePngRaw(u32 width, u32 height, u32 bitDepth, u32 colourType, const Bytes& filteredRows, u32 idatPiece,
                  u32 interlace) {
  Bytes out = PngStart(width, height, bitDepth, colourType, interlace);
  uLongf size = compressBound(uLong(filteredRows.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, filteredRows.data(), uLong(filteredRows.size()), 9);
  packed.resize(size);
  // An idatPiece of 0 means one chunk. Otherwise 250 packed bytes with a piece of 100 become
  // chunks of 100, 100 and 50.
  const size_t piece = idatPiece ? idatPiece : packed.size();
  for (size_t at = 0; at < packed.size(); at += piece)
    PngChunk(out, "IDAT", Bytes(packed.begin() + long(at), packed.begin() + long(std::min(packed.size(), at + piece))));
  PngChunk(out, "IEND", {});
  return out;
}

// The new chunk lands before any palette or data chunk, and before chunks inserted earlier. The
// header chunk's 25 bytes are 4 for length, 4 for type, 13 of data and 4 of checksum, so the file
// must have at least 33 bytes.
Bytes InsertPngChunk(const Bytes& file, const char* type, const Bytes& data) {
  Bytes chunk;
  PngChunk(chunk, type, data);
  Bytes out(file.begin(), file.begin() + 8 + 25);  // signature and IHDR
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), file.begin() + 8 + 25, file.end());
  return out;
}

Bytes WritePngRgb(const Picture& picture, bool withAlpha, bool interlaced) {
  const u32 channels = withAlpha ? 4 : 3;
  Bytes raw;
  for (const Rgba& t : picture.texels) {
    raw.insert(raw.end(), {t.r, t.g, t.b});
    if (withAlpha) raw.push_back(t.a);
  }
  Bytes out = PngStart(picture.width, picture.height, 8, withAlpha ? 6 : 2, interlaced);
  Bytes packed = FilterAndDeflate(raw, picture.width, picture.height, channels * 8, interlaced);
  // Two IDAT chunks with a text chunk before them: the data is gathered across chunks.
  PngChunk(out, "tEXt", Bytes{'a', 0, 'b'});
  size_t half = packed.size() / 2;
  PngChunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + long(half)));
  PngChunk(out, "IDAT", Bytes(packed.begin() + long(half), packed.end()));
  PngChunk(out, "IEND", {});
  return out;
}

// The grey value is the green channel alone, not a weighted mix, and alpha is dropped. Expected
// values must be taken from green too.
Bytes WritePngGrey(const Picture& picture, bool interlaced) {
  Bytes raw;
  for (const Rgba& t : picture.texels) raw.push_back(t.g);
  Bytes out = PngStart(picture.width, picture.height, 8, 0, interlaced);
  PngChunk(out, "IDAT", FilterAndDeflate(raw, picture.width, picture.height, 8, interlaced));
  PngChunk(out, "IEND", {});
  return out;
}

Bytes WritePngPalette(const std::vector<u8>& indices, u32 width, u32 height, u32 bitDepth,
                      const std::vector<Rgba>& palette, bool withTransparency, bool interlaced) {
  const u32 rowBytes = (width * bitDepth + 7) / 8;
  Bytes raw(size_t(rowBytes) * height, 0);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      // The leftmost index goes into the high bits: at 2 bits, x = 1 shifts by 8 - 2 - 2 = 4. An
      // index too large for bitDepth would spill into its neighbours.
      u32 bit = x * bitDepth;
      raw[size_t(y) * rowBytes + bit / 8] |= u8(indices[size_t(y) * width + x] << (8 - bitDepth - bit % 8));
    }
  Bytes out = PngStart(width, height, bitDepth, 3, interlaced);
  Bytes plte, trns;
  for (const Rgba& c : palette) {
    plte.insert(plte.end(), {c.r, c.g, c.b});
    trns.push_back(c.a);
  }
  PngChunk(out, "PLTE", plte);
  // One alpha byte per entry. PNG wants this chunk after the palette and before the image data.
  if (withTransparency) PngChunk(out, "tRNS", trns);
  PngChunk(out, "IDAT", FilterAndDeflate(raw, width, height, bitDepth, interlaced));
  PngChunk(out, "IEND", {});
  return out;
}

// --- BMP ---------------------------------------------------------------------

// The file header and an information header of infoSize bytes (40, or the
// larger 108/124-byte forms image editors write, whose extra fields hold the
// channel masks first). With masks and a 40-byte header, the three colour
// masks follow the header. The palette comes next.
static Bytes BmpHeader(u32 width, s32 height, u32 bitsPerPixel, u32 paletteEntries, u32 compression,
                       u32 dataSize, u32 infoSize = 40, const u32* masks = nullptr) {
  Bytes out = {'B', 'M'};
  // Masks take extra room only after a 40-byte header; the larger ones hold them inside. With
  // masks and no palette, the data starts at 14 + 40 + 12 = 66.
  const u32 maskBytes = masks != nullptr && infoSize == 40 ? 12 : 0;
  const u32 dataOffset = 14 + infoSize + maskBytes + 4 * paletteEntries;
  Put32(out, dataOffset + dataSize);
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, infoSize);
  Put32(out, width);
  // A negative height keeps its two's complement bits, which is how BMP marks rows stored top
  // down.
  Put32(out, u32(height));
  Put16(out, 1);
  Put16(out, bitsPerPixel);
  Put32(out, compression);
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, paletteEntries);
  Put32(out, 0);
  if (masks != nullptr)
    for (u32 c = 0; c < (infoSize == 40 ? 3u : 4u); ++c) Put32(out, masks[c]);
  else if (infoSize > 40)
    for (u32 c = 0; c < 4; ++c) Put32(out, 0);
  if (infoSize > 40) {
    Put32(out, 0x73524742);  // colour space "sRGB"
    // Fills the remaining header fields with zeros. The fields written so far take 60 bytes after
    // the file header, so a shorter infoSize above 40 would cut them off.
    out.resize(14 + infoSize, 0);
  }
  return out;
}

Bytes WriteBmp(const Picture& picture, u32 bitsPerPixel, bool topDown) {
  const u32 bytes = bitsPerPixel / 8;
  // BMP rows are padded to a multiple of four bytes: three 24-bit texels take 9 bytes and occupy
  // 12.
  const u32 stride = (picture.width * bytes + 3) & ~3u;
  Bytes data(size_t(stride) * picture.height, 0);
  for (u32 y = 0; y < picture.height; ++y) {
    // Unless topDown is set, picture row 0 goes into the last row of the file.
    u32 fileRow = topDown ? y : picture.height - 1 - y;
    u8* out = data.data() + size_t(fileRow) * stride;
    for (u32 x = 0; x < picture.width; ++x) {
      Rgba t = picture.At(x, y);
      u8* px = out + x * bytes;
      if (bitsPerPixel == 16) {
        // Five bits a channel with red highest; the top bit stays clear.
        u32 v = u32(t.r >> 3) << 10 | u32(t.g >> 3) << 5 | u32(t.b >> 3);
        px[0] = u8(v);
        px[1] = u8(v >> 8);
      } else {
        px[0] = t.b;
        px[1] = t.g;
        px[2] = t.r;
        if (bytes == 4) px[3] = t.a;
      }
    }
  }
  Bytes out = BmpHeader(picture.width, topDown ? -s32(picture.height) : s32(picture.height), bitsPerPixel, 0, 0,
                        u32(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes WriteBmpBitFields(const Picture& picture, u32 bitsPerPixel, const u32 masks[4], u32 infoSize, bool topDown) {
  const u32 bytes = bitsPerPixel / 8;
  const u32 stride = (picture.width * bytes + 3) & ~3u;
  Bytes data(size_t(stride) * picture.height, 0);
  // A channel value placed under its mask, scaled to the mask's width.
  auto place = [](u32 value8, u32 mask) -> u32 {
    // Without this return, the search for the lowest set bit would never end on an empty mask.
    if (mask == 0) return 0;
    u32 shift = 0, bits = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
    // Shifting a 32-bit one by 32 is undefined, so a full mask gets its maximum directly.
    const u32 max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Scales to the nearest step: 128 under a 5-bit mask gives (128 * 31 + 127) / 255 = 16. The
    // product needs 64 bits for wide masks. Mask bits must be adjacent, since counting stops at
    // the first gap.
    return u32((u64(value8) * max + 127) / 255) << shift;
  };
  for (u32 y = 0; y < picture.height; ++y) {
    u8* out = data.data() + size_t(topDown ? y : picture.height - 1 - y) * stride;
    for (u32 x = 0; x < picture.width; ++x) {
      Rgba t = picture.At(x, y);
      u32 v = place(t.r, masks[0]) | place(t.g, masks[1]) | place(t.b, masks[2]) | place(t.a, masks[3]);
      for (u32 b = 0; b < bytes; ++b) out[x * bytes + b] = u8(v >> (8 * b));
    }
  }
  Bytes out = BmpHeader(picture.width, topDown ? -s32(picture.height) : s32(picture.height), bitsPerPixel, 0, 3,
                        u32(data.size()), infoSize, masks);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes WriteBmpIndexed(const std::vector<u8>& indices, u32 width, u32 height, u32 bitsPerPixel,
                      const std::vector<Rgba>& palette, u32 compression, const Bytes& rleData, u32 infoSize) {
  Bytes data = rleData;
  // Indices are packed only for uncompressed files. With any other compression, rleData is written
  // unchanged and indices is not read.
  if (compression == 0) {
    const u32 stride = ((width * bitsPerPixel + 7) / 8 + 3) & ~3u;
    data.assign(size_t(stride) * height, 0);
    for (u32 y = 0; y < height; ++y) {
      u8* out = data.data() + size_t(height - 1 - y) * stride;
      for (u32 x = 0; x < width; ++x) {
        // Depths other than 8 are packed as 4 bits, with even x in the high nibble.
        u8 index = indices[size_t(y) * width + x];
        if (bitsPerPixel == 8) out[x] = index;
        else out[x / 2] |= u8(x & 1 ? index : index << 4);
      }
    }
  }
  Bytes out =
      BmpHeader(width, s32(height), bitsPerPixel, u32(palette.size()), compression, u32(data.size()), infoSize);
  for (const Rgba& c : palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// --- TGA ---------------------------------------------------------------------

static Bytes TgaHeader(u32 mapType, u32 imageType, u32 mapLength, u32 mapBits, u32 width, u32 height, u32 depth,
                       u32 descriptor) {
  // The first byte is the length of the optional identification field. At zero, the colour map or
  // texels follow straight after these 18 bytes.
  Bytes out = {0, u8(mapType), u8(imageType)};
  Put16(out, 0);
  Put16(out, mapLength);
  out.push_back(u8(mapBits));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out.push_back(u8(depth));
  out.push_back(u8(descriptor));
  return out;
}

Bytes WriteTga(const Picture& picture, u32 depth, bool runLength, bool topDown) {
  const u32 bytes = depth / 8;
  // Texels are turned into their file bytes, in file order, before packing. Runs are therefore
  // found on stored values and may cross from one row into the next.
  std::vector<Bytes> texels;
  for (u32 row = 0; row < picture.height; ++row) {
    u32 y = topDown ? row : picture.height - 1 - row;
    for (u32 x = 0; x < picture.width; ++x) {
      Rgba t = picture.At(x, y);
      if (depth == 16) {
        u32 v = u32(t.r >> 3) << 10 | u32(t.g >> 3) << 5 | u32(t.b >> 3);
        texels.push_back({u8(v), u8(v >> 8)});
      } else {
        Bytes px = {t.b, t.g, t.r};
        if (bytes == 4) px.push_back(t.a);
        texels.push_back(px);
      }
    }
  }
  Bytes out = TgaHeader(0, runLength ? 10 : 2, 0, 0, picture.width, picture.height, depth,
                        (topDown ? 0x20 : 0) | (bytes == 4 ? 8 : 0));
  size_t i = 0;
  while (i < texels.size()) {
    if (!runLength) {
      out.insert(out.end(), texels[i].begin(), texels[i].end());
      ++i;
      continue;
    }
    // A run packet stores its length minus one in seven bits, hence the limit of 128. Five equal
    // texels give the byte 0x84 and one texel.
    size_t run = 1;
    while (i + run < texels.size() && run < 128 && texels[i + run] == texels[i]) ++run;
    if (run >= 2) {
      out.push_back(u8(0x80 | (run - 1)));
      out.insert(out.end(), texels[i].begin(), texels[i].end());
      i += run;
      continue;
    }
    // A raw packet stops before a texel that equals the one after it, leaving the pair to a run
    // packet. For A B C C it takes A and B, and the next round packs C twice.
    size_t raw = 1;
    while (i + raw < texels.size() && raw < 128 && !(i + raw + 1 < texels.size() && texels[i + raw] == texels[i + raw + 1])) ++raw;
    out.push_back(u8(raw - 1));
    for (size_t k = 0; k < raw; ++k) out.insert(out.end(), texels[i + k].begin(), texels[i + k].end());
    i += raw;
  }
  return out;
}

// Rows are written top down, which the 0x20 descriptor bit declares. Palette alpha is dropped.
Bytes WriteTgaMapped(const std::vector<u8>& indices, u32 width, u32 height, const std::vector<Rgba>& palette) {
  Bytes out = TgaHeader(1, 1, u32(palette.size()), 24, width, height, 8, 0x20);
  for (const Rgba& c : palette) out.insert(out.end(), {c.b, c.g, c.r});
  out.insert(out.end(), indices.begin(), indices.end());
  return out;
}

// --- GIF ---------------------------------------------------------------------

Bytes GifLzwEncode(const std::vector<u8>& indices, u32 minimumCodeSize) {
  // With a minimum of 2, codes 0 to 3 are the indices, 4 clears, 5 ends, and new strings start at
  // 6 with 3-bit codes.
  const u32 clear = 1u << minimumCodeSize, end = clear + 1;
  u32 width = minimumCodeSize + 1, next = clear + 2;
  std::map<u32, u32> table;
  Bytes out;
  u32 bits = 0, bitCount = 0;
  // Packs codes from the lowest bit up, at whatever width is current when it is called. A change
  // of width therefore affects only codes emitted later.
  auto emit = [&](u32 code) {
    bits |= code << bitCount;
    bitCount += width;
    while (bitCount >= 8) {
      out.push_back(u8(bits));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  emit(clear);
  if (!indices.empty()) {
    u32 prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      // A prefix code joined with the next index names a longer string, and the shift by 8 keeps
      // the two from overlapping.
      u32 key = prefix << 8 | indices[i];
      auto it = table.find(key);
      if (it != table.end()) {
        prefix = it->second;
        continue;
      }
      emit(prefix);
      if (next < 4096) {
        table[key] = next++;
        // At width 3, code 8 is the first that does not fit. next becomes 9 just after 8 is
        // assigned, so the width grows before 8 can be emitted.
        if (next == (1u << width) + 1 && width < 12) ++width;
      } else {
        // The clear code has to go out at the old width, before the table and width are reset.
        emit(clear);
        table.clear();
        next = clear + 2;
        width = minimumCodeSize + 1;
      }
      prefix = indices[i];
    }
    emit(prefix);
  }
  emit(end);
  if (bitCount) out.push_back(u8(bits));
  return out;
}

Bytes WriteGif(const std::vector<u8>& indices, u32 width, u32 height, const std::vector<Rgba>& palette,
               bool interlaced, bool globalTable) {
  // A GIF table holds 2 << sizeBits colours, so five entries need sizeBits 2 and are filled up
  // with black to eight. The format's limit is 256.
  u32 sizeBits = 0;
  while ((2u << sizeBits) < palette.size()) ++sizeBits;
  Bytes table;
  for (u32 i = 0; i < (2u << sizeBits); ++i) {
    Rgba c = i < palette.size() ? palette[i] : Rgba{0, 0, 0, 0};
    table.insert(table.end(), {c.r, c.g, c.b});
  }
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, width);
  Put16(out, height);
  out.insert(out.end(), {u8(globalTable ? 0x80 | 0x70 | sizeBits : 0x70), 0, 0});
  if (globalTable) out.insert(out.end(), table.begin(), table.end());
  // A graphic-control extension and a comment, stepped over by the reader.
  out.insert(out.end(), {'!', 0xF9, 4, 0, 0, 0, 0, 0});
  out.insert(out.end(), {'!', 0xFE, 3, 'h', 'i', '!', 0});
  out.push_back(',');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out.push_back(u8((interlaced ? 0x40 : 0) | (globalTable ? 0 : 0x80 | sizeBits)));
  if (!globalTable) out.insert(out.end(), table.begin(), table.end());
  std::vector<u8> ordered;
  if (interlaced) {
    // First row and step of each pass. For 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static const u32 passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (auto& pass : passes)
      for (u32 y = pass[0]; y < height; y += pass[1])
        ordered.insert(ordered.end(), indices.begin() + long(y * width), indices.begin() + long((y + 1) * width));
  } else {
    ordered = indices;
  }
  // GIF does not allow a code size below 2, even for two colours.
  const u32 minimum = sizeBits + 1 < 2 ? 2 : sizeBits + 1;
  out.push_back(u8(minimum));
  Bytes code = GifLzwEncode(ordered, minimum);
  for (size_t at = 0; at < code.size(); at += 255) {
    // Each sub-block starts with its length in one byte: 600 bytes become 255, 255 and 90. The
    // zero length written after the loop ends the data.
    size_t n = std::min<size_t>(255, code.size() - at);
    out.push_back(u8(n));
    out.insert(out.end(), code.begin() + long(at), code.begin() + long(at + n));
  }
  out.push_back(0);
  out.push_back(';');
  return out;
}

// --- Texture containers ------------------------------------------------------

Bytes WritePvr(u32 width, u32 height, u32 pixelType, u32 mipCount, u32 bitsPerPixel, u32 alphaMask,
               const Bytes& data) {
  // Thirteen 32-bit fields make the 52 bytes that the first one states. Height comes before width,
  // and the 0x100 flag is set only when mipCount is not zero.
  Bytes out;
  for (u32 v : {52u, height, width, mipCount, pixelType | (mipCount ? 0x100u : 0u), u32(data.size()), bitsPerPixel,
                0u, 0u, 0u, alphaMask, 0x21525650u, 1u})
    Put32(out, v);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes WriteAtitc(u32 width, u32 height, const Bytes& data) {
  // Six 32-bit fields, so the data begins at byte 24.
  Bytes out;
  for (u32 v : {0xCCC40002u, width, height, 0u, 24u, 0u}) Put32(out, v);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes WriteIraw(u32 width, u32 height, const Bytes& texels) {
  Bytes out = {'I', 'R', 'A', 'W'};
  Put32(out, width);
  Put32(out, height);
  out.insert(out.end(), texels.begin(), texels.end());
  return out;
}

// The palette pointer must lead to 16 entries. Texels follow at byte 4 + 8 + 32 = 44.
Bytes WriteIrp4(u32 width, u32 height, const u16 palette[16], const Bytes& texels) {
  Bytes out = {'I', 'R', 'P', '4'};
  Put32(out, width);
  Put32(out, height);
  for (int i = 0; i < 16; ++i) Put16(out, palette[i]);
  out.insert(out.end(), texels.begin(), texels.end());
  return out;
}

Bytes WriteJpeg(const Picture& picture, int quality, bool grey) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard libjpeg handler ends the process on a fatal error, so the calls below have no
  // failure path.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates and grows the memory itself. It belongs to this
  // function and is released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, which must be set first, and they reset the
  // quality, which must be set afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  Bytes row;
  for (u32 y = 0; y < picture.height; ++y) {
    row.clear();
    for (u32 x = 0; x < picture.width; ++x) {
      Rgba t = picture.At(x, y);
      if (grey) row.push_back(t.g);
      else row.insert(row.end(), {t.r, t.g, t.b});
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer and size are final only once jpeg_finish_compress has flushed the last bytes.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}
