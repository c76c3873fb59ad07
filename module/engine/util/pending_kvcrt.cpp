// STAND-IN, to be replaced: weak definitions of the C-library layer's allocator
// chain and error display, used only while module/kvcrt does not provide them
// (see kv_crt_link.h). The real layer's definitions replace these.
#include "engine/util/kv_crt_link.h"

#if KV_CRT_PENDING
#include <cstdarg>
#include <cstdio>

#include "kvcrt/api/kv_api.h"

namespace {
const KvMallocTable kDefaultTable = {vktMallocBase, vktReallocBase, vktFreeBase};
thread_local KvMallocTable t_table = kDefaultTable;
}  // namespace

namespace kvcrt {
__attribute__((weak)) void* malloc(size_t size) { return t_table.malloc(size); }
__attribute__((weak)) void* realloc(void* block, size_t size) { return t_table.realloc(block, size); }
__attribute__((weak)) void free(void* block) { t_table.free(block); }
}  // namespace kvcrt

__attribute__((weak)) s32 KvMallocTableGet(KvMallocTable* out) {
  if (out) *out = t_table;
  return 0;
}

__attribute__((weak)) s32 KvMallocTableSet(const KvMallocTable* table) {
  t_table = table ? *table : kDefaultTable;
  return 0;
}

__attribute__((weak)) void* KvMallocRouterRealloc(void* block, size_t newSize, size_t) {
  return kvcrt::realloc(block, newSize);
}

__attribute__((weak)) void KvMallocRouterFree(void* block, size_t) { kvcrt::free(block); }

__attribute__((weak)) s32 KvErrorShow(const char* format, ...) {
  char text[2048];
  if (!format || !*format) format = "Error";
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return vktDebugErrorShow(0, text);
}
#endif
