// Guarded allocations: memory that ends exactly at an inaccessible page and
// starts after another one, so running off either end faults at once. Heaps
// and stacks live in them; the crash report names the block a fault hit.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

// Returns `size` bytes ending at the upper inaccessible page, or null (shown to
// the person when `report`). `stack` asks for the lower page to be the stack's
// guard. Named blocks are listed for GuardedFind.
void* GuardedAlloc(size_t size, const char* name, bool report, bool stack);
void GuardedFree(void* pointer);

struct GuardedBlockInfo {
  void* area;      // start of the reserved pages, including both guard pages
  size_t length;   // bytes reserved
  char name[64];
};
// The named block whose reserved area, widened by one page on each side,
// contains the address; false when there is none.
bool GuardedFind(const void* address, GuardedBlockInfo* out);
// The same inside a fault: never waits for the list's lock, which the faulting
// thread or one waiting for it may hold; false then too.
bool GuardedFindNoWait(const void* address, GuardedBlockInfo* out);

// Page protection: 1 read-only, 3 read-write, 5 execute-read, anything else no
// access. 7 (execute-read-write) is refused: no page is ever writable and
// executable at once. Result 0 on success, 1 when refused or failed.
s32 MemoryProtect(void* address, size_t size, s32 protection);
