// Cross-module hooks whose owning module may not be linked in every build.
// Each is weak: the module's own (strong) definition replaces it.
#include "core/memory/memory.h"

__attribute__((weak)) void MemoryThreadAttach() {}
__attribute__((weak)) void MemoryThreadDetach() {}

// Until the configuration store is linked, every setting reads as missing.
#include "core/config/config.h"
__attribute__((weak)) s32 ConfigGetIntEither(const char*, const char*, const char*, s32*) { return 1; }
__attribute__((weak)) s32 ConfigGetStringEither(const char*, const char*, const char*, char*) { return 1; }
__attribute__((weak)) u8 ConfigGetRuntimeBoolDefault(const char*, u8 defaultValue) { return defaultValue; }
