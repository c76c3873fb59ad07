// The per-thread side of the Memory module: the current heap, the user memory
// manager behind vktMalloc/vktRealloc/vktFree, and the property entries.
#include "core/error/error_store.h"
#include "core/memory/memory_internal.h"
#include "core/switchboard/switchboard.h"

namespace {

// Serves as the fallback table, so the allocation entries can call through the manager without a
// separate path for threads that set none.
constexpr vktUserMemMgr kDefaultManager{vktMallocBase, vktReallocBase, vktFreeBase};

// Constant-initialised, so a thread the thread module never attached (or the
// loader's thread before MemoryInit) still allocates from heap 0.
thread_local MemoryThreadState t_memory{0, kDefaultManager};

// Gates the three allocation entries: while the subsystem is off, the user manager isn't reached
// either, and the error is recorded.
bool MemoryIsOn() {
  if (SubsystemIsOn(SUBSYS_MEMORY)) return true;
  ErrorSet(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_UNAVAIL, 1);
  return false;
}

}  // namespace

// The reference is to the calling thread's own state, so it must not be kept beyond that thread's
// life.
MemoryThreadState& MemoryThreadStateGet() { return t_memory; }

void MemoryThreadAttach() { t_memory = MemoryThreadState{0, kDefaultManager}; }

void MemoryThreadDetach() { t_memory = MemoryThreadState{0, kDefaultManager}; }

VKT_API void* vktMalloc(size_t size) {
  if (!MemoryIsOn()) return nullptr;
  return t_memory.manager.malloc(size);
}

VKT_API void* vktRealloc(void* pointer, size_t size) {
  if (!MemoryIsOn()) return nullptr;
  return t_memory.manager.realloc(pointer, size);
}

VKT_API void vktFree(void* pointer) {
  if (!MemoryIsOn()) return;
  // Null stops here, so a user manager's free never receives it from this entry; vktRealloc does
  // pass null on.
  if (pointer) t_memory.manager.free(pointer);
}

VKT_API s32 vktMemorySetUserMemMgr(const vktUserMemMgr* manager) {
  if (!manager) {
    t_memory.manager = kDefaultManager;
    return 0;
  }
  // All three are required because the entries call them unchecked. A rejected table leaves the
  // previous manager in force.
  if (!manager->malloc || !manager->realloc || !manager->free) {
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 2, "NULL ptr argument");
    return 1;
  }
  // Copies the table, so the caller's struct need not outlive this call.
  t_memory.manager = *manager;
  return 0;
}

VKT_API s32 vktMemoryGetUserMemMgr(vktUserMemMgr* out) {
  if (!out) {
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 2, "NULL ptr argument");
    return 1;
  }
  *out = t_memory.manager;
  return 0;
}

VKT_API s32 vktMemoryGetInt(s32 property) {
  s32 id = t_memory.currentHeap;
  const vktMemoryHeapDesc& h = MemoryHeapTable()[id];
  switch (property) {
    case VKT_MEMORY_CURRENT_HEAP: return id;
    case VKT_MEMORY_HEAP_SIZE: return h.size;
    case VKT_MEMORY_HEAP_FREE: return MemoryHeapFreeBytes(id);
    // A heap with neither arena nor stack reports 0 used, not its configured size. Otherwise, size
    // 1000 with 400 free gives 600.
    case VKT_MEMORY_HEAP_USED: return h.arena || h.stack ? h.size - MemoryHeapFreeBytes(id) : 0;
    case VKT_MEMORY_HEAP_LARGEST_FREE: return MemoryHeapLargestFree(id);
    case VKT_MEMORY_HEAP_FLAGS: return static_cast<s32>(h.flags);
    default:
      ErrorSet(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 1);
      return -1;
  }
}

VKT_API s32 vktMemorySetInt(s32 property, s32 value) {
  if (property != VKT_MEMORY_CURRENT_HEAP) {
    ErrorSet(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 1);
    return 1;
  }
  // Accepts 0 to 7, keeping the index valid for the heap table; 8 is refused and the current heap
  // stays.
  if (value < 0 || value >= kMemoryHeapCount) {
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 2, "Invalid heapID %d", value);
    return 1;
  }
  t_memory.currentHeap = value;
  return 0;
}

VKT_API s32 vktMemoryGetError() { return ErrorGet(VKT_MODULE_MEMORY); }
VKT_API const char* vktMemoryGetErrorString() { return ErrorGetString(VKT_MODULE_MEMORY); }
