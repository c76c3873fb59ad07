/*
 * Shrinks an image by averaging whole blocks of pixels, or redraws it at any size by mixing the
 * four nearest source pixels. Both split a pixel into red, green and blue, work on each channel
 * separately and drop the fraction when packing it again. They share no state: the average
 * allocates its output, while the resize writes into pixels the caller has already sized.
 */
#include "kv_image_scaler.h"

#include "engine/image/kv_image_memory.h"

bool KvImageBoxAverage(const KvScalerImage& source, u32 factorX, u32 factorY, KvScalerImage& out) {
  if (factorX == 0 || factorY == 0) return false;
  // Rounds up so leftover pixels still get an output pixel: width 10 with factor 4 gives 3, the
  // last block being 2 wide.
  out.width = (source.width + factorX - 1) / factorX;
  out.height = (source.height + factorY - 1) / factorY;
  // The 4 extra bytes keep the request above zero for an empty image.
  out.pixels = static_cast<u32*>(KvImageMalloc(u64(out.width) * out.height * 4 + 4));
  if (out.pixels == nullptr) return false;
  for (u32 j = 0; j < out.height; ++j)
    for (u32 i = 0; i < out.width; ++i) {
      const u32 x0 = i * factorX, y0 = j * factorY;
      const u32 x1 = x0 + factorX < source.width ? x0 + factorX : source.width;
      const u32 y1 = y0 + factorY < source.height ? y0 + factorY : source.height;
      u64 red = 0, green = 0, blue = 0;
      for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
          const u32 p = source.pixels[u64(y) * source.width + x];
          red += (p >> 16) & 255;
          green += (p >> 8) & 255;
          blue += p & 255;
        }
      // Divides by the pixels really covered, not factorX * factorY, or the cut-off blocks at the
      // right and bottom would come out too dark.
      const u64 count = u64(x1 - x0) * (y1 - y0);
      out.pixels[u64(j) * out.width + i] = u32(red / count) << 16 | u32(green / count) << 8 | u32(blue / count);
    }
  return true;
}

void KvImageResize(const KvScalerImage& source, KvScalerImage& destination) {
  if (source.width == 0 || source.height == 0) return;
  // Maps first pixel to first and last to last: 5 columns into 3 gives step 2.0 and reads columns
  // 0, 2 and 4. A single output column would divide by zero, so it takes step 0.
  const double stepX = destination.width > 1 ? double(source.width - 1) / (destination.width - 1) : 0.0;
  const double stepY = destination.height > 1 ? double(source.height - 1) / (destination.height - 1) : 0.0;
  double fy = 0.0;
  for (u32 row = 0; row < destination.height; ++row, fy += stepY) {
    const u32 y0 = u32(fy), y1 = y0 + 1 < source.height ? y0 + 1 : source.height - 1;
    const double dy = fy - y0;
    const u32* line0 = source.pixels + u64(y0 < source.height ? y0 : source.height - 1) * source.width;
    const u32* line1 = source.pixels + u64(y1) * source.width;
    double fx = 0.0;
    u32* out = destination.pixels + u64(row) * destination.width;
    for (u32 column = 0; column < destination.width; ++column, fx += stepX) {
      u32 x0 = u32(fx);
      if (x0 >= source.width) x0 = source.width - 1;
      const u32 x1 = x0 + 1 < source.width ? x0 + 1 : source.width - 1;
      const double dx = fx - x0;
      u32 pixel = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        auto p = [&](const u32* line, u32 x) { return double((line[x] >> shift) & 255); };
        // Mixes along x on both lines, then along y. Values 100 and 200 with dx 0.25 give 125 on a
        // line.
        const double value = (p(line1, x1) * dx + p(line1, x0) * (1 - dx)) * dy +
                             (p(line0, x1) * dx + p(line0, x0) * (1 - dx)) * (1 - dy);
        pixel |= (u32(value) & 255) << shift;
      }
      out[column] = pixel;
    }
  }
}
