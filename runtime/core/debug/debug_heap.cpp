/*
 * Hands out one block of debug memory, allocated on the first successful request and kept in an
 * atomic pointer that later requests return directly. The size is read from the configuration, and
 * the block comes from the installed allocator or, with none set, the guarded one. Extension users
 * reach both functions through a constant table registered under two names.
 */
#include "core/debug/debug_heap.h"

#include <atomic>

#include "core/config/config.h"
#include "core/switchboard/switchboard.h"
#include "core/memory/guarded_alloc.h"
#include "platform/debugger.h"

namespace {

constexpr s32 kDefaultDebugHeapSize = 0x500000;

std::atomic<void*> g_heap{nullptr};
DebugGuardedAllocFn g_alloc = nullptr;

// A guarded block of the memory module, which reports its own failure too.
void* GuardedBlock(size_t size, const char* name) { return GuardedAlloc(size, name, true, false); }

}  // namespace

s32 DebugHeapSize() { return ConfigGetRuntimeIntDefault("MemSizeDebug", kDefaultDebugHeapSize); }

void* DebugHeapGet() {
  if (void* heap = g_heap.load()) return heap;
  const s32 size = DebugHeapSize();
  // A size of zero or less skips the allocator and ends in the same error report as a failed
  // allocation.
  void* heap = size > 0 ? (g_alloc ? g_alloc : GuardedBlock)(static_cast<size_t>(size), "debugheap") : nullptr;
  if (!heap) {
    // A later call tries again.
    RuntimeErrorPrintf("Out of memory allocating %d bytes for debug heap. Debug heap is not available.", size);
    vkt::platform::DebuggerBreakIfAttached();
    return nullptr;
  }
  g_heap.store(heap);
  return heap;
}

const DebugHeapTable kDebugHeapTable{DebugHeapGet, DebugHeapSize};

void DebugHeapRegister(ExtRegisterFn registerExtension) {
  if (!registerExtension) return;
  for (const char* name : {"vktDebugHeap", "vktExtDebugHeap"})
    registerExtension(name, &kDebugHeapTable, sizeof kDebugHeapTable, nullptr, nullptr, nullptr, 0);
}

// Matters only until a block exists, since DebugHeapGet returns the stored one first.
void DebugHeapInstallAllocator(DebugGuardedAllocFn alloc) { g_alloc = alloc; }
