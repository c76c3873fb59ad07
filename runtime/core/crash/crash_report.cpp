// The crash report: the crash text, the crash log beside the data, the dialog,
// and the end of the application that faulted.
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstring>

#include "core/crash/crash.h"
#include "core/debug/debug.h"
#include "core/device/device.h"
#include "core/device/device_hooks.h"
#include "core/device/device_state.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/file/file.h"
#include "core/memory/guarded_alloc.h"
#include "core/switchboard/module_hooks.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "core/thread/thread.h"
#include "core/timer/timer.h"
#include "platform/crash_signals.h"
#include "platform/debugger.h"
#include "platform/files.h"
#include "platform/library.h"
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

constexpr s32 kCrashTextSize = 2048;
constexpr s32 kLogLineSize = 128;  // a formatted log line keeps at most 127 characters
constexpr s32 kWriteModeCode = 20;  // the file module's code of "w": create, truncate, write

constexpr s32 kLogHeaderSize = 1024;
constexpr s32 kLogFolderSize = 512;

// What the log needs of other modules is gathered ahead of any fault: a fault
// may come from inside the allocator or under another module's lock, and the
// report must still be written without either.
struct CrashLogPrepared {
  char header[kLogHeaderSize];  // every line before the crash text
  s32 headerLength;
  char folder[kLogFolderSize];  // the host folder of the log, with its final '/'
  bool ready;
};

struct CrashState {
  // The running application's module: its _KvAppEntry, for offsets in the
  // text, and what its segments span (0, 0 while none runs or it is unknown).
  // Read by a fault on any thread.
  std::atomic<const void*> reference{nullptr};
  std::atomic<uintptr_t> moduleBegin{0}, moduleEnd{0};
  // Written by the faulting thread, whichever it is.
  std::atomic<s32> code{0};    // taken by the loader once the application has ended
  std::atomic<s32> signal{0};  // of the last crash an application ended with, for the host's exit status
  bool installed = false;
  bool installedForApplication = false;  // by the application's arming alone: removed when it ends
  // The log's lines and folder, prepared again when the folder may have
  // changed: one record is filled while a fault on another thread reads the
  // other, which stays published until the new one is whole.
  CrashLogPrepared logs[2]{};
  std::atomic<const CrashLogPrepared*> log{nullptr};
  // The dialog waits until the application has been left: it is ordinary
  // code (windows, the heap) that has no place inside the fault.
  char dialogText[kCrashTextSize] = {};
  bool dialogPending = false;
};
CrashState g_crash;

const char* KindText(s32 kind) {
  switch (kind) {
    case CRASH_KIND_DIVIDE: return "a floating point exception";
    case CRASH_KIND_ILLEGAL_INSTRUCTION: return "an llegal instruction exception";
    default: return "an exception";
  }
}

s32 Append(char* text, s32 used, const char* format, ...) {
  if (used >= kCrashTextSize - 1) return used;
  va_list args;
  va_start(args, format);
  s32 n = vktVsnprintf(text + used, kCrashTextSize - used, format, args);
  va_end(args);
  return used + (n > 0 ? n : 0);
}

s32 CrashTextBuild(char* text, s32 kind, s32 code, const void* instruction, const void* data) {
  s32 used = 0;
  if (kind == CRASH_KIND_MEMORY) {
    GuardedBlockInfo block{};
    if (GuardedFindNoWait(data, &block))
      used = Append(text, used, "Memory exception (%d) attempting to access %p which in or around guarded region '%s'",
                    code, data, block.name);
    else
      used = Append(text, used, "Memory exception (%d) attempting to access: %p", code, data);
  } else if (AppIsRunning()) {
    ThreadRecord* record = ThreadRecordGet();
    const void* current = record ? record->currentEntry : nullptr;
    const void* reference = g_crash.reference.load();
    u32 offset = static_cast<u32>(reinterpret_cast<uintptr_t>(instruction) - reinterpret_cast<uintptr_t>(reference));
    used = Append(text, used,
                  "App caused %s (%d) at %p which is %#x bytes from its load address %p (current vkt function address is %p)",
                  KindText(kind), code, instruction, offset, reference, current);
  } else {
    used = Append(text, used, "Runtime caused %s (%d)", KindText(kind), code);
  }
  if (instruction) used = Append(text, used, " [ip=%p]", instruction);
  return used;
}

void LogWrite(int fd, const char* text, s32 length) {
  if (length > 0) plat::CrashFileWrite(fd, text, static_cast<size_t>(length));
}

void HeaderPrintf(CrashLogPrepared* log, const char* format, ...) {
  char line[kLogLineSize];
  va_list args;
  va_start(args, format);
  s32 n = vktVsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0 || log->headerLength + n >= kLogHeaderSize) return;
  std::memcpy(log->header + log->headerLength, line, static_cast<size_t>(n));
  log->headerLength += n;
}

s32 PropertyOrZero(s32 property) {
  s32 value = vktDeviceGetInt(property);
  return value == -1 ? 0 : value;
}

const char* StringOrEmpty(s32 property) {
  const char* text = vktDeviceGetString(property);
  return text ? text : "";
}

// The folder of "crashlog-<ms>.txt": the default drive's once the file system
// is up, else the folder the host was started from, which that drive maps.
bool CrashLogFolder(char* folder, size_t size) {
  char host[kLogFolderSize];
  if (SubsystemIsOn(SUBSYS_FILE)) {
    if (vktFileGetHostPath(host, "crashlog-0.txt", kWriteModeCode, sizeof host, VKT_MODULE_DEVICE) != 0) return false;
    char* slash = std::strrchr(host, '/');
    if (!slash) return false;
    slash[1] = '\0';
  } else if (!plat::CurrentFolder(host, sizeof host)) {
    return false;
  }
  // The folder's spelling on disk, so the fault needs no case-blind lookup.
  if (!plat::PathResolve(host, folder, size)) return false;
  size_t length = std::strlen(folder);
  if (length == 0 || length + 2 > size) return false;
  if (folder[length - 1] != '/') std::memcpy(folder + length, "/", 2);
  return true;
}

// The log's fixed lines and its folder, ahead of any fault; only the time in
// its name is left for the fault.
void CrashLogPrepare() {
  const CrashLogPrepared* published = g_crash.log.load(std::memory_order_acquire);
  CrashLogPrepared* log = published == &g_crash.logs[0] ? &g_crash.logs[1] : &g_crash.logs[0];
  *log = {};
  ErrorSuppressScope quiet;
  if (!CrashLogFolder(log->folder, sizeof log->folder)) return;
  s32 osVersion = PropertyOrZero(13);
  HeaderPrintf(log, "VKT runtime Crashlog\n");
  HeaderPrintf(log, "--------------------\n\n");
  HeaderPrintf(log, "System Information:\n\n");
  HeaderPrintf(log, "   SDK Version    : 7.2.1 [374244] (VKT ABI v4.37.0)\n");
  HeaderPrintf(log, "   OS             : %s (%d)\n", StringOrEmpty(0), PropertyOrZero(0));
  HeaderPrintf(log, "   OS Version     : %s (%d.%d)\n", StringOrEmpty(13),
               static_cast<s32>(static_cast<u32>(osVersion) >> 16), osVersion & 0xFFFF);
  HeaderPrintf(log, "   Device ID      : %s (%d)\n", StringOrEmpty(2), PropertyOrZero(2));
  HeaderPrintf(log, "   Device Class   : %s (%d)\n", "", PropertyOrZero(1));
  HeaderPrintf(log, "\nCrash Information:\n\n");
  log->ready = true;
  g_crash.log.store(log, std::memory_order_release);
}

// Runs inside the fault: formats into fixed buffers and writes with plain
// writes. The file is created private (mode 0600) and never through a link
// planted under its name: it holds addresses and register contents of the process.
void CrashLogWrite(const char* text, s32 length, const plat::CrashSignalInfo* machine) {
  const CrashLogPrepared* prepared = g_crash.log.load(std::memory_order_acquire);
  if (!prepared || !prepared->ready) return;
  const CrashLogPrepared& log = *prepared;
  char path[kLogFolderSize + 64];
  vktSnprintf(path, sizeof path, "%scrashlog-%lld.txt", log.folder, static_cast<long long>(vktTimerGetMs()));
  int fd = plat::CrashFileCreate(path);
  if (fd < 0) return;
  LogWrite(fd, log.header, log.headerLength);
  LogWrite(fd, text, length);
  LogWrite(fd, "\n", 1);
  if (machine) {
    // In place of a memory dump: the machine state of the fault as text.
    static char block[8192];
    static const char kRegisters[] = "\nRegisters:\n\n";
    static const char kCallStack[] = "\nCall stack:\n\n";
    LogWrite(fd, kRegisters, sizeof kRegisters - 1);
    LogWrite(fd, block, static_cast<s32>(plat::CrashRegistersFormat(*machine, block, sizeof block)));
    LogWrite(fd, kCallStack, sizeof kCallStack - 1);
    LogWrite(fd, block, static_cast<s32>(plat::CrashBacktraceFormat(*machine, block, sizeof block)));
  }
  plat::CrashFileClose(fd);
}

// Whether the instruction is the application module's; an unknown one counts
// as the application's.
bool InApplicationCode(const void* instruction) {
  auto at = reinterpret_cast<uintptr_t>(instruction);
  const uintptr_t begin = g_crash.moduleBegin.load(), end = g_crash.moduleEnd.load();
  if (!instruction || end == 0) return true;
  return at >= begin && at < end;
}

// The status a shell shows for a program that the signal ended.
s32 StatusOfSignal(s32 signal) { return 128 + signal; }

// After the application that faulted has been left. The watch bounds the box's
// way up as it bounds the report inside the fault.
void CrashDialogShowPending() {
  if (!g_crash.dialogPending) return;
  g_crash.dialogPending = false;
  plat::CrashWatchStart(StatusOfSignal(g_crash.signal.load()));
  DebugCrashShow(g_crash.dialogText);
}

// The box of a fault after which nothing goes on, then the end of the process.
void ShowBoxAndEnd(void*) {
  DebugCrashShow(g_crash.dialogText);
  DeviceExitProcess(StatusOfSignal(g_crash.signal.load()));
}

// The signal a kind stands for, where the fault came without one.
s32 SignalOfKind(s32 kind) {
  switch (kind) {
    case CRASH_KIND_DIVIDE: return SIGFPE;
    case CRASH_KIND_ILLEGAL_INSTRUCTION: return SIGILL;
    default: return SIGSEGV;
  }
}

void OnCrashSignal(const plat::CrashSignalInfo& info) {
  ExceptionReport(info.kind, info.instruction, info.data, &info);
}

}  // namespace

s32 CrashCodeOfKind(s32 kind) {
  switch (kind) {
    case CRASH_KIND_MEMORY: return 11;
    case CRASH_KIND_DIVIDE: return 8;
    case CRASH_KIND_ILLEGAL_INSTRUCTION: return 4;
    default: return 0;
  }
}

void ExceptionReport(s32 kind, const void* instruction, const void* data, const plat::CrashSignalInfo* machine) {
  // A fault outside the application's own code came inside a call it made
  // (into the runtime, the GL driver, the C library) and left that in the
  // middle of a change: its locks taken, its worker threads waiting.
  const bool insideACall = !InApplicationCode(instruction);
  if (s32 code = CrashCodeOfKind(kind)) g_crash.code.store(code);
  char text[kCrashTextSize];
  s32 length = CrashTextBuild(text, kind, g_crash.code.load(), instruction, data);
  if (plat::DebuggerAttached() || !DeviceHandleCpuExceptions()) {
    vktDebugOutputString(text);
    vktDebugOutputString("VKT runtime is not handling this exception");
    return;
  }
  // The log first, with plain system calls and no lock: whatever the rest of
  // the report meets, the crash is on record.
  CrashLogWrite(text, length, machine);
  vktDebugOutputString(text);
  const s32 signal = machine && machine->signal > 0 ? machine->signal : SignalOfKind(kind);
  // An abort was asked for by code that found the process beyond going on (a
  // failed assertion, an uncaught exception, the C library's heap check), with
  // the C library's own locks taken on the way: it ends the process whoever
  // raised it.
  const bool abortAsked = signal == SIGABRT;
  g_crash.signal.store(signal);
  const bool boxWanted = DebugSettingsCurrent().quitTimeMs < 0;

  // Application code on the loader's thread or on a runtime thread is left for
  // the loader, which goes on. Anything else ends the process with the
  // fault's status once the box has been shown: the runtime stopped in the
  // middle of a call cannot be taken down (a driver's next call waits for what
  // the fault stopped), and another thread's fault leaves no application to
  // end. No lock is taken on that way: the thread that holds one may be
  // waiting for the one that faulted. The box, a window and the heap, is
  // shown by a thread outside the fault while this one waits in it.
  const bool leavesApplication =
      (ThreadIsLoaderThread() || vktThreadCurrentRecord()) && AppIsRunning() && !insideACall && !abortAsked;
  if (!leavesApplication) {
    if (!boxWanted) DeviceExitProcess(StatusOfSignal(signal));
    std::memcpy(g_crash.dialogText, text, sizeof g_crash.dialogText);
    plat::CrashSignalHeapAllowed();
    plat::CrashRunOutsideFault(&ShowBoxAndEnd, nullptr, StatusOfSignal(signal));
  }

  // The report runs under the global runtime lock, as an API call would.
  bool locked = !RuntimeLockHeldByCaller();
  if (locked) RuntimeLockAcquire();
  if (boxWanted) {
    std::memcpy(g_crash.dialogText, text, sizeof g_crash.dialogText);
    g_crash.dialogPending = true;
  }
  plat::CrashSignalLeaving();
  // On the loader's thread the way out is an unlock and a stack switch, and
  // the heap-free part ends on the loader's side of it (the execution
  // contexts); the watch goes on until the box has been shown. An application
  // thread ends alone and the application goes on: its report is over. It
  // first runs its cleanup, which is application code.
  if (!ThreadIsLoaderThread()) {
    plat::CrashSignalHeapAllowed();
    plat::CrashWatchStop();
  }
  vktDeviceExit(kind);  // leaves for the loader and does not come back
  if (locked) RuntimeLockRelease();
}

void CrashHandlingStart() {
  CrashLogPrepare();
  g_crash.installed = plat::CrashSignalsInstall(OnCrashSignal);
}

void CrashHandlingArm(const void* entryAddress) {
  uintptr_t begin = 0, end = 0;
  if (!plat::LibraryAddressRange(entryAddress, &begin, &end)) begin = end = 0;
  g_crash.reference.store(entryAddress);
  g_crash.moduleBegin.store(begin);
  g_crash.moduleEnd.store(end);
  // The log's folder follows the application's (a data sub-folder moves it).
  CrashLogPrepare();
  if (!g_crash.installed) {
    g_crash.installed = g_crash.installedForApplication = plat::CrashSignalsInstall(OnCrashSignal);
  }
}

void CrashHandlingDisarm() {
  // The application that faulted has ended: the person at the machine is told
  // now, and the report is over.
  CrashDialogShowPending();
  plat::CrashWatchStop();
  g_crash.moduleEnd.store(0);
  g_crash.moduleBegin.store(0);
  g_crash.reference.store(nullptr);
  // The host's own handling stays until it ends.
  if (g_crash.installedForApplication) {
    plat::CrashSignalsRemove();
    g_crash.installed = g_crash.installedForApplication = false;
  }
}

s32 CrashExitStatus() {
  s32 signal = g_crash.signal.load();
  return signal > 0 ? StatusOfSignal(signal) : 0;
}

s32 CrashCodeTake() { return g_crash.code.exchange(0); }
