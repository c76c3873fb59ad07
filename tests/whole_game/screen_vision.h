// What a player sees on a frame of the game, read from its pixels: which
// level's picture is showing, where a piece of the generated game folder lies
// and how it is turned. The pictures of the game folder are the templates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/png_reader.h"

namespace whole_game {

using Picture = vkt::test::PngImage;

inline Picture PictureRead(const std::filesystem::path& path) {
  Picture picture;
  if (!vkt::test::PngReadFile(path.string(), &picture).empty()) picture = {};
  return picture;
}

// The picture turned clockwise by a number of quarter turns.
inline Picture Turned(const Picture& from, int quarters) {
  quarters = ((quarters % 4) + 4) % 4;
  if (quarters == 0) return from;
  Picture to;
  const bool sideways = quarters % 2 == 1;
  to.width = sideways ? from.height : from.width;
  to.height = sideways ? from.width : from.height;
  to.rgba.resize(from.rgba.size());
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x) {
      int tx = x, ty = y;
      if (quarters == 1) tx = from.height - 1 - y, ty = x;
      if (quarters == 2) tx = from.width - 1 - x, ty = from.height - 1 - y;
      if (quarters == 3) tx = y, ty = from.width - 1 - x;
      std::copy_n(from.Pixel(x, y), 4, to.rgba.data() + (size_t(ty) * size_t(to.width) + size_t(tx)) * 4);
    }
  return to;
}

// How far the screen differs from the picture centred at (cx, cy): the mean
// difference of a channel over the picture's opaque pixels, every `step`
// pixels. Pixels off the screen count as wholly different.
inline double Difference(const Picture& screen, const Picture& picture, int cx, int cy, int step = 2) {
  const int left = cx - picture.width / 2, top = cy - picture.height / 2;
  long long sum = 0, count = 0;
  for (int y = 0; y < picture.height; y += step)
    for (int x = 0; x < picture.width; x += step) {
      const uint8_t* p = picture.Pixel(x, y);
      if (p[3] < 250) continue;
      ++count;
      const int sx = left + x, sy = top + y;
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) {
        sum += 255;
        continue;
      }
      const uint8_t* s = screen.Pixel(sx, sy);
      sum += (std::abs(int(s[0]) - p[0]) + std::abs(int(s[1]) - p[1]) + std::abs(int(s[2]) - p[2])) / 3;
    }
  return count == 0 ? 255.0 : double(sum) / double(count);
}

// The share of the screen's pixels in [x0, x1) x [y0, y1) (on a grid of
// `step`) that show the picture of the same size unchanged there (the game
// may draw with fewer bits a channel).
inline double ShowingIn(const Picture& screen, const Picture& picture, int x0, int y0, int x1, int y1, int step = 2) {
  if (screen.width != picture.width || screen.height != picture.height) return 0;
  int same = 0, all = 0;
  for (int y = std::max(0, y0); y < std::min(y1, screen.height); y += step)
    for (int x = std::max(0, x0); x < std::min(x1, screen.width); x += step) {
      ++all;
      const uint8_t *s = screen.Pixel(x, y), *b = picture.Pixel(x, y);
      if (std::abs(int(s[0]) - b[0]) <= 8 && std::abs(int(s[1]) - b[1]) <= 8 && std::abs(int(s[2]) - b[2]) <= 8) ++same;
    }
  return all == 0 ? 0 : double(same) / all;
}

// A level's background shows when much of it does.
inline double Showing(const Picture& screen, const Picture& background) {
  return ShowingIn(screen, background, 4, 4, screen.width, screen.height, 12);
}

// 0xRRGGBB of a pixel.
inline uint32_t Rgb(const Picture& screen, int x, int y) {
  const uint8_t* p = screen.Pixel(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

struct Seen {
  int x = 0, y = 0, quarters = 0;
  double difference = 255;
};

// Where the piece, turned by any quarter, best matches the screen with its
// centre inside the box [x0, x1] x [y0, y1]: a coarse search, then a fine one
// round the best.
inline Seen Find(const Picture& screen, const Picture& piece, int x0, int y0, int x1, int y1) {
  Seen best;
  for (int quarters = 0; quarters < 4; ++quarters) {
    const Picture turned = Turned(piece, quarters);
    Seen coarse;
    for (int y = y0; y <= y1; y += 4)
      for (int x = x0; x <= x1; x += 4) {
        const double d = Difference(screen, turned, x, y, 6);
        if (d < coarse.difference) coarse = {x, y, quarters, d};
      }
    for (int y = coarse.y - 4; y <= coarse.y + 4; ++y)
      for (int x = coarse.x - 4; x <= coarse.x + 4; ++x) {
        const double d = Difference(screen, turned, x, y, 2);
        if (d < best.difference) best = {x, y, quarters, d};
      }
  }
  return best;
}

// The quarter turns of the piece centred at (x, y), by the best match.
inline Seen TurnAt(const Picture& screen, const Picture& piece, int x, int y) {
  Seen best;
  for (int quarters = 0; quarters < 4; ++quarters) {
    const double d = Difference(screen, Turned(piece, quarters), x, y, 2);
    if (d < best.difference) best = {x, y, quarters, d};
  }
  return best;
}

// Sparkles of a hint: bright gold over whatever lies below.
inline bool Sparkle(const uint8_t* p) { return p[0] >= 235 && p[1] >= 185; }

// Pixels that sparkle on the screen and did not before.
inline int NewSparkles(const Picture& before, const Picture& after) {
  if (before.width != after.width || before.height != after.height) return 0;
  int count = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (Sparkle(after.Pixel(x, y)) && !Sparkle(before.Pixel(x, y))) ++count;
  return count;
}

}  // namespace whole_game
