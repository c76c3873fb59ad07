// How much memory the machine has left, for the runtime's out-of-memory texts.
#pragma once

#include <cstddef>

namespace vkt::platform {

// Physical memory not in use right now, in bytes (0 when unknown).
size_t SystemMemoryAvailable();
// Physical memory of the machine, in bytes (0 when unknown).
size_t SystemMemoryTotal();

}  // namespace vkt::platform
