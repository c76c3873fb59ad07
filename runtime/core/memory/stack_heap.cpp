/*
 * Serves memory by moving a top pointer upwards through one region, with a header before each
 * payload linking back to the previous block. Freeing marks a block, and space returns only when
 * the newest blocks are free. Lookups walk that chain from `last`, so their cost grows with the
 * number of blocks. StackHeapInit must run first, and the code takes no lock.
 */
#include "core/memory/stack_heap.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kFreeBit = 1;

inline size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
inline size_t PayloadSize(const StackBlock* b) { return b->sizeAndFree >> 1; }
inline bool IsFree(const StackBlock* b) { return (b->sizeAndFree & kFreeBit) != 0; }
inline void* Payload(StackBlock* b) { return b + 1; }

// The block whose payload is `pointer`, found by walking down from the top so a
// stray pointer never has its bytes taken for a header.
StackBlock* FindBlock(const StackHeap* heap, const void* pointer) {
  for (StackBlock* b = heap->last; b; b = b->previous) {
    if (Payload(b) == pointer) return b;
    // Older blocks lie at lower addresses, so once a header is below the pointer no later step can
    // match.
    if (reinterpret_cast<const char*>(b) < pointer) break;
  }
  return nullptr;
}

}  // namespace

void StackHeapInit(StackHeap* heap, void* base, size_t size) {
  char* start = static_cast<char*>(base);
  char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start)));
  size_t slack = static_cast<size_t>(aligned - start);
  heap->base = aligned;
  // Bytes lost to aligning the base come off the size, so the end of the region does not move.
  heap->size = size > slack ? size - slack : 0;
  heap->top = aligned;
  heap->last = nullptr;
}

void* StackHeapAlloc(StackHeap* heap, s64 bytes) {
  if (bytes < 0) return nullptr;
  size_t need = sizeof(StackBlock) + RoundUp(static_cast<size_t>(bytes));
  size_t room = static_cast<size_t>(heap->base + heap->size - heap->top);
  if (need > room) return nullptr;
  auto* block = reinterpret_cast<StackBlock*>(heap->top);
  block->previous = heap->last;
  // Stores the requested size, not the rounded one: 20 bytes give 40 here, free bit clear, while
  // the payload takes 32.
  block->sizeAndFree = static_cast<size_t>(bytes) << 1;
  heap->last = block;
  heap->top += need;
  return Payload(block);
}

bool StackHeapFree(StackHeap* heap, void* pointer) {
  if (!StackHeapContains(heap, pointer)) return false;
  StackBlock* block = FindBlock(heap, pointer);
  if (!block) return false;
  if (IsFree(block)) return true;  // freeing twice changes nothing
  block->sizeAndFree |= kFreeBit;
  // With A, B and C stacked, freeing B only marks it; freeing C then pops both, and the top falls
  // back to B's header.
  while (heap->last && IsFree(heap->last)) {
    heap->top = reinterpret_cast<char*>(heap->last);
    heap->last = heap->last->previous;
  }
  return true;
}

void* StackHeapRealloc(StackHeap* heap, void* pointer, s64 bytes) {
  if (bytes < 0) return nullptr;
  if (!pointer) return StackHeapAlloc(heap, bytes);
  StackBlock* block = FindBlock(heap, pointer);
  if (!block || IsFree(block)) return nullptr;
  size_t n = static_cast<size_t>(bytes);
  size_t old = PayloadSize(block);
  if (n <= old) {
    block->sizeAndFree = n << 1;
    return pointer;
  }
  // Only the newest block can grow in place, since nothing lies above it.
  if (block == heap->last) {
    char* end = static_cast<char*>(Payload(block)) + RoundUp(n);
    if (end > heap->base + heap->size) return nullptr;
    block->sizeAndFree = n << 1;
    heap->top = end;
    return pointer;
  }
  void* moved = StackHeapAlloc(heap, bytes);
  if (!moved) return nullptr;
  // Only the old payload size is copied; the bytes beyond it are not set.
  std::memcpy(moved, pointer, old);
  StackHeapFree(heap, pointer);
  return moved;
}

bool StackHeapContains(const StackHeap* heap, const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  return p >= heap->base && p < heap->base + heap->size;
}

bool StackHeapOwns(const StackHeap* heap, const void* pointer) {
  const StackBlock* block = StackHeapContains(heap, pointer) ? FindBlock(heap, pointer) : nullptr;
  return block && !IsFree(block);
}

size_t StackHeapFreeBytes(const StackHeap* heap) { return static_cast<size_t>(heap->base + heap->size - heap->top); }

size_t StackHeapLargestFree(const StackHeap* heap) {
  size_t room = StackHeapFreeBytes(heap);
  // A new block needs its own header, so that much of the room is not usable as payload.
  return room > sizeof(StackBlock) ? room - sizeof(StackBlock) : 0;
}
