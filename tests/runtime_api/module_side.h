// What the binding tests need from the module's side, behind plain functions:
// the module's call layer and the host's declarations cannot share one file.
#pragma once

#include "vkt/vkt_api_table.h"

extern "C" const char* _KvAppEntry(const AppApiTable* table);
extern "C" const u8 _KvAppVersionMajor;
extern "C" const u8 _KvAppVersionMinor;

namespace module_side {
void ClearBindings();
void* BoundFunction(const char* name);  // null for a name the module does not bind
int BoundCount();
u32 Bucket(u32 hash);
u32 NameHash(const char* name);
// Calls made through the module's own call functions.
s32 AccelerometerStart();
s32 AccelerometerGetError();
u64 TimerGetUst();
unsigned int GlGetErrorWithoutGl();
void LoaderCallStart(u8 lockRequest, const void* function);
const char* AccelerometerGetErrorString();
}  // namespace module_side
