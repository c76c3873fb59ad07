// The Memory module: the application's heaps, the loader heap, guarded blocks
// and the allocation entries of the API.
#pragma once

#include "vkt/vkt_api.h"

// Per-thread memory state, created and released by the thread module for every runtime thread.
void MemoryThreadAttach();
void MemoryThreadDetach();

// Heap flags of vktMemoryHeapDesc (settings "MemFlags0".."MemFlags7").
enum : u32 {
  VKT_MEMORY_NO_MSG_ON_FAIL = 1,
  VKT_MEMORY_USE_STACK_ALLOCATOR = 2,
  VKT_MEMORY_INACTIVE = 4,
  VKT_MEMORY_OS_DIRECT = 8,
};
constexpr s32 kMemoryHeapCount = 8;

// The user memory manager: the three functions vktMalloc, vktRealloc and vktFree call.
struct vktUserMemMgr {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};

// Properties of vktMemoryGetInt / vktMemorySetInt.
enum : s32 {
  VKT_MEMORY_CURRENT_HEAP = 0,
  VKT_MEMORY_HEAP_SIZE = 1,
  VKT_MEMORY_HEAP_FREE = 2,
  VKT_MEMORY_HEAP_USED = 3,
  VKT_MEMORY_HEAP_LARGEST_FREE = 4,
  VKT_MEMORY_HEAP_FLAGS = 5,
};

// The API entries (vktMalloc…, vktFree…, vktRealloc…, vktMemory…) are declared
// by vkt/vkt_api.h from the one list of the API.

// The Memory module's switchboard entries: the application's heaps for one run.
s32 MemoryInit();  // 0 on success
void MemoryTerminate();

// The loader heap: a small growable heap for the runtime's own records, alive
// from the loader's start to its end. Allocations are zero-filled.
void LoaderHeapInit();
void LoaderHeapTerminate();
void* vktLoaderHeapAlloc(size_t size);
void* vktLoaderHeapRealloc(void* pointer, size_t size);
void vktLoaderHeapFree(void* pointer);
bool LoaderHeapContains(const void* pointer);

// Parses a "MemFlags%d" value: names separated by "," or "|", case ignored.
// Unknown names are reported with the setting's name and skipped.
u32 MemoryParseHeapFlags(const char* text, const char* settingName);
