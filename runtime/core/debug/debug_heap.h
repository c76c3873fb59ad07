// The debug-heap extension: one guarded block for an application's debug allocations.
#pragma once

#include "core/os/os_extensions.h"

// The block (allocated on first use, then the same block), or null when it cannot be had.
void* DebugHeapGet();
// The configured size of the block, [vkt] MemSizeDebug.
s32 DebugHeapSize();

struct DebugHeapTable {
  void* (*get)();
  s32 (*size)();
};
extern const DebugHeapTable kDebugHeapTable;
// Registers the table as "vktDebugHeap" and "vktExtDebugHeap".
void DebugHeapRegister(ExtRegisterFn registerExtension);

// Where the block comes from: by default a guarded block of the memory module,
// named "debugheap"; tests put an allocator of their own in its place.
using DebugGuardedAllocFn = void* (*)(size_t size, const char* name);
void DebugHeapInstallAllocator(DebugGuardedAllocFn alloc);  // null restores the default
