// The application's heaps: their configuration, creation and destruction, and
// the base allocation entries that serve the calling thread's current heap.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/memory/guarded_alloc.h"
#include "core/memory/memory_internal.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "platform/debugger.h"
#include "platform/system_memory.h"

namespace {

namespace pf = vkt::platform;

// Every function here indexes this one table by heap id. Value-initialising it, as MemoryInit
// does, leaves each heap with zero size, no flags and null pointers, which the rest of the code
// reads as "not created".
struct HeapTable {
  vktMemoryHeapDesc heaps[kMemoryHeapCount];
  // Counts configured sizes only, not headers or alignment bytes. HeapCreate adds and HeapRelease
  // subtracts the same h.size, so that size must not change while the block exists.
  size_t totalSize;   // bytes of all heaps created
  bool noMessage;     // [vkt] MemNoMsgOnFail
};
HeapTable g_table;

// Blocks handed out by OS_DIRECT heaps. Only these may go back to the OS heap
// through vktFreeBase/vktReallocBase: any other pointer no heap holds is the
// caller's error and must not reach free().
std::mutex g_osDirectLock;
// Made on the first OsDirectAdd; null means that no OS_DIRECT block has been handed out yet.
std::unordered_set<void*>* g_osDirectBlocks = nullptr;

void OsDirectAdd(void* p) {
  std::lock_guard<std::mutex> hold(g_osDirectLock);
  if (!g_osDirectBlocks) g_osDirectBlocks = new std::unordered_set<void*>();
  g_osDirectBlocks->insert(p);
}

// Tests and removes under one lock, so when two threads free the same pointer only one gets true
// and goes on to vktFreeOS.
bool OsDirectTake(void* p) {
  std::lock_guard<std::mutex> hold(g_osDirectLock);
  return g_osDirectBlocks && g_osDirectBlocks->erase(p) != 0;
}

// Looks without removing, so vktReallocBase can leave the old block registered when the OS cannot
// resize it.
bool OsDirectHolds(void* p) {
  std::lock_guard<std::mutex> hold(g_osDirectLock);
  return g_osDirectBlocks && g_osDirectBlocks->count(p) != 0;
}

// Formats one text, records it as the error detail and, when `show`, shows it too.
void ReportText(bool show, s32 code, s32 severity, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vktVsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign inside it is not taken for a format a
  // second time.
  ErrorReport(VKT_MODULE_MEMORY, code, severity, "%s", text);
  if (show) {
    RuntimeErrorPrintf("%s", text);
    pf::DebuggerBreakIfAttached();
  }
}

// The public entries that take a heap id must call this first: HeapCreate and the free-space
// queries index the table unchecked.
bool HeapIdValid(s32 id) {
  if (id >= 0 && id < kMemoryHeapCount) return true;
  ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_PARAM, 2, "Invalid heapID %d", id);
  return false;
}

// Testing the heap's own bit is enough, because MemoryInit copies the global MemNoMsgOnFail
// setting into each heap's flags.
bool ShowsMessages(const vktMemoryHeapDesc& h) { return !(h.flags & VKT_MEMORY_NO_MSG_ON_FAIL); }

s32 SystemFreeBytes() { return MemoryClampS32(pf::SystemMemoryAvailable()); }

// Sets up the heap's engine at the first 16-byte boundary of its block.
void LayOutHeap(vktMemoryHeapDesc& h, void* block) {
  // Rounds up: a block at 0x1008 gives 0x1017, masked to 0x1010. At most 15 bytes are skipped,
  // which the 16 spare bytes requested by HeapCreate cover.
  char* header = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  // Sets just one of the two engine pointers. Later calls pick the engine by which pointer is
  // non-null and do not look at this flag again.
  if (h.flags & VKT_MEMORY_USE_STACK_ALLOCATOR) {
    h.stack = reinterpret_cast<StackHeap*>(header);
    StackHeapInit(h.stack, header + kStackHeapHeaderBytes, static_cast<size_t>(h.size > 0 ? h.size : 0));
  } else {
    h.arena = reinterpret_cast<HeapArena*>(header);
    HeapArenaInit(h.arena, header + kHeapArenaHeaderBytes, static_cast<size_t>(h.size > 0 ? h.size : 0));
  }
}

// Returns 0 on success and 1 on failure. `report` controls only the visible message; a failure is
// recorded as an error either way.
s32 HeapCreate(s32 id, bool report) {
  vktMemoryHeapDesc& h = g_table.heaps[id];
  // An existing heap is refused, since laying out a new one over it would lose the address of its
  // block.
  if (h.arena || h.stack) {
    ErrorSet(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_STATE, 1);
    return 1;
  }
  // An OS_DIRECT heap gets no block and no engine; it only becomes active. Its pointers stay null,
  // so creating it again succeeds too.
  if (h.flags & VKT_MEMORY_OS_DIRECT) {
    h.flags &= ~VKT_MEMORY_INACTIVE;
    return 0;
  }
  // A negative size counts as 0; converted directly to size_t it would become an enormous request.
  size_t size = static_cast<size_t>(h.size > 0 ? h.size : 0);
  // Must follow the same flag as LayOutHeap, or the engine's header would take space meant for the
  // heap's bytes.
  size_t header = (h.flags & VKT_MEMORY_USE_STACK_ALLOCATOR) ? kStackHeapHeaderBytes : kHeapArenaHeaderBytes;
  char name[16];
  vktSnprintf(name, sizeof name, "heap%d", id);
  void* block = GuardedAlloc(size + header + 16, name, false, false);
  if (!block) {
    if (report) {
      RuntimeErrorPrintf("Out of system memory creating game heap %d [%d bytes] (%d bytes free)", id, h.size,
                         SystemFreeBytes());
      pf::DebuggerBreakIfAttached();
    }
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_NO_MEM, 2,
                "Out of system memory creating game heap %d [%d bytes] (%d bytes free)", id, h.size, SystemFreeBytes());
    return 1;
  }
  // Fresh pages from the OS read as zero already; nothing to clear.
  g_table.totalSize += size;
  // The unrounded address is kept because HeapRelease passes it to GuardedFree; the engine's
  // header may start up to 15 bytes later.
  h.block = block;
  LayOutHeap(h, block);
  h.flags &= ~VKT_MEMORY_INACTIVE;
  return 0;
}

// Works on a heap that was never created as well: with null pointers it only sets INACTIVE. Size
// and flags stay, so vktMemoryHeapCreate can build the heap again from the same configuration.
void HeapRelease(vktMemoryHeapDesc& h) {
  // Must come before GuardedFree, because the arena's header lies inside the block being freed.
  if (h.arena) HeapArenaRelease(h.arena);
  if (h.block) {
    GuardedFree(h.block);
    g_table.totalSize -= static_cast<size_t>(h.size > 0 ? h.size : 0);
  }
  h.block = nullptr;
  h.arena = nullptr;
  h.stack = nullptr;
  h.flags |= VKT_MEMORY_INACTIVE;
}

s32 HeapUsedBytes(s32 id) { return g_table.heaps[id].size - MemoryHeapFreeBytes(id); }

// Compares a piece of text that need not end in a null. Only `name` is raised to upper case, so
// `flag` must be upper case already: "os_direct" matches "OS_DIRECT", while "INACT" fails on
// length.
bool NameMatches(const char* name, size_t length, const char* flag) {
  if (std::strlen(flag) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != flag[i]) return false;
  }
  return true;
}

// "MemSize%d" from section VKT, else CORE; heap 0 also takes the plain "MemSize".
s32 ReadHeapSize(s32 id) {
  ErrorSuppressScope quiet;  // a missing setting is no error of the caller's
  char key[16];
  vktSnprintf(key, sizeof key, "MemSize%d", id);
  s32 size = 0;
  if (ConfigGetIntEither("VKT", "CORE", key, &size) != 0) {
    size = 0;
    if (id == 0 && ConfigGetIntEither("VKT", "CORE", "MemSize", &size) != 0) size = 0;
  }
  // Rounds up to a multiple of 4, so 1001 becomes 1004. A value such as 0x7FFFFFFD wraps to a
  // negative number here, and the test on the next line, which must therefore come second,
  // replaces it with the default.
  if (size > 0) size = static_cast<s32>((static_cast<u32>(size) + 3u) & ~3u);
  // A configured 0 or negative size also lands here, so heaps 0 and 7 are turned off with the
  // INACTIVE flag and not by size. The other heaps get 0 and are not created at startup.
  if (size <= 0) size = id == 0 ? 0x300000 : id == 7 ? 51200 : 0;
  return size;
}

u32 ReadHeapFlags(s32 id) {
  char key[16];
  vktSnprintf(key, sizeof key, "MemFlags%d", id);
  char text[256];
  {
    // The scope closes before the text is parsed, so only the lookup of a missing setting is kept
    // quiet.
    ErrorSuppressScope quiet;
    if (ConfigGetStringEither("VKT", "CORE", key, text) != 0) return 0;
  }
  return MemoryParseHeapFlags(text, key);
}

}  // namespace

vktMemoryHeapDesc* MemoryHeapTable() { return g_table.heaps; }
bool MemoryGlobalNoMessage() { return g_table.noMessage; }

// Returns 0 for a heap with no engine, which includes OS_DIRECT heaps. The id must be valid.
s32 MemoryHeapFreeBytes(s32 id) {
  const vktMemoryHeapDesc& h = g_table.heaps[id];
  if (h.arena) {
    HeapArenaStats stats;
    HeapArenaInfo(h.arena, &stats);
    size_t used = stats.inUse - h.arena->fenceBytes;  // fence posts are bookkeeping, not use
    // With a size of 51200, 10080 bytes in use and 80 of them fences, 41200 are free. When use
    // reaches or passes the configured size the result is 0, never negative.
    return h.size > 0 && used < static_cast<size_t>(h.size) ? h.size - static_cast<s32>(used) : 0;
  }
  if (h.stack) return MemoryClampS32(StackHeapFreeBytes(h.stack));
  return 0;
}

s32 MemoryHeapLargestFree(s32 id) {
  const vktMemoryHeapDesc& h = g_table.heaps[id];
  if (h.arena) {
    // Consolidation comes before measuring, so this query works on the arena and is not a plain
    // read.
    HeapArenaConsolidate(h.arena);
    HeapArenaStats stats;
    HeapArenaInfo(h.arena, &stats);
    return MemoryClampS32(stats.largestFree);
  }
  if (h.stack) return MemoryClampS32(StackHeapLargestFree(h.stack));
  return 0;
}

// Names are separated by ',' or '|', and empty pieces are skipped. An unknown name is reported and
// ignored while the others still count: "inactive|foo|OS_DIRECT" yields the INACTIVE and OS_DIRECT
// bits.
u32 MemoryParseHeapFlags(const char* text, const char* settingName) {
  static const struct {
    const char* name;
    u32 bit;
  } kFlags[] = {{"NO_MSG_ON_FAIL", VKT_MEMORY_NO_MSG_ON_FAIL},
                {"USE_STACK_ALLOCATOR", VKT_MEMORY_USE_STACK_ALLOCATOR},
                {"INACTIVE", VKT_MEMORY_INACTIVE},
                {"OS_DIRECT", VKT_MEMORY_OS_DIRECT}};
  u32 flags = 0;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;  // white space only before a name
    const char* start = p;
    while (*p && *p != ',' && *p != '|') ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length) {
      bool known = false;
      for (const auto& f : kFlags) {
        if (NameMatches(start, length, f.name)) {
          flags |= f.bit;
          known = true;
        }
      }
      if (!known) {
        char name[256];
        // The piece is not null-terminated in the text, so the copy is bounded by its length plus
        // the terminator: 8 for a seven-letter name, and the buffer size for a very long one.
        vktStrLCpy(name, start, static_cast<s32>(length + 1 < sizeof name ? length + 1 : sizeof name));
        RuntimeErrorPrintf("Invalid flag %s in %s setting", name, settingName);
        pf::DebuggerBreakIfAttached();
      }
    }
    // Steps over the separator but stays on the final null, which ends the outer loop.
    if (*p) ++p;
  }
  return flags;
}

s32 MemoryInit() {
  for (vktMemoryHeapDesc& h : g_table.heaps) {
    // Blocks left from an earlier run must go before the table is reset, since the reset wipes
    // their only recorded addresses.
    if (h.block) HeapRelease(h);
  }
  g_table = HeapTable{};
  {
    ErrorSuppressScope quiet;
    g_table.noMessage = ConfigGetRuntimeBoolDefault("MemNoMsgOnFail", 0) != 0;
  }
  for (s32 id = 0; id < kMemoryHeapCount; ++id) {
    vktMemoryHeapDesc& h = g_table.heaps[id];
    h.size = ReadHeapSize(id);
    h.flags = ReadHeapFlags(id);
    if (g_table.noMessage) h.flags |= VKT_MEMORY_NO_MSG_ON_FAIL;
    // A skipped heap keeps its size and flags in the table, so vktMemoryHeapCreate can still
    // create it later. An OS_DIRECT heap also needs a size above 0 to become active here.
    if (h.size <= 0 || (h.flags & VKT_MEMORY_INACTIVE)) {
      h.flags |= VKT_MEMORY_INACTIVE;
      continue;
    }
    // Heaps already made stay in the table after a failure; MemoryTerminate or the next MemoryInit
    // releases them.
    if (HeapCreate(id, false) != 0) return 1;
  }
  // A trial allocation: initialisation succeeds only if the OS heap can still serve a request once
  // the heaps have taken their memory.
  void* probe = vktMallocOS(70000);
  if (!probe) {
    MemoryOutOfMemoryMarkSet(true);
    return 1;
  }
  vktFreeOS(probe);
  MemoryThreadAttach();
  return 0;
}

void MemoryTerminate() {
  for (s32 id = 0; id < kMemoryHeapCount; ++id) {
    vktMemoryHeapDesc& h = g_table.heaps[id];
    if (!h.arena && !h.stack) {
      ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_STATE, 2, "heap %d not initialised", id);
    }
    HeapRelease(h);
  }
  g_table.totalSize = 0;
  MemoryThreadDetach();
}

VKT_API s32 vktMemoryHeapCreate(s32 heapId) {
  if (!HeapIdValid(heapId)) return 1;
  return HeapCreate(heapId, ShowsMessages(g_table.heaps[heapId]));
}

// Returns 0 when the heap is gone. With `onlyIfEmpty` false the heap goes even if blocks are live,
// and pointers into it become invalid.
VKT_API s32 vktMemoryHeapDestroy(s32 heapId, vktBool onlyIfEmpty) {
  if (!HeapIdValid(heapId)) return 1;
  vktMemoryHeapDesc& h = g_table.heaps[heapId];
  bool empty;
  if (h.arena) {
    HeapArenaConsolidate(h.arena);
    empty = HeapArenaIsEmpty(h.arena);
  } else if (h.stack) {
    // The top returns to the base once every block is freed, because StackHeapFree also drops the
    // free blocks lying under the one it pops.
    empty = h.stack->top == h.stack->base;
  } else {
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_STATE, 2, "heap %d not initialised", heapId);
    return 1;
  }
  if (empty || !onlyIfEmpty) {
    HeapRelease(h);
    return 0;
  }
  ReportText(ShowsMessages(h), VKT_MEMORY_ERR_INVALID_STATE, 2, "Attempt to destroy non-empty heap %d (%d bytes used)",
             heapId, HeapUsedBytes(heapId));
  return 1;
}

// Gives the start of the whole block, header included, and not the first allocatable byte. An
// OS_DIRECT heap has no block and ends in the error.
VKT_API void* vktMemoryHeapAddress(s32 heapId) {
  if (!HeapIdValid(heapId)) return nullptr;
  const vktMemoryHeapDesc& h = g_table.heaps[heapId];
  if (!h.block) {
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_STATE, 2, "heap %d not initialised", heapId);
    return nullptr;
  }
  return h.block;
}

VKT_API void* vktMallocBase(size_t bytes) {
  // Messages print the request as the 32-bit value the application passed.
  s32 size = static_cast<s32>(bytes);
  s32 id = MemoryThreadStateGet().currentHeap;
  vktMemoryHeapDesc& h = g_table.heaps[id];
  bool show = ShowsMessages(h);
  void* p = nullptr;
  if (h.flags & VKT_MEMORY_OS_DIRECT) {
    p = vktMallocOS(bytes, show);
    if (p) {
      // Registration is what lets vktFreeBase and vktReallocBase accept this pointer later, since
      // no heap's address range contains it.
      OsDirectAdd(p);
      return p;
    }
    MemoryOutOfMemoryMarkSet(true);
    ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_NO_MEM, 2, "heap %d failed to allocate %d bytes", id, size);
    return nullptr;
  }
  if (h.arena) {
    p = HeapArenaMalloc(h.arena, bytes);
  } else if (h.stack) {
    p = StackHeapAlloc(h.stack, static_cast<s64>(bytes));
  } else {
    ReportText(show, VKT_MEMORY_ERR_INVALID_STATE, 2, "vktMallocBase [%d bytes] failed because heap %d is not created",
               size, id);
    return nullptr;
  }
  if (p) return p;
  // Both figures are read once, so the recorded error and the visible message agree.
  s32 freeBytes = MemoryHeapFreeBytes(id);
  s32 largest = MemoryHeapLargestFree(id);
  ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_NO_MEM, 2, "heap %d failed to allocate %d bytes (%d free, %d LFB)", id,
              size, freeBytes, largest);
  if (show) {
    char setting[16];
    if (id == 0) {
      vktStrLCpy(setting, "MemSize", sizeof setting);
    } else {
      vktSnprintf(setting, sizeof setting, "MemSize%d", id);
    }
    RuntimeErrorPrintf(
        "Heap %d out of memory. Allocating %d bytes but only %d available (%d LFB). \nIncrease kcf setting [vkt] %s "
        "(current value is %d).",
        id, size, freeBytes, largest, setting, h.size);
    pf::DebuggerBreakIfAttached();
  }
  return nullptr;
}

// The owner is found by address and not through the thread's current heap, so a block stays in its
// heap whichever heap is current now. A null pointer is a plain allocation from the current heap.
VKT_API void* vktReallocBase(void* pointer, size_t bytes) {
  if (!pointer) return vktMallocBase(bytes);
  s32 size = static_cast<s32>(bytes);
  for (s32 id = 0; id < kMemoryHeapCount; ++id) {
    vktMemoryHeapDesc& h = g_table.heaps[id];
    void* p = nullptr;
    if (h.arena && HeapArenaContains(h.arena, pointer)) {
      HeapArenaFault fault = HeapArenaFault::None;
      p = HeapArenaRealloc(h.arena, pointer, bytes, &fault);
      if (fault != HeapArenaFault::None) break;  // not a live block: reported below
    } else if (h.stack && StackHeapContains(h.stack, pointer)) {
      if (!StackHeapOwns(h.stack, pointer)) break;  // not a live block: reported below
      p = StackHeapRealloc(h.stack, pointer, static_cast<s64>(bytes));
    } else {
      continue;
    }
    // The pointer was a live block here, so null means the heap had no room for the new size.
    if (!p) {
      ReportText(ShowsMessages(h), VKT_MEMORY_ERR_NO_MEM, 2,
                 "vkt vktReallocBase failed on heap %d allocating %d bytes (%d free, %d LFB)", id, size,
                 MemoryHeapFreeBytes(id), MemoryHeapLargestFree(id));
    }
    return p;
  }
  if (OsDirectHolds(pointer)) {
    // The block does not tell which OS_DIRECT heap it came from, so the global setting decides
    // instead of a heap's flag.
    bool show = !g_table.noMessage;
    void* p = vktReallocOS(pointer, bytes, show);
    if (p) {
      // The entry is swapped only after success; a failed resize leaves the old block valid and
      // still registered.
      OsDirectTake(pointer);
      OsDirectAdd(p);
    }
    return p;
  }
  ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_PTR, 2, "");
  if (!g_table.noMessage) {
    RuntimeErrorPrintf("Invalid pointer %p passed to vktReallocBase", pointer);
    pf::DebuggerBreakIfAttached();
  }
  return nullptr;
}

// Searches the heaps by address first, then the OS_DIRECT set. A pointer found in neither is
// reported and never reaches the OS heap.
VKT_API void vktFreeBase(void* pointer) {
  if (!pointer) return;
  for (s32 id = 0; id < kMemoryHeapCount; ++id) {
    vktMemoryHeapDesc& h = g_table.heaps[id];
    if (h.arena && HeapArenaContains(h.arena, pointer)) {
      HeapArenaFault fault = HeapArenaFree(h.arena, pointer);
      if (fault == HeapArenaFault::None) return;
      ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_PTR, 2, "");
      if (fault == HeapArenaFault::DoubleFree) {
        RuntimeErrorPrintf("Double free of %p passed to vktFreeBase (heap %d)", pointer, id);
      } else {
        RuntimeErrorPrintf("Invalid pointer %p passed to vktFreeBase", pointer);
      }
      pf::DebuggerBreakIfAttached();
      return;
    }
    if (h.stack && StackHeapContains(h.stack, pointer)) {
      if (StackHeapFree(h.stack, pointer)) return;
      break;  // inside the region but no block of it
    }
  }
  // Taken out of the set before the memory is freed: afterwards the OS could give the same address
  // to another thread, whose new entry would then be the one removed.
  if (OsDirectTake(pointer)) {
    vktFreeOS(pointer);
    return;
  }
  ErrorReport(VKT_MODULE_MEMORY, VKT_MEMORY_ERR_INVALID_PTR, 2, "");
  RuntimeErrorPrintf("Invalid pointer %p passed to vktFreeBase", pointer);
  pf::DebuggerBreakIfAttached();
}
