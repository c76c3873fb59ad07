#include "platform/system_memory.h"

#include <malloc.h>
#include <unistd.h>

namespace vkt::platform {

size_t SystemMemoryAvailable() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(size) : 0;
}

size_t SystemMemoryTotal() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(size) : 0;
}

bool ProcessMemoryKeepFreed() {
  // Blocks up to the library's own ceiling for the threshold (32 MiB on 64-bit)
  // come from the heap, a 2048 x 2048 picture of four bytes a texel among them;
  // up to 256 MiB of free heap top stays mapped.
  constexpr int kHeapBlocksUpTo = 32 << 20;
  constexpr int kFreeTopKept = 256 << 20;
  const bool blocks = mallopt(M_MMAP_THRESHOLD, kHeapBlocksUpTo) == 1;
  const bool top = mallopt(M_TRIM_THRESHOLD, kFreeTopKept) == 1;
  return blocks && top;
}

}  // namespace vkt::platform
