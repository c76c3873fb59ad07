// Where image buffers come from. One seam, so the buffers can move onto the
// module's allocator chain in one place; for now the C library's heap, which
// also serves images far larger than the runtime heaps' 32-bit requests.
#pragma once

#include <cstdlib>

inline void* KvImageMalloc(size_t size) { return std::malloc(size); }
inline void* KvImageCalloc(size_t count, size_t size) { return std::calloc(count, size); }
inline void* KvImageRealloc(void* block, size_t size) { return std::realloc(block, size); }
inline void KvImageFree(void* block) { std::free(block); }
