// The API table: every runtime entry with the djb2 hash of its name and its
// flag byte, built at every start-up and handed to the game module's binder and
// to extension libraries. The entries come from the one list (vkt_api_list.h).
#pragma once

#include "vkt/vkt_api.h"
#include "vkt/vkt_name_hash.h"
#include "vkt/vkt_api_table.h"

// Position of each entry in the table.
enum ApiEntryIndex : s32 {
#define VKT_API_INDEX(ret, name, impl, params, args, flags, fallback, module, fail) API_INDEX_##name,
  VKT_API_LIST(VKT_API_INDEX)
#undef VKT_API_INDEX
  API_ENTRY_COUNT
};
static_assert(API_ENTRY_COUNT == VKT_API_ENTRY_COUNT, "the list holds every entry");

// djb2 over the exact name: h = 5381, then h = h * 33 + byte, in 32-bit arithmetic.
constexpr u32 ApiNameHash(const char* name) { return vktNameHash(name); }

// Constant data of the host, in table order.
extern const u32 kApiHashes[API_ENTRY_COUNT];
extern const u8 kApiFlags[API_ENTRY_COUNT];
extern const char* const kApiNames[API_ENTRY_COUNT];  // for the host's own diagnostics and tests

// Fills the table with the plain functions (GL entries stubbed when OpenGL ES is
// unavailable); the entry array comes from the OS heap. 0 on success, 1 out of memory.
s32 ApiTableBuild(AppApiTable* table);
// ApiTableBuild, then wraps every entry in a thunk when thunks are in use.
s32 ApiTablePrepare(AppApiTable* table);
// Frees the arrays of a built table and zeroes the record.
void ApiTableRelease(AppApiTable* table);
// Whether the settings ask for thunks (DisableThunks, SysErrorStrings, threads, SysStackSwitch).
bool ApiTableThunksInUse();

// Around a call from the runtime into application code: the application runs
// without the global runtime lock.
void ApiCallbackEnter();
void ApiCallbackLeave();

// Test switches: build tables without one entry (index, or -1 for none), and
// force thunks on (1) or off (0) instead of reading the settings (-1).
void ApiTableTestOmitEntry(s32 index);
void ApiTableTestForceThunks(s32 mode);
// Replaces the thunk pool while a test watches which thunks the table asks for (null restores it).
using ApiThunkCreator = void* (*)(void* function, u8 lockRequest);
void ApiTableTestThunkCreator(ApiThunkCreator creator);

// True when OpenGL ES can be used; the GL binding defines it. Until it is linked
// in, the answer follows the GL module's subsystem bit.
bool vktGLIsAvailable();

// Runs at the start of every bracketed call: a runtime thread whose cancel was
// requested ends here. The thread module defines it; by default nothing happens.
void ThreadCancelPoint();
