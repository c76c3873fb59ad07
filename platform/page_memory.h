// Pages straight from the operating system: reserved blocks with an
// inaccessible guard page below them (stacks, guarded heap blocks) and
// protection changes. Pages are never writable and executable at once.
#pragma once

#include <cstddef>

namespace vkt::platform {

size_t PageSize();

// Read+write pages of at least `size` bytes with `guardBelow` inaccessible bytes
// (rounded up to pages) directly below the returned address; null on failure.
void* PageAllocGuarded(size_t size, size_t guardBelow);
// Frees a block from PageAllocGuarded with the same size and guard.
void PageFreeGuarded(void* block, size_t size, size_t guardBelow);

enum class PageAccess { None, Read, ReadWrite, ReadExecute };
bool PageProtect(void* address, size_t size, PageAccess access);

}  // namespace vkt::platform
