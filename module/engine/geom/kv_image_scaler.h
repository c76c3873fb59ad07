// The engine's image scaler on 32-bit 0xAARRGGBB pixels: a box average by
// whole factors and a bilinear resize. Both write alpha 0.
#pragma once

#include "vkt/vkt_types.h"

struct KvScalerImage {
  u32 width, height;
  u32* pixels;  // width * height, row after row, no padding
};

// Fills `out` and allocates its pixels (free them with KvImageFree); false
// when a factor is 0 or the allocation fails.
bool KvImageBoxAverage(const KvScalerImage& source, u32 factorX, u32 factorY, KvScalerImage& out);
// The destination's size and pixels are the caller's.
void KvImageResize(const KvScalerImage& source, KvScalerImage& destination);
