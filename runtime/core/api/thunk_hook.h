// The thunk pool's entry point, as the API table and the extension registry use it.
#pragma once

#include "vkt/vkt_api_decl.h"

// A thunk that runs the call bracket (lock when lockRequest is non-zero, current
// API entry) around `function` and moves the call onto the runtime's stack; the
// function itself when thunks are not in use; null when the pool is full.
VKT_EXTERN_C void* vktStackSwitchThunkCreate(void* function, u8 lockRequest);
