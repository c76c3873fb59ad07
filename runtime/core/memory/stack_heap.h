// The stack allocator of a heap: blocks are stacked one after the other and
// space is given back only from the top, when the last block is freed.
#pragma once

#include <cstddef>

#include "vkt/vkt_types.h"

// Each block starts with this header; its payload follows, 16-byte aligned.
struct StackBlock {
  StackBlock* previous;
  size_t sizeAndFree;  // (payload size << 1) | free bit
};

struct StackHeap {
  char* base;
  size_t size;
  char* top;        // next free byte
  StackBlock* last;  // newest block, null when empty
};

constexpr size_t kStackHeapHeaderBytes = (sizeof(StackHeap) + 15) & ~size_t(15);

void StackHeapInit(StackHeap* heap, void* base, size_t size);
void* StackHeapAlloc(StackHeap* heap, s64 bytes);
// False when the pointer is no live block of the heap (nothing changes then).
bool StackHeapFree(StackHeap* heap, void* pointer);
void* StackHeapRealloc(StackHeap* heap, void* pointer, s64 bytes);
bool StackHeapContains(const StackHeap* heap, const void* pointer);
// Whether the pointer is the payload of a live block.
bool StackHeapOwns(const StackHeap* heap, const void* pointer);
size_t StackHeapFreeBytes(const StackHeap* heap);
size_t StackHeapLargestFree(const StackHeap* heap);
