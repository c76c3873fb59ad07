// The renderer's colour-reduction settings (section ZR), read once when the
// graphics library starts; the image conversion only reads the stored values.
#pragma once

#include "vkt/vkt_types.h"

struct KvColourReduction {
  bool enabled;     // ColourReduction; off when absent
  u64 threshold;    // 2^n - 1 for ColourReductionThreshold n; 0 when absent
};

void KvColourReductionRead();
const KvColourReduction& KvColourReductionGet();
