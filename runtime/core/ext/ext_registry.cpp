/*
 * Keeps a fixed array of named function tables and copies them out to callers who ask by name or
 * hash. Registration only stores the table; global data and init wait for the first lookup, so an
 * extension nobody asks for is never initialised. Once the application runs, a lookup also swaps
 * the stored functions for thunks before copying. Entries do not move while registered, which
 * keeps the error slots handed out by address valid. ExtTerminateAll empties the array, and the
 * next lookup then registers the built-ins again.
 */
#include "core/ext/ext_registry.h"
#include "vkt/vkt_name_hash.h"

#include "core/api/api_table.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/library/library.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"

namespace {

struct ExtRegistryEntry {
  u32 hash;
  bool initialised;
  // Stays set until the entry is freed: later lookups return 1 at once and do not try init again.
  bool failed;
  const char* name;
  ExtInitFunction init;
  ExtTerminateFunction terminate;
  void** table;  // owned copy
  u32* flags;    // owned copy or null
  s32 size;      // bytes
  // Guards against wrapping a thunk in another thunk on the next lookup.
  bool thunked;
  ErrorSlot errorSlot;
  void* globalData;
  s32 globalDataSize;
  void* library;
};

struct ExtState {
  s32 count;
  ExtRegistryEntry entries[kExtRegistryCapacity];
};

ExtState g_ext;

// The newest entry of a name wins: an extension library loaded after the
// built-ins stands in for a built-in extension of the same name.
ExtRegistryEntry* ExtFind(u32 hash) {
  for (s32 i = g_ext.count - 1; i >= 0; --i)
    if (g_ext.entries[i].hash == hash) return &g_ext.entries[i];
  return nullptr;
}

// The name is not freed because the entry does not own it. Blanking the entry leaves no stale
// pointers behind.
void FreeEntry(ExtRegistryEntry& entry) {
  vktFreeOS(entry.table);
  vktFreeOS(entry.flags);
  vktFreeOS(entry.globalData);
  entry = ExtRegistryEntry{};
}

// Replaces the table's functions by thunks, but only while the application
// runs and outside the runtime's own internal calls: a table the runtime
// fetches for itself stays plain.
void TryThunk(ExtRegistryEntry& entry) {
  if (entry.thunked || !AppIsRunning()) return;
  ThreadRecord* record = ThreadRecordGet();
  if (record && record->internalCalls > 0) return;
  s32 functions = entry.size / static_cast<s32>(sizeof(void*));
  for (s32 i = 0; i < functions; ++i) {
    // Null slots stay null, so a caller can still see that a function is absent.
    if (!entry.table[i]) continue;
    // Bit 0x40 in a function's flag word turns the thunk's lock argument off. Without a flag array
    // it is on for each function.
    bool lock = !(entry.flags && (entry.flags[i] & 0x40));
    void* thunk = vktStackSwitchThunkCreate(entry.table[i], lock);
    // If no thunk can be made, the plain function stays. The entry is still marked thunked, so it
    // is not retried.
    if (thunk) entry.table[i] = thunk;
  }
  entry.thunked = true;
}

}  // namespace

u32 ExtNameHash(const char* name) { return vktNameHashFolded(name); }

void ExtRegister(const char* name, const void* table, s32 size, const u32* flags, ExtInitFunction init,
                 ExtTerminateFunction terminate, s32 globalDataSize) {
  // Once 64 entries exist, a further registration is dropped without an error.
  if (!name || g_ext.count >= kExtRegistryCapacity || size < 0) return;
  ExtRegistryEntry& entry = g_ext.entries[g_ext.count];
  entry = ExtRegistryEntry{};
  entry.hash = ExtNameHash(name);
  entry.name = name;
  entry.init = init;
  entry.terminate = terminate;
  entry.size = size;
  entry.globalDataSize = globalDataSize;
  if (size > 0) {
    entry.table = static_cast<void**>(vktMallocOS(static_cast<size_t>(size)));
    if (!entry.table) return;
    vktMemCpy(entry.table, table, static_cast<size_t>(size));
    if (flags) {
      // One flag word per function.
      size_t flagBytes = static_cast<size_t>(size) / sizeof(void*) * sizeof(u32);
      // A 64-byte table with 8-byte pointers holds 8 functions and needs 32 bytes of flags. A
      // table smaller than one pointer needs none, so one byte is requested instead of zero.
      entry.flags = static_cast<u32*>(vktMallocOS(flagBytes ? flagBytes : 1));
      if (entry.flags) vktMemCpy(entry.flags, flags, flagBytes);
    }
  }
  // The entry is counted only when complete. After a failed table allocation it stays beyond the
  // count, where searches do not see it, and the next registration overwrites it.
  ++g_ext.count;
}

ErrorSlot* ExtErrorSlot(u32 hash) {
  ExtRegistryEntry* entry = ExtFind(hash);
  return entry ? &entry->errorSlot : nullptr;
}

s32 ExtRegisteredCount() { return g_ext.count; }

// The hash alone selects the entry; the name serves only the error text. A null out with size 0
// tests for the extension, yet still initialises it. Returns 0 on success and 1 on failure.
s32 ExtLookup(const char* name, u32 hash, void* out, s32 size) {
  if (g_ext.count == 0) ExtRegisterBuiltins();
  if (size == 0 && out) {
    ErrorReport(VKT_MODULE_EXT, VKT_EXT_ERR_PARAM, 1, "size is zero but target is non-null.");
    return 1;
  }
  ExtRegistryEntry* entry = ExtFind(hash);
  if (!entry) {
    if (name)
      ErrorReport(VKT_MODULE_EXT, VKT_EXT_ERR_NOT_FOUND, 1, "can't find extension: %s", name);
    else
      ErrorReport(VKT_MODULE_EXT, VKT_EXT_ERR_NOT_FOUND, 1, "can't find extension: %#x", hash);
    return 1;
  }
  if (entry->failed) return 1;
  if (!entry->initialised) {
    // An init that looks its own extension up (the window's does) re-enters
    // here before it is marked initialised: the block it may already have
    // filled stays, rather than being replaced by a fresh one and lost.
    if (entry->globalDataSize > 0 && !entry->globalData) {
      entry->globalData = vktMallocOS(static_cast<size_t>(entry->globalDataSize));
      if (!entry->globalData) {
        entry->failed = true;
        return 1;
      }
      vktMemZero(entry->globalData, static_cast<size_t>(entry->globalDataSize));
    }
    // Only a result of exactly 1 means failure; any other value counts as success.
    if (entry->init && entry->init() == 1) {
      vktFreeOS(entry->globalData);
      entry->globalData = nullptr;
      entry->failed = true;
      return 1;
    }
    entry->initialised = true;
  }
  // Done before the copy so that the caller receives the thunks. Tables copied out earlier keep
  // their plain pointers.
  TryThunk(*entry);
  // Asking for less than the whole table is allowed: 16 bytes of a 64-byte table yield the first
  // two 8-byte pointers, while 72 bytes fail.
  if (size > entry->size) {
    ErrorReport(VKT_MODULE_EXT, VKT_EXT_ERR_PARAM, 1, "Requested extension size (%u) for %s is too large, maximum is %d",
                static_cast<u32>(size), entry->name, entry->size);
    return 1;
  }
  if (out) vktMemCpy(out, entry->table, static_cast<size_t>(size));
  return 0;
}

s32 vktExtGet(const char* name, void* out, s32 size) {
  if (!name) {
    ErrorReport(VKT_MODULE_EXT, VKT_EXT_ERR_PARAM, 1, nullptr);
    return 1;
  }
  return ExtLookup(name, ExtNameHash(name), out, size);
}

s32 vktExtGetHash(u32 hash, void* out, s32 size) { return ExtLookup(nullptr, hash, out, size); }

bool ExtIsInitialised(u32 hash) {
  ExtRegistryEntry* entry = ExtFind(hash);
  return entry && entry->initialised;
}

void* ExtGlobalDataGet(u32 hash) {
  ExtRegistryEntry* entry = ExtFind(hash);
  return entry && entry->globalDataSize ? entry->globalData : nullptr;
}

void ExtTerminateAll() {
  for (s32 i = 0; i < g_ext.count; ++i) {
    ExtRegistryEntry& entry = g_ext.entries[i];
    if (entry.initialised && entry.terminate) {
      // The terminate function may lie in the extension library, so it has to run before the
      // unload.
      entry.terminate();
      if (entry.library) vktLibraryUnload(entry.library);
    }
    FreeEntry(entry);
  }
  g_ext.count = 0;
  // The error slots lived in the entries just cleared, so the error store must stop asking for
  // them.
  ErrorInstallExtSlotFinder(nullptr);
  vktStateBlockClear(STATE_EXT, nullptr, 0);
  SubsystemMarkOff(SUBSYS_EXT);
}

void ExtAttachLibraryToLast(void* library) {
  if (g_ext.count > 0) g_ext.entries[g_ext.count - 1].library = library;
}
