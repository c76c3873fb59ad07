// The OS heap: the process's own allocator, used by the runtime for its records.
#pragma once

#include "vkt/vkt_api_decl.h"

// With `report`, a failure is shown to the person ("Out of memory in vktMallocOS
// allocating %d bytes"); every failure sets the out-of-memory mark.
void* vktMallocOS(size_t size, bool report = false);
void* vktReallocOS(void* block, size_t size, bool report = false);
// Zeroed memory: fresh pages the system hands over zeroed are not written again.
void* vktCallocOS(size_t count, size_t size, bool report = false);
void vktFreeOS(void* block);

// Set by every failed OS allocation; read by the loader and the configuration loader.
bool MemoryOutOfMemoryMark();
void MemoryOutOfMemoryMarkSet(bool on);
