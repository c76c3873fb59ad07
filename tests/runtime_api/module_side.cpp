// Module code under test: only the module's call layer is visible here.
#include "module_side.h"

#include <cstring>

#include "kvcrt/api/kv_api.h"

namespace module_side {

// Reads and resets the module's global binding array and forwards plain functions to the module's
// own calls. Bindings persist between tests, so ClearBindings has to run before a test that counts
// them.
void ClearBindings() {
  for (KvApiBinding& binding : g_kvApiBindings) binding.function = nullptr;
}

// Null also comes back for a known name that is still unbound, so the result alone can't tell the
// two cases apart.
void* BoundFunction(const char* name) {
  for (const KvApiBinding& binding : g_kvApiBindings)
    if (std::strcmp(binding.name, name) == 0) return binding.function;
  return nullptr;
}

int BoundCount() {
  int bound = 0;
  // Each comparison adds 1 for a bound entry and 0 otherwise.
  for (const KvApiBinding& binding : g_kvApiBindings) bound += binding.function != nullptr;
  return bound;
}

u32 Bucket(u32 hash) { return AppApiBucket(hash); }
u32 NameHash(const char* name) { return AppApiNameHash(name); }

s32 AccelerometerStart() { return vktAccelerometerStart(); }
s32 AccelerometerGetError() { return vktAccelerometerGetError(); }
u64 TimerGetUst() { return vktTimerGetUST(); }
unsigned int GlGetErrorWithoutGl() { return glGetError(); }
void LoaderCallStart(u8 lockRequest, const void* function) { vktDeviceLoaderCallStart(lockRequest, function); }
const char* AccelerometerGetErrorString() { return vktAccelerometerGetErrorString(); }

}  // namespace module_side
