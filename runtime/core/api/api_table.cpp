// Building, thunking and releasing the API table.
#include "core/api/api_table.h"

#include <cstring>

#include "core/api/thunk_hook.h"
#include "core/error/error_store.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"

// Expands the one entry list into parallel constant arrays of hashes, flags and names, and builds
// a table whose entry array comes from the OS heap. ApiTablePrepare gets the plain functions from
// ApiTableBuild and, when thunks are in use, copies them to a second array and overwrites the
// first with thunks; ApiTableRelease frees either form. An index stands for the same entry in
// these arrays because they expand the same list in the same order. The test switches are
// file-level state read while a table is built or prepared, so they must be set before that.
#define VKT_API_HASH(ret, name, impl, params, args, flags, fallback, module, fail) ApiNameHash(#name),
const u32 kApiHashes[API_ENTRY_COUNT] = {VKT_API_LIST(VKT_API_HASH)};
#undef VKT_API_HASH

#define VKT_API_FLAGS(ret, name, impl, params, args, flags, fallback, module, fail) flags,
const u8 kApiFlags[API_ENTRY_COUNT] = {VKT_API_LIST(VKT_API_FLAGS)};
#undef VKT_API_FLAGS

#define VKT_API_NAME(ret, name, impl, params, args, flags, fallback, module, fail) #name,
const char* const kApiNames[API_ENTRY_COUNT] = {VKT_API_LIST(VKT_API_NAME)};
#undef VKT_API_NAME

namespace {

// The function that serves each entry, in table order.
void* PlainFunction(s32 index) {
// Takes the address of impl, not of name, so several entries can share one function.
#define VKT_API_PLAIN(ret, name, impl, params, args, flags, fallback, module, fail) \
  reinterpret_cast<void*>(&impl),
  static void* const plain[API_ENTRY_COUNT] = {VKT_API_LIST(VKT_API_PLAIN)};
#undef VKT_API_PLAIN
  return plain[index];
}

// An index outside 0 to API_ENTRY_COUNT - 1 omits nothing.
s32 g_omitIndex = -1;
s32 g_forceThunks = -1;
ApiThunkCreator g_thunkCreator = nullptr;
// Hash and flag arrays of a table built without one entry (test builds only).
u32 g_omitHashes[API_ENTRY_COUNT];
u8 g_omitFlags[API_ENTRY_COUNT];

bool RuntimeSettingBool(const char* key, bool defaultValue) {
  ErrorSuppressScope quiet;
  s32 value = 0;
  if (vktConfigGetInt("vkt", key, &value) != 0) return defaultValue;
  return value != 0;
}

}  // namespace

// The forced mode wins, then DisableThunks vetoes, then one of three reasons is enough. Two of
// them default to true, so with no settings stored the answer is true.
bool ApiTableThunksInUse() {
  if (g_forceThunks >= 0) return g_forceThunks != 0;
  if (RuntimeSettingBool("DisableThunks", false)) return false;
  bool threadsInUse = SubsystemIsOn(SUBSYS_THREADCORE) && !RuntimeSettingBool("DisableThreads", false);
  return RuntimeSettingBool("SysErrorStrings", true) || threadsInUse || RuntimeSettingBool("SysStackSwitch", true);
}

s32 ApiTableBuild(AppApiTable* table) {
  const bool omit = g_omitIndex >= 0 && g_omitIndex < API_ENTRY_COUNT;
  const s32 count = omit ? API_ENTRY_COUNT - 1 : API_ENTRY_COUNT;
  void** entries = static_cast<void**>(vktMallocOS(sizeof(void*) * count));
  if (!entries) return 1;

  const bool glAvailable = vktGLIsAvailable();
  s32 out = 0;
  for (s32 i = 0; i < API_ENTRY_COUNT; ++i) {
    // From here on out lags i by one: with index 3 omitted, entry 4 lands in slot 3, and its hash
    // and flags must move with it.
    if (omit && i == g_omitIndex) continue;
    void* function = PlainFunction(i);
    // Without OpenGL ES every graphics entry answers 0 instead of reaching a missing library.
    if (!glAvailable && (kApiFlags[i] & VKT_API_FLAG_GRAPHICS)) function = reinterpret_cast<void*>(&vktStubReturnZero);
    entries[out] = function;
    if (omit) {
      g_omitHashes[out] = kApiHashes[i];
      g_omitFlags[out] = kApiFlags[i];
    }
    ++out;
  }

  table->count = count;
  table->names = nullptr;
  table->hashes = omit ? g_omitHashes : kApiHashes;
  table->flags = omit ? g_omitFlags : kApiFlags;
  table->entries = entries;
  // Equal pointers mean a single allocation. ApiTableRelease compares them to avoid freeing the
  // array twice.
  table->plainEntries = entries;
  return 0;
}

s32 ApiTablePrepare(AppApiTable* table) {
  if (ApiTableBuild(table) != 0) return 1;
  if (!ApiTableThunksInUse()) return 0;

  void** plain = static_cast<void**>(vktMallocOS(sizeof(void*) * table->count));
  if (!plain) return 1;  // the table stays usable with its plain entries
  // The copy must come before the loop, which overwrites entries in place.
  std::memcpy(plain, table->entries, sizeof(void*) * table->count);
  table->plainEntries = plain;
  for (s32 i = 0; i < table->count; ++i) {
    // The flag is an opt-out: an entry without it gets a thunk that takes the runtime lock.
    const u8 lockRequest = (table->flags[i] & VKT_API_FLAG_NO_LOCK) ? 0 : 1;
    // A function serving several entries keeps the one thunk the pool made for it first.
    table->entries[i] = g_thunkCreator ? g_thunkCreator(plain[i], lockRequest)
                                       : vktStackSwitchThunkCreate(plain[i], lockRequest);
  }
  return 0;
}

void ApiTableRelease(AppApiTable* table) {
  if (table->plainEntries && table->plainEntries != table->entries) vktFreeOS(table->plainEntries);
  vktFreeOS(table->entries);
  std::memset(table, 0, sizeof(*table));
}

void ApiTableTestOmitEntry(s32 index) { g_omitIndex = index; }
void ApiTableTestForceThunks(s32 mode) { g_forceThunks = mode; }
void ApiTableTestThunkCreator(ApiThunkCreator creator) { g_thunkCreator = creator; }
