// Cross-module hooks whose owning module may not be linked in every build.
// Each is weak: the module's own (strong) definition replaces it.
#include "core/memory/memory.h"

__attribute__((weak)) void MemoryThreadAttach() {}
__attribute__((weak)) void MemoryThreadDetach() {}

// The device-callback registry releases a thread's registrations and queued events.
struct vktThread;
__attribute__((weak)) void CallbackThreadEnd(const vktThread*) {}

