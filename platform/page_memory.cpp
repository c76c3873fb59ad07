/*
 * Maps private anonymous memory with optional inaccessible pages below it, unmaps it, and changes
 * page access. Callers hold a pointer just above the guard and nothing is recorded per block, so
 * freeing works out base and length from the size and guard passed in. Both must match the
 * allocation.
 */
#include "platform/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vkt::platform {

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Relies on the page size being a power of two. With 4096-byte pages 5000 becomes 8192, and 0
// stays 0, which means no guard.
static size_t RoundUp(size_t n) { return (n + PageSize() - 1) & ~(PageSize() - 1); }

void* PageAllocGuarded(size_t size, size_t guardBelow) {
  size_t guard = RoundUp(guardBelow);
  // A zero size still gets one page, as mmap() rejects an empty mapping; PageFreeGuarded applies
  // the same rule.
  size_t body = RoundUp(size ? size : 1);
  void* base = mmap(nullptr, guard + body, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  if (guard && mprotect(base, guard, PROT_NONE) != 0) {
    munmap(base, guard + body);
    return nullptr;
  }
  return static_cast<char*>(base) + guard;
}

void PageFreeGuarded(void* block, size_t size, size_t guardBelow) {
  if (!block) return;
  size_t guard = RoundUp(guardBelow);
  char* base = static_cast<char*>(block) - guard;
  size_t length = guard + RoundUp(size ? size : 1);
#if defined(__SANITIZE_ADDRESS__)
  // A stack left by a fault is never unwound, so the address sanitizer still
  // holds its frames' red zones; whatever is mapped here next must start clean.
  ASAN_UNPOISON_MEMORY_REGION(base, length);
#endif
  munmap(base, length);
}

bool PageProtect(void* address, size_t size, PageAccess access) {
  int prot = PROT_NONE;
  switch (access) {
    case PageAccess::None: prot = PROT_NONE; break;
    case PageAccess::Read: prot = PROT_READ; break;
    case PageAccess::ReadWrite: prot = PROT_READ | PROT_WRITE; break;
    case PageAccess::ReadExecute: prot = PROT_READ | PROT_EXEC; break;
  }
  return mprotect(address, size, prot) == 0;
}

}  // namespace vkt::platform
