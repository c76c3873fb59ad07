/*
 * Turns two configuration values into one stored record that the getter hands out by reference; a
 * threshold setting of 4 becomes 15.
 */
#include "graphics/kv_colour_reduction.h"

#include "kvcrt/api/kv_api.h"

namespace {
KvColourReduction g_settings = {false, 0};
}

void KvColourReductionRead() {
  // Starts from the defaults so a key gone on a later read leaves nothing behind.
  g_settings = KvColourReduction{false, 0};
  s32 value = 0;
  if (vktConfigGetInt("ZR", "ColourReduction", &value) == 0) g_settings.enabled = value != 0;
  // n outside 0..31 has no defined threshold and leaves it at 0.
  if (vktConfigGetInt("ZR", "ColourReductionThreshold", &value) == 0 && value >= 0 && value <= 31)
    g_settings.threshold = (u64(1) << value) - 1;
}

const KvColourReduction& KvColourReductionGet() { return g_settings; }
