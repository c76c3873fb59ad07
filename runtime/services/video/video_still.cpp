// JPEG stills: the header is read first so a hostile size is refused before
// any pixel memory is asked for; the scaler walks the target, sampling the
// source bilinearly at step (source - 1) / (target - 1).
#include "services/video/video_still.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "services/video/video.h"

namespace plat = vkt::platform;

namespace {

// 16.16 fixed-point step between neighbouring target samples; a target one
// pixel across samples the first source pixel only (step 0).
u64 Step(s32 source, s32 target) {
  if (target <= 1 || source <= 1) return 0;
  // Going from 5 pixels to 9 gives (4 << 16) / 8 = 0x8000, half a source pixel; the ninth sample
  // lands on 8 * 0.5 = 4, the last pixel. Rounding down keeps the last sample from passing the
  // edge.
  return (static_cast<u64>(source - 1) << 16) / static_cast<u64>(target - 1);
}

// The upper bits of fx and fy choose the source pixel and the low 16 bits weigh it against its
// right and lower neighbours. Those neighbours are clamped, so the last column and row blend with
// themselves.
void Sample(const std::vector<u8>& rgb, s32 width, s32 height, u64 fx, u64 fy, u8 out[3]) {
  s32 x0 = static_cast<s32>(fx >> 16), y0 = static_cast<s32>(fy >> 16);
  s32 x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  u32 ax = static_cast<u32>(fx & 0xFFFF), ay = static_cast<u32>(fy & 0xFFFF);
  const size_t row = static_cast<size_t>(width) * 3;
  const u8* p00 = rgb.data() + static_cast<size_t>(y0) * row + static_cast<size_t>(x0) * 3;
  const u8* p10 = rgb.data() + static_cast<size_t>(y0) * row + static_cast<size_t>(x1) * 3;
  const u8* p01 = rgb.data() + static_cast<size_t>(y1) * row + static_cast<size_t>(x0) * 3;
  const u8* p11 = rgb.data() + static_cast<size_t>(y1) * row + static_cast<size_t>(x1) * 3;
  for (s32 c = 0; c < 3; ++c) {
    u64 top = static_cast<u64>(p00[c]) * (65536 - ax) + static_cast<u64>(p10[c]) * ax;
    u64 bottom = static_cast<u64>(p01[c]) * (65536 - ax) + static_cast<u64>(p11[c]) * ax;
    // Both pairs of weights add up to 65536, so the sum is scaled by 2^32, and adding 2^31 rounds
    // to nearest. Values 10 and 20 blended halfway across in both rows give 15.
    u64 v = (top * (65536 - ay) + bottom * ay + (u64{1} << 31)) >> 32;
    out[c] = static_cast<u8>(v > 255 ? 255 : v);
  }
}

}  // namespace

StillResult VideoStillDraw(const u8* data, size_t size, const VideoRect& rect, const vktSurfaceImage& surface) {
  int width = 0, height = 0;
  if (!plat::JpegGetSize(data, size, &width, &height) || width <= 0 || height <= 0 || width > kVideoStillMaxSide ||
      height > kVideoStillMaxSide)
    return StillResult::FileFormat;
  std::vector<u8> rgb;
  std::string error;
  try {
    if (!plat::JpegDecodeRgb(data, size, &rgb, &width, &height, &error)) return StillResult::FileFormat;
  } catch (const std::bad_alloc&) {
    return StillResult::NoMemory;
  }
  // The decoder writes width and height again, so the buffer is checked against the values that
  // Sample will index with.
  if (rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) return StillResult::FileFormat;
  if (surface.pixelType != kPixel565 && surface.pixelType != kPixel8888) return StillResult::FileFormat;
  const u64 stepX = Step(width, rect.width), stepY = Step(height, rect.height);
  const s32 bpp = surface.pixelType == kPixel565 ? 2 : 4;
  s32 top = std::max(rect.y, 0), left = std::max(rect.x, 0);
  s64 bottom = std::min<s64>(static_cast<s64>(rect.y) + rect.height, surface.height);
  s64 right = std::min<s64>(static_cast<s64>(rect.x) + rect.width, surface.width);
  // Only the visible part is walked; a rectangle wholly off the surface runs no loop and still
  // counts as Drawn.
  for (s64 y = top; y < bottom; ++y) {
    // Measured from the rectangle's own edge, not the clipped one: with rect.y = -20, surface row
    // 0 samples 20 steps down, so clipping cuts the picture without shifting or rescaling it.
    u64 fy = stepY * static_cast<u64>(y - rect.y);
    u8* line = static_cast<u8*>(surface.pixels) + static_cast<size_t>(y) * static_cast<size_t>(surface.pitch);
    for (s64 x = left; x < right; ++x) {
      u8 c[3];
      Sample(rgb, width, height, stepX * static_cast<u64>(x - rect.x), fy, c);
      u32 packed = PixelPack(surface.pixelType, c[0], c[1], c[2]);
      u8* at = line + static_cast<size_t>(x) * static_cast<size_t>(bpp);
      if (bpp == 2) {
        u16 v = static_cast<u16>(packed);
        std::memcpy(at, &v, 2);
      } else {
        std::memcpy(at, &packed, 4);
      }
    }
  }
  return StillResult::Drawn;
}

void vktImageJpegGetSize(const void* data, s32 size, s32* width, s32* height) {
  int w = 0, h = 0;
  // The sign is tested before the cast, as a negative size would turn into a huge size_t. Either
  // output pointer may be null, and a failure writes zeros.
  if (data && size > 0 && plat::JpegGetSize(static_cast<const u8*>(data), static_cast<size_t>(size), &w, &h)) {
    if (width) *width = w;
    if (height) *height = h;
    return;
  }
  if (width) *width = 0;
  if (height) *height = 0;
}
