// Pixel packing and image conversion.
#include "display/surface/pixel_convert.h"

#include <cstring>
#include <utility>

namespace {

// Converts pixels between packed formats and copies images with optional scaling and quarter-turn
// rotation. A pixel type is a bit field that holds a layout number, a byte size and a channel
// order, and both packing and unpacking look up their shifts from it. ImageConvert first tries the
// specialised pairs in ImageConvertFast and, when that reports no match, falls back to
// ImageBlitConvert, which can go through 8-bit red, green and blue. Both end in Resample unless a
// plain byte copy is enough. ImageConvertRect clips a rectangle, maps it into the destination and
// runs the same two steps on sub-images that share the original pixels.
constexpr u32 kOrderRgb = 0x400, kOrderBgr = 0x800;

struct Fields {
  u8 redShift, redBits, greenShift, greenBits, blueShift, blueBits;
  u32 fixed;  // bits every packed pixel carries
};

// The layouts in RGB order; BGR order exchanges the red and blue fields.
bool LayoutFields(vktSurfacePixelType type, Fields* f) {
  static const Fields kLayouts[8] = {
      {},
      {8, 4, 4, 4, 0, 4, 0},
      {11, 5, 5, 6, 0, 5, 0},
      {10, 5, 5, 5, 0, 5, 0x8000},
      {12, 6, 6, 6, 0, 6, 0xFF000000u},
      {16, 8, 8, 8, 0, 8, 0xFF000000u},
      {11, 5, 6, 5, 1, 5, 0},
      {24, 8, 16, 8, 8, 8, 0xFF},
  };
  u32 layout = type & 0xF;
  // Layout 0 and numbers above 7 have no table entry, and a type needs at least one order bit;
  // callers must handle false, since the fields are then not filled in.
  if (layout < 1 || layout > 7 || !(type & (kOrderRgb | kOrderBgr))) return false;
  *f = kLayouts[layout];
  // The RGB bit wins when both order bits are set. For layout 5 in BGR order, red moves to shift 0
  // and blue to shift 16.
  if (!(type & kOrderRgb)) {
    std::swap(f->redShift, f->blueShift);
    std::swap(f->redBits, f->blueBits);
  }
  return true;
}

// Builds the value byte by byte, lowest byte first, so the address needs no alignment and 3-byte
// pixels work.
u32 ReadPixel(const u8* p, s32 bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return u32(p[0]) | u32(p[1]) << 8;
    case 3: return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
    default: return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
  }
}

void WritePixel(u8* p, s32 bytes, u32 v) {
  for (s32 i = 0; i < bytes; ++i) p[i] = u8(v >> (8 * i));
}

// The source walk for a rotation: start pixel and the steps along a
// destination row and from one destination row to the next, in bytes.
struct Walk {
  const u8* start;
  s64 stepX, stepY;
  s32 extentX, extentY;
};

// Rotation 1 starts at the bottom-left source pixel: a destination row climbs a source column, and
// the next row starts one column to the right. The extents are the source lengths along the
// destination's axes, so a 3x2 source gives 2 across and 3 down for a quarter turn.
Walk SourceWalk(const vktSurfaceImage& s, s32 rotation) {
  const u8* base = static_cast<const u8*>(s.pixels);
  s64 e = PixelTypeBytesPerPixel(s.pixelType), p = s.pitch;
  s64 lastRow = s64(s.height - 1) * p, lastColumn = s64(s.width - 1) * e;
  switch (rotation & 3) {
    case 1: return {base + lastRow, -p, e, s.height, s.width};
    case 2: return {base + lastRow + lastColumn, -e, -p, s.width, s.height};
    case 3: return {base + lastColumn, p, -e, s.height, s.width};
    default: return {base, e, p, s.width, s.height};
  }
}

u32 Step(s32 extent, s32 destination) {
  // Rounding up keeps whole source pixels on time: 3 pixels stretched to 9 give a step of 21846,
  // so the third step reaches 65538 and moves on to pixel 1, where 21845 would reach only 65535.
  // The product is 32 bits wide, so extents must stay below 65536.
  return (u32(extent) * 65536u + u32(destination) - 1u) / u32(destination);
}

// Walks every destination pixel with its source pixel: nearest neighbour with
// 16.16 steps rounded up, or 2x2 block replication when the destination is
// exactly twice the (unrotated) source.
// Same size, no rotation: row by row with the pixel sizes known to the
// compiler, so that the loop is a plain load, convert and store.
template <typename Source, typename Dest, typename Convert>
void ConvertRows(const vktSurfaceImage& s, const vktSurfaceImage& d, Convert convert) {
  for (s32 y = 0; y < d.height; ++y) {
    const u8* src = static_cast<const u8*>(s.pixels) + s64(y) * s.pitch;
    u8* dst = static_cast<u8*>(d.pixels) + s64(y) * d.pitch;
    for (s32 x = 0; x < d.width; ++x) {
      Source in;
      // memcpy makes the load valid at any alignment, which a cast pointer would not be.
      std::memcpy(&in, src + s64(x) * s64(sizeof in), sizeof in);
      Dest out = Dest(convert(u32(in)));
      std::memcpy(dst + s64(x) * s64(sizeof out), &out, sizeof out);
    }
  }
}

template <typename Convert>
void Resample(const vktSurfaceImage& s, const vktSurfaceImage& d, s32 rotation, s32 sourceBytes, s32 destBytes,
              Convert convert) {
  // Also keeps Step from dividing by zero.
  if (d.width <= 0 || d.height <= 0 || s.width <= 0 || s.height <= 0) return;
  if (rotation == 0 && d.width == s.width && d.height == s.height) {
    if (sourceBytes == 2 && destBytes == 4) return ConvertRows<u16, u32>(s, d, convert);
    if (sourceBytes == 4 && destBytes == 2) return ConvertRows<u32, u16>(s, d, convert);
    if (sourceBytes == 2 && destBytes == 2) return ConvertRows<u16, u16>(s, d, convert);
    if (sourceBytes == 4 && destBytes == 4) return ConvertRows<u32, u32>(s, d, convert);
  }
  Walk w = SourceWalk(s, rotation);
  u8* destRow = static_cast<u8*>(d.pixels);
  // The stepping loop below would pick the same pixels with a step of 32768, but here each source
  // pixel is read and converted once for its four copies.
  if (rotation == 0 && d.width == 2 * s.width && d.height == 2 * s.height) {
    for (s32 y = 0; y < s.height; ++y) {
      const u8* src = w.start + s64(y) * w.stepY;
      u8* top = destRow + s64(2 * y) * d.pitch;
      u8* bottom = top + d.pitch;
      for (s32 x = 0; x < s.width; ++x) {
        u32 v = convert(ReadPixel(src + s64(x) * sourceBytes, sourceBytes));
        for (s32 k = 0; k < 2; ++k) {
          WritePixel(top + s64(2 * x + k) * destBytes, destBytes, v);
          WritePixel(bottom + s64(2 * x + k) * destBytes, destBytes, v);
        }
      }
    }
    return;
  }
  u32 stepX = Step(w.extentX, d.width), stepY = Step(w.extentY, d.height);
  const u8* rowStart = w.start;
  u32 rowFraction = 0;
  for (s32 y = 0; y < d.height; ++y) {
    const u8* src = rowStart;
    u32 fraction = 0;
    u8* dst = destRow + s64(y) * d.pitch;
    for (s32 x = 0; x < d.width; ++x) {
      WritePixel(dst + s64(x) * destBytes, destBytes, convert(ReadPixel(src, sourceBytes)));
      // The whole part of the sum moves the source and the rest carries over. Shrinking 3 pixels
      // to 2 gives a step of 98304: pixel 0 is written, the source moves by 1, and 32768 remains.
      fraction += stepX;
      src += s64(fraction >> 16) * w.stepX;
      fraction &= 0xFFFF;
    }
    rowFraction += stepY;
    // Rows advance from rowStart because src has already been moved along the row.
    rowStart += s64(rowFraction >> 16) * w.stepY;
    rowFraction &= 0xFFFF;
  }
}

bool SwappedSizes(const vktSurfaceImage& s, const vktSurfaceImage& d) {
  return d.width == s.height && d.height == s.width;
}
bool SameSizes(const vktSurfaceImage& s, const vktSurfaceImage& d) {
  return d.width == s.width && d.height == s.height;
}

// One pixel of each specialised pair.
u32 From565To666(u32 v) {
  u32 r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  // Five-bit channels gain a zero low bit, so 31 becomes 62, the same value the generic unpack and
  // pack would give.
  return 0xFF000000u | (r << 1) << 12 | g << 6 | (b << 1);
}
u32 From565To8888(u32 v) {
  u32 r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return 0xFF000000u | (r << 3) << 16 | (g << 2) << 8 | (b << 3);
}
u32 From8888BgrTo565(u32 v) {
  // Blue sits in bits 16 to 23 here, so shifting by 19 keeps its top five bits.
  u32 b = (v >> 19) & 0x1F, g = (v >> 10) & 0x3F, r = (v >> 3) & 0x1F;
  return r << 11 | g << 5 | b;
}
u32 From8888BgrTo8888(u32 v) { return 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF); }
u32 From444To565(u32 v) {
  u32 r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
  return (r << 1) << 11 | (g << 2) << 5 | (b << 1);
}
u32 From8888To565(u32 v) {
  u32 r = (v >> 19) & 0x1F, g = (v >> 10) & 0x3F, b = (v >> 3) & 0x1F;
  return r << 11 | g << 5 | b;
}
u32 Copy(u32 v) { return v; }
// Forces the top byte to 0xFF whatever the source held; the same-size byte copy in
// ImageBlitConvert leaves that byte as it was.
u32 Copy8888(u32 v) { return 0xFF000000u | (v & 0xFFFFFF); }

}  // namespace

u32 PixelPack(vktSurfacePixelType type, u8 r, u8 g, u8 b) {
  Fields f;
  if (!LayoutFields(type, &f)) return 0;
  // Each channel keeps its top bits. With layout 2 in RGB order, 255, 128, 0 becomes 31, 32, 0 and
  // packs to 0xFC00.
  return f.fixed | u32(r >> (8 - f.redBits)) << f.redShift | u32(g >> (8 - f.greenBits)) << f.greenShift |
         u32(b >> (8 - f.blueBits)) << f.blueShift;
}

void PixelUnpack(vktSurfacePixelType type, u32 pixel, u8* r, u8* g, u8* b) {
  Fields f;
  if (!LayoutFields(type, &f)) return;
  // The low bits are filled with zeros, so a 5-bit 31 becomes 248, not 255. Packing into the same
  // layout restores the field exactly.
  auto field = [pixel](u8 shift, u8 bits) { return u8(((pixel >> shift) & ((1u << bits) - 1)) << (8 - bits)); };
  *r = field(f.redShift, f.redBits);
  *g = field(f.greenShift, f.greenBits);
  *b = field(f.blueShift, f.blueBits);
}

s32 PixelTypeBytesPerPixel(vktSurfacePixelType type) {
  u32 size = (type >> 4) & 7;
  // Zero marks an unsupported size, which ImageBlitConvert tests before it touches any pixel.
  return size >= 1 && size <= 4 ? s32(size) : 0;
}

s32 PixelTypeBitsPerPixel(vktSurfacePixelType type) { return PixelTypeBytesPerPixel(type) * 8; }

// Width and height are those of the image before rotation. In a 100x50 image, rotation 1 takes the
// rectangle at 10,5 sized 20x10 to 35,10 sized 10x20, matching the direction of SourceWalk.
void ImageRectRotate(s32 rotation, s32 width, s32 height, s32* x, s32* y, s32* w, s32* h) {
  s32 ox = *x, oy = *y, ow = *w, oh = *h;
  switch (rotation & 3) {
    case 1: *x = height - oy - oh, *y = ox, *w = oh, *h = ow; break;
    case 2: *x = width - ox - ow, *y = height - oy - oh; break;
    case 3: *x = oy, *y = width - ox - ow, *w = oh, *h = ow; break;
    default: break;
  }
}

// Returns 0 when a specialised pair did the work and 1 when the destination is untouched, so the
// caller can fall back.
s32 ImageConvertFast(const vktSurfaceImage& s, const vktSurfaceImage& d, s32 rotation) {
  u32 from = s.pixelType, to = d.pixelType;
  auto run = [&](auto convert, s32 sourceBytes, s32 destBytes) {
    Resample(s, d, rotation, sourceBytes, destBytes, convert);
    return 0;
  };
  if (from == kPixel565 && to == kPixel666 && rotation == 0) return run(From565To666, 2, 4);
  if (from == kPixel565 && to == kPixel8888) {
    // Quarter and half turns are taken here only at scale one; a rotated and scaled image goes to
    // the generic path.
    if ((rotation == 1 || rotation == 3) && SwappedSizes(s, d)) return run(From565To8888, 2, 4);
    if (rotation == 2 && SameSizes(s, d)) return run(From565To8888, 2, 4);
    if (rotation == 0) return run(From565To8888, 2, 4);
  }
  if (rotation == 0) {
    if (from == kPixel8888Bgr && to == kPixel565) return run(From8888BgrTo565, 4, 2);
    if (from == kPixel8888Bgr && to == kPixel8888) return run(From8888BgrTo8888, 4, 4);
    if (from == kPixel444 && to == kPixel565) return run(From444To565, 2, 2);
    if (from == kPixel8888 && to == kPixel565) return run(From8888To565, 4, 2);
  }
  if (from == kPixel565 && to == kPixel565 && rotation == 1 && SwappedSizes(s, d)) return run(Copy, 2, 2);
  return 1;
}

s32 ImageBlitConvert(const vktSurfaceImage& s, const vktSurfaceImage& d, s32 rotation) {
  s32 sourceBytes = PixelTypeBytesPerPixel(s.pixelType), destBytes = PixelTypeBytesPerPixel(d.pixelType);
  if (sourceBytes == 0 || destBytes == 0) return 0;
  if (s.pixelType == d.pixelType && rotation == 0 && SameSizes(s, d)) {
    size_t row = size_t(sourceBytes) * size_t(s.width);
    // One copy is possible only when neither image has padding between rows; otherwise each row is
    // copied alone and the destination's padding stays untouched.
    if (s.pitch == d.pitch && size_t(s.pitch) == row) {
      std::memcpy(d.pixels, s.pixels, row * size_t(s.height));
    } else {
      for (s32 y = 0; y < s.height; ++y)
        std::memcpy(static_cast<u8*>(d.pixels) + s64(y) * d.pitch,
                    static_cast<const u8*>(s.pixels) + s64(y) * s.pitch, row);
    }
    return 0;
  }
  if (rotation == 0 && s.pixelType == kPixel565 && d.pixelType == kPixel565) {
    Resample(s, d, 0, 2, 2, Copy);
    return 0;
  }
  if (rotation == 0 && s.pixelType == kPixel8888 && d.pixelType == kPixel8888) {
    Resample(s, d, 0, 4, 4, Copy8888);
    return 0;
  }
  u32 from = s.pixelType, to = d.pixelType;
  Resample(s, d, rotation, sourceBytes, destBytes, [from, to](u32 v) {
    // PixelUnpack writes nothing for a layout it does not know, so these zeros make such pixels
    // black.
    u8 r = 0, g = 0, b = 0;
    PixelUnpack(from, v, &r, &g, &b);
    return PixelPack(to, r, g, b);
  });
  return 0;
}

s32 ImageConvert(const vktSurfaceImage& s, const vktSurfaceImage& d, s32 rotation) {
  if (ImageConvertFast(s, d, rotation) != 0) ImageBlitConvert(s, d, rotation);
  return 0;
}

s32 ImageConvertRect(const vktSurfaceImage& s, const vktSurfaceImage& d, s32 rotation, s32 x, s32 y, s32 w, s32 h) {
  // An x of -1 selects the whole image, and the other rectangle values are then ignored.
  if (x == -1) return ImageConvert(s, d, rotation);
  if (w == 0 || h == 0) return 0;
  // Only the part of the rectangle inside the source is converted.
  if (x < 0) w += x, x = 0;
  // The size shrinks before the origin is reset: y of -4 with h of 10 becomes 0 and 6.
  if (y < 0) h += y, y = 0;
  if (x + w > s.width) w = s.width - x;
  if (y + h > s.height) h = s.height - y;
  if (w <= 0 || h <= 0) return 0;
  s32 sourceBytes = PixelTypeBytesPerPixel(s.pixelType), destBytes = PixelTypeBytesPerPixel(d.pixelType);
  vktSurfaceImage part{w, h, s.pitch, s.pixelType,
                       static_cast<u8*>(s.pixels) + s64(y) * s.pitch + s64(x) * sourceBytes};
  s32 rx = x, ry = y, rw = w, rh = h;
  // Rotates within the full source size, not the clipped part, since the result is a position in
  // the whole rotated image.
  ImageRectRotate(rotation, s.width, s.height, &rx, &ry, &rw, &rh);
  bool quarter = (rotation & 1) != 0;
  s32 sourceAcross = quarter ? s.height : s.width, sourceDown = quarter ? s.width : s.height;
  auto scale = [](s32 v, s32 destDim, s32 sourceDim) {
    // The 64-bit product avoids overflow and the division truncates: 5 scaled from 100 to 150
    // gives 7. A size that falls to 0 draws nothing, because Resample returns on empty images.
    return destDim == sourceDim ? v : s32(s64(v) * destDim / sourceDim);
  };
  rx = scale(rx, d.width, sourceAcross), rw = scale(rw, d.width, sourceAcross);
  ry = scale(ry, d.height, sourceDown), rh = scale(rh, d.height, sourceDown);
  vktSurfaceImage target{rw, rh, d.pitch, d.pixelType,
                         static_cast<u8*>(d.pixels) + s64(ry) * d.pitch + s64(rx) * destBytes};
  if (ImageConvertFast(part, target, rotation) != 0) ImageBlitConvert(part, target, rotation);
  return 0;
}
