// The OS heap: the process's own allocator, used by the runtime for its records.
#pragma once

#include "vkt/vkt_api_decl.h"

void* vktMallocOS(size_t size);
void* vktReallocOS(void* block, size_t size);
void vktFreeOS(void* block);

// Set by every failed OS allocation; read by the loader and the configuration loader.
bool MemoryOutOfMemoryMark();
void MemoryOutOfMemoryMarkSet(bool on);
