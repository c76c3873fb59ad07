// What the engine utility library takes from the module's C-library layer: the
// allocator chain (per-thread allocation table, malloc router) and the error
// display. While that layer is not part of this tree the declarations below
// stand in for it, with weak definitions in pending_kvcrt.cpp; once the layer's
// headers exist they are used instead and the stand-in compiles to nothing.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

#if __has_include("kvcrt/kv_malloc.h") && __has_include("kvcrt/kv_crt.h")
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"
#define KV_CRT_PENDING 0
#else
#define KV_CRT_PENDING 1

struct KvMallocTable {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};

namespace kvcrt {
void* malloc(size_t size);
void* realloc(void* block, size_t size);
void free(void* block);
}  // namespace kvcrt

s32 KvMallocTableGet(KvMallocTable* out);
s32 KvMallocTableSet(const KvMallocTable* table);
void* KvMallocRouterRealloc(void* block, size_t newSize, size_t elementSize);
void KvMallocRouterFree(void* block, size_t elementSize);
s32 KvErrorShow(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// Engine faults are shown, then break into a debugger when one is attached.
void KvDebugBreakIfAttached();
