// Services of runtime modules that this build may not contain yet; each is
// declared as its owner names it. Weak stand-ins live in pending_hooks.cpp.
#pragma once

#include "vkt/vkt_api_decl.h"

// The extension registry.
void ExtRegister(const char* name, const void* table, s32 size, const u32* flags, s32 (*init)(),
                 void (*terminate)(), s32 globalDataSize);
bool ExtIsInitialised(u32 hash);
