/*
 * Wraps the C allocator so that a failed allocation sets one process-wide atomic mark, which stays
 * set until MemoryOutOfMemoryMarkSet clears it. Success never resets it.
 */
#include "core/memory/os_memory.h"

#include <atomic>
#include <cstdlib>

#include "core/switchboard/switchboard.h"
#include "platform/debugger.h"

namespace {
std::atomic<bool> g_outOfMemory{false};
}

void* vktMallocOS(size_t size, bool report) {
  // malloc(0) may return null, so asking for one byte keeps null meaning failure only.
  void* p = std::malloc(size ? size : 1);
  if (!p) {
    if (report) {
      RuntimeErrorPrintf("Out of memory in vktMallocOS allocating %d bytes", static_cast<s32>(size));
      vkt::platform::DebuggerBreakIfAttached();
    }
    g_outOfMemory.store(true);
  }
  return p;
}

void* vktReallocOS(void* block, size_t size, bool report) {
  // A size of 0 could free the block and return null, which would look like a failure. When this
  // does fail, the old block remains valid.
  void* p = std::realloc(block, size ? size : 1);
  if (!p) {
    if (report) {
      RuntimeErrorPrintf("Out of memory in vktReallocOS allocating %d bytes", static_cast<s32>(size));
      vkt::platform::DebuggerBreakIfAttached();
    }
    g_outOfMemory.store(true);
  }
  return p;
}

void* vktCallocOS(size_t count, size_t size, bool report) {
  void* p = std::calloc(count ? count : 1, size ? size : 1);
  if (!p) {
    if (report) {
      RuntimeErrorPrintf("Out of memory in vktMallocOS allocating %d bytes", static_cast<s32>(count * size));
      vkt::platform::DebuggerBreakIfAttached();
    }
    g_outOfMemory.store(true);
  }
  return p;
}

void vktFreeOS(void* block) { std::free(block); }

bool MemoryOutOfMemoryMark() { return g_outOfMemory.load(); }
void MemoryOutOfMemoryMarkSet(bool on) { g_outOfMemory.store(on); }
