// The crash report: the crash text, the crash log beside the data, the dialog,
// and the end of the application that faulted.
#include <cstdarg>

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
#include "vkt/vkt_api.h"

namespace plat = vkt::platform;

namespace {

constexpr s32 kCrashTextSize = 2048;
constexpr s32 kLogLineSize = 128;  // a formatted log line keeps at most 127 characters
constexpr s32 kWriteModeCode = 20;  // the file module's code of "w": create, truncate, write

struct CrashState {
  const void* reference = nullptr;  // the module's _KvAppEntry, for offsets in the text
  s32 code = 0;                     // taken by the loader once the application has ended
  bool armed = false;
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
    if (GuardedFind(data, &block))
      used = Append(text, used, "Memory exception (%d) attempting to access %p which in or around guarded region '%s'",
                    code, data, block.name);
    else
      used = Append(text, used, "Memory exception (%d) attempting to access: %p", code, data);
  } else if (AppIsRunning()) {
    ThreadRecord* record = ThreadRecordGet();
    const void* current = record ? record->currentEntry : nullptr;
    u32 offset = static_cast<u32>(reinterpret_cast<uintptr_t>(instruction) - reinterpret_cast<uintptr_t>(g_crash.reference));
    used = Append(text, used,
                  "App caused %s (%d) at %p which is %#x bytes from its load address %p (current vkt function address is %p)",
                  KindText(kind), code, instruction, offset, g_crash.reference, current);
  } else {
    used = Append(text, used, "Runtime caused %s (%d)", KindText(kind), code);
  }
  if (instruction) used = Append(text, used, " [ip=%p]", instruction);
  return used;
}

void LogWrite(int fd, const char* text, s32 length) {
  if (length > 0) plat::FileWrite(fd, text, static_cast<size_t>(length));
}

void CrashLogPrintf(int fd, const char* format, ...) {
  char line[kLogLineSize];
  va_list args;
  va_start(args, format);
  s32 n = vktVsnprintf(line, sizeof line, format, args);
  va_end(args);
  LogWrite(fd, line, n);
}

s32 PropertyOrZero(s32 property) {
  s32 value = vktDeviceGetInt(property);
  return value == -1 ? 0 : value;
}

const char* StringOrEmpty(s32 property) {
  const char* text = vktDeviceGetString(property);
  return text ? text : "";
}

// "crashlog-<ms>.txt" on the default drive. It is created private (mode 0600)
// and never through a link planted under its name: it holds addresses and
// register contents of the process.
void CrashLogWrite(const char* text, s32 length, const plat::CrashSignalInfo* machine) {
  char name[64];
  vktSnprintf(name, sizeof name, "crashlog-%lld.txt", static_cast<long long>(vktTimerGetMs()));
  char host[512];
  if (vktFileGetHostPath(host, name, kWriteModeCode, sizeof host, VKT_MODULE_DEVICE) != 0) return;
  int fd = plat::FileOpen(host, plat::FILE_OPEN_WRITE | plat::FILE_OPEN_CREATE | plat::FILE_OPEN_TRUNCATE |
                                    plat::FILE_OPEN_PRIVATE | plat::FILE_OPEN_NOFOLLOW);
  if (fd < 0) return;
  s32 osVersion = PropertyOrZero(13);
  CrashLogPrintf(fd, "VKT runtime Crashlog\n");
  CrashLogPrintf(fd, "--------------------\n\n");
  CrashLogPrintf(fd, "System Information:\n\n");
  CrashLogPrintf(fd, "   SDK Version    : 7.2.1 [374244] (VKT ABI v4.37.0)\n");
  CrashLogPrintf(fd, "   OS             : %s (%d)\n", StringOrEmpty(0), PropertyOrZero(0));
  CrashLogPrintf(fd, "   OS Version     : %s (%d.%d)\n", StringOrEmpty(13), static_cast<s32>(static_cast<u32>(osVersion) >> 16),
                 osVersion & 0xFFFF);
  CrashLogPrintf(fd, "   Device ID      : %s (%d)\n", StringOrEmpty(2), PropertyOrZero(2));
  CrashLogPrintf(fd, "   Device Class   : %s (%d)\n", "", PropertyOrZero(1));
  CrashLogPrintf(fd, "\nCrash Information:\n\n");
  LogWrite(fd, text, length);
  LogWrite(fd, "\n", 1);
  if (machine) {
    // In place of a memory dump: the machine state of the fault as text.
    static char block[8192];
    CrashLogPrintf(fd, "\nRegisters:\n\n");
    LogWrite(fd, block, static_cast<s32>(plat::CrashRegistersFormat(*machine, block, sizeof block)));
    CrashLogPrintf(fd, "\nCall stack:\n\n");
    LogWrite(fd, block, static_cast<s32>(plat::CrashBacktraceFormat(*machine, block, sizeof block)));
  }
  plat::FileClose(fd);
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
  // The report runs under the global runtime lock, as an API call would; a
  // fault inside an API call already holds it.
  bool locked = !RuntimeLockHeldByCaller();
  if (locked) RuntimeLockAcquire();
  {
    if (s32 code = CrashCodeOfKind(kind)) g_crash.code = code;
    char text[kCrashTextSize];
    s32 length = CrashTextBuild(text, kind, g_crash.code, instruction, data);
    vktDebugOutputString(text);
    if (plat::DebuggerAttached() || !DeviceHandleCpuExceptions()) {
      vktDebugOutputString("VKT runtime is not handling this exception");
      if (locked) RuntimeLockRelease();
      return;
    }
    {
      // What the log asks of other modules is not the application's error.
      ErrorSuppressScope quiet;
      CrashLogWrite(text, length, machine);
    }
    if (DebugSettingsCurrent().quitTimeMs < 0) RuntimeErrorPrintf("%s", text);
  }
  // Only the loader's thread and the runtime's own threads have an
  // application to leave; a fault anywhere else ends the process.
  if (!AppIsRunning() || (!ThreadIsLoaderThread() && !vktThreadCurrentRecord())) DeviceExitProcess(kind);
  plat::CrashSignalLeaving();
  vktDeviceExit(kind);  // leaves for the loader and does not come back
  if (locked) RuntimeLockRelease();
}

void CrashHandlingArm(const void* entryAddress) {
  g_crash.reference = entryAddress;
  g_crash.armed = plat::CrashSignalsInstall(OnCrashSignal);
}

void CrashHandlingDisarm() {
  if (g_crash.armed) plat::CrashSignalsRemove();
  g_crash.armed = false;
}

s32 CrashCodeTake() {
  s32 code = g_crash.code;
  g_crash.code = 0;
  return code;
}
