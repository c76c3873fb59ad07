/*
 * Converts single colour values between pixel formats, driven by one table row per format code. A
 * conversion reads a little-endian value, splits it into raw channels by shifts that follow from
 * the row's bit widths, rescales each channel and packs the result again. Code 0 and codes past
 * the table get an all-zero row, so nothing is read or written for them.
 */
#include "kv_pixel_format.h"

namespace {

const KvPixelFormatInfo kFormats[KV_PIXEL_FORMAT_COUNT] = {
#define KV_PIXEL_FORMAT_ROW(code, name, bytes, entries, r, g, b, a, flags) {#name, bytes, entries, {r, g, b, a}, flags},
    KV_PIXEL_FORMAT_LIST(KV_PIXEL_FORMAT_ROW)
#undef KV_PIXEL_FORMAT_ROW
};

const KvPixelFormatInfo kNoFormat = {"", 0, 0, {0, 0, 0, 0}, 0};

u32 ReadValue(const u8* src, u32 bytes) {
  u32 value = 0;
  for (u32 i = 0; i < bytes; ++i) value |= u32(src[i]) << (8 * i);
  return value;
}

u32 Mask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Bit position of each channel (red, green, blue, alpha) in the unrotated value.
void ChannelShifts(const KvPixelFormatInfo& info, u32 shifts[4]) {
  const u8* b = info.bits;
  if (info.flags & KV_PF_LOW_RED) {
    shifts[0] = 0;
    shifts[1] = b[0];
    shifts[2] = b[0] + b[1];
    shifts[3] = b[0] + b[1] + b[2];
  } else {
    // RGB_565 gives blue 0, green 5, red 11; BGR_565 takes the branch above and gives red 0, green
    // 5, blue 11.
    shifts[3] = 0;
    shifts[2] = b[3];
    shifts[1] = b[3] + b[2];
    shifts[0] = b[3] + b[2] + b[1];
  }
}

}  // namespace

const KvPixelFormatInfo& KvPixelFormatGet(u32 format) {
  return KvPixelFormatValid(format) ? kFormats[format] : kNoFormat;
}

u32 KvImageScaleChannel(u32 fromBits, u32 toBits, u32 value) {
  value &= 0xFFFF;
  if (toBits < fromBits) return (value >> (fromBits - toBits)) & 0xFFFF;
  u32 shift = toBits - fromBits;
  u32 scaled = (value << shift) & 0xFFFF;
  // An absent channel stays 0; without this, 0 would pass the test below for a 1-bit target and
  // become 1.
  if (fromBits == 0) return scaled;
  // From 5 to 8 bits, 15 becomes 120 and stays so, while 16 becomes 128 and is filled to 135; 31
  // reaches the full 255.
  if (scaled >= (Mask(toBits) >> 1)) scaled |= Mask(shift);
  return scaled & 0xFFFF;
}

void KvPixelUnpack(const u8* src, u32 format, u32 channels[4]) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  u32 value = ReadValue(src, info.colourBytes);
  // Turns 0xAARRGGBB into 0xRRGGBBAA, the order ChannelShifts expects.
  if (info.flags & KV_PF_ARGB) value = (value << 8) | (value >> 24);
  u32 shifts[4];
  ChannelShifts(info, shifts);
  for (int c = 0; c < 4; ++c) channels[c] = info.bits[c] ? (value >> shifts[c]) & Mask(info.bits[c]) : 0;
  if (info.bits[3] == 0) channels[3] = 255;
}

void KvPixelPack(u8* dst, u32 format, const u32 channels[4]) {
  const KvPixelFormatInfo& info = KvPixelFormatGet(format);
  u32 shifts[4];
  ChannelShifts(info, shifts);
  u32 value = 0;
  for (int c = 0; c < 4; ++c)
    if (info.bits[c]) value |= (channels[c] & Mask(info.bits[c])) << shifts[c];
  if (info.flags & KV_PF_ARGB) value = (value >> 8) | (value << 24);
  for (u32 i = 0; i < info.colourBytes; ++i) dst[i] = u8(value >> (8 * i));
}

void KvPixelConvert(const u8* src, u8* dst, u32 srcFormat, u32 dstFormat) {
  const KvPixelFormatInfo& from = KvPixelFormatGet(srcFormat);
  const KvPixelFormatInfo& to = KvPixelFormatGet(dstFormat);
  u32 channels[4];
  KvPixelUnpack(src, srcFormat, channels);
  // A missing alpha unpacks as 255, which must read as 8 bits to scale correctly.
  u32 fromBits[4] = {from.bits[0], from.bits[1], from.bits[2], from.bits[3] ? from.bits[3] : 8u};
  for (int c = 0; c < 4; ++c) channels[c] = KvImageScaleChannel(fromBits[c], to.bits[c], channels[c]);
  // A source without alpha comes out fully opaque. A target without alpha has already scaled the
  // 255 to 0 and is left alone.
  if (from.bits[3] == 0 && channels[3] != 0) channels[3] = Mask(to.bits[3]);
  KvPixelPack(dst, dstFormat, channels);
}
