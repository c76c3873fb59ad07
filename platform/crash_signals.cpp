// Crash signals: SIGSEGV, SIGBUS, SIGFPE and SIGILL with sigaction on an
// alternate signal stack. The handler takes the machine state of the fault and
// hands it to the runtime's report.
#include "platform/crash_signals.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vkt::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The report formats text, writes a file and may show a dialog from here.
constexpr size_t kAltStackSize = 512 * 1024;

std::atomic<CrashSignalHandler> g_handler{nullptr};
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
void* g_altStack = nullptr;  // with an inaccessible page below it
size_t g_altStackMapped = 0;
bool g_installed = false;

int KindOf(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return kCrashMemory;
    case SIGFPE:
      return info->si_code == FPE_INTDIV || info->si_code == FPE_FLTDIV ? kCrashDivide : kCrashOther;
    case SIGILL:
      return kCrashIllegalInstruction;
    default:
      return kCrashOther;
  }
}

const void* InstructionOf(const void* context) {
#if defined(__x86_64__)
  auto* uc = static_cast<const ucontext_t*>(context);
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  auto* uc = static_cast<const ucontext_t*>(context);
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)context;
  return nullptr;
#endif
}

void LeaveToSystem(int signal, const siginfo_t* info) {
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A fault raised by an instruction comes again when the handler returns; a
  // signal sent by someone is raised once more (it stays pending until then).
  if (info->si_code <= 0) raise(signal);
}

// The address sanitizer marks the red zones of every frame on the signal
// stack. A report that goes on with another application leaves the stack for
// good and never unwinds its frames, so their marks would otherwise linger into
// the next fault's frames and into whatever is mapped there later.
void AltStackForgetFrames() {
#if defined(__SANITIZE_ADDRESS__)
  if (g_altStack) ASAN_UNPOISON_MEMORY_REGION(g_altStack, g_altStackMapped);
#endif
}

void OnCrashSignal(int signal, siginfo_t* info, void* context) {
  AltStackForgetFrames();
  CrashSignalHandler handler = g_handler.load();
  if (handler) {
    CrashSignalInfo crash{};
    crash.signal = signal;
    crash.kind = KindOf(signal, info);
    crash.context = context;
    crash.instruction = InstructionOf(context);
    crash.data = signal == SIGSEGV || signal == SIGBUS ? info->si_addr : nullptr;
    crash.frameCount = backtrace(crash.frames, static_cast<int>(sizeof crash.frames / sizeof crash.frames[0]));
    handler(crash);
  }
  LeaveToSystem(signal, info);
}

bool AltStackMake() {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t mapped = kAltStackSize + page;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return false;
  // Running off the bottom of the signal stack faults instead of writing below it.
  mprotect(area, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(area) + page;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, &g_previousStack) != 0) {
    munmap(area, mapped);
    return false;
  }
  g_altStack = area;
  g_altStackMapped = mapped;
  return true;
}

}  // namespace

bool CrashSignalsInstall(CrashSignalHandler handler) {
  if (g_installed) CrashSignalsRemove();
  // The first backtrace() loads the unwinder; do that now, not inside a fault.
  void* warm[2];
  backtrace(warm, 2);
  if (!AltStackMake()) return false;
  g_handler.store(handler);
  struct sigaction action{};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A second fault while the report runs ends the process at once.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_installed = true;
  return true;
}

void CrashSignalsRemove() {
  if (!g_installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_handler.store(nullptr);
  stack_t current{};
  sigaltstack(nullptr, &current);
  if (!(current.ss_flags & SS_ONSTACK)) {
    sigaltstack(&g_previousStack, nullptr);
    AltStackForgetFrames();
    munmap(g_altStack, g_altStackMapped);
  }
  g_altStack = nullptr;
  g_installed = false;
}

void CrashSignalLeaving() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

size_t CrashRegistersFormat(const CrashSignalInfo& info, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  if (!info.context) return 0;
  size_t used = 0;
  auto add = [&](const char* name, unsigned long long value, bool lineEnd) {
    if (used >= size) return;
    int n = std::snprintf(out + used, size - used, "   %-6s: 0x%016llx%s", name, value, lineEnd ? "\n" : "");
    if (n > 0) used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  };
#if defined(__x86_64__)
  const auto& g = static_cast<const ucontext_t*>(info.context)->uc_mcontext.gregs;
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
      {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
      {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
      {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
  };
  int count = 0;
  for (const auto& r : kRegisters) {
    ++count;
    add(r.name, static_cast<unsigned long long>(g[r.index]), count % 2 == 0);
  }
  if (count % 2 != 0) add("", 0, true);
#elif defined(__aarch64__)
  const auto& m = static_cast<const ucontext_t*>(info.context)->uc_mcontext;
  char name[8];
  for (int i = 0; i < 31; ++i) {
    std::snprintf(name, sizeof name, "x%d", i);
    add(name, m.regs[i], i % 2 == 1);
  }
  add("sp", m.sp, true);
  add("pc", m.pc, true);
#else
  (void)add;
#endif
  return used;
}

size_t CrashBacktraceFormat(const CrashSignalInfo& info, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  size_t used = 0;
  for (int i = 0; i < info.frameCount && used + 1 < size; ++i) {
    Dl_info where{};
    const char* library = "?";
    const char* symbol = nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(info.frames[i]);
    uintptr_t libraryOffset = address, symbolOffset = 0;
    if (dladdr(info.frames[i], &where)) {
      if (where.dli_fname) {
        library = std::strrchr(where.dli_fname, '/') ? std::strrchr(where.dli_fname, '/') + 1 : where.dli_fname;
        libraryOffset = address - reinterpret_cast<uintptr_t>(where.dli_fbase);
      }
      if (where.dli_sname) {
        symbol = where.dli_sname;
        symbolOffset = address - reinterpret_cast<uintptr_t>(where.dli_saddr);
      }
    }
    int n = symbol ? std::snprintf(out + used, size - used, "   #%-2d 0x%016llx %s+0x%llx (%s+0x%llx)\n", i,
                                   static_cast<unsigned long long>(address), library,
                                   static_cast<unsigned long long>(libraryOffset), symbol,
                                   static_cast<unsigned long long>(symbolOffset))
                   : std::snprintf(out + used, size - used, "   #%-2d 0x%016llx %s+0x%llx\n", i,
                                   static_cast<unsigned long long>(address), library,
                                   static_cast<unsigned long long>(libraryOffset));
    if (n <= 0) break;
    used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
  }
  return used;
}

}  // namespace vkt::platform
