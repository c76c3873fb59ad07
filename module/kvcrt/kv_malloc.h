// The module's allocator chain. Every allocation of module code ends in the
// calling thread's KvMallocTable, whose defaults are the runtime's heap
// functions. The C-library names live in namespace kvcrt: the module never
// defines or exports glibc's own malloc, so the host, other modules and the
// statically linked C++ runtime keep theirs.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

// One thread's allocation functions.
struct KvMallocTable {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};

namespace kvcrt {
void* malloc(size_t size);
void* realloc(void* block, size_t size);
void free(void* block);
// count * size zero-filled bytes; null when the product overflows or malloc fails.
void* calloc(size_t count, size_t size);
}  // namespace kvcrt

// Copy the calling thread's table out (null copies nothing) / in (null restores
// the runtime defaults). Both return 0.
s32 KvMallocTableGet(KvMallocTable* out);
s32 KvMallocTableSet(const KvMallocTable* table);

// The C-library layer's own bookkeeping: runtime heap 7, outside the chain.
// A failure shows "CRT out of memory (%d)" and returns null.
void* KvCrtMalloc(size_t size);
void* KvCrtRealloc(void* block, size_t size);
void KvCrtFree(void* block);

// The malloc router through which the engine's growable arrays allocate. The
// element size is a hint for routers that keep per-size pools; the default one
// ignores it.
class CKvDefaultMallocRouter {
 public:
  virtual ~CKvDefaultMallocRouter();
  virtual void* Alloc(size_t size, size_t elementSize);
  virtual void Free(void* block, size_t elementSize);
  virtual void* Realloc(void* block, size_t newSize, size_t elementSize);
};

// The current router; the first request with none current makes the static
// default instance current.
CKvDefaultMallocRouter* KvMallocRouterCurrent();
void KvMallocRouterSetCurrent(CKvDefaultMallocRouter* router);
// From a null block Realloc allocates.
void* KvMallocRouterRealloc(void* block, size_t newSize, size_t elementSize);
void KvMallocRouterFree(void* block, size_t elementSize);

// The C-library-up flag: false while the module start brings the C library and
// the static initialisers up, true from then until the module ends. While it is
// false, operator new serves 520-byte requests from a small static arena.
bool KvCrtIsUp();
void KvCrtSetUp(bool up);
