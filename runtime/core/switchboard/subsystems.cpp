// The switchboard: starts and stops the runtime modules by bit, in the fixed
// orders the runtime depends on (the start order is not the reverse of the
// stop order).
#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/device/device_state.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "vkt/vkt_api.h"

namespace {

// One row ties a subsystem bit to its off switch, start and stop. Rows are found by bit, so their
// order in the table has no effect; the two order lists below decide the sequence.
struct ModuleEntry {
  u32 bit;
  const char* disableKey;  // section "vkt"; null: cannot be switched off
  s32 (*init)();           // null: nothing to do, always succeeds
  void (*terminate)();     // null: nothing to do
};

// SubsystemsInit calls init without testing for null, so a module with nothing to start names this
// function in its row.
s32 NoInit() { return 0; }

const ModuleEntry kModules[] = {
    {SUBSYS_VIDEO, "DisableVideo", vktVideoInit, vktVideoTerminate},
    {SUBSYS_SOUND, "DisableSound", vktSoundInit, vktSoundTerminate},
    {SUBSYS_AUDIO, "DisableAudio", vktAudioInit, vktAudioTerminate},
    {SUBSYS_THREADCORE, "DisableThreadCore", ThreadCoreInit, ThreadCoreTerminate},
    {SUBSYS_POINTER, "DisablePointer", PointerInit, PointerTerminate},
    {SUBSYS_KEYBOARD, "DisableKeyboard", KeyboardInit, KeyboardTerminate},
    {SUBSYS_SURFACE, "DisableSurface", NoInit, vktSurfaceTerminate},
    {SUBSYS_VIBRA, "DisableVibra", vktVibraInit, vktVibraTerminate},
    {SUBSYS_TIMER, "DisableTimer", TimerInit, TimerTerminate},
    {SUBSYS_SECURESTORAGE, "DisableSecureStorage", NoInit, nullptr},
    {SUBSYS_DEBUG, "DisableDebug", DebugInit, vktDebugTerminate},
    {SUBSYS_FILE, "DisableFile", FileInit, FileTerminate},
    {SUBSYS_CONFIG, "DisableConfig", ConfigInit, ConfigTerminate},
    {SUBSYS_MEMORY, "DisableMemory", MemoryInit, MemoryTerminate},
    {SUBSYS_SOCKET, "DisableSocket", vktSocketInit, vktSocketTerminate},
    {SUBSYS_GL, "DisableGL", vktGLInit, vktGLTerminate},
    {SUBSYS_ERROR, "DisableError", NoInit, nullptr},
    {SUBSYS_COMPRESSION, "DisableCompression", CompressionInit, CompressionTerminate},
    {SUBSYS_CALLBACKS, "DisableCallbacks", CallbacksInit, CallbacksTerminate},
    {SUBSYS_FIBRE, "DisableFibre", FibreInit, FibreTerminate},
    {SUBSYS_CRYPTO, "DisableCrypto", vktCryptoInit, vktCryptoTerminate},
    {SUBSYS_EXT, "DisableExt", ExtRegisterBuiltins, ExtTerminateAll},
    {SUBSYS_CORE, nullptr, CoreInit, CoreTerminate},
    {SUBSYS_ACCELEROMETER, "DisableAccelerometer", vktAccelerometerInit, vktAccelerometerTerminate},
};

// A bit added to either order list needs a row in kModules as well; without one this would hand
// back the video module's row.
const ModuleEntry& Module(u32 bit) {
  for (const ModuleEntry& m : kModules)
    if (m.bit == bit) return m;
  return kModules[0];  // unreachable: the orders below name only listed bits
}

// A failure of one of the first twelve modules of this order aborts start-up.
constexpr u32 kInitOrder[] = {
    SUBSYS_CALLBACKS, SUBSYS_FILE,  SUBSYS_DEBUG,  SUBSYS_FIBRE,  SUBSYS_THREADCORE,    SUBSYS_SURFACE,
    SUBSYS_EXT,       SUBSYS_CONFIG, SUBSYS_CRYPTO, SUBSYS_ERROR, SUBSYS_MEMORY,        SUBSYS_TIMER,
    SUBSYS_SOCKET,    SUBSYS_SECURESTORAGE, SUBSYS_VIBRA, SUBSYS_KEYBOARD, SUBSYS_POINTER, SUBSYS_ACCELEROMETER,
    SUBSYS_SOUND,     SUBSYS_AUDIO, SUBSYS_VIDEO,  SUBSYS_GL,     SUBSYS_COMPRESSION,
};
// Counts positions in kInitOrder, so SUBSYS_TIMER at index 11 is the last module that aborts and
// SUBSYS_SOCKET at 12 the first optional one. Inserting or moving an entry near the front must
// keep this number in step.
constexpr int kAbortingModules = 12;

// SubsystemsTerminate reaches only the bits listed here; a module left out would stay up and
// marked on. The core is stopped last, after the modules that were started on top of it.
constexpr u32 kTerminateOrder[] = {
    SUBSYS_VIDEO,  SUBSYS_AUDIO,  SUBSYS_SOUND, SUBSYS_POINTER, SUBSYS_ACCELEROMETER, SUBSYS_GL,
    SUBSYS_VIBRA,  SUBSYS_TIMER,  SUBSYS_SECURESTORAGE, SUBSYS_SOCKET, SUBSYS_CONFIG, SUBSYS_ERROR,
    SUBSYS_MEMORY, SUBSYS_CRYPTO, SUBSYS_EXT,   SUBSYS_SURFACE, SUBSYS_KEYBOARD,     SUBSYS_DEBUG,
    SUBSYS_FILE,   SUBSYS_COMPRESSION, SUBSYS_CALLBACKS, SUBSYS_THREADCORE, SUBSYS_FIBRE, SUBSYS_CORE,
};

bool SwitchedOff(const ModuleEntry& module) {
  if (!module.disableKey) return false;
  ErrorSuppressScope quiet;
  return ConfigGetRuntimeBoolDefault(module.disableKey, 0) != 0;
}

}  // namespace

void RuntimeModulesWire();

// Returns 1 only when the core or an aborting module fails; modules started before that stay up
// and marked. A failed optional module still gives 0, so callers learn of it from the mask.
s32 SubsystemsInit(u32 mask) {
  vktStateBlockInit(STATE_CORE, nullptr, 0);
  RuntimeModulesWire();
  // An empty mask means nothing is up yet. The core is started here and not through kInitOrder,
  // ahead of the other modules.
  if (SubsystemMask() == 0) {
    if (CoreInit() != 0) return 1;
    SubsystemMarkOn(SUBSYS_CORE);
  }
  {
    ErrorSuppressScope quiet;
    DeviceLastFullYieldSet(vktTimerGetMs());
  }
  // Modules already up are dropped from the request, so none is started twice: asking for 0x4300
  // while 0x10004000 is up leaves 0x300.
  mask &= ~SubsystemMask();
  if (!mask) return 0;
  int position = 0;
  for (u32 bit : kInitOrder) {
    // Counted before the skips below, so it is the index in kInitOrder and not the number of
    // modules started.
    bool aborting = position++ < kAbortingModules;
    if (!(mask & bit)) continue;
    const ModuleEntry& module = Module(bit);
    // A module switched off by configuration is passed over with its bit clear, and this is no
    // failure even for an aborting one.
    if (SwitchedOff(module)) continue;
    if (module.init() == 0) {
      SubsystemMarkOn(bit);
    } else {
      SubsystemMarkOff(bit);
      if (aborting) return 1;
    }
  }
  return 0;
}

void SubsystemsTerminate(u32 mask) {
  // Only modules that are up are stopped, so a mask with all bits set is a valid way to stop
  // everything.
  mask &= SubsystemMask();
  for (u32 bit : kTerminateOrder) {
    if (!(mask & bit)) continue;
    const ModuleEntry& module = Module(bit);
    if (module.terminate) module.terminate();
    // Cleared after terminate has run, so the module still counts as on while it shuts down.
    SubsystemMarkOff(bit);
  }
}
