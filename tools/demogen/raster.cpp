/*
 * Draws colours, shapes and text into a canvas that stores four bytes per pixel, row after row.
 * Rectangles, ellipses, gradients and glyphs all go through Canvas::blend, which mixes with what
 * is there, while paste goes through set, which overwrites. Both ignore points outside the canvas,
 * so a shape may hang over an edge; at makes no such check and needs a point inside.
 */
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace demogen {

bool RgbaParse(const std::string& text, Rgba* out) {
  if (text.size() != 8) return false;
  uint8_t v[4];
  for (int i = 0; i < 4; ++i) {
    int hi = 0, lo = 0;
    for (int k = 0; k < 2; ++k) {
      char ch = text[i * 2 + k];
      int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F'                 ? ch - 'A' + 10
                                                       : -1;
      // Leaves before out is touched, so a failed parse keeps the caller's colour.
      if (d < 0) return false;
      (k == 0 ? hi : lo) = d;
    }
    // Two digits make one channel: "ff8000c0" gives 255, 128, 0, 192.
    v[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

Rgba RgbaMix(Rgba from, Rgba to, int num, int den) {
  // Multiplies before dividing to keep precision: 200 to 100 at 1/3 gives 200 - 33 = 167. den must
  // not be zero.
  auto mix = [&](int a, int b) { return static_cast<uint8_t>(a + (b - a) * num / den); };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

uint64_t Prng::next() {
  // The state moves by a fixed step with unsigned wrap-around and the lines below scramble a copy
  // of it. Changing a constant or shift changes what every seed produces.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Prng::range(int lo, int hi) {
  // An empty or one-value range draws no number, so the sequence does not advance here.
  if (hi <= lo) return lo;
  return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

Rgba Canvas::at(int x, int y) const {
  const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

void Canvas::blend(int x, int y, Rgba c, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
  // Straight (not premultiplied) alpha, over operator, in 0..255 integers.
  int sa = c.a * coverage / 255;
  // Also protects the division below: with sa at least 1, oa cannot be zero.
  if (sa == 0) return;
  int da = p[3];
  // Example: alpha 128 at full coverage over an opaque pixel gives oa = 128 + 127 = 255, and a
  // channel of 200 over 100 becomes 38300 / 255 = 150.
  int oa = sa + da * (255 - sa) / 255;
  auto ch = [&](int s, int d) { return static_cast<uint8_t>((s * sa + d * da * (255 - sa) / 255) / oa); };
  p[0] = ch(c.r, p[0]);
  p[1] = ch(c.g, p[1]);
  p[2] = ch(c.b, p[2]);
  p[3] = static_cast<uint8_t>(oa);
}

void Canvas::rect(int x, int y, int w, int h, Rgba c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) blend(i, j, c);
}

void Canvas::ellipse(int cx, int cy, int rx, int ry, Rgba c) {
  if (rx <= 0 || ry <= 0) return;
  // Four samples per pixel give a softened edge without floating point.
  const int64_t rx2 = int64_t(rx) * rx * 16, ry2 = int64_t(ry) * ry * 16;
  for (int j = cy - ry - 1; j <= cy + ry; ++j)
    for (int i = cx - rx - 1; i <= cx + rx; ++i) {
      int inside = 0;
      for (int s = 0; s < 4; ++s) {
        // Works in quarter pixels, with samples at offsets 1 and 3 on each axis; the radii above
        // are scaled by 4 to match. For rx = ry = 1, pixel (cx, cy) has three of its four samples
        // inside, so its coverage is 3 * 255 / 4 = 191.
        int64_t dx = (i - cx) * 4 + 1 + (s & 1) * 2, dy = (j - cy) * 4 + 1 + (s >> 1) * 2;
        if (dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2) ++inside;
      }
      if (inside) blend(i, j, c, inside * 255 / 4);
    }
}

void Canvas::gradient(int x, int y, int w, int h, Rgba from, Rgba to, bool vertical) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Dividing by the size less one makes the last row or column exactly the end colour; a size
      // of one has no span and takes the start colour.
      int num = vertical ? j : i, den = vertical ? h - 1 : w - 1;
      blend(x + i, y + j, den > 0 ? RgbaMix(from, to, num, den) : from);
    }
}

void Canvas::paste(const Canvas& other, int x, int y) {
  // Transparent pixels are copied too, and replace what was there.
  for (int j = 0; j < other.height_; ++j)
    for (int i = 0; i < other.width_; ++i) set(x + i, y + j, other.at(i, j));
}

namespace {
// Decodes one UTF-8 sequence; bad bytes read as themselves.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  // The lead byte tells how many bytes follow, each adding six bits: E2 82 AC gives 2, then 130,
  // then 8364 (U+20AC). A sequence cut off by the end of the string stops there.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? c & 7 : extra == 2 ? c & 15 : extra == 1 ? c & 31 : c;
  for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 63);
  return cp;
}
}  // namespace

void LabelDraw(Canvas& canvas, const std::string& fontFile, int pixelSize, int x, int y, Rgba colour,
               const std::string& utf8) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType did not start");
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontFile.c_str(), 0, &face)) {
    FT_Done_FreeType(library);
    throw std::runtime_error("cannot read the font " + fontFile);
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  int penX = x;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = NextCodePoint(utf8, i);
    // NextCodePoint has already moved i on, so skipping a glyph that fails to load cannot loop
    // forever.
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        int cover = bm.buffer[row * bm.pitch + col];
        // bitmap_top counts upwards from the baseline while canvas rows grow downwards, hence the
        // subtraction.
        canvas.blend(penX + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row),
                     colour, cover);
      }
    // Advances are in 1/64 pixel: 448 moves the pen 7 pixels, and any fraction is dropped.
    penX += static_cast<int>(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace demogen
