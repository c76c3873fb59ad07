// Shared state of the Memory module's files (not for other modules).
#pragma once

#include <cstddef>

#include "core/memory/heap_arena.h"
#include "core/memory/memory.h"
#include "core/memory/stack_heap.h"

struct vktMemoryHeapDesc {
  s32 size;           // configured bytes, a multiple of 4; 0 or less = no heap
  void* block;        // the guarded allocation, null while the heap does not exist
  u32 flags;          // VKT_MEMORY_…
  HeapArena* arena;   // the heap engine, when the heap uses it
  StackHeap* stack;   // the stack allocator, when the heap uses it
};

vktMemoryHeapDesc* MemoryHeapTable();  // kMemoryHeapCount entries
bool MemoryGlobalNoMessage();

// Free bytes and largest free block as vktMemoryGetInt reports them.
s32 MemoryHeapFreeBytes(s32 heapId);
s32 MemoryHeapLargestFree(s32 heapId);

// The calling thread's memory state (defaults for a thread never attached).
struct MemoryThreadState {
  s32 currentHeap;
  vktUserMemMgr manager;
};
MemoryThreadState& MemoryThreadStateGet();

// Clamps a byte count for the module's 32-bit results and messages.
inline s32 MemoryClampS32(size_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(n); }

// The loader heap's statistics and a full consistency walk (tests, diagnostics).
bool LoaderHeapCheck(HeapArenaStats* stats, char* why, size_t whySize);
