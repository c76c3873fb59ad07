// The application's own stack: execution contexts on one OS thread, the
// per-call stack switch of the API thunks, the application fibre used when
// stack switching is off, and calls from the runtime back into application
// code on the application's stack.
#pragma once

#include "core/api/thunk_hook.h"
#include "vkt/vkt_api_decl.h"

// ---- Settings (section "vkt") ----
struct StackSwitchSettings {
  bool stackSwitch = true;     // SysStackSwitch
  bool errorStrings = true;    // SysErrorStrings
  bool disableThunks = false;  // DisableThunks
  bool disableThreads = false; // DisableThreads
  s32 stackSize = 32768;       // SysStackSize
};
// Reads the settings from the configuration store and applies them; writes
// the SysStackSwitch value read back into the store as "1" or "0".
void StackSwitchConfigure();
// Applies settings directly (start-up uses StackSwitchConfigure).
void StackSwitchApply(const StackSwitchSettings& settings);
const StackSwitchSettings& StackSwitchCurrentSettings();
// The application stack size: SysStackSize rounded up to a multiple of 4096.
s32 StackSwitchAppStackSize();
// Whether the API thunks are in use under the current settings.
bool ThunksInUse();
// Whether runtime threads count as in use (thunks in use, ThreadCore on, DisableThreads false).
bool ThreadsInUseBySettings();

VKT_API vktBool vktStackSwitchIsEnabled();
// Sets the calling thread's no-bracket marker: while it is non-null, API calls
// made on this thread bypass the call bracket and the stack switch.
VKT_API void vktStackSwitchSetThreadContext(void* value);
void* StackSwitchThreadContext();

// ---- The Fibre module (switchboard entries) ----
s32 FibreInit();
void FibreTerminate();

// ---- Thunks ----
// vktStackSwitchThunkCreate (core/api/thunk_hook.h): one slot per distinct
// function; null when the pool is full; the function itself when thunks are
// not in use.
// Each thunk runs the call bracket of the API table (vktDeviceLoaderCallStart/Done)
// around its function, except on a thread with the no-bracket marker set.

// ---- Execution contexts ----
struct ExecContext;
using ExecContextEntry = s32 (*)(void* data);

void ExecContextThreadInit();
void ExecContextThreadRelease();
// A new context in a free slot of the calling thread; null when no slot is
// free or the stack cannot be had. With no memory given the stack is
// allocated here (guarded: an inaccessible page below it).
ExecContext* ExecContextCreate(ExecContextEntry entry, s32 stackSize, void* data, void* stackMemory, bool guarded);
// Runs the context until it finishes and returns its result.
s32 ExecContextRun(ExecContext* context);
// Leaves the current context for good with a result: resumes the given
// context, else the parent, else the root.
void ExecContextExit(ExecContext* target, s32 result);
ExecContext* ExecContextRoot();
ExecContext* ExecContextCurrent();

void StackSwitchThreadInit();
void StackSwitchThreadRelease();

// Runs function(data) in a new execution context of the given stack size and
// returns its result; on a thread other than the loader's the result is then
// handed to the thread module as the thread's exit.
s32 RunOnNewStack(ExecContextEntry function, void* data, s32 stackSize, void* stackMemory);

// ---- The application ----
using AppEntryFunction = void* (*)(void* apiTable);
// Runs entry(null) on the application's stack until the application ends.
void AppRun(AppEntryFunction entry, s32 stackSize);
void AppEntryCall(AppEntryFunction entry);
// Leaves the application for good and resumes the loader.
void AppYieldToLoader();
// Whether the calling thread is inside AppRun's application right now.
bool AppIsRunning();
// The inaccessible page below the running application's stack, for fault reports.
bool AppStackGuardRange(uintptr_t* begin, uintptr_t* end);

// Whether the calling thread is inside an API call that moved to the runtime stack.
bool StackSwitchOnRuntimeStack();
// Calls application code on the application's stack (directly when stack
// switching is off) and returns its 64-bit result.
u64 CallOnAppStack(const void* function, u64 a1, u64 a2, u64 a3, u64 a4, u64 a5, u64 a6);
