#include "core/memory/guarded_alloc.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "platform/debugger.h"
#include "platform/page_memory.h"

namespace {

namespace pf = vkt::platform;

struct GuardedEntry {
  void* pointer;   // what GuardedAlloc returned
  char* area;      // lower guard page; null when the reservation failed
  size_t length;   // reserved bytes: guard + body + guard
  bool named;
  char name[64];
  GuardedEntry* next;
};

std::mutex g_guardedLock;
GuardedEntry* g_guarded = nullptr;  // creation order

size_t RoundToPages(size_t n) { return (n + pf::PageSize() - 1) & ~(pf::PageSize() - 1); }

void Append(GuardedEntry* entry) {
  std::lock_guard<std::mutex> hold(g_guardedLock);
  GuardedEntry** link = &g_guarded;
  while (*link) link = &(*link)->next;
  *link = entry;
}

}  // namespace

void* GuardedAlloc(size_t size, const char* name, bool report, bool stack) {
  if (size == 0) return nullptr;
  const size_t page = pf::PageSize();
  size_t body = RoundToPages(size);
  // Read+write body with the lower guard; the page above the body is closed
  // next. Stacks and heaps alike get an inaccessible lower page here: Linux
  // has no guard attribute, and a stack overflow faulting is what it is for.
  char* block = static_cast<char*>(pf::PageAllocGuarded(body + page, page));
  char* area = nullptr;
  void* result = nullptr;
  if (block) {
    if (pf::PageProtect(block + body, page, pf::PageAccess::None)) {
      area = block - page;
      result = block + body - size;
    } else {
      pf::PageFreeGuarded(block, body + page, page);
    }
  }
  (void)stack;

  if (result || (name && *name)) {
    auto* entry = static_cast<GuardedEntry*>(vktMallocOS(sizeof(GuardedEntry)));
    if (entry) {
      *entry = GuardedEntry{result, area, area ? body + 2 * page : 0, name && *name, {}, nullptr};
      if (name) vktStrLCpy(entry->name, name, sizeof entry->name);
      Append(entry);
    } else if (result) {
      // Without its list entry the block could never be released: give it back now.
      pf::PageFreeGuarded(block, body + page, page);
      result = nullptr;
    }
  }
  if (!result) {
    if (report) {
      RuntimeErrorPrintf("Out of memory in vktMallocOSGuarded allocating %d bytes", static_cast<s32>(size));
      pf::DebuggerBreakIfAttached();
    }
    MemoryOutOfMemoryMarkSet(true);
  }
  return result;
}

void GuardedFree(void* pointer) {
  if (!pointer) return;
  GuardedEntry* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_guardedLock);
    for (GuardedEntry** link = &g_guarded; *link; link = &(*link)->next) {
      if ((*link)->pointer == pointer && (*link)->area) {
        found = *link;
        *link = found->next;
        break;
      }
    }
  }
  if (!found) return;
  const size_t page = pf::PageSize();
  pf::PageFreeGuarded(found->area + page, found->length - page, page);
  vktFreeOS(found);
}

namespace {

// With the list's lock held.
bool GuardedFindLocked(const void* address, GuardedBlockInfo* out) {
  const size_t page = pf::PageSize();
  auto a = reinterpret_cast<uintptr_t>(address);
  // Blocks often sit side by side, so an address in one block's guard page is
  // also one page from its neighbour: the block that really holds it wins.
  for (size_t widen : {size_t(0), page}) {
    for (GuardedEntry* e = g_guarded; e; e = e->next) {
      if (!e->area || !e->named) continue;
      auto start = reinterpret_cast<uintptr_t>(e->area);
      if (a + widen >= start && a < start + e->length + widen) {
        if (out) {
          out->area = e->area;
          out->length = e->length;
          std::memcpy(out->name, e->name, sizeof out->name);
        }
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool GuardedFind(const void* address, GuardedBlockInfo* out) {
  std::lock_guard<std::mutex> hold(g_guardedLock);
  return GuardedFindLocked(address, out);
}

bool GuardedFindNoWait(const void* address, GuardedBlockInfo* out) {
  std::unique_lock<std::mutex> hold(g_guardedLock, std::try_to_lock);
  return hold.owns_lock() && GuardedFindLocked(address, out);
}

s32 MemoryProtect(void* address, size_t size, s32 protection) {
  if (!address || !size) return 1;
  pf::PageAccess access;
  switch (protection) {
    case 1: access = pf::PageAccess::Read; break;
    case 3: access = pf::PageAccess::ReadWrite; break;
    case 5: access = pf::PageAccess::ReadExecute; break;
    case 7: return 1;  // writable and executable at once: never
    default: access = pf::PageAccess::None; break;
  }
  const size_t page = pf::PageSize();
  auto start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  auto end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
  return pf::PageProtect(reinterpret_cast<void*>(start), end - start, access) ? 0 : 1;
}
