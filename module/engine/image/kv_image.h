// The engine image: a pixel format, a size, a row pitch, a texel buffer and,
// for indexed formats, a palette. Buffers are owned (allocated here, freed
// with the image) or borrowed, each on its own.
#pragma once

#include "kv_pixel_format.h"
#include "vkt/vkt_api_types.h"

enum KvImageFlag : u16 {
  KV_IMAGE_OWNS_TEXELS = 0x0001,
  KV_IMAGE_OWNS_PALETTE = 0x0002,
  KV_IMAGE_NO_TEXELS_STORED = 0x0004,  // serialised as header and palette only
  KV_IMAGE_RESERVED = 0x0800,          // never serialised, kept when read
  KV_IMAGE_MULTI_BIT_ALPHA = 0x1000,   // the format has more than one alpha bit
  KV_IMAGE_KEY_APPLIED = 0x4000,       // palette entry 0 is the transparent key entry
  KV_IMAGE_NO_COLOUR_KEY = 0x8000,     // (255, 0, 255) is an ordinary colour here
};

// Most mip levels a texture carries.
constexpr u32 kKvImageMaxMipLevels = 12;
// Header bytes of the container block of the COMPRESSED format.
constexpr u32 kKvCompressedBlockHeader = 72;

class CKvImage {
 public:
  CKvImage() = default;
  CKvImage(const CKvImage& other) { CopyFrom(other); }
  CKvImage& operator=(const CKvImage& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~CKvImage() { Release(); }

  // Format queries: 0 for code 0 and codes above 53.
  static u32 FormatBitDepth(u32 format);
  static u32 FormatPaletteSize(u32 format);
  static u32 FormatTexelBits(u32 format);
  static u32 FormatPaletteBytes(u32 format);
  static bool IsCompressedFormat(u32 format);
  // The pitch rule in 64 bits: 0 when the format has no texel size.
  static u64 PitchFor(u32 format, u64 width);
  // Whether a width, height and the pitch they give fit the record's 16-bit fields.
  static bool DimensionsFit(u32 format, u64 width, u64 height);
  u32 BytesPerColour() const { return FormatBitDepth(mFormat) / 8; }

  static void UnpackColour(const u8* src, u32 format, u32 channels[4]) { KvPixelUnpack(src, format, channels); }
  static void ConvertColour(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat) {
    KvPixelConvert(src, dst, srcFormat, dstFormat);
  }

  // Frees owned buffers and forgets both pointers; borrowed buffers stay untouched.
  void Release();
  void SetFormat(u32 format);
  void SetWidth(u16 width);
  void SetHeight(u16 height);
  void SetPitch(u16 pitch) { mPitch = pitch; }
  void RecomputePitch();
  // Borrows non-null buffers, allocates (owned) the null ones. Returns false
  // when an allocation failed.
  bool SetBuffers(void* texels, u32 size, void* palette);
  void AttachOwnedTexels(void* texels, void* palette);
  void SetTexels(const void* src);
  void SetPalette(const void* src);
  void SetTexelRows(u32 srcPitch, const void* src, const void* palette);
  // Bit 0 of which: make the texels owned; bit 1: the palette.
  void MakeDataOwned(u32 which);
  void CopyFrom(const CKvImage& other);
  void TakeFrom(CKvImage& other);
  void ShareFrom(const CKvImage& other);
  void AdoptCompressedBlock(u8* block);

  u32 GetTexelsSize() const;
  u32 MipLevelCount() const;
  void GetMipLevelDims(u32 level, u32* width, u32* height) const;
  u32 GetMipLevelSize(u32 level) const;
  bool IsUncompressedDirect() const;

  // Conversions. dst gets its format (and optionally a size) from the caller
  // and holds no buffers; another size is resampled first. reduce lets a
  // palette shrink (and change format) under the colour-reduction settings.
  // Returns false (dst left without texels) for a bad format, a compressed
  // format on either side, or a failed allocation.
  bool ConvertTo(CKvImage& dst, bool reduce) const;
  // Scales to dst's width and height (bilinear, after a box average when
  // shrinking) and converts to dst's format. The scaled texels carry alpha 0.
  bool Resample(CKvImage& dst) const;
  static void ConvertRawTexels(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat, u32 width, u32 height);
  static void ConvertRawPalette(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat);
  // A reduced level of a direct image into a caller's buffer.
  bool MakeMipLevel(CKvImage& dst, u32 level, u8* buffer, u32 bufferSize, bool skipTransparent) const;
  // A copy padded to power-of-two dimensions by repeating rows and columns;
  // null when nothing needs padding or when a maximum is below the image size.
  // The caller frees the buffer with KvImageFree.
  u8* PadToPowerOfTwo(u32* outWidth, u32* outHeight, u32 minWidth, u32 minHeight, u32 maxWidth,
                      u32 maxHeight) const;
  u8* PadToSquarePowerOfTwo(u32* outWidth, u32* outHeight) const;

  // Palettes for an indexed dst (its buffers allocated): every colour when
  // they fit, else an octree palette with the key colour kept at entry 0, or,
  // for translucent images into palettes with alpha, a NeuQuant palette with
  // its transparent entries first.
  bool BuildExactPalette(CKvImage& dst) const;
  void Quantise(CKvImage& dst) const;
  // Trains a NeuQuant network of `entries` neurons (at most 256) on pixels in
  // ARGB_8888 memory order (blue, green, red, alpha) and writes its colour map,
  // four bytes an entry: red, green, blue, alpha. False when out of memory.
  static bool QuantiseNeuQuant(const u8* pixels, u64 byteLength, u32 entries, u8* colourMap);
  // Maps this indexed image onto dst's smaller (or, with reduce and the
  // colour-reduction settings, searched) palette; both use one-byte indices.
  // Allocates dst's buffers; false when that fails.
  bool ReducePalette(CKvImage& dst, bool reduce) const;
  u32 FindNearestPaletteIndex(const u8* texel, const u8* palette, const CKvImage& dst) const;
  static s32 FindPaletteValue(u32 value, const u8* palette, const CKvImage& dst, s32 count);

  // Colour keys and alpha tests. Thresholds and colours are 8-bit values,
  // scaled to the format's channel widths.
  bool UsesColourKey() const { return !(mFlags & KV_IMAGE_NO_COLOUR_KEY) && mFormat != A_8; }
  bool HasAlphaBelow(u32 threshold) const;
  bool HasKeyColour() const;
  u32 ReplaceColour(u32 r1, u32 g1, u32 b1, u32 a1, u32 r2, u32 g2, u32 b2, u32 a2);
  u32 FillTransparentColours(u32 threshold, u32 radius);
  u32 ApplyPaletteColourKey(u32 threshold, u32 r, u32 g, u32 b);

  // Reading image files; the reader is chosen by the file's first four bytes.
  // The options go to the reader: o1 a texel buffer to use, o2 its size for a
  // compressed format, o3 a palette buffer to use; o4 unused.
  s32 LoadFromFile(const char* path);
  void LoadFromHandle(vktFile* file) { ReadFile(file, nullptr, 0, nullptr, 0); }
  void ReadFile(vktFile* file, void* o1, u32 o2, void* o3, u32 o4);

  // The image on the engine's serialisation stream, in the stream's direction.
  // Serialise stores the whole image (texels left out when flagged so);
  // SerialiseHeader only the header and the palette, for texels kept
  // elsewhere. A bad or short record fails the stream and leaves the image
  // without the buffers it could not read.
  void Serialise();
  void SerialiseHeader();
  // Files before 3.4.3 used codes 20 and 26 for the ABGR 4444 palettes.
  void RemapOldFormat();

  u16 mFlags = 0;
  u32 mFormat = FORMAT_UNDEFINED;
  u16 mWidth = 0;
  u16 mHeight = 0;
  u16 mPitch = 0;
  u8* mTexels = nullptr;
  u8* mPalette = nullptr;
  u32 mCompressedSize = 0;
};

// Builds the container block of the COMPRESSED format (72-byte header, then the
// levels one after the other). Null when the level count is above 12, a size
// overflows 32 bits or the allocation fails.
u8* KvImageBuildCompressedBlock(u32 formatCode, u32 internalFormat, u32 width, u32 height, u32 levelCount,
                                const u8* const* levels, const u32* levelSizes);
