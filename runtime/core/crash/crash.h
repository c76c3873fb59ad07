// Crash reports: a processor fault in the game module is written to a crash
// log, shown to the person at the machine, and ends only the application, so
// the loader can go on with the next one; any other fault or an abort, in the
// host from its start on, is logged and shown the same way and ends the host.
// The loader's hooks CrashHandlingArm, CrashHandlingDisarm and CrashCodeTake
// are declared in core/switchboard/module_hooks.h.
#pragma once

#include "vkt/vkt_types.h"

enum CrashKind : s32 {
  CRASH_KIND_OTHER = 0,
  CRASH_KIND_MEMORY = 1,
  CRASH_KIND_DIVIDE = 2,
  CRASH_KIND_ILLEGAL_INSTRUCTION = 3,
};

namespace vkt::platform {
struct CrashSignalInfo;
}

// Installs the crash handling for the whole life of the host, before anything
// else runs: the log goes to the folder the host was started from until the
// file system names the default drive's.
void CrashHandlingStart();

// Writes the crash log, builds and shows the crash text and ends the
// application, or the process with 128 + the signal when there is no
// application to leave: no application runs, the fault came on a thread that
// is not the application's, or inside a call into the runtime (its driver
// calls among them), which cannot go on. Returns only when the fault is left
// to the system: a debugger is attached or SysHandleCpuExceptions is off.
// `machine` (may be null) adds the registers and the call stack to the log.
void ExceptionReport(s32 kind, const void* instruction, const void* data, const vkt::platform::CrashSignalInfo* machine);

// The crash code of a kind: 11, 8, 4, or 0 for a kind without one.
s32 CrashCodeOfKind(s32 kind);

// The host's exit status once an application of the run has crashed: 128 +
// the signal of the last crash, as a shell shows a program that signal ended;
// 0 while none has. The loader goes on after a crash, but the run failed.
s32 CrashExitStatus();
