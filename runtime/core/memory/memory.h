// The Memory module: the application's heaps, the loader heap, guarded blocks
// and the allocation entries of the API.
#pragma once

#include "vkt/vkt_api_decl.h"

// Per-thread memory state, created and released by the thread module for every runtime thread.
void MemoryThreadAttach();
void MemoryThreadDetach();
