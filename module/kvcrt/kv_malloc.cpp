// The allocator chain: the per-thread allocation tables, the module's malloc
// family, the C-library layer's private heap-7 allocator and the malloc router.
#include "kvcrt/kv_malloc.h"

#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_thread_specific.h"

namespace {

constexpr s32 kCrtHeap = 7;
constexpr s32 kMemoryCurrentHeap = 0;

const KvMallocTable kDefaultTable = {vktMallocBase, vktReallocBase, vktFreeBase};

// The record vktMemorySetUserMemMgr takes: the three functions vktMalloc,
// vktRealloc and vktFree of the runtime call for this thread.
struct UserMemoryManager {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};
const UserMemoryManager kModuleMemoryManager = {kvcrt::malloc, kvcrt::realloc, kvcrt::free};

s32 g_tableKey = -1;
bool g_crtUp = false;

bool ThreadHasSlot() {
  s32 id = KvThreadSelf();
  return id >= kKvThreadFirstId && id < kKvThreadFirstId + kKvThreadSlots;
}

// The calling thread's table, made on its first use; null when the thread can
// hold none (the layer is not started, or the runtime does not know the
// thread): such a thread allocates through the defaults.
KvMallocTable* TableOfThread() {
  if (g_tableKey < 0) return nullptr;
  if (auto* table = static_cast<KvMallocTable*>(KvThreadSpecificGet(g_tableKey))) return table;
  if (!ThreadHasSlot()) return nullptr;
  auto* table = static_cast<KvMallocTable*>(KvCrtMalloc(sizeof(KvMallocTable)));
  if (!table) return nullptr;
  if (KvThreadSpecificSet(g_tableKey, table) != 0) {
    KvCrtFree(table);
    return nullptr;
  }
  *table = kDefaultTable;
  // The runtime's vktMalloc family of this thread now lands in this chain too.
  vktMemorySetUserMemMgr(reinterpret_cast<const vktUserMemMgr*>(&kModuleMemoryManager));
  return table;
}

const KvMallocTable& CurrentTable() {
  KvMallocTable* table = TableOfThread();
  return table ? *table : kDefaultTable;
}

}  // namespace

namespace kvcrt {

void* malloc(size_t size) { return CurrentTable().malloc(size); }
void* realloc(void* block, size_t size) { return CurrentTable().realloc(block, size); }
void free(void* block) { CurrentTable().free(block); }

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  void* block = malloc(count * size);
  if (block) std::memset(block, 0, count * size);
  return block;
}

}  // namespace kvcrt

s32 KvMallocTableGet(KvMallocTable* out) {
  const KvMallocTable& table = CurrentTable();
  if (out) *out = table;
  return 0;
}

s32 KvMallocTableSet(const KvMallocTable* table) {
  if (KvMallocTable* own = TableOfThread()) *own = table ? *table : kDefaultTable;
  return 0;
}

void KvMallocTableKeyCreate() {
  if (g_tableKey < 0) g_tableKey = KvThreadKeyCreate(KvCrtFree);
  TableOfThread();
}

bool KvCrtIsUp() { return g_crtUp; }
void KvCrtSetUp(bool up) { g_crtUp = up; }

namespace {

// Runs a runtime heap function with heap 7 selected for the calling thread.
template <typename Allocate>
void* OnCrtHeap(size_t size, Allocate allocate) {
  s32 previous = vktMemoryGetInt(kMemoryCurrentHeap);
  vktMemorySetInt(kMemoryCurrentHeap, kCrtHeap);
  void* block = allocate();
  if (!block) {
    KvErrorShow("CRT out of memory (%d)", static_cast<s32>(size));
    if (vktDebugIsDebuggerPresent()) __asm__ volatile("int3");
  }
  if (previous >= 0) vktMemorySetInt(kMemoryCurrentHeap, previous);
  return block;
}

}  // namespace

void* KvCrtMalloc(size_t size) {
  return OnCrtHeap(size, [size] { return vktMallocBase(size); });
}

void* KvCrtRealloc(void* block, size_t size) {
  return OnCrtHeap(size, [block, size] { return vktReallocBase(block, size); });
}

void KvCrtFree(void* block) {
  if (block) vktFreeBase(block);
}

// ---- The malloc router ----

namespace {
CKvDefaultMallocRouter g_defaultRouter;
CKvDefaultMallocRouter* g_currentRouter = nullptr;
}  // namespace

CKvDefaultMallocRouter::~CKvDefaultMallocRouter() {
  if (g_currentRouter == this) g_currentRouter = nullptr;
}
void* CKvDefaultMallocRouter::Alloc(size_t size, size_t) { return kvcrt::malloc(size); }
void CKvDefaultMallocRouter::Free(void* block, size_t) { kvcrt::free(block); }
void* CKvDefaultMallocRouter::Realloc(void* block, size_t newSize, size_t) { return kvcrt::realloc(block, newSize); }

CKvDefaultMallocRouter* KvMallocRouterCurrent() {
  if (!g_currentRouter) g_currentRouter = &g_defaultRouter;
  return g_currentRouter;
}

void KvMallocRouterSetCurrent(CKvDefaultMallocRouter* router) { g_currentRouter = router; }

void* KvMallocRouterRealloc(void* block, size_t newSize, size_t elementSize) {
  return KvMallocRouterCurrent()->Realloc(block, newSize, elementSize);
}

void KvMallocRouterFree(void* block, size_t elementSize) { KvMallocRouterCurrent()->Free(block, elementSize); }
