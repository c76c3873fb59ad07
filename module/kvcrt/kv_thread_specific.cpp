// Thread-specific values by runtime thread descriptor (see kv_thread_specific.h).
#include "kvcrt/kv_thread_specific.h"
#include "vkt/vkt_name_hash.h"

#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

namespace {

// The runtime's thread extension as the module sees it: 19 entries in table
// order; this layer calls entry 4 (the calling thread's descriptor).
constexpr s32 kThreadExtEntries = 19;
constexpr s32 kThreadExtGetCurrent = 4;
constexpr s32 kThreadExtLockCreate = 9;
constexpr s32 kThreadExtLockDestroy = 10;
constexpr s32 kThreadExtLockAcquire = 11;
constexpr s32 kThreadExtLockRelease = 12;

struct ThreadExtension {
  bool tried;
  bool bound;
  void* entries[kThreadExtEntries];
};
ThreadExtension g_threadExt;

struct ThreadKey {
  bool inUse;
  void (*destructor)(void*);
};
ThreadKey g_keys[kKvThreadKeys];
// One block of kKvThreadKeys values per known thread, made on the thread's first store.
void** g_values[kKvThreadSlots];

// djb2 with A-Z folded to a-z: the extension registry's name hash.
u32 FoldedNameHash(const char* name) { return vktNameHashFolded(name); }

// Slot of the calling thread, or -1 when it has none.
s32 SelfSlot() {
  s32 id = KvThreadSelf();
  if (id < kKvThreadFirstId || id >= kKvThreadFirstId + kKvThreadSlots) return -1;
  return id - kKvThreadFirstId;
}

}  // namespace

bool KvThreadExtensionAvailable() {
  if (!g_threadExt.tried) {
    g_threadExt.tried = true;
    g_threadExt.bound =
        vktExtGetHash(FoldedNameHash("vktThread"), g_threadExt.entries, sizeof(g_threadExt.entries)) == 0 &&
        g_threadExt.entries[kThreadExtGetCurrent] != nullptr;
  }
  return g_threadExt.bound;
}

s32 KvThreadSelf() {
  if (!KvThreadExtensionAvailable()) return kKvThreadFirstId;
  return reinterpret_cast<s32 (*)()>(g_threadExt.entries[kThreadExtGetCurrent])();
}

namespace {
template <typename Function>
Function ThreadEntry(s32 index) {
  if (!KvThreadExtensionAvailable()) return nullptr;
  return reinterpret_cast<Function>(g_threadExt.entries[index]);
}
}  // namespace

s32 KvThreadLockCreate() {
  auto create = ThreadEntry<s32 (*)()>(kThreadExtLockCreate);
  return create ? create() : 0;
}

s32 KvThreadLockDestroy(s32 lock) {
  auto destroy = ThreadEntry<s32 (*)(s32)>(kThreadExtLockDestroy);
  return destroy ? destroy(lock) : 1;
}

s32 KvThreadLockAcquire(s32 lock, s32 timeoutMs) {
  auto acquire = ThreadEntry<s32 (*)(s32, s32)>(kThreadExtLockAcquire);
  return acquire ? acquire(lock, timeoutMs) : 1;
}

s32 KvThreadLockRelease(s32 lock) {
  auto release = ThreadEntry<s32 (*)(s32)>(kThreadExtLockRelease);
  return release ? release(lock) : 1;
}

s32 KvThreadKeyCreate(void (*destructor)(void*)) {
  for (s32 key = 0; key < kKvThreadKeys; ++key) {
    if (g_keys[key].inUse) continue;
    g_keys[key] = {true, destructor};
    for (void** block : g_values)
      if (block) block[key] = nullptr;
    return key;
  }
  return -1;
}

void KvThreadKeyDelete(s32 key) {
  if (key >= 0 && key < kKvThreadKeys) g_keys[key] = {};
}

s32 KvThreadSpecificSet(s32 key, void* value) {
  if (key < 0 || key >= kKvThreadKeys || !g_keys[key].inUse) return -1;
  s32 slot = SelfSlot();
  if (slot < 0) return -1;
  // Only the owning thread creates or writes its block, so no lock is needed here.
  if (!g_values[slot]) {
    void** block = static_cast<void**>(KvCrtMalloc(sizeof(void*) * kKvThreadKeys));
    if (!block) return -1;
    std::memset(block, 0, sizeof(void*) * kKvThreadKeys);
    g_values[slot] = block;
  }
  g_values[slot][key] = value;
  return 0;
}

void* KvThreadSpecificGet(s32 key) {
  if (key < 0 || key >= kKvThreadKeys || !g_keys[key].inUse) return nullptr;
  s32 slot = SelfSlot();
  if (slot < 0 || !g_values[slot]) return nullptr;
  return g_values[slot][key];
}
