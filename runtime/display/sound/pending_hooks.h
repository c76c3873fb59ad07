// Services of runtime modules that this build may not contain yet; each is
// declared as its owner names it. Weak stand-ins live in pending_hooks.cpp.
#pragma once

#include "vkt/vkt_api_decl.h"

// The calling thread's no-bracket marker (stack-switch module).
VKT_API void vktStackSwitchSetThreadContext(void* value);
// Runs a function on the message thread with `count` word arguments (thread module).
VKT_API u64 vktOSThreadCall(const void* function, s32 count, ...);
// The extension registry.
void ExtRegister(const char* name, const void* table, s32 size, const u32* flags, s32 (*init)(),
                 void (*terminate)(), s32 globalDataSize);
bool ExtIsInitialised(u32 hash);
