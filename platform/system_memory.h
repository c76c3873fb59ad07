// How much memory the machine has left, for the runtime's out-of-memory texts,
// and how the process keeps what it frees.
#pragma once

#include <cstddef>

namespace vkt::platform {

// Physical memory not in use right now, in bytes (0 when unknown).
size_t SystemMemoryAvailable();
// Physical memory of the machine, in bytes (0 when unknown).
size_t SystemMemoryTotal();

// Freed memory stays with the process for its next use: large blocks come from
// the heap instead of fresh mappings, and the heap's free top is kept. A game
// frees and allocates the same picture-sized blocks on every scene change, and
// touching fresh pages again costs far more than the copy into them. Returns
// false when the C library refused a setting.
bool ProcessMemoryKeepFreed();

}  // namespace vkt::platform
