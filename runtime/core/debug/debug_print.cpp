// The debug print: text in the built-in 6x9 font straight onto a software image.
#include <cstring>

#include "core/debug/debug.h"
#include "core/debug/debug_font.h"
#include "vkt/vkt_api.h"

const DebugRuntimeHooks* DebugHooks();
s32 DebugFontScale();

namespace {

// Packs r, g, b into a pixel of the image's type (component layout in bits 0-3,
// order in bits 10-11), keeping each component's most significant bits.
u32 PackColour(u32 type, u8 r, u8 g, u8 b) {
  const DebugRuntimeHooks* hooks = DebugHooks();
  if (hooks && hooks->packColour) return hooks->packColour(type, r, g, b);
  // Bit 0x800 swaps red and blue, bit 0x400 alone keeps the order, and with neither the result is
  // 0 whatever the colour.
  if (type & 0x800) std::swap(r, b);
  else if (!(type & 0x400)) return 0;
  switch (type & 0xF) {
    case 1: return (u32(r >> 4) << 8) | (u32(g >> 4) << 4) | (b >> 4);
    // For example, 255, 128, 0 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    case 2: return (u32(r >> 3) << 11) | (u32(g >> 2) << 5) | (b >> 3);
    case 3: return 0x8000u | (u32(r >> 3) << 10) | (u32(g >> 3) << 5) | (b >> 3);
    case 4: return 0xFF000000u | (u32(r >> 2) << 12) | (u32(g >> 2) << 6) | (b >> 2);
    case 5: return 0xFF000000u | (u32(r) << 16) | (u32(g) << 8) | b;
    case 6: return (u32(r >> 3) << 11) | (u32(g >> 3) << 6) | (u32(b >> 3) << 1);
    case 7: return (u32(r) << 24) | (u32(g) << 16) | (u32(b) << 8) | 0xFFu;
    default: return 0;
  }
}

s32 HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes only ever set these flags, so each one holds until the end of the print call.
struct PrintStyle {
  bool colourSet = false;  // an x, 1 or a escape gave a colour
  bool opaque = false;     // black background, eighth row drawn too
  bool inverted = false;
  bool exclusive = false;
  u32 colour = 0;
};

class Painter {
 public:
  Painter(const DebugImage& image, s32 scale) : image_(image), scale_(scale), wide_(image.pixelType & 0x40) {
    allBits_ = wide_ ? 0xFFFFFFFFu : 0xFFFFu;
    white_ = PackColour(image.pixelType, 255, 255, 255);
    black_ = PackColour(image.pixelType, 0, 0, 0);
  }

  u32 AllBits() const { return allBits_; }

  void Glyph(s32 x, s32 y, const std::array<u8, 7>& rows, const PrintStyle& style) {
    const s32 rowCount = style.opaque ? 8 : 7;
    for (s32 row = 0; row < rowCount; ++row) {
      u32 bits = row < 7 ? rows[static_cast<size_t>(row)] : 0;
      // Only the six columns of the character cell are inverted: a row of 0x01 becomes 0x3E, which
      // leaves the leftmost pixel black and colours the next five.
      if (style.inverted) bits ^= 0x3F;
      for (s32 column = 0; column < 8; ++column) {
        const bool set = bits & (1u << column);
        if (!set && !style.opaque && !style.inverted) continue;
        Block(x + column * scale_, y + row * scale_, set, style);
      }
    }
  }

 private:
  // One font pixel: a scale x scale block, clipped to the image.
  void Block(s32 x0, s32 y0, bool set, const PrintStyle& style) {
    for (s32 y = y0; y < y0 + scale_; ++y) {
      if (y < 0 || y >= image_.height) continue;
      // The pitch is in bytes, and the offset is widened before the multiplication so that it
      // cannot overflow 32 bits.
      u8* line = static_cast<u8*>(image_.pixels) + static_cast<ptrdiff_t>(y) * image_.pitch;
      for (s32 x = x0; x < x0 + scale_; ++x) {
        if (x < 0 || x >= image_.width) continue;
        u32 existing = Read(line, x);
        u32 value;
        if (set) {
          // A set colour or inversion takes precedence over exclusive drawing. Without them,
          // exclusive flips all bits of the existing pixel (0x1234 becomes 0xEDCB in 16 bits), so
          // drawing it twice restores it.
          if (style.colourSet || style.inverted) value = style.colour;
          else if (style.exclusive) value = existing ^ (style.colourSet ? style.colour : allBits_);
          else value = white_;
        } else {
          value = black_;
        }
        Write(line, x, value);
      }
    }
  }

  u32 Read(const u8* line, s32 x) const {
    if (wide_) {
      // Copying bytes keeps the access valid for pixel rows of any alignment.
      u32 v;
      std::memcpy(&v, line + x * 4, 4);
      return v;
    }
    u16 v;
    std::memcpy(&v, line + x * 2, 2);
    return v;
  }

  void Write(u8* line, s32 x, u32 value) const {
    if (wide_) {
      std::memcpy(line + x * 4, &value, 4);
    } else {
      u16 v = static_cast<u16>(value);
      std::memcpy(line + x * 2, &v, 2);
    }
  }

  // Held by reference, so the image must outlive the painter.
  const DebugImage& image_;
  const s32 scale_;
  const bool wide_;
  u32 allBits_, white_, black_;
};

}  // namespace

void DebugPrintOnImage(const DebugImage& image, s32 x, s32 y, const char* text, bool wrap) {
  if (!text || !image.pixels || image.width <= 0 || image.height <= 0) return;
  const s32 s = DebugFontScale();
  // A bad starting row rejects the whole text, while a negative x is accepted and only the
  // characters outside the image are skipped.
  if (y < 0 || y + 8 * s > image.height) return;
  const auto& font = DebugFontGlyphs();
  Painter painter(image, s);
  PrintStyle style;
  style.colour = painter.AllBits();
  s32 cx = x, cy = y;
  for (const char* p = text; *p && cy < image.height - 7 * s; ++p) {
    const char c = *p;
    if (c == '\n') {
      cx = x;
      cy += 9 * s;
      continue;
    }
    if (c == '\t') {
      const s32 tab = 32 * s;
      // Tab stops are counted from the image's left edge, not from x: at scale 1, 31 moves to 32,
      // 32 to 64, and a negative position to 0.
      cx = (cx >= 0 ? cx / tab + 1 : 0) * tab;
      continue;
    }
    if (c == '\r') continue;
    if (c == '`') {
      // At the end of the text this reads the terminator, which matches no escape.
      const char e = p[1];
      if (e == 'x') {
        u32 rgb = 0;
        s32 digits = 0;
        while (digits < 6 && HexValue(p[2 + digits]) >= 0) rgb = rgb * 16 + static_cast<u32>(HexValue(p[2 + digits++]));
        // Fewer than six digits fill the low end, so FF alone is pure blue, and no digits give
        // black.
        style.colour = PackColour(image.pixelType, static_cast<u8>(rgb >> 16), static_cast<u8>(rgb >> 8),
                                  static_cast<u8>(rgb));
        style.colourSet = true;
        // Stops on the escape's last character, because the loop's own increment steps past it.
        p += 1 + digits;
        continue;
      }
      if (e == '1' || e == 'a' || e == 'i' || e == 's') {
        if (e == '1') {
          style.colour = painter.AllBits();
          style.colourSet = true;
        } else if (e == 'a') {
          style.opaque = true;
          // Keeps the current colour but marks it as set, which also turns off exclusive drawing.
          style.colourSet = true;
        } else if (e == 'i') {
          style.inverted = true;
        } else {
          style.exclusive = true;
        }
        ++p;
        continue;
      }
      // Any other character: the backquote is drawn as itself.
    }
    // Wraps while eight columns no longer fit, although a character advances by six: at width 100
    // and scale 1, from 93 on. Continuation lines start two unscaled pixels right of x.
    if (wrap && cx > image.width - 8 * s) {
      cx = x + 2;
      cy += 9 * s;
    }
    // A line needs nine free rows: at height 100 and scale 1, row 91 is the last one drawn.
    const bool lineShown = cy <= image.height - 9 * s;
    if (lineShown && cx >= 0 && cx <= image.width - 6 * s) {
      // The unsigned cast keeps bytes above 127 from becoming negative indexes; they use glyph 0.
      const u8 code = static_cast<u8>(c);
      painter.Glyph(cx, cy, font[code < 128 ? code : 0], style);
    }
    // Advances for skipped characters too, so text starting left of the image enters it at the
    // right place.
    cx += 6 * s;
  }
}

VKT_API void vktDebugPrint(s32 x, s32 y, const char* text, vktBool wrap) {
  const DebugRuntimeHooks* hooks = DebugHooks();
  DebugImage image{};
  if (!text || !hooks || !hooks->surfaceImage || !hooks->surfaceImage(&image)) return;
  DebugPrintOnImage(image, x, y, text, wrap != 0);
}
