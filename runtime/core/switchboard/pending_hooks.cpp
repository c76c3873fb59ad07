// Cross-module hooks whose owning module may not be linked in every build.
// Each is weak: the module's own (strong) definition replaces it.
#include "core/memory/memory.h"

__attribute__((weak)) void MemoryThreadAttach() {}
__attribute__((weak)) void MemoryThreadDetach() {}

// The device-callback registry releases a thread's registrations and queued events.
struct vktThread;
__attribute__((weak)) void CallbackThreadEnd(const vktThread*) {}

// Configuration reads until the configuration store is linked in: every key reads as its default.
#include "core/config/config.h"
__attribute__((weak)) u8 ConfigGetRuntimeBoolDefault(const char*, u8 defaultValue) { return defaultValue; }
__attribute__((weak)) s32 ConfigGetRuntimeIntDefault(const char*, s32 defaultValue) { return defaultValue; }
__attribute__((weak)) void ConfigSetString(const char*, const char*, const char*) {}
