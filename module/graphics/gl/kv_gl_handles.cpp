/*
 * Maps the engine's handles to GL names by array index, so a lookup is one bounds check and one
 * read. Freed entries are reused in place, and otherwise the array grows at its end. Whatever
 * allocates or frees here runs inside a KvGLHeapScope, so new code that grows the table needs one
 * too.
 */
#include "graphics/gl/kv_gl_handles.h"

#include <new>

#include "graphics/gl/kv_gl.h"

namespace {
constexpr u32 kInitialCapacity = 150;
}  // namespace

KvGLHandleTable* KvGLHandleTableCreate(const char* name) {
  KvGLHeapScope heap;
  KvGLHandleTable* table = new (std::nothrow) KvGLHandleTable{};
  if (table == nullptr) return nullptr;
  table->name = name;
  table->entries.Reserve(kInitialCapacity);
  table->entries.Append(KvGLHandleEntry{0, nullptr});
  return table;
}

void KvGLHandleTableDestroy(KvGLHandleTable* table) {
  if (table == nullptr) return;
  KvGLHeapScope heap;
  delete table;
}

u32 KvGLHandleAllocate(KvGLHandleTable* table, u32 glName) {
  CKvArray<KvGLHandleEntry>& entries = table->entries;
  // The search starts past the reserved entry 0. glName must not be 0: the entry would still count
  // as free and be handed out again.
  for (u32 handle = 1; handle < entries.Count(); ++handle) {
    if (entries[handle].glName == 0) {
      entries[handle] = KvGLHandleEntry{glName, nullptr};
      return handle;
    }
  }
  if (entries.Count() >= kKvGLHandleCap) return 0;
  KvGLHeapScope heap;
  if (!entries.Append(KvGLHandleEntry{glName, nullptr})) return 0;
  return entries.Count() - 1;
}

u32 KvGLHandleName(const KvGLHandleTable* table, u32 handle) {
  if (table == nullptr || handle == 0 || handle >= table->entries.Count()) return 0;
  return table->entries[handle].glName;
}

bool KvGLHandleReserve(KvGLHandleTable* table, u32 handle) {
  if (handle >= kKvGLHandleCap) return false;
  CKvArray<KvGLHandleEntry>& entries = table->entries;
  if (handle < entries.Count()) return true;
  KvGLHeapScope heap;
  // Handle 5 in a table of 1 entry appends five, which leaves Count() at 6.
  while (entries.Count() <= handle)
    if (!entries.Append(KvGLHandleEntry{0, nullptr})) return false;
  return true;
}

void KvGLHandleSetName(KvGLHandleTable* table, u32 handle, u32 glName) {
  if (handle != 0 && handle < table->entries.Count()) table->entries[handle].glName = glName;
}
