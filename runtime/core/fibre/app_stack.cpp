// Running the application on its own stack, the two ways: an execution context
// whose API calls switch back to the loader's stack, or a fibre whose API calls
// run where they are. Also the calls from the runtime back into application code.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "core/config/config.h"
#include "core/fibre/fibre.h"
#include "core/memory/guarded_alloc.h"
#include "core/fibre/stack_switch_record.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "platform/context.h"
#include "platform/crash_signals.h"
#include "platform/page_memory.h"
#include "platform/sanitizer_fibres.h"
#include "platform/debugger.h"
#include "platform/threads.h"

namespace plat = vkt::platform;

namespace {

StackSwitchSettings g_settings;
bool g_thunksInUse = true;

// The application fibre of the loader thread (stack switching off).
struct AppFibre {
  void* loaderSp;
  void* fibreSp;
  u8* stack;
  size_t size;
  AppEntryFunction entry;
  bool active;
  plat::SanitizerFibre loaderSanitizer;  // both stacks as the sanitizer build sees them
  plat::SanitizerFibre fibreSanitizer;
};
AppFibre g_fibre;
// Read by the report of a fault on any thread.
std::atomic<bool> g_appRunning{false};

thread_local void* t_noBracketMarker = nullptr;

}  // namespace

// ---- Settings ----

void StackSwitchApply(const StackSwitchSettings& settings) {
  g_settings = settings;
  g_thunksInUse = !settings.disableThunks &&
                  (settings.errorStrings || settings.stackSwitch ||
                   (SubsystemIsOn(SUBSYS_THREADCORE) && !settings.disableThreads));
  RuntimeLockSetThunksOff(!g_thunksInUse);
}

void StackSwitchConfigure() {
  StackSwitchSettings s;
  s.stackSwitch = ConfigGetRuntimeBoolDefault("SysStackSwitch", 1) != 0;
  ConfigSetString("vkt", "SysStackSwitch", s.stackSwitch ? "1" : "0");
  s.errorStrings = ConfigGetRuntimeBoolDefault("SysErrorStrings", 1) != 0;
  s.disableThunks = ConfigGetRuntimeBoolDefault("DisableThunks", 0) != 0;
  s.disableThreads = ConfigGetRuntimeBoolDefault("DisableThreads", 0) != 0;
  s.stackSize = ConfigGetRuntimeIntDefault("SysStackSize", 32768);
  StackSwitchApply(s);
}

const StackSwitchSettings& StackSwitchCurrentSettings() { return g_settings; }

s32 StackSwitchAppStackSize() {
  s64 size = g_settings.stackSize > 0 ? g_settings.stackSize : 32768;
  return static_cast<s32>((size + 4095) & ~s64{4095});
}

bool ThunksInUse() { return g_thunksInUse; }
bool ThreadsInUseBySettings() {
  return g_thunksInUse && SubsystemIsOn(SUBSYS_THREADCORE) && !g_settings.disableThreads;
}
bool StackSwitchEnabledFast() { return g_settings.stackSwitch; }

vktBool vktStackSwitchIsEnabled() { return g_settings.stackSwitch ? 1 : 0; }
void vktStackSwitchSetThreadContext(void* value) { t_noBracketMarker = value; }
void* StackSwitchThreadContext() { return t_noBracketMarker; }

// ---- The application ----

void AppEntryCall(AppEntryFunction entry) {
  if (entry) entry(nullptr);
}

namespace {

s32 AppContextEntry(void* entry) {
  AppEntryCall(reinterpret_cast<AppEntryFunction>(entry));
  return 0;
}

// Leaves the application fibre for good; the loader resumes after its switch.
void AppFibreLeave() {
  plat::SanitizerFibreSwitchBegin(&g_fibre.fibreSanitizer, &g_fibre.loaderSanitizer, true);
  vktContextSwitch(&g_fibre.fibreSp, g_fibre.loaderSp);
}

void AppFibreStart(void*) {
  plat::SanitizerFibreSwitchEnd(nullptr);
  AppEntryCall(g_fibre.entry);
  AppFibreLeave();
  std::abort();  // a finished fibre is never resumed
}

void AppRunOnFibre(AppEntryFunction entry, s32 stackSize) {
  size_t page = plat::PageSize();
  g_fibre.size = (static_cast<size_t>(stackSize) + page - 1) & ~(page - 1);
  // The page below the stack is inaccessible, so running off the stack faults.
  g_fibre.stack = static_cast<u8*>(GuardedAlloc(g_fibre.size, "Stack", false, true));
  if (!g_fibre.stack) {
    RuntimeErrorPrintf("Unable to allocate the application stack (%d bytes)", stackSize);
    return;
  }
  g_fibre.entry = entry;
  g_fibre.active = true;
  void* start = plat::ContextPrepare(g_fibre.stack + g_fibre.size, AppFibreStart, nullptr);
  plat::SanitizerFibreAdoptCurrent(&g_fibre.loaderSanitizer);
  plat::SanitizerFibreCreate(&g_fibre.fibreSanitizer, g_fibre.stack, g_fibre.size);
  plat::SanitizerFibreSwitchBegin(&g_fibre.loaderSanitizer, &g_fibre.fibreSanitizer, false);
  vktContextSwitch(&g_fibre.loaderSp, start);
  plat::SanitizerFibreSwitchEnd(&g_fibre.loaderSanitizer);
  plat::CrashSignalHeapAllowed();  // a crash report's heap-free way out ends here
  plat::SanitizerFibreDestroy(&g_fibre.fibreSanitizer);
  g_fibre.active = false;
  GuardedFree(g_fibre.stack);
  g_fibre.stack = nullptr;
}

}  // namespace

void AppRun(AppEntryFunction entry, s32 stackSize) {
  if (stackSize <= 0) stackSize = StackSwitchAppStackSize();
  g_appRunning.store(true, std::memory_order_relaxed);
  if (g_settings.stackSwitch)
    RunOnNewStack(AppContextEntry, reinterpret_cast<void*>(entry), stackSize, nullptr);
  else
    AppRunOnFibre(entry, stackSize);
  g_appRunning.store(false, std::memory_order_relaxed);
}

void AppYieldToLoader() {
  if (g_settings.stackSwitch) {
    ExecContextExit(ExecContextRoot(), 0);
  } else if (g_fibre.active && ThreadIsLoaderThread()) {
    AppFibreLeave();
  }
}

bool AppIsRunning() { return g_appRunning.load(std::memory_order_relaxed); }

bool AppStackGuardRange(uintptr_t* begin, uintptr_t* end) {
  uintptr_t low = 0;
  if (g_fibre.active && ThreadIsLoaderThread()) {
    low = reinterpret_cast<uintptr_t>(g_fibre.stack);
  } else if (StackSwitchRecord* record = StackSwitchRecordGet(); record && record->appLow) {
    low = reinterpret_cast<uintptr_t>(record->appLow);
  }
  if (!low) return false;
  *begin = low - plat::PageSize();
  *end = low;
  return true;
}

bool StackSwitchOnRuntimeStack() {
  StackSwitchRecord* record = StackSwitchRecordGet();
  return g_settings.stackSwitch && record && record->onRuntimeStack;
}

u64 CallOnAppStack(const void* function, u64 a1, u64 a2, u64 a3, u64 a4, u64 a5, u64 a6) {
  using Fn = u64 (*)(u64, u64, u64, u64, u64, u64);
  auto fn = reinterpret_cast<Fn>(const_cast<void*>(function));
  if (!g_settings.stackSwitch) return fn(a1, a2, a3, a4, a5, a6);
  StackSwitchRecord* record = StackSwitchRecordGet();
  if (!record || !record->onRuntimeStack || !record->appSavedSp) {
    // Not inside an API call: there is no application stack position to go
    // to, and any saved one is stale. Run the call where we are.
    RuntimeErrorPrintf("stack switch error");
    plat::DebuggerBreakIfAttached();
    return fn(a1, a2, a3, a4, a5, a6);
  }
  const u64 args[6] = {a1, a2, a3, a4, a5, a6};
  void* keptRuntimeSp = record->runtimeSp;
  void* appSp = record->appSavedSp;
  record->onRuntimeStack = 0;
  // API calls the callback makes come back below this frame.
  u64 result = vktCallOnStack(appSp, const_cast<void*>(function), args, &record->runtimeSp);
  record->runtimeSp = keptRuntimeSp;
  record->appSavedSp = appSp;
  record->onRuntimeStack = 1;
  return result;
}
