// The game module's door to the runtime: one call function per runtime entry,
// each jumping through the module's binding table, filled at load from the
// host's API table by name hash. All module code calls the runtime (GL and EGL
// included) through these and never through a system header or a link-time import.
#pragma once

#include "vkt/vkt_api_list.h"
#include "vkt/vkt_api_table.h"

// One entry of the binding table.
struct KvApiBinding {
  const char* name;    // the entry's name
  KvApiBinding* next;  // next entry of the same hash bucket during a binding
  void* function;      // the host's live entry point; null while unbound
  u32 hash;            // djb2 of the name, computed at binding
};

enum KvApiIndex : s32 {
#define KV_API_INDEX(ret, name, impl, params, args, flags, fallback, module, fail) KV_API_INDEX_##name,
  VKT_API_LIST_BOUND(KV_API_INDEX)
#undef KV_API_INDEX
  KV_API_BOUND_COUNT
};
static_assert(KV_API_BOUND_COUNT == VKT_API_BOUND_COUNT, "the module binds every EGL, GL and runtime entry");

extern KvApiBinding g_kvApiBindings[KV_API_BOUND_COUNT];

// Matches the binding table against the host's table; null when every name was
// bound, else a warning listing the unbound names (valid until the next binding).
const char* AppApiBind(const AppApiTable* table);
// Counts the bindings so far: a client that keeps entries it fetched from the
// runtime (an extension's function table) fetches them again once a new
// runtime has bound the module, since the old runtime's entries are gone.
u32 AppApiBindingSerial();
// djb2 of a name (an empty name gives 5381).
u32 AppApiNameHash(const char* name);
// Hash bucket 0-255: the exclusive-or of the hash's four bytes.
u32 AppApiBucket(u32 hash);

// The call functions. C++ linkage on purpose: they never collide with the host's
// C functions of the same names when both sides are linked into one test program.
#define KV_API_CALL(ret, name, impl, params, args, flags, fallback, module, fail)                        \
  inline ret name params {                                                                                \
    return reinterpret_cast<ret(*) params>(g_kvApiBindings[KV_API_INDEX_##name].function) args;         \
  }
VKT_API_LIST_BOUND(KV_API_CALL)
#undef KV_API_CALL
