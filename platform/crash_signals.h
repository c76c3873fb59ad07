// Processor faults of the running program (bad memory access, arithmetic
// fault, illegal instruction) and aborts (a failed assertion, an uncaught
// exception, the C library's heap check) caught by signal handlers that run on
// an alternate stack of their own, so even a fault on an exhausted stack is seen.
#pragma once

#include <cstddef>

namespace vkt::platform {

enum CrashSignalKind : int {
  kCrashOther = 0,               // SIGABRT; SIGFPE other than a division by zero
  kCrashMemory = 1,              // SIGSEGV, SIGBUS
  kCrashDivide = 2,              // SIGFPE from a division by zero
  kCrashIllegalInstruction = 3,  // SIGILL
};

struct CrashSignalInfo {
  int signal;
  int kind;                 // CrashSignalKind
  const void* instruction;  // where the fault happened; null when unknown
  const void* data;         // the address a memory fault accessed
  const void* context;      // the machine context of the fault
  void* frames[48];         // return addresses from the handler outwards
  int frameCount;
};

// Called on the faulting thread, with the watch (below) started. Returning
// leaves the fault to the system (its default action ends the process); a
// handler that ends the program's current work by switching to another stack
// calls CrashSignalLeaving first.
using CrashSignalHandler = void (*)(const CrashSignalInfo& info);

// Installs the handlers for the whole process and the calling thread's
// alternate stack. False when they cannot be installed.
bool CrashSignalsInstall(CrashSignalHandler handler);
// Restores what was there before CrashSignalsInstall (on the installing thread).
void CrashSignalsRemove();
// The part of a fault that must not use the heap is over. Nothing in the
// handler allocates before this, so a fault inside the allocator still gets
// its report and its way out: a handler that leaves the faulting work by
// switching stacks calls this once it is on the other side, one that ends the
// process or runs other code from inside the fault calls it before doing so.
void CrashSignalHeapAllowed();
// The crash signals are blocked while a handler runs; a handler that never
// returns calls this so that a later fault is caught again.
void CrashSignalLeaving();

// The watch: once a fault has come, the process ends in bounded time, with the
// fault's status, whatever its report meets (a lock or a thread that the fault
// stopped, a driver left in the middle of a call). It runs on a thread of its
// own made at install; starting, holding and resuming it are plain stores and
// a semaphore post, which are safe inside a fault. When the report has not
// finished within CrashWatchLimitMs of the fault, or of the last resume, the
// watch writes one line to standard error and ends the process with `status`.
//
// The handler starts it with 128 + the signal before the report runs and
// stops it when the report leaves the fault to the system.
void CrashWatchStart(int status);
// The report is over and the program goes on: no limit any more.
void CrashWatchStop();
// The report waits for the person at the machine (a message box is up): no
// limit while held; CrashWatchResume counts the limit again from then on.
// Neither does anything while the watch is stopped.
void CrashWatchHold();
void CrashWatchResume();
int CrashWatchLimitMs();
// Makes the watch's threads once for the process (CrashSignalsInstall does).
bool CrashWatchPrepare();

// The run-time limit's watch, on the same thread: a process asked to end at
// its run-time limit that is still running QuitWatchGraceMs after it (its
// game's thread stuck in a driver, or a game that never looks at the request)
// is ended there with one line on standard error and QuitWatchStatus (128 +
// SIGALRM). A fault's report, while one runs, is watched first. Arming again
// moves the limit; false when the watch's thread cannot be made.
bool QuitWatchArm(int limitMs);
void QuitWatchDisarm();
int QuitWatchGraceMs();
int QuitWatchStatus();

// The part of a report that has no place inside a fault (a window, the heap),
// for a fault after which nothing goes on: `work(argument)` runs on a thread of
// its own, made at install, and then the process ends with `status` unless the
// work ended it. The faulting thread waits for that, inside the fault, and
// never returns; the watch bounds both.
[[noreturn]] void CrashRunOutsideFault(void (*work)(void* argument), void* argument, int status);

// A crash log made inside the handler with plain system calls: created
// private (mode 0600), never through a link planted under its name, an
// existing file truncated. The descriptor, or -1.
int CrashFileCreate(const char* path);
void CrashFileWrite(int fd, const void* data, size_t size);
void CrashFileClose(int fd);

// The register set of the fault as text lines; the length written.
size_t CrashRegistersFormat(const CrashSignalInfo& info, char* out, size_t size);
// The frames as text lines, one a frame, with the library and symbol where known.
size_t CrashBacktraceFormat(const CrashSignalInfo& info, char* out, size_t size);

}  // namespace vkt::platform
