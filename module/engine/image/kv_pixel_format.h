// The engine's pixel formats: one table of codes, names and attributes that
// every query, conversion and reader reads from.
#pragma once

#include "vkt/vkt_types.h"

// X(code, name, colourBytes, paletteEntries, red, green, blue, alpha, flags)
// paletteEntries 0 means a direct format. Flags are the KvPixelFormatFlag bits.
#define KV_PIXEL_FORMAT_LIST(X)                                  \
  X(0, FORMAT_UNDEFINED, 0, 0, 0, 0, 0, 0, 0)                    \
  X(1, RGB_332, 1, 0, 3, 3, 2, 0, 0)                             \
  X(2, BGR_233, 1, 0, 3, 3, 2, 0, KV_PF_LOW_RED)                 \
  X(3, RGB_565, 2, 0, 5, 6, 5, 0, 0)                             \
  X(4, BGR_565, 2, 0, 5, 6, 5, 0, KV_PF_LOW_RED)                 \
  X(5, RGBA_4444, 2, 0, 4, 4, 4, 4, KV_PF_ALPHA)                 \
  X(6, ABGR_4444, 2, 0, 4, 4, 4, 4, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(7, RGBA_5551, 2, 0, 5, 5, 5, 1, KV_PF_ALPHA)                 \
  X(8, ABGR_1555, 2, 0, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(9, RGB_888, 3, 0, 8, 8, 8, 0, 0)                             \
  X(10, BGR_888, 3, 0, 8, 8, 8, 0, KV_PF_LOW_RED)                \
  X(11, RGBA_6666, 3, 0, 6, 6, 6, 6, KV_PF_ALPHA)                \
  X(12, ABGR_6666, 3, 0, 6, 6, 6, 6, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(13, RGBA_8888, 4, 0, 8, 8, 8, 8, KV_PF_ALPHA)                \
  X(14, ABGR_8888, 4, 0, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(15, RGBA_AAA2, 4, 0, 10, 10, 10, 2, KV_PF_ALPHA)             \
  X(16, ABGR_2AAA, 4, 0, 10, 10, 10, 2, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(17, PALETTE4_RGB_888, 3, 16, 8, 8, 8, 0, 0)                  \
  X(18, PALETTE4_RGBA_8888, 4, 16, 8, 8, 8, 8, KV_PF_ALPHA)      \
  X(19, PALETTE4_RGB_565, 2, 16, 5, 6, 5, 0, 0)                  \
  X(20, PALETTE4_RGBA_4444, 2, 16, 4, 4, 4, 4, KV_PF_ALPHA)      \
  X(21, PALETTE4_RGBA_5551, 2, 16, 5, 5, 5, 1, KV_PF_ALPHA)      \
  X(22, PALETTE4_ABGR_1555, 2, 16, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(23, PALETTE8_RGB_888, 3, 256, 8, 8, 8, 0, 0)                 \
  X(24, PALETTE8_RGBA_8888, 4, 256, 8, 8, 8, 8, KV_PF_ALPHA)     \
  X(25, PALETTE8_RGB_565, 2, 256, 5, 6, 5, 0, 0)                 \
  X(26, PALETTE8_RGBA_4444, 2, 256, 4, 4, 4, 4, KV_PF_ALPHA)     \
  X(27, PALETTE8_RGBA_5551, 2, 256, 5, 5, 5, 1, KV_PF_ALPHA)     \
  X(28, PALETTE8_ABGR_1555, 2, 256, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(29, PALETTE7_ABGR_1555, 2, 128, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(30, PALETTE6_ABGR_1555, 2, 64, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(31, PALETTE5_ABGR_1555, 2, 32, 5, 5, 5, 1, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(32, PVRTC_2, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)             \
  X(33, PVRTC_4, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)             \
  X(34, ATITC, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)               \
  X(35, COMPRESSED, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)          \
  X(36, PALETTE4_ABGR_4444, 2, 16, 4, 4, 4, 4, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(37, PALETTE8_ABGR_4444, 2, 256, 4, 4, 4, 4, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(38, A_8, 1, 0, 0, 0, 0, 8, KV_PF_ALPHA)                      \
  X(39, ETC, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)                 \
  X(40, ARGB_8888, 4, 0, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_ARGB)   \
  X(41, PALETTE4_ARGB_8888, 4, 16, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_ARGB) \
  X(42, PALETTE8_ARGB_8888, 4, 256, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_ARGB) \
  X(43, DXT3, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)                \
  X(44, PALETTE4_BGR555, 2, 16, 5, 5, 5, 0, KV_PF_LOW_RED)       \
  X(45, PALETTE8_BGR555, 2, 256, 5, 5, 5, 0, KV_PF_LOW_RED)      \
  X(46, A5_PALETTE3_BGR_555, 2, 8, 5, 5, 5, 0, KV_PF_LOW_RED | KV_PF_ALPHA_IN_INDEX) \
  X(47, A3_PALETTE5_BGR_555, 2, 32, 5, 5, 5, 0, KV_PF_LOW_RED | KV_PF_ALPHA_IN_INDEX) \
  X(48, PALETTE4_BGR_565, 2, 16, 5, 6, 5, 0, KV_PF_LOW_RED)      \
  X(49, PALETTE4_ABGR_8888, 4, 16, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(50, PALETTE8_BGR_565, 2, 256, 5, 6, 5, 0, KV_PF_LOW_RED)     \
  X(51, PALETTE8_ABGR_8888, 4, 256, 8, 8, 8, 8, KV_PF_ALPHA | KV_PF_LOW_RED) \
  X(52, DXT1, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)                \
  X(53, DXT5, 2, 0, 4, 4, 4, 4, KV_PF_COMPRESSED)

enum KvPixelFormatFlag : u32 {
  KV_PF_ALPHA = 0x01,           // the colour has an alpha channel
  KV_PF_LOW_RED = 0x02,         // red in the least significant bits
  KV_PF_ARGB = 0x04,            // stored rotated: alpha on top, then red, green, blue
  KV_PF_ALPHA_IN_INDEX = 0x08,  // one-byte texels: alpha in the top bits, index below
  KV_PF_COMPRESSED = 0x10,      // opaque compressed data
};

enum KvPixelFormat : u32 {
#define KV_PIXEL_FORMAT_ENUM(code, name, bytes, entries, r, g, b, a, flags) name = code,
  KV_PIXEL_FORMAT_LIST(KV_PIXEL_FORMAT_ENUM)
#undef KV_PIXEL_FORMAT_ENUM
  KV_PIXEL_FORMAT_COUNT
};

struct KvPixelFormatInfo {
  const char* name;
  u8 colourBytes;
  u16 paletteEntries;
  u8 bits[4];  // red, green, blue, alpha
  u32 flags;
};

// The table row of a code; codes 0 and above 53 give the all-zero row.
const KvPixelFormatInfo& KvPixelFormatGet(u32 format);
inline bool KvPixelFormatValid(u32 format) { return format >= 1 && format < KV_PIXEL_FORMAT_COUNT; }

// Channel scaling between bit widths: fewer bits drop the low bits; more bits
// shift up and fill the new low bits with ones from the middle of the range on.
u32 KvImageScaleChannel(u32 fromBits, u32 toBits, u32 value);

// Raw channels (red, green, blue, alpha) of one colour value; alpha is 255 when
// the format has no alpha bits.
void KvPixelUnpack(const u8* src, u32 format, u32 channels[4]);
// Packs four channels (already in the format's widths) into one colour value.
void KvPixelPack(u8* dst, u32 format, const u32 channels[4]);
// One colour value from one format to another.
void KvPixelConvert(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat);
