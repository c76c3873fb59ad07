// The two ways a mip level's texels are averaged. MakeMipLevel takes the
// format-specific loop where there is one; both give the same texels, and
// tests and the benchmark hold them side by side.
#pragma once

#include "kv_image.h"

// Averages blockWidth x blockHeight blocks of src into dst (format, size,
// pitch and texels set) through the general unpack, scale and pack steps.
void KvMipAverageGeneral(const CKvImage& src, CKvImage& dst, u32 blockWidth, u32 blockHeight,
                         bool skipTransparent);
// The same for src and dst of one common 16-, 24- or 32-bit format with 8 bits
// or fewer a channel; false (nothing written) for any other pair.
bool KvMipAverageFast(const CKvImage& src, CKvImage& dst, u32 blockWidth, u32 blockHeight, bool skipTransparent);
