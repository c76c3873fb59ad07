// Binding the module's table of runtime entries to the host's API table.
#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_name_hash.h"

#include <cstring>

#define KV_API_BINDING(ret, name, impl, params, args, flags, fallback, module, fail) {#name, nullptr, nullptr, 0},
KvApiBinding g_kvApiBindings[KV_API_BOUND_COUNT] = {VKT_API_LIST_BOUND(KV_API_BINDING)};
#undef KV_API_BINDING

namespace {

constexpr char kWarningHead[] =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";
constexpr size_t kUnboundListMax = 511;

KvApiBinding* g_buckets[256];
char g_warning[sizeof(kWarningHead) + kUnboundListMax];
u32 g_bindingSerial = 0;

}  // namespace

u32 AppApiNameHash(const char* name) { return vktNameHash(name); }

u32 AppApiBucket(u32 hash) { return (hash ^ (hash >> 8) ^ (hash >> 16) ^ (hash >> 24)) & 0xFF; }

u32 AppApiBindingSerial() { return g_bindingSerial; }

const char* AppApiBind(const AppApiTable* table) {
  ++g_bindingSerial;
  std::memset(g_buckets, 0, sizeof(g_buckets));
  for (KvApiBinding& binding : g_kvApiBindings) {
    binding.hash = AppApiNameHash(binding.name);
    KvApiBinding*& head = g_buckets[AppApiBucket(binding.hash)];
    binding.next = head;
    head = &binding;
  }

  // Host entries the module does not know (the extension kit) match nothing.
  for (s32 i = 0; i < table->count; ++i) {
    const u32 hash = table->hashes[i];
    for (KvApiBinding* binding = g_buckets[AppApiBucket(hash)]; binding; binding = binding->next) {
      if (binding->hash == hash) {
        binding->function = table->entries[i];
        break;
      }
    }
  }

  // Names still unbound, one a line; what does not fit in the list is cut off.
  char list[kUnboundListMax + 1];
  size_t length = 0;
  for (const KvApiBinding& binding : g_kvApiBindings) {
    if (binding.function) continue;
    for (const char* c = binding.name; *c && length < kUnboundListMax; ++c) list[length++] = *c;
    if (length < kUnboundListMax) list[length++] = '\n';
  }
  list[length] = '\0';
  if (length == 0) return nullptr;

  std::memcpy(g_warning, kWarningHead, sizeof(kWarningHead) - 1);
  std::memcpy(g_warning + sizeof(kWarningHead) - 1, list, length + 1);
  return g_warning;
}
