// What the engine utility library takes from the module's C-library layer:
// the allocator chain (per-thread allocation table, malloc router) and the
// error display.
#pragma once

#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"

// Engine faults are shown, then break into a debugger when one is attached.
void KvDebugBreakIfAttached();
