// Small writers for every image kind the engine reads, made from generated
// pictures; shared by the image tests and the image benchmark.
#pragma once

#include <vector>

#include "vkt/vkt_types.h"

using Bytes = std::vector<u8>;

// One test picture: width x height texels of red, green, blue, alpha.
struct Rgba {
  u8 r, g, b, a;
};
struct Picture {
  u32 width = 0, height = 0;
  std::vector<Rgba> texels;
  Rgba At(u32 x, u32 y) const { return texels[size_t(y) * width + x]; }
};
Picture MakeGradient(u32 width, u32 height, bool translucent);
// One colour all over.
inline Picture MakeSolid(u32 width, u32 height, Rgba colour) {
  Picture p;
  p.width = width;
  p.height = height;
  p.texels.assign(size_t(width) * height, colour);
  return p;
}
// Indices 0..entries-1 in a pattern, for the palette writers.
std::vector<u8> MakeIndices(u32 width, u32 height, u32 entries);
std::vector<Rgba> MakePalette(u32 entries);

// PNG: colour type 2 / 6 / 0 from a picture, or type 3 from indices; filters
// cycle through all five kinds row by row; optionally Adam7-interlaced.
Bytes WritePngRgb(const Picture& picture, bool withAlpha, bool interlaced = false);
Bytes WritePngGrey(const Picture& picture, bool interlaced = false);
Bytes WritePngPalette(const std::vector<u8>& indices, u32 width, u32 height, u32 bitDepth,
                      const std::vector<Rgba>& palette, bool withTransparency, bool interlaced = false);
// A PNG of any header with the given filtered rows (filter byte first) as its
// image data: one IDAT, or IDATs of idatPiece bytes. interlace: the header's byte.
Bytes WritePngRaw(u32 width, u32 height, u32 bitDepth, u32 colourType, const Bytes& filteredRows,
                  u32 idatPiece = 0, u32 interlace = 0);
// The file with one more chunk inserted right behind "IHDR".
Bytes InsertPngChunk(const Bytes& file, const char* type, const Bytes& data);

Bytes WriteBmp(const Picture& picture, u32 bitsPerPixel, bool topDown);
// infoSize: the information header's size, 40 or the 108/124-byte forms.
Bytes WriteBmpIndexed(const std::vector<u8>& indices, u32 width, u32 height, u32 bitsPerPixel,
                      const std::vector<Rgba>& palette, u32 compression, const Bytes& rleData, u32 infoSize = 40);
// 16- or 32-bit texels under the given red, green, blue and alpha masks
// (compression 3); with a 40-byte header only the three colour masks are written.
Bytes WriteBmpBitFields(const Picture& picture, u32 bitsPerPixel, const u32 masks[4], u32 infoSize, bool topDown);
Bytes WriteTga(const Picture& picture, u32 depth, bool runLength, bool topDown);
Bytes WriteTgaMapped(const std::vector<u8>& indices, u32 width, u32 height, const std::vector<Rgba>& palette);
// GIF: a global table (or a local one only), optionally interlaced.
Bytes WriteGif(const std::vector<u8>& indices, u32 width, u32 height, const std::vector<Rgba>& palette,
               bool interlaced, bool globalTable);
Bytes GifLzwEncode(const std::vector<u8>& indices, u32 minimumCodeSize);
Bytes WritePvr(u32 width, u32 height, u32 pixelType, u32 mipCount, u32 bitsPerPixel, u32 alphaMask,
               const Bytes& data);
Bytes WriteAtitc(u32 width, u32 height, const Bytes& data);
Bytes WriteIraw(u32 width, u32 height, const Bytes& texels);
Bytes WriteIrp4(u32 width, u32 height, const u16 palette[16], const Bytes& texels);
Bytes WriteJpeg(const Picture& picture, int quality, bool grey);

// Little-endian appenders.
void Put16(Bytes& out, u32 value);
void Put32(Bytes& out, u32 value);
