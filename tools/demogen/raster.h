// Pictures in memory: an RGBA canvas, the shapes the recipes draw, and labels
// rendered with FreeType. Everything is integer or fixed-order arithmetic so
// the same recipe always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demogen {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// "rrggbbaa" in hexadecimal; false for anything else.
bool RgbaParse(const std::string& text, Rgba* out);
Rgba RgbaMix(Rgba from, Rgba to, int num, int den);

// Our own generator (SplitMix64): fixed sequence for a seed on every machine.
class Prng {
 public:
  explicit Prng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // Uniform in [lo, hi].
  int range(int lo, int hi);

 private:
  uint64_t state_;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* data() const { return pixels_.data(); }
  Rgba at(int x, int y) const;
  // Source-over blend of one pixel, with extra coverage 0..255.
  void blend(int x, int y, Rgba c, int coverage = 255);
  void set(int x, int y, Rgba c);

  void rect(int x, int y, int w, int h, Rgba c);
  void ellipse(int cx, int cy, int rx, int ry, Rgba c);
  void gradient(int x, int y, int w, int h, Rgba from, Rgba to, bool vertical);
  // Copies another canvas in unchanged (no blending) at x, y.
  void paste(const Canvas& other, int x, int y);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Draws text with its baseline's left end at x, y; throws std::runtime_error
// when the font cannot be read.
void LabelDraw(Canvas& canvas, const std::string& fontFile, int pixelSize, int x, int y, Rgba colour,
               const std::string& utf8);

}  // namespace demogen
