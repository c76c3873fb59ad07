// The loader heap: the runtime's own small heap, alive for a whole run of the
// loader, usable from any thread. It starts at 30000 bytes and grows by OS
// segments, because the runtime cannot know up front how many records the
// modules and applications of a run will need.
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/memory/heap_arena.h"
#include "core/memory/memory.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "platform/debugger.h"

namespace {

namespace pf = vkt::platform;

constexpr s32 kLoaderHeapBytes = 30000;

struct LoaderHeap {
  void* block;       // from the OS heap: header + region
  HeapArena* arena;  // null until LoaderHeapInit
};
LoaderHeap g_loader;
std::mutex g_loaderLock;

// Callers hold g_loaderLock.
bool EnsureLoaderHeap() {
  if (g_loader.arena) return true;
  size_t bytes = kHeapArenaHeaderBytes + kLoaderHeapBytes + 16;
  void* block = vktMallocOS(bytes, true);
  if (!block) return false;
  std::memset(block, 0, bytes);
  char* header = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  auto* arena = reinterpret_cast<HeapArena*>(header);
  HeapArenaInit(arena, header + kHeapArenaHeaderBytes, kLoaderHeapBytes);
  HeapArenaSetGrowable(arena, true);
  g_loader = LoaderHeap{block, arena};
  return true;
}

}  // namespace

void LoaderHeapInit() {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  // The module's globals are the memory state block of this run of the loader.
  vktStateBlockInit(STATE_MEMORY, nullptr, 0);
  EnsureLoaderHeap();
}

void LoaderHeapTerminate() {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  if (!g_loader.arena) return;
  HeapArenaRelease(g_loader.arena);
  vktFreeOS(g_loader.block);
  g_loader = LoaderHeap{};
  vktStateBlockClear(STATE_MEMORY, nullptr, 0);
}

void* vktLoaderHeapAlloc(size_t size) {
  void* p = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_loaderLock);
    if (EnsureLoaderHeap()) p = HeapArenaMalloc(g_loader.arena, size);
  }
  if (!p) {
    RuntimeErrorPrintf("Internal out of memory in vkt loader heap [alloc size = %d] [total=%d]", static_cast<s32>(size),
                       kLoaderHeapBytes);
    pf::DebuggerBreakIfAttached();
    return nullptr;
  }
  std::memset(p, 0, size);
  return p;
}

void* vktLoaderHeapRealloc(void* pointer, size_t size) {
  void* p = nullptr;
  bool fault = false;
  {
    std::lock_guard<std::mutex> hold(g_loaderLock);
    if (!g_loader.arena || !pointer || !HeapArenaContains(g_loader.arena, pointer)) return nullptr;
    HeapArenaFault found = HeapArenaFault::None;
    p = HeapArenaRealloc(g_loader.arena, pointer, size, &found);
    fault = found != HeapArenaFault::None;
  }
  if (fault) {
    RuntimeErrorPrintf("Invalid pointer %p passed to vktLoaderHeapRealloc", pointer);
    pf::DebuggerBreakIfAttached();
  } else if (!p) {
    RuntimeErrorPrintf("Internal out of memory in vkt loader heap [alloc size = %d]", static_cast<s32>(size));
    pf::DebuggerBreakIfAttached();
  }
  return p;
}

void vktLoaderHeapFree(void* pointer) {
  HeapArenaFault fault = HeapArenaFault::None;
  {
    std::lock_guard<std::mutex> hold(g_loaderLock);
    if (!g_loader.arena || !pointer || !HeapArenaContains(g_loader.arena, pointer)) return;
    fault = HeapArenaFree(g_loader.arena, pointer);
  }
  if (fault == HeapArenaFault::DoubleFree) {
    RuntimeErrorPrintf("Double free of %p passed to vktLoaderHeapFree", pointer);
    pf::DebuggerBreakIfAttached();
  } else if (fault == HeapArenaFault::NotAChunk) {
    RuntimeErrorPrintf("Invalid pointer %p passed to vktLoaderHeapFree", pointer);
    pf::DebuggerBreakIfAttached();
  }
}

bool LoaderHeapContains(const void* pointer) {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  return g_loader.arena && HeapArenaContains(g_loader.arena, pointer);
}

// For tests and diagnostics: the loader heap's statistics and consistency.
bool LoaderHeapCheck(HeapArenaStats* stats, char* why, size_t whySize) {
  std::lock_guard<std::mutex> hold(g_loaderLock);
  if (!g_loader.arena) return false;
  if (stats) HeapArenaInfo(g_loader.arena, stats);
  return HeapArenaCheck(g_loader.arena, why, whySize);
}
