// The extension registry: named tables of functions that callers fetch by name
// or by name hash, registered by the runtime's own services at start-up and by
// extension libraries found beside the host program.
#pragma once

#include "core/device/thread_record.h"
#include "vkt/vkt_api_decl.h"

using ExtInitFunction = s32 (*)();
using ExtTerminateFunction = void (*)();

constexpr s32 kExtRegistryCapacity = 64;

// Registers a table of `size` bytes (one pointer per function); flags, when
// given, hold one 32-bit word per function whose low byte carries API flag bits.
void ExtRegister(const char* name, const void* table, s32 size, const u32* flags, ExtInitFunction init,
                 ExtTerminateFunction terminate, s32 globalDataSize);
// The Ext module's init and terminate.
s32 ExtRegisterBuiltins();
void ExtTerminateAll();
// Loads the extension libraries of the "extensions" folder beside the host.
void ExtLoadDlls();

s32 ExtLookup(const char* name, u32 hash, void* out, s32 size);
bool ExtIsInitialised(u32 hash);
void* ExtGlobalDataGet(u32 hash);
s32 ExtRegisteredCount();
// The error slot of the extension with that name hash, or null.
ErrorSlot* ExtErrorSlot(u32 hash);

// djb2 of the name with A-Z folded to a-z.
u32 ExtNameHash(const char* name);

VKT_API s32 vktExtGet(const char* name, void* out, s32 size);
VKT_API s32 vktExtGetHash(u32 hash, void* out, s32 size);
