// The image file readers. Each gets the file's bytes (already in memory,
// freed after it returns), fills the image as far as the data allows and
// reports nothing; every size, count and offset taken from a file is checked
// against the data present and the image's own buffers.
#pragma once

#include "kv_image.h"

struct KvImageReadOptions {
  void* texels = nullptr;  // a texel buffer to use in place of a new one
  u32 texelsSize = 0;      // its byte size, for a compressed format
  void* palette = nullptr; // a palette buffer to use in place of a new one
  u32 unused = 0;
};

// A bounded little-endian / big-endian view over the file bytes.
struct KvByteView {
  const u8* data;
  u64 size;
  bool Has(u64 offset, u64 count) const { return offset <= size && count <= size - offset; }
  u32 U8(u64 at) const { return at < size ? data[at] : 0; }
  u32 U16(u64 at) const { return U8(at) | U8(at + 1) << 8; }
  u32 U32(u64 at) const { return U16(at) | U16(at + 2) << 16; }
  u32 U32BE(u64 at) const { return U8(at) << 24 | U8(at + 1) << 16 | U8(at + 2) << 8 | U8(at + 3); }
};

// Damaged headers claim images of gigabytes. Before a reader allocates, the
// claim is held against what the data behind the header could expand to:
// its own size for stored texels, a format's best compression ratio for
// packed ones. Claims up to kKvImageShortFileBytes pass whatever the data, so
// a cut-off small file still reads as far as it goes.
constexpr u64 kKvImageShortFileBytes = 64 * 1024;
// Deflate expands a byte into at most 1032 (258-byte matches in 2 bits).
constexpr u64 kKvImageDeflateExpansion = 1032;
// A 12-bit LZW code stands for at most 4096 indices.
constexpr u64 kKvImageLzwExpansion = 4096 * 8 / 12 + 1;
// A TGA run packet: one header byte and one texel for 128 texels.
constexpr u64 kKvImageTgaRunExpansion = 128;
// Forms with no such ratio (BMP run lengths end or jump over the image in a
// few bytes; JPEG's arithmetic coding packs empty blocks below a bit) are
// held to this many texels, above any picture the game shows.
constexpr u64 kKvImageMaxUnboundTexels = u64(8192) * 8192;

inline bool KvImageDataCanHold(u64 decodedBytes, u64 dataBytes, u64 expansion = 1) {
  return decodedBytes <= kKvImageShortFileBytes || (decodedBytes + expansion - 1) / expansion <= dataBytes;
}

// The texel bytes of a claimed size in a format (no row padding). Sizes past
// 16 bits, which no record holds, count as 65536 so the product cannot wrap.
inline u64 KvImageClaimedBytes(u32 format, u64 width, u64 height) {
  if (width > 0x10000) width = 0x10000;
  if (height > 0x10000) height = 0x10000;
  return (width * height * CKvImage::FormatTexelBits(format) + 7) / 8;
}

// Format, width, height and buffers in the usual order. False (and nothing
// changed past the format) when the size does not fit the record or the
// buffers cannot be had. zeroTexels: a new texel buffer starts all zero.
bool KvImageSetup(CKvImage& image, u32 format, u64 width, u64 height, const KvImageReadOptions& options,
                  bool zeroTexels = false);

// The 16-bit colour (red 10-14, green 5-9, blue 0-4) as an RGB_565 value.
u16 KvImageColour555To565(u32 value);

void KvImageReadPng(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadJpeg(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadBmp(CKvImage& image, const u8* header, const u8* rest, u32 restSize,
                    const KvImageReadOptions& options);
void KvImageReadTga(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadGif(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadPvr(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadAtitc(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadIraw(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
void KvImageReadIrp4(CKvImage& image, const u8* data, u32 size, const KvImageReadOptions& options);
